/*
 * Turns raw joystick axes into control values, finds which axis a player moved, and keeps the list
 * of user-defined device configurations. A calibration compares a rest state with a later one
 * through CompareAxis, then passes the axis and filter it proposes to CreateAxis on a
 * configuration of the list. The list owns its configurations and finds them by device identifier.
 * Loading from a file goes through LoadFromText, which builds a whole new list before it replaces
 * the old one, so a failed load changes nothing.
 */
#include "platform/input/InputDeviceConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/files/DiskFile.h"
#include "platform/lua/LuaSandbox.h"

namespace Brenmor::Input {

const char* GetDirectInputStateName(int iAxis)
{
    // The order must match DirectInputState, as the axis value is the index. DI_AXIS_NONE is 32,
    // so it falls outside the table and gives "NONE".
    static const char* const s_apNames[] = {"X", "Y", "Z", "RX", "RY", "RZ", "SLIDER0", "SLIDER1"};
    return (iAxis >= 0 && iAxis < 8) ? s_apNames[iAxis] : "NONE";
}

const char* GetFilterTypeName(int iFilter)
{
    // Indexed by FilterType, so a new filter needs a name at the same position and a wider range
    // check below.
    static const char* const s_apNames[] = {"NONE", "CENTERED", "POSITIVE", "INVERTED"};
    return (iFilter >= 0 && iFilter < 4) ? s_apNames[iFilter] : "UNKNOWN";
}

// --- configuration ----------------------------------------------------------------------------

void InputDeviceConfig::Reset()
{
    m_aGuids.clear();
    m_aAxes.clear();
}

void InputDeviceConfig::InitFromConfig(const InputDeviceConfig& other)
{
    m_aGuids = other.m_aGuids;
    m_aAxes = other.m_aAxes;
}

bool InputDeviceConfig::AddGuid(uint32_t uGuid)
{
    // Tested before the size limit, so an identifier already listed succeeds even when the list is
    // full.
    if (HasGuid(uGuid))
        return true;
    if (m_aGuids.size() >= kMaxGuids)
        return false;
    m_aGuids.push_back(uGuid);
    return true;
}

bool InputDeviceConfig::HasGuid(uint32_t uGuid) const
{
    return std::find(m_aGuids.begin(), m_aGuids.end(), uGuid) != m_aGuids.end();
}

bool InputDeviceConfig::CreateAxis(int iControlId, int iDIAxis, int iFilter)
{
    // DI_AXIS_NONE lies above DI_AXIS_SLIDER1 and is refused here, so a stored axis always names a
    // real one.
    if (iControlId < 0 || iControlId >= kMaxControls || iDIAxis < DI_AXIS_X || iDIAxis > DI_AXIS_SLIDER1 ||
        iFilter < FILTER_NONE || iFilter > FILTER_INVERTED)
        return false;
    // One entry per control: a second call for the same control replaces its axis and filter in
    // place, which also works when the list is full. Two controls may still share one axis.
    for (InputDeviceAxis& axis : m_aAxes) {
        if (axis.iControlId == iControlId) {
            axis = InputDeviceAxis{iControlId, iDIAxis, iFilter};
            return true;
        }
    }
    if (m_aAxes.size() >= kMaxAxes)
        return false;
    m_aAxes.push_back(InputDeviceAxis{iControlId, iDIAxis, iFilter});
    return true;
}

int32_t InputDeviceConfig::ApplyFilter(int iFilter, int32_t iRaw)
{
    // Clamping first keeps the sums below within 0 to twice kEventScale, so the halved results
    // stay in 0..kEventScale.
    iRaw = std::clamp<int32_t>(iRaw, -kEventScale, kEventScale);
    switch (iFilter) {
    // With a full scale of 32768, a pedal resting at -32768 gives 0, half way (0) gives 16384 and
    // fully pressed gives 32768. The inverted filter mirrors this: 32768 at rest gives 0. The
    // other filters keep the sign.
    case FILTER_POSITIVE: return (iRaw + kEventScale) / 2;
    case FILTER_INVERTED: return (kEventScale - iRaw) / 2;
    default: return iRaw;
    }
}

// --- state comparison ----------------------------------------------------------------------------

void DIStateDiffResult::Reset()
{
    m_iAxis = DI_AXIS_NONE;
    m_iFilter = FILTER_NONE;
    m_iInitial = 0;
    m_iMax = 0;
}

void DIStateDiffResult::IgnoreDIAxis(int iAxis, bool bIgnore)
{
    if (iAxis >= 0 && iAxis < static_cast<int>(m_abIgnored.size()))
        m_abIgnored[iAxis] = bIgnore;
}

// Looks at every axis, including those set aside with IgnoreDIAxis, and at the buttons, where one
// difference is enough.
bool DIStateDiffResult::Compare(const JoystickState& reference, const JoystickState& current) const
{
    for (size_t i = 0; i < reference.aAxes.size(); ++i) {
        if (std::abs(current.aAxes[i] - reference.aAxes[i]) >= kThreshold)
            return true;
    }
    return reference.aButtons != current.aButtons;
}

void DIStateDiffResult::CompareAxis(const JoystickState& reference, const JoystickState& current)
{
    // Clears the last result only; the ignored axes stay set aside until ResetIgnoredAxes or
    // IgnoreDIAxis changes them.
    Reset();
    // One below the threshold, so that the strict comparison accepts a move of exactly kThreshold.
    // On equal moves the lower axis index wins.
    int32_t iBest = kThreshold - 1;
    for (int i = 0; i < static_cast<int>(reference.aAxes.size()); ++i) {
        if (m_abIgnored[i])
            continue;
        const int32_t iDelta = std::abs(current.aAxes[i] - reference.aAxes[i]);
        if (iDelta > iBest) {
            iBest = iDelta;
            m_iAxis = i;
        }
    }
    // No axis moved far enough: the result stays at DI_AXIS_NONE with no filter and zero values.
    if (m_iAxis == DI_AXIS_NONE)
        return;
    // The rest position picks the filter. With a quarter scale of 8192, an axis resting at 300 is
    // centred; one going from -32768 to 0 is positive, and one going from 32767 to 0 is inverted.
    // The second value is the current reading, not a peak kept over several calls.
    m_iInitial = reference.aAxes[m_iAxis];
    m_iMax = current.aAxes[m_iAxis];
    // An axis resting near its middle is a wheel; one resting at an end is a pedal.
    if (std::abs(m_iInitial) < kEventScale / 4)
        m_iFilter = FILTER_CENTERED;
    else
        m_iFilter = m_iMax > m_iInitial ? FILTER_POSITIVE : FILTER_INVERTED;
}

// --- the driver's list ------------------------------------------------------------------------------

InputDeviceConfig* UserInputDeviceConfigs::CreateUserDefinedInputDeviceConfig()
{
    if (m_apConfigs.size() >= kMaxConfigs) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Input::UserInputDeviceConfigs::CreateUserDefinedInputDeviceConfig",
                   "The user device configurations are full (%d); no new configuration is made",
                   static_cast<int>(kMaxConfigs));
        return nullptr;
    }
    // Each configuration is allocated on its own, so pointers handed out earlier stay valid when
    // the vector grows. They end when the configuration is destroyed, the list is cleared or a
    // load replaces it.
    m_apConfigs.push_back(std::make_unique<InputDeviceConfig>());
    return m_apConfigs.back().get();
}

