#include "GuiTestSupport.h"

#include "platform/engine/GameContext.h"
#include "platform/core/Log.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/QMUFreeEditableLabel.h"
#include "platform/gui/QMUMenuBase.h"

#include <string>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Input;

namespace {

// Records what the engine asks of it.
class RecordingMenu : public QMUMenuBase {
public:
    explicit RecordingMenu(std::vector<std::string>* pLog, const char* pName) : m_pLog(pLog) { SetName(pName); }
    void Open() override
    {
        m_pLog->push_back(GetName() + ".Open");
        QMUMenuBase::Open();
    }
    void Close() override
    {
        m_pLog->push_back(GetName() + ".Close");
        QMUMenuBase::Close();
    }
    void MoveDown() override { m_pLog->push_back(GetName() + ".MoveDown"); }
    void Validate() override { m_pLog->push_back(GetName() + ".Validate"); }
    void Cancel() override { m_pLog->push_back(GetName() + ".Cancel"); }
    int Manage() override
    {
        ++m_iManaged;
        return 0;
    }
    int m_iManaged = 0;

private:
    std::vector<std::string>* m_pLog;
};

} // namespace

class GuiManager : public GuiTest {};

TEST_F(GuiManager, MenuStackOpensClosesAndRoutesInputsToTheTop)
{
    std::vector<std::string> log;
    RecordingMenu home(&log, "Home");
    RecordingMenu options(&log, "Options");
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    InputManager* pInput = InputManager::GetInstance();

    pGui->OpenMenu(&home);
    pGui->OpenMenu(&options);
    EXPECT_EQ(pGui->GetTopMenu(), &options);
    EXPECT_EQ(log, (std::vector<std::string>{"Home.Open", "Home.Close", "Options.Open"}));

    log.clear();
    pInput->PulseEvent(INPUT_MENU_DOWN);
    Frame();
    pInput->PulseEvent(INPUT_MENU_VALIDATE);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"Options.MoveDown", "Options.Validate"}));
    EXPECT_EQ(options.m_iManaged, 2);
    EXPECT_EQ(home.m_iManaged, 0);

    log.clear();
    pGui->PopBack();
    EXPECT_EQ(log, (std::vector<std::string>{"Options.Close", "Home.Open"}));
    pInput->PulseEvent(INPUT_MENU_CANCEL);
    Frame();
    EXPECT_EQ(log.back(), "Home.Cancel");

    pGui->CloseCurrentMenu();
    EXPECT_EQ(pGui->GetMenuCount(), 0u);
    EXPECT_FALSE(home.IsOpen());
    EXPECT_EQ(InputHandler::GetCurrentHandler(), nullptr);
}

TEST_F(GuiManager, DeletedMenuLeavesTheStack)
{
    std::vector<std::string> log;
    RecordingMenu home(&log, "Home");
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    pGui->OpenMenu(&home);
    {
        RecordingMenu popup(&log, "Popup");
        pGui->OpenMenu(&popup);
        EXPECT_EQ(pGui->GetMenuCount(), 2u);
    }
    EXPECT_EQ(pGui->GetMenuCount(), 1u);
    EXPECT_EQ(pGui->GetTopMenu(), &home);
    pGui->MenuOpened(&home);
    EXPECT_EQ(pGui->GetMenuState(&home), QMUGuiManager::MenuState::Opened);
    pGui->SetBlockInGameMenu(true);
    EXPECT_TRUE(pGui->IsInGameMenuBlocked());
    pGui->StartTransition();
    pGui->StartTransition();
    pGui->EndTransition();
    EXPECT_TRUE(pGui->IsInTransition());
    pGui->EndTransition();
    EXPECT_FALSE(pGui->IsInTransition());
    EXPECT_EQ(pGui->GetMenuRootNode()->GetParent(), pGui->GetRootNode());
}

