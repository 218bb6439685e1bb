/*
 * Reads pace notes from Lua tables and keeps the shared note list with its matching list of names.
 */
#include "game/copilot/QorCopilotData.h"

#include "game/race/data/GameDataReaders.h"
#include "platform/lua/LuaObject.h"

bool QorCopilotData::Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name)
{
    sName = name.c_str();
    for (auto [pKey, pList] : {std::pair{"Sounds", &sounds}, std::pair{"Signs", &signs}, std::pair{"Texts", &texts}}) {
        for (Brenmor::Core::LuaTableIterator it(table.GetByName(pKey)); it; it.Next()) {
            std::string sText;
            if (!QorGameData::ValueToText(it.GetValue(), sText))
                return false;
            // Entries are appended, so building twice into one object would keep the earlier ones
            // too.
            pList->push_back(sText);
        }
    }
    return true;
}

QorPaceNoteTable& QorPaceNoteTable::GetInstance()
{
    static QorPaceNoteTable s_table;
    return s_table;
}

void QorPaceNoteTable::SetElements(std::vector<QorCopilotData> elements)
{
    m_elements = std::move(elements);
    // Rebuilt in element order, because a choice's index is used directly as the index into
    // m_elements.
    m_names.m_names.clear();
    for (const QorCopilotData& element : m_elements)
        m_names.m_names.push_back(element.sName);
}
