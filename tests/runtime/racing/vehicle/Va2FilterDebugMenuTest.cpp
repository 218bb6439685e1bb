// The input filters' and the force feedback's tuning in the debug menu: each item sits at
// its path with its range and step, edits the live value, and goes with its owner.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug/MenuDebug.h"
#include "platform/input/InputManager.h"
#include "runtime/racing/vehicle/Va2ForceFeedback.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"

using namespace Brenmor;
using Core::MenuDebug;
using Core::MenuDebugEntry;

namespace {

// Registers real filters and a force feedback object in the debug menu, then finds items by path
// and checks that an edit lands in the live object. The menu is shared static state, so each test
// opens a MenuScope first to start from an empty one and leave it empty. Owners are declared after
// that scope and so are destroyed before its final reset. The lifetime checks destroy owners by
// hand and look at what the menu still finds.
class MenuScope {
public:
    MenuScope() { MenuDebug::Reset(); }
    ~MenuScope() { MenuDebug::Reset(); }
};

// Gives null when no item sits at the path; tests rely on this both to prove presence and to prove
// absence.
MenuDebugEntry* Item(const char* pDevice, const char* pGroup, const char* pName)
{
    return MenuDebug::FindEntry({"QOR", "DeviceFiltering", pDevice, pGroup, pName});
}

} // namespace

