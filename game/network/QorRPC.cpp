/*
 * Packs the race and lobby messages of a network session, sends them, and holds the checks that
 * tie a received message to its sender. A typical send method fills a QorRPCMessages structure,
 * writes it to a payload and calls Send, which puts the message id in front and hands the frame to
 * SendFrame. Race messages are ordered on channel 1 and lobby messages on channel 0, so neither
 * group waits for the other. The manager supplies slots, host and peer, and the small lookups fall
 * back to -1, false or an unassigned GUID without one. On receipt, the Require methods compare
 * what a message claims with the slot its sender's GUID holds.
 */
#include "game/network/QorRPC.h"
#include "game/network/QorRPCLog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/enums/QorWeatherEnums.h"
#include "game/network/QorNetworkManager.h"
#include "game/network/QorRPCMessages.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManager.h"

using namespace Brenmor;
using Network::NetworkSlot;
using Network::RaknetNetworkManager;


namespace {

const char* BoolText(bool b) { return b ? "true" : "false"; }

// The address of a GUID's connection as text, or the GUID itself without one.
std::string AddressOf(const RaknetNetworkManager* pManager, const RakNet::RakNetGUID& guid)
{
    // Used for log text. Without a manager, a peer or a known address the GUID is printed, so the
    // line still says who was meant.
    if (pManager && pManager->GetPeer()) {
        const RakNet::SystemAddress address = pManager->GetPeer()->GetSystemAddressFromGuid(guid);
        if (address != RakNet::UNASSIGNED_SYSTEM_ADDRESS)
            return address.ToString();
    }
    return guid.ToString();
}

// Values 0 to 2 have names. Anything else, such as the 3 that QorRPC_LobbyTrack_Send uses for no
// choice, reads "None".
const char* TimeOfDayName(int e) { return e >= 0 && e < 3 ? QorTimeofDay(e).GetName() : "None"; }
const char* WeatherName(int e) { return e >= 0 && e < 3 ? QorWeather(e).GetName() : "None"; }

// A session slot as its record on the wire.
QorRPCMessages::SlotRecord RecordOf(const NetworkSlot& slot)
{
    QorRPCMessages::SlotRecord record;
    record.uGuid = slot.guid.g;
    record.uOnlineId = slot.uOnlineId;
    record.sName = slot.sName;
    record.bSpectator = slot.bSpectator;
    record.uTeam = slot.uTeam;
    record.uCountry = slot.uCountry;
    // Copies no more than the smaller of the two sizes, so neither buffer is overrun. A slot
    // without a setup leaves the record's setup bytes as they were constructed.
    if (slot.pSetup)
        std::memcpy(record.auSetup.data(), slot.pSetup, std::min<size_t>(slot.uSetupSize, record.auSetup.size()));
    return record;
}

} // namespace

// SetHandlers receives just this array and its length, so a handler is known by its position
// alone. Moving an entry changes which message it serves; a new message needs its entry at the
// matching place and a larger kMessageCount.
const QorRPC::Handler QorRPC::s_aHandlers[kMessageCount] = {
    &QorRPC::Receive_VehicleState,  &QorRPC::Receive_CheckPoint,    &QorRPC::Receive_SpectatorTarget,
    &QorRPC::Receive_BreakableForce, &QorRPC::Receive_PenaltyTime,  &QorRPC::Receive_RaceTimout,
    &QorRPC::Receive_RaceFinished,  &QorRPC::Receive_LobbySlots,    &QorRPC::Receive_LobbySlot,
    &QorRPC::Receive_EveryOneReadyCancelled, &QorRPC::Receive_LobbyTrack, &QorRPC::Receive_RaceGiveUp,
    &QorRPC::Receive_JoinProof,
};

QorRPC::QorRPC(RaknetNetworkManager* pManager) : RaknetRPC(pManager) { SetHandlers(s_aHandlers, kMessageCount); }

QorRPC::~QorRPC() = default;

// ---- Framing ----

void QorRPC::BuildFrame(int iId, const RakNet::BitStream& payload, uint32_t uTime, RakNet::BitStream& frame)
{
    // Only the vehicle state carries the sending time. The timestamp id and the 32-bit time come
    // before the message's own id, so in that frame the id is at byte 5, while in other frames it
    // is at byte 0.
    if (iId == MSG_VehicleState) {
        frame.Write(static_cast<uint8_t>(RakNet::ID_TIMESTAMP));
        frame.Write(uTime);
    }
    // The id travels as a single byte, so kMessageBase plus the highest message number must stay
    // within 255.
    frame.Write(static_cast<uint8_t>(kMessageBase + iId));
    frame.Write(payload);
}

