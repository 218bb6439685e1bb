#pragma once
// The game's side of a multiplayer session over the session layer. The session manager
// knows nothing of cars, stages or menus: whenever something happens the game must react to
// it runs one entry of the callback table this class fills at construction, and it calls
// the hooks this class overrides (launching the stage, filling a slot's car setup, sending
// the local car's state). The race flow, the HUD and the cameras reach the session through
// the engine's network-manager interface, implemented here with the game's RPC messages and
// ready events. The game-engine object makes exactly one and keeps it twice: in the
// engine's slot (which owns it) and as the game's own network manager. Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "game/network/QorNetworkSessionRun.h"
#include "game/network/QorNetworkPoseTrace.h"
#include "platform/core/Callback.h"
#include "runtime/online/NetworkSlot.h"
#include "runtime/online/RaknetNetworkManager.h"

class QorVehicle;

class QorNetworkManager : public Brenmor::Network::RaknetNetworkManager {
public:
    // The callback table, in its fixed order: the session manager arms entries by number.
    enum CallbackEntry : int {
        CB_CreateMatch = 0,
        CB_QuickMatch = 1,
        CB_RaknetInitialized_Creation_Done = 2,
        CB_RaknetInitialized_Joining_Done = 3,
        CB_RaknetInitialized_Failed = 4,
        CB_LobbyRoom_Entered = 5,
        CB_LobbyRoom_Leave = 6,
        CB_LobbyRoom_Creation_Failed = 7,
        CB_LobbyRoom_Joining_Failed = 8,
        CB_LobbyRoom_EveryoneReady = 9,
        CB_LobbyRoom_Back = 10,
        CB_EveryOneReady_Done = 11,
        CB_EveryOneReady_Cancel = 12,
        CB_ConnectionDown = 13,
        CB_Racing_EveryoneReady = 14,
        CB_RacingCountdown_Start = 15,
        CB_RacingResults = 16,
        CB_ReturnMain = 17,
        CB_QuitReturnMain = 18,
        CB_QuitNoReturnMain = 19,
        CB_LobbyRoom_Create = 20,
        kCallbackCount = 21,
    };
    static constexpr uint32_t kSetupBlockSize = 16;     // tyre type, then the 15 setup levels
    static constexpr int kPromptLevel = 4;              // questions and errors
    static constexpr uint8_t kWorldNationality = 79;    // WORLD: no nationality known
    static constexpr uint8_t kUnsetNationality = 255;
    static constexpr float kCancelMargin = 1.0f;        // s left below which everyone-ready goes on
    static constexpr const char* kNoOneToFollowPrompt = "Network_Racing_SpectatorNoOneToFollow";

    QorNetworkManager();
    ~QorNetworkManager() override;

    // ---- Frame and level hooks ----
    // The session's frame, then the spectator's "no one to follow" prompt (never stacked over
    // another box). Returns the session's result.
    int Update(Brenmor::Game::GameContext& context) override;
    // A level became ready: in RaceLoading the cars are handed out and the session waits
    // for the other players. Always 0.
    int OnLevelReady() override;

    // ---- Front-end entry points ----
    void Network_CreateMatch(bool bPrivate) override;
    void CBNetwork_CreateMatch() override;
    void CBNetwork_QuickMatch() override;
    void CBNetwork_QuitReturnMain() override;
    void CBNetwork_QuitNoReturnMain() override;
    void Network_ShowPlayerProfile(uint8_t uSlot) override;
    void Network_ShowPlayerInvitation() override;
    // Joins the room of an invitation the game holds (the platform's room id): the lobby
    // driver is given the room, and the room itself decides whether this player may enter.
    virtual void Network_JoinInvitation(uint64_t uLobbyId);
    // The lobby's back: asks first ("Network_LeaveLobby"); only the confirmation leaves.
    void Network_LobbyRoom_Cancel();
    // A player cancels the everyone-ready countdown: only while more than a second is left.
    void Network_EveryOneReadyLocal_Cancel();
    // The local player's team (InLobby only), announced to the others.
    void SetLocalTeam(uint8_t uTeam);
    // The local player's car setup (InLobby only), announced to the others.
    void SendLocalSlot();
    // The host chose another stage (the race manager's selection changed): the profile's
    // stored setup for that stage's tyre becomes the current one, and the local slot takes
    // it while a session runs.
    void ApplyTrackCarSetup();
    // The stored setup of the selected stage's tyre (its neutral setup when that tyre was
    // never set up) becomes the profile's current setup; false without a stage or profile.
    // The host's stage choice in the lobby and a stage received from the host both take it.
    static bool TakeStageCarSetup();

    // ---- Race operations (engine interface) ----
    bool Network_RacingWaitingForPlayers() override;
    void Network_RacingStart() override;
    void Network_RacingForcingFinished() override;
    void Network_RacingFinished(bool bForced) override;
    void CBNetwork_RacingResults() override;
    void Network_RaceRPC_RaceFinished_Send(int iPlayerSlot, int iTotalTimeMs) override;
    void Network_RaceRPC_SpectatorTarget_Send(int iTargetIndex, int iPreviousIndex) override;
    void Network_RaceRPC_CheckPoint_Send(int iPortalType, int iFlag, int iPortalId, int iPlayerSlot,
                                         int iRaceTimeMs) override;
    void Network_RaceRPC_BreakableForce_Send(int iPlayerSlot, int iBreakable, float fForce) override;
    void Network_RaceRPC_PenaltyTime_Send(int iPlayerSlot, int iPenaltyMs) override;

