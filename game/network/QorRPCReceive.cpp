// The receive handlers of the race events and the lobby messages. Every field is read with
// a checked read before anything changes; a message that is short, out of range or not the
// sender's to send is dropped with one warning.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/network/QorFinishCheck.h"
#include "game/network/QorNetworkManager.h"
#include "game/network/QorPlayerName.h"
#include "game/network/QorRPC.h"
#include "game/network/QorRPCLog.h"
#include "game/network/QorRPCMessages.h"
#include "game/race/QorRace.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleBreakables.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/online/peer/ReadyEvent.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"

using namespace Brenmor;
using Network::NetworkSlot;
using Network::RaknetNetworkManager;


namespace {

// The lobby driver's result code for "connected to the room".
constexpr int kResultRoomConnected = 25;
// Largest breakable force a peer may report (a hit far beyond any crash).
constexpr float kMaxBreakableForce = 1.0e6f;
// Countries are QorNationality values below this.
constexpr int kCountryCount = 80;

const char* BoolText(bool b) { return b ? "true" : "false"; }
const char* TimeOfDayName(int e) { return e >= 0 && e < 3 ? QorTimeofDay(e).GetName() : "None"; }
const char* WeatherName(int e) { return e >= 0 && e < 3 ? QorWeather(e).GetName() : "None"; }

QorRPC& Self(Network::RaknetRPC& self) { return static_cast<QorRPC&>(self); }

// Why a slot record cannot be taken, or null when it can.
const char* RecordFault(const QorRPCMessages::SlotRecord& record)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (pRaces && record.uTeam >= pRaces->GetTeamCount())
        return "its team is out of range";
    if (record.uCountry >= kCountryCount)
        return "its country is out of range";
    const uint8_t uTyre = record.auSetup[0];
    if (uTyre > QorTyreType::TYPE_SNOW && uTyre != QorRacePlayer::kTyreNone)
        return "its tyre type is out of range";
    for (size_t i = 1; i < record.auSetup.size(); ++i)
        if (record.auSetup[i] > QorRaceManager::kMaxSetupLevel)
            return "a setup level is out of range";
    return nullptr;
}

// The record into the slot; the slot's system index and its own setup block stay.
void Store(NetworkSlot& slot, const QorRPCMessages::SlotRecord& record, bool bWithGuid)
{
    if (bWithGuid)
        slot.guid.g = record.uGuid;
    slot.uOnlineId = record.uOnlineId;
    slot.sName = record.sName;
    slot.bSpectator = record.bSpectator;
    slot.uTeam = record.uTeam;
    slot.uCountry = record.uCountry;
    if (slot.pSetup)
        std::memcpy(slot.pSetup, record.auSetup.data(), std::min<size_t>(slot.uSetupSize, record.auSetup.size()));
}

} // namespace

// ---- Race events ----

void QorRPC::Receive_CheckPoint(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    QorRPCMessages::CheckPoint message;
    if (!QorRPCMessages::ReadCheckPoint(stream, message)) {
        Refuse(packet, "QorRPC_CheckPoint", "the message is short or unreadable");
        return;
    }
    QorVehicle* pCar = nullptr;
    if (!rpc.RequireSenderCar(packet, message.uVehicle, "QorRPC_CheckPoint", pCar))
        return;
    // What this game sees of the car's run: its checkpoints in order, and an end line that
    // counts only when the car could have driven to it in that time.
    rpc.WatchRace();
    QorFinishWatch& watch = rpc.GetFinishWatch();
    if (message.uAction == 1 && message.uFlag == 1) {
        if (const char* pFault = rpc.FinishFault(packet, message.uVehicle, message.iTime, message.iCheckPoint, true)) {
            Refuse(packet, "QorRPC_CheckPoint", pFault);
            return;
        }
        watch.OnEndLine(message.uVehicle);
    } else if (message.uAction == 2) {
        watch.OnCheckPoint(message.uVehicle, message.iCheckPoint);
    }
    QOR_RPC_LOG("QorRPC::QorRPC_CheckPoint_Retrieve",
                "QorRPC::QorRPC_CheckPoint_Retrieve => Retrieve from %s : Vehicle %d => Action %d, Flag %d, Id %d, "
                "Time %d ++++++++",
                packet.systemAddress.ToString(), message.uVehicle, message.uAction, message.uFlag, message.iCheckPoint,
                message.iTime);
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr;
    if (!pRace || !pCar || !pCar->m_pRaceStats)
        return;
    switch (message.uAction) {
    case 0:
        pRace->OnStartLineCrossed(pCar->m_pRaceStats, message.uFlag == 4, message.iTime);
        break;
    case 1:
        if (message.uFlag == 1)
            pRace->OnEndLineCrossed(pCar->m_pRaceStats, message.iCheckPoint, message.iTime);
        break;
    case 2:
        pRace->OnCheckPointCrossed(pCar->m_pRaceStats, message.iCheckPoint, message.iTime);
        break;
    default:
        break;
    }
}

