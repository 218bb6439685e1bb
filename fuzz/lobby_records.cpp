// The platform's lobby records as the online lobby reads them: lobbies (names, member limits,
// members with the peer addresses they registered), a search's list and count, join and
// create answers, members entering and leaving; every reply and notification goes through
// the online lobby driver of a session in the state the bytes choose. No room list past 20,
// no member announced without a dotted IPv4 address and a port.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/online/peer/Lobby2Client_Steam.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetLobbySteam.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "tests/platform/online/peer/FakePlatformLobby.h"

namespace {

constexpr uint64_t kLobbyBase = 109775240000000000ULL;
constexpr uint64_t kUserBase = 76561190000000000ULL;

// Reads the input from the front; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* pData, size_t uSize) : m_pData(pData), m_uSize(uSize) {}
    bool Empty() const { return m_uPos >= m_uSize; }
    uint8_t U8() { return Empty() ? 0 : m_pData[m_uPos++]; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | (static_cast<uint32_t>(U16()) << 16); }
    // A length byte, then that many bytes (a platform text may hold anything).
    std::string Text()
    {
        const size_t uLength = U8();
        std::string s;
        for (size_t i = 0; i < uLength && !Empty(); ++i)
            s.push_back(static_cast<char>(U8()));
        return s;
    }

private:
    const uint8_t* m_pData;
    size_t m_uSize;
    size_t m_uPos = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    using namespace Brenmor::Network;
    Input in(pData, uSize);
    RaknetNetworkManager manager;
    manager.SetState(in.U8() % NS_Count);
    LobbyTest::FakePlatform platform;
    RaknetLobbySteam lobby(&manager);
    RakNet::Lobby2Client_Steam& client = *lobby.GetClient();
    client.UsePlatform(&platform.matchmaking, &platform.friends, &platform.user);

    const int iLobbies = in.U8() % 24;
    for (int i = 0; i < iLobbies; ++i) {
        LobbyTest::FakeLobby& record = platform.matchmaking.lobbies[kLobbyBase + in.U8()];
        record.sName = in.Text();
        record.iLimit = static_cast<int8_t>(in.U8());
        const int iMembers = in.U8() % 24;
        for (int m = 0; m < iMembers; ++m) {
            LobbyTest::FakeMember member;
            member.uId = kUserBase + in.U8();
            member.sAddress = in.Text();
            member.uPort = in.U16();
            record.aMembers.push_back(member);
        }
    }
    const int iListed = in.U8() % 64;
    for (int i = 0; i < iListed; ++i)
        platform.matchmaking.aListed.push_back(kLobbyBase + in.U8());

    while (!in.Empty()) {
        switch (in.U8() % 6) {
        case 0: {
            LobbyMatchList_t list;
            list.m_nLobbiesMatching = in.U32();
            client.OnLobbyMatchList(list, in.U8() & 1, 1);
            break;
        }
        case 1: {
            LobbyEnter_t entered;
            const uint64_t uRoom = kLobbyBase + in.U8();
            entered.m_ulSteamIDLobby = (in.U8() & 1) ? uRoom : kLobbyBase + in.U8();
            entered.m_EChatRoomEnterResponse = in.U8();
            client.OnLobbyEntered(entered, in.U8() & 1, 2, uRoom);
            break;
        }
        case 2: {
            LobbyChatUpdate_t update;
            update.m_ulSteamIDLobby = kLobbyBase + in.U8();
            update.m_ulSteamIDUserChanged = (in.U8() & 1) ? LobbyTest::FakePlatform::kMe : kUserBase + in.U8();
            update.m_rgfChatMemberStateChange = in.U8();
            client.OnLobbyChatUpdate(update);
            break;
        }
        case 3: {
            LobbyCreated_t created;
            created.m_eResult = static_cast<EResult>(in.U8());
            created.m_ulSteamIDLobby = kLobbyBase + in.U8();
            client.OnLobbyCreated(created, in.U8() & 1, 3, in.Text());
            break;
        }
        case 4: manager.SetState(in.U8() % NS_Count); break;
        default:
            lobby.SetAttemptIndex(in.U8() % 24);
            lobby.JoinRoom();
            lobby.GetRoomInfo();
            break;
        }
        lobby.Update(0.016f);
        if (lobby.GetRoomCount() > static_cast<int>(RaknetLobbySteam::kMaxRooms))
            __builtin_trap(); // the room list is 20 entries
    }
    lobby.LeaveRoom();
    lobby.Update(0.016f);
    return 0;
}
