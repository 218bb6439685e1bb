// The controls screen's device list, binding list and parameters pages, driven the way a
// player drives them: menu inputs, scripted key presses captured through the binding
// manager, prompts answered, the profile saved and read back by a new start of the game.
#include "tests/game/menu/settings/QorInputMenuTestFixture.h"

#include "game/menu/framework/QorMenuTextIds.h"
#include "game/race/QorDrivingInputHandler.h"
#include "platform/core/Log.h"

using namespace Brenmor;
using namespace InputMenuTesting;

namespace {

// Control numbers within the keyboard family. The same numbers serve in the scripted lines that
// Press builds and in the QorBindingEntry values the tests compare with, so {kKeyboard, kKeyK} is
// the entry expected after a press of K.
constexpr int kEscape = 1;
constexpr int kEnter = 28;
constexpr int kKeyK = 37;
constexpr int kUpArrow = 200;
constexpr int kDownArrow = 208;

// Adds nothing to Fixture but a suite name. The inherited SetUp starts a fresh game for each test,
// so bindings and controllers do not carry over from one test to the next, though they do between
// the cases looped over inside one test.
class InputMenuTest : public Fixture {};

} // namespace

// The wheel item is listed even with no wheel connected, whereas the calibration item needs a
// wheel or add-on pedals. The peripheral item shows up in the case where a pad and a wheel are
// both present.
TEST_F(InputMenuTest, TheDeviceListShowsTheItemsOfTheConnectedControllers)
{
    using M = QorInputMenu;
    struct Case {
        const char* pName;
        std::vector<int> aFamilies;
        // Item roles in the order of the list. The whole vectors are compared, so a missing, extra
        // or misplaced item fails the case.
        std::vector<int> aItems;
    };
    const Case cases[] = {
        {"keyboard only", {}, {M::eItemKeyboard, M::eItemWheel}},
        {"pad and wheel", {kPad, kWheel}, {M::eItemPeripheral, M::eItemKeyboard, M::eItemPad, M::eItemWheel, M::eItemAxisDetection}},
        {"wheel only", {kWheel}, {M::eItemKeyboard, M::eItemWheel, M::eItemAxisDetection}},
        {"add-on pedals only", {Input::DEVICE_FAMILY_ADDON}, {M::eItemKeyboard, M::eItemWheel, M::eItemAxisDetection}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // One menu object and one driver serve all the cases: the menu is closed and the
        // controllers dropped first, so that OpenMenu starts from this case's devices alone.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        Driver().RemoveAllControllers();
        for (int iFamily : c.aFamilies)
            Driver().AddController(iFamily, "device");
        OpenMenu();
        std::vector<int> aShown;
        for (int i = 0; i < m_pMenu->GetItemCount(); ++i)
            aShown.push_back(m_pMenu->GetItemRole(i));
        EXPECT_EQ(aShown, c.aItems);
        EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
    }
    // keyboard only: the wheel item is shown but leads nowhere
    QMUGuiManager::GetInstance()->CloseAllMenus();
    Driver().RemoveAllControllers();
    OpenMenu();
    ASSERT_TRUE(SelectItem(QorInputMenu::eItemWheel));
    m_pMenu->Validate();
    Frames(3);
    EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
    // Parameters pages are indexed by kind, the item's role less eItemKeyboard: 0 keyboard, 1 pad,
    // 2 wheel.
    EXPECT_FALSE(m_pMenu->GetParametersPage(2).IsOpen());
}

// The cases run in order on the same line without a reset between them. Escape and Enter must both
// leave Space (57) in place, and K comes last because it changes the binding for good.
TEST_F(InputMenuTest, ScriptedCapturesOfAPlainKeyEscapeAndEnter)
{
    OpenBindingList(QorInputMenu::eItemKeyboard);
    SelectLine(4); // CONTROL_HANDBRAKE, action 113, Space by default
    ASSERT_EQ(m_pMenu->GetBindingLine(0, 4).m_iActionId, 113);

    struct Case {
        int iKey;
        QorBindingEntry expected; // the handbrake's binding afterwards
        const char* pBox;         // prompt shown, "" for none
    };
    const Case cases[] = {
        {kEscape, {kKeyboard, 57}, ""},           // cancelled: the old binding stays
        {kEnter, {kKeyboard, 57}, "KeyNotUsable"}, // an exception control
        {kKeyK, {kKeyboard, kKeyK}, ""},          // captured and applied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iKey);
        m_pMenu->Validate();
        Frames(3); // armed, then the engine waits
        ASSERT_TRUE(Input().IsCapturing());
        Press(kKeyboard, c.iKey);
        Frames(1);
        EXPECT_EQ(m_pBindings->GetBinding(0, 113), c.expected);
        // TopBox gives "" when nothing is shown, so an empty pBox also checks that no prompt came
        // up.
        EXPECT_EQ(TopBox(), c.pBox);
        // A refused key ends the capture as well: the prompt may still be up, but the manager no
        // longer waits for a key.
        EXPECT_EQ(m_pBindings->GetCaptureState(), QorBindingManager::eCaptureIdle);
        EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeBindings);
        // The refusal prompt would otherwise still be on top when the next case checks TopBox.
        Boxes().HideMessageBox();
    }
    EXPECT_EQ(ShownControl(4), "[K]");
    EXPECT_TRUE(m_pMenu->HaveBindingsChanged());
}