int UserInputDeviceConfigs::DestroyUserDefinedInputDeviceConfig(uint32_t uGuid)
{
    const size_t uBefore = m_apConfigs.size();
    // A configuration may list several devices; it goes as a whole when one of them matches, so
    // the others lose it too.
    m_apConfigs.erase(std::remove_if(m_apConfigs.begin(), m_apConfigs.end(),
                                     [uGuid](const std::unique_ptr<InputDeviceConfig>& p) { return p->HasGuid(uGuid); }),
                      m_apConfigs.end());
    return static_cast<int>(uBefore - m_apConfigs.size());
}

InputDeviceConfig* UserInputDeviceConfigs::FindUserDefinedInputDeviceConfigForGUID(uint32_t uGuid) const
{
    // The first match in list order wins when several configurations name the same device.
    for (const std::unique_ptr<InputDeviceConfig>& pConfig : m_apConfigs) {
        if (pConfig->HasGuid(uGuid))
            return pConfig.get();
    }
    return nullptr;
}

InputDeviceConfig* UserInputDeviceConfigs::GetUserDefinedInputDeviceConfigByIndex(int iIndex) const
{
    return (iIndex >= 0 && iIndex < static_cast<int>(m_apConfigs.size())) ? m_apConfigs[iIndex].get() : nullptr;
}

int UserInputDeviceConfigs::LoadFromFile(const std::string& sHostPath)
{
    std::string sText;
    std::error_code error;
    const auto uSize = std::filesystem::file_size(sHostPath, error);
    // A size that cannot be read is not refused here; the read below then decides and reports a
    // missing file.
    if (!error && uSize > kMaxFileSize) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: the user device file is %llu bytes, more than %u; it is ignored",
                sHostPath.c_str(), static_cast<unsigned long long>(uSize), static_cast<unsigned>(kMaxFileSize));
        return 0x10000;
    }
    if (!Core::DiskFile::ReadWhole(sHostPath, sText)) {
        QMU_LOG(Core::LOG_WARNING, 0, "%s: no user device file", sHostPath.c_str());
        return 0x10000;
    }
    return LoadFromText(sText, sHostPath);
}

