/*
 * Checks the input driver's device handling without any hardware: controllers are added by hand
 * and joystick states are filled in directly. The tests follow a user's device set-up from
 * spotting the axis that moved, through a config that ties GUIDs and axes to control codes, to
 * reading such configs from Lua text. Force feedback and wheel type changes are checked on the
 * driver itself. Tests that read Lua reset the shared LuaScript before and after, so no script
 * state passes from one to another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/input/InputDriver.h"
#include "platform/lua/LuaScript.h"

using namespace Brenmor::Input;

// Compares a resting state with a current one, as when a user is asked to move a control. The
// resting value decides the proposed filter: 0 gives centered, 32768 inverted and -32768 positive.
TEST(DIStateDiffResult, FindsTheAxisThatMovedMost)
{
    struct Case {
        int iAxis;
        int32_t iFrom, iTo;
        int iExpectedAxis;
        int iExpectedFilter;
    };
    const Case aCases[] = {
        {DI_AXIS_X, 0, -20000, DI_AXIS_X, FILTER_CENTERED},            // a wheel turned left
        {DI_AXIS_Z, 32768, -32768, DI_AXIS_Z, FILTER_INVERTED},         // a pedal resting high
        {DI_AXIS_RZ, -32768, 30000, DI_AXIS_RZ, FILTER_POSITIVE},       // a pedal resting low
        {DI_AXIS_Y, 0, 3000, DI_AXIS_NONE, FILTER_NONE},                // below the threshold
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.iAxis);
        JoystickState reference, current;
        reference.aAxes[c.iAxis] = c.iFrom;
        current.aAxes[c.iAxis] = c.iTo;
        // A move of 1000 on another axis must neither win over the real one nor be reported when
        // it is the largest left, as happens once the real axis is ignored below. In the last case
        // even 3000 is too little.
        current.aAxes[DI_AXIS_SLIDER1] = 1000; // small noise elsewhere
        DIStateDiffResult diff;
        diff.CompareAxis(reference, current);
        EXPECT_EQ(diff.GetMostChangedAxis(), c.iExpectedAxis);
        EXPECT_EQ(diff.GetProposedFilter(), c.iExpectedFilter);
        // The start and end values are checked just where an axis was found; they are the raw
        // readings, before any filter.
        if (c.iExpectedAxis != DI_AXIS_NONE) {
            EXPECT_EQ(diff.GetInputInitialValue(), c.iFrom);
            EXPECT_EQ(diff.GetInputMaxValue(), c.iTo);
            EXPECT_TRUE(diff.Compare(reference, current));
            diff.IgnoreDIAxis(c.iAxis, true); // a detected axis is not found again
            diff.CompareAxis(reference, current);
            EXPECT_EQ(diff.GetMostChangedAxis(), DI_AXIS_NONE);
        }
    }
    JoystickState a, b;
    b.aButtons[3] = 1;
    // A pressed button counts as a difference even when no axis moved.
    EXPECT_TRUE(DIStateDiffResult().Compare(a, b));
    EXPECT_FALSE(DIStateDiffResult().Compare(a, a));
}

// Takes one config through its life in the driver: created, filled, found by GUID, backed up,
// emptied, restored and destroyed.
TEST(UserInputDeviceConfigs, CreateFindDestroy)
{
    InputDriver driver;
    InputDeviceConfig* pConfig = driver.CreateUserDefinedInputDeviceConfig();
    ASSERT_NE(pConfig, nullptr);
    pConfig->AddGuid(42);
    EXPECT_TRUE(pConfig->CreateAxis(128, DI_AXIS_X, FILTER_CENTERED));
    // The control code is the key: a second axis for 128 takes the place of the first, so one
    // entry remains and it uses Y.
    EXPECT_TRUE(pConfig->CreateAxis(128, DI_AXIS_Y, FILTER_CENTERED)); // replaces
    // 12 lies past the last axis, slider 1 (7), so nothing is added.
    EXPECT_FALSE(pConfig->CreateAxis(130, 12, FILTER_POSITIVE));
    EXPECT_EQ(pConfig->GetAxes().size(), 1u);
    EXPECT_EQ(pConfig->GetAxes()[0].iDIAxis, DI_AXIS_Y);
    EXPECT_EQ(driver.FindUserDefinedInputDeviceConfigForGUID(42), pConfig);

    InputDeviceConfig backup;
    // The backup is a copy of its own, so Reset on the original does not empty it.
    backup.InitFromConfig(*pConfig);
    pConfig->Reset();
    EXPECT_TRUE(pConfig->GetGuids().empty());
    pConfig->InitFromConfig(backup);
    EXPECT_EQ(pConfig->GetAxes().size(), 1u);

    // This works because the restore also brought back GUID 42, which Reset had removed.
    EXPECT_EQ(driver.DestroyUserDefinedInputDeviceConfig(42), 1);
    EXPECT_EQ(driver.GetUserDefinedInputDeviceConfigCount(), 0);
    // The same raw reading of -32768 becomes 0 with the positive filter and 32768 with the
    // inverted one, while the centered filter keeps the sign.
    EXPECT_EQ(InputDeviceConfig::ApplyFilter(FILTER_POSITIVE, -32768), 0);
    EXPECT_EQ(InputDeviceConfig::ApplyFilter(FILTER_INVERTED, -32768), 32768);
    EXPECT_EQ(InputDeviceConfig::ApplyFilter(FILTER_CENTERED, -100), -100);

    const int iSlot = driver.AddController(DEVICE_FAMILY_STEERING_WHEEL, "Wheel", 7);
    const int iOther = driver.AddController(DEVICE_FAMILY_STEERING_WHEEL, "Pedals", 9);
    // Two controllers of the same family must still be told apart, since configs are looked up by
    // GUID.
    EXPECT_NE(driver.GetControllerInfo(iSlot)->uGuid, driver.GetControllerInfo(iOther)->uGuid);
}

// A bad value costs just itself: the valid GUIDs and axes around it are kept and a warning names
// its place. A file that cannot be used as a whole returns an error instead.
TEST(UserInputDeviceConfigs, ReadsTheUserFileAndSkipsBadValues)
{
    Brenmor::Core::LuaScript::ResetInstance();
    Brenmor::Core::LogCapture log;
    InputDriver driver;
    const std::string sFolder = std::string(QOR_SOURCE_DIR) + "/tests/fixtures/input/";
    ASSERT_EQ(driver.LoadFromFile(sFolder + "user_device_config_holes.lua"), 0);
    ASSERT_EQ(driver.GetUserDefinedInputDeviceConfigCount(), 2);
    const InputDeviceConfig* pFirst = driver.GetUserDefinedInputDeviceConfigByIndex(0);
    EXPECT_EQ(pFirst->GetGuids(), (std::vector<uint32_t>{1370939399u, 1370939400u}));
    ASSERT_EQ(pFirst->GetAxes().size(), 2u);
    // Kept axes close up: axis 3 of this entry was skipped, yet the two good ones sit at indexes 0
    // and 1.
    EXPECT_EQ(pFirst->GetAxes()[1].iControlId, 130);
    EXPECT_EQ(pFirst->GetAxes()[1].iDIAxis, DI_AXIS_Z);
    EXPECT_EQ(pFirst->GetAxes()[1].iFilter, FILTER_INVERTED);
    const InputDeviceConfig* pSecond = driver.GetUserDefinedInputDeviceConfigByIndex(1);
    EXPECT_EQ(pSecond->GetGuids(), std::vector<uint32_t>{7u});
    EXPECT_TRUE(pSecond->GetAxes().empty());
    EXPECT_TRUE(log.Contains("entry 1 axis 3 is not valid", Brenmor::Core::LOG_WARNING));
    // Warnings use the entry's place in the Lua table, counted from 1, while configs are indexed
    // from 0 without gaps. That is how entry 3 can be named when there are two configs.
    EXPECT_TRUE(log.Contains("entry 3 GUID 2", Brenmor::Core::LOG_WARNING));

    // A file that does not run changes nothing.
    EXPECT_NE(driver.LoadFromFile(sFolder + "user_device_config_syntax_error.lua"), 0);
    EXPECT_NE(driver.LoadFromFile(sFolder + "no_such_file.lua"), 0);
    // This text runs as Lua, but the value is a number where a table of entries is needed, so it
    // is refused as well.
    EXPECT_NE(driver.LoadFromText("UserInputDeviceConfig = 5", "inline"), 0);
    // The two configs from the first file are still there, so a failed load does not clear the
    // list before it gives up.
    EXPECT_EQ(driver.GetUserDefinedInputDeviceConfigCount(), 2);
    Brenmor::Core::LuaScript::ResetInstance();
}

TEST(InputDriver, ForceFeedbackAndWheelType)
{
    InputDriver driver;
    const int iPad = driver.AddController(DEVICE_FAMILY_PAD, "Pad");
    const int iWheel = driver.AddController(DEVICE_FAMILY_STEERING_WHEEL, "Wheel", 7);
    // A wheel is connected, but a device counts for force feedback only once EnableForceFeedback
    // has been called for it.
    EXPECT_EQ(driver.FindForceFeedbackDevice(), -1);
    EXPECT_EQ(driver.GetForceFeedback(iPad), nullptr);
    ForceFeedbackRecord* pRecord = driver.EnableForceFeedback(iWheel);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(driver.FindForceFeedbackDevice(), iWheel);
    pRecord->fGain = 0.5f;
    // 3 x 0.5 = 1.5, which is cut to 1. Clamping before the gain would give 0.5 instead.
    pRecord->SetEffect(1, 3.f);  // clamped after the gain
    // -0.5 x 0.5 = -0.25: the sign is kept and the value is within range, so nothing is cut.
    pRecord->SetEffect(3, -0.5f);
    pRecord->SetEffect(9, 1.f);  // ignored
    EXPECT_FLOAT_EQ(pRecord->afEffects[1], 1.f);
    EXPECT_FLOAT_EQ(pRecord->afEffects[3], -0.25f);
    EXPECT_TRUE(pRecord->bChanged);
    // Removing the controller also ends its force feedback, so pRecord is not used after this
    // line.
    driver.RemoveController(iWheel);
    EXPECT_EQ(driver.FindForceFeedbackDevice(), -1);

    std::vector<std::pair<int, int>> aChanges;
    // The callback stays registered until its handle is removed. It captures aChanges by
    // reference, so the list must exist for as long as the driver can call it.
    const int iHandle = driver.AddWheelTypeChangedCallback([&](int iSlot, int iType) { aChanges.emplace_back(iSlot, iType); });
    driver.AddController(DEVICE_FAMILY_STEERING_WHEEL, "Wheel", 7);
    driver.SetWheelType(2);
    driver.SetWheelType(2); // no change, no call
    driver.RemoveWheelTypeChangedCallback(iHandle);
    driver.SetWheelType(3);
    // One entry from three SetWheelType calls: the repeated 2 changes nothing, and the 3 comes
    // after the callback was removed. The 7 is the number the wheel was added with.
    EXPECT_EQ(aChanges, (std::vector<std::pair<int, int>>{{7, 2}}));
    EXPECT_EQ(driver.GetWheelType(), 3);
}

TEST(UserInputDeviceConfigs, EachAxisAndGuidIsCheckedAtBothEndsOfItsRange)
{
    // One axis and one GUID per case: control codes 0..255, axes X (0) to slider 1 (7),
    // filters none (0) to inverted (3), GUIDs any 32-bit number.
    struct Case {
        const char* pAxis;
        const char* pGuid;
        bool bAxisTaken;
        bool bGuidTaken;
    };
    // The axis and the GUID of a case are judged separately, so one can be kept while the other is
    // skipped. In Lua 1/0 is infinity and 0/0 is not a number, and neither fits a GUID. Quoted
    // numbers are refused too, although Lua could convert them, and so is an axis without a
    // ControlId.
    const Case cases[] = {
        {"ControlId = 0, DIAxis = 0, Filter = 0", "0", true, true},
        {"ControlId = 255, DIAxis = 7, Filter = 3", "4294967295", true, true},
        {"ControlId = 256, DIAxis = 0, Filter = 0", "4294967296", false, false},
        {"ControlId = -1, DIAxis = 0, Filter = 0", "-1", false, false},
        {"ControlId = 1.5, DIAxis = 0, Filter = 0", "0.5", false, false},
        {"ControlId = 128, DIAxis = 8, Filter = 0", "1/0", false, false},
        {"ControlId = 128, DIAxis = -1, Filter = 0", "0/0", false, false},
        {"ControlId = 128, DIAxis = 0, Filter = 4", "'7'", false, false},
        {"ControlId = 128, DIAxis = 0, Filter = -1", "7", false, true},
        {"ControlId = '128', DIAxis = 0, Filter = 0", "7", false, true},
        {"DIAxis = 0, Filter = 0", "7", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pAxis);
        Brenmor::Core::LuaScript::ResetInstance();
        Brenmor::Core::LogCapture log;
        UserInputDeviceConfigs configs;
        const std::string sText = std::string("UserInputDeviceConfig = { { GUID = { ") + c.pGuid + " }, Axis = { { " +
                                  c.pAxis + " } } } }";
        // Skipped values do not make the load fail: the result is 0 and the entry still gives one
        // config, even if both of its lists end up empty.
        ASSERT_EQ(configs.LoadFromText(sText, "inline"), 0);
        ASSERT_EQ(configs.GetUserDefinedInputDeviceConfigCount(), 1);
        const InputDeviceConfig* pConfig = configs.GetUserDefinedInputDeviceConfigByIndex(0);
        EXPECT_EQ(pConfig->GetAxes().size(), c.bAxisTaken ? 1u : 0u);
        EXPECT_EQ(pConfig->GetGuids().size(), c.bGuidTaken ? 1u : 0u);
        EXPECT_EQ(log.Contains("inline: entry 1 axis 1 is not valid; skipped", Brenmor::Core::LOG_WARNING),
                  !c.bAxisTaken);
        EXPECT_EQ(log.Contains("inline: entry 1 GUID 1 is not a 32-bit number; skipped", Brenmor::Core::LOG_WARNING),
                  !c.bGuidTaken);
        // Each refused value gives exactly one warning, so a case that loses both its axis and its
        // GUID must log two.
        EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING), (c.bAxisTaken ? 0u : 1u) + (c.bGuidTaken ? 0u : 1u));
    }
    Brenmor::Core::LuaScript::ResetInstance();
    // the accepted edges are kept as given
    UserInputDeviceConfigs configs;
    // The loop above compares counts alone; this load checks that the highest accepted values
    // arrive unchanged, such as 4294967295 without turning negative or being cut.
    ASSERT_EQ(configs.LoadFromText("UserInputDeviceConfig = { { GUID = { 4294967295 }, Axis = { "
                                   "{ ControlId = 255, DIAxis = 7, Filter = 3 } } } }",
                                   "edges"),
              0);
    const InputDeviceConfig* pConfig = configs.GetUserDefinedInputDeviceConfigByIndex(0);
    ASSERT_NE(pConfig, nullptr);
    EXPECT_EQ(pConfig->GetGuids(), std::vector<uint32_t>{4294967295u});
    ASSERT_EQ(pConfig->GetAxes().size(), 1u);
    EXPECT_EQ(pConfig->GetAxes()[0].iControlId, 255);
    EXPECT_EQ(pConfig->GetAxes()[0].iDIAxis, 7);
    EXPECT_EQ(pConfig->GetAxes()[0].iFilter, 3);
    Brenmor::Core::LuaScript::ResetInstance();
}