// Returns 0 and sends nothing when the id is outside 0 to kMessageCount - 1. Otherwise the result
// is whatever SendFrame returns.
uint32_t QorRPC::Send(int iId, const RakNet::BitStream& payload, RakNet::PacketPriority ePriority,
                      RakNet::PacketReliability eReliability, char cChannel, const RakNet::AddressOrGUID& target,
                      bool bBroadcast)
{
    if (iId < 0 || iId >= kMessageCount)
        return 0;
    RakNet::BitStream frame;
    BuildFrame(iId, payload, Now(), frame);
    return SendFrame(frame, ePriority, eReliability, cChannel, target, bBroadcast);
}

uint32_t QorRPC::SendFrame(const RakNet::BitStream& frame, RakNet::PacketPriority ePriority,
                           RakNet::PacketReliability eReliability, char cChannel, const RakNet::AddressOrGUID& target,
                           bool bBroadcast)
{
    return SendUnified(&frame, ePriority, eReliability, cChannel, target, bBroadcast);
}

uint32_t QorRPC::Now() const { return RakNet::GetTime(); }

// ---- What the session knows ----

int QorRPC::SenderSlot(const RakNet::Packet& packet) const
{
    // The slot comes from the GUID of the connection, not from anything written in the message, so
    // a sender cannot choose it.
    return GetManager() ? GetManager()->GetSlotIndex(packet.guid) : -1;
}

bool QorRPC::IsSenderHost(const RakNet::Packet& packet) const
{
    return GetManager() && GetManager()->IsGuidHost(packet.guid);
}

bool QorRPC::IsLocalHost() const { return GetManager() && GetManager()->IsHost(); }

int QorRPC::LocalSlot() const { return GetManager() ? GetManager()->GetLocalSlotIndex() : -1; }

RakNet::RakNetGUID QorRPC::LocalGuid() const
{
    // The peer is tested as well as the manager, because a manager can be present while GetPeer
    // still gives null.
    const RaknetNetworkManager* pManager = GetManager();
    return pManager && pManager->GetPeer() ? pManager->GetPeer()->GetMyGUID() : RakNet::UNASSIGNED_RAKNET_GUID;
}

QorVehicle* QorRPC::FindSlotCar(int iSlot) { return QorNetworkManager::FindSlotCar(iSlot); }

// ---- Race messages ----

void QorRPC::QorRPC_CheckPoint_Send(const RakNet::AddressOrGUID& target, int iAction, int iFlag, int iCheckPoint,
                                    int iVehicle, int iTime)
{
    QOR_RPC_LOG("QorRPC::QorRPC_CheckPoint_Send",
                "QorRPC::QorRPC_CheckPoint_Send => Vehicle %d => Action %d, Flag %d, Id %d, Time %d ++++++++", iVehicle,
                iAction, iFlag, iCheckPoint, iTime);
    QorRPCMessages::CheckPoint message;
    // Action, flag and vehicle are each cut to one byte, so they must lie within 0 to 255: a
    // vehicle of -1 would go out as 255.
    message.uAction = static_cast<uint8_t>(iAction);
    message.uFlag = static_cast<uint8_t>(iFlag);
    message.iCheckPoint = iCheckPoint;
    message.uVehicle = static_cast<uint8_t>(iVehicle);
    message.iTime = iTime;
    RakNet::BitStream payload;
    QorRPCMessages::WriteCheckPoint(payload, message);
    // Reliable and ordered on the race channel, so a receiver gets a player's checkpoints in the
    // order they were sent, and before a finish sent after them. IsBroadcastTarget decides from
    // the target whether this goes to one player or to many.
    Send(MSG_CheckPoint, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, target,
         IsBroadcastTarget(target));
}

void QorRPC::QorRPC_SpectatorTarget_Send(const RakNet::AddressOrGUID& target, bool bWatched)
{
    if (target.IsUndefined())
        return; // to one player only: never to everyone
    // The slot is looked up for the log line alone. A result of -1 does not stop the message.
    const int iSlot = GetManager() ? GetManager()->GetSlotIndex(target.rakNetGuid) : -1;
    QOR_RPC_LOG("QorRPC::QorRPC_SpectatorTarget_Send",
                "QorRPC::QorRPC_SpectatorTarget_Send => Send to %s : Vehicle %d => %s ++++++++",
                target.rakNetGuid.ToString(), iSlot, BoolText(bWatched));
    RakNet::BitStream payload;
    QorRPCMessages::WriteSpectatorTarget(payload, bWatched);
    Send(MSG_SpectatorTarget, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, target, false);
}

