#pragma once
// Shared input vocabulary: device families, the event value scale and the engine's
// menu input events.
#include <array>
#include <cstdint>

namespace Brenmor::Input {

// Device families are bit values so that a set of families fits in one mask.
enum EnumDeviceFamily : int {
    DEVICE_FAMILY_NONE = 0,
    DEVICE_FAMILY_KEYBOARD = 1,
    DEVICE_FAMILY_MOUSE = 2,
    DEVICE_FAMILY_PAD = 4,
    DEVICE_FAMILY_STEERING_WHEEL = 32,
    DEVICE_FAMILY_SHIFTER = 64,
    DEVICE_FAMILY_ADDON = 128,
};

// Event and control values are integers where kEventScale is full deflection:
// buttons read 0 or kEventScale, axes -kEventScale..kEventScale.
constexpr int32_t kEventScale = 32768;
// A control or event counts as pressed from half deflection on.
constexpr int32_t kPressThreshold = kEventScale / 2;

// Input events the engine sends to the current generic handler (menus). Ids the game
// binds itself (0-11, 18-19, 38-46, 72-75, 84, 95, 100-121, 150-162) stay free; the menu
// inputs among them that screens bind by number get a default key and pad button too
// (QMUInputManager::RegisterDeviceInputBindings).
enum MenuInputEvent : uint32_t {
    // The pause button: opens the in-game menu over a running level (the frame loop) and
    // resumes from it (the pause menu binds it to its close).
    INPUT_MENU_PAUSE = 17,
    INPUT_MENU_UP = 30,
    INPUT_MENU_DOWN = 31,
    INPUT_MENU_LEFT = 32,
    INPUT_MENU_RIGHT = 33,
    INPUT_MENU_VALIDATE = 34,
    INPUT_MENU_CANCEL = 35,
    INPUT_MENU_SECONDARY = 41,
    // The developer debug menu: opens it (where the configuration allows it) and closes it.
    INPUT_MENU_DEBUG = 47,
    // Menu inputs that screens bind by number: the fourth face button (the legend's Y:
    // delete a setup, remove a hot-seat player, tick all rallies) and leaving the game
    // from the home menu's top page.
    INPUT_MENU_Y = 9,
    INPUT_MENU_EXIT = 40,
};

// GetEventState's player argument: this value (or any negative one) reads every
// player and every binding layer.
constexpr int kAnyPlayer = 4;
constexpr int kMaxPlayers = 4;
// Binding layers ("devices" of BindEvent); BindDevice attaches a layer to a player.
constexpr int kMaxDevices = 8;
// The layer that holds the engine's own menu bindings (RegisterDeviceInputBindings).
constexpr int kMenuDevice = 7;
// Controller slots of the input driver.
constexpr int kMaxControllers = 16;
// Control codes run 0..kMaxControls-1 in every family.
constexpr int kMaxControls = 256;

// Joystick view of a controller. Wheel and add-on controls: 0-127 buttons, 128-135
// axes, 136-139 further buttons. Axis values -kEventScale..kEventScale.
struct JoystickState {
    std::array<int32_t, 8> aAxes{};       // controls 128..135
    std::array<uint8_t, 140> aButtons{};  // 1 while held; index = control code (128-135 unused)
};

} // namespace Brenmor::Input
