/*
 * Drives the input manager with simulated controls, injected events, pulses and a script, and
 * checks the event states, handler calls, captures and family changes that come out. A typical
 * test sets a value, calls Update and reads the result; a press is found by comparing one update
 * with the one before, so a value has to drop and be updated before it can count as a new press.
 * Handlers wait on a stack behind static functions, and the one in front gets the menu calls.
 * Counter turns callbacks into numbers, while NamedHandler writes its calls to a Recorder in the
 * order they happen.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/input/QMUInputManager.h"

using namespace Brenmor::Input;

namespace {

// Counts its calls in an int owned by the test, so that int must still exist whenever a binding
// may run the callback.
class Counter : public Brenmor::CallbackBase {
public:
    explicit Counter(int* pCount) : m_pCount(pCount) {}
    int Invoke() override
    {
        ++*m_pCount;
        return 0;
    }

private:
    int* m_pCount;
};

// Gives each test a manager with no bindings, held values or script left from the one before.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before GetInstance, so that m_pManager is fetched from the state the
        // test will use.
        InputManager::ResetInstance();
        m_pManager = QMUInputManager::GetInstance();
    }
    void TearDown() override { InputManager::ResetInstance(); }
    QMUInputManager* m_pManager = nullptr;
};

} // namespace

// Puts one control behind each of three triggers and compares two consecutive updates, which
// separates a value that lasts from one that shows for a single frame.
TEST_F(InputTest, TriggersScaleControlValuesToEvents)
{
    const int iPad = m_pManager->GetDriver().AddController(DEVICE_FAMILY_PAD, "Pad");
    ASSERT_GE(iPad, 0);
    ASSERT_EQ(m_pManager->BindEvent(104, &g_oTriggerStickMove, DEVICE_FAMILY_PAD, 0, 0), 0);
    ASSERT_EQ(m_pManager->BindEvent(113, &g_oTriggerButtonDown, DEVICE_FAMILY_PAD, 17, 0), 0);
    ASSERT_EQ(m_pManager->BindEvent(114, &g_oTriggerButtonPress, DEVICE_FAMILY_PAD, 19, 0), 0);

    struct Case {
        int iControl;
        int32_t iValue;
        uint32_t uEvent;
        // The second value is what tells the triggers apart: a held button gives 32768 twice, a
        // press gives 32768 and then 0.
        int32_t aExpected[2]; // first frame, second frame with the control unchanged
    };
    // Half deflection is 16384, so 20000 on control 17 counts as down and gives the full 32768,
    // while 10000 gives 0. The stick passes -16384 through with its sign.
    const Case aCases[] = {
        {0, -16384, 104, {-16384, -16384}}, // stick: the value itself, held
        {17, 20000, 113, {32768, 32768}},   // button down: full while held
        {17, 10000, 113, {0, 0}},           // below half deflection is not down
        {19, 32768, 114, {32768, 0}},       // press: one frame only
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.iControl);
        m_pManager->InjectControl(DEVICE_FAMILY_PAD, c.iControl, c.iValue, iPad);
        m_pManager->Update();
        EXPECT_EQ(m_pManager->GetEventState(c.uEvent, 0, -1, -1), c.aExpected[0]);
        m_pManager->Update();
        EXPECT_EQ(m_pManager->GetEventState(c.uEvent, 0, -1, -1), c.aExpected[1]);
        // Back to zero with an update of its own, so the next case starts from a control that is
        // up.
        m_pManager->InjectControl(DEVICE_FAMILY_PAD, c.iControl, 0, iPad);
        m_pManager->Update();
    }

    // A restricted family no longer drives its events.
    m_pManager->InjectControl(DEVICE_FAMILY_PAD, 0, 32768, iPad);
    // The control stays at 32768 throughout. The restriction only hides it from the event, which
    // is why the value returns after the restrictions are cleared without a new InjectControl.
    m_pManager->RestrictDeviceFamily(DEVICE_FAMILY_PAD);
    m_pManager->Update();
    EXPECT_EQ(m_pManager->GetEventState(104, 0), 0);
    m_pManager->ClearDeviceFamilyRestrictions();
    m_pManager->Update();
    EXPECT_EQ(m_pManager->GetEventState(104, 0), 32768);

    // Failure is a nonzero result: a trigger is required, and layers end at kMaxDevices - 1.
    EXPECT_NE(m_pManager->BindEvent(100, nullptr, DEVICE_FAMILY_PAD, 0, 0), 0);
    EXPECT_NE(m_pManager->BindEvent(100, &g_oTriggerStickMove, DEVICE_FAMILY_PAD, 0, kMaxDevices), 0);
}

// Follows one held key on layer 2 while the layer passes from nobody to player 1 and back; the key
// itself is never released.
TEST_F(InputTest, LayersBelongToPlayers)
{
    m_pManager->BindEvent(100, &g_oTriggerButtonDown, DEVICE_FAMILY_KEYBOARD, 200, 2);
    m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, 200, 32768);
    m_pManager->Update();
    // A layer nobody holds counts for player 0 only.
    EXPECT_FALSE(m_pManager->HasDevice(0));
    EXPECT_EQ(m_pManager->GetEventState(100, 0), 32768);
    EXPECT_EQ(m_pManager->GetEventState(100, 1), 0);
    EXPECT_EQ(m_pManager->GetEventState(100, kAnyPlayer), 32768);

    // No Update follows: the new owner counts for the very next query, and player 0 loses the
    // event at the same moment.
    m_pManager->BindDevice(2, 1);
    EXPECT_TRUE(m_pManager->HasDevice(1));
    EXPECT_EQ(m_pManager->GetEventState(100, 0), 0);
    EXPECT_EQ(m_pManager->GetEventState(100, 1), 32768);
    // The third argument narrows the query to a layer and the fourth to a device family; -1 leaves
    // either one open.
    EXPECT_EQ(m_pManager->GetEventState(100, 1, 3), 0);           // another layer
    EXPECT_EQ(m_pManager->GetEventState(100, 1, -1, DEVICE_FAMILY_PAD), 0); // another family

    m_pManager->ClearDeviceBindings(2);
    EXPECT_FALSE(m_pManager->HasDevice(1));
    // With the layer released, the held key would count for player 0 again and read 32768.
    // Removing the binding is what brings the state to 0.
    m_pManager->UnbindEvent(100, 2);
    m_pManager->Update();
    EXPECT_EQ(m_pManager->GetEventState(100, 0), 0);

    // Injected values hold per player until changed.
    m_pManager->InjectEvent(101, 12345, 1);
    m_pManager->Update();
    // A second update shows that an injected value is not used up by the first, as a pulse would
    // be.
    m_pManager->Update();
    EXPECT_EQ(m_pManager->GetEventState(101, 1), 12345);
    EXPECT_EQ(m_pManager->GetEventState(101, 0), 0);
    EXPECT_EQ(m_pManager->GetEventState(101, kAnyPlayer), 12345);
}

// Checks that callbacks follow the press and not the level, whether the event is injected, pulsed
// or driven by a key.
TEST_F(InputTest, BoundCallbackRunsOncePerPress)
{
    GenericInputHandler handler;
    int iValidate = 0, iCancel = 0, iOther = 0;
    handler.BindValidate(new Counter(&iValidate), u"Go");
    handler.BindCancel(new Counter(&iCancel));
    handler.BindInput(43, new Counter(&iOther), u"Other");
    handler.BindMoveUp(nullptr, u"legend only"); // a null callback does nothing
    InputHandler::PushCurrentHandler(&handler);

    // Held over three frames: one call.
    m_pManager->InjectEvent(INPUT_MENU_VALIDATE, kEventScale);
    // Only the first of these updates sees the value rise; the other two see it held.
    for (int i = 0; i < 3; ++i)
        m_pManager->Update();
    EXPECT_EQ(iValidate, 1);
    m_pManager->InjectEvent(INPUT_MENU_VALIDATE, 0);
    // This update lets the manager see the event up. Without it the next injection would continue
    // the old hold and the count would stay at 1.
    m_pManager->Update();
    m_pManager->InjectEvent(INPUT_MENU_VALIDATE, kEventScale);
    m_pManager->Update();
    EXPECT_EQ(iValidate, 2);
    m_pManager->InjectEvent(INPUT_MENU_VALIDATE, 0);

    // The keyboard's Escape reaches Cancel through the engine's menu bindings.
    m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, 1, kEventScale);
    m_pManager->Update();
    // The key is still down here, so a second update must not call Cancel again.
    m_pManager->Update();
    m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, 1, 0);
    m_pManager->Update();
    EXPECT_EQ(iCancel, 1);

    m_pManager->PulseEvent(43);
    // This event's callback is null, so the update has to pass over it without a call.
    m_pManager->PulseEvent(INPUT_MENU_UP);
    m_pManager->Update();
    m_pManager->Update();
    EXPECT_EQ(iOther, 1);

    // Validate, Cancel, event 43 and MoveUp: the entry with the null callback is counted too,
    // since it still carries a legend.
    ASSERT_EQ(handler.GetBindings().size(), 4u);
    EXPECT_EQ(handler.GetBindings()[0].sLegend, u"Go");
    handler.BindValidate(new Counter(&iValidate), u"Again"); // rebinding keeps the place
    EXPECT_EQ(handler.GetBindings()[0].sLegend, u"Again");
    handler.ClearBindings();
    // After ClearBindings the handler is still current, but the pulse finds no callback and the
    // count stays at 2.
    m_pManager->PulseEvent(INPUT_MENU_VALIDATE);
    m_pManager->Update();
    EXPECT_EQ(iValidate, 2);
}

namespace {

// One list shared by several handlers, so that the order of calls between them can be checked, not
// just their number.
struct Recorder {
    std::vector<std::string> aCalls;
};

// A handler that logs its activation, deactivation and Validate calls under its name. It keeps a
// reference to the recorder, which must therefore outlive it.
class NamedHandler : public GenericInputHandler {
public:
    NamedHandler(Recorder& recorder, std::string sName, int iPriority)
        : m_recorder(recorder), m_sName(std::move(sName)), m_iPriority(iPriority)
    {
    }
    void Activate() override
    {
        // The base class does its own work first; the override only adds the log entry.
        GenericInputHandler::Activate();
        m_recorder.aCalls.push_back("activate " + m_sName);
    }
    void Deactivate() override
    {
        GenericInputHandler::Deactivate();
        m_recorder.aCalls.push_back("deactivate " + m_sName);
    }
    int GetPriority() const override { return m_iPriority; }
    // Replaces the base version without calling it, so a callback bound to Validate would not run
    // on this handler.
    void Validate() override { m_recorder.aCalls.push_back("validate " + m_sName); }

private:
    Recorder& m_recorder;
    std::string m_sName;
    int m_iPriority;
};

} // namespace

// Checks that priority, not the order of pushing, decides who is current, and that handlers are
// switched off and on in the right order when that changes.
TEST_F(InputTest, HighestPriorityHandlerReceivesInputs)
{
    // Declared before the handlers, so it is destroyed after them.
    Recorder recorder;
    NamedHandler menu(recorder, "menu", 1);
    NamedHandler driving(recorder, "driving", 3);
    NamedHandler submenu(recorder, "submenu", 2);

    InputHandler::PushCurrentHandler(&menu);
    InputHandler::PushCurrentHandler(&driving);
    InputHandler::PushCurrentHandler(&submenu); // lower than driving: stays behind it
    EXPECT_EQ(InputHandler::GetCurrentHandler(), &driving);
    EXPECT_EQ(InputHandler::GetCurrentPriority(), 3);
    EXPECT_TRUE(InputHandler::IsHandlerExistInList(&submenu));

    m_pManager->PulseEvent(INPUT_MENU_VALIDATE);
    m_pManager->Update();
    m_pManager->Update(); // a release frame: two pulses in a row read as one hold
    // Removing the front handler brings up the next highest priority: submenu with 2, ahead of
    // menu with 1, although menu was pushed first.
    InputHandler::PopCurrentHandler(&driving);
    EXPECT_EQ(InputHandler::GetCurrentHandler(), &submenu);
    m_pManager->PulseEvent(INPUT_MENU_VALIDATE);
    m_pManager->Update();
    InputHandler::PopCurrentHandler(); // the current one
    EXPECT_EQ(InputHandler::GetCurrentHandler(), &menu);

    // Pushing submenu behind driving leaves no entry, because the current handler did not change.
    // On each change the old handler is deactivated before the new one is activated, and each
    // pulse reaches only the handler in front.
    const std::vector<std::string> aExpected = {
        "activate menu",     "deactivate menu",   "activate driving", "validate driving", "deactivate driving",
        "activate submenu",  "validate submenu",  "deactivate submenu", "activate menu",
    };
    EXPECT_EQ(recorder.aCalls, aExpected);

    {
        // Never popped by hand: the end of the block destroys it while it is current, and menu
        // must be the only handler left.
        NamedHandler top(recorder, "top", 9);
        InputHandler::PushCurrentHandler(&top);
        EXPECT_EQ(InputHandler::GetCurrentHandler(), &top);
    } // a destroyed handler leaves the stack
    EXPECT_EQ(InputHandler::GetCurrentHandler(), &menu);
    EXPECT_EQ(InputHandler::GetHandlerCount(), 1u);
    InputHandler::PopCurrentHandler();
    // With no handler on the stack the priority reads -1.
    EXPECT_EQ(InputHandler::GetCurrentPriority(), -1);
}

// While a capture runs, a matching control is recorded instead of being passed on to the handler;
// the handler is there to prove that nothing reaches it.
TEST_F(InputTest, CaptureRecordsTheNextControl)
{
    GenericInputHandler handler;
    int iValidate = 0;
    handler.BindValidate(new Counter(&iValidate));
    InputHandler::PushCurrentHandler(&handler);
    const int iPad = m_pManager->GetDriver().AddController(DEVICE_FAMILY_PAD, "Pad");
    // An exception still ends the capture and is reported as the captured control; only the flag
    // read afterwards differs.
    m_pManager->AddControlException(DEVICE_FAMILY_PAD, 24);

    struct Case {
        int iFamily;
        int iControl;
        bool bException;
    };
    const Case aCases[] = {
        {DEVICE_FAMILY_PAD, 18, false},     // the pad's Validate button is captured, not sent to the menu
        {DEVICE_FAMILY_PAD, 24, true},      // a registered exception
        {DEVICE_FAMILY_KEYBOARD, 1, false}, // Escape ends a pad capture too
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.iControl);
        m_pManager->StartCapture(DEVICE_FAMILY_PAD);
        m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, 28, kEventScale); // another family: ignored
        m_pManager->Update();
        EXPECT_TRUE(m_pManager->IsCapturing());
        // Pad controls belong to a particular controller and need its id; the keyboard takes -1.
        m_pManager->InjectControl(c.iFamily, c.iControl, kEventScale, c.iFamily == DEVICE_FAMILY_PAD ? iPad : -1);
        m_pManager->Update();
        EXPECT_FALSE(m_pManager->IsCapturing());
        EXPECT_EQ(m_pManager->GetCapturedControl(), c.iControl);
        EXPECT_EQ(m_pManager->GetLastCaptureDeviceFamily(), c.iFamily);
        EXPECT_EQ(m_pManager->GetLastCaptureKeyWasAnException(), c.bException);
        // Both controls go up and are updated before the next case, so its press is a new one.
        m_pManager->InjectControl(c.iFamily, c.iControl, 0, c.iFamily == DEVICE_FAMILY_PAD ? iPad : -1);
        m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, 28, 0);
        m_pManager->Update();
    }
    EXPECT_EQ(iValidate, 0);
}

// Changes family from wheel to keyboard and back, with the listener removed before the last
// change.
TEST_F(InputTest, DeviceFamilyChangesAreAnnounced)
{
    std::vector<int> aFamilies;
    const int iHandle = m_pManager->AddDeviceFamilyChangedCallback([&](int iFamily) { aFamilies.push_back(iFamily); });
    // The last argument asks for a particular controller id, and the same id comes back.
    const int iWheel = m_pManager->GetDriver().AddController(DEVICE_FAMILY_STEERING_WHEEL, "Wheel", 7);
    EXPECT_EQ(iWheel, 7);
    EXPECT_EQ(m_pManager->GetDriver().GetControllerCount(DEVICE_FAMILY_STEERING_WHEEL), 1);
    // Families can be combined as bits to count controllers across them; no pad was added, so only
    // the wheel counts.
    EXPECT_EQ(m_pManager->GetDriver().GetControllerCount(DEVICE_FAMILY_PAD | DEVICE_FAMILY_STEERING_WHEEL), 1);

    // Two controls of one family move in the same frame and give a single announcement. Control
    // 130 is read back below as axis 2, control 3 as button 3.
    m_pManager->InjectControl(DEVICE_FAMILY_STEERING_WHEEL, 130, 32768, iWheel);
    m_pManager->InjectControl(DEVICE_FAMILY_STEERING_WHEEL, 3, 32768, iWheel);
    m_pManager->Update();
    m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, 57, 32768);
    m_pManager->Update();
    m_pManager->RemoveDeviceFamilyChangedCallback(iHandle);
    m_pManager->InjectControl(DEVICE_FAMILY_STEERING_WHEEL, 4, 32768, iWheel);
    m_pManager->Update();
    // The list stops at wheel (32) and keyboard (1) because the callback was gone by the last
    // change; the current family still went back to 32, so tracking does not depend on a listener.
    EXPECT_EQ(aFamilies, (std::vector<int>{32, 1}));
    EXPECT_EQ(m_pManager->GetCurrentDeviceFamily(), 32);

    const JoystickState state = m_pManager->GetDriver().GetJoystickState(iWheel);
    EXPECT_EQ(state.aAxes[2], 32768);
    EXPECT_EQ(state.aButtons[3], 1);
    EXPECT_TRUE(m_pManager->GetDriver().GetControllerButtonState(iWheel, 4));
    EXPECT_EQ(m_pManager->GetControllerState(DEVICE_FAMILY_STEERING_WHEEL, 130), 32768);
}

// The function is static and needs no manager, hence no fixture.
TEST(QMUInputManagerStatic, PadInputDeadZone)
{
    struct Case {
        float fX, fY, fDeadZone, fOutX, fOutY;
    };
    // Inputs are divided by 32768 first: 8000 becomes about 0.244, just under the 0.25 dead zone,
    // and 20480 becomes 0.625. What lies beyond the zone is stretched to fill 0 to 1, so movement
    // starts from 0 at its edge without a jump.
    const Case aCases[] = {
        {0.f, 0.f, 0.25f, 0.f, 0.f},
        {8000.f, 0.f, 0.25f, 0.f, 0.f},          // inside the dead zone
        {32768.f, 0.f, 0.25f, 1.f, 0.f},         // full stays full
        {-16384.f, 0.f, 0.f, -0.5f, 0.f},        // no dead zone: linear
        {0.f, 20480.f, 0.25f, 0.f, 0.5f},        // (0.625 - 0.25) / 0.75
        {65536.f, 0.f, 0.f, 1.f, 0.f},           // beyond full is clamped
    };
    for (const Case& c : aCases) {
        // Starting values that no case expects, so an output left unwritten fails even where 0 is
        // the right answer.
        float fX = -9.f, fY = -9.f;
        QMUInputManager::GetPadInput(&fX, &fY, c.fX, c.fY, c.fDeadZone);
        EXPECT_NEAR(fX, c.fOutX, 1e-5f);
        EXPECT_NEAR(fY, c.fOutY, 1e-5f);
    }
    QMUInputManager::GetPadInput(nullptr, nullptr, 1.f, 1.f, 0.f); // null outputs are allowed
}

TEST_F(InputTest, FirstInteractionRunsOnce)
{
    int iCount = 0;
    m_pManager->SetFirstInteractiveScreen(new Counter(&iCount));
    // An update without input must leave the callback waiting.
    m_pManager->Update();
    EXPECT_EQ(iCount, 0);
    m_pManager->PulseEvent(38);
    m_pManager->Update();
    m_pManager->PulseEvent(38);
    m_pManager->Update();
    EXPECT_EQ(iCount, 1);
}

// A wheel binding may be set before a wheel is connected: it reads as null until then, and appears
// once the controller is added without being set again.
TEST_F(InputTest, WheelBindingNeedsAWheel)
{
    DeviceInputBinding binding;
    binding.bValid = 1;
    binding.actionToControl[100] = 129;
    m_pManager->SetActiveSteeringWheelInputBinding(binding);
    EXPECT_EQ(m_pManager->GetActiveSteeringWheelInputBinding(), nullptr);
    m_pManager->GetDriver().AddController(DEVICE_FAMILY_STEERING_WHEEL, "Wheel");
    // Stops the test here on null, since the next lines dereference the result.
    ASSERT_NE(m_pManager->GetActiveSteeringWheelInputBinding(), nullptr);
    EXPECT_EQ(m_pManager->GetActiveSteeringWheelInputBinding()->GetBindingForAction(100), 129);
    // An action with no control assigned gives -1.
    EXPECT_EQ(m_pManager->GetActiveSteeringWheelInputBinding()->GetBindingForAction(101), -1);
}

TEST_F(InputTest, ScriptedInputDrivesAMenuAndSkipsDamagedLines)
{
    // The capture has to exist before the script is loaded, as the warnings are logged during
    // loading.
    Brenmor::Core::LogCapture log;
    const std::string sPath = std::string(QOR_SOURCE_DIR) + "/tests/fixtures/input/menu_walk_damaged.txt";
    ASSERT_EQ(m_pManager->LoadScript(sPath), 0);
    EXPECT_TRUE(log.Contains("menu_walk_damaged.txt:6: bad input line", Brenmor::Core::LOG_WARNING));
    EXPECT_TRUE(log.Contains("menu_walk_damaged.txt:8: bad input line", Brenmor::Core::LOG_WARNING));
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING), 2u);
    EXPECT_EQ(m_pManager->GetScript().GetLines().size(), 9u);

    GenericInputHandler handler;
    int iDown = 0, iValidate = 0;
    handler.BindMoveDown(new Counter(&iDown));
    handler.BindValidate(new Counter(&iValidate));
    InputHandler::PushCurrentHandler(&handler);
    int32_t iAccelerate = 0;
    for (uint32_t uFrame = 0; uFrame <= 12; ++uFrame) {
        // The frame number passed to Update decides which script lines take effect, so the loop
        // runs through frames 0 to 12 without a gap.
        m_pManager->Update(uFrame);
        if (uFrame == 6)
            iAccelerate = m_pManager->GetEventState(100, 0);
    }
    EXPECT_EQ(iDown, 2);
    EXPECT_EQ(iValidate, 2); // the Enter key at frame 8 and the event at frame 10
    EXPECT_EQ(iAccelerate, 16384);

    // A failed load also drops the script loaded before it, so the old lines cannot go on playing.
    EXPECT_NE(m_pManager->LoadScript(sPath + ".missing"), 0);
    EXPECT_TRUE(m_pManager->GetScript().IsEmpty());
}
