#pragma once
// User-defined device configurations of the input driver (built by the steering-wheel
// calibration, saved by the game to the user's "UserInputDeviceConfig.lua" and read back
// at start-up), and the comparison of two joystick states that finds which axis a player
// moved.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputTypes.h"

namespace Brenmor::Input {

// Axes of a joystick state (JoystickState::aAxes index); DI_AXIS_NONE means none.
enum DirectInputState : int {
    DI_AXIS_X = 0,
    DI_AXIS_Y = 1,
    DI_AXIS_Z = 2,
    DI_AXIS_RX = 3,
    DI_AXIS_RY = 4,
    DI_AXIS_RZ = 5,
    DI_AXIS_SLIDER0 = 6,
    DI_AXIS_SLIDER1 = 7,
    DI_AXIS_NONE = 32,
};
const char* GetDirectInputStateName(int iAxis);

// How an axis's raw value becomes a control value.
enum FilterType : int {
    FILTER_NONE = 0,
    FILTER_CENTERED = 1,  // rests in the middle, both directions used (steering)
    FILTER_POSITIVE = 2,  // rests low, pressing raises it
    FILTER_INVERTED = 3,  // rests high, pressing lowers it
};
const char* GetFilterTypeName(int iFilter);

struct InputDeviceAxis {
    int iControlId = 0;             // wheel control the axis drives (128 steering, 130-132 pedals)
    int iDIAxis = DI_AXIS_NONE;     // DirectInputState
    int iFilter = FILTER_NONE;      // FilterType
};

class InputDeviceConfig {
public:
    static constexpr size_t kMaxGuids = 16;
    static constexpr size_t kMaxAxes = 32;

    void Reset();
    void InitFromConfig(const InputDeviceConfig& other);
    // Appends a device identifier (once). False when the list is full.
    bool AddGuid(uint32_t uGuid);
    bool HasGuid(uint32_t uGuid) const;
    // Adds an axis or replaces the one of the same control. False when full or invalid.
    bool CreateAxis(int iControlId, int iDIAxis, int iFilter);
    const std::vector<uint32_t>& GetGuids() const { return m_aGuids; }
    const std::vector<InputDeviceAxis>& GetAxes() const { return m_aAxes; }

    // The control value an axis gives for a raw value (event units).
    static int32_t ApplyFilter(int iFilter, int32_t iRaw);

private:
    std::vector<uint32_t> m_aGuids;
    std::vector<InputDeviceAxis> m_aAxes;
};

// Compares joystick states. Compare: did anything move? CompareAxis: which axis moved
// most between a reference and now (ignoring axes set aside), with the filter that suits
// its motion and the values it moved between. A move counts from kThreshold on.
class DIStateDiffResult {
public:
    static constexpr int32_t kThreshold = 4096; // event units, 1/8 of full scale

    void Reset();
    void ResetIgnoredAxes() { m_abIgnored.fill(false); }
    void IgnoreDIAxis(int iAxis, bool bIgnore);
    bool Compare(const JoystickState& reference, const JoystickState& current) const;
    void CompareAxis(const JoystickState& reference, const JoystickState& current);

    int GetMostChangedAxis() const { return m_iAxis; }
    int GetProposedFilter() const { return m_iFilter; }
    int32_t GetInputInitialValue() const { return m_iInitial; }
    int32_t GetInputMaxValue() const { return m_iMax; }

private:
    std::array<bool, 8> m_abIgnored{};
    int m_iAxis = DI_AXIS_NONE;
    int m_iFilter = FILTER_NONE;
    int32_t m_iInitial = 0;
    int32_t m_iMax = 0;
};

// The driver's list of user-defined configurations.
class UserInputDeviceConfigs {
public:
    static constexpr size_t kMaxConfigs = 64;
    // Larger device files are refused: a file of 64 configurations is a few dozen kilobytes.
    static constexpr size_t kMaxFileSize = 1u << 20; // bytes

    // A new empty configuration at the end of the list; null (logged) when the list is full.
    InputDeviceConfig* CreateUserDefinedInputDeviceConfig();
    // Removes the configurations that apply to the device. Returns how many went.
    int DestroyUserDefinedInputDeviceConfig(uint32_t uGuid);
    InputDeviceConfig* FindUserDefinedInputDeviceConfigForGUID(uint32_t uGuid) const;
    int GetUserDefinedInputDeviceConfigCount() const { return static_cast<int>(m_apConfigs.size()); }
    InputDeviceConfig* GetUserDefinedInputDeviceConfigByIndex(int iIndex) const;
    void Clear() { m_apConfigs.clear(); }

    // Reads the user's device file (a Lua chunk setting the global table
    // "UserInputDeviceConfig", run in the sandbox: a file that calls what the sandbox does
    // not offer, os, io, load, require, dofile, debug..., fails and is refused) and
    // replaces the list with the table it leaves. Entries with bad values are logged and
    // skipped. 0, or 0x10000 when the file is missing, too large, or does not run (the
    // list is then unchanged).
    int LoadFromFile(const std::string& sHostPath);
    int LoadFromText(const std::string& sText, const std::string& sName);

private:
    std::vector<std::unique_ptr<InputDeviceConfig>> m_apConfigs;
};

} // namespace Brenmor::Input
