// A small list menu declared in Lua, driven through the input layer: focus, label texts,
// the published member function, the menu sounds and the opening animation.
#include "game/common/QorMemberCallback.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using namespace Brenmor::Input;

namespace {

// The smallest list menu: a scene with one cell per item, a focused item moved by the
// directional inputs, validate runs the focused item's callback.
class TestListMenu : public QorNavigationMenu {
public:
    TestListMenu() { SetActionTables({"QorTestMenu"}); }
    void Open() override
    {
        if (!m_pScene) {
            m_pScene = new Graphics::FlashRenderer();
            m_pScene->CreateFromFile("GUITEST:/menu_scene.fls", "TestMenu");
        }
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
        m_pScene->FillSublabel("Contenu.TXT_Titre", m_iTitle);
        for (int i = 0; i < GetItemCount(); ++i)
            m_pScene->FillSublabel(("Case_" + std::to_string(i + 1) + ".TXT_Item").c_str(), GetItem(i)->m_iTitle);
        m_pScene->AutoPlay("ouverture", QorMakeMemberCallback(this, &TestListMenu::OnOpened));
        ShowFocus();
        QorNavigationMenu::Open();
    }
    void Close() override
    {
        m_pScene->Unlink();
        QorNavigationMenu::Close();
    }
    void MoveDown() override { Move(1); }
    void MoveUp() override { Move(-1); }
    void Validate() override
    {
        QorNavigationMenuItem* pItem = GetItem(m_iFocus);
        if (!pItem || !pItem->m_pCallback)
            return; // grey item
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
        pItem->m_pCallback->Invoke();
    }
    void Cancel() override
    {
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
        if (m_pCancelCallback)
            m_pCancelCallback->Invoke();
        else
            QMUGuiManager::GetInstance()->PopBack();
    }

    void OnOpened() { QMUGuiManager::GetInstance()->MenuOpened(this); }
    void Launch() { ++m_iLaunches; }
    void Back() { QMUGuiManager::GetInstance()->PopBack(); }
    void Start() {}

    std::string LabelText(const char* pPath) const
    {
        auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(m_pScene->GetChild(pPath));
        return pLabel ? pLabel->GetTextUtf8() : "<missing>";
    }

    int m_iFocus = 0;
    int m_iLaunches = 0;
    Graphics::FlashRendererPtr m_pScene;

private:
    void Move(int iStep)
    {
        if (GetItemCount() == 0)
            return;
        m_iFocus = (m_iFocus + iStep + GetItemCount()) % GetItemCount();
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
        ShowFocus();
    }
    void ShowFocus()
    {
        for (int i = 0; i < GetItemCount(); ++i)
            m_pScene->SubAutoplay(("Case_" + std::to_string(i + 1)).c_str(), i == m_iFocus ? "selected" : "unselected");
    }
};

class NavigationMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        Core::LuaScript::ResetInstance();
        Core::LocaleManager::ResetInstance();
        Core::LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
        Graphics::ResetResourceManagers();
        QMUGuiManager::ResetInstance();
        InputManager::ResetInstance();
        Game::MessageBoxManager::ResetInstance(); // no prompt left over from an earlier test
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
    }
    void TearDown() override
    {
        QorMenuSoundPlayer::s_pInstance = nullptr;
        QMUGuiManager::ResetInstance();
        InputManager::ResetInstance();
        Core::LuaScript::ResetInstance();
        Core::LocaleManager::ResetInstance();
    }
    void Publish(TestListMenu& menu)
    {
        Core::LuaScript* pScript = Core::LuaScript::GetInstance();
        pScript->CreateTable("QorTestMenu", true);
        RegisterLuaMemberFunction(pScript, &menu, &TestListMenu::Launch, "Launch");
        RegisterLuaMemberFunction(pScript, &menu, &TestListMenu::Back, "Back");
        RegisterLuaMemberFunction(pScript, &menu, &TestListMenu::Start, "Start");
        pScript->CloseTable();
    }
    static void Frame()
    {
        InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(1.f / 30.f);
        Audio::AudioDriver::GetInstance()->Update(1.f / 30.f);
        if (QorMenuSoundPlayer::s_pInstance)
            QorMenuSoundPlayer::s_pInstance->StopAll();
    }
    static void Press(uint32_t uEvent)
    {
        InputManager::GetInstance()->PulseEvent(uEvent);
        Frame();
        Frame(); // released again, so the next press is a new one
    }
    QorMenuSoundPlayer m_soundPlayer;
};

} // namespace

