/*
 * Answers lobby queries from a map of lobby id to record, while requests to list, create or join
 * only note their arguments and hand back a fresh call handle. Nothing here completes a request or
 * moves a member in or out, so a test edits the record first and then passes the client the
 * matching result. Queries about an unknown lobby give zero, false, an empty string or a default
 * id and leave the map as it was; setting a name is the call that adds a record. The overlay calls
 * share one page string and one target, which the later overlay queries read back.
 */
#pragma once
// A stand-in for the platform's matchmaking, friends and user interfaces, with lobbies
// held in memory: what the lobby client asks and sets is recorded, what it reads comes from
// the records the test fills. No service and no callbacks: tests feed the client's answers.
#include <map>
#include <string>
#include <vector>

#include "platform/online/steam/SteamApi.h"

namespace LobbyTest {

struct FakeMember {
    uint64_t uId = 0;
    std::string sAddress;
    uint16_t uPort = 0;
};

struct FakeLobby {
    std::string sName;
    // Reported to the client but not enforced: aMembers may grow past it.
    int iLimit = 8;
    bool bJoinable = true;
    // Order matters: the first entry is reported as the lobby's owner, so taking it out hands
    // ownership to the next.
    std::vector<FakeMember> aMembers;
};

class FakeMatchmaking : public ISteamMatchmaking {
public:
    std::map<uint64_t, FakeLobby> lobbies;
    // Holds ids only; a room's name comes from its record in lobbies, so a listed id without one
    // reads as nameless.
    std::vector<uint64_t> aListed; // what RequestLobbyList found, in order
    int iListedCount = -1;         // the count GetLobbyByIndex answers for; -1: aListed's size
    std::string sPeerAddress;
    uint16_t uPeerPort = 0;
    // One entry per leave call, in call order with repeats kept, so comparing the whole vector
    // also catches a room left twice.
    std::vector<uint64_t> aLeft;
    // -1 and 0 stand until CreateLobby is called, which lets a test prove that a bad request never
    // reached the platform.
    int iCreateType = -1, iCreateLimit = 0;
    uint64_t uJoined = 0;
    // Shared by the three requests so that no two handles are equal: a search followed by a join
    // gets 1000 and then 1001. Starting above zero keeps clear of the platform's invalid handle.
    SteamAPICall_t hNext = 1000;

