// Lobbies through the platform client against the in-process service: create, list, join
// and leave with the member updates, the join refusals, lobby data, and the peer addresses.
#include <gtest/gtest.h>

#include <vector>

#include "PlatformServiceFixture.h"
#include "platform/online/steam/PlatformMatchmaking.h"

using namespace PlatformTest;

namespace {

// Drives the client's lobby calls against a running service and checks both what the game is told
// and what the service holds. The client answers asynchronously: a handler stores the result in a
// local and PumpUntil runs until that local changes. RawUser plays the other players by sending
// requests straight to the service, so their actions reach the client only through its own
// refresh. Each fixture test signs in before touching SteamMatchmaking. The last test needs no
// service and compares two lobby records directly.
class PlatformMatchmaking : public PlatformServiceTest {
protected:
    // Creates a lobby of the signed-in client and waits for it; its id.
    uint64_t CreateLobby(ELobbyType eType, int iMax)
    {
        // The handler writes to locals by reference, so the call result and those locals have to
        // stay in scope until the pump below has finished.
        CCallResult<LobbyCreated_t> result;
        LobbyCreated_t created;
        bool bDone = false;
        result.Set(SteamMatchmaking()->CreateLobby(eType, iMax), [&](const LobbyCreated_t& r, bool) {
            created = r;
            bDone = true;
        });
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which does not compile
        // in a function that returns an id.
        EXPECT_TRUE(PumpUntil([&] { return bDone; }));
        EXPECT_EQ(created.m_eResult, k_EResultOK);
        return created.m_ulSteamIDLobby;
    }
    // Joins and waits: the response, and whether the service never answered.
    std::pair<uint32_t, bool> Join(uint64_t uLobby)
    {
        CCallResult<LobbyEnter_t> result;
        // Zero means "no answer yet" and is what the pump below tests, so this works only while
        // each response the handler stores is nonzero.
        uint32_t uResponse = 0;
        bool bIOFailure = false;
        result.Set(SteamMatchmaking()->JoinLobby(CSteamID(uLobby)), [&](const LobbyEnter_t& r, bool bFailure) {
            uResponse = r.m_EChatRoomEnterResponse;
            bIOFailure = bFailure;
        });
        EXPECT_TRUE(PumpUntil([&] { return uResponse != 0; }));
        // A refusal is handed back rather than failed here, so the same helper serves joins that
        // should succeed and joins that should not.
        return {uResponse, bIOFailure};
    }
};

TEST_F(PlatformMatchmaking, CreateListJoinLeaveWithMemberUpdates)
{
    SignIn(Settings());
    ISteamMatchmaking* pMatch = SteamMatchmaking();
    // Set before the lobby is created, since the address is expected in our own member entry as
    // soon as we are in.
    pMatch->SetLocalPeerAddress("127.0.0.1", 41000);
    std::vector<LobbyEnter_t> entered;
    std::vector<LobbyChatUpdate_t> chat;
    // Both listeners are registered before the lobby is made, so the entry that creation itself
    // causes is not missed.
    CCallback<LobbyEnter_t> onEnter([&](const LobbyEnter_t& r) { entered.push_back(r); });
    CCallback<LobbyChatUpdate_t> onChat([&](const LobbyChatUpdate_t& r) { chat.push_back(r); });

    const uint64_t uLobby = CreateLobby(k_ELobbyTypePublic, 4);
    ASSERT_NE(uLobby, 0u);
    // The creator's own entry arrives as a separate callback from the creation result, so it needs
    // its own wait.
    ASSERT_TRUE(PumpUntil([&] { return !entered.empty(); }));
    EXPECT_EQ(entered[0].m_ulSteamIDLobby, uLobby);
    EXPECT_EQ(entered[0].m_EChatRoomEnterResponse, k_EChatRoomEnterResponseSuccess);
    const CSteamID self = SteamUser()->GetSteamID();
    EXPECT_EQ(pMatch->GetLobbyOwner(CSteamID(uLobby)), self);
    EXPECT_EQ(pMatch->GetNumLobbyMembers(CSteamID(uLobby)), 1);
    EXPECT_EQ(pMatch->GetLobbyMemberLimit(CSteamID(uLobby)), 4);
    std::string sAddress;
    uint16_t uPort = 0;
    ASSERT_TRUE(pMatch->GetLobbyMemberPeerAddress(CSteamID(uLobby), self, sAddress, uPort));
    EXPECT_EQ(sAddress, "127.0.0.1");
    EXPECT_EQ(uPort, 41000);

    // another player finds it in the list and joins: the refresh reports it entering
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    ASSERT_TRUE(bob.IsSignedIn());
    const auto [iListStatus, list] = bob.Send("GET", "/v1/lobbies");
    ASSERT_EQ(iListStatus, 200);
    ASSERT_EQ(list["lobbies"].size(), 1u);
    ASSERT_EQ(bob.Join(uLobby), 200);
    // Bob joined behind the client's back, so only a refresh can bring the news; the wait gets an
    // explicit limit of 3.0.
    ASSERT_TRUE(PumpUntil([&] { return !chat.empty(); }, 3.0));
    EXPECT_EQ(chat[0].m_ulSteamIDLobby, uLobby);
    EXPECT_EQ(chat[0].m_ulSteamIDUserChanged, bob.Id());
    EXPECT_EQ(chat[0].m_rgfChatMemberStateChange, k_EChatMemberStateChangeEntered);
    EXPECT_EQ(pMatch->GetNumLobbyMembers(CSteamID(uLobby)), 2);
    // Members keep their order of arrival: we are index 0 and bob is index 1.
    EXPECT_EQ(pMatch->GetLobbyMemberByIndex(CSteamID(uLobby), 1), CSteamID(bob.Id()));
    EXPECT_STREQ(SteamFriends()->GetFriendPersonaName(CSteamID(bob.Id())), "bob");
    // The address and port variables are reused; they last held our 41000, so reading 40001 shows
    // they were really rewritten.
    ASSERT_TRUE(pMatch->GetLobbyMemberPeerAddress(CSteamID(uLobby), CSteamID(bob.Id()), sAddress, uPort));
    EXPECT_EQ(uPort, 40001);

    ASSERT_EQ(bob.Leave(uLobby), 200);
    // The list of updates is not cleared, so bob's leaving is the second entry, after his
    // entering.
    ASSERT_TRUE(PumpUntil([&] { return chat.size() == 2; }, 3.0));
    EXPECT_EQ(chat[1].m_ulSteamIDUserChanged, bob.Id());
    EXPECT_EQ(chat[1].m_rgfChatMemberStateChange, k_EChatMemberStateChangeLeft);
    EXPECT_EQ(pMatch->GetNumLobbyMembers(CSteamID(uLobby)), 1);

    // invitations go out only to a player, and only into the lobby we are in
    EXPECT_FALSE(pMatch->InviteUserToLobby(CSteamID(uLobby), CSteamID())) << "no one";
    // One above the real id gives a lobby we are not a member of, while the invited player is
    // valid; only the lobby can cause the refusal.
    EXPECT_FALSE(pMatch->InviteUserToLobby(CSteamID(uLobby + 1), CSteamID(bob.Id()))) << "not our lobby";
    EXPECT_TRUE(pMatch->InviteUserToLobby(CSteamID(uLobby), CSteamID(bob.Id())));

    // leaving: the lobby goes from the cache, and the service deletes it once empty
    pMatch->LeaveLobby(CSteamID(uLobby));
    // Checked with no pump after LeaveLobby: the cached lobby must go at once, without waiting for
    // the service to answer.
    EXPECT_EQ(pMatch->GetNumLobbyMembers(CSteamID(uLobby)), 0);
    EXPECT_FALSE(pMatch->InviteUserToLobby(CSteamID(uLobby), CSteamID(bob.Id()))) << "a lobby left";
    EXPECT_FALSE(pMatch->InviteUserToLobby(CSteamID(), CSteamID(bob.Id()))) << "in no lobby";
    // The deletion happens on the service's side some time later, so bob asks again on each pass
    // until he gets 404.
    ASSERT_TRUE(PumpUntil([&] { return bob.Send("GET", "/v1/lobbies/" + std::to_string(uLobby)).first == 404; }));
}

TEST_F(PlatformMatchmaking, ListsOtherPlayersLobbiesAndJoinsOne)
{
    SignIn(Settings());
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const uint64_t uLobby = bob.CreateLobby(true, 4);
    ASSERT_NE(uLobby, 0u);
    // Stored before the list is requested, so the value can be read from the listing further down,
    // before we have joined.
    ASSERT_EQ(bob.Send("PUT", "/v1/lobbies/" + std::to_string(uLobby) + "/data", {{"key", "track"}, {"value", "SWE"}})
                  .first,
              200);

    CCallResult<LobbyMatchList_t> listResult;
    // Starts at -1 because 0 is a valid count: an empty list must end the wait and then fail on
    // the count.
    int iCount = -1;
    listResult.Set(SteamMatchmaking()->RequestLobbyList(),
                   [&](const LobbyMatchList_t& r, bool) { iCount = static_cast<int>(r.m_nLobbiesMatching); });
    ASSERT_TRUE(PumpUntil([&] { return iCount >= 0; }));
    ASSERT_EQ(iCount, 1);
    EXPECT_EQ(SteamMatchmaking()->GetLobbyByIndex(0), CSteamID(uLobby));
    // One lobby matched, so index 1 is past the end and yields a default id.
    EXPECT_EQ(SteamMatchmaking()->GetLobbyByIndex(1), CSteamID());
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(CSteamID(uLobby), "track"), "SWE");

