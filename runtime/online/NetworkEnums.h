#pragma once
// The session's string enumerations: its states (the data word of each is the state's
// time-out in seconds, 0 = none) and the four ready events synchronised across the mesh.
// The plain enums mirror the values for switch statements.
#include <cstdint>

#include "runtime/racing/Va2StringEnumerationClass.h"

namespace Brenmor::Network {

enum NetworkStateValue : int {
    NS_None = 0,
    NS_CheckAvailability,
    NS_CheckServiceAccess,
    NS_RaknetInitializing,
    NS_RaknetInitialized,
    NS_SearchingRoom,
    NS_CreatingRoom,
    NS_JoiningRoom,
    NS_AwaitingRoomConnection,
    NS_InLobby,
    NS_EveryoneReady,
    NS_RaceLoading,
    NS_RaceWaitingForPlayers,
    NS_RacePlaying,
    NS_RaceFinished,
    NS_RaceGameResults,
    NS_LobbyDisconnecting,
    NS_RaknetQuit,
    NS_ConnectionDown,
    NS_Count
};

enum NetworkReadyEventValue : int { NRE_LobbyReady = 0, NRE_RacingStart, NRE_RacingCountDown, NRE_RacingEnding, NRE_Count };

class NetworkState : public Brenmor::Core::StringEnumeration {
    VA2_STRING_ENUMERATION_MEMBERS(NetworkState, NS_Count + 1)
};

class NetworkReadyEvent : public Brenmor::Core::StringEnumeration {
    VA2_STRING_ENUMERATION_MEMBERS(NetworkReadyEvent, NRE_Count + 1)
};

// Name of a state ("The end" for a value outside the table).
const char* NetworkStateName(int iState);
// Time-out of a state in seconds (0 = none, also for a value outside the table).
uint32_t NetworkStateTimeOut(int iState);
// Name of a ready event ("The end" for a value outside the table).
const char* NetworkReadyEventName(int iEvent);

} // namespace Brenmor::Network