void QorRPC::Receive_SpectatorTarget(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    bool bWatched = false;
    if (!QorRPCMessages::ReadSpectatorTarget(stream, bWatched)) {
        Refuse(packet, "QorRPC_SpectatorTarget", "the message is short or unreadable");
        return;
    }
    const int iSlot = rpc.RequireSenderSlot(packet, "QorRPC_SpectatorTarget");
    if (iSlot < 0 || !rpc.GetManager())
        return;
    QOR_RPC_LOG("QorRPC::QorRPC_SpectatorTarget_Retrieve",
                "QorRPC_SpectatorTarget_Retrieve => Retrieve from %s : Vehicle %d => %s ++++++++",
                packet.systemAddress.ToString(), iSlot, BoolText(bWatched));
    rpc.GetManager()->GetLobbySlot(iSlot).bSpectatorTarget = bWatched;
}

void QorRPC::Receive_BreakableForce(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    QorRPCMessages::BreakableForce message;
    if (!QorRPCMessages::ReadBreakableForce(stream, message)) {
        Refuse(packet, "QorRPC_BreakableForce", "the message is short or unreadable");
        return;
    }
    if (message.iPosition < 0 || message.iPosition > CollisionLocation::RearRight) {
        Refuse(packet, "QorRPC_BreakableForce", "its breakable position is out of range");
        return;
    }
    if (!std::isfinite(message.fForce) || message.fForce < 0.f || message.fForce > kMaxBreakableForce) {
        Refuse(packet, "QorRPC_BreakableForce", "its force is not a force a hit gives");
        return;
    }
    QorVehicle* pCar = nullptr;
    if (!rpc.RequireSenderCar(packet, message.uVehicle, "QorRPC_BreakableForce", pCar))
        return;
    QOR_RPC_LOG("QorRPC::QorRPC_BreakableForce_Retrieve",
                "QorRPC::QorRPC_BreakableForce_Retrieve => Retrieve from %s : Vehicle %d => Position %d, Force %f  "
                "++++++++",
                packet.systemAddress.ToString(), message.uVehicle, message.iPosition,
                static_cast<double>(message.fForce));
    Va2VehicleBreakables* pBreakables = pCar ? pCar->m_pBreakables : nullptr;
    if (!pBreakables)
        return;
    pBreakables->ApplyDamage(static_cast<CollisionLocation::Value>(message.iPosition), message.fForce, false);
    pBreakables->UpdateSideLifeRatios();
}

void QorRPC::Receive_PenaltyTime(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    QorRPCMessages::VehicleTime message;
    if (!QorRPCMessages::ReadVehicleTime(stream, message)) {
        Refuse(packet, "QorRPC_PenaltyTime", "the message is short or unreadable");
        return;
    }
    if (message.iTime < 0) {
        Refuse(packet, "QorRPC_PenaltyTime", "its time is negative");
        return;
    }
    QorVehicle* pCar = nullptr;
    if (!rpc.RequireSenderCar(packet, message.uVehicle, "QorRPC_PenaltyTime", pCar))
        return;
    rpc.WatchRace();
    rpc.GetFinishWatch().OnPenalty(message.uVehicle, message.iTime);
    if (pCar && pCar->m_pRaceStats)
        pCar->m_pRaceStats->SetPenaltyTime(message.iTime, false); // kept once the car finished
    QOR_RPC_LOG("QorRPC::QorRPC_PenaltyTime_Retrieve",
                "QorRPC::QorRPC_PenaltyTime_Retrieve => Retrieve from %s : Vehicle %d => Time %d ++++++++",
                packet.systemAddress.ToString(), message.uVehicle, message.iTime);
}