TEST_F(GuiManager, MessageBoxTakesTheInputsAndAnswersOnce)
{
    std::vector<std::string> log;
    RecordingMenu home(&log, "Home");
    QMUGuiManager::GetInstance()->OpenMenu(&home);
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    StrongPtr<CountingCallback> pYes(new CountingCallback()), pNo(new CountingCallback());

    ASSERT_EQ(pBoxes->PopMessageBox(StringId("PromptCancel"), pYes, pNo), 0);
    EXPECT_TRUE(pBoxes->IsMessagePoped(StringId("PromptCancel")));
    EXPECT_FALSE(pBoxes->IsMessagePoped(StringId("ContentLocked")));
    log.clear();
    InputManager::GetInstance()->PulseEvent(INPUT_MENU_VALIDATE);
    Frame();
    EXPECT_EQ(pYes->m_iCalls, 1);
    EXPECT_EQ(pNo->m_iCalls, 0);
    EXPECT_TRUE(log.empty()); // the menu below did not see the validate
    EXPECT_FALSE(pBoxes->IsAMessageBoxPoped());
    EXPECT_EQ(InputHandler::GetCurrentHandler(), &home);

    // Two layers: the higher one is on top; hiding runs no callback.
    pBoxes->PopMessageBox(StringId("StreamingNotYetLoaded"), nullptr, nullptr, 4);
    pBoxes->PopMessageBox(StringId("ContentLocked"), pYes, pNo, 1);
    EXPECT_EQ(pBoxes->GetTopMessageBox()->GetId(), StringId("StreamingNotYetLoaded"));
    pBoxes->HideMessageBox(4);
    EXPECT_EQ(pBoxes->AnswerTopMessageBox(false), 0);
    EXPECT_EQ(pNo->m_iCalls, 1);
    EXPECT_EQ(pBoxes->AnswerTopMessageBox(true), 0x10000);
    EXPECT_EQ(pYes->m_iCalls, 1);
    EXPECT_EQ(pBoxes->PopMessageBox(StringId("X"), nullptr, nullptr, 8), 0x10000);
}

TEST_F(GuiManager, LayeredPromptsAreQueriedByLayer)
{
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    StrongPtr<CountingCallback> pYes(new CountingCallback()), pNo(new CountingCallback());
    // A prompt popped without a layer sits on layer 0, apart from the game's layer-1 prompts.
    ASSERT_EQ(pBoxes->PopMessageBox(StringId("AutoSave"), pYes, nullptr), 0);
    EXPECT_TRUE(pBoxes->IsMessagePoped(0));
    EXPECT_FALSE(pBoxes->IsMessagePoped(1));
    ASSERT_EQ(pBoxes->PopMessageBox(1, StringId("LoadingInProgressCancel"), 1, pYes, pNo), 0);
    EXPECT_TRUE(pBoxes->IsMessagePoped(1));
    EXPECT_TRUE(pBoxes->GetMessageBox(1)->IsShown());
    EXPECT_EQ(pBoxes->GetMessageBox(1)->GetFlag(), 1);
    EXPECT_EQ(pBoxes->GetMessageBox(0)->GetFlag(), 0);
    EXPECT_FALSE(pBoxes->IsMessagePoped(-1));
    EXPECT_FALSE(pBoxes->IsMessagePoped(8));
    EXPECT_EQ(pBoxes->PopMessageBox(9, StringId("X"), 0, nullptr, nullptr), 0x10000);

    // The layer-1 prompt is on top: cancel answers its second callback.
    EXPECT_EQ(pBoxes->AnswerTopMessageBox(false), 0);
    EXPECT_EQ(pNo->m_iCalls, 1);
    EXPECT_FALSE(pBoxes->IsMessagePoped(1));
    EXPECT_TRUE(pBoxes->IsMessagePoped(0));
    pBoxes->HideMessageBox();
    EXPECT_FALSE(pBoxes->IsMessagePoped(0));
    EXPECT_EQ(pYes->m_iCalls, 0);
}