    std::vector<LobbyDataUpdate_t> data;
    CCallback<LobbyDataUpdate_t> onData([&](const LobbyDataUpdate_t& r) { data.push_back(r); });
    // The enum value is converted to uint32_t so that both pairs have the same type and can be
    // compared.
    EXPECT_EQ(Join(uLobby), std::make_pair(uint32_t{k_EChatRoomEnterResponseSuccess}, false));
    EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(CSteamID(uLobby)), 2);
    EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(CSteamID(uLobby)), CSteamID(bob.Id()));
    EXPECT_FALSE(SteamMatchmaking()->SetLobbyData(CSteamID(uLobby), "track", "FIN")) << "only the owner";

    // the owner changes the data: the refresh reports it
    ASSERT_EQ(bob.Send("PUT", "/v1/lobbies/" + std::to_string(uLobby) + "/data", {{"key", "track"}, {"value", "FIN"}})
                  .first,
              200);
    ASSERT_TRUE(PumpUntil([&] { return !data.empty(); }, 3.0));
    EXPECT_EQ(data[0].m_ulSteamIDLobby, uLobby);
    // A member id equal to the lobby id marks a change to the lobby's own data; a change to a
    // member's data carries that member's id.
    EXPECT_EQ(data[0].m_ulSteamIDMember, uLobby);
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(CSteamID(uLobby), "track"), "FIN");

    // our own member data reaches the service
    SteamMatchmaking()->SetLobbyMemberData(CSteamID(uLobby), "car", "7");
    // Bob created the lobby, so we are members[1]. The "" default keeps the poll going while the
    // key has not arrived yet.
    ASSERT_TRUE(PumpUntil([&] {
        const auto [iStatus, j] = bob.Send("GET", "/v1/lobbies/" + std::to_string(uLobby));
        return iStatus == 200 && j["members"].size() == 2 && j["members"][1]["data"].value("car", "") == "7";
    }));
}

