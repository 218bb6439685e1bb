// The door of an online room this game hosts: peers that call the host (callers of the room's
// gate), the join proof each shows in its hello (QorRPC_JoinProof, read by the game's RPC
// plug-in), and the platform service's reply to the host's check of that proof, read by the
// platform client's reader into the record the online lobby driver hands to the session
// manager. The host is the game's network manager on a real peer, in the lobby of a room it
// made; the bytes are a run of callers connecting, showing proofs (their own, another's, any
// bytes), the service answering a check (any status, any body, or the member's true record),
// callers leaving, other messages from them, and the lobby closing and opening.
// Whatever comes, at most eight callers wait, the host keeps its own slot, and a caller gets a
// slot only as a member the service named for that caller's GUID at the address it speaks
// from, each member once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "game/network/QorNetworkManager.h"
#include "game/network/QorRPC.h"
#include "platform/online/peer/Lobby2Client_Steam.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "platform/online/steam/PlatformMatchmaking.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetLobbySteam.h"
#include "tests/platform/online/peer/FakePlatformLobby.h"

using namespace Brenmor::Network;

namespace {

constexpr uint64_t kRoom = 109775240000000042ULL;
constexpr uint64_t kUserBase = 76561190000000100ULL; // caller k is the member kUserBase + k
constexpr uint64_t kGuidBase = 7000;                 // caller k's peer GUID
constexpr uint16_t kPortBase = 41000;                // caller k speaks from 127.0.0.1:kPortBase + k
constexpr int kCallers = 12;

// Caller k's join proof, as the service gave it.
std::string ProofOf(int k)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(64, '0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = kHex[(i * 7 + static_cast<size_t>(k) * 13 + 5) % 16];
    return s;
}

class Input {
public:
    Input(const uint8_t* pData, size_t uSize) : m_pData(pData), m_uSize(uSize) {}
    bool Empty() const { return m_uPos >= m_uSize; }
    uint8_t U8() { return Empty() ? 0 : m_pData[m_uPos++]; }
    std::string Bytes(size_t uCount)
    {
        std::string s;
        for (size_t i = 0; i < uCount && !Empty(); ++i)
            s.push_back(static_cast<char>(U8()));
        return s;
    }
    std::string Text() { return Bytes(U8()); }

private:
    const uint8_t* m_pData;
    size_t m_uSize;
    size_t m_uPos = 0;
};

// The platform's matchmaking of the host: its room, and the proof checks the host asked for
// (answered by the bytes).
class Matchmaking : public LobbyTest::FakeMatchmaking {
public:
    std::vector<std::pair<SteamAPICall_t, std::string>> asked;
    SteamAPICall_t VerifyLobbyJoinProof(CSteamID lobby, const char* pchProof) override
    {
        if (lobby.ConvertToUint64() != kRoom || !pchProof)
            return k_uAPICallInvalid;
        const SteamAPICall_t hCall = Brenmor::Platform::NewCallHandle();
        asked.emplace_back(hCall, pchProof);
        return hCall;
    }
};

// The game's network manager with the platform's lobby driver on the matchmaking above.
class Host : public QorNetworkManager {
public:
    Matchmaking matchmaking;
    LobbyTest::FakeFriends friends;
    LobbyTest::FakeUser user{LobbyTest::FakePlatform::kMe};
    RaknetLobbySteam* pLobby = nullptr;

