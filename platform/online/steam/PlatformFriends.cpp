#include "platform/online/steam/PlatformFriends.h"

#include <algorithm>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "platform/online/steam/PlatformMatchmaking.h"
#include "platform/online/steam/PlatformReplies.h"
#include "platform/online/steam/PlatformOutage.h"
#include "platform/online/steam/PlatformSession.h"

namespace Brenmor::Platform {

const char* PlatformFriends::GetPersonaName() { return m_session.GetUserName().c_str(); }

const char* PlatformFriends::GetFriendPersonaName(CSteamID user)
{
    const char* pName = m_session.FindName(user.ConvertToUint64());
    return pName ? pName : m_sEmpty.c_str();
}

void PlatformFriends::Open(const std::string& sPage, uint64_t uTarget)
{
    m_sPage = sPage;
    m_uTarget = uTarget;
    if (m_bActive)
        return; // another page of the open overlay
    m_bActive = true;
    QueueCallback(GameOverlayActivated_t{1});
}

void PlatformFriends::CloseOverlay()
{
    m_bCloseAfterInvites = false;
    if (!m_bActive)
        return;
    m_bActive = false;
    m_sPage.clear();
    m_uTarget = 0;
    QueueCallback(GameOverlayActivated_t{0});
}

void PlatformFriends::ActivateGameOverlay(const char* pchDialog) { Open(pchDialog ? pchDialog : "", 0); }

void PlatformFriends::ActivateGameOverlayToUser(const char* pchDialog, CSteamID user)
{
    Open(pchDialog ? pchDialog : "", user.ConvertToUint64());
}

void PlatformFriends::ActivateGameOverlayToWebPage(const char* pchUrl) { Open(pchUrl ? pchUrl : "", 0); }

void PlatformFriends::ActivateGameOverlayToStore(uint32_t uAppId, EOverlayToStoreFlag) { Open("store", uAppId); }

void PlatformFriends::ActivateGameOverlayInviteDialog(CSteamID lobby)
{
    Open("LobbyInvite", lobby.ConvertToUint64());
    const std::vector<std::string>& names = m_session.GetSettings().asInviteNames;
    if (names.empty())
        return; // the page waits for the player
    m_bCloseAfterInvites = true;
    for (const std::string& sName : names)
        InviteUserByName(lobby, sName.c_str());
    if (m_iInvitesOutstanding == 0)
        CloseOverlay(); // none could go: nothing to wait for
}

void PlatformFriends::InviteSent()
{
    if (m_iInvitesOutstanding > 0)
        --m_iInvitesOutstanding;
    if (m_iInvitesOutstanding == 0 && m_bCloseAfterInvites)
        CloseOverlay();
}

bool PlatformFriends::InviteUserByName(CSteamID lobby, const char* pchName)
{
    PlatformMatchmaking& matchmaking = m_session.Matchmaking();
    if (!m_session.IsSignedIn() || !lobby.IsValid() || lobby.ConvertToUint64() != matchmaking.GetCurrentLobby())
        return false;
    if (!pchName || !IsValidUserName(pchName)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: cannot invite \"%s\": not a user name", pchName ? pchName : "");
        return false;
    }
    ++m_iInvitesOutstanding;
    const uint64_t uLobbyId = lobby.ConvertToUint64();
    const std::string sName = pchName;
    // the name is checked above, and encoded all the same
    const std::string sPath = "/v1/users?name=" + httplib::detail::encode_query_param(sName);
    m_session.GetClient().Post({"GET", sPath}, [this, uLobbyId, sName](const HttpAnswer& answer) {
        UserReply user;
        std::string sError;
        if (!m_session.Check(answer, "user look-up")) {
            InviteSent();
            return;
        }
        if (!ParseUserReply(answer.sBody, user, sError)) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad user reply: %s", sError.c_str());
            InviteSent();
            return;
        }
        m_session.RememberName(user.uUserId, user.sName);
        const nlohmann::json body = {{"user_id", std::to_string(user.uUserId)}};
        m_session.GetClient().Post({"POST", "/v1/lobbies/" + std::to_string(uLobbyId) + "/invitations", body.dump()},
                                   [this, sName](const HttpAnswer& invitation) {
                                       uint64_t uId = 0;
                                       std::string sInvitationError;
                                       if (m_session.Check(invitation, "lobby invitation")) {
                                           if (ParseInvitationIdReply(invitation.sBody, uId, sInvitationError))
                                               QMU_LOG(Core::LOG_INFO, 0, "Platform service: %s invited",
                                                       sName.c_str());
                                           else
                                               QMU_LOG(Core::LOG_ERROR, 0,
                                                       "Platform service: bad invitation reply: %s",
                                                       sInvitationError.c_str());
                                       }
                                       InviteSent();
                                   });
    });
    return true;
}

