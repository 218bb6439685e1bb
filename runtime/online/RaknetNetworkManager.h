#pragma once
// The multiplayer session layer over the engine's network manager: one session at a time
// (peer and plug-ins, lobby driver, eight player slots, a 19-state machine) reporting each
// outcome to its owner through two pending callbacks. The game's network manager derives
// from it; the session begins only when its owner calls StartNetwork, and everything runs
// on the main thread inside Update.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/online/NetworkManager.h"
#include "platform/online/peer/RakNetTypes.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/NetworkSlot.h"
#include "runtime/online/OnlineRoomGate.h"

namespace RakNet {
class RakPeerInterface;
class ReadyEvent;
class FullyConnectedMesh2;
class ConnectionGraph2;
} // namespace RakNet

namespace Brenmor::Game {
class GameContext;
class ProfileBase;
} // namespace Brenmor::Game

namespace Brenmor::Network {

class RaknetRPC;
class RaknetLobbyGeneric;
class RaknetNetworkSpecific;
class RaknetNetworkSpecific_Steam;

class RaknetNetworkManager : public Brenmor::Game::NetworkManager {
public:
    // Ports: the peer binds the first free port of the range (a second game on the same
    // machine takes the next one); the LAN scan pings every port of it.
    static constexpr uint16_t kLanPortFirst = 60000, kLanPortLast = 60015;
    static constexpr int kCallbackCount = 21;
    static constexpr uint8_t kNoHost = 255;
    static constexpr unsigned short kMaxIncoming = 7;
    static constexpr float kVehicleStatePeriod = 1.f / 15.f; // s
    static constexpr unsigned kShutdownBlockMs = 200;        // session end only
    // Leaving a room waits for its connections to close: rounds of ms, at most.
    static constexpr int kExitWaitRounds = 10;
    static constexpr int kExitWaitMs = 10;
    static constexpr const char* kVoiceChatThreadName = "QmVoiceChat";
    static constexpr int kVoiceChatWaitRounds = 10;
    static constexpr int kVoiceChatWaitMs = 100;

    RaknetNetworkManager();
    ~RaknetNetworkManager() override;

    // Once per frame, main thread; reads the frame's unscaled step from the context.
    virtual int Update(Brenmor::Game::GameContext& context);
    virtual int OnLevelReady() { return 0; }

    // Engine interface.
    bool IsSessionActive() const override;
    int GetLocalSlotIndex() const override;
    // During a race (from RaceLoading on) the race slot, otherwise the lobby slot; null when free.
    const Slot* GetSlot(int iIndex) const override;
    int GetNetworkState() const override { return m_iState; }
    float GetNetworkCountdown() const override;
    bool IsRaceTimeOut() const override { return m_bRaceTimedOut; }
    void LosingConnection(int iReason) override;

    bool IsLocalSlot(int i) const;
    bool IsLocalSpectatorSlot() const;
    bool IsSlotUsedRaw(int i) const;
    // The live (lobby) slot, in a race too: a player who left is no longer there.
    bool IsSlotPresent(int iIndex) const override { return IsSlotUsedRaw(iIndex); }
    bool IsSlotSpectator(int i) const;

    // Requests (owner and menus).
    void StartNetwork(bool bCreation);
    void CreateMatch(bool bPrivate);
    void QuickMatch();
    void NowEveryoneReady();
    void EveryoneReadyDone();
    void EveryoneReadyCancelled();
    void ToggleReady();
    void ShowPlayerInvitations();
    void InviteFriend();
    virtual void InitJoinInvite(bool bHold);
    void ForwardToPlatform();
    void SetInvitation(uint64_t uRoomId);

