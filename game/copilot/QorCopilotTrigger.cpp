#include "game/copilot/QorCopilotTrigger.h"

#include <algorithm>

#include "game/copilot/QorPaceNotesBuilder.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/anim/QorCopilotAnim.h"
#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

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

namespace {

std::string ActorPath(const GameServices::Actor* pActor)
{
    std::string sPath;
    for (const GameServices::Actor* p = pActor; p; p = p->GetParent())
        sPath = sPath.empty() ? std::string(p->GetName().c_str()) : std::string(p->GetName().c_str()) + "/" + sPath;
    return sPath;
}

// The player's car: the one the HUD follows (null without a HUD or a followed car).
QorVehicle* FollowedCar(QorHUD* pHud)
{
    const QorVehicleRaceStats* pStats = pHud ? pHud->GetFollowedStats() : nullptr;
    return pStats ? dynamic_cast<QorVehicle*>(pStats->GetVehicle()) : nullptr;
}

} // namespace

int QorCopilotTriggerAction::PostObjectInit(GameServices::CreationDesc& desc)
{
    TriggerAction::PostObjectInit(desc);
    const GameServices::Actor* pParent = GetOwner()->GetParent();
    if (const QorPaceNotesBuilder* pBuilder = GameServices::GetComponent<QorPaceNotesBuilder>(pParent))
        m_pBoundNote = QorPaceNotesBuilder::FindNoteForActor(GetOwner(), pBuilder);
    if (m_pBoundNote && m_pBoundNote->signs.size() != m_aDistances[LEVEL_SIMPLE].size())
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorCopilotTriggerAction::PostObjectInit",
                   "QorCopilotTriggerAction:: SimpleDistances and Signs count should be equals ( %s )",
                   ActorPath(GetOwner()).c_str());
    return 0;
}

int QorCopilotTriggerAction::GetPaceNoteMode()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (pRaceManager && pRaceManager->m_CurrentEvent.m_iId > 0 && pRaceManager->m_CurrentEvent.m_bCoDriverDisable)
        return QorPaceNoteMode::NO_PACENOTES;
    return QorPaceNoteMode::ALL_PACENOTES;
}

bool QorCopilotTriggerAction::OnTriggered(GameServices::Actor* pActor, uint32_t uKind)
{
    Call(pActor, uKind);
    return true;
}

bool QorCopilotTriggerAction::Call(GameServices::Actor* pActor, uint32_t uKind)
{
    if (uKind == GameServices::TriggerInfo::kStatusLeave || GetPaceNoteMode() == QorPaceNoteMode::NO_PACENOTES)
        return false;
    // the player's car is the one the HUD follows; AI and ghost cars pass silently
    QorHUD* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    QorVehicle* pCar = FollowedCar(pHud);
    if (!pCar || !pActor)
        return false;
    // The pace-note box runs ahead of the car so that notes come early enough to be heard; it
    // counts only while the car is not going the wrong way (the box never comes back, and a
    // note called from it then would be for a road the car is not heading to). While the box
    // counts, the car's own pass would be the same note a second time: it stays silent.
    const GameServices::Actor* pBox = pCar->m_paceNotesBox.m_pBoxActor;
    const bool bBoxCounts = pBox && !pCar->IsWrongWayAlert();
    if (pActor == pCar->GetOwner() ? bBoxCounts : (!pBox || pActor != pBox || !bBoxCounts))
        return false;

    const Math::Vector3 position = GetOwner()->GetPos();
    QorVehicleSnd* pSnd = pCar->m_pSnd;
    if (m_pBoundNote) {
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorCopilotTriggerAction", "Co-driver calls %s", m_pBoundNote->sName.c_str());
        QorHUD::ShowPaceNotes(m_pBoundNote->signs, position, pHud, m_pBoundNote->texts, m_aDistances[LEVEL_SIMPLE]);
        if (pSnd && !m_pBoundNote->sounds.empty())
            pSnd->QueueCopilotVoice(m_pBoundNote->sounds);
    } else {
        const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
        const int iLevel = pRaceManager ? pRaceManager->m_ePaceNoteLevel : -1;
        if (iLevel < LEVEL_SIMPLE || iLevel >= LEVEL_COUNT)
            return true;
        const size_t uIndex = m_aInfo[iLevel].GetIndex();
        const QorCopilotData* pNote = pRaceManager->GetCopilotDataByIndex(static_cast<uint32_t>(uIndex));
        if (!pNote || pNote->sName == QorPaceNoteTable::kNoneName)
            return true; // a choice outside the table shows nothing either
        QorHUD::OnPaceNoteTriggered(pHud, m_aDistances[iLevel], position, static_cast<int>(uIndex));
        if (pSnd && !pNote->sounds.empty())
            pSnd->QueueCopilotVoice(pNote->sounds);
    }
    if (pCar->m_pCopilotAnim)
        pCar->m_pCopilotAnim->ReadPaceNote();
    return true;
}

void QorCopilotTriggerAction::OnTriggered(const GameServices::TriggerInfo& info)
{
    OnTriggered(info.pOtherActor, info.uStatus);
}

void QorCopilotTriggerAction::OnTriggerPhysics(const GameServices::TriggerInfo& info)
{
    if (info.pTriggerActor != GetOwner() || !info.pOtherActor || info.uStatus != GameServices::TriggerInfo::kStatusEnter)
        return;
    // once per pass: each body of a car (chassis, hanging parts) enters on its own, a loose part
    // even after the chassis has left; the same actor passes again only from somewhere else
    // (a respawn behind the trigger, a restart)
    // a respawn or a restart starts a new pass of the player's car: its notes are called again
    const QorVehicle* pCar = FollowedCar(dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance));
    const uint32_t uRun = pCar ? pCar->m_paceNotesBox.m_uRestarts : 0;
    const Math::Vector3 position = info.pOtherActor->GetPos();
    auto it = std::find_if(m_passes.begin(), m_passes.end(),
                           [&info](const Pass& pass) { return pass.pActor == info.pOtherActor; });
    if (it != m_passes.end() && it->uRun == uRun && (position - it->position).Length() < kRepassDistance)
        return;
    if (!Call(info.pOtherActor, info.uStatus))
        return;
    if (it != m_passes.end())
        *it = {info.pOtherActor, position, uRun};
    else
        m_passes.push_back({info.pOtherActor, position, uRun});
}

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
