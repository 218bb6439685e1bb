/*
 * Keeps the game's one current lobby, and the lobbies last listed, as local records that the
 * getters read without waiting. Create and join post a request and, on success, store the
 * service's record through Enter. While in a lobby, Poll rereads it periodically; ApplyRefresh
 * compares the new record with the stored one and queues the differences as callbacks. Setters
 * change the local record first and then post, and a write counter shared by both paths discards
 * reads that a local change has overtaken. LeaveLobby and Lost end membership, the first by choice
 * and the second on the service's word.
 */
#include "platform/online/steam/PlatformMatchmaking.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformCallbackQueue.h"
#include "platform/online/steam/PlatformFriends.h"
#include "platform/online/steam/PlatformOutage.h"
#include "platform/online/steam/PlatformSession.h"

namespace Brenmor::Platform {

namespace {

std::string LobbyPath(uint64_t uLobbyId) { return "/v1/lobbies/" + std::to_string(uLobbyId); }

// A key must have at least one byte, while an empty value is allowed. Lengths are in bytes, so
// non-ASCII text reaches the limit with fewer characters.
bool CheckDataEntry(const char* pchKey, const char* pchValue)
{
    if (!pchKey || !pchValue || !*pchKey || std::strlen(pchKey) > kMaxDataKeyBytes ||
        std::strlen(pchValue) > kMaxDataValueBytes) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: lobby data key or value out of its limits (key 1-%zu, value 0-%zu bytes)",
                kMaxDataKeyBytes, kMaxDataValueBytes);
        return false;
    }
    return true;
}

// Returns a pointer into the lobby's own member list, good only until that list changes or its
// record is replaced.
const LobbyMemberRecord* FindMember(const LobbyRecord& lobby, uint64_t uUserId)
{
    for (const LobbyMemberRecord& member : lobby.members)
        if (member.uUserId == uUserId)
            return &member;
    return nullptr;
}

} // namespace

// Compares two readings of one lobby and appends the events that lead from the first to the
// second. Departures come before arrivals: members {1, 2} becoming {2, 3} give "1 left", then "3
// entered".
void DiffLobby(const LobbyRecord& before, const LobbyRecord& after, std::vector<LobbyChatUpdate_t>& chat,
               std::vector<LobbyDataUpdate_t>& data)
{
    for (const LobbyMemberRecord& member : before.members) {
        if (!FindMember(after, member.uUserId)) {
            LobbyChatUpdate_t record;
            record.m_ulSteamIDLobby = after.uLobbyId;
            record.m_ulSteamIDUserChanged = member.uUserId;
            // The readings show that a member went, not who caused it, so the member is named as
            // the one making the change.
            record.m_ulSteamIDMakingChange = member.uUserId;
            record.m_rgfChatMemberStateChange = k_EChatMemberStateChangeLeft;
            chat.push_back(record);
        }
    }
    for (const LobbyMemberRecord& member : after.members) {
        const LobbyMemberRecord* pBefore = FindMember(before, member.uUserId);
        if (!pBefore) {
            LobbyChatUpdate_t record;
            record.m_ulSteamIDLobby = after.uLobbyId;
            record.m_ulSteamIDUserChanged = member.uUserId;
            record.m_ulSteamIDMakingChange = member.uUserId;
            record.m_rgfChatMemberStateChange = k_EChatMemberStateChangeEntered;
            chat.push_back(record);
        }
        // A newcomer's data counts as a change only if there is some, so arriving with data gives
        // both an entered and a data record, and arriving without gives just the first.
        if ((pBefore && pBefore->data != member.data) || (!pBefore && !member.data.empty()))
            data.push_back(LobbyDataUpdate_t{after.uLobbyId, member.uUserId, 1});
    }
    // Using the lobby's id as the member id marks the change as the lobby's own. Several such
    // changes in one reading still make one record.
    if (before.data != after.data || before.uOwnerId != after.uOwnerId || before.bJoinable != after.bJoinable)
        data.push_back(LobbyDataUpdate_t{after.uLobbyId, after.uLobbyId, 1});
}

// Maps a refused join's HTTP status to the API's response. JoinLobby uses it only for answers that
// are not successes.
EChatRoomEnterResponse JoinResponseForStatus(int iStatus)
{
    switch (iStatus) {
    case 404: return k_EChatRoomEnterResponseDoesntExist;
    case 409: return k_EChatRoomEnterResponseFull;
    case 403: return k_EChatRoomEnterResponseNotAllowed;
    default: return k_EChatRoomEnterResponseError;
    }
}

