#include "game/copilot/QorCopilotData.h"

QorPaceNoteTable& QorPaceNoteTable::GetInstance()
{
    static QorPaceNoteTable s_table;
    return s_table;
}

void QorPaceNoteTable::SetElements(std::vector<QorCopilotData> elements)
{
    m_elements = std::move(elements);
    m_names.m_names.clear();
    for (const QorCopilotData& element : m_elements)
        m_names.m_names.push_back(element.sName);
}
