/*
 * Connects the session layer to the race: it fills the numbered callback table the session runs
 * entries from, lends the session slots memory for car setups, and answers which slot is local,
 * racing or followed. A stage start passes through LaunchSpecial, which loads the race, then
 * OnLevelReady, which hands out the cars through Race_VehiclesInit, arms the countdown entry and
 * moves the session to waiting. Slot questions go through FindSlot and so read the lobby table,
 * also during a race. The callbacks and setup blocks are members of this object that the base
 * reaches by raw pointer, so the destructor detaches them first.
 */
#include "game/network/QorNetworkManager.h"

#include <algorithm>
#include <cstring>

#include "game/career/QorCareerManager.h"
#include "game/common/QorGameHelpers.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/network/QorRPC.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetRPC.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

using namespace Brenmor;
using Brenmor::Network::NetworkSlot;

namespace {

// The table's members, in table order.
using Member = void (QorNetworkManager::*)();
// A position here is the entry's number, so the order must match CallbackEntry: position 15 has to
// be the countdown start because CB_RacingCountdown_Start is 15. The fixed size catches a list
// that is too long, but a short one still compiles and leaves null member pointers at the end.
constexpr Member kTable[QorNetworkManager::kCallbackCount] = {
    &QorNetworkManager::CBNetwork_CreateMatch,
    &QorNetworkManager::CBNetwork_QuickMatch,
    &QorNetworkManager::CBNetwork_RaknetInitialized_Creation_Done,
    &QorNetworkManager::CBNetwork_RaknetInitialized_Joining_Done,
    &QorNetworkManager::CBNetwork_RaknetInitialized_Failed,
    &QorNetworkManager::CBNetwork_LobbyRoom_Entered,
    &QorNetworkManager::CBNetwork_LobbyRoom_Leave,
    &QorNetworkManager::CBNetwork_LobbyRoom_Creation_Failed,
    &QorNetworkManager::CBNetwork_LobbyRoom_Joining_Failed,
    &QorNetworkManager::CBNetwork_LobbyRoom_EveryoneReady,
    &QorNetworkManager::CBNetwork_LobbyRoom_Back,
    &QorNetworkManager::CBNetwork_EveryOneReady_Done,
    &QorNetworkManager::CBNetwork_EveryOneReady_Cancel,
    &QorNetworkManager::CBNetwork_ConnectionDown,
    &QorNetworkManager::CBNetwork_Racing_EveryoneReady,
    &QorNetworkManager::CBNetwork_RacingCountdown_Start,
    &QorNetworkManager::CBNetwork_RacingResults,
    &QorNetworkManager::CBNetwork_ReturnMain,
    &QorNetworkManager::CBNetwork_QuitReturnMain,
    &QorNetworkManager::CBNetwork_QuitNoReturnMain,
    &QorNetworkManager::CBNetwork_LobbyRoom_Create,
};

} // namespace

QorNetworkManager::QorNetworkManager()
{
    // Each entry calls its member through the pointer, so the virtual ones (0, 1, 16, 18, 19)
    // reach an override of a derived class too.
    for (int i = 0; i < kCallbackCount; ++i)
        m_aCallbacks[static_cast<size_t>(i)] = CallbackPtr(new QorMemberCallback<QorNetworkManager>(kTable[i], this));
    // The base gets a raw pointer into the member array, so entries must stay in place for as long
    // as the table is set.
    SetCallbackTable(m_aCallbacks.data());
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        NetworkSlot& lobby = GetLobbySlot(i);
        // Each slot has two blocks, index 0 for its lobby entry and 1 for its race entry, so
        // writing one never changes the other.
        lobby.pSetup = m_aSetups[static_cast<size_t>(i)][0].data();
        lobby.uSetupSize = kSetupBlockSize;
        NetworkSlot& race = GetRaceSlot(i);
        race.pSetup = m_aSetups[static_cast<size_t>(i)][1].data();
        race.uSetupSize = kSetupBlockSize;
    }
}

QorNetworkManager::~QorNetworkManager()
{
    // The base goes on living for a moment (its destructor ends the session and clears the
    // slots): nothing may still reach this object's table or blocks then.
    SetCallbacks(nullptr, nullptr);
    // Detached before the entries are released below, so the base never holds a table of emptied
    // callbacks.
    SetCallbackTable(nullptr);
    for (CallbackPtr& pEntry : m_aCallbacks)
        pEntry.Reset();
    // m_aSetups is destroyed before the base destructor runs, so a slot still pointing into it
    // would dangle there.
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        GetLobbySlot(i).pSetup = nullptr;
        GetLobbySlot(i).uSetupSize = 0;
        GetRaceSlot(i).pSetup = nullptr;
        GetRaceSlot(i).uSetupSize = 0;
    }
}

const CallbackPtr& QorNetworkManager::GetTableEntry(int iEntry) const
{
    // The function returns a reference, so the empty result for a number outside the table needs
    // an object that outlives the call.
    static const CallbackPtr kNone;
    return iEntry >= 0 && iEntry < kCallbackCount ? m_aCallbacks[static_cast<size_t>(iEntry)] : kNone;
}