// Turns the answer to a proof check into a record for the host: who holds the proof and where they
// connect from, or the reason it failed.
LobbyJoinProofChecked_t ReadJoinProofCheck(uint64_t uLobbyId, const HttpAnswer& answer)
{
    LobbyJoinProofChecked_t record;
    record.m_ulSteamIDLobby = uLobbyId;
    JoinProofReply reply;
    std::string sError;
    if (answer.Ok() && ParseJoinProofReply(answer.sBody, reply, sError)) {
        record.m_eResult = k_EResultOK;
        record.m_ulSteamIDUser = reply.uUserId;
        record.m_ulPeerGuid = reply.uGuid;
        record.m_usPort = reply.uPort;
        // snprintf always terminates the field and cuts a text that is too long.
        std::snprintf(record.m_rgchAddress, sizeof record.m_rgchAddress, "%s", reply.sAddress.c_str());
        std::snprintf(record.m_rgchName, sizeof record.m_rgchName, "%s", reply.sName.c_str());
        return record;
    }
    // sError is filled only when a successful answer could not be parsed; the other failures are
    // described by the status below.
    if (answer.Ok())
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad join proof reply: %s", sError.c_str());
    // The order matters: 403 is a definite refusal, any other answer, including a success with a
    // bad body, is a failure, and what remains is silence from the service.
    record.m_eResult = answer.iStatus == 403 ? k_EResultAccessDenied
                       : answer.Answered()   ? k_EResultFail
                                             : k_EResultNoConnection;
    const std::string sCode = answer.Answered() ? ParseErrorCode(answer.sBody) : std::string("no answer");
    // An answer without an error code is reported as "bad reply", so the error text is never left
    // empty.
    std::snprintf(record.m_rgchError, sizeof record.m_rgchError, "%s", sCode.empty() ? "bad reply" : sCode.c_str());
    return record;
}

// Stores the address to send with the next create or join; a lobby already entered is not told.
// Null or empty clears it, and one that is too long leaves the former address and port in place.
void PlatformMatchmaking::SetLocalPeerAddress(const char* pchAddress, uint16_t uPort)
{
    const std::string sAddress = pchAddress ? pchAddress : "";
    if (sAddress.size() > kMaxAddressBytes) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: peer address longer than %zu bytes is refused", kMaxAddressBytes);
        return;
    }
    m_sPeerAddress = sAddress;
    m_uPeerPort = uPort;
}

// Builds the JSON that a join sends as it stands and a creation extends. Without an address the
// port is left out too, and with nothing set the result is "{}".
std::string PlatformMatchmaking::PeerFields() const
{
    nlohmann::json body = nlohmann::json::object();
    if (!m_sPeerAddress.empty()) {
        body["address"] = m_sPeerAddress;
        body["port"] = m_uPeerPort;
    }
    // The guid is written as decimal text because many JSON readers hold numbers as doubles, which
    // are exact only up to 2^53.
    if (m_uPeerGuid != 0)
        body["guid"] = std::to_string(m_uPeerGuid);
    return body.dump();
}

// Only the current lobby has a proof; others give an empty string. The pointer refers to a member
// that entering, leaving or losing a lobby changes, so copy the text to keep it.
const char* PlatformMatchmaking::GetLobbyJoinProof(CSteamID lobby)
{
    return lobby.ConvertToUint64() != 0 && lobby.ConvertToUint64() == m_uCurrentLobby ? m_sJoinProof.c_str() : "";
}

// Lets a host ask the service whether a joining player's proof belongs to this lobby. The caller
// need not have the lobby as its current one.
SteamAPICall_t PlatformMatchmaking::VerifyLobbyJoinProof(CSteamID lobby, const char* pchProof)
{
    const uint64_t uLobbyId = lobby.ConvertToUint64();
    const std::string sProof = pchProof ? pchProof : "";
    if (!m_session.IsSignedIn() || uLobbyId == 0 || sProof.size() != kTicketHexDigits)
        return k_uAPICallInvalid;
    std::vector<uint8_t> bytes;
    // The decoded bytes are not used: decoding only proves that the text is hexadecimal, and the
    // text itself is sent.
    if (!HexToBytes(sProof, bytes))
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    const nlohmann::json body = {{"proof", sProof}};
    m_session.GetClient().Post(
        {"POST", LobbyPath(uLobbyId) + "/join-proofs/verify", body.dump()}, [this, hCall, uLobbyId](const HttpAnswer& answer) {
            // a refusal (403) is the service's answer, which the room's host logs with the
            // caller's address; anything else is the service failing
            if (!answer.Ok() && answer.iStatus != 403)
                m_session.Check(answer, "join proof check");
            QueueCallback(ReadJoinProofCheck(uLobbyId, answer), hCall, !answer.Answered());
        });
    return hCall;
}

