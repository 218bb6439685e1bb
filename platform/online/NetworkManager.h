#pragma once
// The engine's network manager: the interface through which the engine and the game reach
// a multiplayer session. The game makes one (its own network manager over the session
// layer) in its CreateNetworkManager hook and hands it to the engine's slot; the engine
// owns it until the game-engine object goes. Without a session every query answers
// "no session".
#include <cstdint>
#include <string>

namespace Brenmor::Game {

class NetworkManager {
public:
    // One player's place in a session.
    struct Slot {
        int iTeamIndex = 0;      // position in the game's team list
        bool bSpectator = false;
        std::string sPlayerName{}; // UTF-8, as the player chose it
        int iNationality = -1;   // the player's country as the game numbers it; -1 unknown
    };

    NetworkManager() = default;
    virtual ~NetworkManager() = default;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // True while a session is active.
    virtual bool IsSessionActive() const { return false; }
    // The local player's slot index, negative when none.
    virtual int GetLocalSlotIndex() const { return -1; }
    // The slot at the index, null when there is none.
    virtual const Slot* GetSlot(int iIndex) const { return nullptr; }
    // Whether this machine drives the car of that network slot; without a session every
    // car is driven here.
    virtual bool IsLocallyControlled(int iNetworkIndex) const
    {
        return !IsSessionActive() || iNetworkIndex == GetLocalSlotIndex();
    }
    // Handles a lost connection (the signed-in user changed, the link dropped).
    virtual void LosingConnection(int iFlag) {}
    // Race messages about a car driven here (player slot, ms); nothing without a session layer.
    virtual void Network_RaceRPC_RaceFinished_Send(int iPlayerSlot, int iTotalTimeMs) {}
    virtual void Network_RaceRPC_PenaltyTime_Send(int iPlayerSlot, int iPenaltyMs) {}
    // A portal crossed by a car driven here: portal type, trigger flag, portal number, player
    // slot, race time in ms.
    virtual void Network_RaceRPC_CheckPoint_Send(int iPortalType, int iFlag, int iPortalId, int iPlayerSlot,
                                                 int iRaceTimeMs)
    {
    }
    // The car this machine's cameras follow changed (network indexes; -1 for no previous car).
    virtual void Network_RaceRPC_SpectatorTarget_Send(int iTargetIndex, int iPreviousIndex) {}
    // A breakable part of a car driven here was hit (player slot, part position, force).
    virtual void Network_RaceRPC_BreakableForce_Send(int iPlayerSlot, int iBreakable, float fForce) {}
    // The local countdown reached zero.
    virtual void Network_RacingStart() {}
    // The local player gives up a network race: its result is a finish without time.
    virtual void Network_RacingForcingFinished() {}
    // True once every player of the session is on the start line (the countdown may run).
    // Not const: the first call of a race tells the other players that this one is there.
    virtual bool Network_RacingWaitingForPlayers() { return true; }
    // The local race ended (forced: by the race's end time-out rather than a finish).
    virtual void Network_RacingFinished(bool bForced) {}
    // The player has seen the results and leaves them.
    virtual void CBNetwork_RacingResults() {}

    // ---- Front-end entry points of a session ----
    // Creates a public (false) or private (true) match.
    virtual void Network_CreateMatch(bool bPrivate) {}
    virtual void CBNetwork_CreateMatch() {}
    // Joins the invited room, or searches for one.
    virtual void CBNetwork_QuickMatch() {}
    // Leaves the session, then returns to the front end (or not).
    virtual void CBNetwork_QuitReturnMain() {}
    virtual void CBNetwork_QuitNoReturnMain() {}
    // The platform's profile page of a slot's player; the platform's invitations.
    virtual void Network_ShowPlayerProfile(uint8_t uSlot) {}
    virtual void Network_ShowPlayerInvitation() {}
    // The session's state (13 the race plays, 14 the race finished, 15 its results); 0
    // without a session layer.
    virtual int GetNetworkState() const { return 0; }
    // The session's running countdown in seconds (the end of the race once a player timed it
    // out, the results screen); negative when none runs.
    virtual float GetNetworkCountdown() const { return -1.f; }
    // Set once the race's time-out message was sent or received.
    virtual bool IsRaceTimeOut() const { return false; }
    // Whether the voice chat hears the player of that slot talking now.
    virtual bool IsSlotTalking(int iIndex) const { return false; }
    // Whether a player holds the slot.
    bool IsSlotUsed(int iIndex) const { return GetSlot(iIndex) != nullptr; }
    // Whether the slot's player is in the session now. During a race GetSlot answers from the
    // copy taken at the start, where a player who left since keeps his place (his name stays
    // in the results); this answers from the live slots: he is gone the moment he leaves.
    virtual bool IsSlotPresent(int iIndex) const { return IsSlotUsed(iIndex); }
    // Whether this machine only watches the race.
    bool IsLocalSpectator() const { return IsSpectatorSlot(GetLocalSlotIndex()); }
    // Whether the slot is used by a spectator.
    bool IsSpectatorSlot(int iIndex) const
    {
        const Slot* pSlot = GetSlot(iIndex);
        return pSlot && pSlot->bSpectator;
    }
};

} // namespace Brenmor::Game