    void SetLocalPeerAddress(const char* pchAddress, uint16_t uPort) override
    {
        sPeerAddress = pchAddress;
        uPeerPort = uPort;
    }
    SteamAPICall_t RequestLobbyList() override { return hNext++; }
    CSteamID GetLobbyByIndex(int iLobby) override
    {
        // An index outside the list gives a default id instead of reading past the end: with two
        // rooms listed, index 2 and index -1 both do.
        return iLobby >= 0 && iLobby < static_cast<int>(aListed.size()) ? CSteamID(aListed[iLobby]) : CSteamID();
    }
    SteamAPICall_t CreateLobby(ELobbyType eType, int cMaxMembers) override
    {
        iCreateType = eType;
        iCreateLimit = cMaxMembers;
        return hNext++;
    }
    SteamAPICall_t JoinLobby(CSteamID lobby) override
    {
        // The member list stays as it is; a test that wants this user in the room must add the
        // entry itself.
        uJoined = lobby.ConvertToUint64();
        return hNext++;
    }
    // The lobby's record and its members remain after the call.
    void LeaveLobby(CSteamID lobby) override { aLeft.push_back(lobby.ConvertToUint64()); }
    bool InviteUserToLobby(CSteamID, CSteamID) override { return true; }
    int GetNumLobbyMembers(CSteamID lobby) override
    {
        auto it = lobbies.find(lobby.ConvertToUint64());
        return it == lobbies.end() ? 0 : static_cast<int>(it->second.aMembers.size());
    }
    CSteamID GetLobbyMemberByIndex(CSteamID lobby, int iMember) override
    {
        auto it = lobbies.find(lobby.ConvertToUint64());
        if (it == lobbies.end() || iMember < 0 || iMember >= static_cast<int>(it->second.aMembers.size()))
            return CSteamID();
        return CSteamID(it->second.aMembers[iMember].uId);
    }
    // Follows member order, and gives a default id for an unknown or empty lobby.
    CSteamID GetLobbyOwner(CSteamID lobby) override { return GetLobbyMemberByIndex(lobby, 0); }
    int GetLobbyMemberLimit(CSteamID lobby) override
    {
        auto it = lobbies.find(lobby.ConvertToUint64());
        return it == lobbies.end() ? 0 : it->second.iLimit;
    }
    const char* GetLobbyData(CSteamID lobby, const char* pchKey) override
    {
        auto it = lobbies.find(lobby.ConvertToUint64());
        // The pointer refers to the stored name, so it holds only until that name changes or its
        // record goes.
        return it == lobbies.end() || std::string(pchKey) != "name" ? "" : it->second.sName.c_str();
    }
    bool SetLobbyData(CSteamID lobby, const char* pchKey, const char* pchValue) override
    {
        // Indexing the map adds the record if the id is new, which is how a lobby first appears
        // after a test reports it created. Other keys are dropped, yet the call still reports
        // success.
        if (std::string(pchKey) == "name")
            lobbies[lobby.ConvertToUint64()].sName = pchValue;
        return true;
    }
    const char* GetLobbyMemberData(CSteamID, CSteamID, const char*) override { return ""; }
    void SetLobbyMemberData(CSteamID, const char*, const char*) override {}
    bool SetLobbyJoinable(CSteamID lobby, bool bJoinable) override
    {
        // Uses find rather than indexing, so locking an unknown room fails without adding it.
        auto it = lobbies.find(lobby.ConvertToUint64());
        if (it == lobbies.end())
            return false;
        it->second.bJoinable = bJoinable;
        return true;
    }
    // On failure both outputs keep whatever the caller had in them, so the result has to be
    // checked before they are used.
    bool GetLobbyMemberPeerAddress(CSteamID lobby, CSteamID user, std::string& sAddress, uint16_t& uPort) override
    {
        auto it = lobbies.find(lobby.ConvertToUint64());
        if (it == lobbies.end())
            return false;
        for (const FakeMember& member : it->second.aMembers)
            if (member.uId == user.ConvertToUint64()) {
                sAddress = member.sAddress;
                uPort = member.uPort;
                return true;
            }
        return false;
    }
};

class FakeFriends : public ISteamFriends {
public:
    // Doubles as the overlay's open flag: any non-empty page counts as active, and closing clears
    // it but keeps uTarget.
    std::string sPage;
    uint64_t uTarget = 0;
    const char* GetPersonaName() override { return "me"; }
    const char* GetFriendPersonaName(CSteamID) override { return ""; }
    // Leaves uTarget from an earlier call in place, since this form names no user.
    void ActivateGameOverlay(const char* pchDialog) override { sPage = pchDialog; }
    void ActivateGameOverlayToUser(const char* pchDialog, CSteamID user) override
    {
        sPage = pchDialog;
        uTarget = user.ConvertToUint64();
    }
    void ActivateGameOverlayToWebPage(const char* pchUrl) override { sPage = pchUrl; }
    void ActivateGameOverlayToStore(uint32_t, EOverlayToStoreFlag) override {}
    void ActivateGameOverlayInviteDialog(CSteamID lobby) override
    {
        // The call carries no dialog name, so a fixed one is stored for tests to compare with; the
        // target is then a lobby id, not a user's.
        sPage = "LobbyInvite";
        uTarget = lobby.ConvertToUint64();
    }
    bool IsOverlayActive() override { return !sPage.empty(); }
    std::string GetOverlayPage() override { return sPage; }
    uint64_t GetOverlayTarget() override { return uTarget; }
    void CloseOverlay() override { sPage.clear(); }
    std::vector<OverlayInvitation> GetPendingInvitations() override { return {}; }
    bool AcceptInvitation(uint64_t) override { return false; }
    bool InviteUserByName(CSteamID, const char*) override { return false; }
};

class FakeUser : public ISteamUser {
public:
    explicit FakeUser(uint64_t uId) : m_uId(uId) {}
    bool BLoggedOn() override { return true; }
    CSteamID GetSteamID() override { return CSteamID(m_uId); }
    HAuthTicket GetAuthSessionTicket(void*, int, uint32_t*) override { return k_HAuthTicketInvalid; }

private:
    uint64_t m_uId;
};

// The three together, as one platform.
struct FakePlatform {
    static constexpr uint64_t kMe = 76561190000000001ULL;
    FakeMatchmaking matchmaking;
    FakeFriends friends;
    // Built from kMe, so a member entry with that id is the one the client recognises as itself.
    FakeUser user{kMe};
};

} // namespace LobbyTest
