#pragma once
// Writing the user's device file: every user-defined device configuration of the input
// driver (the steering-wheel calibrations the player kept) as Lua text that sets the global
// table UserInputDeviceConfig. The engine reads it back at start-up
// (Brenmor::Game::UserInputDeviceFile); the layout:
//   UserInputDeviceConfig = {
//       { GUID = { <device id>, ... }, Axis = { { ControlId = 128, DIAxis = 0, Filter = 1 }, ... } },
//       ...
//   }
#include <string>

namespace Brenmor::Input {
class UserInputDeviceConfigs;
}

// Writes the input driver's configurations to "UserInputDeviceConfig.lua" in the user
// settings folder. The global table is replaced in the engine's Lua state first; the file is
// replaced whole (a temporary beside it, synced, renamed over it), so a failed write leaves
// the previous file. Failures are logged.
void WriteUserInputDeviceConfig();
// The same for given configurations and host path; 0, or 0x10000 after logging.
int WriteUserInputDeviceConfig(const Brenmor::Input::UserInputDeviceConfigs& configs, const std::string& sHostPath);