// Replaces the list behind GetLobbyByIndex when the answer arrives; until then the old list stays
// readable.
SteamAPICall_t PlatformMatchmaking::RequestLobbyList()
{
    if (!m_session.IsSignedIn())
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    m_session.GetClient().Post({"GET", "/v1/lobbies"}, [this, hCall](const HttpAnswer& answer) {
        std::vector<LobbyRecord> list;
        std::string sError;
        bool bOk = m_session.Check(answer, "lobby list");
        if (bOk && !ParseLobbyListReply(answer.sBody, list, sError)) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad lobby list reply: %s", sError.c_str());
            bOk = false;
        }
        // the list read before goes either way: a failed read lists nothing
        for (uint64_t uId : m_listed)
            if (uId != m_uCurrentLobby)
                m_lobbies.erase(uId);
        // The current lobby's record was spared above because Poll keeps it up to date and local
        // writes may be newer than the list.
        m_listed.clear();
        for (LobbyRecord& lobby : list) {
            // The id must be noted before the record is moved away. The current lobby is listed as
            // well, though its stored record is not overwritten.
            m_listed.push_back(lobby.uLobbyId);
            if (lobby.uLobbyId != m_uCurrentLobby)
                m_lobbies[lobby.uLobbyId] = std::move(lobby);
        }
        LobbyMatchList_t record;
        record.m_nLobbiesMatching = static_cast<uint32_t>(m_listed.size());
        QueueCallback(record, hCall, !answer.Answered());
    });
    return hCall;
}

// Indexes the last list read, so an index is good only until the next list answer. Out of range
// gives a default id.
CSteamID PlatformMatchmaking::GetLobbyByIndex(int iLobby)
{
    if (iLobby < 0 || static_cast<size_t>(iLobby) >= m_listed.size())
        return CSteamID();
    return CSteamID(m_listed[static_cast<size_t>(iLobby)]);
}

// Creates a lobby and enters it when the service agrees. Success queues two records, first the
// creation under the call's handle, then the entry without one.
SteamAPICall_t PlatformMatchmaking::CreateLobby(ELobbyType eType, int cMaxMembers)
{
    if (!m_session.IsSignedIn())
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    // A bad size still gets a valid handle and a queued record with the reason, unlike being
    // signed out.
    if (cMaxMembers < 1 || cMaxMembers > static_cast<int>(kMaxLobbyMembers)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: a lobby holds 1 to %zu members, not %d", kMaxLobbyMembers,
                cMaxMembers);
        QueueCallback(LobbyCreated_t{k_EResultInvalidParam, 0}, hCall);
        return hCall;
    }
    // The old lobby is left before the answer is known, so a failed creation leaves the user in no
    // lobby. JoinLobby differs: it keeps the old one until the join succeeds.
    if (m_uCurrentLobby != 0)
        LeaveLobby(CSteamID(m_uCurrentLobby)); // one lobby at a time
    // Parsing the peer fields back gives an object to extend, so creation and join describe the
    // peer alike.
    nlohmann::json body = nlohmann::json::parse(PeerFields());
    body["public"] = eType == k_ELobbyTypePublic;
    body["max_members"] = cMaxMembers;
    body["name"] = m_session.GetUserName();
    m_session.GetClient().Post({"POST", "/v1/lobbies", body.dump()}, [this, hCall](const HttpAnswer& answer) {
        LobbyRecord lobby;
        std::string sError;
        bool bOk = m_session.Check(answer, "lobby creation");
        if (bOk && !ParseLobbyReply(answer.sBody, lobby, sError)) {
            QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad lobby reply: %s", sError.c_str());
            bOk = false;
        }
        if (!bOk) {
            QueueCallback(LobbyCreated_t{answer.Answered() ? k_EResultFail : k_EResultNoConnection, 0}, hCall,
                          !answer.Answered());
            return;
        }
        // The lobby is stored before the records are queued, so a handler that reacts to them can
        // already read its data and members.
        Enter(lobby);
        m_sJoinProof = ParseJoinProof(answer.sBody);
        QueueCallback(LobbyCreated_t{k_EResultOK, lobby.uLobbyId}, hCall);
        QueueCallback(LobbyEnter_t{lobby.uLobbyId, k_EChatRoomEnterResponseSuccess});
    });
    return hCall;
}

