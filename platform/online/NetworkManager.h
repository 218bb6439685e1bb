#pragma once
// The engine's network manager: the interface through which the engine and the game reach
// a multiplayer session. The game makes one (its own network manager over the session
// layer) in its CreateNetworkManager hook and hands it to the engine's slot; the engine
// owns it until the game-engine object goes.
namespace Brenmor::Game {

class NetworkManager {
public:
    NetworkManager() = default;
    virtual ~NetworkManager() = default;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;
};

} // namespace Brenmor::Game