void QorRPC::QorRPC_BreakableForce_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iPosition, float fForce)
{
    QOR_RPC_LOG("QorRPC::QorRPC_BreakableForce_Send",
                "QorRPC::QorRPC_BreakableForce_Send => Vehicle %d => Position %d, Force %f ++++++++", iVehicle,
                iPosition, static_cast<double>(fForce));
    QorRPCMessages::BreakableForce message;
    // The vehicle is narrowed to one byte here too, and should be the sender's own slot:
    // RequireSenderCar turns down a message whose vehicle differs from it.
    message.uVehicle = static_cast<uint8_t>(iVehicle);
    message.iPosition = iPosition;
    message.fForce = fForce;
    RakNet::BitStream payload;
    QorRPCMessages::WriteBreakableForce(payload, message);
    Send(MSG_BreakableForce, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, target,
         IsBroadcastTarget(target));
}

void QorRPC::QorRPC_PenaltyTime_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime)
{
    QOR_RPC_LOG("QorRPC::QorRPC_PenaltyTime_Send", "QorRPC::QorRPC_PenaltyTime_Send => Vehicle %d => Time %d ++++++++",
                iVehicle, iTime);
    RakNet::BitStream payload;
    // The cast is needed, as braces do not allow an int to narrow to a byte implicitly. A penalty
    // and a finish share this layout, and only the message id tells them apart.
    QorRPCMessages::WriteVehicleTime(payload, {static_cast<uint8_t>(iVehicle), iTime});
    Send(MSG_PenaltyTime, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, target,
         IsBroadcastTarget(target));
}

void QorRPC::QorRPC_RaceTimout_Send(RaknetNetworkManager* pManager)
{
    QOR_RPC_LOG("QorRPC::QorRPC_RaceTimout_Send", "QorRPC::QorRPC_RaceTimout_Send ++++++++");
    // The flag is set here first, so the sending game counts the race as timed out as well.
    // Without a manager the message is still sent.
    if (pManager)
        pManager->SetRaceTimedOut(true);
    RakNet::BitStream payload;
    // An undefined target together with the broadcast flag addresses everyone connected. The
    // payload is empty, so the frame is just the id byte.
    Send(MSG_RaceTimout, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 1, RakNet::AddressOrGUID(),
         true);
}

void QorRPC::QorRPC_RaceFinished_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime)
{
    QOR_RPC_LOG("QorRPC::QorRPC_RaceFinished_Send",
                "QorRPC::QorRPC_RaceFinished_Send => Vehicle %d => Time %d ++++++++", iVehicle, iTime);
    RakNet::BitStream payload;
    QorRPCMessages::WriteVehicleTime(payload, {static_cast<uint8_t>(iVehicle), iTime});
    // Uses the same channel as the checkpoints, so the finish cannot overtake one that was sent
    // before it.
    Send(MSG_RaceFinished, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, target,
         IsBroadcastTarget(target));
}

void QorRPC::QorRPC_RaceGiveUp_Send(const RakNet::AddressOrGUID& target)
{
    QOR_RPC_LOG("QorRPC::QorRPC_RaceGiveUp_Send", "QorRPC::QorRPC_RaceGiveUp_Send ++++++++");
    // no payload: the sender can only give up his own race
    RakNet::BitStream payload;
    Send(MSG_RaceGiveUp, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1, target,
         IsBroadcastTarget(target));
}

// ---- Lobby messages ----

void QorRPC::QorRPC_LobbySlots_Send(RaknetNetworkManager* pManager)
{
    QOR_RPC_LOG("QorRPC::QorRPC_LobbySlots_Send",
                "QorRPC::QorRPC_LobbySlots_Send => Send all slots to clients. ++++++++");
    if (!pManager)
        return;
    RakNet::BitStream payload;
    std::string sUsed;
    // Writes a record for every slot, used or not, in index order, so that a record's place gives
    // its slot number. Leaving out the empty ones would shift those behind them.
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const NetworkSlot& slot = pManager->GetLobbySlot(i);
        QorRPCMessages::WriteSlotRecord(payload, RecordOf(slot));
        // Collects the used slots for the log: with 0, 2 and 5 in use it reads "0, 2, 5".
        if (pManager->IsSlotUsedRaw(i))
            sUsed += (sUsed.empty() ? "" : ", ") + std::to_string(i);
    }
    const int iLocal = LocalSlot();
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        // The host's slot, the local slot and unused slots get no copy. The rest are addressed one
        // by one with the same payload, which is why it is built once before this loop.
        if (i == pManager->GetHostSlotIndex() || i == iLocal || !pManager->IsSlotUsedRaw(i))
            continue;
        const RakNet::RakNetGUID guid = pManager->GetLobbySlot(i).guid;
        QOR_RPC_LOG("QorRPC::QorRPC_LobbySlots_Send",
                    "QorRPC::QorRPC_LobbySlots_Send =>             {%s} to %s (%d bytes) ++++++++", sUsed.c_str(),
                    AddressOf(pManager, guid).c_str(), static_cast<int>(payload.GetNumberOfBytesUsed()));
        Send(MSG_LobbySlots, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
             RakNet::AddressOrGUID(guid), false);
    }
    // Runs after the loop, once for the whole send and not once per receiver.
    pManager->AddAllToWaitLists();
}

