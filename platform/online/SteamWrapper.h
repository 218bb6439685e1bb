#pragma once
// The engine's platform-service wrapper: the one object through which the game reaches the
// platform's user identity, overlay, cloud files and statistics. The game makes the
// platform's own wrapper in its CreateSteamWrapper hook and hands it to the engine's slot;
// the engine owns it until the game-engine object goes.
namespace Brenmor::Game {

class SteamWrapper {
public:
    SteamWrapper() = default;
    virtual ~SteamWrapper() = default;
    SteamWrapper(const SteamWrapper&) = delete;
    SteamWrapper& operator=(const SteamWrapper&) = delete;

    // Whether the platform service started; false until a platform wrapper says otherwise.
    virtual bool IsStarted() const { return false; }
};

} // namespace Brenmor::Game