// Joins a lobby by id. An id of 0 is answered locally with a queued record and no request.
SteamAPICall_t PlatformMatchmaking::JoinLobby(CSteamID lobby)
{
    if (!m_session.IsSignedIn())
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    const uint64_t uLobbyId = lobby.ConvertToUint64();
    if (uLobbyId == 0) {
        QueueCallback(LobbyEnter_t{0, k_EChatRoomEnterResponseDoesntExist}, hCall);
        return hCall;
    }
    m_session.GetClient().Post(
        {"POST", LobbyPath(uLobbyId) + "/join", PeerFields()}, [this, hCall, uLobbyId](const HttpAnswer& answer) {
            LobbyRecord record;
            std::string sError;
            bool bOk = m_session.Check(answer, "lobby join");
            // A sound record for a different lobby is refused as well; sError is then empty, which
            // is how the log line tells the two cases apart.
            if (bOk && (!ParseLobbyReply(answer.sBody, record, sError) || record.uLobbyId != uLobbyId)) {
                QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad lobby join reply: %s",
                        sError.empty() ? "another lobby's record" : sError.c_str());
                bOk = false;
            }
            // Told of success and failure alike, before the result is queued, so an accepted
            // invitation to this lobby can be settled either way.
            m_session.Friends().OnLobbyJoinFinished(uLobbyId, bOk);
            if (!bOk) {
                // A success status whose body was unusable must not go through the status mapping,
                // so it becomes the general error here.
                const EChatRoomEnterResponse eResponse =
                    answer.Answered() && !answer.Ok() ? JoinResponseForStatus(answer.iStatus)
                                                      : k_EChatRoomEnterResponseError;
                QueueCallback(LobbyEnter_t{uLobbyId, eResponse}, hCall, !answer.Answered());
                return;
            }
            // the service left the lobby this game was in before
            if (m_uCurrentLobby != 0 && m_uCurrentLobby != uLobbyId)
                m_lobbies.erase(m_uCurrentLobby);
            Enter(record);
            m_sJoinProof = ParseJoinProof(answer.sBody);
            QueueCallback(LobbyEnter_t{uLobbyId, k_EChatRoomEnterResponseSuccess}, hCall);
        });
    return hCall;
}

// Makes a lobby the current one, for both create and join. The join proof is not touched; the
// callers set it right after.
void PlatformMatchmaking::Enter(const LobbyRecord& lobby)
{
    m_lobbies[lobby.uLobbyId] = lobby;
    m_uCurrentLobby = lobby.uLobbyId;
    // A read still under way belongs to the state before entering, and ApplyRefresh does not clear
    // the flag for another lobby's read. Left set, it would stop Poll for good.
    m_bRefreshInFlight = false;
    // The record has just come from the service, so the first reread waits a full period.
    m_nextRefresh = std::chrono::steady_clock::now() + kRefreshPeriod;
    ++m_uLocalWrites; // a read posted before entering belongs to no lobby of ours
    for (const LobbyMemberRecord& member : lobby.members)
        m_session.RememberName(member.uUserId, member.sName);
}

// Forgets the current lobby at once and then tells the service; a failed request does not bring it
// back. Any other id is ignored.
void PlatformMatchmaking::LeaveLobby(CSteamID lobby)
{
    const uint64_t uLobbyId = lobby.ConvertToUint64();
    if (uLobbyId == 0 || uLobbyId != m_uCurrentLobby)
        return;
    m_lobbies.erase(uLobbyId);
    m_uCurrentLobby = 0;
    m_sJoinProof.clear();
    // The path uses the saved id, as m_uCurrentLobby is already 0.
    m_session.GetClient().Post({"POST", LobbyPath(uLobbyId) + "/leave", "{}"},
                               [this](const HttpAnswer& answer) { m_session.Check(answer, "lobby leave"); });
}