const uint8_t* QorNetworkManager::GetSetupBlock(int iSlot, bool bRace) const
{
    if (iSlot < 0 || iSlot >= Network::kNetworkSlotCount)
        return nullptr;
    return m_aSetups[static_cast<size_t>(iSlot)][bRace ? 1 : 0].data();
}

void QorNetworkManager::LogCall(const char* pQualifiedName)
{
    QMU_LOG_FN(Core::LOG_INFO, 0, pQualifiedName, "[*** Network ***] %s", pQualifiedName);
}

// ---- Slots ------------------------------------------------------------------------------------

int QorNetworkManager::FindLocalSlot() const
{
    const int iSlot = GetLocalSlotIndex();
    // Folds every index outside the table into -1, so callers need to test for just one value.
    return iSlot >= 0 && iSlot < Network::kNetworkSlotCount ? iSlot : -1;
}

const NetworkSlot* QorNetworkManager::FindSlot(int iSlot) const
{
    if (iSlot < 0 || iSlot >= Network::kNetworkSlotCount)
        return nullptr;
    const NetworkSlot& slot = GetLobbySlot(iSlot);
    // A free slot is recognised by its unassigned GUID; its other fields are not looked at.
    return slot.guid != RakNet::UNASSIGNED_RAKNET_GUID ? &slot : nullptr;
}

bool QorNetworkManager::IsRacingSlot(int iSlot) const
{
    const NetworkSlot* pSlot = FindSlot(iSlot);
    return pSlot && !pSlot->bSpectator;
}

int QorNetworkManager::FirstRacingSlotIndex() const
{
    for (int i = 0; i < Network::kNetworkSlotCount; ++i)
        if (IsRacingSlot(i))
            return i;
    return -1;
}

int QorNetworkManager::FollowedSlot() const
{
    const int iLocal = FindLocalSlot();
    const NetworkSlot* pLocal = FindSlot(iLocal);
    if (!pLocal)
        return -1;
    // With spectators in slots 0 and 2 and racers in 1 and 3, the player in slot 2 follows slot 1.
    // The result is -1 when no one races.
    return pLocal->bSpectator ? FirstRacingSlotIndex() : iLocal;
}

QorVehicle* QorNetworkManager::FindSlotCar(int iSlot)
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // Refusing negative slots lets callers pass the -1 of FindLocalSlot or FollowedSlot straight
    // in, and keeps it from matching a car whose own index is negative.
    if (!pRaces || iSlot < 0)
        return nullptr;
    // The cast gives null for an empty entry as well as for a vehicle of another class, so both
    // are skipped.
    for (Va2Vehicle* pVehicle : pRaces->m_aVehicles)
        if (auto* pCar = dynamic_cast<QorVehicle*>(pVehicle); pCar && pCar->m_iNetworkIndex == iSlot)
            return pCar;
    return nullptr;
}

Network::RaknetRPC* QorNetworkManager::Rpc() const { return GetRpc(); }

Network::RaknetLobbyGeneric* QorNetworkManager::Lobby() const { return GetLobby(); }

void QorNetworkManager::SetLocalReady(int iEvent) { SetReadyEvent(iEvent, true); }

// ---- Plug-in and session hooks ----------------------------------------------------------------

Network::RaknetRPC* QorNetworkManager::CreateRpcPlugin() { return new QorRPC(this); }

void QorNetworkManager::FillSlotSelection(int iSlot)
{
    if (iSlot < 0 || iSlot >= Network::kNetworkSlotCount)
        return;
    // Starts zeroed, so without a profile the slot gets a block of zeros, not leftover bytes.
    uint8_t aBlock[kSetupBlockSize] = {};
    if (const QorProfile* pProfile = QorProfile::Get()) {
        const QorCarSetup& setup = pProfile->GetRecord().m_CurrentSetup;
        aBlock[0] = setup.m_uTyreType;
        // Byte 0 holds the tyre type and the levels follow: 15 of them fill bytes 1 to 15 exactly.
        // More levels would write past the block unless kSetupBlockSize grows too.
        std::copy(setup.m_auLevels.begin(), setup.m_auLevels.end(), aBlock + 1);
    }
    for (int iEntry = 0; iEntry < 2; ++iEntry) {
        auto& block = m_aSetups[static_cast<size_t>(iSlot)][static_cast<size_t>(iEntry)];
        std::memcpy(block.data(), aBlock, kSetupBlockSize);
        // the slot tables may have been cleared since: the slot points at its block again
        NetworkSlot& slot = iEntry == 0 ? GetLobbySlot(iSlot) : GetRaceSlot(iSlot);
        slot.pSetup = block.data();
        slot.uSetupSize = kSetupBlockSize;
    }
}