void QorRPC::QorRPC_JoinProof_Send(RaknetNetworkManager* pManager, const RakNet::AddressOrGUID& host)
{
    Network::RaknetLobbyGeneric* pLobby = pManager ? pManager->GetLobby() : nullptr;
    // A missing manager or lobby gives an empty proof, which the length test below then handles
    // together with a proof of the wrong size.
    const std::string sProof = pLobby ? pLobby->GetJoinProof() : std::string();
    // The length must match exactly, since the proof is written as a field of kJoinProofBytes. On
    // a mismatch the method logs and returns, and the host receives nothing.
    if (sProof.size() != QorRPCMessages::kJoinProofBytes) {
        QOR_RPC_LOG("QorRPC::QorRPC_JoinProof_Send", "QorRPC::QorRPC_JoinProof_Send => no join proof to show");
        return;
    }
    RakNet::BitStream payload;
    QorRPCMessages::WriteJoinProof(payload, sProof);
    Send(MSG_JoinProof, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0, host, false);
    // The log names the host the proof went to but leaves out the proof itself.
    QOR_RPC_LOG("QorRPC::QorRPC_JoinProof_Send", "QorRPC::QorRPC_JoinProof_Send => join proof shown to %s ++++++++",
                host.rakNetGuid.ToString());
}

// Sends this player's own record to the host, gathered from the peer, the lobby, the local slot
// and the profile. A source that is not available leaves its fields at the record's initial
// values, and the record is still sent; only a missing manager prevents that.
void QorRPC::QorRPC_LobbySlot_Send(RaknetNetworkManager* pManager, const RakNet::AddressOrGUID& host)
{
    if (!pManager)
        return;
    QorRPCMessages::SlotRecord record;
    record.uGuid = LocalGuid().g;
    if (Network::RaknetLobbyGeneric* pLobby = pManager->GetLobby()) {
        record.uOnlineId = pLobby->GetLocalOnlineId();
        record.sName = pLobby->GetUserName();
    }
    const int iLocal = LocalSlot();
    // The local slot is -1 until the player has one, and it must not be used as an index then.
    // Spectator flag and team keep their initial values in that case.
    if (iLocal >= 0) {
        record.bSpectator = pManager->GetLobbySlot(iLocal).bSpectator;
        record.uTeam = pManager->GetLobbySlot(iLocal).uTeam;
    }
    record.uCountry = pManager->GetLocalCountry();
    if (const QorProfile* pProfile = QorProfile::Get()) {
        const QorCarSetup& setup = pProfile->GetRecord().m_CurrentSetup;
        // Byte 0 holds the tyre type and the levels follow from byte 1. The copy does not check
        // the room left, so auSetup must be at least one byte longer than m_auLevels.
        record.auSetup[0] = setup.m_uTyreType;
        std::copy(setup.m_auLevels.begin(), setup.m_auLevels.end(), record.auSetup.begin() + 1);
    }
    RakNet::BitStream payload;
    QorRPCMessages::WriteSlotRecord(payload, record);
    Send(MSG_LobbySlot, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0, host, false);
    QOR_RPC_LOG("QorRPC::QorRPC_LobbySlot_Send",
                "QorRPC::QorRPC_LobbySlot_Send => Send my Slot to host %s. (%d bytes) ++++++++",
                AddressOf(pManager, host.rakNetGuid).c_str(), static_cast<int>(payload.GetNumberOfBytesUsed()));
}

void QorRPC::QorRPC_EveryOneReadyCancelled_Send(RaknetNetworkManager* pManager)
{
    RakNet::BitStream payload;
    QOR_RPC_LOG("QorRPC::QorRPC_EveryOneReadyCancelled_Send",
                "QorRPC::QorRPC_EveryOneReadyCancelled_Send => to all. (%d bytes) ++++++++",
                static_cast<int>(payload.GetNumberOfBytesUsed()));
    // Sent to everyone on the lobby channel, so it keeps its order with the slot and track
    // messages around it.
    Send(MSG_EveryOneReadyCancelled, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
         RakNet::AddressOrGUID(), true);
}

