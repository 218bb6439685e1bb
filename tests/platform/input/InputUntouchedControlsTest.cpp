// Frames where no control is written: the input manager keeps last frame's binding values
// instead of evaluating every binding again. Each step below changes one thing between two
// updates (or nothing) and the event must read as the controls and bindings say: an edge
// lasts one frame, a new binding, a family restriction, a layer given to another player, a
// controller removed and a reset all show at the next update.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/input/InputManager.h"
#include "platform/input/QMUInputManager.h"

using namespace Brenmor::Input;

namespace {

constexpr uint32_t kHeld = 401;     // pad button 5, held
constexpr uint32_t kPress = 402;    // pad button 5, the frame it goes down
constexpr uint32_t kRelease = 403;  // pad button 5, the frame it comes up
constexpr uint32_t kLate = 404;     // pad button 6, bound during the run
constexpr int kButton = 5;
constexpr int kOtherButton = 6;

class InputUntouchedControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InputManager::ResetInstance();
        m_pManager = QMUInputManager::GetInstance();
        m_iPad = m_pManager->GetDriver().AddController(DEVICE_FAMILY_PAD, "Pad");
        ASSERT_GE(m_iPad, 0);
        ASSERT_EQ(m_pManager->BindEvent(kHeld, &g_oTriggerButtonDown, DEVICE_FAMILY_PAD, kButton, 0), 0);
        ASSERT_EQ(m_pManager->BindEvent(kPress, &g_oTriggerButtonPress, DEVICE_FAMILY_PAD, kButton, 0), 0);
        ASSERT_EQ(m_pManager->BindEvent(kRelease, &g_oTriggerButtonRelease, DEVICE_FAMILY_PAD, kButton, 0), 0);
        ASSERT_EQ(m_pManager->BindDevice(0, 0), 0);
    }
    void TearDown() override { InputManager::ResetInstance(); }

    QMUInputManager* m_pManager = nullptr;
    int m_iPad = -1;
};

} // namespace

TEST_F(InputUntouchedControlsTest, EventsFollowEveryChangeBetweenUpdates)
{
    InputDriver& driver = m_pManager->GetDriver();
    const int32_t kOn = kEventScale;
    struct Step {
        const char* pWhat;
        std::function<void()> fnChange; // done before the update
        int32_t iHeld, iPress, iRelease, iLate; // player 0's values after it
        int32_t iHeldPlayer1;
    };
    const std::vector<Step> kSteps = {
        {"nothing held", [] {}, 0, 0, 0, 0, 0},
        {"button goes down", [&] { driver.SetControlValue(m_iPad, kButton, kOn); }, kOn, kOn, 0, 0, 0},
        {"held, untouched: the press lasted one frame", [] {}, kOn, 0, 0, 0, 0},
        {"held, untouched again", [] {}, kOn, 0, 0, 0, 0},
        {"a binding made between updates", [&] {
             driver.SetControlValue(m_iPad, kOtherButton, kOn);
             m_pManager->Update();
             m_pManager->BindEvent(kLate, &g_oTriggerButtonDown, DEVICE_FAMILY_PAD, kOtherButton, 0);
         }, kOn, 0, 0, kOn, 0},
        {"the pad family restricted", [&] { m_pManager->RestrictDeviceFamily(DEVICE_FAMILY_PAD); }, 0, 0, 0, 0, 0},
        {"the restriction lifted", [&] { m_pManager->ClearDeviceFamilyRestrictions(); }, kOn, 0, 0, kOn, 0},
        {"the layer given to player 1", [&] { m_pManager->BindDevice(0, 1); }, 0, 0, 0, 0, kOn},
        {"the layer back to player 0", [&] { m_pManager->BindDevice(0, 0); }, kOn, 0, 0, kOn, 0},
        {"the binding of the late event removed", [&] { m_pManager->UnbindEvent(kLate, 0); }, kOn, 0, 0, 0, 0},
        {"button comes up", [&] { driver.SetControlValue(m_iPad, kButton, 0); }, 0, 0, kOn, 0, 0},
        {"up, untouched: the release lasted one frame", [] {}, 0, 0, 0, 0, 0},
        {"down again", [&] { driver.SetControlValue(m_iPad, kButton, kOn); }, kOn, kOn, 0, 0, 0},
        {"the pad unplugged", [&] { driver.RemoveController(m_iPad); }, 0, 0, 0, 0, 0},
        {"a pad plugged in with the button held", [&] {
             m_iPad = driver.AddController(DEVICE_FAMILY_PAD, "Pad", m_iPad);
             driver.SetControlValue(m_iPad, kButton, kOn);
         }, kOn, kOn, 0, 0, 0},
        {"the state reset", [&] { m_pManager->ResetState(); }, 0, 0, 0, 0, 0},
    };
    for (const Step& step : kSteps) {
        step.fnChange();
        m_pManager->Update();
        EXPECT_EQ(m_pManager->GetEventState(kHeld, 0), step.iHeld) << step.pWhat;
        EXPECT_EQ(m_pManager->GetEventState(kPress, 0), step.iPress) << step.pWhat;
        EXPECT_EQ(m_pManager->GetEventState(kRelease, 0), step.iRelease) << step.pWhat;
        EXPECT_EQ(m_pManager->GetEventState(kLate, 0), step.iLate) << step.pWhat;
        EXPECT_EQ(m_pManager->GetEventState(kHeld, 1), step.iHeldPlayer1) << step.pWhat;
        // the same values through a walk of the layer's bindings
        EXPECT_EQ(m_pManager->GetEventState(kHeld, 0, 0), step.iHeld) << step.pWhat;
        EXPECT_EQ(m_pManager->IsEventPressed(kPress, 0), step.iPress != 0) << step.pWhat;
    }
}

TEST(InputDriverPreviousValues, PreviousValuesFollowOneFrameBehind)
{
    InputDriver driver;
    const int iPad = driver.AddController(DEVICE_FAMILY_PAD, "Pad");
    ASSERT_GE(iPad, 0);
    struct Case {
        bool bWrite;
        int32_t iValue;                // written before the frame ends, when bWrite
        int32_t iBeforeEnd, iAfterEnd; // previous value of control 3 before and after EndFrame
    };
    const Case kCases[] = {
        {true, 1000, 0, 1000},
        {false, 0, 1000, 1000},  // untouched: the previous value stays the last one
        {true, -2000, 1000, -2000},
        {true, -2000, -2000, -2000},
        {false, 0, -2000, -2000},
    };
    for (const Case& c : kCases) {
        const uint64_t uBefore = driver.GetControlsVersion();
        if (c.bWrite)
            driver.SetControlValue(iPad, 3, c.iValue);
        EXPECT_EQ(driver.GetPreviousControlValue(iPad, 3), c.iBeforeEnd);
        driver.EndFrame();
        EXPECT_EQ(driver.GetPreviousControlValue(iPad, 3), c.iAfterEnd);
        // a written frame changes the version, an untouched one keeps it
        EXPECT_EQ(driver.GetControlsVersion() != uBefore, c.bWrite);
    }
}
