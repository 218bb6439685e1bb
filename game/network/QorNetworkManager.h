#pragma once
// The game's side of a multiplayer session over the session layer. The game-engine object
// makes exactly one in its network-manager hook and keeps it twice: in the engine's slot
// (which owns it) and as the game's own network manager.
#include "runtime/online/RaknetNetworkManager.h"

class QorNetworkManager : public Brenmor::Network::RaknetNetworkManager {
public:
    QorNetworkManager() = default;
    ~QorNetworkManager() override = default;

    // Everyone in the session is ready: the voice-chat indicator takes the players' names.
    void CBNetwork_EveryOneReady_Done();
};
