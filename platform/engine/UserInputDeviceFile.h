#pragma once
// The user's device file "UserInputDeviceConfig.lua": the steering-wheel calibrations the
// player kept, as Lua text setting the global table UserInputDeviceConfig. The game writes
// it (whole, atomically) when a calibration is accepted; the engine reads it back into the
// input driver's user-defined configurations at start-up. It is outside input: it only runs
// in the configuration sandbox, and a file that does not run is logged and changes nothing.
#include <string>

namespace Brenmor::Input {
class UserInputDeviceConfigs;
}

namespace Brenmor::Game {

class GameEngine;

class UserInputDeviceFile {
public:
    static constexpr const char* kFileName = "UserInputDeviceConfig.lua";
    static constexpr const char* kTableName = "UserInputDeviceConfig";

    // The engine's user settings path, '/' and the file name (the host's separators).
    // Empty without a game-engine object or a user folder: the file is never put at the
    // host's root.
    static std::string GetHostPath(const GameEngine& engine);
    static std::string GetHostPath();

    // Start-up: reads the file into the configurations. A missing file is fine (nothing
    // changes, 0); a refused one is logged and leaves the list as it was (0x10000).
    static int LoadAtStartUp(const GameEngine& engine, Input::UserInputDeviceConfigs& configs);
};

} // namespace Brenmor::Game
