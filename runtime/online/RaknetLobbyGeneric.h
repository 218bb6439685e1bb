#pragma once
// The common base of the session's lobby drivers. The session manager creates one driver
// per session, calls its operations from its state handlers and reads its result code:
// the mailbox through which the driver reports the outcome of each lobby operation (and
// in which the manager posts its own requests while no room is open). The generic class
// turns a lobby service's replies into result codes and last-error texts, and gives the
// default answer of every operation; the drivers override where they do real work.
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet {
class PluginInterface2;
struct Packet;
struct SystemAddress;
struct RakNetGUID;
} // namespace RakNet

namespace Brenmor::Network {

class RaknetNetworkManager;

// A room as a search found it.
struct Lobby2ReplyRoom {
    uint64_t uRoomId = 0; // the service's lobby id
    std::string sName;
};

// A lobby service's reply or notification, as a driver hands it to MessageResult.
struct Lobby2Reply {
    enum Kind : int { // a fixed type: a reply of an unknown kind is still a value to refuse
        Client_Login,
        Client_Logoff,
        Console_GetServerStatus,
        Console_GetWorldListFromServer,
        Console_SearchRooms,
        Console_CreateRoom,
        Console_JoinRoom,
        Console_LeaveRoom,
        Console_SignIntoRoom,
        Notification_Console_CableDisconnected,
        Console_GetRoomDetails,
        Notification_Console_MemberJoinedRoom,
        Notification_Console_MemberLeftRoom
    } kind = Client_Login;
    int iResultCode = 0;     // 0 success
    uint32_t uRequestId = 0;
    int iReplyCode = 0;      // join refusals: 242 room full, 243 / 245 room gone
    uint64_t uRoomId = 0;    // the room created, joined or described
    std::vector<Lobby2ReplyRoom> aRooms; // a search's rooms, in the service's order
    // A member who joined or left the room, and where its peer listens (joined only).
    uint64_t uMemberId = 0;
    std::string sMemberAddress; // dotted IPv4 text, no port
    uint16_t uMemberPort = 0;
};

class RaknetLobbyGeneric {
public:
    // Reply codes of a refused join.
    static constexpr int kReplyRoomFull = 242;
    static constexpr int kReplyRoomGone = 243;
    static constexpr int kReplyRoomGoneToo = 245;

    explicit RaknetLobbyGeneric(RaknetNetworkManager* pManager) : m_pManager(pManager) {}
    virtual ~RaknetLobbyGeneric() = default;
    RaknetLobbyGeneric(const RaknetLobbyGeneric&) = delete;
    RaknetLobbyGeneric& operator=(const RaknetLobbyGeneric&) = delete;

    // The generic reply handling: result codes and last-error texts.
    virtual void MessageResult(const Lobby2Reply& reply);

    virtual void Startup() {}
    virtual void Update(float fFrameTime) {}
    virtual void SetUserName(const std::u16string& sName) { m_sUserName = sName; }
    virtual uint64_t GetLocalOnlineId() { return 0; }
    virtual void OnUnconnectedPong(const RakNet::Packet& packet) {}
    // Whether a peer at this address is the room's host as the room's platform names it
    // (online: the room's owner); false where the platform names none (LAN).
    virtual bool IsRoomHostAddress(const RakNet::SystemAddress& address) { return false; }
    // The room host's peer address as the lobby service names it (false: none named).
    virtual bool GetRoomHostAddress(RakNet::SystemAddress& address) { return false; }
    // The join proof the room's platform gave this game when it entered the room ("" where
    // there is none: LAN).
    virtual std::string GetJoinProof() { return {}; }
    // Whether a peer at this address is a member of the room as its platform lists it (the
    // peer address each member registered); false where the platform lists none (LAN).
    virtual bool IsRoomMemberAddress(const RakNet::SystemAddress& address) { return false; }
    // Asks the room's platform whose join proof a caller showed; the answer comes back through
    // the manager's OnJoinProofChecked. False when it cannot be asked (no platform, no room).
    virtual bool CheckJoinProof(const RakNet::RakNetGUID& guid, const std::string& sProof) { return false; }
    virtual bool CheckWorldList(const Lobby2Reply& reply) { return false; }
    virtual void BuildRoomsList(const Lobby2Reply& reply) {}
    virtual void SetCurrentRoomAfterJoining(const Lobby2Reply& reply) {}
    virtual void SetCurrentRoomAfterCreating(const Lobby2Reply& reply) {}
    virtual bool IsInRoom() { return true; }
    virtual void ResetRooms() {}
    virtual void SetInvitationRoom() {}
    virtual bool IsRoomLeft() { return true; }
    virtual bool CanProceed() { return true; }
    virtual bool Login() { return true; }
    virtual bool Logoff() { return true; }
    virtual bool GetServerStatus() { return true; }
    virtual bool RetryServerStatus() { return false; }
    virtual bool GetWorldList() { return true; }
    virtual bool SearchRooms() { return true; }
    virtual bool CreateRoom() { return true; }
    virtual bool JoinRoom() { return true; }
    virtual bool GetRoomInfo() { return false; }
    virtual bool LeaveRoom() { return true; }
    virtual bool LockRoom() { return true; }
    virtual bool UnlockRoom() { return true; }
    virtual void OnRaceLoading() {}
    virtual bool OnQuitRace() { return true; }
    virtual bool InviteFriend() { return true; }

    int GetResultCode() const { return m_iResultCode; }
    void SetResultCode(int iCode) { m_iResultCode = iCode; }
    int GetAttemptIndex() const { return m_iAttemptIndex; }
    void SetAttemptIndex(int iIndex) { m_iAttemptIndex = iIndex; }
    int GetRoomCount() const { return m_iRoomCount; }
    void SetRoomCount(int iCount) { m_iRoomCount = iCount; }
    bool IsPrivate() const { return m_bPrivate; }
    void SetPrivate(bool bPrivate) { m_bPrivate = bPrivate; }
    const std::u16string& GetUserName() const { return m_sUserName; }
    RaknetNetworkManager* GetManager() const { return m_pManager; }
    // The plug-in a platform attaches to the peer for its lobby traffic; none here.
    RakNet::PluginInterface2* GetLobbyPlugin() const { return m_pLobbyPlugin; }

protected:
    int m_iResultCode = 0;
    int m_iAttemptIndex = 0;
    int m_iRoomCount = 0;
    bool m_bPrivate = false;
    std::u16string m_sUserName;
    RaknetNetworkManager* m_pManager = nullptr;
    RakNet::PluginInterface2* m_pLobbyPlugin = nullptr;
};

} // namespace Brenmor::Network