TEST_F(NavigationMenuTest, DeclaredMenuIsDrivenThroughTheInputLayer)
{
    TestListMenu menu;
    Publish(menu);
    ASSERT_EQ(menu.Create("TestMenu", "GUITEST:/test_menu.lua"), 0);
    ASSERT_EQ(menu.GetItemCount(), 3);
    EXPECT_EQ(menu.QMUMenuBase::GetWantedCamera(), StringId("MenuCamera"));
    EXPECT_EQ(menu.GetWantedCamera(), StringId("ItemCamera")) << "the selected item's camera comes first";

    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    pGui->OpenMenu(&menu);
    EXPECT_EQ(menu.LabelText("Contenu.TXT_Titre"), "MENU_PAUSE_TITLE");
    EXPECT_EQ(menu.LabelText("Case_1.TXT_Item"), "GUI_BACK");
    EXPECT_EQ(menu.LabelText("Case_2.TXT_Item"), "GUI_SELECT");
    EXPECT_EQ(pGui->GetMenuState(&menu), QMUGuiManager::MenuState::Opening);

    Press(INPUT_MENU_DOWN);
    Press(INPUT_MENU_DOWN);
    EXPECT_EQ(menu.m_iFocus, 2);
    Press(INPUT_MENU_VALIDATE); // the third item has no callback: nothing happens
    EXPECT_EQ(menu.m_iLaunches, 0);
    Press(INPUT_MENU_UP);
    EXPECT_EQ(menu.m_iFocus, 1);
    EXPECT_EQ(menu.m_pScene->GetSymbol("Case_2")->GetCurrentLabel(), "selected");
    EXPECT_EQ(menu.m_pScene->GetSymbol("Case_3")->GetCurrentLabel(), "unselected");
    Press(INPUT_MENU_VALIDATE); // Lua arguments of the call are ignored
    EXPECT_EQ(menu.m_iLaunches, 1);

    EXPECT_EQ(Audio::AudioDriver::GetInstance()->GetStartedEvents(),
              (std::vector<std::string>{"GUI/SecondaryMove", "GUI/SecondaryMove", "GUI/SecondaryMove", "GUI/Valid"}));

    // The opening animation (ten frames) has ended by now and told the GUI manager once.

    EXPECT_EQ(pGui->GetMenuState(&menu), QMUGuiManager::MenuState::Opened);

    Press(INPUT_MENU_CANCEL); // the declared cancel callback pops the menu
    EXPECT_EQ(pGui->GetMenuCount(), 0u);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(Audio::AudioDriver::GetInstance()->GetStartedEvents().back(), "GUI/Back");
}