// A game that quits in a lobby leaves it, then signs out: the leave goes out first, so the
// service lets the member go at once instead of refusing the leave of a player signed out and
// keeping him listed until it times him out. Other requests are on their way as it quits.
TEST_F(PlatformMatchmaking, QuittingInALobbyLeavesItBeforeSigningOut)
{
    SignIn(Settings());
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const uint64_t uLobby = bob.CreateLobby(true, 4);
    ASSERT_NE(uLobby, 0u);
    ASSERT_EQ(Join(uLobby), std::make_pair(uint32_t{k_EChatRoomEnterResponseSuccess}, false));
    const std::string sLobby = "/v1/lobbies/" + std::to_string(uLobby);
    ASSERT_EQ(bob.Send("GET", sLobby).second["members"].size(), 2u);
    // Three list requests are left without handlers or a pump, so they are still pending when the
    // leave is issued.
    for (int i = 0; i < 3; ++i)
        SteamMatchmaking()->RequestLobbyList();
    SteamMatchmaking()->LeaveLobby(CSteamID(uLobby));
    // Nothing pumps between the leave and this call, so the shutdown itself has to see the leave
    // delivered.
    SteamAPI_Shutdown();
    // Asked once, without polling: the leave must already have taken effect when the shutdown
    // returns, and a later timeout must not pass for it.
    const auto [iStatus, lobby] = bob.Send("GET", sLobby);
    ASSERT_EQ(iStatus, 200);
    ASSERT_EQ(lobby["members"].size(), 1u) << "the player who quit is still listed";
    EXPECT_EQ(lobby["members"][0].value("user_id", ""), std::to_string(bob.Id()));
}