void QorRPC::Receive_RaceTimout(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    const int iSlot = rpc.RequireSenderSlot(packet, "QorRPC_RaceTimout");
    if (iSlot < 0)
        return;
    // The race's end is started by its first finisher, once he has finished: not by a
    // spectator, nor by a racer still on the stage, nor again by a later finisher.
    RaknetNetworkManager* pManager = rpc.GetManager();
    const NetworkSlot* pRacer = pManager ? &pManager->GetRaceSlot(iSlot) : nullptr;
    if (!pRacer || pRacer->guid != packet.guid || pRacer->bSpectator) {
        Refuse(packet, "QorRPC_RaceTimout", "its sender does not race");
        return;
    }
    if (pManager->GetFinish(iSlot) <= 0) {
        Refuse(packet, "QorRPC_RaceTimout", "its sender has not finished");
        return;
    }
    if (pManager->IsRaceTimedOut()) {
        Refuse(packet, "QorRPC_RaceTimout", "the race's end is already under way");
        return;
    }
    QOR_RPC_LOG("QorRPC::QorRPC_RaceTimout_Retrieve", "QorRPC::QorRPC_RaceTimout_Retrieve => Retrieve from %s ++++++++",
                packet.systemAddress.ToString());
    if (pManager->GetState() != Network::NS_RacePlaying)
        return;
    pManager->SetRaceTimedOut(true);
    pManager->SetTimeOutRemaining(kRaceTimeOutSeconds);
    pManager->SetTimedOut(false);
}

void QorRPC::Receive_RaceFinished(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    QorRPCMessages::VehicleTime message;
    if (!QorRPCMessages::ReadVehicleTime(stream, message)) {
        Refuse(packet, "QorRPC_RaceFinished", "the message is short or unreadable");
        return;
    }
    if (message.iTime < 0) {
        Refuse(packet, "QorRPC_RaceFinished", "its time is negative");
        return;
    }
    QorVehicle* pCar = nullptr;
    if (!rpc.RequireSenderCar(packet, message.uVehicle, "QorRPC_RaceFinished", pCar))
        return;
    QOR_RPC_LOG("QorRPC::QorRPC_RaceFinished_Retrieve",
                "QorRPC::QorRPC_RaceFinished_Retrieve => Retrieve from %s : Vehicle %d => Time %d ++++++++",
                packet.systemAddress.ToString(), message.uVehicle, message.iTime);
    // Only a finish the car could have driven, as this game saw the race, counts; the race
    // goes on without a refused one (and its time-out waits for a finish that counts).
    if (const char* pFault = rpc.FinishFault(packet, message.uVehicle, message.iTime, -1, false)) {
        Refuse(packet, "QorRPC_RaceFinished", pFault);
        return;
    }
    // kept for the results even when it comes after the race's cars are gone
    if (RaknetNetworkManager* pManager = rpc.GetManager())
        pManager->RecordFinish(message.uVehicle, message.iTime);
    if (!pCar || !pCar->m_pRaceStats)
        return;
    Va2VehicleRaceStats& stats = *pCar->m_pRaceStats;
    stats.m_iRunningTime = message.iTime; // the total: the penalty is in it
    stats.m_iPenalty = 0;
    stats.m_bFinished = true;
}

// ---- Lobby messages ----