void PlatformFriends::Poll(std::chrono::steady_clock::time_point now)
{
    if (!m_session.IsSignedIn() || m_bPollInFlight || now < m_nextPoll)
        return;
    m_bPollInFlight = true;
    m_nextPoll = now + Outage().Pause(kInvitationPeriod); // slower while the service is away
    m_session.GetClient().Post({"GET", "/v1/invitations"}, [this](const HttpAnswer& answer) {
        m_bPollInFlight = false;
        if (!answer.Answered()) {
            Outage().NoAnswer("invitation read", std::chrono::steady_clock::now());
            return;
        }
        Outage().Answered(std::chrono::steady_clock::now());
        std::vector<InvitationRecord> list;
        std::string sError;
        if (!m_session.Check(answer, "invitation read"))
            return;
        if (!ParseInvitationsReply(answer.sBody, list, sError)) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad invitations reply: %s", sError.c_str());
            return;
        }
        ApplyInvitations(list);
    });
}

void PlatformFriends::ApplyInvitations(const std::vector<InvitationRecord>& list)
{
    auto listed = [&list](uint64_t uId) {
        return std::any_of(list.begin(), list.end(), [uId](const InvitationRecord& r) { return r.uInvitationId == uId; });
    };
    // what the service no longer lists was used, declined or dropped there
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&](const OverlayInvitation& i) { return !listed(i.uInvitationId); }),
                    m_pending.end());
    for (auto it = m_accepted.begin(); it != m_accepted.end();)
        it = listed(it->first) ? std::next(it) : m_accepted.erase(it);

    std::vector<uint64_t> arrived;
    for (const InvitationRecord& record : list) {
        const bool bKnown = m_accepted.count(record.uInvitationId) ||
                            std::any_of(m_pending.begin(), m_pending.end(), [&](const OverlayInvitation& i) {
                                return i.uInvitationId == record.uInvitationId;
                            });
        if (bKnown)
            continue;
        m_session.RememberName(record.uFromUserId, record.sFromName);
        m_pending.push_back(OverlayInvitation{record.uInvitationId, CSteamID(record.uLobbyId),
                                              CSteamID(record.uFromUserId), record.sFromName});
        arrived.push_back(record.uInvitationId);
        QMU_LOG(Core::LOG_INFO, 0, "Platform service: %s invites this user to lobby %llu", record.sFromName.c_str(),
                static_cast<unsigned long long>(record.uLobbyId));
    }
    if (m_session.GetSettings().bAutoAcceptInvitations)
        for (uint64_t uId : arrived)
            AcceptInvitation(uId);
}

bool PlatformFriends::AcceptInvitation(uint64_t uInvitationId)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [uInvitationId](const OverlayInvitation& i) { return i.uInvitationId == uInvitationId; });
    if (it == m_pending.end())
        return false;
    const OverlayInvitation invitation = *it;
    m_pending.erase(it);
    // Cleared on the service only once the game's join has been answered: the join of a
    // private lobby needs the invitation and uses it up.
    m_accepted[invitation.uInvitationId] = invitation.lobby.ConvertToUint64();
    GameLobbyJoinRequested_t record;
    record.m_steamIDLobby = invitation.lobby;
    record.m_steamIDFriend = invitation.from;
    QueueCallback(record);
    return true;
}

void PlatformFriends::OnLobbyJoinFinished(uint64_t uLobbyId, bool)
{
    for (const auto& [uId, uLobby] : m_accepted) {
        if (uLobby != uLobbyId)
            continue;
        m_session.GetClient().Post({"DELETE", "/v1/invitations/" + std::to_string(uId)}, [this](const HttpAnswer& a) {
            if (a.iStatus != 404) // already used up by the join
                m_session.Check(a, "invitation clearing");
        });
    }
}

} // namespace Brenmor::Platform
