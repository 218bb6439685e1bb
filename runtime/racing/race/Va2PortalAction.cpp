/*
 * Passes a car's crossing of a portal on to the race the portal names and, in an active network
 * session, sends it to the session as well. Va2PortalTrigger calls OnTrigger for each crossing it
 * finds; that call filters by car and race state, picks the race event from the portal's type,
 * then sends the message with the same time and portal number.
 */
#include "runtime/racing/race/Va2PortalAction.h"

#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PortalAction, "Va2PortalAction", GameServices::TriggerAction)

Va2PortalAction::Va2PortalAction(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerAction(owner, desc)
{
}

Va2PortalAction::~Va2PortalAction() = default;

void Va2PortalAction::RegisterMembers()
{
    Core::MemberTable<Va2PortalAction> t;
    if (!t.IsNew())
        return;
    t.Field("Race", &Va2PortalAction::m_race);
    t.Field("Type", &Va2PortalAction::m_type);
    t.Field("ID", &Va2PortalAction::m_iID);
}

Va2Race* Va2PortalAction::ResolveRace() const { return GameServices::GetComponent<Va2Race>(m_race.GetEntity()); }

bool Va2PortalAction::OnTrigger(GameServices::Actor* pActor, GameServices::Component*, int iFlags)
{
    // Race statistics mark an actor as a racing car; one without them is ignored. The result is
    // true on every path, and the trigger does not read it.
    Va2VehicleRaceStats* pStats = GameServices::GetComponent<Va2VehicleRaceStats>(pActor);
    if (!pStats)
        return true;
    // Remote cars cross their portals through the network's messages.
    if (const Va2Vehicle* pVehicle = GameServices::GetComponent<Va2Vehicle>(pActor);
        pVehicle && pVehicle->GetControl().GetIntValue() == Va2ControlKind::Network)
        return true;
    Va2Race* pRace = ResolveRace();
    if (!pRace || !pRace->IsRacing())
        return true;
    // Read once, before the race handles the event, so that the race and the session message carry
    // the same time.
    const int iTime = pRace->GetRaceTime();
    switch (m_type.GetIntValue()) {
    case Va2PortalType::StartLine:
        // CROSS_REVERSE (4) gives true and CROSS_NORMAL (1) gives false; the portal's number plays
        // no part here.
        pRace->OnStartLineCrossed(pStats, iFlags == Va2PortalTrigger::CROSS_REVERSE, iTime);
        break;
    case Va2PortalType::EndLine:
        // The finish counts only driven through the right way.
        if (iFlags == Va2PortalTrigger::CROSS_NORMAL)
            pRace->OnEndLineCrossed(pStats, m_iID, iTime);
        break;
    case Va2PortalType::CheckPoint:
        // Either way: the statistics judge a checkpoint by its number.
        pRace->OnCheckPointCrossed(pStats, m_iID, iTime);
        break;
    default:
        break;
    }
    // Runs after the switch whatever the case did: a reverse end-line crossing is sent with flag 4
    // although the local race was not told of it.
    if (Game::NetworkManager* pNetwork =
            Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
        pNetwork && pNetwork->IsSessionActive()) {
        // under the car's session slot (its player index is the engine's own)
        const Va2Vehicle* pVehicle = GameServices::GetComponent<Va2Vehicle>(pActor);
        pNetwork->Network_RaceRPC_CheckPoint_Send(m_type.GetIntValue(), iFlags, m_iID,
                                                  pVehicle ? pVehicle->m_iNetworkIndex : Va2Vehicle::kNoPlayer, iTime);
    }
    return true;
}