TEST(Va2FilterDebugMenu, EachDeviceShowsItsItemsWithTheirRanges)
{
    MenuScope menu;
    Va2PadInputFilter pad;
    Va2KeyboardInputFilter keyboard;
    Va2WheelInputFilter wheel;
    pad.AddDebugMenu();
    keyboard.AddDebugMenu();
    wheel.AddDebugMenu();
    struct Case {
        const char* pDevice;
        const char* pGroup;
        const char* pName;
        float fMin, fMax, fStep;
        // A callable rather than a field pointer, because some values are public fields and others
        // are reached through getters. The lambdas capture the filters by reference, so the
        // filters must outlive the table.
        std::function<float()> read; // the filter value the item edits
    };
    // Only the listed rows are checked and nothing counts the children here, so a new filter item
    // needs its own row to be covered.
    const Case cases[] = {
        {"Pad", "Steering", "Speed limit increase", 0.f, 20.f, 0.1f, [&] { return pad.m_fSteerSpeedLimitIncrease; }},
        {"Pad", "Steering", "Speed limit decrease", 0.f, 20.f, 0.1f, [&] { return pad.m_fSteerSpeedLimitDecrease; }},
        {"Pad", "Steering", "CounterSteer speed limit", 0.f, 20.f, 0.1f, [&] { return pad.m_fCounterSteerSpeedLimit; }},
        {"Pad", "Steering", "Damping", 0.f, 20.f, 0.1f, [&] { return pad.m_fDamping; }},
        {"Pad", "Steering", "Dead zone", 0.f, 99.f, 0.2f, [&] { return pad.GetDeadZone(); }},
        {"Pad", "Steering", "Sensitivity", 0.f, 1.f, 0.05f, [&] { return pad.GetSteerSensitivity(); }},
        {"Pad", "Acceleration", "Sensitivity", 0.5f, 3.f, 0.1f, [&] { return pad.GetAccSensitivity(); }},
        {"Pad", "Acceleration", "Dead zone", 0.f, 99.f, 0.2f, [&] { return pad.GetAccDeadZone(); }},
        {"Pad", "Brake", "Sensitivity", 0.5f, 3.f, 0.1f, [&] { return pad.GetBrakeSensitivity(); }},
        {"Pad", "Brake", "Dead zone", 0.f, 99.f, 0.2f, [&] { return pad.GetBrakeDeadZone(); }},
        {"Keyboard", "Steering", "Speed limit increase", 0.f, 20.f, 0.1f,
         [&] { return keyboard.m_fSteerSpeedLimitIncrease; }},
        {"Keyboard", "Steering", "Damping", 0.f, 20.f, 0.1f, [&] { return keyboard.m_fDamping; }},
        {"Keyboard", "Steering", "Sensitivity", 0.f, 1.f, 0.05f, [&] { return keyboard.GetSteerSensitivity(); }},
        {"Keyboard", "Acceleration", "Speed limit increase", 0.5f, 3.f, 0.1f,
         [&] { return keyboard.m_fAccSpeedLimitIncrease; }},
        {"Keyboard", "Brake", "Speed limit increase", 0.5f, 3.f, 0.1f,
         [&] { return keyboard.m_fBrakeSpeedLimitIncrease; }},
        {"Steering Wheel", "Steering", "Sensitivity", 0.f, 1.f, 0.05f, [&] { return wheel.GetSteerSensitivity(); }},
        {"Steering Wheel", "Steering", "Dead zone", 0.f, 99.f, 0.2f, [&] { return wheel.GetDeadZone(); }},
        {"Steering Wheel", "Acceleration", "Sensitivity", 0.5f, 3.f, 0.1f, [&] { return wheel.GetAccSensitivity(); }},
        {"Steering Wheel", "Brake", "Dead zone", 0.f, 99.f, 0.2f, [&] { return wheel.GetBrakeDeadZone(); }},
    };
    for (const Case& c : cases) {
        const std::string sPath = std::string(c.pDevice) + "/" + c.pGroup + "/" + c.pName;
        MenuDebugEntry* pEntry = Item(c.pDevice, c.pGroup, c.pName);
        // Stops the test before the null entry would be dereferenced below; the path in the
        // message tells which row failed.
        ASSERT_NE(pEntry, nullptr) << sPath;
        EXPECT_FLOAT_EQ(pEntry->GetMin(), c.fMin) << sPath;
        EXPECT_FLOAT_EQ(pEntry->GetMax(), c.fMax) << sPath;
        EXPECT_FLOAT_EQ(pEntry->GetStep(), c.fStep) << sPath;
        // Two steps above the minimum lies inside every range in the table and differs from the
        // minimum: a dead zone gets 0.4, a pedal sensitivity 0.5 + 0.2 = 0.7, a steering
        // sensitivity 0.1.
        const float fTarget = c.fMin + 2.f * c.fStep;
        pEntry->SetFloat(fTarget);
        EXPECT_FLOAT_EQ(c.read(), fTarget) << sPath << " edits the filter";
    }
    // All three devices are registered by now, so a null here means the item itself is absent, not
    // that the menu is empty.
    EXPECT_EQ(Item("Keyboard", "Steering", "Dead zone"), nullptr) << "keys have no dead zone";
    EXPECT_EQ(Item("Steering Wheel", "Steering", "Damping"), nullptr) << "the wheel is not damped";
}

// Editing the steering sensitivity re-derives the curve exponent (1 gives a cube root),
// for the pad's direction keys as well.
TEST(Va2FilterDebugMenu, SteeringSensitivityReshapesTheCurve)
{
    MenuScope menu;
    Va2PadInputFilter pad;
    Va2KeyboardInputFilter keys;
    // The keys never register a menu of their own in this test, so their exponent can only change
    // through this link from the pad.
    pad.m_pDigitalSteering = &keys;
    pad.AddDebugMenu();
    // 1 is the top of the item's 0 to 1 range, so the edit must be accepted as given.
    ASSERT_TRUE(Item("Pad", "Steering", "Sensitivity")->SetFloat(1.f));
    EXPECT_FLOAT_EQ(pad.m_fSensitivityExponent, 1.f / 3.f);
    EXPECT_FLOAT_EQ(keys.m_fSensitivityExponent, 1.f / 3.f);
    // The cube root of 0.125 is 0.5; a linear curve would return 0.125 unchanged.
    EXPECT_FLOAT_EQ(pad.ApplySensitivity(0.125f), 0.5f);
}