TEST_F(InputMenuTest, AKeyUsedByAnotherActionAsksAndYesSwapsNoKeepsBoth)
{
    for (bool bYes : {true, false}) {
        SCOPED_TRACE(bYes ? "yes" : "no");
        // The yes round leaves the two arrows swapped; the no round needs the defaults back to
        // find the down arrow on the brake again.
        m_pBindings->ResetToDefaults(QorBindingManager::kResetAll);
        QMUGuiManager::GetInstance()->CloseAllMenus();
        OpenBindingList(QorInputMenu::eItemKeyboard);
        SelectLine(0); // accelerate: up arrow; the brake holds the down arrow
        m_pMenu->Validate();
        Frames(3);
        Press(kKeyboard, kDownArrow);
        Frames(1);
        ASSERT_EQ(TopBox(), "PromptBindingAlreadyUsed");
        ASSERT_EQ(Boxes().AnswerTopMessageBox(bYes), 0);
        Frames(1);
        const QorBindingEntry accelerate = m_pBindings->GetBinding(0, 100);
        const QorBindingEntry brake = m_pBindings->GetBinding(0, 101);
        if (bYes) {
            EXPECT_EQ(accelerate, (QorBindingEntry{kKeyboard, kDownArrow}));
            EXPECT_EQ(brake, (QorBindingEntry{kKeyboard, kUpArrow}));
            EXPECT_EQ(ShownControl(0), "%%Down_arrow%%");
            EXPECT_EQ(ShownControl(1), "%%Up_arrow%%");
        } else {
            EXPECT_EQ(accelerate, (QorBindingEntry{kKeyboard, kUpArrow}));
            EXPECT_EQ(brake, (QorBindingEntry{kKeyboard, kDownArrow}));
        }
        // The answer has been dealt with and the result taken back to none, so the next capture
        // does not start with an old one.
        EXPECT_EQ(m_pBindings->GetCaptureResult(), QorBindingManager::eResultNone);
        // After a no, nothing differs from before. The second round expects false although the
        // first ended on true, so the flag must not outlive the reopened menu.
        EXPECT_EQ(m_pMenu->HaveBindingsChanged(), bYes);
    }
}

TEST_F(InputMenuTest, BindingsSurviveASaveAndARestart)
{
    OpenBindingList(QorInputMenu::eItemKeyboard);
    SelectLine(4);
    m_pMenu->Validate();
    Frames(3);
    Press(kKeyboard, kKeyK);
    Frames(1);
    ASSERT_EQ(m_pBindings->GetBinding(0, 113), (QorBindingEntry{kKeyboard, kKeyK}));
    m_pMenu->Cancel(); // back to the parameters page: the list is left with saving
    Frames(3);
    EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeParameters);
    // Leaving the list saved the bindings, so they no longer count as changed.
    EXPECT_FALSE(m_pMenu->HaveBindingsChanged());
    // Pending profile tasks have to finish before the save file can be looked for on disk.
    m_pProfile->FlushTasks();
    ASSERT_TRUE(std::filesystem::exists(m_folder / "Save.sav"));

    // The menu, engine and binding manager are destroyed here, but the save file stays in the test
    // folder. The input manager is not among what StopGame releases, hence its own reset before
    // the new start.
    StopGame();
    Input::InputManager::ResetInstance();
    StartGame(); // a new binding manager starts on the defaults; the profile load brings the save
    EXPECT_EQ(m_pBindings->GetBinding(0, 113), (QorBindingEntry{kKeyboard, kKeyK}));
    // An action that was never rebound: loading the save must bring back K for the handbrake
    // without disturbing the others.
    EXPECT_EQ(m_pBindings->GetBinding(0, 100), (QorBindingEntry{kKeyboard, kUpArrow}));
}