namespace {

// An integer in [iMin, iMax] held by a Lua number, else false.
bool ReadInteger(const Core::LuaObject& value, double dMin, double dMax, int64_t& iOut)
{
    if (!value.IsNumber())
        return false;
    const double d = value.GetNumber();
    // The range is checked before the cast because converting a double that does not fit the
    // integer type is undefined. A value such as 2.5 is refused rather than rounded.
    if (!std::isfinite(d) || d != std::floor(d) || d < dMin || d > dMax)
        return false;
    iOut = static_cast<int64_t>(d);
    return true;
}

} // namespace

int UserInputDeviceConfigs::LoadFromText(const std::string& sText, const std::string& sName)
{
    Core::LuaObject result;
    if (Core::LuaSandbox::Run(sText.data(), sText.size(), sName.c_str(), result) != 0)
        return 0x10000; // the sandbox logged the error with its line
    // The table is taken by name from what the chunk left behind, so a chunk that runs without
    // error but does not set it is refused.
    const Core::LuaObject table = result.GetByName("UserInputDeviceConfig");
    if (!table.IsTable()) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: no UserInputDeviceConfig table", sName.c_str());
        return 0x10000;
    }
    // Filled apart from the live list, which is only replaced at the end.
    std::vector<std::unique_ptr<InputDeviceConfig>> apLoaded;
    // Indices may have holes (a configuration the writer did not get), so every index is
    // looked at, up to the list's limit.
    for (int i = 1; i <= static_cast<int>(kMaxConfigs); ++i) {
        const Core::LuaObject entry = table.GetByIndex(i);
        // Holes are closed up: entries 1 and 3 of the file become indices 0 and 1 of the list.
        if (entry.IsNil())
            continue;
        if (!entry.IsTable()) {
            QMU_LOG(Core::LOG_WARNING, 0, "%s: entry %d is not a table; skipped", sName.c_str(), i);
            continue;
        }
        auto pConfig = std::make_unique<InputDeviceConfig>();
        const Core::LuaObject guids = entry.GetByName("GUID");
        for (int j = 1; guids.IsTable() && j <= static_cast<int>(InputDeviceConfig::kMaxGuids); ++j) {
            const Core::LuaObject guid = guids.GetByIndex(j);
            // Unlike the outer list, the identifiers end at the first missing index. A bad value
            // is only skipped, and reading goes on with the next one.
            if (guid.IsNil())
                break;
            int64_t iGuid = 0;
            if (ReadInteger(guid, 0, 4294967295.0, iGuid))
                pConfig->AddGuid(static_cast<uint32_t>(iGuid));
            else
                QMU_LOG(Core::LOG_WARNING, 0, "%s: entry %d GUID %d is not a 32-bit number; skipped", sName.c_str(), i, j);
        }
        const Core::LuaObject axes = entry.GetByName("Axis");
        for (int k = 1; axes.IsTable() && k <= static_cast<int>(InputDeviceConfig::kMaxAxes); ++k) {
            const Core::LuaObject axis = axes.GetByIndex(k);
            if (axis.IsNil())
                break;
            int64_t iControl = 0, iDIAxis = 0, iFilter = 0;
            // The checks run left to right and stop at the first failure, so fields are read only
            // from a table. The ranges match those of CreateAxis, and the values fit an int when
            // cast.
            const bool bGood = axis.IsTable() && ReadInteger(axis.GetByName("ControlId"), 0, kMaxControls - 1, iControl) &&
                               ReadInteger(axis.GetByName("DIAxis"), DI_AXIS_X, DI_AXIS_SLIDER1, iDIAxis) &&
                               ReadInteger(axis.GetByName("Filter"), FILTER_NONE, FILTER_INVERTED, iFilter);
            if (!bGood || !pConfig->CreateAxis(static_cast<int>(iControl), static_cast<int>(iDIAxis),
                                               static_cast<int>(iFilter)))
                QMU_LOG(Core::LOG_WARNING, 0, "%s: entry %d axis %d is not valid; skipped", sName.c_str(), i, k);
        }
        // Kept even if each of its identifiers or axes was skipped, so the entry still counts in
        // the list.
        apLoaded.push_back(std::move(pConfig));
    }
    // Looks only at the first index past the limit, so entries beyond a hole at that index go
    // unreported.
    if (!table.GetByIndex(static_cast<int>(kMaxConfigs) + 1).IsNil())
        QMU_LOG(Core::LOG_WARNING, 0, "%s: more than %d configurations; the others are ignored", sName.c_str(),
                static_cast<int>(kMaxConfigs));
    // Destroys the previous configurations, so pointers obtained from the list before the load
    // must not be used afterwards.
    m_apConfigs = std::move(apLoaded);
    return 0;
}

} // namespace Brenmor::Input