    // State.
    void SetState(int iState, bool bKeepTimeOut = false);
    int GetState() const { return m_iState; }
    int GetPreviousState() const { return m_iPreviousState; }
    int GetStep() const { return m_iStep; }
    void SetStep(int iStep) { m_iStep = iStep; }
    bool IsTimedOut() const { return m_bTimedOut; }
    void SetTimedOut(bool bTimedOut) { m_bTimedOut = bTimedOut; }
    float GetTimeOutRemaining() const { return m_fTimeOutRemaining; }
    void SetTimeOutRemaining(float fSeconds) { m_fTimeOutRemaining = fSeconds; }
    bool IsRaceTimedOut() const { return m_bRaceTimedOut; }
    void SetRaceTimedOut(bool bTimedOut) { m_bRaceTimedOut = bTimedOut; }
    bool IsLan() const { return m_bLan; }
    void SetLan(bool bLan) { m_bLan = bLan; }
    bool IsPrivateMatch() const { return m_bPrivateMatch; }
    void SetPrivateMatch(bool bPrivate) { m_bPrivateMatch = bPrivate; }
    bool IsJoinOrCreate() const { return m_bJoinOrCreate; }
    void SetJoinOrCreate(bool bJoinOrCreate) { m_bJoinOrCreate = bJoinOrCreate; }
    int GetConnectionDownState() const { return m_iConnectionDownState; }
    int GetConnectionDownReason() const { return m_iConnectionDownReason; }
    bool IsConnected() const { return m_bConnected; }
    void SetConnected(bool bConnected) { m_bConnected = bConnected; }
    bool IsInRace() const { return m_bInRace; }
    bool IsInvitationPending() const { return m_bInvitationPending; }
    bool IsVoiceRestricted() const { return m_bVoiceRestricted; }
    float GetVehicleStateAccumulator() const { return m_fVehicleStateAccumulator; }

    // The player backed out of the room request under way (the wait prompt's Back): its
    // owner's callbacks are dropped and no prompt of it shows again; the request runs on
    // quietly until its answer, and a room it made is left at once, the session then ending.
    // Nothing when no request is under way (before the lobby).
    void CancelRoomRequest();
    bool IsRoomRequestCancelled() const { return m_bRequestCancelled; }
    static constexpr int kRequestWaitLayer = 3; // the prompt layer of the waiting prompts
    // The states of a request on its way to the lobby (availability check to room connection).
    static bool IsRoomRequestState(int iState)
    {
        return iState >= NS_CheckAvailability && iState <= NS_AwaitingRoomConnection;
    }

    // Callbacks.
    void SetCallbacks(Brenmor::CallbackPtr pSuccess, Brenmor::CallbackPtr pFailure);
    int CallBackSuccess();
    int CallBackFailure();
    const Brenmor::CallbackPtr& GetSuccessCallback() const { return m_pSuccess; }
    const Brenmor::CallbackPtr& GetFailureCallback() const { return m_pFailure; }
    // 21 entries, owned by the game; null: every entry answers "none".
    void SetCallbackTable(const Brenmor::CallbackPtr* pTable) { m_pCallbackTable = pTable; }
    const Brenmor::CallbackPtr& GetCallback(int iEntry) const;

