#include "game/copilot/QorCopilotTrigger.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorCopilotTrigger, "QorCopilotTrigger", GameServices::TriggerBase)
QMU_IMPLEMENT_TYPE(QorCopilotTriggerAction, "QorCopilotTriggerAction", GameServices::TriggerAction)

QorCopilotTrigger::QorCopilotTrigger(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerBase(owner, desc)
{
}

QorCopilotTrigger::~QorCopilotTrigger() = default;

QorCopilotTriggerAction::QorCopilotTriggerAction(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerAction(owner, desc)
{
    for (Core::DynamicStringEnum& info : m_aInfo)
        info.SetEnumeration(QorPaceNoteTable::GetInstance().GetNames());
}

QorCopilotTriggerAction::~QorCopilotTriggerAction() = default;

void QorCopilotTriggerAction::SetInfo(int iLevel, const Core::DynamicStringEnum& info)
{
    const QorCopilotData* pElement = QorPaceNoteTable::GetInstance().GetElement(info.GetIndex());
    if (!pElement)
        return; // no note to size the list by: keep the current choice
    m_aInfo[iLevel].SetIndex(info.GetIndex());
    m_aDistances[iLevel].resize(pElement->signs.size(), 0.f);
    ++m_iEditorRefreshes;
}

void QorCopilotTriggerAction::SetCheckedDistances(int iLevel, const std::vector<float>& distances)
{
    const QorCopilotData* pElement = QorPaceNoteTable::GetInstance().GetElement(m_aInfo[iLevel].GetIndex());
    if (pElement && distances.size() == pElement->signs.size())
        m_aDistances[iLevel] = distances;
}

void QorCopilotTriggerAction::RegisterMembers()
{
    using Self = QorCopilotTriggerAction;
    Core::MemberTable<Self> t;
    if (!t.IsNew())
        return;
    t.Field("Show Simple Distances", &Self::m_abShowDistances, size_t{LEVEL_SIMPLE});
    t.Accessor("Simple Co-driver Info", &Self::GetSimpleInfo, &Self::SetSimpleInfo);
    t.Accessor("Simple Switch Info Distances", &Self::GetSimpleDistances, &Self::SetSimpleDistances);
    t.Field("Show Elaborated Distances", &Self::m_abShowDistances, size_t{LEVEL_ELABORATED});
    t.Accessor("Elaborated Co-driver Info", &Self::GetElaboratedInfo, &Self::SetElaboratedInfo);
    t.Accessor("Elaborated Switch Info Distances", &Self::GetElaboratedDistances, &Self::SetElaboratedDistances);
    t.Field("Show Advanced Distances", &Self::m_abShowDistances, size_t{LEVEL_ADVANCED});
    t.Accessor("Advanced Co-driver Info", &Self::GetAdvancedInfo, &Self::SetAdvancedInfo);
    t.Accessor("Advanced Switch Info Distances", &Self::GetAdvancedDistances, &Self::SetAdvancedDistances);
}