// Returns true once the request is posted, not when the invitation exists; the later outcome
// appears only in the log. Only the current lobby can be invited to.
bool PlatformMatchmaking::InviteUserToLobby(CSteamID lobby, CSteamID invitee)
{
    if (!m_session.IsSignedIn() || lobby.ConvertToUint64() == 0 || lobby.ConvertToUint64() != m_uCurrentLobby ||
        !invitee.IsValid())
        return false;
    const nlohmann::json body = {{"user_id", std::to_string(invitee.ConvertToUint64())}};
    const uint64_t uInvitee = invitee.ConvertToUint64();
    m_session.GetClient().Post({"POST", LobbyPath(m_uCurrentLobby) + "/invitations", body.dump()},
                               [this, uInvitee](const HttpAnswer& answer) {
                                   uint64_t uId = 0;
                                   std::string sError;
                                   if (!m_session.Check(answer, "lobby invitation"))
                                       return;
                                   if (!ParseInvitationIdReply(answer.sBody, uId, sError))
                                       QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad invitation reply: %s",
                                               sError.c_str());
                                   else
                                       QMU_LOG(Core::LOG_INFO, 0, "Platform service: user %llu invited",
                                               static_cast<unsigned long long>(uInvitee));
                               });
    return true;
}

// Looks in both the current lobby and the listed ones, so the getters work on lobbies the user has
// not joined. Null means the id is unknown here, not that the service lacks it.
const LobbyRecord* PlatformMatchmaking::Find(CSteamID lobby) const
{
    const auto it = m_lobbies.find(lobby.ConvertToUint64());
    return it == m_lobbies.end() ? nullptr : &it->second;
}

// Reports the count the service gave, whereas GetLobbyMemberByIndex goes by the member records
// held.
int PlatformMatchmaking::GetNumLobbyMembers(CSteamID lobby)
{
    const LobbyRecord* p = Find(lobby);
    return p ? p->iMemberCount : 0;
}

CSteamID PlatformMatchmaking::GetLobbyMemberByIndex(CSteamID lobby, int iMember)
{
    const LobbyRecord* p = Find(lobby);
    if (!p || iMember < 0 || static_cast<size_t>(iMember) >= p->members.size())
        return CSteamID();
    return CSteamID(p->members[static_cast<size_t>(iMember)].uUserId);
}

CSteamID PlatformMatchmaking::GetLobbyOwner(CSteamID lobby)
{
    const LobbyRecord* p = Find(lobby);
    return p ? CSteamID(p->uOwnerId) : CSteamID();
}

int PlatformMatchmaking::GetLobbyMemberLimit(CSteamID lobby)
{
    const LobbyRecord* p = Find(lobby);
    return p ? p->iMaxMembers : 0;
}

// An unknown lobby, a null key and a missing key all read as "". The pointer refers to the stored
// record, which a refresh replaces, so copy the text to keep it.
const char* PlatformMatchmaking::GetLobbyData(CSteamID lobby, const char* pchKey)
{
    const LobbyRecord* p = Find(lobby);
    if (!p || !pchKey)
        return "";
    const auto it = p->data.find(pchKey);
    return it == p->data.end() ? "" : it->second.c_str();
}

// Only the current lobby qualifies, and ownership is judged by the last record read, so a change
// of owner shows here after the next refresh.
bool PlatformMatchmaking::IsOwnerOfCurrent(CSteamID lobby) const
{
    const LobbyRecord* p = Find(lobby);
    return m_session.IsSignedIn() && p && lobby.ConvertToUint64() == m_uCurrentLobby &&
           p->uOwnerId == m_session.GetUserId();
}

// Writes locally first, so GetLobbyData sees the value at once, then posts it. A failed request is
// not undone here; a later refresh brings back the service's value and reports the difference.
bool PlatformMatchmaking::SetLobbyData(CSteamID lobby, const char* pchKey, const char* pchValue)
{
    if (!IsOwnerOfCurrent(lobby) || !CheckDataEntry(pchKey, pchValue))
        return false;
    m_lobbies[m_uCurrentLobby].data[pchKey] = pchValue;
    // Marks reads already under way as outdated. If one was posted at count 4 and this makes it 5,
    // ApplyRefresh drops it, or its older data would undo the new value.
    ++m_uLocalWrites;
    const uint64_t uLobbyId = m_uCurrentLobby;
    const nlohmann::json body = {{"key", pchKey}, {"value", pchValue}};
    m_session.GetClient().Post({"PUT", LobbyPath(uLobbyId) + "/data", body.dump()},
                               [this, uLobbyId](const HttpAnswer& answer) {
                                   // The update is queued here because the refresh will not report
                                   // it: the local record already holds the value, so DiffLobby
                                   // finds no change.
                                   if (m_session.Check(answer, "lobby data"))
                                       QueueCallback(LobbyDataUpdate_t{uLobbyId, uLobbyId, 1});
                               });
    return true;
}