    // the session ends while the platform above is still there (the driver leaves its room)
    ~Host() override { NetworkExit(); }
    std::unique_ptr<RaknetLobbyGeneric> CreateLobbyDriver() override
    {
        auto p = std::make_unique<RaknetLobbySteam>(this);
        p->GetClient()->UsePlatform(&matchmaking, &friends, &user);
        pLobby = p.get();
        return p;
    }
    RakNet::RakNetGUID MyGuid() const { return GetMyGuid(); }
};

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// What the service said for a caller, in a reply that reads.
struct Vouch {
    uint64_t uAskedFor; // the GUID of the caller whose proof was checked
    uint64_t uUserId, uGuid;
    RakNet::SystemAddress address;
};

RakNet::Packet PacketFrom(int k, const RakNet::SystemAddress& address, std::vector<unsigned char>& bytes)
{
    RakNet::Packet packet;
    packet.guid = RakNet::RakNetGUID(kGuidBase + static_cast<uint64_t>(k));
    packet.systemAddress = address;
    packet.data = bytes.empty() ? nullptr : bytes.data();
    packet.length = static_cast<unsigned>(bytes.size());
    packet.bitSize = packet.length * 8;
    return packet;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Input in(pData, uSize);
    auto pHost = std::make_unique<Host>();
    Host& host = *pHost;
    host.SetPortRange(0, 0); // any free port: the peer only needs to be up
    if (host.NetworkInit() != 1 || !host.pLobby)
        return 0;
    // the room the host made, with the host as its member
    LobbyTest::FakeLobby& room = host.matchmaking.lobbies[kRoom];
    room.aMembers.push_back({LobbyTest::FakePlatform::kMe, "127.0.0.1", 40999});
    LobbyCreated_t created;
    created.m_eResult = k_EResultOK;
    created.m_ulSteamIDLobby = kRoom;
    host.pLobby->GetClient()->OnLobbyCreated(created, false, 1, "");
    host.pLobby->Update(0.f);
    Check(host.pLobby->GetCurrentRoomId() == kRoom);
    host.SlotSetLocal(0, host.MyGuid(), LobbyTest::FakePlatform::kMe, u"Host", 0);
    host.SetState(NS_InLobby);
    host.SetHost(host.MyGuid());
    Check(host.IsHost());

    RakNet::SystemAddress aFrom[kCallers];
    bool abConnected[kCallers] = {};
    std::vector<uint64_t> askedFor; // the caller of each check asked, in the order asked
    std::vector<Vouch> vouches;
    std::vector<SteamAPICall_t> answered;
    while (!in.Empty()) {
        const int k = in.U8() % kCallers;
        const RakNet::RakNetGUID guid(kGuidBase + static_cast<uint64_t>(k));
        switch (in.U8() % 7) {
        case 0: { // a caller connects, from its own port or one of another's
            const uint8_t uPort = in.U8();
            if (abConnected[k])
                break; // the peer keeps one connection to a GUID
            aFrom[k] = RakNet::SystemAddress("127.0.0.1", static_cast<uint16_t>(kPortBase + (uPort & 0x80 ? uPort % kCallers : k)));
            abConnected[k] = true;
            std::vector<unsigned char> bytes = {RakNet::ID_NEW_INCOMING_CONNECTION};
            RakNet::Packet packet = PacketFrom(k, aFrom[k], bytes);
            host.OnNewConnection(packet);
            break;
        }
        case 1: { // its hello with a join proof: its own, another caller's, or any bytes
            const uint8_t uMode = in.U8();
            if (!abConnected[k])
                break;
            std::string sProof;
            switch (uMode % 4) {
            case 0: sProof = ProofOf(k); break;
            case 1: sProof = ProofOf(uMode / 4 % kCallers); break;
            case 2: sProof = in.Bytes(64); break;
            default: sProof = in.Bytes(uMode / 4 % 80); break;
            }
            std::vector<unsigned char> bytes = {static_cast<unsigned char>(RaknetRPC::kMessageBase + QorRPC::MSG_JoinProof)};
            bytes.insert(bytes.end(), sProof.begin(), sProof.end());
            RakNet::Packet packet = PacketFrom(k, aFrom[k], bytes);
            const size_t uAsked = host.matchmaking.asked.size();
            host.GetRpc()->OnReceive(&packet);
            while (askedFor.size() < host.matchmaking.asked.size())
                askedFor.push_back(guid.g);
            Check(host.matchmaking.asked.size() <= uAsked + 1);
            break;
        }
        case 2: { // the service answers a check the host asked for
            if (host.matchmaking.asked.empty())
                break;
            const size_t uAsk = static_cast<size_t>(k) % host.matchmaking.asked.size();
            const SteamAPICall_t hCall = host.matchmaking.asked[uAsk].first;
            const uint64_t uAskedFor = askedFor[uAsk];
            static const int kStatuses[] = {200, 200, 200, 403, 401, 500, 0, 404};
            Brenmor::Platform::HttpAnswer answer;
            answer.iStatus = kStatuses[in.U8() % 8];
            const uint8_t uBody = in.U8();
            if (uBody % 3 == 0) {
                answer.sBody = in.Text();
            } else {
                // a member's record: the true owner of the proof shown, or any member at any place
                int iOwner = -1;
                for (int i = 0; i < kCallers; ++i)
                    if (ProofOf(i) == host.matchmaking.asked[uAsk].second)
                        iOwner = i;
                const bool bTrue = uBody % 3 == 1 && iOwner >= 0;
                const int iMember = bTrue ? iOwner : in.U8() % kCallers;
                const int iGuidOf = bTrue ? iOwner : in.U8() % kCallers;
                const int iPortOf = bTrue ? iOwner : in.U8() % kCallers;
                nlohmann::json body = {{"user_id", std::to_string(kUserBase + static_cast<uint64_t>(iMember))},
                                       {"name", bTrue ? "member" : in.Text()},
                                       {"guid", std::to_string(kGuidBase + static_cast<uint64_t>(iGuidOf))},
                                       {"address", "127.0.0.1"},
                                       {"port", kPortBase + iPortOf}};
                answer.sBody = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
            const LobbyJoinProofChecked_t record = Brenmor::Platform::ReadJoinProofCheck(kRoom, answer);
            if (record.m_eResult == k_EResultOK)
                vouches.push_back({uAskedFor, record.m_ulSteamIDUser, record.m_ulPeerGuid,
                                   RakNet::SystemAddress(record.m_rgchAddress, record.m_usPort)});
            host.matchmaking.asked.erase(host.matchmaking.asked.begin() + static_cast<long>(uAsk));
            askedFor.erase(askedFor.begin() + static_cast<long>(uAsk));
            Brenmor::Platform::QueueCallback(record, hCall, !answer.Answered());
            answered.push_back(hCall);
            SteamAPI_RunCallbacks();
            break;
        }
        case 3: { // it leaves
            if (!abConnected[k])
                break;
            abConnected[k] = false;
            std::vector<unsigned char> bytes = {RakNet::ID_DISCONNECTION_NOTIFICATION};
            RakNet::Packet packet = PacketFrom(k, aFrom[k], bytes);
            host.OnDisconnection(packet);
            break;
        }
        case 4: { // any other message from it
            const std::string sBytes = in.Text();
            if (!abConnected[k])
                break;
            std::vector<unsigned char> bytes(sBytes.begin(), sBytes.end());
            RakNet::Packet packet = PacketFrom(k, aFrom[k], bytes);
            host.GetRpc()->OnReceive(&packet);
            break;
        }
        case 5: { // a reply for a check nobody asked, or one answered already
            const bool bAgain = !answered.empty() && (in.U8() & 1) != 0;
            const SteamAPICall_t hCall = bAgain ? answered[k % answered.size()] : Brenmor::Platform::NewCallHandle();
            LobbyJoinProofChecked_t record;
            record.m_eResult = k_EResultOK;
            record.m_ulSteamIDUser = kUserBase + static_cast<uint64_t>(k);
            record.m_ulPeerGuid = guid.g;
            record.m_usPort = static_cast<uint16_t>(kPortBase + k);
            std::snprintf(record.m_rgchAddress, sizeof record.m_rgchAddress, "127.0.0.1");
            Brenmor::Platform::QueueCallback(record, hCall, false);
            SteamAPI_RunCallbacks();
            break;
        }
        default: // everyone ready, or back to the lobby
            host.SetState(in.U8() & 1 ? NS_EveryoneReady : NS_InLobby);
            break;
        }

        // the door's bounds
        Check(host.GetRoomGate().GetCallerCount() <= OnlineRoomGate::kMaxCallers);
        Check(host.GetLobbySlot(0).guid == host.MyGuid() && host.GetLobbySlot(0).uOnlineId == LobbyTest::FakePlatform::kMe);
        std::vector<uint64_t> members;
        for (int i = 1; i < kNetworkSlotCount; ++i) {
            const NetworkSlot& slot = host.GetLobbySlot(i);
            if (slot.guid == RakNet::UNASSIGNED_RAKNET_GUID)
                continue;
            const uint64_t uCaller = slot.guid.g - kGuidBase;
            Check(uCaller < static_cast<uint64_t>(kCallers) && abConnected[uCaller]);
            bool bVouched = false;
            for (const Vouch& vouch : vouches)
                bVouched = bVouched || (vouch.uAskedFor == slot.guid.g && vouch.uGuid == slot.guid.g &&
                                        vouch.uUserId == slot.uOnlineId && vouch.address == aFrom[uCaller]);
            Check(bVouched);
            for (uint64_t uMember : members)
                Check(uMember != slot.uOnlineId);
            members.push_back(slot.uOnlineId);
            Check(slot.sName.size() <= NetworkSlot::kMaxNameLength);
        }
    }
    pHost.reset();
    Brenmor::Platform::DropQueuedRecords();
    return 0;
}