    // Slots.
    // An index outside 0..7 is logged and answers a free scratch slot that no one reads back.
    NetworkSlot& GetLobbySlot(int i);
    const NetworkSlot& GetLobbySlot(int i) const;
    NetworkSlot& GetRaceSlot(int i);
    const NetworkSlot& GetRaceSlot(int i) const;
    uint8_t GetHostSlotIndex() const { return m_uHostSlot; }
    void SetHostSlotIndex(uint8_t uIndex) { m_uHostSlot = uIndex; }
    int GetSlotIndex(const RakNet::RakNetGUID& guid) const;
    bool IsHost() const;
    // The mesh's elected host is that peer.
    bool IsGuidHost(const RakNet::RakNetGUID& guid) const;
    void SetHost(const RakNet::RakNetGUID& guid);
    bool AnyOtherRacer(int i) const;
    bool AllSpectators() const;
    int FirstRacingSlot() const;
    // Nobody is ready in the lobby any more (a new stage asks everyone again): the local
    // player's ready, set or held, is taken back. In InLobby only.
    void ClearLobbyReady();
    bool IsSlotReady(int i) const;
    float FinishedRatio() const;
    int SlotSet(const RakNet::RakNetGUID& guid);
    // The local player in slot iIndex (slot 0 when creating a room).
    void SlotSetLocal(int iIndex, const RakNet::RakNetGUID& guid, uint64_t uOnlineId, const std::u16string& sName,
                      uint8_t uCountry);
    void ClearSlot(int i);
    void ClearSlots();
    void ClearSpectatorFlags();
    void CopyLobbySlotsToRace();
    void ToggleLocalSpectator();
    void EventForceCompletion(int iEvent);
    void AddAllToWaitLists();
    void OnNewConnection(RakNet::Packet& packet);
    void OnDisconnection(RakNet::Packet& packet);
    void OnNewHost(RakNet::Packet& packet);
    // Online rooms this game hosts take a peer only once the platform vouches for it
    // (OnlineRoomGate): the join proof a caller showed, and the platform's answer about it.
    void OnJoinProof(const RakNet::Packet& packet, const std::string& sProof);
    void OnJoinProofChecked(const RakNet::RakNetGUID& guid, bool bVouched, const OnlineRoomGate::Member& member,
                            const std::string& sError);
    const OnlineRoomGate& GetRoomGate() const { return m_roomGate; }
    // Refusals at the room's door, all told (the log keeps the first ones and every 1000th).
    uint64_t GetGateRefusalCount() const { return m_uGateRefusals; }
    // The host's slot was just cleared: the next used slot after it becomes the host.
    void HostLeft(int iSlot);
    // The finish of each racer of the last race as this game knows it, kept after the race's
    // cars are gone: a finish message that comes late still reaches the results. -1: not
    // known (yet), 0: finished without a time, else the total in ms. The first finish a slot
    // reports is its finish; later ones change nothing. Cleared when a race loads.
    void RecordFinish(int iSlot, int iTimeMs);
    int GetFinish(int iSlot) const;
    // Every racer of the last race (the race's slots) still in the session has a finish here.
    bool AllFinishesKnown() const;
    void OnEveryoneReady(int iEvent, bool bForced);

    // Session operations.
    int NetworkInit();
    int NetworkExit();
    // An answer (success or failure) of a cancelled request: the room is left, the session
    // ends; the end of that quit clears the cancel.
    void DropCancelledAnswer();
    int NetworkExit_Connections();
    int LobbyExit();
    void ConnectionAdd(const char* pAddress, uint16_t uPort);
    void ConnectionDelete(const RakNet::AddressOrGUID& target);
    void SetLastError(int iFailureCode);
    Brenmor::StringId GetLastError() const { return m_sLastError; }
    void SetLastErrorText(Brenmor::StringId sKey) { m_sLastError = sKey; }

    // Parts (null outside a running peer).
    RakNet::RakPeerInterface* GetPeer() const { return m_pPeer; }
    RakNet::ReadyEvent* GetReadyEvent() const { return m_pReadyEvent.get(); }
    RakNet::FullyConnectedMesh2* GetMesh() const { return m_pMesh.get(); }
    RaknetRPC* GetRpc() const { return m_pRpc.get(); }
    RaknetLobbyGeneric* GetLobby() const { return m_pLobby.get(); }
    RaknetNetworkSpecific* GetHooks() const { return m_pHooks; }
    // The profile the session reads (user 0's name, sign-in and online flags); null: the
    // game engine's profile when there is one.
    void SetProfile(Brenmor::Game::ProfileBase* pProfile) { m_pProfile = pProfile; }
    Brenmor::Game::ProfileBase* GetProfile() const;