const char* PlatformMatchmaking::GetLobbyMemberData(CSteamID lobby, CSteamID user, const char* pchKey)
{
    const LobbyRecord* p = Find(lobby);
    const LobbyMemberRecord* pMember = p ? FindMember(*p, user.ConvertToUint64()) : nullptr;
    if (!pMember || !pchKey)
        return "";
    const auto it = pMember->data.find(pchKey);
    return it == pMember->data.end() ? "" : it->second.c_str();
}

// Finds the signed-in user's own record in the current lobby, writable so that SetLobbyMemberData
// can change it. Null when there is no lobby or the user is not in its list.
LobbyMemberRecord* PlatformMatchmaking::FindLocalMember()
{
    const auto it = m_lobbies.find(m_uCurrentLobby);
    if (it == m_lobbies.end())
        return nullptr;
    for (LobbyMemberRecord& member : it->second.members)
        if (member.uUserId == m_session.GetUserId())
            return &member;
    return nullptr;
}

// Sets the user's own data only, by the same local-first scheme as SetLobbyData. With no return
// value, a refused call just does nothing.
void PlatformMatchmaking::SetLobbyMemberData(CSteamID lobby, const char* pchKey, const char* pchValue)
{
    LobbyMemberRecord* pSelf = lobby.ConvertToUint64() == m_uCurrentLobby ? FindLocalMember() : nullptr;
    if (!m_session.IsSignedIn() || !pSelf || !CheckDataEntry(pchKey, pchValue))
        return;
    pSelf->data[pchKey] = pchValue;
    ++m_uLocalWrites;
    // Lobby and user are captured by value, so the confirmation names the right ones even if the
    // current lobby has changed by then.
    const uint64_t uLobbyId = m_uCurrentLobby;
    const uint64_t uSelf = m_session.GetUserId();
    const nlohmann::json body = {{"key", pchKey}, {"value", pchValue}};
    m_session.GetClient().Post({"PUT", LobbyPath(uLobbyId) + "/members/" + std::to_string(uSelf) + "/data", body.dump()},
                               [this, uLobbyId, uSelf](const HttpAnswer& answer) {
                                   if (m_session.Check(answer, "lobby member data"))
                                       QueueCallback(LobbyDataUpdate_t{uLobbyId, uSelf, 1});
                               });
}

// Follows the owner's local-first scheme, but queues no callback: the answer is only checked, and
// true means posted.
bool PlatformMatchmaking::SetLobbyJoinable(CSteamID lobby, bool bJoinable)
{
    if (!IsOwnerOfCurrent(lobby))
        return false;
    m_lobbies[m_uCurrentLobby].bJoinable = bJoinable;
    ++m_uLocalWrites;
    const nlohmann::json body = {{"joinable", bJoinable}};
    m_session.GetClient().Post({"PUT", LobbyPath(m_uCurrentLobby) + "/joinable", body.dump()},
                               [this](const HttpAnswer& answer) { m_session.Check(answer, "lobby joinable"); });
    return true;
}

// Succeeds only when the member has both an address and a port. On false the outputs are left
// untouched.
bool PlatformMatchmaking::GetLobbyMemberPeerAddress(CSteamID lobby, CSteamID user, std::string& sAddress,
                                                    uint16_t& uPort)
{
    const LobbyRecord* p = Find(lobby);
    const LobbyMemberRecord* pMember = p ? FindMember(*p, user.ConvertToUint64()) : nullptr;
    if (!pMember || pMember->sAddress.empty() || pMember->uPort == 0)
        return false;
    sAddress = pMember->sAddress;
    uPort = pMember->uPort;
    return true;
}