TEST_F(NavigationMenuTest, ItemsReadEveryKeyAndDefaultTheRest)
{
    TestListMenu menu;
    ASSERT_EQ(menu.Create("TestMenu", "GUITEST:/test_menu.lua"), 0);
    const QorNavigationMenuItem& first = *menu.GetItem(0);
    EXPECT_EQ(first.m_iTitle, 5);
    EXPECT_EQ(first.m_iInformation, 25);
    EXPECT_EQ(first.m_sWantedCamera, StringId("ItemCamera"));
    EXPECT_EQ(first.m_eLockId.GetIntValue(), QorMenuEntryId::eMenuEntryUndef);
    const QorNavigationMenuItem& second = *menu.GetItem(1);
    EXPECT_EQ(second.m_iInformation, QorNavigationMenuItem::kEmptyInformation); // no "Info"
    EXPECT_EQ(second.m_eLockId.GetIntValue(), QorMenuEntryId::eMenuSoloQuickStage);
    const QorNavigationMenuItem& third = *menu.GetItem(2);
    EXPECT_FALSE(third.m_pCallback);
    EXPECT_EQ(third.m_eLockId.GetIntValue(), QorMenuEntryId::eMenuEntryUndef); // not a number

    Core::LogCapture capture;
    QorNavigationMenuItem item;
    EXPECT_FALSE(item.SetScriptLua());
    EXPECT_TRUE(capture.Contains("QorNavigationMenuItem::SetScriptLua not implemented", Core::LOG_ERROR));

    // No table name: the file runs, nothing is read; nothing at all: only 0.
    TestListMenu other;
    EXPECT_EQ(other.Create("", "GUITEST:/test_menu.lua"), 0);
    EXPECT_EQ(other.GetItemCount(), 0);
    EXPECT_EQ(other.Create(nullptr, nullptr), 0);
    EXPECT_EQ(other.m_iTitle, -1);
}

TEST_F(NavigationMenuTest, BrokenDeclarationsAreReportedWithFileAndLineAndChangeNothing)
{
    TestListMenu menu;
    ASSERT_EQ(menu.Create("TestMenu", "GUITEST:/test_menu.lua"), 0);

    {
        Core::LogCapture capture;
        EXPECT_EQ(menu.Create("TestMenu", "GUITEST:/test_menu_syntax_error.lua"), 0) << "the game goes on";
        EXPECT_TRUE(menu.IsDeclarationRefused());
        EXPECT_TRUE(capture.Contains("test_menu_syntax_error.lua:9:", Core::LOG_ERROR));
        EXPECT_EQ(menu.m_iTitle, 793);
        EXPECT_EQ(menu.GetItemCount(), 3);
    }
    {
        Core::LogCapture capture;
        // without its items ("Itmes") the declaration is no menu: refused with an error
        EXPECT_EQ(menu.Create("TestMenu", "GUITEST:/test_menu_mistyped_key.lua"), 0);
        EXPECT_TRUE(capture.Contains("Menu declaration GUITEST:/test_menu_mistyped_key.lua refused: its 'Items' is not "
                                     "a table of items 'TestMenu'",
                                     Core::LOG_ERROR));
        EXPECT_TRUE(menu.IsDeclarationRefused());
        EXPECT_EQ(menu.GetItemCount(), 3); // the refused file changed nothing
        EXPECT_EQ(menu.m_iTitle, 793);
        TestListMenu other;
        EXPECT_EQ(other.Create("OtherMenu", ""), 0);
        capture.Clear();
        EXPECT_EQ(other.Create("OtherMenu", "GUITEST:/test_menu_mistyped_key.lua"), 0);
        EXPECT_TRUE(capture.Contains("refused: an entry of its 'Items' is not an item table 'OtherMenu'", Core::LOG_ERROR));
        EXPECT_EQ(other.GetItemCount(), 0);
        // a mistyped key of a good declaration is reported with its line, and read as nothing
        capture.Clear();
        Core::LuaScript::GetInstance()->DoString("OtherMenu = nil");
        EXPECT_EQ(other.Create("OtherMenu", "GUITEST:/test_menu_mistyped_item_key.lua"), 0);
        EXPECT_TRUE(capture.Contains("test_menu_mistyped_item_key.lua:4: unknown key 'Calback'", Core::LOG_WARNING));
        ASSERT_EQ(other.GetItemCount(), 1);
        EXPECT_FALSE(other.GetItem(0)->m_pCallback);
        // A table name the file does not declare is reported too, and reads nothing.
        capture.Clear();
        EXPECT_EQ(menu.Create("TestMneu", "GUITEST:/test_menu.lua"), 0);
        EXPECT_TRUE(capture.Contains("Menu declaration GUITEST:/test_menu.lua refused: it does not set the declaration "
                                     "table 'TestMneu'",
                                     Core::LOG_ERROR));
        EXPECT_EQ(menu.GetItemCount(), 3);
    }
}