    // ---- Racers who gave their race up ----
    // A racer of this race gave up (told by his game, or the local player through the pause
    // menu): his race is over without a time, and his car, when it is a remote one, is out
    // of the results. Kept until the next race loads; slots outside 0..7 are ignored.
    void RecordGiveUp(int iSlot);
    bool HasGivenUp(int iSlot) const;

    // ---- Hooks of the session manager ----
    Brenmor::Network::RaknetRPC* CreateRpcPlugin() override;
    void FillSlotSelection(int iSlot) override;
    void SendVehicleStates() override;
    void LaunchSpecial() override;
    uint8_t GetLocalCountry() override;
    void DrawDebugInfo() override;

    // ---- The callback table's entries 2 to 20 ----
    void CBNetwork_RaknetInitialized_Creation_Done();
    void CBNetwork_RaknetInitialized_Joining_Done();
    void CBNetwork_RaknetInitialized_Failed();
    void CBNetwork_LobbyRoom_Entered();
    void CBNetwork_LobbyRoom_Leave();
    void CBNetwork_LobbyRoom_Creation_Failed();
    void CBNetwork_LobbyRoom_Joining_Failed();
    void CBNetwork_LobbyRoom_EveryoneReady();
    void CBNetwork_LobbyRoom_Back();
    void CBNetwork_EveryOneReady_Done();
    void CBNetwork_EveryOneReady_Cancel();
    void CBNetwork_ConnectionDown();
    void CBNetwork_Racing_EveryoneReady();
    void CBNetwork_RacingCountdown_Start();
    void CBNetwork_ReturnMain();
    void CBNetwork_LobbyRoom_Create();

    // Hands the race cars out once per stage load: the local car to the player, the others
    // to the network with their player colours; the camera follows the local car (a
    // spectator's: the lowest racing slot's).
    void Race_VehiclesInit();

    // The table entry (null outside 0..20).
    const Brenmor::CallbackPtr& GetTableEntry(int iEntry) const;
    // The 16-byte setup block of a slot's lobby or race entry (null outside 0..7).
    const uint8_t* GetSetupBlock(int iSlot, bool bRace) const;

    // The local slot's index, -1 when there is none.
    int FindLocalSlot() const;
    // A used slot (null when free or outside 0..7). The lobby's table: it follows who is still
    // in the session during a race too (the race's copy keeps whoever started it).
    const Brenmor::Network::NetworkSlot* FindSlot(int iSlot) const;
    // A used slot that is not a spectator's.
    bool IsRacingSlot(int iSlot) const;
    // The first racing slot, -1 when none.
    int FirstRacingSlotIndex() const;
    // The slot the local cameras follow: the local slot, or a spectator's first racing slot.
    int FollowedSlot() const;
    // The race manager's car of a network slot, or null.
    static QorVehicle* FindSlotCar(int iSlot);

    // A LAN session run from the command line; it starts once the home menu is up and is
    // followed every frame after the session's update.
    void StartSessionRun(const QorNetworkSessionRun::Options& options);
    const QorNetworkSessionRun* GetSessionRun() const { return m_pSessionRun.get(); }

protected:
    // The RPC plug-in the messages go through (the session's; tests put a recorder there).
    virtual Brenmor::Network::RaknetRPC* Rpc() const;
    // The lobby driver whose result code the race hands the session (tests: a plain driver).
    virtual Brenmor::Network::RaknetLobbyGeneric* Lobby() const;
    // Marks the local peer ready for a ready event (0..3), told to every peer.
    virtual void SetLocalReady(int iEvent);
    // Writes "[*** Network ***] <name>" on the network channel.
    static void LogCall(const char* pQualifiedName);
    // Re-announces the local slot: to everyone from the host, to the host otherwise.
    void AnnounceLocalSlot(int iLocalSlot);
    // "[*** Network ***] lobby: ..." lines: what happened, then each used slot (name, team,
    // ready), so that a run without the lobby menu can be followed in the log.
    void LogLobby(const char* pWhat) const;
    // Entry 6's work (entries 7 and 8 share it without its log line).
    void LeaveToHomeMenu();
    // Points the cameras at the followed slot's car; nothing without a slot or a car.
    void FollowLocalCar();

private:
    std::array<Brenmor::CallbackPtr, kCallbackCount> m_aCallbacks;
    std::unique_ptr<QorNetworkSessionRun> m_pSessionRun;
    QorNetworkPoseTrace m_poseTrace; // the race's car poses and state rates, to the log
    std::array<bool, Brenmor::Network::kNetworkSlotCount> m_abGivenUp{}; // this race's
    // Per slot: the lobby entry's setup block, then the race entry's.
    std::array<std::array<std::array<uint8_t, kSetupBlockSize>, 2>, Brenmor::Network::kNetworkSlotCount> m_aSetups{};
};