void QorRPC::Receive_LobbySlots(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    RaknetNetworkManager* pManager = rpc.GetManager();
    if (!rpc.IsSenderHost(packet)) {
        Refuse(packet, "QorRPC_LobbySlots", "the sender is not the session's host");
        return;
    }
    std::array<QorRPCMessages::SlotRecord, Network::kNetworkSlotCount> records;
    for (QorRPCMessages::SlotRecord& record : records) {
        if (!QorRPCMessages::ReadSlotRecord(stream, record)) {
            Refuse(packet, "QorRPC_LobbySlots", "a slot record is short or its name too long");
            return;
        }
        if (const char* pFault = RecordFault(record)) {
            Refuse(packet, "QorRPC_LobbySlots", pFault);
            return;
        }
    }
    // names shown here as the host's list gives them, made safe to show and distinct in slot
    // order (a host's list already is; any other host's is made so the same way in every game).
    // A slot with no name yet is a newcomer whose record has not reached the host: it stays
    // nameless, so each game tells of him once his own name comes.
    std::vector<std::u16string> vTaken;
    for (QorRPCMessages::SlotRecord& record : records) {
        if (record.uGuid == ~0ull || record.sName.empty())
            continue;
        record.sName = QorPlayerName::Distinct(record.sName, vTaken);
        vTaken.push_back(record.sName);
    }
    QOR_RPC_LOG("QorRPC::QorRPC_LobbySlots_Retrieve",
                "QorRPC::QorRPC_LobbySlots_Retrieve => Retrieve all slots from host %s ++++++++",
                packet.systemAddress.ToString());
    if (!pManager)
        return;
    const RakNet::RakNetGUID localGuid = rpc.LocalGuid();
    const bool bHadSlot = pManager->GetSlotIndex(localGuid) >= 0;
    int iLocal = -1;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        NetworkSlot& slot = pManager->GetLobbySlot(i);
        Store(slot, records[static_cast<size_t>(i)], true);
        if (slot.guid == RakNet::UNASSIGNED_RAKNET_GUID)
            continue;
        if (slot.guid == localGuid && iLocal < 0)
            iLocal = i;
        QOR_RPC_LOG("QorRPC::QorRPC_LobbySlots_Retrieve",
                    "QorRPC::QorRPC_LobbySlots_Retrieve =>             %d = %s (%d bytes) ++++++++", i,
                    slot.guid.ToString(), static_cast<int>(packet.length));
    }
    pManager->SetHost(packet.guid);
    pManager->AddAllToWaitLists();
    const int iState = pManager->GetState();
    if ((iState == Network::NS_JoiningRoom || iState == Network::NS_AwaitingRoomConnection) && pManager->GetLobby())
        pManager->GetLobby()->SetResultCode(kResultRoomConnected);
    if (iLocal >= 0)
        pManager->FillSlotSelection(iLocal); // the local setup, not the host's copy of it
    // An online host gives the slot only once the platform vouched for this game, after the
    // record this game sent on connecting: it is sent again for the slot it now holds.
    if (iLocal >= 0 && !bHadSlot && !pManager->IsLan())
        rpc.QorRPC_LobbySlot_Send(pManager, RakNet::AddressOrGUID(packet.guid));
}

void QorRPC::Receive_JoinProof(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    RaknetNetworkManager* pManager = rpc.GetManager();
    std::string sProof;
    if (!QorRPCMessages::ReadJoinProof(stream, sProof)) {
        Refuse(packet, "QorRPC_JoinProof", "the proof is short");
        return;
    }
    if (!rpc.IsLocalHost() || !pManager) {
        // a joiner shows it to the first member that calls it, before it knows the host
        QOR_RPC_LOG("QorRPC::QorRPC_JoinProof_Retrieve",
                    "QorRPC::QorRPC_JoinProof_Retrieve => from %s, not for this peer (not the host)",
                    packet.systemAddress.ToString());
        return;
    }
    pManager->OnJoinProof(packet, sProof);
}

void QorRPC::Receive_LobbySlot(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    RaknetNetworkManager* pManager = rpc.GetManager();
    if (!rpc.IsLocalHost()) {
        Refuse(packet, "QorRPC_LobbySlot", "this peer is not the session's host");
        return;
    }
    QorRPCMessages::SlotRecord record;
    if (!QorRPCMessages::ReadSlotRecord(stream, record)) {
        Refuse(packet, "QorRPC_LobbySlot", "the record is short or its name too long");
        return;
    }
    if (record.uGuid != packet.guid.g) {
        Refuse(packet, "QorRPC_LobbySlot", "it describes another player");
        return;
    }
    if (const char* pFault = RecordFault(record)) {
        Refuse(packet, "QorRPC_LobbySlot", pFault);
        return;
    }
    QOR_RPC_LOG("QorRPC::QorRPC_LobbySlot_Retrieve",
                "QorRPC::QorRPC_LobbySlot_Retrieve => Retrieve slot from client %s (%d bytes) ++++++++",
                packet.systemAddress.ToString(), static_cast<int>(packet.length));
    if (!pManager)
        return;
    const int iSlot = pManager->GetSlotIndex(packet.guid);
    // Who races is settled in the lobby: once the host starts the race (everyone ready), a
    // spectator stays one and a racer a racer until the next lobby.
    const int iState = pManager->GetState();
    const bool bRaceStarted = iState >= Network::NS_EveryoneReady && iState <= Network::NS_RaceGameResults;
    if (iSlot >= 0 && bRaceStarted && record.bSpectator != pManager->GetLobbySlot(iSlot).bSpectator) {
        Refuse(packet, "QorRPC_LobbySlot", "a player turns spectator or racer only in the lobby, before the race starts");
        if (iState == Network::NS_EveryoneReady)
            rpc.QorRPC_LobbySlots_Send(pManager); // the host's word, before every game copies it for the race
        return;
    }
    if (iSlot >= 0 && !pManager->IsLan() && pManager->GetLobbySlot(iSlot).uOnlineId != 0) {
        // Online, a player is the member the platform vouched for when it came in: its own
        // online id, and the member's name whatever the record says.
        const NetworkSlot& held = pManager->GetLobbySlot(iSlot);
        if (record.uOnlineId != held.uOnlineId) {
            Refuse(packet, "QorRPC_LobbySlot", "it gives another online id than the member the platform vouched for");
            return;
        }
        record.sName = held.sName;
    }
    if (iSlot >= 0) {
        // the name the room shows: safe to show, and not another player's
        std::vector<std::u16string> vOthers;
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            if (i != iSlot && pManager->GetLobbySlot(i).guid != RakNet::UNASSIGNED_RAKNET_GUID)
                vOthers.push_back(pManager->GetLobbySlot(i).sName);
        const std::u16string sShown = QorPlayerName::Distinct(record.sName, vOthers);
        if (sShown != record.sName)
            QOR_RPC_LOG("QorRPC::QorRPC_LobbySlot_Retrieve",
                        "QorRPC::QorRPC_LobbySlot_Retrieve => the name from %s is shown as %s",
                        packet.systemAddress.ToString(), Core::WideToUtf8(sShown).c_str());
        record.sName = sShown;
        NetworkSlot& slot = pManager->GetLobbySlot(iSlot);
        Store(slot, record, false);
        if (slot.bSpectator && !pManager->AnyOtherRacer(iSlot))
            slot.bSpectator = false; // someone must race
    }
    rpc.QorRPC_LobbySlots_Send(pManager);
}

