// Lobbies, their members and invitations. Every operation first takes out the members whose user
// has been silent past the timeout (a game that died mid-session), as a leave would: the oldest
// remaining member becomes owner and an emptied lobby is deleted with its data and invitations.
#include "services/platformd/PlatformStore.h"

namespace QorPlatformd {

namespace {

// The guard of one lobby operation: the lock, a transaction, and the silent members gone.
#define QOR_LOBBY_BEGIN(ctx)                                                                                   \
    std::lock_guard lock(m_mutex);                                                                             \
    Transaction tx(m_db);                                                                                      \
    if (!tx.IsOpen() || !PruneSilentMembers((ctx).iSilentBeforeMs))                                            \
        return Outcome::Internal;

struct LobbyRow {
    bool bPublic = false;
    bool bJoinable = false;
    int64_t iMaxMembers = 0;
    int64_t iOwner = 0;
};

std::optional<LobbyRow> ReadLobbyRow(SqliteDb& db, int64_t iLobby)
{
    auto st = db.Prepare("SELECT public, joinable, max_members, owner_id FROM lobbies WHERE id = ?1");
    st.Bind(1, iLobby);
    if (!st.Step())
        return std::nullopt;
    return LobbyRow{st.Int(0) != 0, st.Int(1) != 0, st.Int(2), st.Int(3)};
}

int64_t MemberCount(SqliteDb& db, int64_t iLobby)
{
    auto st = db.Prepare("SELECT COUNT(*) FROM members WHERE lobby_id = ?1");
    st.Bind(1, iLobby);
    return st.Step() ? st.Int(0) : 0;
}

} // namespace

bool PlatformStore::PruneSilentMembers(int64_t iSilentBeforeMs)
{
    std::vector<std::pair<int64_t, int64_t>> silent; // lobby, user
    {
        auto st = m_db.Prepare("SELECT m.lobby_id, m.user_id FROM members m JOIN users u ON u.id = m.user_id "
                               "WHERE u.last_seen_ms < ?1 ORDER BY m.seq");
        st.Bind(1, iSilentBeforeMs);
        while (st.Step())
            silent.emplace_back(st.Int(0), st.Int(1));
        if (st.Failed())
            return false;
    }
    for (const auto& [iLobby, iUser] : silent)
        if (!RemoveMember(iLobby, iUser))
            return false;
    return true;
}

bool PlatformStore::RemoveMember(int64_t iLobby, int64_t iUser)
{
    if (!m_db.Prepare("DELETE FROM members WHERE lobby_id = ?1 AND user_id = ?2").Bind(1, iLobby).Bind(2, iUser).Run())
        return false;
    std::optional<int64_t> oldest;
    {
        auto st = m_db.Prepare("SELECT user_id FROM members WHERE lobby_id = ?1 ORDER BY seq LIMIT 1");
        st.Bind(1, iLobby);
        if (st.Step())
            oldest = st.Int(0);
        if (st.Failed())
            return false;
    }
    if (!oldest) // emptied: its data, member data and invitations go with it
        return m_db.Prepare("DELETE FROM lobbies WHERE id = ?1").Bind(1, iLobby).Run();
    return m_db.Prepare("UPDATE lobbies SET owner_id = ?2 WHERE id = ?1 AND owner_id = ?3")
        .Bind(1, iLobby).Bind(2, *oldest).Bind(3, iUser).Run();
}

std::optional<int64_t> PlatformStore::LobbyOfUser(int64_t iUser)
{
    auto st = m_db.Prepare("SELECT lobby_id FROM members WHERE user_id = ?1");
    st.Bind(1, iUser);
    if (!st.Step())
        return std::nullopt;
    return st.Int(0);
}

bool PlatformStore::LobbyKnownTo(int64_t iUser, int64_t iLobby)
{
    const auto row = ReadLobbyRow(m_db, iLobby);
    return row && (row->bPublic || LobbyOfUser(iUser) == iLobby || HasInvitation(iUser, iLobby));
}

bool PlatformStore::HasInvitation(int64_t iUser, int64_t iLobby)
{
    auto st = m_db.Prepare("SELECT 1 FROM invitations WHERE to_id = ?1 AND lobby_id = ?2 LIMIT 1");
    st.Bind(1, iUser).Bind(2, iLobby);
    return st.Step();
}

bool PlatformStore::GrantJoinProof(int64_t iLobby, int64_t iUser, const std::string& sGuid, const JoinProofGrant& proof)
{
    if (proof.sHash.empty())
        return true; // nothing asked (a store test without the route)
    return m_db.Prepare("INSERT INTO join_proofs(member_seq, hash, guid, expires_ms) "
                        "SELECT seq, ?3, ?4, ?5 FROM members WHERE lobby_id = ?1 AND user_id = ?2 "
                        "ON CONFLICT(member_seq) DO UPDATE SET hash = excluded.hash, guid = excluded.guid, "
                        "expires_ms = excluded.expires_ms")
        .Bind(1, iLobby).Bind(2, iUser).Bind(3, proof.sHash).Bind(4, sGuid).Bind(5, proof.iExpiresMs).Run();
}

bool PlatformStore::WriteData(const char* pCountSql, const char* pDeleteSql, const char* pUpsertSql, int64_t iOwner,
                              const DataRequest& request, Outcome& outcome)
{
    outcome = Outcome::Ok;
    if (request.sValue.empty())
        return m_db.Prepare(pDeleteSql).Bind(1, iOwner).Bind(2, request.sKey).Run();
    {
        // count of the other keys: replacing a key never hits the bound
        auto st = m_db.Prepare(pCountSql);
        st.Bind(1, iOwner).Bind(2, request.sKey);
        if (!st.Step())
            return false;
        if (static_cast<size_t>(st.Int(0)) >= kMaxDataKeys) {
            outcome = Outcome::BadRequest;
            return true;
        }
    }
    return m_db.Prepare(pUpsertSql).Bind(1, iOwner).Bind(2, request.sKey).Bind(3, request.sValue).Run();
}

bool PlatformStore::LobbyJson(int64_t iLobby, bool bMembers, nlohmann::json& out)
{
    {
        auto st = m_db.Prepare("SELECT name, public, joinable, max_members, owner_id FROM lobbies WHERE id = ?1");
        st.Bind(1, iLobby);
        if (!st.Step())
            return false;
        out = {{"lobby_id", FormatId(iLobby, kLobbyIdBase)},
               {"name", st.Text(0)},
               {"public", st.Int(1) != 0},
               {"joinable", st.Int(2) != 0},
               {"max_members", st.Int(3)},
               {"owner_id", FormatId(st.Int(4), kUserIdBase)},
               {"data", nlohmann::json::object()}};
    }
    auto data = m_db.Prepare("SELECT key, value FROM lobby_data WHERE lobby_id = ?1 ORDER BY key");
    data.Bind(1, iLobby);
    while (data.Step())
        out["data"][data.Text(0)] = data.Text(1);
    if (!bMembers) {
        out["member_count"] = MemberCount(m_db, iLobby);
        return !data.Failed();
    }
    out["members"] = nlohmann::json::array();
    auto st = m_db.Prepare("SELECT m.seq, m.user_id, u.name, m.address, m.port FROM members m "
                           "JOIN users u ON u.id = m.user_id WHERE m.lobby_id = ?1 ORDER BY m.seq");
    st.Bind(1, iLobby);
    while (st.Step()) {
        nlohmann::json member = {{"user_id", FormatId(st.Int(1), kUserIdBase)},
                                 {"name", st.Text(2)},
                                 {"address", st.Text(3)},
                                 {"port", st.Int(4)},
                                 {"data", nlohmann::json::object()}};
        auto md = m_db.Prepare("SELECT key, value FROM member_data WHERE member_seq = ?1 ORDER BY key");
        md.Bind(1, st.Int(0));
        while (md.Step())
            member["data"][md.Text(0)] = md.Text(1);
        out["members"].push_back(std::move(member));
    }
    return !data.Failed() && !st.Failed();
}

Outcome PlatformStore::CreateLobby(int64_t iUser, const LobbyCreateRequest& request, const LobbyContext& ctx,
                                   nlohmann::json& out)
{
    QOR_LOBBY_BEGIN(ctx)
    if (auto previous = LobbyOfUser(iUser); previous && !RemoveMember(*previous, iUser))
        return Outcome::Internal;
    if (!m_db.Prepare("INSERT INTO lobbies(name, public, joinable, max_members, owner_id, created_ms) "
                      "VALUES(?1, ?2, 1, ?3, ?4, ?5)")
             .Bind(1, request.sName).Bind(2, request.bPublic ? 1 : 0).Bind(3, request.iMaxMembers).Bind(4, iUser)
             .Bind(5, ctx.iNowMs).Run())
        return Outcome::Internal;
    const int64_t iLobby = m_db.LastInsertRow();
    if (!m_db.Prepare("INSERT INTO members(lobby_id, user_id, address, port) VALUES(?1, ?2, ?3, ?4)")
             .Bind(1, iLobby).Bind(2, iUser).Bind(3, request.sAddress).Bind(4, request.iPort).Run() ||
        !GrantJoinProof(iLobby, iUser, request.sGuid, request.proof) || !LobbyJson(iLobby, true, out))
        return Outcome::Internal;
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::ListLobbies(const LobbyContext& ctx, nlohmann::json& out)
{
    QOR_LOBBY_BEGIN(ctx)
    std::vector<int64_t> ids;
    {
        auto st = m_db.Prepare("SELECT l.id FROM lobbies l WHERE l.public = 1 AND l.joinable = 1 AND "
                               "(SELECT COUNT(*) FROM members m WHERE m.lobby_id = l.id) < l.max_members "
                               "ORDER BY l.created_ms, l.id LIMIT ?1");
        st.Bind(1, static_cast<int64_t>(kMaxListedLobbies));
        while (st.Step())
            ids.push_back(st.Int(0));
        if (st.Failed())
            return Outcome::Internal;
    }
    out = {{"lobbies", nlohmann::json::array()}};
    for (int64_t iLobby : ids) {
        nlohmann::json lobby;
        if (!LobbyJson(iLobby, false, lobby))
            return Outcome::Internal;
        out["lobbies"].push_back(std::move(lobby));
    }
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::GetLobby(int64_t iUser, int64_t iLobby, const LobbyContext& ctx, nlohmann::json& out)
{
    QOR_LOBBY_BEGIN(ctx)
    auto row = ReadLobbyRow(m_db, iLobby);
    if (!row || !LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    if (!LobbyJson(iLobby, true, out))
        return Outcome::Internal;
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::JoinLobby(int64_t iUser, int64_t iLobby, const LobbyJoinRequest& request,
                                 const LobbyContext& ctx, nlohmann::json& out)
{
    QOR_LOBBY_BEGIN(ctx)
    auto row = ReadLobbyRow(m_db, iLobby);
    if (!row || !LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    const auto previous = LobbyOfUser(iUser);
    if (previous == iLobby) {
        // already in: the call only moves the member's peer address
        if (!m_db.Prepare("UPDATE members SET address = ?2, port = ?3 WHERE user_id = ?1")
                 .Bind(1, iUser).Bind(2, request.sAddress).Bind(3, request.iPort).Run())
            return Outcome::Internal;
    } else {
        // a locked lobby stays shut even to an invited user
        if (!row->bJoinable)
            return tx.Commit() ? Outcome::NotJoinable : Outcome::Internal;
        if (MemberCount(m_db, iLobby) >= row->iMaxMembers)
            return tx.Commit() ? Outcome::Full : Outcome::Internal;
        if (previous && !RemoveMember(*previous, iUser))
            return Outcome::Internal;
        if (!m_db.Prepare("INSERT INTO members(lobby_id, user_id, address, port) VALUES(?1, ?2, ?3, ?4)")
                 .Bind(1, iLobby).Bind(2, iUser).Bind(3, request.sAddress).Bind(4, request.iPort).Run())
            return Outcome::Internal;
    }
    if (!m_db.Prepare("DELETE FROM invitations WHERE to_id = ?1 AND lobby_id = ?2").Bind(1, iUser).Bind(2, iLobby).Run() ||
        !GrantJoinProof(iLobby, iUser, request.sGuid, request.proof) || !LobbyJson(iLobby, true, out))
        return Outcome::Internal;
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::LeaveLobby(int64_t iUser, int64_t iLobby, const LobbyContext& ctx)
{
    QOR_LOBBY_BEGIN(ctx)
    if (!LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    if (LobbyOfUser(iUser) != iLobby)
        return tx.Commit() ? Outcome::Forbidden : Outcome::Internal;
    return RemoveMember(iLobby, iUser) && tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::SetJoinable(int64_t iUser, int64_t iLobby, bool bJoinable, const LobbyContext& ctx)
{
    QOR_LOBBY_BEGIN(ctx)
    auto row = ReadLobbyRow(m_db, iLobby);
    if (!row || !LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    if (row->iOwner != iUser)
        return tx.Commit() ? Outcome::Forbidden : Outcome::Internal;
    return m_db.Prepare("UPDATE lobbies SET joinable = ?2 WHERE id = ?1").Bind(1, iLobby).Bind(2, bJoinable ? 1 : 0).Run() &&
                   tx.Commit()
               ? Outcome::Ok
               : Outcome::Internal;
}

Outcome PlatformStore::SetLobbyData(int64_t iUser, int64_t iLobby, const DataRequest& request, const LobbyContext& ctx)
{
    QOR_LOBBY_BEGIN(ctx)
    auto row = ReadLobbyRow(m_db, iLobby);
    if (!row || !LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    if (row->iOwner != iUser)
        return tx.Commit() ? Outcome::Forbidden : Outcome::Internal;
    Outcome outcome = Outcome::Ok;
    if (!WriteData("SELECT COUNT(*) FROM lobby_data WHERE lobby_id = ?1 AND key <> ?2",
                   "DELETE FROM lobby_data WHERE lobby_id = ?1 AND key = ?2",
                   "INSERT INTO lobby_data(lobby_id, key, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(lobby_id, key) DO UPDATE SET value = excluded.value",
                   iLobby, request, outcome))
        return Outcome::Internal;
    return tx.Commit() ? outcome : Outcome::Internal;
}

Outcome PlatformStore::SetMemberData(int64_t iUser, int64_t iLobby, int64_t iMember, const DataRequest& request,
                                     const LobbyContext& ctx)
{
    if (iMember != iUser)
        return Outcome::Forbidden; // a member's data is written by that member alone
    QOR_LOBBY_BEGIN(ctx)
    if (!LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    std::optional<int64_t> seq;
    {
        auto st = m_db.Prepare("SELECT seq FROM members WHERE lobby_id = ?1 AND user_id = ?2");
        st.Bind(1, iLobby).Bind(2, iUser);
        if (st.Step())
            seq = st.Int(0);
    }
    if (!seq)
        return tx.Commit() ? Outcome::Forbidden : Outcome::Internal;
    Outcome outcome = Outcome::Ok;
    if (!WriteData("SELECT COUNT(*) FROM member_data WHERE member_seq = ?1 AND key <> ?2",
                   "DELETE FROM member_data WHERE member_seq = ?1 AND key = ?2",
                   "INSERT INTO member_data(member_seq, key, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(member_seq, key) DO UPDATE SET value = excluded.value",
                   *seq, request, outcome))
        return Outcome::Internal;
    return tx.Commit() ? outcome : Outcome::Internal;
}

Outcome PlatformStore::Invite(int64_t iUser, int64_t iLobby, int64_t iInvitee, const LobbyContext& ctx,
                              int64_t& iInvitation)
{
    QOR_LOBBY_BEGIN(ctx)
    if (!LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    if (LobbyOfUser(iUser) != iLobby)
        return tx.Commit() ? Outcome::Forbidden : Outcome::Internal;
    {
        auto st = m_db.Prepare("SELECT 1 FROM users WHERE id = ?1");
        st.Bind(1, iInvitee);
        if (!st.Step())
            return tx.Commit() ? Outcome::NotFound : Outcome::Internal;
    }
    if (iInvitee == iUser)
        return tx.Commit() ? Outcome::BadRequest : Outcome::Internal;
    {
        // one pending invitation per lobby and invitee: asking again gives the same one
        auto st = m_db.Prepare("SELECT id FROM invitations WHERE to_id = ?1 AND lobby_id = ?2");
        st.Bind(1, iInvitee).Bind(2, iLobby);
        if (st.Step()) {
            iInvitation = st.Int(0);
            return tx.Commit() ? Outcome::Ok : Outcome::Internal;
        }
    }
    if (!m_db.Prepare("INSERT INTO invitations(lobby_id, from_id, to_id) VALUES(?1, ?2, ?3)")
             .Bind(1, iLobby).Bind(2, iUser).Bind(3, iInvitee).Run())
        return Outcome::Internal;
    iInvitation = m_db.LastInsertRow();
    // bounded per invitee: the oldest pending ones give way
    if (!m_db.Prepare("DELETE FROM invitations WHERE to_id = ?1 AND id NOT IN "
                      "(SELECT id FROM invitations WHERE to_id = ?1 ORDER BY id DESC LIMIT ?2)")
             .Bind(1, iInvitee).Bind(2, static_cast<int64_t>(kMaxInvitationsPerUser)).Run())
        return Outcome::Internal;
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::ListInvitations(int64_t iUser, const LobbyContext& ctx, nlohmann::json& out)
{
    QOR_LOBBY_BEGIN(ctx)
    out = {{"invitations", nlohmann::json::array()}};
    auto st = m_db.Prepare("SELECT i.id, i.lobby_id, i.from_id, u.name FROM invitations i JOIN users u ON u.id = i.from_id "
                           "WHERE i.to_id = ?1 ORDER BY i.id");
    st.Bind(1, iUser);
    while (st.Step())
        out["invitations"].push_back({{"invitation_id", FormatId(st.Int(0), kInvitationIdBase)},
                                      {"lobby_id", FormatId(st.Int(1), kLobbyIdBase)},
                                      {"from_user_id", FormatId(st.Int(2), kUserIdBase)},
                                      {"from_name", st.Text(3)}});
    if (st.Failed())
        return Outcome::Internal;
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::VerifyJoinProof(int64_t iUser, int64_t iLobby, const std::string& sProofHash,
                                       const LobbyContext& ctx, nlohmann::json& out)
{
    QOR_LOBBY_BEGIN(ctx)
    if (!LobbyKnownTo(iUser, iLobby))
        return tx.Commit() ? Outcome::Gone : Outcome::Internal;
    // only a member asks: the service tells nobody else who is in a room
    if (LobbyOfUser(iUser) != iLobby)
        return tx.Commit() ? Outcome::Forbidden : Outcome::Internal;
    // The proof dies with its member row: a member who left (or was taken out) proves nothing,
    // and one who joined another lobby holds a proof for that lobby alone.
    auto st = m_db.Prepare("SELECT m.lobby_id, m.user_id, u.name, p.guid, m.address, m.port, p.expires_ms "
                           "FROM join_proofs p JOIN members m ON m.seq = p.member_seq JOIN users u ON u.id = m.user_id "
                           "WHERE p.hash = ?1");
    st.Bind(1, sProofHash);
    if (!st.Step() || st.Int(0) != iLobby)
        return !st.Failed() && tx.Commit() ? Outcome::BadProof : Outcome::Internal;
    if (st.Int(6) <= ctx.iNowMs)
        return tx.Commit() ? Outcome::ProofExpired : Outcome::Internal;
    out = {{"user_id", FormatId(st.Int(1), kUserIdBase)},
           {"name", st.Text(2)},
           {"guid", st.Text(3)},
           {"address", st.Text(4)},
           {"port", st.Int(5)}};
    return tx.Commit() ? Outcome::Ok : Outcome::Internal;
}

Outcome PlatformStore::DeleteInvitation(int64_t iUser, int64_t iInvitation)
{
    std::lock_guard lock(m_mutex);
    if (!m_db.Prepare("DELETE FROM invitations WHERE id = ?1 AND to_id = ?2").Bind(1, iInvitation).Bind(2, iUser).Run())
        return Outcome::Internal;
    return m_db.Changes() > 0 ? Outcome::Ok : Outcome::NotFound;
}

} // namespace QorPlatformd