TEST_F(InputMenuTest, CancelDuringACaptureEndsItAndTheNextKeyIsNotSwallowed)
{
    // Other tests move the selection by calling the menu directly. Here the arrow has to travel
    // from the input layer to the menu, which needs these bindings registered.
    ASSERT_EQ(Input().RegisterDeviceInputBindings(), 0); // the arrows move the menus
    OpenBindingList(QorInputMenu::eItemKeyboard);
    SelectLine(4);
    m_pMenu->Validate();
    Frames(3);
    ASSERT_TRUE(Input().IsCapturing());
    m_pMenu->Cancel();
    Frames(1);
    EXPECT_FALSE(Input().IsCapturing());
    EXPECT_EQ(m_pBindings->GetCaptureState(), QorBindingManager::eCaptureIdle);
    EXPECT_EQ(m_pBindings->GetCaptureResult(), QorBindingManager::eResultNone);
    EXPECT_EQ(m_pBindings->GetBinding(0, 113), (QorBindingEntry{kKeyboard, 57}));
    EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeBindings);
    // the next key reaches the menu
    Press(kKeyboard, kDownArrow);
    EXPECT_EQ(m_pMenu->GetSelectedBindingLine(), 5);
    EXPECT_EQ(m_pBindings->GetBinding(0, 113), (QorBindingEntry{kKeyboard, 57}));
}

TEST_F(InputMenuTest, MovingPastEitherEndOfTheListWraps)
{
    Driver().AddController(kPad, "pad");
    struct Case {
        int eItem;
        int iLastLine; // visible lines - 1
    };
    for (const Case& c : {Case{QorInputMenu::eItemKeyboard, 14}, Case{QorInputMenu::eItemPad, 13}}) {
        SCOPED_TRACE(c.eItem);
        QMUGuiManager::GetInstance()->CloseAllMenus();
        OpenBindingList(c.eItem);
        ASSERT_EQ(m_pMenu->GetSelectedBindingLine(), 0);
        // One step up and one down cover both ends: on the keyboard list 0 goes to 14, then 14
        // back to 0. SelectLine only ever moves down, so it counts on this wrap to reach a line
        // above the current one.
        m_pMenu->MoveUp();
        EXPECT_EQ(m_pMenu->GetSelectedBindingLine(), c.iLastLine);
        m_pMenu->MoveDown();
        EXPECT_EQ(m_pMenu->GetSelectedBindingLine(), 0);
    }
}

TEST_F(InputMenuTest, ThePadSteeringLineShowsItsBindingButIsNotBindable)
{
    Driver().AddController(kPad, "pad");
    OpenBindingList(QorInputMenu::eItemPad);
    SelectLine(2);
    EXPECT_EQ(m_pMenu->GetBindingLine(1, 2).m_iLabel, QorMenuTextId("CONTROL_LEAN"));
    EXPECT_EQ(ShownControl(2), "%%LStick%%");
    // No frame runs before the checks: the refusal is immediate and no capture is armed, not even
    // for a moment that a later frame would end.
    m_pMenu->Validate();
    EXPECT_EQ(TopBox(), "NotBindable");
    EXPECT_EQ(m_pBindings->GetCaptureState(), QorBindingManager::eCaptureIdle);
    EXPECT_FALSE(Input().IsCapturing());
}