void QorRPC::Receive_EveryOneReadyCancelled(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    if (rpc.RequireSenderSlot(packet, "QorRPC_EveryOneReadyCancelled") < 0)
        return;
    QOR_RPC_LOG("QorRPC::QorRPC_EveryOneReadyCancelled_Retrieve",
                "QorRPC::QorRPC_EveryOneReadyCancelled_Retrieve => from client %s (%d bytes) ++++++++",
                packet.systemAddress.ToString(), static_cast<int>(packet.length));
    RaknetNetworkManager* pManager = rpc.GetManager();
    if (pManager && pManager->GetState() == Network::NS_EveryoneReady)
        pManager->CallBackFailure();
}

void QorRPC::Receive_LobbyTrack(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = Self(self);
    if (!rpc.IsSenderHost(packet)) {
        Refuse(packet, "QorRPC_LobbyTrack", "the sender is not the session's host");
        return;
    }
    QorRPCMessages::Track message;
    if (!QorRPCMessages::ReadTrack(stream, message)) {
        Refuse(packet, "QorRPC_LobbyTrack", "the message is short or unreadable");
        return;
    }
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces) {
        Refuse(packet, "QorRPC_LobbyTrack", "there is no race selection here");
        return;
    }
    const RallyData* pRally = pRaces->GetRallyDataByIndex(message.uRally);
    // 3 bits carry up to 7; only Dawn..Evening and Clear..StrongPrecipitations are a choice
    if (!pRally || !pRally->GetSpecialData(message.uStage) || message.uTimeOfDay > QorTimeofDay::Evening ||
        message.uWeather > QorWeather::StrongPrecipitations) {
        Refuse(packet, "QorRPC_LobbyTrack", "it names a stage, time or weather that does not exist");
        return;
    }
    pRaces->m_iRallyIndex = 0;
    pRaces->m_iSpecialIndex = 0;
    pRaces->m_TimeOfDay = QorTimeofDay::Dawn;
    pRaces->m_Weather = QorWeather::Clear;
    pRaces->m_iRallyIndex = message.uRally;
    pRaces->m_iSpecialIndex = message.uStage;
    pRaces->m_TimeOfDay = message.uTimeOfDay;
    pRaces->m_Weather = message.uWeather;
    RaknetNetworkManager* pManager = rpc.GetManager();
    if (auto* pOwner = dynamic_cast<QorNetworkManager*>(pManager))
        pOwner->ApplyTrackCarSetup();
    if (message.bResetReady && pManager)
        pManager->ClearLobbyReady();
    QOR_RPC_LOG("QorRPC::QorRPC_LobbyTrack_Retrieve",
                "QorRPC::QorRPC_LobbyTrack_Retrieve => from client %s. Rally %d, Special %d, Time %s, Weather %s (%d "
                "bytes) ++++++++",
                packet.systemAddress.ToString(), message.uRally, message.uStage, TimeOfDayName(message.uTimeOfDay),
                WeatherName(message.uWeather), static_cast<int>(packet.length));
}