TEST_F(GuiManager, EditableLabelKeepsToItsCharacterSetAndLength)
{
    Graphics::HudTextLabel* pLabel = new Graphics::HudTextLabel();
    StrongPtr<Graphics::HudTextLabel> pKeep(pLabel);
    StrongPtr<CountingCallback> pValidate(new CountingCallback()), pCancel(new CountingCallback());
    QMUFreeEditableLabel editor;
    QMUFreeEditableLabel::Desc desc;
    desc.pLabel = pLabel;
    desc.pValidate = pValidate;
    desc.pCancel = pCancel;
    desc.iMaxLength = 5;
    desc.sInitialText = u"Ab";
    ASSERT_EQ(editor.Create(desc), 0);
    EXPECT_EQ(pLabel->GetText(), u"Ab");
    editor.Start();
    EXPECT_TRUE(editor.AddCharacter(u'c'));
    EXPECT_FALSE(editor.AddCharacter(u'%')); // not in the set
    EXPECT_TRUE(editor.AddCharacter(u'1'));
    EXPECT_TRUE(editor.AddCharacter(u'2'));
    EXPECT_FALSE(editor.AddCharacter(u'3')); // past the length
    EXPECT_EQ(pLabel->GetText(), u"Abc12");
    InputManager::GetInstance()->PulseEvent(INPUT_MENU_CANCEL);
    Frame();
    EXPECT_EQ(pCancel->m_iCalls, 1);
    EXPECT_EQ(editor.GetText(), u"Ab"); // cancel restores the text from Start
    EXPECT_FALSE(editor.IsEditing());

    editor.Start();
    editor.RemoveLastCharacter();
    editor.AddCharacter(u'z');
    InputManager::GetInstance()->PulseEvent(INPUT_MENU_VALIDATE);
    Frame();
    EXPECT_EQ(pValidate->m_iCalls, 1);
    EXPECT_EQ(pLabel->GetText(), u"Az");
}

// The standard set holds the accented letters of the game's languages and rallies: a name
// typed with them is kept whole; signs and scripts the game's texts do not use stay out.
TEST_F(GuiManager, TheStandardCharacterSetKeepsAccentedNames)
{
    struct Case {
        std::u16string sTyped;
        std::u16string sKept;
    };
    const Case kCases[] = {
        {u"Ærø Ñoël", u"Ærø Ñoël"},
        {u"Łódź Śląsk", u"Łódź Śląsk"},
        {u"Çàéîõü ß Œuvre", u"Çàéîõü ß Œuvre"},
        {u"Åsa-Öberg", u"Åsa-Öberg"},
        {u"a%b×c÷d", u"abcd"},           // signs, the multiplication and division signs
        {u"Жук 東京 x", u"  x"},           // other scripts: the spaces stay, the letters go
    };
    for (const Case& c : kCases) {
        Graphics::HudTextLabel* pLabel = new Graphics::HudTextLabel();
        StrongPtr<Graphics::HudTextLabel> pKeep(pLabel);
        QMUFreeEditableLabel editor;
        QMUFreeEditableLabel::Desc desc;
        desc.pLabel = pLabel;
        ASSERT_EQ(editor.Create(desc), 0);
        editor.Start();
        for (char16_t ch : c.sTyped)
            editor.AddCharacter(ch);
        EXPECT_EQ(editor.GetText(), c.sKept);
    }
}