TEST_F(PlatformMatchmaking, JoinRefusalsReadAsTheGameExpects)
{
    SignIn(Settings());
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const uint64_t uGone = bob.CreateLobby(true, 4);
    ASSERT_NE(uGone, 0u);
    ASSERT_EQ(bob.Leave(uGone), 200); // emptied: deleted
    // With a limit of 1, bob alone fills the lobby.
    const uint64_t uFull = bob.CreateLobby(true, 1);
    ASSERT_NE(uFull, 0u);
    RawUser carol(m_pServer->GetBaseUrl(), "carol");
    // The first argument false makes the lobby private; nobody invites us to it.
    const uint64_t uCarols = carol.CreateLobby(false, 4);
    ASSERT_NE(uCarols, 0u);

    struct Case {
        const char* pWhat;
        uint64_t uLobby;
        uint32_t uExpected;
    };
    const Case cases[] = {
        {"full", uFull, k_EChatRoomEnterResponseFull},
        {"gone", uGone, k_EChatRoomEnterResponseDoesntExist},
        {"never made", 109775249999999999ULL, k_EChatRoomEnterResponseDoesntExist},
        // the service answers a stranger as for a lobby that does not exist
        {"private without invitation", uCarols, k_EChatRoomEnterResponseDoesntExist},
    };
    for (const Case& c : cases) {
        const auto [uResponse, bIOFailure] = Join(c.uLobby);
        EXPECT_EQ(uResponse, c.uExpected) << c.pWhat;
        // A refusal is still an answer from the service, so the failure flag stays false; it is
        // kept for a service that never answered.
        EXPECT_FALSE(bIOFailure) << c.pWhat;
        // A refused join must leave no lobby in the cache, hence zero members, even for the full
        // lobby that does have one.
        EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(CSteamID(c.uLobby)), 0) << c.pWhat;
    }

    // the status table itself, for the answers not reproduced above
    EXPECT_EQ(Brenmor::Platform::JoinResponseForStatus(500), k_EChatRoomEnterResponseError);
    EXPECT_EQ(Brenmor::Platform::JoinResponseForStatus(400), k_EChatRoomEnterResponseError);
}

// Feeds the comparison hand-made records: player 2 is replaced by player 3 while player 1 stays,
// then one member's data alone changes.
TEST(PlatformLobbyDiff, MembersThatEnteredOrLeftAndDataThatChanged)
{
    using Brenmor::Platform::LobbyMemberRecord;
    using Brenmor::Platform::LobbyRecord;
    LobbyRecord before;
    before.uLobbyId = 500;
    before.uOwnerId = 1;
    // Player 2 carries data and is about to leave. Only one data update is expected below, so data
    // that goes away with its member is not reported as a change.
    before.members = {LobbyMemberRecord{1, "a", "", 0, {}}, LobbyMemberRecord{2, "b", "", 0, {{"car", "3"}}}};
    // Copying keeps the lobby and owner ids equal, so the differences are just the ones set next.
    LobbyRecord after = before;
    after.members = {LobbyMemberRecord{1, "a", "", 0, {}}, LobbyMemberRecord{3, "c", "", 0, {}}};
    after.data = {{"track", "SWE"}};

    std::vector<LobbyChatUpdate_t> chat;
    std::vector<LobbyDataUpdate_t> data;
    Brenmor::Platform::DiffLobby(before, after, chat, data);
    // Order matters here: the departure of 2 is reported before the arrival of 3.
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0].m_ulSteamIDUserChanged, 2u);
    EXPECT_EQ(chat[0].m_rgfChatMemberStateChange, k_EChatMemberStateChangeLeft);
    EXPECT_EQ(chat[1].m_ulSteamIDUserChanged, 3u);
    EXPECT_EQ(chat[1].m_rgfChatMemberStateChange, k_EChatMemberStateChangeEntered);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].m_ulSteamIDMember, 500u) << "the lobby's own data";

    // Emptied so that the counts below cover the second comparison only.
    chat.clear();
    data.clear();
    LobbyRecord later = after;
    // Index 1 is player 3, present in both records, so this is a data change with no one entering
    // or leaving.
    later.members[1].data = {{"ready", "1"}};
    Brenmor::Platform::DiffLobby(after, later, chat, data);
    EXPECT_TRUE(chat.empty());
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].m_ulSteamIDMember, 3u);
}

} // namespace
