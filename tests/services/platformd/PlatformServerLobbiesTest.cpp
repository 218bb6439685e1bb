/*
 * Checks the lobby routes of the platform service: creating, listing, joining, leaving, locking,
 * inviting, lobby and member data, the time-out of silent members, and the join proofs by which
 * one member vouches for another. The tests sign players in, let one create a lobby and then send
 * calls with different tickets, because nearly the same request is answered by who asks: owner,
 * member, invited user or stranger. Time is moved by AdvanceSeconds, except in the test of a held
 * call, which builds its own server on the wall clock. The tests depend on members being listed in
 * the order they joined, since that order also decides who owns a lobby next.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "PlatformdFixture.h"

namespace {

class Lobbies : public PlatformdFixture {
protected:
    // The creator is the first member and the owner, listed with the address and port given here.
    // A refused creation is recorded as a failure and gives an empty id.
    std::string CreateLobby(const PlatformdPlayer& owner, bool bPublic, int iMax, const std::string& sName = "Rally")
    {
        const PlatformdReply reply =
            Call("POST", "/v1/lobbies", owner.sTicket,
                 nlohmann::json{{"public", bPublic}, {"max_members", iMax}, {"name", sName}, {"address", "10.0.0.1"}, {"port", 27015}});
        EXPECT_EQ(reply.iStatus, 201) << reply.sBody;
        return reply.iStatus == 201 ? reply.json["lobby_id"].get<std::string>() : std::string();
    }
    // Uses another address and port than CreateLobby, so a test can tell a joiner's data from the
    // creator's.
    PlatformdReply Join(const PlatformdPlayer& who, const std::string& sLobby)
    {
        return Call("POST", "/v1/lobbies/" + sLobby + "/join", who.sTicket,
                    nlohmann::json{{"address", "10.0.0.2"}, {"port", 27016}});
    }
    PlatformdReply Get(const PlatformdPlayer& who, const std::string& sLobby)
    {
        return Call("GET", "/v1/lobbies/" + sLobby, who.sTicket);
    }
    // Keeps the order of the reply, so a comparison also checks who joined before whom. The
    // members are read without a check, so it needs a reply that carries a lobby.
    static std::vector<std::string> MemberIds(const PlatformdReply& lobby)
    {
        std::vector<std::string> ids;
        for (const auto& m : lobby.json["members"])
            ids.push_back(m["user_id"]);
        return ids;
    }
};

TEST_F(Lobbies, CreateListJoinLeaveAndTheOwnerPassesOn)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer bob = SignIn("bob");
    const PlatformdPlayer carol = SignIn("carol");
    // Three places, so the lobby is full once bob and carol have joined.
    const std::string sLobby = CreateLobby(alice, true, 3);
    PlatformdReply lobby = Get(bob, sLobby);
    ASSERT_EQ(lobby.iStatus, 200);
    // bob is not a member but may read a public lobby in full. The comparison covers the whole
    // object, so an extra field fails too. The additional braces around the member make a list
    // with one element.
    EXPECT_EQ(lobby.json, (nlohmann::json{{"lobby_id", sLobby}, {"name", "Rally"}, {"public", true}, {"joinable", true},
                                          {"max_members", 3}, {"owner_id", alice.sId}, {"data", nlohmann::json::object()},
                                          {"members", {{{"user_id", alice.sId}, {"name", "alice"}, {"address", "10.0.0.1"},
                                                        {"port", 27015}, {"data", nlohmann::json::object()}}}}}));

    PlatformdReply list = Call("GET", "/v1/lobbies", carol.sTicket);
    ASSERT_EQ(list.json["lobbies"].size(), 1u);
    EXPECT_EQ(list.json["lobbies"][0]["member_count"], 1);
    // The list carries a count in place of the members, who have to be read from the lobby itself.
    EXPECT_FALSE(list.json["lobbies"][0].contains("members"));

    EXPECT_EQ(Join(bob, sLobby).iStatus, 200);
    // A join answers with the lobby as it is after joining, so carol already finds herself in it,
    // as the third member.
    lobby = Join(carol, sLobby);
    EXPECT_EQ(MemberIds(lobby), (std::vector<std::string>{alice.sId, bob.sId, carol.sId}));
    EXPECT_EQ(lobby.json["members"][2]["address"], "10.0.0.2");
    EXPECT_EQ(lobby.json["members"][2]["port"], 27016);
    // full lobbies are not listed
    EXPECT_TRUE(Call("GET", "/v1/lobbies", carol.sTicket).json["lobbies"].empty());

    // the owner leaves: the oldest remaining member owns it
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sLobby + "/leave", alice.sTicket).json, (nlohmann::json{{"ok", true}}));
    lobby = Get(bob, sLobby);
    EXPECT_EQ(lobby.json["owner_id"], bob.sId);
    EXPECT_EQ(MemberIds(lobby), (std::vector<std::string>{bob.sId, carol.sId}));
    // alice has already left. The lobby is public and still exists, so she is told forbidden and
    // not gone.
    PlatformdReply notMember = Call("POST", "/v1/lobbies/" + sLobby + "/leave", alice.sTicket);
    EXPECT_EQ(notMember.iStatus, 403);
    EXPECT_EQ(notMember.Error(), "forbidden");

    // owner only: lock and data
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sLobby + "/joinable", carol.sTicket, nlohmann::json{{"joinable", false}}).iStatus, 403);
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sLobby + "/data", carol.sTicket,
                   nlohmann::json{{"key", "map"}, {"value", "x"}}).iStatus, 403);
    // bob has the owner's rights as soon as alice has left; the same request from carol, a plain
    // member, was refused just above.
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sLobby + "/data", bob.sTicket,
                   nlohmann::json{{"key", "map"}, {"value", "Forest"}}).iStatus, 200);
    EXPECT_EQ(Get(carol, sLobby).json["data"], (nlohmann::json{{"map", "Forest"}}));

    // emptied: gone for good
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sLobby + "/leave", bob.sTicket).iStatus, 200);
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sLobby + "/leave", carol.sTicket).iStatus, 200);
    // Neither reading nor joining brings an emptied lobby back, not even for the player who
    // created it.
    for (const PlatformdReply& reply : {Get(alice, sLobby), Join(alice, sLobby)}) {
        EXPECT_EQ(reply.iStatus, 404);
        EXPECT_EQ(reply.Error(), "gone");
    }
    // An id that belongs to no lobby gets the same answer as one whose lobby has ended.
    EXPECT_EQ(Get(alice, "109775240000099999").Error(), "gone");
}

TEST_F(Lobbies, FullLockedAndJoiningAnotherLobby)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer bob = SignIn("bob");
    const PlatformdPlayer carol = SignIn("carol");
    // Two places, so bob's join fills it and carol's is refused with 409.
    const std::string sSmall = CreateLobby(alice, true, 2);
    EXPECT_EQ(Join(bob, sSmall).iStatus, 200);
    PlatformdReply full = Join(carol, sSmall);
    EXPECT_EQ(full.iStatus, 409);
    EXPECT_EQ(full.Error(), "full");

    const std::string sOther = CreateLobby(carol, true, 4);
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sOther + "/joinable", carol.sTicket, nlohmann::json{{"joinable", false}}).iStatus, 200);
    PlatformdReply locked = Join(bob, sOther);
    EXPECT_EQ(locked.iStatus, 403);
    EXPECT_EQ(locked.Error(), "not_joinable");
    // Neither lobby is listed: the first is full and the second is locked.
    EXPECT_TRUE(Call("GET", "/v1/lobbies", bob.sTicket).json["lobbies"].empty());

    // joining another lobby leaves the first
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sOther + "/joinable", carol.sTicket, nlohmann::json{{"joinable", true}}).iStatus, 200);
    // bob did not leave the first lobby himself; joining the second moved him, and he comes after
    // carol as the newer member.
    EXPECT_EQ(MemberIds(Join(bob, sOther)), (std::vector<std::string>{carol.sId, bob.sId}));
    EXPECT_EQ(MemberIds(Get(alice, sSmall)), (std::vector<std::string>{alice.sId}));
}

TEST_F(Lobbies, PrivateLobbiesNeedAnInvitationThatAJoinUsesUp)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer bob = SignIn("bob");
    const PlatformdPlayer carol = SignIn("carol");
    const std::string sLobby = CreateLobby(alice, false, 4);
    EXPECT_TRUE(Call("GET", "/v1/lobbies", bob.sTicket).json["lobbies"].empty());
    // to a stranger it is a lobby that does not exist
    EXPECT_EQ(Get(bob, sLobby).Error(), "gone");
    // The same answer as for reading, so trying to join does not give the lobby away either.
    PlatformdReply refused = Join(bob, sLobby);
    EXPECT_EQ(refused.iStatus, 404);
    EXPECT_EQ(refused.Error(), "gone");

    // only members invite
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sLobby + "/invitations", carol.sTicket, nlohmann::json{{"user_id", bob.sId}}).iStatus,
              404);
    const PlatformdReply invited =
        Call("POST", "/v1/lobbies/" + sLobby + "/invitations", alice.sTicket, nlohmann::json{{"user_id", bob.sId}});
    ASSERT_EQ(invited.iStatus, 200) << invited.sBody;
    // Inviting an id that no user has is refused, even when a member asks.
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sLobby + "/invitations", alice.sTicket,
                   nlohmann::json{{"user_id", "76561190000099999"}}).Error(), "not_found");
    EXPECT_EQ(Call("GET", "/v1/invitations", bob.sTicket).json,
              (nlohmann::json{{"invitations", {{{"invitation_id", invited.json["invitation_id"]}, {"lobby_id", sLobby},
                                                {"from_user_id", alice.sId}, {"from_name", "alice"}}}}}));
    // The invitation by itself opens the lobby for reading; the same call said gone before it was
    // sent.
    EXPECT_EQ(Get(bob, sLobby).iStatus, 200);

    // a lock shuts it even to the invited
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sLobby + "/joinable", alice.sTicket, nlohmann::json{{"joinable", false}}).iStatus, 200);
    // The error is not_joinable and not gone, since an invited user may know that the lobby
    // exists.
    EXPECT_EQ(Join(bob, sLobby).Error(), "not_joinable");
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sLobby + "/joinable", alice.sTicket, nlohmann::json{{"joinable", true}}).iStatus, 200);

    // Succeeds because the refused attempt during the lock did not use the invitation up.
    EXPECT_EQ(Join(bob, sLobby).iStatus, 200);
    EXPECT_TRUE(Call("GET", "/v1/invitations", bob.sTicket).json["invitations"].empty());
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sLobby + "/leave", bob.sTicket).iStatus, 200);
    EXPECT_EQ(Join(bob, sLobby).Error(), "gone"); // used up: a stranger again

    // declining clears an invitation; only the invitee can
    const std::string sInvitation =
        Call("POST", "/v1/lobbies/" + sLobby + "/invitations", alice.sTicket, nlohmann::json{{"user_id", carol.sId}})
            .json["invitation_id"];
    // bob is told not_found for an invitation that is carol's, and it stays in place, as her own
    // call on the next line shows.
    EXPECT_EQ(Call("DELETE", "/v1/invitations/" + sInvitation, bob.sTicket).Error(), "not_found");
    EXPECT_EQ(Call("DELETE", "/v1/invitations/" + sInvitation, carol.sTicket).iStatus, 200);
    // Without the invitation she is a stranger again, even though she declined it herself.
    EXPECT_EQ(Join(carol, sLobby).Error(), "gone");
}

// A stranger asking about a private lobby by its id hears what it hears of an id no lobby has,
// on every lobby route: the answer tells nothing of which ids are rooms.
TEST_F(Lobbies, APrivateLobbyIsToAStrangerAsOneThatDoesNotExist)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer mallory = SignIn("mallory");
    const std::string sPrivate = CreateLobby(alice, false, 4);
    // an id no lobby has: the private one's with its last digit changed
    std::string sUnknown = sPrivate;
    // A last digit of 9 has to become something else, so it turns into 8. The id keeps its length
    // and stays well formed, and the refusal is not one for bad input.
    sUnknown.back() = sUnknown.back() == '9' ? '8' : '9';
    // Asked by alice, who can see her private lobby, so a 404 here proves that the changed id
    // names none.
    ASSERT_EQ(Get(alice, sUnknown).iStatus, 404);

    struct Route {
        const char* pMethod;
        std::string sTail;
        // Null means that the route is called without a body.
        nlohmann::json body;
    };
    // The bodies are well formed, down to a proof of 64 hexadecimal digits. A malformed one could
    // be answered with 400 before the lobby is looked up, and the comparison would prove nothing.
    const std::vector<Route> routes = {
        {"GET", "", nullptr},
        {"POST", "/join", {{"address", "10.0.0.2"}, {"port", 27016}}},
        {"POST", "/leave", nullptr},
        {"PUT", "/joinable", {{"joinable", true}}},
        {"PUT", "/data", {{"key", "map"}, {"value", "x"}}},
        {"PUT", "/members/" + mallory.sId + "/data", {{"key", "car"}, {"value", "x"}}},
        {"POST", "/invitations", {{"user_id", mallory.sId}}},
        {"POST", "/join-proofs/verify", {{"proof", std::string(64, 'a')}}},
    };
    for (const Route& route : routes) {
        // Adds the route to the message of a failed check in the loop, as the checks themselves do
        // not name it.
        SCOPED_TRACE(std::string(route.pMethod) + " " + route.sTail);
        auto ask = [&](const std::string& sLobby) {
            const std::string sPath = "/v1/lobbies/" + sLobby + route.sTail;
            return route.body.is_null() ? Call(route.pMethod, sPath, mallory.sTicket)
                                        : Call(route.pMethod, sPath, mallory.sTicket, route.body);
        };
        const PlatformdReply real = ask(sPrivate);
        const PlatformdReply none = ask(sUnknown);
        // Needed beside the comparison below, because two equal answers could both be the wrong
        // ones.
        EXPECT_EQ(real.iStatus, 404);
        EXPECT_EQ(real.iStatus, none.iStatus);
        // The raw text is compared, so a difference in wording would fail as well as one in
        // status.
        EXPECT_EQ(real.sBody, none.sBody);
    }
    // the lobby is untouched, mallory in none
    EXPECT_EQ(MemberIds(Get(alice, sPrivate)), (std::vector<std::string>{alice.sId}));
    EXPECT_TRUE(Get(alice, sPrivate).json["data"].empty());
}

TEST_F(Lobbies, MemberDataIsWrittenByThatMemberOnly)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer bob = SignIn("bob");
    const PlatformdPlayer mallory = SignIn("mallory");
    const std::string sLobby = CreateLobby(alice, true, 4);
    Join(bob, sLobby);
    Join(mallory, sLobby);
    const std::string sBobData = "/v1/lobbies/" + sLobby + "/members/" + bob.sId + "/data";
    EXPECT_EQ(Call("PUT", sBobData, bob.sTicket, nlohmann::json{{"key", "car"}, {"value", "Coupe"}}).iStatus, 200);
    // forged: another member, and the owner, write bob's data
    for (const PlatformdPlayer* pForger : {&mallory, &alice}) {
        const PlatformdReply reply = Call("PUT", sBobData, pForger->sTicket, nlohmann::json{{"key", "car"}, {"value", "Wreck"}});
        EXPECT_EQ(reply.iStatus, 403);
        EXPECT_EQ(reply.Error(), "forbidden");
    }
    const PlatformdReply lobby = Get(alice, sLobby);
    // Members are in joining order: 0 is alice, 1 is bob and 2 is mallory. bob's value survived
    // both forgeries, and mallory's data is still empty.
    EXPECT_EQ(lobby.json["members"][1]["data"], (nlohmann::json{{"car", "Coupe"}}));
    EXPECT_TRUE(lobby.json["members"][2]["data"].empty());

    // at most 16 keys; an empty value removes one
    for (int i = 0; i < 15; ++i) {
        // One-letter keys from a to o. With car, written above, these 15 make the full 16.
        const std::string sKey = std::string(1, static_cast<char>('a' + i));
        EXPECT_EQ(Call("PUT", sBobData, bob.sTicket, nlohmann::json{{"key", sKey}, {"value", "v"}}).iStatus, 200);
    }
    // A seventeenth key is refused as a bad request.
    EXPECT_EQ(Call("PUT", sBobData, bob.sTicket, nlohmann::json{{"key", "k99"}, {"value", "v"}}).iStatus, 400);
    // At the limit an existing key can still be changed, since the number of keys stays the same.
    EXPECT_EQ(Call("PUT", sBobData, bob.sTicket, nlohmann::json{{"key", "car"}, {"value", "Estate"}}).iStatus, 200);
    // The empty value takes car out, which makes room for the k99 that was refused before.
    EXPECT_EQ(Call("PUT", sBobData, bob.sTicket, nlohmann::json{{"key", "car"}, {"value", ""}}).iStatus, 200);
    EXPECT_EQ(Call("PUT", sBobData, bob.sTicket, nlohmann::json{{"key", "k99"}, {"value", "v"}}).iStatus, 200);
    // Fifteen letters and k99 make 16 again.
    EXPECT_EQ(Get(alice, sLobby).json["members"][1]["data"].size(), 16u);
}

TEST_F(Lobbies, ASilentMemberIsTakenOut)
{
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer bob = SignIn("bob");
    const PlatformdPlayer carol = SignIn("carol");
    const std::string sLobby = CreateLobby(alice, true, 4);
    Join(bob, sLobby);
    // bob keeps asking, alice (the owner) falls silent; the timeout is 20 s
    for (int i = 0; i < 19; ++i) {
        // bob's call in each round counts as a sign of life for him. alice makes none after
        // creating the lobby, so her silence grows by a second a round, to 19 s when the loop
        // ends.
        AdvanceSeconds(1);
        ASSERT_EQ(MemberIds(Get(bob, sLobby)).size(), 2u) << i;
    }
    AdvanceSeconds(1);
    EXPECT_EQ(Get(bob, sLobby).json["owner_id"], alice.sId); // silent for 20 s exactly: still in
    // 21 s of silence, the first whole second past the limit.
    AdvanceSeconds(1);
    const PlatformdReply lobby = Get(bob, sLobby);
    // A member who is timed out is treated like one who left: the oldest one remaining becomes the
    // owner.
    EXPECT_EQ(MemberIds(lobby), (std::vector<std::string>{bob.sId}));
    EXPECT_EQ(lobby.json["owner_id"], bob.sId);

    // everyone silent: the lobby goes when someone next looks
    AdvanceSeconds(25);
    // bob last asked 25 s ago, so he is out as well. carol is no member and her call keeps nobody
    // in. The lobby was public, so gone cannot mean that it is hidden from her.
    EXPECT_EQ(Get(carol, sLobby).Error(), "gone");
}

// A member whose call waits in the service (its worker held, its answer not yet written) is not
// silent: no member is taken out for time the service itself kept a request waiting.
TEST_F(Lobbies, AMemberIsNeverTakenOutForTimeItsCallWaitedInTheService)
{
    // the wall clock, with one reading held back on the test's word: the call making it waits
    std::atomic<bool> bHoldNext{false}, bHolding{false}, bRelease{false};
    QorPlatformd::ServerOptions options;
    // One second keeps the real waiting in this test short.
    options.iMemberTimeoutSeconds = 1;
    options.fnClockMs = [&] {
        // exchange reads and clears the flag in one step, so exactly one reading of the clock is
        // held, even when several threads ask at once. The others pass straight through.
        if (bHoldNext.exchange(false)) {
            bHolding = true;
            while (!bRelease)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Read after the wait, so the held call gets the time of its release and not that of its
        // arrival.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The old server is destroyed first. Assigning over it would build the new one while the old
    // one still existed.
    m_pServer.reset();
    m_pServer = std::make_unique<QorPlatformd::PlatformServer>(options);
    ASSERT_TRUE(m_pServer->Start()) << m_pServer->GetLastError();
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer bob = SignIn("bob");
    const std::string sLobby = CreateLobby(alice, true, 4);
    ASSERT_EQ(Join(bob, sLobby).iStatus, 200);

    // bob's next call is held in the service past the member time-out
    bHoldNext = true;
    // Runs on its own thread because the call does not return before bRelease is set. Both members
    // are expected in the reply: bob's late call must not count as his own silence.
    std::thread held([&] { EXPECT_EQ(MemberIds(Get(bob, sLobby)).size(), 2u) << "bob's own held call"; });
    // Waits until bob's call has taken the hold. If alice's call below came first, it would be the
    // one held, and the test would hang, since bRelease is set later on this same thread.
    while (!bHolding)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // 300 ms more than the member time-out, so bob would be out by now if the held time counted
    // against him.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(MemberIds(Get(alice, sLobby)), (std::vector<std::string>{alice.sId, bob.sId}))
        << "bob was taken out while his call waited";
    // Has to come before the join, which otherwise waits for a call that cannot end. The join
    // itself is required: destroying a thread that is still joinable ends the program.
    bRelease = true;
    held.join();

    // once nothing waits, silence counts again
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    // alice was silent just as long, but the call that looks is her own, and she stays in.
    EXPECT_EQ(MemberIds(Get(alice, sLobby)), (std::vector<std::string>{alice.sId}));
}

TEST_F(Lobbies, SqlMetacharactersAreStoredLiterally)
{
    const PlatformdPlayer alice = SignIn("alice");
    // The quote, bracket and semicolon would end a literal and its statement if the name were
    // pasted into SQL text, and the dashes would comment out the rest.
    const std::string sHostile = "x'); DROP TABLE lobbies; --\"";
    const std::string sLobby = CreateLobby(alice, true, 4, sHostile);
    EXPECT_EQ(Call("PUT", "/v1/lobbies/" + sLobby + "/data", alice.sTicket,
                   nlohmann::json{{"key", "' OR '1'='1"}, {"value", "%; DELETE FROM users; --"}}).iStatus, 200);
    const PlatformdReply lobby = Get(alice, sLobby);
    // Read back unchanged, with nothing stripped or escaped twice. That the lobby still answers
    // shows the table is there.
    EXPECT_EQ(lobby.json["name"], sHostile);
    EXPECT_EQ(lobby.json["data"], (nlohmann::json{{"' OR '1'='1", "%; DELETE FROM users; --"}}));
    EXPECT_EQ(Call("GET", "/v1/users?name=alice", alice.sTicket).iStatus, 200);
    // %20 is a space, so this asks for a name with quotes and spaces. The user lookup refuses it
    // with 400, while a lobby's name and data take such characters.
    EXPECT_EQ(Call("GET", "/v1/users?name=x'%20OR%20'1'='1", alice.sTicket).iStatus, 400);
}

TEST_F(Lobbies, BadLobbyRequestsAreRefused)
{
    const PlatformdPlayer alice = SignIn("alice");
    const std::string sLobby = CreateLobby(alice, true, 4);
    // The body is raw text and not a JSON object, so the cases are sent exactly as written.
    struct Case {
        std::string sMethod;
        std::string sPath;
        std::string sBody;
        int iStatus;
    };
    // The cases go over a limit or use a wrong type: 9 members where 8 are accepted elsewhere, a
    // port above 65535, a value of 257 characters, the number 1 where true or false is needed, a
    // number where a user id must be text. The lobby is alice's own, so none of them fails for
    // lack of rights.
    const Case cases[] = {
        {"POST", "/v1/lobbies", R"({"public": true, "max_members": 9})", 400},
        {"POST", "/v1/lobbies", R"({"public": true, "max_members": 4, "name": ")" + std::string(65, 'n') + "\"}", 400},
        {"GET", "/v1/lobbies/abc", "", 400},
        {"POST", "/v1/lobbies/" + sLobby + "/join", R"({"port": 70000})", 400},
        {"PUT", "/v1/lobbies/" + sLobby + "/data", R"({"key": "", "value": "v"})", 400},
        {"PUT", "/v1/lobbies/" + sLobby + "/data", R"({"key": "k", "value": ")" + std::string(257, 'v') + "\"}", 400},
        {"PUT", "/v1/lobbies/" + sLobby + "/joinable", R"({"joinable": 1})", 400},
        {"POST", "/v1/lobbies/" + sLobby + "/invitations", R"({"user_id": 5})", 400},
        {"DELETE", "/v1/invitations/12", "", 400},
    };
    for (const auto& c : cases) {
        const PlatformdReply reply = Call(c.sMethod, c.sPath, alice.sTicket, c.sBody);
        EXPECT_EQ(reply.iStatus, c.iStatus) << c.sMethod << ' ' << c.sPath << ' ' << c.sBody;
        // The kind of error is checked too, since a 400 alone would not show that it is reported
        // as bad_request.
        EXPECT_EQ(reply.Error(), "bad_request") << c.sPath;
    }
    // The two refused data writes have left no key behind.
    EXPECT_EQ(Get(alice, sLobby).json["data"], nlohmann::json::object());
}

} // namespace

// A member's join proof tells the room's host, through the service, who the newcomer at its
// door is. Each case: who shows which proof, through which lobby, and when.
TEST_F(Lobbies, AJoinProofVouchesForAMemberOfThisLobbyOnly)
{
    QorPlatformd::ServerOptions options;
    // Short enough to step through at the end without reaching the member time-out of 20 s.
    options.iJoinProofSeconds = 10;
    StartServer(options);
    const PlatformdPlayer alice = SignIn("alice");
    const PlatformdPlayer bob = SignIn("bob");
    const PlatformdPlayer carol = SignIn("carol");
    const PlatformdPlayer dave = SignIn("dave");
    const PlatformdPlayer erin = SignIn("erin");
    const std::string sRoom = CreateLobby(alice, true, 8);
    const std::string sOther = CreateLobby(dave, true, 8);
    // Joins with a guid and returns the proof from the reply. If the field is absent, value gives
    // an empty string, and the check before it has already recorded the failure.
    const auto JoinWith = [&](const PlatformdPlayer& who, const std::string& sLobby, const std::string& sGuid) {
        const PlatformdReply reply = Call("POST", "/v1/lobbies/" + sLobby + "/join", who.sTicket,
                                          nlohmann::json{{"address", "127.0.0.1"}, {"port", 60003}, {"guid", sGuid}});
        EXPECT_EQ(reply.iStatus, 200) << reply.sBody;
        EXPECT_TRUE(reply.json.contains("join_proof")) << reply.sBody;
        return reply.json.value("join_proof", std::string());
    };
    const std::string sBob = JoinWith(bob, sRoom, "81985529216486895");
    const std::string sDave = JoinWith(dave, sOther, "42"); // dave's own lobby: joining it again
    const std::string sCarol = JoinWith(carol, sRoom, "7");
    // carol leaves with her proof in hand, which makes it the case of a member who is gone. It
    // also makes her the outsider who asks further down.
    ASSERT_EQ(Call("POST", "/v1/lobbies/" + sRoom + "/leave", carol.sTicket).iStatus, 200);
    const std::string sErinFirst = JoinWith(erin, sRoom, "9");
    const std::string sErin = JoinWith(erin, sRoom, "10"); // joined again: a new proof, the first one gone
    // 64 characters, which the cases below require to be hexadecimal digits.
    ASSERT_EQ(sBob.size(), 64u);
    EXPECT_NE(sBob, sErin);
    std::string sForged = sBob;
    // Exchanges one valid digit for another, so the forged proof is well formed and must be turned
    // down as bad_proof and not as bad_request.
    sForged[0] = sForged[0] == 'a' ? 'b' : 'a';

    struct Case {
        const char* pWhat;
        const PlatformdPlayer* pAsker;
        std::string sLobby;
        std::string sProof;
        int iStatus;
        const char* pError; // or the member vouched for
    };
    // bob's proof is accepted three times here and again below, so verifying does not use it up. A
    // proof counts for its own lobby alone: dave's fails in alice's room, and bob's fails in
    // dave's lobby. carol shows a good proof but is no longer in the room, so she is told
    // forbidden and learns nothing about it.
    const std::vector<Case> cases = {
        {"a member of this lobby, asked by its owner", &alice, sRoom, sBob, 200, "bob"},
        {"a member of this lobby, asked by another member", &erin, sRoom, sBob, 200, "bob"},
        {"a member of this lobby, in capitals", &alice, sRoom, [&] { std::string s = sBob; for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); return s; }(), 200, "bob"},
        {"a member of another lobby", &alice, sRoom, sDave, 403, "bad_proof"},
        {"asked through the other lobby", &dave, sOther, sBob, 403, "bad_proof"},
        {"a member who left", &alice, sRoom, sCarol, 403, "bad_proof"},
        {"a member's earlier proof, replaced when it joined again", &alice, sRoom, sErinFirst, 403, "bad_proof"},
        {"a forged proof (one digit changed)", &alice, sRoom, sForged, 403, "bad_proof"},
        {"asked by someone outside the lobby", &carol, sRoom, sBob, 403, "forbidden"},
        {"a lobby that does not exist", &alice, "109775240000009999", sBob, 404, "gone"},
        {"a proof one digit short", &alice, sRoom, sBob.substr(1), 400, "bad_request"},
        {"a proof that is not hexadecimal", &alice, sRoom, std::string(64, 'g'), 400, "bad_request"},
    };
    for (const Case& c : cases) {
        const PlatformdReply reply = Call("POST", "/v1/lobbies/" + c.sLobby + "/join-proofs/verify", c.pAsker->sTicket,
                                          nlohmann::json{{"proof", c.sProof}});
        EXPECT_EQ(reply.iStatus, c.iStatus) << c.pWhat << ": " << reply.sBody;
        // On success pError holds the expected name. The guid, address and port must be those that
        // bob sent when he joined, which lets the asker match them with the newcomer.
        if (c.iStatus == 200)
            EXPECT_EQ(reply.json, (nlohmann::json{{"user_id", bob.sId}, {"name", c.pError}, {"guid", "81985529216486895"},
                                                  {"address", "127.0.0.1"}, {"port", 60003}}))
                << c.pWhat;
        else
            EXPECT_EQ(reply.Error(), c.pError) << c.pWhat;
    }
    // no ticket, no answer
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sRoom + "/join-proofs/verify", "", nlohmann::json{{"proof", sBob}}).iStatus, 401);

    // its time: 10 s here; just inside it vouches, at it and after it does not
    const auto Verify = [&](const std::string& sProof) {
        // alice asks about her own room, so in the calls below the proof and the time are all that
        // change.
        return Call("POST", "/v1/lobbies/" + sRoom + "/join-proofs/verify", alice.sTicket, nlohmann::json{{"proof", sProof}});
    };
    AdvanceSeconds(9);
    EXPECT_EQ(Verify(sBob).iStatus, 200);
    // At 10 s exactly the proof has expired. This limit excludes its last second, unlike the
    // member time-out, where 20 s exactly is still in.
    AdvanceSeconds(1);
    EXPECT_EQ(Verify(sBob).Error(), "proof_expired");
    AdvanceSeconds(1);
    // bob has been quiet for 11 s, less than the member time-out, so it is the proof that has run
    // out and not his membership.
    EXPECT_EQ(Verify(sBob).Error(), "proof_expired");
    // a new join gives a new proof with a new time
    const std::string sBobAgain = JoinWith(bob, sRoom, "81985529216486895");
    EXPECT_EQ(Verify(sBobAgain).iStatus, 200);

    // a guid that is not an unsigned 64-bit decimal is refused at the door
    for (const char* pGuid : {"-1", "01", "18446744073709551616", "1e3", ""})
        EXPECT_EQ(Call("POST", "/v1/lobbies/" + sRoom + "/join", bob.sTicket,
                       nlohmann::json{{"address", "127.0.0.1"}, {"port", 60003}, {"guid", pGuid}}).iStatus,
                  400)
            << pGuid;
    // 18446744073709551615 is 2^64 - 1, the largest guid there is; the case above with 16 at the
    // end is one more and is refused. The join also succeeds without an address or a port.
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + sRoom + "/join", bob.sTicket,
                   nlohmann::json{{"guid", "18446744073709551615"}}).iStatus,
              200);
}