// What the player types reaches the editor through the input manager, as the keyboard's
// text would: in order, before the frame's presses, within the set and the length, the
// erase key taking one off; an editor that is not editing takes nothing.
TEST_F(GuiManager, TypedTextReachesTheEditorBeforeTheFramesPresses)
{
    Graphics::HudTextLabel* pLabel = new Graphics::HudTextLabel();
    StrongPtr<Graphics::HudTextLabel> pKeep(pLabel);
    StrongPtr<CountingCallback> pValidate(new CountingCallback()), pCancel(new CountingCallback());
    QMUFreeEditableLabel editor;
    QMUFreeEditableLabel::Desc desc;
    desc.pLabel = pLabel;
    desc.pValidate = pValidate;
    desc.pCancel = pCancel;
    desc.iMaxLength = 6;
    ASSERT_EQ(editor.Create(desc), 0);
    InputManager* pInput = InputManager::GetInstance();

    pInput->TypeText(u"Zed");
    Frame();
    EXPECT_EQ(editor.GetText(), u"") << "not editing: the text goes nowhere";

    editor.Start();
    struct Step {
        std::u16string sTyped;
        std::u16string sShown;
    };
    const Step kSteps[] = {
        {u"Ann", u"Ann"},
        {u"a%\n", u"Anna"},          // outside the set: refused
        {u"\b\b", u"An"},           // the erase key, twice
        {u"ika Ste", u"Anika "},     // the length: 6
        {u"\b\b\b\b\b\b\b", u""},    // erasing an empty text does nothing more
        {u"Bea", u"Bea"},
    };
    for (const Step& step : kSteps) { // each step types on what the last one left
        pInput->TypeText(step.sTyped);
        Frame();
        EXPECT_EQ(editor.GetText(), step.sShown);
        EXPECT_EQ(pLabel->GetText(), step.sShown);
    }
    editor.SetText(u"Bo");
    // typed then validated on one frame: the name keeps what was typed
    pInput->TypeText(u"b");
    pInput->PulseEvent(INPUT_MENU_VALIDATE);
    Frame();
    EXPECT_EQ(pValidate->m_iCalls, 1);
    EXPECT_EQ(editor.GetText(), u"Bob");
    EXPECT_FALSE(editor.IsEditing());
    Frame();
    EXPECT_TRUE(pInput->GetTypedText().empty()) << "a frame's text lasts one frame";

    // more than a frame takes is dropped, with a warning
    editor.Start();
    editor.SetText(u"");
    Brenmor::Core::LogCapture log;
    pInput->TypeText(std::u16string(InputManager::kMaxTypedPerFrame + 10, u'x'));
    Frame();
    EXPECT_EQ(pInput->GetTypedText().size(), InputManager::kMaxTypedPerFrame);
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING), 1u);
    editor.Stop();
}