    // Hooks the game overrides.
    virtual RaknetRPC* CreateRpcPlugin();
    virtual void FillSlotSelection(int iSlot) {}
    virtual void SendVehicleStates() {}
    virtual void LaunchSpecial() {}
    virtual uint8_t GetLocalCountry() { return 0; }
    virtual void DrawDebugInfo() {}
    // The session's lobby driver: the LAN driver when the LAN flag is set; online, the
    // platform's lobby driver when the platform client runs, else a driver that refuses the
    // login, so the session fails with the login message instead of waiting.
    virtual std::unique_ptr<RaknetLobbyGeneric> CreateLobbyDriver();

    void SetPortRange(uint16_t uFirst, uint16_t uLast);
    uint16_t GetPortFirst() const { return m_uPortFirst; }
    uint16_t GetPortLast() const { return m_uPortLast; }
    void SetDiscoveryAddress(const std::string& sAddress) { m_sDiscoveryAddress = sAddress; }
    const std::string& GetDiscoveryAddress() const { return m_sDiscoveryAddress; }

protected:
    // Per-state work (one handler per state).
    void RunStateHandler();
    void State_CheckAvailability();
    void State_CheckServiceAccess();
    void State_RaknetInitializing();
    void State_RaknetInitialized();
    void State_SearchingRoom();
    void State_CreatingRoom();
    void State_JoiningRoom();
    void State_AwaitingRoomConnection();
    void State_InLobby();
    void State_EveryoneReady();
    void State_RaceLoading();
    void State_RaceWaitingForPlayers();
    void State_RacePlaying();
    void State_RaceFinished();
    void State_RaceGameResults();
    void State_LobbyDisconnecting();
    void State_RaknetQuit();
    void State_ConnectionDown();

    void UpdateTimeOut(float fStep);
    void UpdatePendingInvitation();
    void UpdateVehicleStates(float fStep);
    void ProcessRPC();
    bool StartupPeer();
    void StartVoiceChat();
    // Hides the waiting box and shows the key with the failure callback.
    void FailWith(Brenmor::StringId sKey);
    // When the state timed out: leaves for LobbyDisconnecting, fails with the key, answers true.
    bool LeaveRoomOnTimeOut(const char* pKey);
    void PopWaitBox(const char* pKey);
    void HideBox(int iLayer);
    void CreateReadyEvents(int iFirst, int iLast);
    void DeleteReadyEvent(int iEvent);
    void SetReadyEvent(int iEvent, bool bReady);
    bool IsReadyEventSet(int iEvent) const;
    // After a departure or a host change: a host whose lobby is all spectators cancels the
    // ready countdown and races again.
    void RepairAllSpectators();
    int UsedSlotCount() const;
    // Whether the lobby's event waits for nobody: the local player alone in the room, or the
    // others not yet (or no longer) on its wait list.
    bool IsLobbyAlone();
    // A held ready goes out once someone else is waited for.
    void ReleaseHeldReady();
    // The gate's work: a caller refused (its connection closed), asked about, or given a slot;
    // every frame, the callers past their time refused.
    void ApplyGateDecision(const OnlineRoomGate::Decision& decision);
    void UpdateRoomGate();
    // The lobby driver's result code (0 without a driver).
    int Result() const;
    void SetResult(int iCode);
    RakNet::RakNetGUID GetMyGuid() const;
    // Replaces the session's lobby driver (a driver made outside CreateLobbyDriver).
    void SetLobbyDriver(std::unique_ptr<RaknetLobbyGeneric> pLobby);

private:
    // Null (and a warning) for an index outside 0..7.
    static bool IsSlotIndex(int i, const char* pWhat);
    NetworkSlot& Scratch() const;

    Brenmor::CallbackPtr m_pSuccess;
    Brenmor::CallbackPtr m_pFailure;
    const Brenmor::CallbackPtr* m_pCallbackTable = nullptr;
    int m_iState = NS_None;
    int m_iPreviousState = NS_None;
    int m_iStep = 0;
    int m_iConnectionDownState = NS_None;
    int m_iConnectionDownReason = 0;
    bool m_bTimedOut = false;
    float m_fTimeOutRemaining = 0.f;        // s
    float m_fVehicleStateAccumulator = 0.f; // s, < 1/15 after each frame
    bool m_bLan = false;
    bool m_bJoinOrCreate = false;
    bool m_bPrivateMatch = false;