void QorNetworkManager::SendVehicleStates()
{
    const int iLocal = FindLocalSlot();
    const NetworkSlot* pLocal = FindSlot(iLocal);
    Network::RaknetRPC* pRpc = Rpc();
    // A spectator has a slot but no car state to send.
    if (!pLocal || pLocal->bSpectator || !pRpc)
        return;
    pRpc->SendVehicleState(this, RakNet::AddressOrGUID(RakNet::UNASSIGNED_RAKNET_GUID), iLocal);
}

void QorNetworkManager::LaunchSpecial()
{
    LogCall("QorNetworkManager::LaunchSpecial");
    m_abGivenUp.fill(false); // a new race: nobody has given up yet
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(QorGameMode::MODE_ONLINE);
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        return;
    // Both the profile and the race manager are switched to online mode before the load begins.
    pRaces->SetGameMode(QorGameMode::MODE_ONLINE);
    pRaces->LoadSelectedRace();
}

uint8_t QorNetworkManager::GetLocalCountry()
{
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    // A missing record and the unset value 255 both become 79, so the unset marker is not passed
    // on.
    if (!pRecord || pRecord->m_PlayerInfo.m_uNationality == kUnsetNationality)
        return kWorldNationality;
    return pRecord->m_PlayerInfo.m_uNationality;
}

// ---- Frame and level ------------------------------------------------------------------------

void QorNetworkManager::StartSessionRun(const QorNetworkSessionRun::Options& options)
{
    // A second call replaces the earlier run.
    m_pSessionRun = std::make_unique<QorNetworkSessionRun>(*this, options);
}

int QorNetworkManager::Update(Game::GameContext& context)
{
    // Comes first, so the run, the pose trace and the prompt test below see the state this frame's
    // session update left.
    const int iResult = RaknetNetworkManager::Update(context);
    if (m_pSessionRun)
        m_pSessionRun->Update(context.GetUnmodifiedTime());
    m_poseTrace.Update(*this, context.GetUnmodifiedTime());
    // A local racer's own used slot counts here, so the prompt needs a session in which no used
    // slot is racing, for example after the last racer left.
    if (GetState() == Network::NS_RacePlaying && FirstRacingSlotIndex() < 0) {
        // asked again every frame, but only while no other box is up: never stacked
        Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
        if (pBoxes && !pBoxes->IsAMessageBoxPoped())
            pBoxes->PopMessageBox(kPromptLevel, StringId(kNoOneToFollowPrompt), 0, GetTableEntry(CB_QuitReturnMain),
                                  nullptr);
    }
    return iResult;
}

int QorNetworkManager::OnLevelReady()
{
    // Levels that become ready in any other state, such as a menu's, leave the session untouched.
    if (GetState() != Network::NS_RaceLoading)
        return 0;
    LogCall("QorNetworkManager::OnLevelReady");
    Race_VehiclesInit();
    // Armed before the state changes, so the countdown entry is already in place when the session
    // starts waiting.
    SetCallbacks(GetTableEntry(CB_RacingCountdown_Start), nullptr);
    SetState(Network::NS_RaceWaitingForPlayers);
    return 0;
}

void QorNetworkManager::Race_VehiclesInit()
{
    LogCall("QorNetworkManager::Race_VehiclesInit");
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const int iLocal = FindLocalSlot();
    // The conditional yields a temporary list, a copy of the manager's or an empty one, so
    // listeners that change the manager's list do not disturb this loop.
    for (Va2Vehicle* pVehicle : pRaces ? pRaces->m_aVehicles : std::vector<Va2Vehicle*>()) {
        if (!pVehicle)
            continue;
        Va2VehicleEvent event;
        event.iKind = VA2_VEHICLE_EVENT_CONTROL_CHANGED;
        // Sent to the local car and remote cars alike, before either branch below assigns the new
        // control.
        pVehicle->NotifyListeners(event, pVehicle);
        // Without a local slot the test fails for every car, so all of them go to the network.
        if (iLocal >= 0 && pVehicle->m_iNetworkIndex == iLocal) {
            Va2RaceManager::HandVehicleToHuman(*pVehicle);
            continue;
        }
        pVehicle->SetControl(Va2ControlKind(Va2ControlKind::Network));
        if (auto* pShaders = GameServices::GetComponent<QorVehicleShaders>(pVehicle->GetOwner())) {
            // The colour is looked up by player index, while ownership above is decided by network
            // index; the two are separate fields.
            const Math::Color color = GetPlayerColor(pVehicle->m_uPlayerIndex);
            pShaders->SetColor(Math::Vector3(color.r, color.g, color.b));
        }
    }
    FollowLocalCar();
}

void QorNetworkManager::FollowLocalCar()
{
    // A followed slot of -1 finds no car, so the camera keeps its present target.
    QorVehicle* pCar = FindSlotCar(FollowedSlot());
    if (pCar && pCar->GetOwner() && Va2CameraModeMgr::s_pInstance)
        Va2CameraModeMgr::s_pInstance->SetTarget(pCar);
}