// The terminal has no button pictures: a text told there names the buttons.
TEST(GuiText, PicturesAsNamesGivesEachButtonItsName)
{
    struct Case {
        const char* pText;
        const char* pTold;
    };
    const Case kCases[] = {
        {"Player 2 Player 2 %%Secondary%%", "Player 2 Player 2 (Secondary)"},
        {"%%Cancel%% Back   %%Validate%% Select", "(Cancel) Back   (Validate) Select"},
        {"%%LB_Colored%% %%RB%%", "(LB) (RB)"},
        {"restarts: %%Infinite%%", "restarts: unlimited"},
        {"no token", "no token"},
        {"50%% off %%", "50%% off %%"},           // a mark with no name stays
        {"%%Not a token%%", "%%Not a token%%"},   // a blank ends a name: no closing mark
        {"%%%%Validate%%%%", "%%(Validate)%%"},   // an over-escaped token shows as such
        {"%%Y%%", "(Y)"},
        {"", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Graphics::GuiPicturesAsNames(c.pText), c.pTold) << c.pText;
}

// A legend shows each input a screen binds by its own button's picture, never the generic
// one: the fourth face button for input 9 (delete a setup, replay, leaderboards), the
// shoulder buttons and triggers for the stage card's and the replay's inputs, Select for
// leaving an online race, the Cancel button for leaving the game from the home page.
TEST(GuiText, EveryBoundInputHasTheSameButtonsPicture)
{
    struct Case {
        uint32_t uInput;
        const char* pPicture;
    };
    const Case kCases[] = {
        {INPUT_MENU_UP, "Up"},         {INPUT_MENU_DOWN, "Down"},           {INPUT_MENU_LEFT, "Left"},
        {INPUT_MENU_RIGHT, "Right"},   {INPUT_MENU_VALIDATE, "Validate"},   {INPUT_MENU_CANCEL, "Cancel"},
        {INPUT_MENU_SECONDARY, "Secondary"},
        {INPUT_MENU_Y, "Y"},           {INPUT_MENU_EXIT, "Cancel"},
        {0, "RStick"},                 // the car view's orbit camera
        {4, "LB"},  {5, "RB"},         // rewind, fast forward
        {44, "LB"}, {43, "RB"},        // previous and next special (the stage card's LB and RB)
        {46, "LT"}, {45, "RT"},        // previous and next rally (LT and RT beside its name)
        {7, "LT"},  {6, "RT"},         // slow motion back and forward
        {18, "L3"}, {19, "R3"},        // previous and next target on the ranking board
        {39, "Select"}, {95, "Select"}, // leaving an online race, the second pause
        {INPUT_MENU_DEBUG, "Input"},   // never in a legend
        {1000, "Input"},
    };
    for (const Case& c : kCases)
        EXPECT_STREQ(QMUMenuBase::GetInputPictureName(c.uInput), c.pPicture) << "input " << c.uInput;
}

TEST_F(GuiManager, LegendStackShowsTheBoundInputsAndMenusKeepWhatTheyPreload)
{
    std::vector<std::string> log;
    RecordingMenu menu(&log, "Legend");
    menu.BindCancel(nullptr, u"Back");
    menu.BindValidate(nullptr, u"Select");
    menu.BindSecondary(nullptr); // no legend: not shown
    menu.BindInput(INPUT_MENU_Y, nullptr, u"Replay");
    auto pStack = QMUMenuBase::GenerateInputStack(menu, 32.f, "GUITEST:/roman.fnt", "GUITEST:/buttons.psk", "Titre_G",
                                                  "Titre_C", "Titre_D", Math::Color(0.18f, 0.78f, 0.55f, 1.f),
                                                  Math::Color(0.07f, 0.07f, 0.07f, 0.75f), 28.f, 38.f, 1);
    ASSERT_TRUE(pStack);
    auto* pFirst = dynamic_cast<Graphics::HudTextLabel*>(pStack->GetChild("Legend_0"));
    auto* pSecond = dynamic_cast<Graphics::HudTextLabel*>(pStack->GetChild("Legend_1"));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pFirst->GetText(), u"%%Cancel%% Back");
    EXPECT_EQ(pSecond->GetText(), u"%%Validate%% Select");
    auto* pThird = dynamic_cast<Graphics::HudTextLabel*>(pStack->GetChild("Legend_2"));
    ASSERT_NE(pThird, nullptr);
    EXPECT_EQ(pThird->GetText(), u"%%Y%% Replay");
    EXPECT_EQ(pStack->GetChild("Legend_3"), nullptr);
    EXPECT_FALSE(QMUMenuBase::GenerateInputStack(menu, 32.f, "GUITEST:/roman.fnt", "GUITEST:/buttons.psk", "Titre_G",
                                                 "Nope", "Titre_D", {}, {}, 28.f, 38.f, 1));

    EXPECT_EQ(menu.PreloadSkinset("GUITEST:/buttons.psk"), 0);
    EXPECT_EQ(menu.PreloadFont("GUITEST:/roman.fnt"), 0);
    EXPECT_EQ(menu.PreloadFlash("GUITEST:/menu_scene.fls"), 0);
    EXPECT_EQ(menu.PreloadFlash("GUITEST:/missing.fls"), 0x10037);
    EXPECT_EQ(menu.GetPreloadedCount(), 3u);

    Graphics::HudMetaLabel::Desc desc;
    desc.sText = u"Credits\nProgramming\nEveryone";
    desc.fFontSize = 20.f;
    desc.fLineSpacing = 5.f;
    StrongPtr<Graphics::HudMetaLabel> pMeta(new Graphics::HudMetaLabel());
    ASSERT_EQ(pMeta->Create(desc), 0);
    pMeta->ForceUpdate();
    ASSERT_EQ(pMeta->GetLines().size(), 3u);
    EXPECT_EQ(pMeta->GetLines()[2], u"Everyone");
    EXPECT_FLOAT_EQ(pMeta->GetHeight(), 70.f);
}

TEST_F(GuiManager, HudItemListsByNumber)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    Game::GameContext context;
    // -1 is the top list: a node added there is drawn over menus and overlays.
    EXPECT_EQ(context.GetHudItemList(-1), pGui->GetRootNode());
    Graphics::HudItemList* pList = context.GetHudItemList(0);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetParent(), pGui->GetHudRootNode());
    EXPECT_EQ(context.GetHudItemList(0), pList); // made once
    EXPECT_EQ(context.GetHudItemList(-2), nullptr);
    EXPECT_EQ(context.GetHudItemList(QMUGuiManager::kHudItemListCount), nullptr);

    Graphics::HudNodePtr p3d(new Graphics::HudNode());
    pList->Add3DList(p3d.Get());
    EXPECT_EQ(pList->Get3DLists().size(), 1u);
    pList->Remove3DList(p3d.Get());
    EXPECT_TRUE(pList->Get3DLists().empty());
}
