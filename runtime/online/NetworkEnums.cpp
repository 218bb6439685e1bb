/*
 * Holds the tables behind the session's states and ready events, and answers lookups by plain
 * integer. Each lookup builds a temporary enumeration object from the value and asks it for its
 * name or data word. The tables are constant and live for the whole run, so returned pointers need
 * no release.
 */
#include "runtime/online/NetworkEnums.h"

namespace Brenmor::Network {

using Brenmor::Core::StringEnumeration;
using Brenmor::Core::StringEnumerator;

const StringEnumerator* NetworkState::GetTable()
{
    // Rows follow the order of the enum, and the NS_Count row closes the table. A new state needs
    // its row here: NS_SearchingRoom, for example, gets its 55 seconds from this table.
    static const StringEnumerator s_table[kEntryCount] = {
        {NS_None, 0, "None"},
        {NS_CheckAvailability, 0, "CheckAvailability"},
        {NS_CheckServiceAccess, 0, "CheckServiceAccess"},
        {NS_RaknetInitializing, 0, "RaknetInitializing"},
        {NS_RaknetInitialized, 0, "RaknetInitialized"},
        {NS_SearchingRoom, 55, "SearchingRoom"},
        {NS_CreatingRoom, 55, "CreatingRoom"},
        {NS_JoiningRoom, 55, "JoiningRoom"},
        {NS_AwaitingRoomConnection, 55, "AwaitingRoomConnection"},
        {NS_InLobby, 0, "InLobby"},
        {NS_EveryoneReady, 4, "EveryoneReady"},
        {NS_RaceLoading, 0, "RaceLoading"},
        {NS_RaceWaitingForPlayers, 1, "RaceWaitingForPlayers"},
        {NS_RacePlaying, 1, "RacePlaying"},
        {NS_RaceFinished, 0, "RaceFinished"},
        {NS_RaceGameResults, 20, "RaceGameResults"},
        {NS_LobbyDisconnecting, 20, "LobbyDisconnecting"},
        {NS_RaknetQuit, 0, "RaknetQuit"},
        {NS_ConnectionDown, 0, "ConnectionDown"},
        {NS_Count, 0, StringEnumeration::kEndName},
    };
    return s_table;
}

const StringEnumerator* NetworkReadyEvent::GetTable()
{
    // These rows have no data word, since ready events carry no time-out.
    static const StringEnumerator s_table[kEntryCount] = {
        {NRE_LobbyReady, "LobbyReady"},
        {NRE_RacingStart, "RacingStart"},
        {NRE_RacingCountDown, "RacingCountDown"},
        {NRE_RacingEnding, "RacingEnding"},
        {NRE_Count, StringEnumeration::kEndName},
    };
    return s_table;
}

const char* NetworkStateName(int iState) { return NetworkState(iState).GetName(); }

uint32_t NetworkStateTimeOut(int iState) { return NetworkState(iState).GetData(); }

const char* NetworkReadyEventName(int iEvent) { return NetworkReadyEvent(iEvent).GetName(); }

} // namespace Brenmor::Network