TEST_F(NavigationMenuTest, PublishedFunctionOfAFreedObjectIsALoggedErrorNotACall)
{
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    auto pMenu = std::make_unique<TestListMenu>();
    Publish(*pMenu);
    ASSERT_EQ(pScript->DoString("QorTestMenu.Launch()"), 0);
    EXPECT_EQ(pMenu->m_iLaunches, 1);
    // Published into the globals when no table is open.
    RegisterLuaMemberFunction(pScript, pMenu.get(), &TestListMenu::Launch, "GlobalLaunch");
    ASSERT_EQ(pScript->DoString("GlobalLaunch(1, 2, 3)"), 0);
    EXPECT_EQ(pMenu->m_iLaunches, 2);

    pMenu.reset();
    Core::LogCapture capture;
    EXPECT_EQ(pScript->DoString("QorTestMenu.Launch()"), 0);
    EXPECT_TRUE(capture.Contains("Lua called 'Launch' on an object that no longer exists", Core::LOG_ERROR));
    // A new object does not answer for the freed one's functions.
    TestListMenu other;
    capture.Clear();
    EXPECT_EQ(pScript->DoString("GlobalLaunch()"), 0);
    EXPECT_EQ(other.m_iLaunches, 0);
    EXPECT_TRUE(capture.Contains("no longer exists", Core::LOG_ERROR));
}

TEST_F(NavigationMenuTest, MessageBoxAnsweredThroughTheInputLayerRunsItsCallback)
{
    TestListMenu menu;
    Publish(menu);
    ASSERT_EQ(menu.Create("TestMenu", "GUITEST:/test_menu.lua"), 0);
    QMUGuiManager::GetInstance()->OpenMenu(&menu);
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    pBoxes->PopMessageBox(StringId("PromptCancel"), QorMakeMemberCallback(&menu, &TestListMenu::Launch), nullptr);
    Press(INPUT_MENU_VALIDATE);
    EXPECT_EQ(menu.m_iLaunches, 1);
    EXPECT_FALSE(pBoxes->IsAMessageBoxPoped());
    Press(INPUT_MENU_VALIDATE); // now the menu: its first item launches too
    EXPECT_EQ(menu.m_iLaunches, 2);
    Game::MessageBoxManager::ResetInstance();
}

// Back on a menu alone on the stack that declares no cancel of its own (a level's root
// screen) leaves it on screen with the inputs, every time: an empty stack shows nothing and
// answers no input. Over another menu, Back still goes back to it.
TEST_F(NavigationMenuTest, BackOnTheOnlyMenuLeavesItOnScreen)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    QorNavigationMenu root;
    QorNavigationMenu settings;
    pGui->OpenMenu(&root);
    for (int iTime = 1; iTime <= 10; ++iTime) {
        SCOPED_TRACE(iTime);
        Press(INPUT_MENU_CANCEL);
        ASSERT_EQ(pGui->GetMenuCount(), 1u);
        EXPECT_EQ(pGui->GetTopMenu(), &root);
        EXPECT_TRUE(root.IsOpen());
        EXPECT_EQ(InputHandler::GetCurrentHandler(), &root);
    }
    pGui->OpenMenu(&settings);
    Press(INPUT_MENU_CANCEL);
    EXPECT_EQ(pGui->GetMenuCount(), 1u);
    EXPECT_EQ(pGui->GetTopMenu(), &root);
    EXPECT_TRUE(root.IsOpen());
    EXPECT_FALSE(settings.IsOpen());
    pGui->CloseAllMenus();
}