// Starts the periodic reread of the current lobby, at most one at a time and only when it is due.
void PlatformMatchmaking::Poll(std::chrono::steady_clock::time_point now)
{
    if (m_uCurrentLobby == 0 || m_bRefreshInFlight || now < m_nextRefresh || !m_session.IsSignedIn())
        return;
    m_bRefreshInFlight = true;
    m_nextRefresh = now + Outage().Pause(kRefreshPeriod); // slower while the service is away
    const uint64_t uLobbyId = m_uCurrentLobby;
    // The write count is taken at posting time so that ApplyRefresh can tell whether a local
    // change happened while the read was under way.
    const uint64_t uWrites = m_uLocalWrites;
    m_session.GetClient().Post({"GET", LobbyPath(uLobbyId)}, [this, uLobbyId, uWrites](const HttpAnswer& answer) {
        ApplyRefresh(uLobbyId, uWrites, answer);
    });
}

// Takes in one reread: drops it if outdated, keeps the old record on failure, ends membership if
// the service says so, and otherwise stores the new record and queues what changed.
void PlatformMatchmaking::ApplyRefresh(uint64_t uLobbyId, uint64_t uWritesAtPost, const HttpAnswer& answer)
{
    if (uLobbyId != m_uCurrentLobby || uWritesAtPost != m_uLocalWrites) {
        // The flag is cleared only for the current lobby. A late answer for one already left must
        // not clear it, as a read for the new lobby may be under way.
        if (uLobbyId == m_uCurrentLobby)
            m_bRefreshInFlight = false;
        return; // left since, or a write of ours may be newer than this read
    }
    m_bRefreshInFlight = false;
    if (!answer.Answered()) {
        Outage().NoAnswer("lobby read", std::chrono::steady_clock::now());
        return; // the lobby stays as last read; the next read tries again
    }
    Outage().Answered(std::chrono::steady_clock::now());
    // These statuses are tested before the general check because they end membership, whereas
    // other errors leave the lobby in place for the next read.
    if (answer.iStatus == 404 || answer.iStatus == 403) {
        Lost(uLobbyId, answer.iStatus == 404 ? "is gone" : "no longer has this user");
        return;
    }
    LobbyRecord after;
    std::string sError;
    if (!m_session.Check(answer, "lobby read"))
        return; // the next read tries again
    if (!ParseLobbyReply(answer.sBody, after, sError) || after.uLobbyId != uLobbyId) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad lobby reply: %s",
                sError.empty() ? "another lobby's record" : sError.c_str());
        return;
    }
    // A readable lobby without this user in it also means membership has ended, for instance after
    // a removal.
    if (!FindMember(after, m_session.GetUserId())) {
        Lost(uLobbyId, "no longer has this user");
        return;
    }
    std::vector<LobbyChatUpdate_t> chat;
    std::vector<LobbyDataUpdate_t> data;
    // The comparison must run before the stored record is replaced below, or both sides would be
    // the same.
    DiffLobby(m_lobbies[uLobbyId], after, chat, data);
    for (const LobbyMemberRecord& member : after.members)
        m_session.RememberName(member.uUserId, member.sName);
    // The new record is in place before the callbacks are queued, so a handler reading a member
    // who just entered finds it.
    m_lobbies[uLobbyId] = std::move(after);
    for (const LobbyChatUpdate_t& record : chat)
        QueueCallback(record);
    for (const LobbyDataUpdate_t& record : data)
        QueueCallback(record);
}

// Ends membership on the service's word. Unlike LeaveLobby it posts nothing, and it queues a
// record so the game learns of it. pWhy finishes the log sentence, as in "lobby 7 is gone; left".
void PlatformMatchmaking::Lost(uint64_t uLobbyId, const char* pWhy)
{
    QMU_LOG(Core::LOG_WARNING, 0, "Platform service: lobby %llu %s; left", static_cast<unsigned long long>(uLobbyId),
            pWhy);
    m_lobbies.erase(uLobbyId);
    m_uCurrentLobby = 0;
    m_sJoinProof.clear();
    LobbyChatUpdate_t record;
    record.m_ulSteamIDLobby = uLobbyId;
    record.m_ulSteamIDUserChanged = m_session.GetUserId();
    record.m_ulSteamIDMakingChange = m_session.GetUserId();
    // The user's own id with the disconnected state sets this apart from the left state that
    // DiffLobby reports for other members.
    record.m_rgfChatMemberStateChange = k_EChatMemberStateChangeDisconnected;
    QueueCallback(record);
}

} // namespace Brenmor::Platform