    // The hooks a session would use now: the platform's for an online session while the
    // platform client runs, the default ones otherwise (LAN, no platform).
    RaknetNetworkSpecific* PlatformHooks() const;
    // Outside a session the active hooks follow the platform (it may start or stop).
    void RefreshHooks();

    RaknetNetworkSpecific* m_pHooks = nullptr; // the active hooks
    std::unique_ptr<RaknetNetworkSpecific> m_pHooksDefault;
    std::unique_ptr<RaknetNetworkSpecific_Steam> m_pHooksPlatform; // registered for invitations from the start

    RakNet::RakPeerInterface* m_pPeer = nullptr;
    std::unique_ptr<RakNet::FullyConnectedMesh2> m_pMesh;
    std::unique_ptr<RaknetRPC> m_pRpc;
    std::unique_ptr<RakNet::ConnectionGraph2> m_pGraph;
    std::unique_ptr<RakNet::ReadyEvent> m_pReadyEvent;
    std::unique_ptr<RaknetLobbyGeneric> m_pLobby;

    std::array<NetworkSlot, kNetworkSlotCount> m_aLobbySlots{};
    std::array<NetworkSlot, kNetworkSlotCount> m_aRaceSlots{};
    std::array<std::array<uint8_t, 16>, kNetworkSlotCount> m_aRaceSetups{}; // the race slots' setup blocks
    mutable std::array<Slot, kNetworkSlotCount> m_aEngineSlots{}; // GetSlot's converted copies
    mutable NetworkSlot m_scratchSlot;                            // answers a bad slot index
    uint8_t m_uHostSlot = kNoHost;
    // The member this peer called to join a room, before the host's slot list names the host.
    RakNet::RakNetGUID m_roomGuid;
    OnlineRoomGate m_roomGate;
    uint64_t m_uGateRefusals = 0;
    std::array<int, kNetworkSlotCount> m_aiFinishMs{-1, -1, -1, -1, -1, -1, -1, -1};
    bool m_bConnected = false;

    Brenmor::StringId m_sLastError;
    bool m_bInvitationPending = false;
    bool m_bInvitationStarted = false;
    bool m_bInvitationHold = false;
    std::atomic<bool> m_bVoiceThread{false}; // raised by the short-lived voice chat thread
    bool m_bVoiceWarningShown = false;
    bool m_bVoiceRestricted = false;
    bool m_bRaceTimedOut = false;
    // A race event's completion that came before this game reached the state that waits for
    // it (the host, further on, forced it while the stage still loaded or the car waited on
    // the start line here): it counts once that state is reached, in this race only.
    bool m_bStartCompletedEarly = false;
    bool m_bCountDownCompletedEarly = false;
    // The local player got ready while nobody else was in the room: the lobby's event is held
    // back (set, it would complete at once with nobody to wait for) until another player
    // holds a slot and is waited for.
    bool m_bLobbyReadyHeld = false;
    bool m_bInRace = false;

    uint16_t m_uPortFirst = kLanPortFirst;
    uint16_t m_uPortLast = kLanPortLast;
    std::string m_sDiscoveryAddress = "255.255.255.255";
    Brenmor::Game::ProfileBase* m_pProfile = nullptr;
    float m_fFrameTime = 0.f; // s, this frame's unscaled step
    int m_iPacketLoopDepth = 0;   // inside ProcessRPC: the peer must outlive the packet
    bool m_bExitRequested = false; // NetworkExit asked from inside the packet loop
    bool m_bRequestCancelled = false; // CancelRoomRequest: the answer is dropped, the room left
};

} // namespace Brenmor::Network
