#pragma once
// The multiplayer session layer over the engine's network manager: it will run one session
// (peer, lobby driver, player slots, state machine). The game's network manager derives
// from it; the session begins only when its owner starts the network.
#include "platform/online/NetworkManager.h"

namespace Brenmor::Network {

class RaknetNetworkManager : public Brenmor::Game::NetworkManager {
public:
    RaknetNetworkManager() = default;
    ~RaknetNetworkManager() override = default;
};

} // namespace Brenmor::Network