TEST_F(InputMenuTest, AMovedGaugeThenCancelAsksAndRestoresTheSavedValuesAndRotation)
{
    Driver().AddController(kWheel, "wheel");
    Driver().SetWheelRotationRange(true, 900);
    // A reference into the profile's own record, row 2 being the wheel, so the last check sees
    // what the profile really holds.
    auto& wheel = m_pProfile->GetRecord().m_Options.m_afTuning[2];
    // The gauge shows the place within the range: (1.5 - 0.5) / (3 - 0.5) = 0.4, hence 40.
    wheel[0] = 1.5f;  // accelerator sensitivity, 0.5..3: 40 %
    wheel[11] = 0.5f; // rotation ratio
    // The driver starts at the same ratio as the profile, 0.5, which is the value the cancel must
    // bring back.
    Driver().SetWheelRotation(0.5f);
    OpenMenu();
    ASSERT_TRUE(SelectItem(QorInputMenu::eItemWheel));
    m_pMenu->Validate();
    Frames(5);
    QorOptionsSubmenu& page = m_pMenu->GetParametersPage(2);
    ASSERT_TRUE(page.IsOpen());
    EXPECT_EQ(page.GetLine(0)->m_iValue, 40);

    page.MoveRight(); // accelerator sensitivity + 10 %
    EXPECT_EQ(page.GetLine(0)->m_iValue, 50);
    // Stops at index count - 2. The last index is the action line that opens the bindings.
    while (page.GetSelectedIndex() + 2 < page.GetItemCount())
        page.MoveDown(); // the rotation line, just above the action line
    page.MoveLeft();     // the wheel turns to 40 % at once
    // The wheel has already turned before anything is validated, so cancelling has to undo a
    // change made outside the page too.
    EXPECT_FLOAT_EQ(Driver().GetWheelRotation(), 0.4f);
    page.Cancel();
    ASSERT_EQ(TopBox(), "PromptCancel");
    ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
    Frames(5);
    EXPECT_FALSE(page.IsOpen());
    EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
    // The old value is checked in every place it lives: the page's gauge, the menu's parameter,
    // the driver's rotation and the profile's record.
    EXPECT_EQ(page.GetLine(0)->m_iValue, 40);
    EXPECT_FLOAT_EQ(m_pMenu->GetParameter(2, 0)->m_fValue, 1.5f);
    EXPECT_FLOAT_EQ(Driver().GetWheelRotation(), 0.5f);
    EXPECT_FLOAT_EQ(wheel[0], 1.5f);
}

// The wheel page's rotation line tells where the wheel is set now, in degrees of its range.
TEST_F(InputMenuTest, TheRotationLineShowsTheWheelsCurrentRotation)
{
    Driver().AddController(kWheel, "wheel");
    struct Case {
        int iRange;     // degrees, full lock
        float fRatio;   // the wheel's rotation, of its range
        const char* pShown;
    };
    // Shown degrees are range times ratio: 900 x 0.3 and 540 x 0.5 both give 270. The ratios 0 and
    // 1 are the ends. As a float, 0.7 is slightly under 0.7, so a precise product merely cut to
    // whole degrees would read 629 instead of 630.
    const Case cases[] = {{900, 0.3f, "270"}, {540, 0.5f, "270"}, {900, 1.f, "900"}, {900, 0.f, "0"},
                          {900, 0.7f, "630"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pShown);
        QMUGuiManager::GetInstance()->CloseAllMenus();
        Frames(2);
        Driver().SetWheelRotationRange(true, c.iRange);
        // The ratio is set on the driver and the profile's is left alone, so the text can only
        // match if the line reads the wheel itself.
        Driver().SetWheelRotation(c.fRatio);
        OpenMenu();
        ASSERT_TRUE(SelectItem(QorInputMenu::eItemWheel));
        m_pMenu->Validate();
        Frames(5);
        QorOptionsSubmenu& page = m_pMenu->GetParametersPage(2);
        ASSERT_TRUE(page.IsOpen());
        // the rotation line is the last gauge, the ninth line of the page
        Brenmor::Graphics::FlashRenderer* pPanel = QorNavigationMenu::GetOptionsInfoFlash();
        ASSERT_NE(pPanel, nullptr);
        // A node that is not a text label casts to null, which the assertion below catches before
        // the text is read.
        auto* pText =
            dynamic_cast<Brenmor::Graphics::HudTextLabel*>(pPanel->GetChild("Ligne_9.Ligne_Contenu.TXT_Jauge"));
        ASSERT_NE(pText, nullptr);
        EXPECT_EQ(pText->GetTextUtf8(), c.pShown);
        page.Cancel();
        Frames(5);
    }
}