// Broadcasts the selected rally, stage, time of day and weather. With bResetReady the ready marks
// are cleared here, and the flag in the message tells the receivers of the reset. Without a race
// manager the rally and stage keep the message's initial values, and time and weather go out as 3.
void QorRPC::QorRPC_LobbyTrack_Send(RaknetNetworkManager* pManager, bool bResetReady)
{
    QorRPCMessages::Track message;
    message.bResetReady = bResetReady;
    int iTimeOfDay = 3, iWeather = 3; // none chosen
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance) {
        // an unset selection (-1) goes out as the first rally and stage
        message.uRally = static_cast<uint8_t>(std::max(pRaces->m_iRallyIndex, 0));
        message.uStage = static_cast<uint8_t>(std::max(pRaces->m_iSpecialIndex, 0));
        iTimeOfDay = pRaces->m_TimeOfDay;
        iWeather = pRaces->m_Weather;
    }
    // Clamped before the cast, because a -1 cast directly would become 255. Here -1 becomes 0, and
    // anything above 3 becomes 3, which stands for no choice.
    message.uTimeOfDay = static_cast<uint8_t>(std::clamp(iTimeOfDay, 0, 3));
    message.uWeather = static_cast<uint8_t>(std::clamp(iWeather, 0, 3));
    RakNet::BitStream payload;
    QorRPCMessages::WriteTrack(payload, message);
    QOR_RPC_LOG("QorRPC::QorRPC_LobbyTrack_Send",
                "QorRPC::QorRPC_LobbyTrack_Send => to all. Rally %d, Special %d, Time %s, Weather %s (%d bytes) "
                "++++++++",
                message.uRally, message.uStage, TimeOfDayName(message.uTimeOfDay), WeatherName(message.uWeather),
                static_cast<int>(payload.GetNumberOfBytesUsed()));
    // The local marks are cleared before the message leaves. A null manager skips this step only;
    // the flag is sent regardless.
    if (bResetReady && pManager)
        pManager->ClearLobbyReady();
    Send(MSG_LobbyTrack, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(),
         true);
}

// ---- Checks of received messages ----

void QorRPC::Refuse(const RakNet::Packet& packet, const char* pMessage, const char* pReason)
{
    // Only writes the warning. The caller has to return by itself, or the message would still be
    // acted on.
    QMU_LOG_FN(Core::LOG_WARNING, kLogChannel, "QorRPC::OnReceive",
               "[*** Network ***] QorRPC: %s from %s dropped: %s", pMessage, packet.systemAddress.ToString(), pReason);
}

// Returns the sender's slot, or -1 once the refusal has been logged, so callers need not log it
// again.
int QorRPC::RequireSenderSlot(const RakNet::Packet& packet, const char* pMessage) const
{
    const int iSlot = SenderSlot(packet);
    // The upper bound is tested as well as the lower one, so that a returned slot can be used as
    // an index into the slot tables.
    if (iSlot < 0 || iSlot >= Network::kNetworkSlotCount) {
        Refuse(packet, pMessage, "the sender holds no slot");
        return -1;
    }
    return iSlot;
}

// Accepts a message about a car only from the player whose slot the car belongs to. True does not
// promise a car: when the slot has none at the moment, pCar is null and the caller must test it
// before use.
bool QorRPC::RequireSenderCar(const RakNet::Packet& packet, int iVehicle, const char* pMessage, QorVehicle*& pCar) const
{
    // Cleared first, so each refusal below leaves the caller with null and not with an older
    // pointer.
    pCar = nullptr;
    const int iSlot = RequireSenderSlot(packet, pMessage);
    if (iSlot < 0)
        return false;
    // Vehicle numbers are slot numbers here: a message from the player in slot 2 that names
    // vehicle 3 is refused.
    if (iVehicle != iSlot) {
        Refuse(packet, pMessage, "it names another player's car");
        return false;
    }
    QorVehicle* pFound = FindSlotCar(iSlot);
    // A car under any control other than Network is driven by this game, so a message from outside
    // must not change it. Having no car is not a refusal.
    if (pFound && pFound->GetControl().GetIntValue() != Va2ControlKind::Network) {
        Refuse(packet, pMessage, "it names a car driven here");
        return false;
    }
    pCar = pFound;
    return true;
}
