/*
 * Checks how the binding manager turns default, captured and saved controls into one entry per
 * kind (keyboard, pad, wheel) and action. The fixture builds a manager over fresh singletons and
 * steps it by hand. A frame updates the input manager first and then the binding manager, so a
 * scripted press travels from the input script into a running capture and from there into the
 * applied and edited sets. Order matters at creation, because the defaults are worked out from the
 * wheel known to the input manager at that moment. Later tests push the same entries through a
 * save block, the value limits and the display names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/inputs/QorBindingManager.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/input/QMUInputManager.h"

namespace {

using Brenmor::Input::InputManager;
using Brenmor::Input::kEventScale;
constexpr int kKeyboard = Brenmor::Input::DEVICE_FAMILY_KEYBOARD;
constexpr int kPad = Brenmor::Input::DEVICE_FAMILY_PAD;
constexpr int kWheel = Brenmor::Input::DEVICE_FAMILY_STEERING_WHEEL;

// Scan codes used below.
constexpr int kEscape = 1;
constexpr int kEnter = 28;
constexpr int kKeyK = 37;
constexpr int kDownArrow = 208;
constexpr int kUpArrow = 200;

// A binding manager made as the game engine makes it, over a fresh input manager, and a
// frame loop of 100 ms frames that drives the capture.
class BindingManagerTest : public ::testing::Test {
protected:
    // Both singletons are renewed before the manager is made, since Create reads the input manager
    // (the wheel's binding) and registers the refused controls with it. The other way round, the
    // manager would be set up against an instance that is then thrown away.
    BindingManagerTest()
    {
        InputManager::ResetInstance();
        Brenmor::Game::MessageBoxManager::ResetInstance();
        m_pManager = MakeManager();
    }
    // The manager is released by hand because members are destroyed after the destructor's body.
    // Without this it would outlive the input manager it was created over. The resets then keep
    // bindings, boxes and script lines from leaking into the next test.
    ~BindingManagerTest() override
    {
        m_pManager.reset();
        Brenmor::Game::MessageBoxManager::ResetInstance();
        InputManager::ResetInstance();
    }

    // Can be called again in the middle of a test, which is how a changed wheel binding or a
    // restart is brought in. The check is an EXPECT because googletest's ASSERT macros need a
    // function that returns void.
    static std::unique_ptr<QorBindingManager> MakeManager()
    {
        auto pManager = std::make_unique<QorBindingManager>();
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorBindingManager");
        EXPECT_EQ(pManager->Create(nullptr, &desc), 0);
        return pManager;
    }

    // Looks the instance up at each call instead of keeping a reference, so it stays right after a
    // test has reset the input manager.
    static QMUInputManager& Input() { return *QMUInputManager::GetInstance(); }

    // The input update comes before OnManage, so the manager sees a control in the same frame as
    // it was pressed. m_uFrame is passed and then raised, so between frames it holds the number of
    // the frame still to come, which Press relies on.
    void Frame()
    {
        m_context.BeginFrame(0.1f);
        Input().Update(m_uFrame++);
        m_pManager->OnManage(&m_context);
    }
    // Asks for a capture and runs frames until the engine waits for a control.
    void Arm(int iKind, int iActionId)
    {
        // The request alone does not start the capture: the arming delay of 0.2 s has to run out
        // first, which takes two frames of 0.1 s. The limit of 20 frames turns a capture that does
        // not start into a failed check instead of an endless loop.
        m_pManager->StartCaptureBinding(iKind, iActionId);
        for (int i = 0; i < 20 && m_pManager->GetCaptureState() != QorBindingManager::eCaptureRunning; ++i)
            Frame();
        // A failed ASSERT in here returns from this helper and not from the test that called it,
        // so the caller goes on and its own checks fail as well.
        ASSERT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureRunning);
        ASSERT_TRUE(Input().IsCapturing());
    }
    // A control goes down for one frame, then up: two scripted input lines, as a run's
    // input file gives them (docs/input-script.md).
    void Press(int iFamily, int iControl)
    {
        // The script names frames by number, so the lines are built from the coming frame. After
        // Arm has used frames 1 and 2, a press of K gives "3 control 1 37 32768" and "4 control 1
        // 37 0".
        const std::string sControl = " control " + std::to_string(iFamily) + " " + std::to_string(iControl);
        ASSERT_EQ(Input().GetScript().Parse(std::to_string(m_uFrame) + sControl + " 32768\n" +
                                                std::to_string(m_uFrame + 1) + sControl + " 0\n",
                                            "capture"),
                  0);
        // The first frame plays the press and the second the release. Both must run, so that the
        // control is up again and m_uFrame has moved past the scripted lines before another Press.
        Frame();
        Frame();
    }

    Brenmor::Game::GameContext m_context;
    // Number of the next frame to run. It is shared by Frame and Press and must not go back within
    // a test, or scripted lines would name frames already played.
    uint32_t m_uFrame = 1;
    std::unique_ptr<QorBindingManager> m_pManager;
};

// Two kinds of empty entry are told apart here. A kind's family with control -1 means the action
// exists for that kind but has no control, while family 0 with -1 is a cleared entry.
TEST_F(BindingManagerTest, DefaultsOfEachKind)
{
    struct Case {
        int iKind;
        int iActionId;
        QorBindingEntry expected;
    };
    const Case cases[] = {
        {0, 100, {kKeyboard, 200}}, {0, 104, {kKeyboard, -1}}, {0, 110, {0, -1}},   {0, 113, {kKeyboard, 57}},
        {0, 119, {kKeyboard, 42}},  {0, 121, {kKeyboard, -1}}, {1, 100, {kPad, 23}}, {1, 102, {kPad, -1}},
        {1, 104, {kPad, 0}},        {1, 117, {0, -1}},         {1, 121, {kPad, 2}},  {1, 115, {kPad, 18}},
        {2, 100, {0, -1}},          {2, 121, {0, -1}}, // no wheel connected: every wheel default cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iKind) + "/" + std::to_string(c.iActionId));
        // Entries of the three kinds lie in one flat array. The default, applied and edited sets
        // have to agree right after creation, before anything is loaded or captured.
        const int iEntry = QorBindingManager::EntryIndex(c.iKind, c.iActionId);
        EXPECT_EQ(m_pManager->GetDefaultBindings()[iEntry], c.expected);
        EXPECT_EQ(m_pManager->GetBinding(c.iKind, c.iActionId), c.expected);
        EXPECT_EQ(m_pManager->GetEditedBinding(c.iKind, c.iActionId), c.expected);
    }
    // the controls a capture refuses
    EXPECT_TRUE(Input().IsControlException(kKeyboard, kEnter));
    EXPECT_TRUE(Input().IsControlException(kKeyboard, 220));
    EXPECT_TRUE(Input().IsControlException(kPad, 25));
    EXPECT_TRUE(Input().IsControlException(Brenmor::Input::DEVICE_FAMILY_MOUSE, 17));
    // The pad's own default for action 100 must stay capturable, or a player could not put it back
    // after changing it.
    EXPECT_FALSE(Input().IsControlException(kPad, 23));
}

TEST_F(BindingManagerTest, WheelDefaultsComeFromTheConnectedWheelsBindingAtCreation)
{
    // With a wheel connected, the wheel defaults are no longer cleared as a whole, and what each
    // action gets depends on the binding set below.
    Input().GetDriver().AddController(kWheel, "Wheel");
    Brenmor::Input::DeviceInputBinding binding;
    binding.bValid = 1;
    // Maps action id to wheel control. The five pairs cover an axis, a button, an action the wheel
    // kind has no default for (110) and a control out of range: 400 lies past 139, the last one a
    // wheel entry may hold.
    binding.actionToControl = {{100, 130}, {104, 128}, {113, 5}, {110, 7}, {119, 400}};
    Input().SetActiveSteeringWheelInputBinding(binding);
    // The defaults are computed in Create, so the manager from the fixture would still show the
    // cleared wheel entries. A new one is needed after each change of the binding.
    m_pManager = MakeManager();
    EXPECT_EQ(m_pManager->GetBinding(2, 100), (QorBindingEntry{kWheel, 130}));
    EXPECT_EQ(m_pManager->GetBinding(2, 104), (QorBindingEntry{kWheel, 128}));
    EXPECT_EQ(m_pManager->GetBinding(2, 113), (QorBindingEntry{kWheel, 5}));
    // An action missing from the binding keeps the wheel family with control -1. Action 110 is
    // different: it ends up cleared although the binding names control 7 for it.
    EXPECT_EQ(m_pManager->GetBinding(2, 101), (QorBindingEntry{kWheel, -1})) << "the binding has none";
    EXPECT_EQ(m_pManager->GetBinding(2, 110), (QorBindingEntry{0, -1})) << "no action";
    EXPECT_EQ(m_pManager->GetBinding(2, 119), (QorBindingEntry{kWheel, -1})) << "past the wheel's controls";

    // every action bound on the wheel: all take it but the five a wheel has no default for
    // (ids 110 to 112, 116 and 117)
    binding.actionToControl.clear();
    // Gives each id a control of its own within the wheel's range, from 100 - 90 = 10 up to 121 -
    // 90 = 31, so a mix-up between two actions would show.
    for (int iId = 100; iId < 100 + QorBindingManager::kActionCount; ++iId)
        binding.actionToControl[iId] = iId - 90;
    Input().SetActiveSteeringWheelInputBinding(binding);
    m_pManager = MakeManager();
    for (int iId = 100; iId < 100 + QorBindingManager::kActionCount; ++iId) {
        const bool bNone = (iId >= 110 && iId <= 112) || iId == 116 || iId == 117;
        EXPECT_EQ(m_pManager->GetBinding(2, iId), (bNone ? QorBindingEntry{0, -1} : QorBindingEntry{kWheel, iId - 90}))
            << iId;
    }

    // a binding whose first byte is not 1 gives no defaults
    binding.bValid = 0;
    Input().SetActiveSteeringWheelInputBinding(binding);
    m_pManager = MakeManager();
    EXPECT_EQ(m_pManager->GetBinding(2, 100), (QorBindingEntry{0, -1}));
}

// Selector 1 resets the three kinds and 702, 703 and 705 one kind each. 704 and 0 match none and
// must leave the bindings alone.
TEST_F(BindingManagerTest, ResetToDefaultsBySelector)
{
    struct Case {
        int iSelector;
        bool abReset[3]; // keyboard, pad, wheel
    };
    const Case cases[] = {
        {1, {true, true, true}},   {702, {true, false, false}}, {703, {false, true, false}},
        {705, {false, false, true}}, {704, {false, false, false}}, {0, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iSelector);
        QorProfileOptions options;
        // Control 9 is in range for the three kinds, so loading keeps it, and it differs from the
        // defaults checked below. The kind follows from the index: with 22 actions, entries 0 to
        // 21 are keyboard, 22 to 43 pad and 44 to 65 wheel.
        for (int iEntry = 0; iEntry < QorBindingManager::kEntryCount; ++iEntry) {
            const int iKind = iEntry / QorBindingManager::kActionCount;
            options.m_aBindings[iEntry] = {static_cast<uint32_t>(QorBindingManager::GetKindFamily(iKind)), 9};
        }
        m_pManager->LoadFromProfile(options);
        m_pManager->ResetToDefaults(c.iSelector);
        for (int iKind = 0; iKind < 3; ++iKind) {
            // With selector 702, for example, action 100 goes back to key 200 on the keyboard,
            // while pad and wheel keep control 9. The applied and the edited set must both follow,
            // or a menu would show something other than what is in use.
            const QorBindingEntry expected =
                c.abReset[iKind] ? m_pManager->GetDefaultBindings()[QorBindingManager::EntryIndex(iKind, 100)]
                                 : QorBindingEntry{QorBindingManager::GetKindFamily(iKind), 9};
            EXPECT_EQ(m_pManager->GetBinding(iKind, 100), expected) << iKind;
            EXPECT_EQ(m_pManager->GetEditedBinding(iKind, 100), expected) << iKind;
        }
    }
}

TEST_F(BindingManagerTest, CaptureOfAKeyboardKey)
{
    // Accelerate (100) is on the up arrow; down arrow is the brake's (101).
    struct Case {
        const char* pLabel;
        int iControl;
        int iState;
        int iResult;
        QorBindingEntry accelerate;
    };
    // Escape ends the capture by itself and goes straight to idle. The other outcomes stay in the
    // finished state, with the result readable, until StopBindingProcess is called. A refused or
    // already used key leaves accelerate on the up arrow.
    const Case cases[] = {
        {"free key", kKeyK, QorBindingManager::eCaptureFinished, QorBindingManager::eResultCaptured, {kKeyboard, kKeyK}},
        {"Escape", kEscape, QorBindingManager::eCaptureIdle, QorBindingManager::eResultCancelled, {kKeyboard, kUpArrow}},
        {"Enter", kEnter, QorBindingManager::eCaptureFinished, QorBindingManager::eResultNotUsable,
         {kKeyboard, kUpArrow}},
        {"brake's key", kDownArrow, QorBindingManager::eCaptureFinished, QorBindingManager::eResultAlreadyUsed,
         {kKeyboard, kUpArrow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLabel);
        // The cases share one manager and the first one moves accelerate to K, so the defaults are
        // put back before each capture.
        m_pManager->ResetToDefaults(QorBindingManager::kResetAll);
        // Has to exist before Arm, since both messages are logged while the capture is being armed
        // and started.
        Brenmor::Core::LogCapture log;
        Arm(0, 100);
        EXPECT_TRUE(log.Contains("BindingManager : Starting capture..."));
        EXPECT_TRUE(log.Contains("BindingManager : Capture started, waiting for user input..."));
        Press(kKeyboard, c.iControl);
        EXPECT_FALSE(Input().IsCapturing());
        EXPECT_EQ(m_pManager->GetCaptureState(), c.iState);
        EXPECT_EQ(m_pManager->GetCaptureResult(), c.iResult);
        EXPECT_EQ(m_pManager->GetBinding(0, 100), c.accelerate);
        EXPECT_EQ(m_pManager->GetEditedBinding(0, 100), c.accelerate);
        // The brake keeps its key in each case. A conflict is only reported at this point, and the
        // swap waits for the prompt.
        EXPECT_EQ(m_pManager->GetBinding(0, 101), (QorBindingEntry{kKeyboard, kDownArrow}));
        m_pManager->StopBindingProcess();
        EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureIdle);
        EXPECT_EQ(m_pManager->GetCaptureResult(), c.iResult) << "stopping keeps the result";
    }
}

TEST_F(BindingManagerTest, CaptureWaitsForTheArmingDelay)
{
    // Called directly instead of through Arm, because the frames between the request and the
    // running capture are what is checked here.
    m_pManager->StartCaptureBinding(1, 113);
    EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureArmed);
    EXPECT_FLOAT_EQ(m_pManager->GetArmingDelay(), 0.2f);
    Frame(); // 0.1 s of the 0.2 s
    EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureArmed);
    EXPECT_FALSE(Input().IsCapturing());
    // The second frame uses up the remaining 0.1 s. Only now does the input manager start to
    // capture, so a control used to ask for the capture has time to be let go.
    Frame();
    EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureRunning);
    EXPECT_TRUE(Input().IsCapturing());
    // a pad capture takes pad controls; a keyboard key other than Escape is not taken
    Press(kKeyboard, kKeyK);
    // The keyboard press has gone through both its frames and the capture still waits, so a
    // control of another family neither ends it nor counts as a refused one.
    EXPECT_TRUE(Input().IsCapturing());
    Press(kPad, 20); // LB
    EXPECT_EQ(m_pManager->GetCaptureResult(), QorBindingManager::eResultCaptured);
    EXPECT_EQ(m_pManager->GetBinding(1, 113), (QorBindingEntry{kPad, 20}));
    EXPECT_EQ(m_pManager->GetBinding(1, 100), (QorBindingEntry{kPad, 23})) << "other actions keep theirs";
}

TEST_F(BindingManagerTest, ACancelledCaptureLeavesNoCaptureRunning)
{
    // Cancelling and stopping both have to end the capture in the input manager too, not just the
    // manager's own state. They differ in the result they leave.
    for (bool bStop : {false, true}) {
        SCOPED_TRACE(bStop ? "stopped" : "cancelled");
        Arm(0, 105);
        if (bStop)
            m_pManager->StopBindingProcess();
        else
            m_pManager->CancelCaptureBinding();
        EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureIdle);
        EXPECT_FALSE(Input().IsCapturing());
        // the next press reaches the menu instead of a forgotten capture
        struct Menu : Brenmor::Input::GenericInputHandler {
            int iValidates = 0;
            void Validate() override { ++iValidates; }
        } menu;
        // The handler lives on the stack of this loop turn, so it is popped before the turn ends.
        // Otherwise the input handler list would keep a pointer to a dead object.
        Brenmor::Input::InputHandler::PushCurrentHandler(&menu);
        // A capture would refuse Enter, so a validate counted by the menu shows that the press was
        // not swallowed by one still running.
        Press(kKeyboard, kEnter);
        Brenmor::Input::InputHandler::PopCurrentHandler(&menu);
        EXPECT_EQ(menu.iValidates, 1);
        EXPECT_EQ(Input().GetCapturedControl(), -1);
        EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureIdle);
        EXPECT_EQ(m_pManager->GetBinding(0, 105), (QorBindingEntry{kKeyboard, 46})) << "the binding is kept";
        // The cancel turn runs first and leaves eResultCancelled. Finding eResultNone on the stop
        // turn therefore also shows that an old result does not carry over into a new capture.
        EXPECT_EQ(m_pManager->GetCaptureResult(),
                  bStop ? QorBindingManager::eResultNone : QorBindingManager::eResultCancelled);
    }
}

TEST_F(BindingManagerTest, ACaptureEndedFromOutsideIsCancelled)
{
    Arm(0, 100);
    Input().StopCapture(); // nothing was captured
    // The manager learns about the end in OnManage, so one frame is needed. It finds the input
    // manager no longer capturing and no control taken, and treats that as a cancel, not as a
    // binding to -1.
    Frame();
    EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureIdle);
    EXPECT_EQ(m_pManager->GetCaptureResult(), QorBindingManager::eResultCancelled);
    EXPECT_EQ(m_pManager->GetBinding(0, 100), (QorBindingEntry{kKeyboard, kUpArrow}));
}

// The swap hands accelerate's old key to the brake, so neither action is left without a control:
// 200 and 208 become 208 and 200. The answer no leaves both where they were.
TEST_F(BindingManagerTest, AUsedKeyAsksAndYesSwapsTheTwoBindings)
{
    struct Case {
        bool bYes;
        QorBindingEntry accelerate;
        QorBindingEntry brake;
    };
    const Case cases[] = {
        {true, {kKeyboard, kDownArrow}, {kKeyboard, kUpArrow}},
        {false, {kKeyboard, kUpArrow}, {kKeyboard, kDownArrow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bYes ? "yes" : "no");
        // The yes case runs first and leaves the two keys swapped, in which case the down arrow
        // would already be accelerate's own key in the second turn.
        m_pManager->ResetToDefaults(QorBindingManager::kResetAll);
        Arm(0, 100);
        Press(kKeyboard, kDownArrow);
        ASSERT_EQ(m_pManager->GetCaptureResult(), QorBindingManager::eResultAlreadyUsed);
        int iAfter = 0;
        struct Count : Brenmor::CallbackBase {
            int* pCount;
            explicit Count(int* p) : pCount(p) {}
            // The comma expression raises the count and then yields 0, the value this callback
            // returns to its caller.
            int Invoke() override { return ++*pCount, 0; }
        };
        // The callback writes through a pointer to iAfter, so it must not run after this loop
        // turn. Answering the box below makes it run in time.
        ASSERT_EQ(m_pManager->PromptReuseCapturedBinding(Brenmor::CallbackPtr(new Count(&iAfter))), 0);
        Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
        EXPECT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("PromptBindingAlreadyUsed")));
        // Asking already puts the capture back to idle, while the result and the captured control
        // are kept for the answer.
        EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureIdle);
        EXPECT_EQ(m_pManager->GetBinding(0, 100), (QorBindingEntry{kKeyboard, kUpArrow})) << "nothing before the answer";
        ASSERT_EQ(pBoxes->AnswerTopMessageBox(c.bYes), 0);
        // The callback runs once for either answer, so the caller can go on without knowing which
        // one was given.
        EXPECT_EQ(iAfter, 1);
        EXPECT_EQ(m_pManager->GetCaptureResult(), QorBindingManager::eResultNone);
        EXPECT_EQ(m_pManager->GetBinding(0, 100), c.accelerate);
        EXPECT_EQ(m_pManager->GetBinding(0, 101), c.brake);
        EXPECT_EQ(m_pManager->GetEditedBinding(0, 100), c.accelerate);
        EXPECT_EQ(m_pManager->GetEditedBinding(0, 101), c.brake);
        // a second swap (a late or repeated answer) changes nothing
        m_pManager->SwapCapturedBinding();
        EXPECT_EQ(m_pManager->GetBinding(0, 100), c.accelerate);
        EXPECT_EQ(m_pManager->GetBinding(0, 101), c.brake);
    }
}

TEST_F(BindingManagerTest, DuplicatesAreLookedForInTheCaptureKindOnly)
{
    // The pad's shift-down (115) is the Validate button 18; the wheel kind has nothing bound.
    Input().GetDriver().AddController(kWheel, "Wheel");
    // The manager was made before the wheel was connected, so this entry starts as {0, -1}. The
    // capture has to fill in the family as well as the control.
    Arm(2, 115);
    Press(kWheel, 18);
    // Control 18 is in use by the same action on the pad. A search that compared control numbers
    // across the kinds would report it as already used.
    EXPECT_EQ(m_pManager->GetCaptureResult(), QorBindingManager::eResultCaptured);
    EXPECT_EQ(m_pManager->GetBinding(2, 115), (QorBindingEntry{kWheel, 18}));
    EXPECT_EQ(m_pManager->GetBinding(1, 115), (QorBindingEntry{kPad, 18}));
}

TEST_F(BindingManagerTest, ABadKindOrActionStartsNoCapture)
{
    // The values just outside both ranges: kinds run from 0 to 2 and action ids from 100 to 121.
    const std::pair<int, int> cases[] = {{-1, 100}, {3, 100}, {0, 99}, {0, 122}};
    for (auto [iKind, iActionId] : cases) {
        SCOPED_TRACE(std::to_string(iKind) + "/" + std::to_string(iActionId));
        m_pManager->StartCaptureBinding(iKind, iActionId);
        EXPECT_EQ(m_pManager->GetCaptureState(), QorBindingManager::eCaptureIdle);
        EXPECT_EQ(m_pManager->GetCaptureAction(), -1);
        // Mind the argument order: the display name takes the action first and the kind second,
        // the reverse of StartCaptureBinding.
        EXPECT_TRUE(m_pManager->GetBindingDisplayName(iActionId, iKind).empty());
    }
    // no control, not even the cleared one, belongs to a kind that does not exist
    for (const int iKind : {-1, QorBindingManager::kKindCount}) {
        EXPECT_FALSE(QorBindingManager::IsControlInKindRange(iKind, -1)) << iKind;
        EXPECT_FALSE(QorBindingManager::IsControlInKindRange(iKind, 0)) << iKind;
    }
    // For a kind that exists, -1 is accepted, because it is the stored form of an action without a
    // control.
    EXPECT_TRUE(QorBindingManager::IsControlInKindRange(QorBindingManager::eKindWheel, -1));
}

TEST_F(BindingManagerTest, BindingsSurviveASaveAndARestart)
{
    Arm(0, 113);
    Press(kKeyboard, kKeyK);
    ASSERT_EQ(m_pManager->GetBinding(0, 113), (QorBindingEntry{kKeyboard, kKeyK}));
    QorSaveRecord record;
    // Writes the bindings into the options block of the record; the record then turns the block
    // into bytes. The live manager plays no further part in the save.
    m_pManager->SaveToProfile(record.m_Options);
    std::vector<uint8_t> aBytes;
    record.Write(aBytes);

    // a new run: new input manager and binding manager, the save read back
    m_pManager.reset();
    InputManager::ResetInstance();
    m_pManager = MakeManager();
    // Key 57 is the default, so the capture did not survive in memory and the K found after
    // loading must come from the saved bytes.
    EXPECT_EQ(m_pManager->GetBinding(0, 113), (QorBindingEntry{kKeyboard, 57}));
    // the block sits where the save keeps it: family at +4, control at +8 of each 12 bytes
    const size_t uCell = QorSaveRecord::kOptionsOffset + 12 * QorBindingManager::EntryIndex(0, 113);
    // Entry 13 starts 12 * 13 = 156 bytes into the block, so the family is at 160 and the control
    // at 164. Comparing a single byte is enough because both values are below 256 and sit in the
    // low byte.
    EXPECT_EQ(aBytes[uCell + 4], kKeyboard);
    EXPECT_EQ(aBytes[uCell + 8], kKeyK);
    QorSaveRecord loaded;
    // Parsing comes first and fills the record's options; the manager takes nothing from the save
    // until LoadFromProfile is called.
    ASSERT_EQ(loaded.Parse(aBytes.data(), aBytes.size()), QorSaveRecord::ParseResult::Ok);
    m_pManager->LoadFromProfile(loaded.m_Options);
    EXPECT_EQ(m_pManager->GetBinding(0, 113), (QorBindingEntry{kKeyboard, kKeyK}));
    EXPECT_EQ(m_pManager->GetEditedBinding(0, 113), (QorBindingEntry{kKeyboard, kKeyK}));
    EXPECT_EQ(m_pManager->GetBinding(1, 100), (QorBindingEntry{kPad, 23}));
}

// A cell is judged by its own kind: the family must be that kind's or 0, and the control must lie
// in the kind's range or be -1. Anything else falls back to the default, which may itself be a
// cleared entry.
TEST_F(BindingManagerTest, ABindingBlockFromADamagedSaveTakesDefaultsWhereItCannotBeUsed)
{
    struct Case {
        int iKind;
        int iActionId;
        QorBindingCell cell;
        QorBindingEntry expected;
        bool bLogged;
    };
    const Case cases[] = {
        {0, 100, {1, 30}, {kKeyboard, 30}, false},      // a key: kept
        {0, 100, {1, -1}, {kKeyboard, -1}, false},      // unbound: kept
        {0, 100, {0, -1}, {0, -1}, false},              // cleared: kept
        {0, 100, {0, 30}, {kKeyboard, 30}, false},      // no family: the kind's own
        {0, 100, {1, 256}, {kKeyboard, 200}, true},     // past the scan codes: default
        {0, 100, {1, 0}, {kKeyboard, 200}, true},       // no key
        {0, 100, {1, -7}, {kKeyboard, 200}, true},
        {0, 100, {4, 23}, {kKeyboard, 200}, true},      // a pad control on the keyboard
        {1, 100, {4, 27}, {kPad, 27}, false},           // R3: the pad's last control
        {1, 100, {4, 28}, {kPad, 23}, true},
        {1, 110, {4, 99}, {0, -1}, true},               // no action: its default is cleared
        {2, 100, {32, 139}, {kWheel, 139}, false},      // the wheel's last button
        {2, 100, {32, 140}, {0, -1}, true},             // no wheel default
        {2, 100, {0xFFFFFFFFu, 1}, {0, -1}, true},
        {1, 104, {128, 0}, {kPad, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iKind) + "/" + std::to_string(c.iActionId) + " " +
                     std::to_string(c.cell.m_uDeviceFamily) + ":" + std::to_string(c.cell.m_iBinding));
        QorProfileOptions options;
        // Starts from the manager's current, usable bindings and spoils a single cell, so one
        // error in the log can only come from that cell. Values kept by earlier cases are usable
        // and log nothing.
        m_pManager->SaveToProfile(options);
        const int iEntry = QorBindingManager::EntryIndex(c.iKind, c.iActionId);
        options.m_aBindings[iEntry] = c.cell;
        Brenmor::Core::LogCapture log;
        m_pManager->LoadFromProfile(options);
        EXPECT_EQ(m_pManager->GetBinding(c.iKind, c.iActionId), c.expected);
        EXPECT_EQ(m_pManager->GetEditedBinding(c.iKind, c.iActionId), c.expected);
        EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), c.bLogged ? 1u : 0u);
        if (c.bLogged) { // the block itself is mended, so the next save holds a usable value
            // LoadFromProfile changes the block it is given. For key 256 the cell's control reads
            // 200 afterwards, the same as the binding in use.
            EXPECT_EQ(options.m_aBindings[iEntry].m_iBinding, c.expected.m_iControl);
        }
    }
}

TEST_F(BindingManagerTest, ControllerParametersAreClampedAndNotANumberIsNotSet)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    struct Case {
        int iKind;
        int iSlot;
        float fValue;
        float fExpected;
    };
    // -1 stands for a value that is not set and passes unchanged. Other finite numbers are clamped
    // to the slot's range, so 9 becomes 3 and 0.1 becomes 0.5 in the first slot. NaN and the
    // infinities become -1, as does a value in a slot the kind does not use.
    const Case cases[] = {
        {0, 0, 1.5f, 1.5f},  {0, 0, 9.f, 3.f},     {0, 0, 0.1f, 0.5f},  {0, 0, -1.f, -1.f}, {0, 0, fNaN, -1.f},
        {0, 1, 20.f, -1.f},  // the keyboard has no accelerator dead zone
        {1, 1, 150.f, 99.f}, {1, 5, -3.f, 0.f},    {1, 8, 0.4f, 0.4f},  {1, 8, 2.f, 1.f},   {1, 9, 1.f, -1.f},
        {2, 9, 5.f, 2.f},    {2, 10, fInf, -1.f},  {2, 11, 0.5f, 0.5f}, {2, 11, -fInf, -1.f}, {2, 6, 0.f, -1.f},
        {2, 4, 1.f, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iKind) + "/" + std::to_string(c.iSlot) + " " + std::to_string(c.fValue));
        QorProfileOptions options;
        // With the other slots not set, nothing but the slot under test can be changed, and the
        // returned count is 0 or 1.
        for (auto& afPage : options.m_afTuning)
            afPage.fill(-1.f);
        options.m_afTuning[c.iKind][c.iSlot] = c.fValue;
        // NaN compares equal to nothing, so its case counts as a change. A -1 that stays -1 does
        // not.
        const bool bChanged = !(c.fValue == c.fExpected);
        EXPECT_EQ(QorBindingManager::SanitizeControllerParameters(options), bChanged ? 1 : 0);
        EXPECT_FLOAT_EQ(options.m_afTuning[c.iKind][c.iSlot], c.fExpected);
    }
    // The slider's range: the wheel's last slot has one; a slot or a kind past the table's
    // ends has none (never the next kind's first slot).
    float fMin = -7.f, fMax = -7.f;
    EXPECT_TRUE(QorBindingManager::GetControllerParameterRange(QorBindingManager::eKindWheel, 11, fMin, fMax));
    EXPECT_FLOAT_EQ(fMin, 0.f);
    EXPECT_FLOAT_EQ(fMax, 1.f);
    const struct {
        int iKind;
        int iSlot;
    } kNoRange[] = {{QorBindingManager::eKindPad, QorProfileOptions::kTuningSlots},
                    {QorBindingManager::eKindKeyboard, QorProfileOptions::kTuningSlots},
                    {QorBindingManager::eKindPad, -1},
                    {QorBindingManager::kKindCount, 0},
                    {-1, 0}};
    for (const auto& c : kNoRange) {
        // -7 lies outside the ranges checked here, so finding it again shows that a refused call
        // leaves the output alone.
        fMin = fMax = -7.f;
        EXPECT_FALSE(QorBindingManager::GetControllerParameterRange(c.iKind, c.iSlot, fMin, fMax))
            << c.iKind << "/" << c.iSlot;
        EXPECT_EQ(fMin, -7.f);
    }
}

// A legend's picture for a menu input is the name the binding list gives the pad button that
// fires it: pressing each named pad button once, every menu input it fires shows that button.
TEST_F(BindingManagerTest, EachMenuInputsPictureIsThePadButtonThatFiresIt)
{
    using namespace Brenmor::Input;
    // the inputs screens show in legends (the pause input has none)
    const uint32_t kShown[] = {INPUT_MENU_UP, INPUT_MENU_DOWN, INPUT_MENU_LEFT, INPUT_MENU_RIGHT, INPUT_MENU_VALIDATE,
                               INPUT_MENU_CANCEL, INPUT_MENU_SECONDARY, INPUT_MENU_Y, INPUT_MENU_EXIT, 4, 5, 6, 7,
                               18, 19, 39, 43, 44, 45, 46, 95};
    // Links the pad's controls to the menu inputs. Without it the injected presses would fire none
    // of them and the last loop would fail.
    ASSERT_EQ(Input().RegisterDeviceInputBindings(), 0);
    const int iPad = Input().GetDriver().AddController(kPad, "Pad");
    ASSERT_GE(iPad, 0);
    std::vector<uint32_t> fired;
    for (int32_t iControl = 0; iControl < 28; ++iControl) {
        const std::string sName = QorBindingManager::GetControlDisplayName(iControl, kPad);
        if (sName.empty())
            continue;
        // Pressed at full scale for one update and released below with an update of its own.
        // Without the release, the inputs of this button would still be active when the next one
        // is tried.
        Input().InjectControl(kPad, iControl, kEventScale, iPad);
        Input().Update();
        for (uint32_t uInput : kShown)
            if (Input().GetEventState(uInput, Brenmor::Input::kAnyPlayer) != 0) {
                // Nothing is formatted here, so both percent signs are literal, and the text is
                // compared with a name such as "%%RT%%". If two buttons fired the same input, both
                // would need that name.
                EXPECT_EQ(std::string("%%") + QMUMenuBase::GetInputPictureName(uInput) + "%%", sName)
                    << "input " << uInput << " on pad button " << iControl;
                fired.push_back(uInput);
            }
        Input().InjectControl(kPad, iControl, 0, iPad);
        Input().Update();
    }
    // The loop above checks just the inputs that fired, so one that no named button reaches would
    // pass unnoticed without this.
    for (uint32_t uInput : kShown)
        EXPECT_NE(std::find(fired.begin(), fired.end(), uInput), fired.end()) << "input " << uInput << " on no pad button";
}

TEST_F(BindingManagerTest, DisplayNames)
{
    struct Case {
        int32_t iControl;
        int iFamily;
        const char* pExpected;
    };
    // A wheel button shows its control plus one, so 139 is button 140. An axis shows its control
    // minus 126, so 128 is axis 2 and 135 is axis 9. A key without a name gives empty brackets,
    // whereas a pad control without one gives an empty text.
    const Case cases[] = {
        {46, 1, "[C]"},           {200, 1, "%%Up_arrow%%"}, {1, 1, "%%Esc%%"},     {184, 1, "%%AltGr%%"},
        {2, 1, "[TOUCH_1]"},      {211, 1, "[KEY_DELETE]"}, {84, 1, "[]"},         {24, 4, ""},
        {0, 4, "%%LStick%%"},     {3, 4, "%%RStick%%"},     {18, 4, "%%Validate%%"}, {27, 4, "%%R3%%"},
        {28, 4, ""},              {-1, 4, ""},              {128, 32, "Wheel Axis 2"}, {135, 32, "Wheel Axis 9"},
        {0, 32, "Wheel Button 1"}, {139, 32, "Wheel Button 140"}, {140, 32, ""},   {4, 64, "Shifter button 5"},
        {127, 128, "Addon button 128"}, {130, 128, "Addon Axis 4"}, {136, 128, ""}, {5, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorBindingManager::GetControlDisplayName(c.iControl, c.iFamily), c.pExpected)
            << c.iControl << " of family " << c.iFamily;

    // The bare key name, without the brackets or picture marks of the display name. EXPECT_STREQ
    // tells a null pointer from an empty text, so a number past either end must give a real empty
    // string.
    EXPECT_STREQ(QorBindingManager::GetKeyName(28), "RETURN");
    EXPECT_STREQ(QorBindingManager::GetKeyName(237), "MEDIASELECT");
    EXPECT_STREQ(QorBindingManager::GetKeyName(0), "");
    EXPECT_STREQ(QorBindingManager::GetKeyName(238), "");

    EXPECT_EQ(m_pManager->GetBindingDisplayName(100, 1), "%%RT%%");
    EXPECT_EQ(m_pManager->GetBindingDisplayName(105, 0), "[C]");
    // a binding stored without family shows under the kind's own
    QorProfileOptions options;
    m_pManager->SaveToProfile(options);
    // Control 16 with family 0 is taken as a pad control because it is stored under the pad kind,
    // and is shown by its pad name.
    options.m_aBindings[QorBindingManager::EntryIndex(1, 105)] = {0, 16};
    m_pManager->LoadFromProfile(options);
    EXPECT_EQ(m_pManager->GetBindingDisplayName(105, 1), "%%Y%%");
}

TEST_F(BindingManagerTest, SnapshotBindingByFamily)
{
    int32_t iControl = -1;
    // There are two forms: one returns a pointer to the entry, or null for a family that belongs
    // to none of the three kinds, and the other returns whether there is a control and writes it
    // out.
    ASSERT_NE(m_pManager->GetSnapshotBinding(kKeyboard), nullptr);
    EXPECT_EQ(*m_pManager->GetSnapshotBinding(kKeyboard), (QorBindingEntry{kKeyboard, 42}));
    EXPECT_TRUE(m_pManager->GetSnapshotBinding(kPad, iControl));
    EXPECT_EQ(iControl, 16);
    EXPECT_EQ(m_pManager->GetSnapshotBinding(64), nullptr);
    EXPECT_FALSE(m_pManager->GetSnapshotBinding(kWheel, iControl)) << "the wheel's is cleared";
}

} // namespace