TEST_F(InputMenuTest, ResettingBindingsRestoresTheDefaultsAndAsksFirstForAWheelWithoutOne)
{
    Driver().AddController(kWheel, "wheel"); // no engine binding for it: its defaults are unbound
    struct Case {
        int eItem;
        int iKind;
        int iActionId;
        int iFamily;
        int iControl;              // captured, then reset
        // {0, -1} is an unbound entry, which is what a wheel without defaults falls back to.
        QorBindingEntry expected;  // after the reset
        const char* pBox;          // asked first, "" for none
    };
    const Case cases[] = {
        {QorInputMenu::eItemKeyboard, 0, 100, kKeyboard, kKeyK, {kKeyboard, kUpArrow}, ""},
        {QorInputMenu::eItemWheel, 2, 100, kWheel, 5, {0, -1}, "NoDefaultBindingFound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iKind);
        QMUGuiManager::GetInstance()->CloseAllMenus();
        OpenBindingList(c.eItem);
        m_pMenu->Validate(); // line 0: accelerate
        Frames(3);
        // No slot is given, so the press goes through a scripted line addressed to the family,
        // which works alike for the keyboard and the wheel.
        Press(c.iFamily, c.iControl);
        Frames(1);
        // Proves the capture took. Without it the keyboard case could pass with the up arrow never
        // having been replaced.
        ASSERT_EQ(m_pBindings->GetBinding(c.iKind, c.iActionId), (QorBindingEntry{c.iFamily, c.iControl}));
        m_pMenu->Secondary();
        EXPECT_EQ(TopBox(), c.pBox);
        // The keyboard resets straight away; the wheel waits for a yes, and its binding is checked
        // right after the answer with no frame in between.
        if (*c.pBox) {
            ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
        }
        EXPECT_EQ(m_pBindings->GetBinding(c.iKind, c.iActionId), c.expected);
        // The reset must reach the profile's record as well as the manager. The record is one flat
        // array, and EntryIndex turns a kind and an action into a place in it.
        EXPECT_EQ(m_pProfile->GetRecord().m_Options.m_aBindings[QorBindingManager::EntryIndex(c.iKind, c.iActionId)].m_iBinding,
                  c.expected.m_iControl);
    }
}

TEST_F(InputMenuTest, AValidatedPadPageTunesTheDrivingFilterAndSavesTheValues)
{
    Core::LogCapture quiet;
    // The driving handler has to exist before the page is validated, since its pad filter is where
    // the new sensitivity is expected.
    ASSERT_EQ(QorDrivingInputHandler::Create(), 0);
    Driver().AddController(kPad, "pad");
    auto& pad = m_pProfile->GetRecord().m_Options.m_afTuning[1];
    pad[0] = 1.f; // accelerator sensitivity, 0.5..3: 20 %
    pad[8] = 0.5f; // vibration level, 0..1: 50 %
    OpenMenu();
    ASSERT_TRUE(SelectItem(QorInputMenu::eItemPad));
    m_pMenu->Validate();
    Frames(5);
    QorOptionsSubmenu& page = m_pMenu->GetParametersPage(1);
    ASSERT_TRUE(page.IsOpen());
    ASSERT_EQ(page.GetLine(0)->m_iValue, 20);

    // the vibration line rumbles at its new level at once
    while (page.GetSelectedIndex() != 6) // lines: 0..5, then the vibration
        page.MoveDown();
    // One step is 10 %, so the level goes from 0.5 to 0.6 and reaches the engine before the page
    // is validated.
    page.MoveRight();
    EXPECT_FLOAT_EQ(m_pEngine->GetPlayerVibrationLevel(0), 0.6f);

    // Validating on the last line would open the binding list, so the selection returns to a
    // gauge, which is also the next one to change.
    while (page.GetSelectedIndex() != 0)
        page.MoveUp();
    page.MoveRight(); // 30 %: 0.5 + 0.3 x 2.5
    page.Validate();
    Frames(5);
    EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList); // a gauge line, not the bindings
    EXPECT_FLOAT_EQ(pad[0], 1.25f);
    // Validation carries the value to the profile and to the live filter, so driving uses it
    // without a restart.
    EXPECT_FLOAT_EQ(QorDrivingInputHandler::s_pInstance->GetPadFilter().GetAccSensitivity(), 1.25f);
    EXPECT_FLOAT_EQ(pad[8], 0.6f);
    m_pProfile->FlushTasks();
    EXPECT_TRUE(std::filesystem::exists(m_folder / "Save.sav"));

    // The fixture does not own this instance. It is shut down, deleted and its pointer cleared, in
    // that order, so that a later test does not find a dangling one.
    QorDrivingInputHandler::s_pInstance->Destroy();
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
}