// A filter takes its directory when it goes, unless a newer filter of the same device has
// bound the items since.
TEST(Va2FilterDebugMenu, ItemsGoWithTheFilterThatShowsThem)
{
    MenuScope menu;
    auto pOld = std::make_unique<Va2PadInputFilter>();
    pOld->AddDebugMenu();
    auto pNew = std::make_unique<Va2PadInputFilter>();
    // Registers the same paths a second time, which rebinds the existing pad items to the newer
    // filter.
    pNew->AddDebugMenu();
    auto pKeys = std::make_unique<Va2KeyboardInputFilter>();
    pKeys->AddDebugMenu();
    pOld.reset();
    MenuDebugEntry* pEntry = Item("Pad", "Steering", "Damping");
    ASSERT_NE(pEntry, nullptr) << "the newer pad filter still shows its items";
    // Compares addresses because both pad filters start with equal values, so reading the value
    // could not tell which one is bound.
    EXPECT_EQ(pEntry->GetFloatPointer(), &pNew->m_fDamping);
    // The current owner goes this time, so the whole Pad directory must disappear, not just its
    // items.
    pNew.reset();
    EXPECT_EQ(MenuDebug::FindEntry({"QOR", "DeviceFiltering", "Pad"}), nullptr);
    EXPECT_NE(MenuDebug::FindEntry({"QOR", "DeviceFiltering", "Keyboard"}), nullptr) << "other devices stay";
}

TEST(Va2ForceFeedbackDebugMenu, SevenItemsEditTheComputerAndGoWithIt)
{
    MenuScope menu;
    // The input manager is a shared instance as well; it is reset at both ends of the test so no
    // state carries over between tests.
    Input::InputManager::ResetInstance();
    auto pComputer = std::make_unique<Va2ForceFeedback>();
    InitForceFeedback(*pComputer);
    struct Case {
        const char* pName;
        // A pointer to member names the field without an object; the loop applies it to the live
        // computer.
        float Va2ForceFeedback::*pField;
    };
    const Case cases[] = {
        {"Spring Strength", &Va2ForceFeedback::m_fSpringStrength},
        {"Damping Friction Contribution", &Va2ForceFeedback::m_fDampingFrictionContribution},
        {"Damping LackOfGrip Contribution", &Va2ForceFeedback::m_fDampingLackOfGripContribution},
        {"WeightTransfer ConstantForce Strength", &Va2ForceFeedback::m_fWeightTransferConstantForceStrength},
        {"Bump ConstantForce Strength", &Va2ForceFeedback::m_fBumpConstantForceStrength},
        {"Bump Vibration Strength", &Va2ForceFeedback::m_fBumpVibrationStrength},
        {"EngineOscillations Contribution", &Va2ForceFeedback::m_fEngineOscillationsContribution},
    };
    const MenuDebugEntry* pDirectory = MenuDebug::FindEntry({"QOR", "DeviceFiltering", "FFB"});
    ASSERT_NE(pDirectory, nullptr);
    // With the lookups by name below, the equal count proves the directory holds these items and
    // no others.
    EXPECT_EQ(pDirectory->GetChildren().size(), std::size(cases));
    for (const Case& c : cases) {
        MenuDebugEntry* pEntry = MenuDebug::FindEntry({"QOR", "DeviceFiltering", "FFB", c.pName});
        ASSERT_NE(pEntry, nullptr) << c.pName;
        pEntry->SetFloat(0.25f);
        EXPECT_FLOAT_EQ((*pComputer).*c.pField, 0.25f) << c.pName;
    }
    // Destroyed by hand while the menu is still up, since the scope's own reset would empty the
    // menu and hide whether the owner removed its directory.
    pComputer.reset();
    EXPECT_EQ(MenuDebug::FindEntry({"QOR", "DeviceFiltering", "FFB"}), nullptr);
    Input::InputManager::ResetInstance();
}
