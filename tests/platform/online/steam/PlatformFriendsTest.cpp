// The headless overlay: pages with their activation records, invitations that arrive, are
// accepted and lead into the inviting lobby, and the stand-in player's invitations by name.
#include <gtest/gtest.h>

#include <vector>

#include "PlatformServiceFixture.h"

using namespace PlatformTest;

namespace {

// Plays the part of a game using the overlay through the friends interface, while raw users act as
// the other players on the same service. An invitation found while pumping becomes pending;
// accepting it removes it from the list and queues a join request, and the game then joins the
// lobby named in that record. With automatic acceptance the pending step needs no call from the
// game. Opening and closing the overlay also queue records, so tests register their callbacks
// first, act and then pump.
class PlatformOverlay : public PlatformServiceTest {};

TEST_F(PlatformOverlay, PagesOpenAndCloseWithOneRecordEach)
{
    SignIn(Settings());
    std::vector<int> activations;
    // Keeps only the active flag of each record, so an open followed by a close reads as {1, 0}.
    CCallback<GameOverlayActivated_t> onOverlay([&](const GameOverlayActivated_t& r) { activations.push_back(r.m_bActive); });
    ISteamFriends* pFriends = SteamFriends();

    pFriends->ActivateGameOverlayToUser("steamid", CSteamID(76561190000000042ULL));
    EXPECT_TRUE(pFriends->IsOverlayActive());
    EXPECT_EQ(pFriends->GetOverlayPage(), "steamid");
    EXPECT_EQ(pFriends->GetOverlayTarget(), 76561190000000042ULL);
    EXPECT_TRUE(activations.empty()) << "records wait for the pump";
    pFriends->ActivateGameOverlayToWebPage("http://example.invalid/news");
    EXPECT_EQ(pFriends->GetOverlayPage(), "http://example.invalid/news");
    SteamAPI_RunCallbacks();
    EXPECT_EQ(activations, std::vector<int>{1}) << "another page of the open overlay is no new activation";
    pFriends->CloseOverlay();
    // Closing an overlay that is already closed adds no record: the list below is {1, 0} and not
    // {1, 0, 0}.
    pFriends->CloseOverlay();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(activations, (std::vector<int>{1, 0}));
    EXPECT_FALSE(pFriends->IsOverlayActive());
    EXPECT_EQ(pFriends->GetOverlayPage(), "");
}

TEST_F(PlatformOverlay, InvitationBecomesPendingThenAcceptedLeadsIntoThePrivateLobby)
{
    SignIn(Settings());
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    const uint64_t uLobby = bob.CreateLobby(false, 4);
    ASSERT_NE(uLobby, 0u);
    const uint64_t uSelf = SteamUser()->GetSteamID().ConvertToUint64();
    ASSERT_EQ(bob.Invite(uLobby, uSelf), 200);

    ISteamFriends* pFriends = SteamFriends();
    ASSERT_TRUE(PumpUntil([&] { return !pFriends->GetPendingInvitations().empty(); }, 3.0));
    // A copy, because accepting takes the invitation off the pending list while its id and lobby
    // are still needed afterwards.
    const OverlayInvitation invitation = pFriends->GetPendingInvitations()[0];
    EXPECT_EQ(invitation.lobby, CSteamID(uLobby));
    EXPECT_EQ(invitation.from, CSteamID(bob.Id()));
    EXPECT_EQ(invitation.sFromName, "bob");
    EXPECT_STREQ(pFriends->GetFriendPersonaName(CSteamID(bob.Id())), "bob");
    // read again a second later: still one
    PumpUntil([] { return false; }, 1.2);
    // The service still holds the invitation, so a later read brings it again. It must be
    // recognised as the same one and not raise the count to 2.
    EXPECT_EQ(pFriends->GetPendingInvitations().size(), 1u);

    std::vector<GameLobbyJoinRequested_t> requests;
    CCallback<GameLobbyJoinRequested_t> onRequest([&](const GameLobbyJoinRequested_t& r) { requests.push_back(r); });
    // An id that is not pending is refused and leaves the real invitation in place for the next
    // line.
    EXPECT_FALSE(pFriends->AcceptInvitation(invitation.uInvitationId + 1));
    ASSERT_TRUE(pFriends->AcceptInvitation(invitation.uInvitationId));
    // The list is empty at once, but the join request waits for the pump.
    EXPECT_TRUE(pFriends->GetPendingInvitations().empty());
    ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].m_steamIDLobby, CSteamID(uLobby));
    EXPECT_EQ(requests[0].m_steamIDFriend, CSteamID(bob.Id()));

    // the game answers the request by joining: the private lobby lets it in on the invitation
    CCallResult<LobbyEnter_t> join;
    // Zero serves as "no answer yet"; the success code is 1, so the wait below ends on it.
    uint32_t uResponse = 0;
    join.Set(SteamMatchmaking()->JoinLobby(requests[0].m_steamIDLobby),
             [&](const LobbyEnter_t& r, bool) { uResponse = r.m_EChatRoomEnterResponse; });
    ASSERT_TRUE(PumpUntil([&] { return uResponse != 0; }));
    EXPECT_EQ(uResponse, k_EChatRoomEnterResponseSuccess);
    // and the invitation is gone from the service
    RawUser aliceRaw(m_pServer->GetBaseUrl(), "alice");
    // The removal may reach the service a little later, so this asks again as alice until the list
    // is empty.
    ASSERT_TRUE(PumpUntil([&] { return aliceRaw.Send("GET", "/v1/invitations").second["invitations"].empty(); }));
    // Pumps for the full 1.2 seconds, long enough for another read of the invitations, before
    // checking that nothing came back.
    PumpUntil([] { return false; }, 1.2);
    EXPECT_TRUE(pFriends->GetPendingInvitations().empty()) << "an accepted invitation is not offered again";
}

TEST_F(PlatformOverlay, StandInPlayerAcceptsAtOnceAndInvitesByName)
{
    Brenmor::Platform::PlatformSettings settings = Settings();
    settings.bAutoAcceptInvitations = true;
    // carol signs in below, but nobody signs in as nobody_here. The second name shows that one
    // that cannot be invited does not keep the page from closing.
    settings.asInviteNames = {"carol", "nobody_here"};
    SignIn(settings);
    RawUser bob(m_pServer->GetBaseUrl(), "bob");
    RawUser carol(m_pServer->GetBaseUrl(), "carol");

    // accepted as it arrives
    std::vector<GameLobbyJoinRequested_t> requests;
    CCallback<GameLobbyJoinRequested_t> onRequest([&](const GameLobbyJoinRequested_t& r) { requests.push_back(r); });
    const uint64_t uBobs = bob.CreateLobby(false, 4);
    ASSERT_EQ(bob.Invite(uBobs, SteamUser()->GetSteamID().ConvertToUint64()), 200);
    ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 3.0));
    EXPECT_EQ(requests[0].m_steamIDLobby, CSteamID(uBobs));
    EXPECT_TRUE(SteamFriends()->GetPendingInvitations().empty());

    // the invite page invites each name, then closes
    std::vector<int> activations;
    CCallback<GameOverlayActivated_t> onOverlay([&](const GameOverlayActivated_t& r) { activations.push_back(r.m_bActive); });
    CCallResult<LobbyCreated_t> created;
    uint64_t uLobby = 0;
    created.Set(SteamMatchmaking()->CreateLobby(k_ELobbyTypePrivate, 4),
                [&](const LobbyCreated_t& r, bool) { uLobby = r.m_ulSteamIDLobby; });
    ASSERT_TRUE(PumpUntil([&] { return uLobby != 0; }));
    SteamFriends()->ActivateGameOverlayInviteDialog(CSteamID(uLobby));
    // The page is still open right after the call; inviting and closing happen during the pump
    // below.
    EXPECT_EQ(SteamFriends()->GetOverlayPage(), "LobbyInvite");
    EXPECT_EQ(SteamFriends()->GetOverlayTarget(), uLobby);
    // Two records mean opened and closed. The close follows the invitations, so carol's list can
    // be read after this.
    ASSERT_TRUE(PumpUntil([&] { return activations.size() == 2; }));
    EXPECT_EQ(activations, (std::vector<int>{1, 0}));
    EXPECT_FALSE(SteamFriends()->IsOverlayActive());
    const auto [iStatus, j] = carol.Send("GET", "/v1/invitations");
    ASSERT_EQ(iStatus, 200);
    ASSERT_EQ(j["invitations"].size(), 1u);
    EXPECT_EQ(j["invitations"][0]["lobby_id"].get<std::string>(), std::to_string(uLobby));
    EXPECT_EQ(j["invitations"][0]["from_name"], "alice");
    EXPECT_EQ(carol.Join(uLobby), 200) << "the invitation lets carol into the private lobby";

    // a name that is no user name never becomes a request
    EXPECT_FALSE(SteamFriends()->InviteUserByName(CSteamID(uLobby), "../v1/signout"));
    // The name is good this time, so the refusal comes from the lobby: uLobby + 1 is not one this
    // client is in.
    EXPECT_FALSE(SteamFriends()->InviteUserByName(CSteamID(uLobby + 1), "carol")) << "not our lobby";
}

} // namespace
