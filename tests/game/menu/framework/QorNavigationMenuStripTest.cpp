// The navigation menu's strip on the shared scenes of the sample data, driven through the
// input layer as a player would: which items the title cells show, the selection dots, the
// information line, the legend, the sounds, the prompts and the submenu opening out of the
// selected title.
#include "game/app/QorContentLockManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/frontend/QorMenuLua.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/WString.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/input/MenuPressQueue.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "support/CountingCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Input;
using Graphics::FlashRenderer;
using Graphics::HudTextLabel;

namespace {

// Item i is titled "STD_PLAYER_<i + 1>" (localisation id 61 + i; with no language loaded the
// texts are the ids' names) and informs with "STD_PLAYER_<i + 21>".
constexpr int kFirstTitleId = 61;
// Lies 20 above the title ids, so a title can't be mistaken for an information text: item 1 has
// title id 62, "STD_PLAYER_2", and information id 82, "STD_PLAYER_22".
constexpr int kFirstInfoId = 81;
std::string Title(int iItem) { return "STD_PLAYER_" + std::to_string(iItem + 1); }

const Math::Color kWhite(1.f, 1.f, 1.f, 1.f);
// Colours are compared after conversion to 32-bit values, so small differences between the floats
// do not matter.
const Math::Color kGrey(128.f / 255.f, 128.f / 255.f, 128.f / 255.f, 1.f);

// Counts the calls of the selection hook. The tests compare against the count taken after opening,
// so calls made while opening do not disturb them.
class StripMenu : public QorNavigationMenu {
public:
    void OnSelectionChanged() override { ++m_iSelectionChanges; }
    int m_iSelectionChanges = 0;
};

// A list of plain text entries over the test scene "navigation_submenu_list.fls".
class TextSubmenu : public QorNavigationSubmenu {
public:
    void FillItem(Graphics::HudNode* pCell, int iIndex, bool bPrevious) override
    {
        if (!pCell)
            return;
        // A cell has two text fields, and bPrevious picks the one to write, so the same index can
        // be written to either.
        const char* pPath = bPrevious ? "ContenuP.TXT_Content" : "Contenu.TXT_Content";
        // Cells past either end of the list are asked for as well; they get an empty text, as the
        // one they showed before would otherwise stay.
        if (iIndex < 0 || iIndex >= GetItemCount()) {
            pCell->FillSublabel(pPath, u"");
            return;
        }
        pCell->FillSublabel(pPath, Core::Utf8ToWide(m_aEntries[static_cast<size_t>(iIndex)]).c_str());
    }
    int GetItemCount() const override { return static_cast<int>(m_aEntries.size()); }
    std::vector<std::string> m_aEntries{"Gravel", "Tarmac", "Snow"};
};

class NavigationStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        // Makes the tests' own scenes reachable as GUITEST:/; the submenu test loads its list from
        // there.
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        Core::LuaScript::ResetInstance();
        Core::LocaleManager::ResetInstance();
        // The ids are known but no language is loaded, so a label shows the name of its id and the
        // tests can compare with fixed strings.
        Core::LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
        Graphics::ResetResourceManagers();
        // The shared scenes go before the manager whose root holds them; the other way round, the
        // static pointers would refer to nodes of a manager already gone.
        QorNavigationMenu::ReleaseFlashResources();
        QMUGuiManager::ResetInstance();
        InputManager::ResetInstance();
        Game::MessageBoxManager::ResetInstance();
        Audio::AudioDriver::ResetInstance(true);
        QorContentLockManager::Destroy();
        // The static pointer refers to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        // Comes last: the new scenes must attach to the root of the manager just created and load
        // from the data root set above.
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
    }
    void TearDown() override
    {
        // Cleared first, so whatever closing the menus sets off finds no sound player.
        QorMenuSoundPlayer::s_pInstance = nullptr;
        QMUGuiManager::GetInstance()->CloseAllMenus();
        QorNavigationMenu::ReleaseFlashResources();
        QorContentLockManager::Destroy();
        Game::MessageBoxManager::ResetInstance();
        QMUGuiManager::ResetInstance();
        InputManager::ResetInstance();
        Core::LuaScript::ResetInstance();
        Core::LocaleManager::ResetInstance();
    }

    // iCount items, each with an action unless listed in aiGrey.
    std::unique_ptr<StripMenu> MakeMenu(int iCount, const std::vector<int>& aiGrey = {})
    {
        auto pMenu = std::make_unique<StripMenu>();
        // An id looked up by key, so the menu's title shows as "MENU_PAUSE_TITLE".
        pMenu->m_iTitle = QorMenuTextIdForTests("MENU_PAUSE_TITLE");
        Declare(*pMenu, iCount, aiGrey);
        return pMenu;
    }
    void Declare(StripMenu& menu, int iCount, const std::vector<int>& aiGrey = {})
    {
        // Cleared before resizing, because resize alone would keep the old items, and a greyed
        // item could then keep the callback of an earlier declaration. The menu's selection is
        // left alone, which the clamping test relies on.
        menu.m_aItems.clear();
        menu.m_aItems.resize(static_cast<size_t>(iCount));
        for (int i = 0; i < iCount; ++i) {
            QorNavigationMenuItem& item = menu.m_aItems[static_cast<size_t>(i)];
            item.m_iTitle = kFirstTitleId + i;
            item.m_iInformation = kFirstInfoId + i;
            // A grey item is simply one without a callback. The others share the counter
            // m_iActions, which tells how many actions ran but not which item ran.
            if (std::find(aiGrey.begin(), aiGrey.end(), i) == aiGrey.end())
                item.m_pCallback = new TestSupport::CountingCallback(m_iActions);
        }
    }
    static int QorMenuTextIdForTests(const char* pKey) { return Core::LocaleManager::GetInstance()->GetLocaId(pKey); }

    static void Frame()
    {
        // Input is updated before the menus, so a press is acted on in the same frame, and sound
        // comes after both. Calls advance a thirtieth of a second, so 30 frames make one second.
        InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(1.f / 30.f);
        Audio::AudioDriver::GetInstance()->Update(1.f / 30.f);
        // Sounds() reads the names kept by the audio driver, so stopping the sounds here loses
        // nothing the tests compare.
        if (QorMenuSoundPlayer::s_pInstance)
            QorMenuSoundPlayer::s_pInstance->StopAll();
    }
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame();
    }
    static void Press(uint32_t uEvent)
    {
        InputManager::GetInstance()->PulseEvent(uEvent);
        Frame();
        Frame(); // released again, so the next press is a new one
    }
    // The interface sounds started since the last ClearSounds.
    std::vector<std::string> Sounds() const
    {
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        // The driver's list keeps growing, and m_uSoundsSeen marks where the test started
        // listening: with 5 seen and 7 started, the last 2 are returned. The min keeps the start
        // inside the list should it be shorter than the mark.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_uSoundsSeen, all.size())),
                                        all.end());
    }
    // Moves the mark only; the driver's list is left as it is.
    void ClearSounds() { m_uSoundsSeen = Audio::AudioDriver::GetInstance()->GetStartedEvents().size(); }

    static FlashRenderer* Cell(int iCell)
    {
        // Null when the scene has no such cell, so callers either check the result or rely on the
        // resource test.
        return dynamic_cast<FlashRenderer*>(
            QorNavigationMenu::GetMenuNode()->GetDirectChild(("Titre" + std::to_string(iCell)).c_str()));
    }
    static const HudTextLabel* CellLabel(int iCell)
    {
        return dynamic_cast<const HudTextLabel*>(
            QorNavigationMenu::GetMenuNode()->GetChild(("Titre" + std::to_string(iCell) + ".TXT_Titre").c_str()));
    }
    // What a cell shows: its title, or "" when the cell is hidden.
    static std::string CellText(int iCell)
    {
        const FlashRenderer* pCell = Cell(iCell);
        const HudTextLabel* pLabel = CellLabel(iCell);
        // A hidden cell is a stopped one, and its label may still hold an old text, so the stopped
        // flag is checked before the text is read.
        return pCell && pLabel && !pCell->IsStopped() ? pLabel->GetTextUtf8() : "";
    }
    static std::string InfoText(const char* pLabel)
    {
        const auto* pText = dynamic_cast<const HudTextLabel*>(QorNavigationMenu::GetNavigationInfo()->GetChild(pLabel));
        // A marker text keeps a label that does not exist from looking like one that is empty.
        return pText ? pText->GetTextUtf8() : "<missing>";
    }
    static std::string HorizontalText(const char* pLabel)
    {
        const auto* pText = dynamic_cast<const HudTextLabel*>(QorNavigationMenu::GetHorizontalFlash()->GetChild(pLabel));
        return pText ? pText->GetTextUtf8() : "<missing>";
    }
    static FlashRenderer* Strip() { return dynamic_cast<FlashRenderer*>(QorNavigationMenu::GetMenuNode()); }

    QorMenuSoundPlayer m_soundPlayer;
    int m_iActions = 0;
    size_t m_uSoundsSeen = 0;
};

} // namespace

TEST_F(NavigationStripTest, OpeningShowsTheTitleTheLegendAndTheSelectedItemsInformation)
{
    auto pMenu = MakeMenu(3);
    // Set before opening, which keeps the selection and builds the title, the strip and the
    // information line around it.
    pMenu->m_iSelected = 1;
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());

    const auto* pTitle =
        dynamic_cast<const HudTextLabel*>(QorNavigationMenu::GetNavigationFlash()->GetChild("Titre.TXT_Titre"));
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->GetTextUtf8(), "MENU_PAUSE_TITLE");
    EXPECT_EQ(dynamic_cast<FlashRenderer*>(QorNavigationMenu::GetNavigationFlash())->GetCurrentLabel(), "haut");
    EXPECT_EQ(dynamic_cast<FlashRenderer*>(QorNavigationMenu::GetNavigationInfo())->GetCurrentLabel(), "bas");
    EXPECT_EQ(Strip()->GetCurrentLabel(), "idle");
    // The legend's action markers stay for the label to draw the buttons.
    EXPECT_EQ(InfoText("TXT_Navigation"), "%%Cancel%% GUI_BACK   %%Validate%% GUI_VALIDATE");
    // Item 1 has information id 81 + 1 = 82, which shows as "STD_PLAYER_22".
    EXPECT_EQ(InfoText("TXT_Info"), "STD_PLAYER_22");
    // The selected title carries arrows to both neighbours; the first and last only inwards.
    EXPECT_EQ(HorizontalText("TXT_Titre"), "\u25C4 STD_PLAYER_2 \u25BA");
    // From item 1 to item 0, where nothing lies to the left, so just the right arrow remains.
    Press(INPUT_MENU_LEFT);
    EXPECT_EQ(HorizontalText("TXT_Titre"), "STD_PLAYER_1 \u25BA");
    EXPECT_EQ(HorizontalText("TXT_Titre_Pr"), "\u25C4 STD_PLAYER_2 \u25BA") << "the title it slides from";
    // Two moves, from item 0 over item 1 to the last item, 2, where the right arrow must be gone.
    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_RIGHT);
    EXPECT_EQ(HorizontalText("TXT_Titre"), "\u25C4 STD_PLAYER_3");
    EXPECT_EQ(InfoText("TXT_Info"), "STD_PLAYER_23");
    EXPECT_EQ(pMenu->GetItemLines(),
              (std::vector<std::u16string>{u"  STD_PLAYER_1", u"  STD_PLAYER_2", u"> STD_PLAYER_3 <"}));
    EXPECT_EQ(pMenu->GetName(), "QorNavigationMenu MENU_PAUSE_TITLE");
}

TEST_F(NavigationStripTest, TheWindowShowsFourItemsInFullAndScrollsOnlyAtItsEdges)
{
    struct Case {
        int iCount;
        int iOpenOn;
        int iRightPresses;
        int iFirst; // first item shown in full
        int iSelected;
    };
    // Four items are shown in full, from iFirst to iFirst + 3. The opening cases agree with
    // iSelected - 2, held between 0 and iCount - 4: with ten items, 5 gives 3, 9 gives 9 - 2 = 7
    // cut to 6, and 2 gives 0. While moving, the window shifts when the selection reaches the
    // fourth full cell and more items follow: item 3 of ten moves it from 0 to 1.
    const Case kCases[] = {
        {1, 0, 1, 0, 0},  {3, 2, 0, 0, 2},  {4, 0, 3, 0, 3}, // four or fewer: never moves
        {10, 5, 0, 3, 5}, {10, 9, 0, 6, 9}, {10, 2, 0, 0, 2}, // at opening
        {10, 0, 3, 1, 3},                                     // reaching the fourth full cell
        {5, 0, 4, 1, 4},                                      // the last item does not scroll
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("count " + std::to_string(c.iCount) + ", opened on " + std::to_string(c.iOpenOn) + ", " +
                     std::to_string(c.iRightPresses) + " x right");
        auto pMenu = MakeMenu(c.iCount);
        pMenu->m_iSelected = c.iOpenOn;
        QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
        for (int i = 0; i < c.iRightPresses; ++i)
            Press(INPUT_MENU_RIGHT);
        EXPECT_EQ(pMenu->GetSelectedIndex(), c.iSelected);
        EXPECT_EQ(pMenu->GetFirstVisibleIndex(), c.iFirst);
        for (int iCell = 0; iCell < QorNavigationMenu::kTitleCellCount; ++iCell) {
            // Cell 0 shows the item before the window and the last cell the one after it, hence
            // the - 1. With iFirst 0, cell 0 stands for item -1 and must be empty.
            const int iItem = c.iFirst + iCell - 1;
            EXPECT_EQ(CellText(iCell), iItem >= 0 && iItem < c.iCount ? Title(iItem) : "") << "cell " << iCell;
        }
        EXPECT_EQ(QorNavigationMenu::GetSelectionDots().size(), static_cast<size_t>(c.iCount));
        // Closed while pMenu still exists, as it is freed at the end of this pass and the manager
        // holds just a raw pointer.
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }

    // Ten items opened on item 5: the cells show items 2 to 7.
    auto pMenu = MakeMenu(10);
    pMenu->m_iSelected = 5;
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
    std::vector<std::string> shown;
    for (int iCell = 0; iCell < QorNavigationMenu::kTitleCellCount; ++iCell)
        shown.push_back(CellText(iCell));
    // Written out in full instead of through the formula above, so a mistake in that formula would
    // show here.
    EXPECT_EQ(shown, (std::vector<std::string>{"STD_PLAYER_3", "STD_PLAYER_4", "STD_PLAYER_5", "STD_PLAYER_6",
                                               "STD_PLAYER_7", "STD_PLAYER_8"}));
}

TEST_F(NavigationStripTest, MovesStopAtTheEndsAndOnlyAMoveThatHappensIsHeard)
{
    struct Case {
        int iCount;
        int iOpenOn;
        uint32_t uInput;
        int iSelected;
        const char* pStripLabel; // null: nothing moved
    };
    // The first four cases press against an end or into an empty list and must change nothing. In
    // the last two the strip's label names the opposite side from the press: moving left plays
    // "droite", moving right "gauche".
    const Case kCases[] = {
        {3, 0, INPUT_MENU_LEFT, 0, nullptr},  {3, 2, INPUT_MENU_RIGHT, 2, nullptr},
        {1, 0, INPUT_MENU_RIGHT, 0, nullptr}, {0, 0, INPUT_MENU_RIGHT, 0, nullptr},
        {3, 1, INPUT_MENU_LEFT, 0, "droite"}, {3, 1, INPUT_MENU_RIGHT, 2, "gauche"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("count " + std::to_string(c.iCount) + ", on " + std::to_string(c.iOpenOn));
        auto pMenu = MakeMenu(c.iCount);
        pMenu->m_iSelected = c.iOpenOn;
        QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
        // Taken after opening, as are the sounds, so what opening itself sets off is not counted
        // as part of the move.
        const int iChangesAtOpen = pMenu->m_iSelectionChanges;
        ClearSounds();
        Press(c.uInput);
        EXPECT_EQ(pMenu->GetSelectedIndex(), c.iSelected);
        if (c.pStripLabel) {
            EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/SecondaryMove"});
            EXPECT_EQ(QorNavigationMenu::GetHorizontalFlash()->GetCurrentLabel(), c.pStripLabel);
            // Just after a move the newly selected dot is still playing "selection"; a dot at rest
            // is on "selection_end", which is what the cases without a move check below.
            EXPECT_EQ(QorNavigationMenu::GetSelectionDots()[static_cast<size_t>(c.iSelected)]->GetCurrentLabel(),
                      "selection");
            // Exactly one call for a press, although Press runs two frames: the second frame must
            // not move again.
            EXPECT_EQ(pMenu->m_iSelectionChanges, iChangesAtOpen + 1);
        } else {
            EXPECT_TRUE(Sounds().empty());
            EXPECT_EQ(pMenu->m_iSelectionChanges, iChangesAtOpen);
        }
        // The other dots rest unlit, the selected one lit.
        for (int k = 0; k < c.iCount && !c.pStripLabel; ++k)
            EXPECT_EQ(QorNavigationMenu::GetSelectionDots()[static_cast<size_t>(k)]->GetCurrentLabel(),
                      k == c.iSelected ? "selection_end" : "base_end");
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(NavigationStripTest, AnEmptyMenuShowsTheEmptyTextNoCellsNoDotsAndValidatesNothing)
{
    auto pMenu = MakeMenu(0);
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
    EXPECT_EQ(InfoText("TXT_Info"), "EMPTY");
    for (int iCell = 0; iCell < QorNavigationMenu::kTitleCellCount; ++iCell)
        EXPECT_TRUE(Cell(iCell)->IsStopped()) << "cell " << iCell;
    EXPECT_TRUE(QorNavigationMenu::GetSelectionDots().empty());
    // The dots are gone from the node tree as well as from the list of pointers.
    EXPECT_TRUE(QorNavigationMenu::GetSelectionDotStack()->GetChildren().empty());
    EXPECT_TRUE(QorNavigationMenu::GetHorizontalFlash()->IsStopped());
    EXPECT_TRUE(pMenu->GetItemLines().empty());
    ClearSounds();
    // Neither press may read an item: there is no selected one, so no action, no sound and no
    // change of the index 0.
    Press(INPUT_MENU_VALIDATE);
    Press(INPUT_MENU_LEFT);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(m_iActions, 0);
    EXPECT_EQ(pMenu->GetSelectedIndex(), 0);
}

TEST_F(NavigationStripTest, ItemsWithoutAnActionAreGreyAndLockedItemsOnlyPrompt)
{
    // Published first, because the settings text below names QorMenuEntryId. The lock manager is
    // created last, when those settings already exist.
    QorPublishLuaEnumerations();
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
    // The list names the entries that are available. eMenuMainSolo is in it and opens;
    // eMenuSoloQuickStage is not and counts as locked; eMenuEntryUndef stands for an item without
    // a lock.
    ASSERT_EQ(pLua->DoString("ContentLocks = { AvailableMenu = { QorMenuEntryId.eMenuMainSolo } }"), 0);
    ASSERT_EQ(QorContentLockManager::Create(), 0);

    struct Case {
        const char* pWhat;
        bool bAction;
        int iLockId;
        bool bColourGrey;
        const char* pSound; // null: none
        int iActions;
        bool bPrompt;
    };
    // A locked item keeps its action and stays white, so grey means having no action. Validate on
    // it gives the prompt in place of the sound and the action.
    const Case kCases[] = {
        {"with an action", true, QorMenuEntryId::eMenuEntryUndef, false, "GUI/Valid", 1, false},
        {"unlocked by the settings", true, QorMenuEntryId::eMenuMainSolo, false, "GUI/Valid", 1, false},
        {"without an action", false, QorMenuEntryId::eMenuEntryUndef, true, nullptr, 0, false},
        {"locked", true, QorMenuEntryId::eMenuSoloQuickStage, false, nullptr, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        m_iActions = 0;
        auto pMenu = MakeMenu(2, c.bAction ? std::vector<int>{} : std::vector<int>{0});
        pMenu->m_aItems[0].m_eLockId = QorMenuEntryId(c.iLockId);
        QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
        // Opened on item 0 with the window at 0, item i is in cell i + 1: cell 1 holds the item
        // under test, cell 2 its ordinary neighbour.
        EXPECT_EQ(Graphics::ToColor32(CellLabel(1)->GetColor()), Graphics::ToColor32(c.bColourGrey ? kGrey : kWhite));
        EXPECT_EQ(Graphics::ToColor32(CellLabel(2)->GetColor()), Graphics::ToColor32(kWhite));
        ClearSounds();
        Press(INPUT_MENU_VALIDATE);
        EXPECT_EQ(Sounds(), c.pSound ? std::vector<std::string>{c.pSound} : std::vector<std::string>{});
        EXPECT_EQ(m_iActions, c.iActions);
        EXPECT_EQ(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("ContentLocked")), c.bPrompt);
        // Hidden after each case, so a prompt from one can't be taken for the result of the next.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(NavigationStripTest, CancelIsHeardThenRunsTheDeclaredCallbackOrGoesBack)
{
    auto pBelow = MakeMenu(1);
    auto pMenu = MakeMenu(2);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    // Two menus on the stack, so going back has a menu to return to and the result can be read
    // from the top of the stack.
    pGui->OpenMenu(pBelow.get());
    pGui->OpenMenu(pMenu.get());
    ClearSounds();
    Press(INPUT_MENU_CANCEL);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Back"});
    EXPECT_EQ(pGui->GetTopMenu(), pBelow.get());

    int iCancels = 0;
    // With a callback declared, Cancel runs it and does not close the menu: pBelow is still on top
    // afterwards.
    pBelow->m_pCancelCallback = new TestSupport::CountingCallback(iCancels);
    Press(INPUT_MENU_CANCEL);
    EXPECT_EQ(iCancels, 1);
    EXPECT_EQ(pGui->GetTopMenu(), pBelow.get());
}

TEST_F(NavigationStripTest, ABindingTheMenuMadeTakesThePlaceOfTheListBehaviour)
{
    auto pMenu = MakeMenu(3);
    int iBound = 0;
    // Both bindings share one counter, so the 2 checked below means one call each for the move and
    // the Validate.
    pMenu->BindMoveRight(new TestSupport::CountingCallback(iBound));
    pMenu->BindValidate(new TestSupport::CountingCallback(iBound));
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
    ClearSounds();
    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_VALIDATE);
    EXPECT_EQ(iBound, 2);
    // The binding replaces the list's own behaviour instead of adding to it: the selection does
    // not move, no item action runs and no list sound is heard.
    EXPECT_EQ(pMenu->GetSelectedIndex(), 0);
    EXPECT_EQ(m_iActions, 0);
    EXPECT_TRUE(Sounds().empty());
    Press(INPUT_MENU_LEFT); // not bound: still the list's (and at the first item: nothing)
    EXPECT_EQ(pMenu->GetSelectedIndex(), 0);
}

TEST_F(NavigationStripTest, ASelectionKeptFromAnEarlierOpeningIsClampedToTheItemsDeclaredSince)
{
    auto pMenu = MakeMenu(6);
    pMenu->m_iSelected = 5;
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    pGui->OpenMenu(pMenu.get());
    pGui->CloseAllMenus();

    Declare(*pMenu, 2); // declared again with fewer items
    // Asked before the menu is opened again, while the selection is still 5 with two items left.
    // The answer has to be an empty id, not something read past the end.
    EXPECT_EQ(pMenu->GetWantedCamera(), StringId()) << "no item past the end is read";
    pGui->OpenMenu(pMenu.get());
    // Opening brings 5 down to the last item, 1, and the information line, the item lines and the
    // dots follow the new items.
    EXPECT_EQ(pMenu->GetSelectedIndex(), 1);
    EXPECT_EQ(InfoText("TXT_Info"), "STD_PLAYER_22");
    EXPECT_EQ(pMenu->GetItemLines(), (std::vector<std::u16string>{u"  STD_PLAYER_1", u"> STD_PLAYER_2 <"}));
    EXPECT_EQ(QorNavigationMenu::GetSelectionDots().size(), 2u);

    // A selection past the end moves from the last item as shown.
    pGui->CloseAllMenus();
    pGui->OpenMenu(pMenu.get());
    ClearSounds();
    // Written while the menu is open, so the clamp at opening can't help. Left has to count from
    // the last item, 1, and arrive at 0, not at 6.
    pMenu->m_iSelected = 7;
    Press(INPUT_MENU_LEFT);
    EXPECT_EQ(pMenu->GetSelectedIndex(), 0);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/SecondaryMove"});
}

TEST_F(NavigationStripTest, ASubmenuOpensOutOfTheSelectedTitleAndLendsItsLegendWhileActive)
{
    FlashRenderer* pListRoot = new FlashRenderer();
    // Holds its own reference to the list's root, so the node outlives its place in the tree;
    // Unlink at the end takes it out again.
    Graphics::FlashRendererPtr pKeep(pListRoot);
    ASSERT_EQ(pListRoot->CreateFromFile("GUITEST:/navigation_submenu_list.fls", "Liste"), 0);
    QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(pListRoot);
    // Makes QorMenu callable from Lua in this test's instance; the scripts below ask it for the
    // entries of the active submenu.
    QorMenuLua::Bind(Core::LuaScript::GetInstance());

    auto pMenu = MakeMenu(6);
    pMenu->m_iSelected = 4; // first = 2: the title is in cell 3
    TextSubmenu submenu;
    // The submenu is tied to its menu and its list node before the menu opens; its legend is set
    // here too but must not show until the submenu is active.
    ASSERT_EQ(submenu.Create(pMenu.get(), pListRoot), 0);
    submenu.SetButtonLegend(u"%%Cancel%% surfaces");
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());

    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    ASSERT_EQ(pLua->DoString("shown = QorMenu.Submenu()"), 0);
    ASSERT_EQ(pLua->DoString("assert(shown == nil)"), 0) << "no active submenu";

    pMenu->PlayOpenAnimation(&submenu);
    EXPECT_EQ(pMenu->GetActiveSubmenu(), &submenu);
    EXPECT_TRUE(submenu.IsOpen());
    EXPECT_FALSE(QorNavigationMenu::GetSelectionDotStack()->IsVisible());
    EXPECT_EQ(QorNavigationMenu::GetHorizontalFlash()->GetCurrentLabel(), "ouverture");
    EXPECT_EQ(HorizontalText("TXT_Titre"), "STD_PLAYER_5") << "no arrows while the list is open";
    // The number in the label is the cell of the selected title: item 4 with the window starting
    // at 2 is in cell 4 - 2 + 1 = 3.
    EXPECT_EQ(Strip()->GetCurrentLabel(), "validation3");
    EXPECT_EQ(InfoText("TXT_Navigation"), "%%Cancel%% surfaces");
    // Lua counts from 1, so shown[1] is the first entry, Gravel, marked as selected. The failing
    // text is passed to assert so that the log shows what was there.
    ASSERT_EQ(pLua->DoString("shown = QorMenu.Submenu()\n"
                             "assert(type(shown) == 'table' and #shown == 3, 'three entries')\n"
                             "assert(shown[1] == '> Gravel <' and shown[2] == 'Tarmac', shown[1])"),
              0);

    // Cancelling the submenu: its closing animation, then the title's; the legend comes back.
    Press(INPUT_MENU_CANCEL);
    // 40 frames are about 1.3 seconds, enough for the two closing animations that play one after
    // the other. The menu's own state is back only after the second.
    Frames(40);
    EXPECT_FALSE(submenu.IsOpen());
    EXPECT_EQ(pMenu->GetActiveSubmenu(), nullptr);
    EXPECT_EQ(Strip()->GetCurrentLabel(), "validation3_start");
    EXPECT_TRUE(QorNavigationMenu::GetSelectionDotStack()->IsVisible());
    EXPECT_EQ(InfoText("TXT_Navigation"), "%%Cancel%% GUI_BACK   %%Validate%% GUI_VALIDATE");
    pKeep->Unlink();
}

TEST_F(NavigationStripTest, TheTitlesClosingAnimationNeverCallsAMenuThatIsGone)
{
    auto pMenu = MakeMenu(3);
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
    // Item 0 is in cell 1, hence the 1 in the label.
    pMenu->PlayCloseAnimation(nullptr); // the strip plays "validation1_end" for a while
    EXPECT_EQ(Strip()->GetCurrentLabel(), "validation1_end");
    // The manager is told to drop its raw pointer before the menu is freed; from then on the
    // strip's animation is the one thing that could still lead back to it.
    QMUGuiManager::GetInstance()->ForgetMenu(pMenu.get());
    pMenu.reset();
    Frames(30);
    // The end would have set the strip on its resting label through the freed menu.
    EXPECT_EQ(Strip()->GetCurrentLabel(), "validation1_end");

    // A live menu gets it.
    auto pOther = MakeMenu(3);
    QMUGuiManager::GetInstance()->OpenMenu(pOther.get());
    pOther->PlayCloseAnimation(nullptr);
    // The same 30 frames as above, this time with the menu alive, reach the resting label. That
    // shows the first half was given enough time and did not pass just because the animation was
    // still running.
    Frames(30);
    EXPECT_EQ(Strip()->GetCurrentLabel(), "validation1_start");
}

// A hurried player on a list whose items 1, 2 and 4 are greyed out: a move or a Validate on
// every frame. After each frame the legend offers Validate exactly while the selected item
// has an action, and a Validate over a greyed item does nothing. A Validate binding the menu
// made itself is always offered, and a legend the menu wrote loses only its Validate entry.
TEST_F(NavigationStripTest, TheLegendOffersValidateOnlyWhileTheSelectedItemHasAnAction)
{
    const std::vector<int> aiGrey{1, 2, 4};
    // Mirrors how MakeMenu leaves out the callbacks, so the expected legend comes from the test's
    // own list and not from the menu.
    auto isGrey = [&](int iItem) { return std::find(aiGrey.begin(), aiGrey.end(), iItem) != aiGrey.end(); };
    const std::string sWith = "%%Cancel%% GUI_BACK   %%Validate%% GUI_VALIDATE";
    const std::string sWithout = "%%Cancel%% GUI_BACK";
    auto pMenu = MakeMenu(6, aiGrey);
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
    EXPECT_EQ(InfoText("TXT_Navigation"), sWith);

    // across the greyed items and back, one move a frame
    const struct {
        uint32_t uInput;
        int iSelected;
    } kMoves[] = {{INPUT_MENU_RIGHT, 1}, {INPUT_MENU_RIGHT, 2}, {INPUT_MENU_RIGHT, 3}, {INPUT_MENU_RIGHT, 4},
                  {INPUT_MENU_RIGHT, 5}, {INPUT_MENU_LEFT, 4},  {INPUT_MENU_LEFT, 3},  {INPUT_MENU_LEFT, 2},
                  {INPUT_MENU_LEFT, 1},  {INPUT_MENU_LEFT, 0}};
    for (const auto& move : kMoves) {
        // Queued presses take one frame each, where Press needs a second one for the release, so
        // the legend is checked right after the move with no quiet frame in which it could catch
        // up.
        MenuPressQueue::Get().Queue(move.uInput);
        Frame();
        // Fatal, as the later moves in the table start from this position.
        ASSERT_EQ(pMenu->GetSelectedIndex(), move.iSelected);
        EXPECT_EQ(InfoText("TXT_Navigation"), isGrey(move.iSelected) ? sWithout : sWith) << "item " << move.iSelected;
        // The menu's own record of the legend has to agree with the label on the screen.
        EXPECT_EQ(Core::WideToUtf8(pMenu->GetShownLegend()), InfoText("TXT_Navigation"));
    }

    // a seeded random walk of moves and Validates, one a frame
    std::mt19937 random(86);
    const uint32_t kInputs[] = {INPUT_MENU_LEFT, INPUT_MENU_RIGHT, INPUT_MENU_VALIDATE};
    m_iActions = 0;
    int iExpectedActions = 0;
    ClearSounds();
    size_t uValidSounds = 0;
    for (int iFrame = 0; iFrame < 300; ++iFrame) {
        const uint32_t uInput = kInputs[random() % 3];
        // A Validate must leave the selection where it was, so the item it acted on is known and
        // the expected counts can be kept alongside.
        const int iBefore = pMenu->GetSelectedIndex();
        MenuPressQueue::Get().Queue(uInput);
        Frame();
        const int iSelected = pMenu->GetSelectedIndex();
        if (uInput == INPUT_MENU_VALIDATE) {
            ASSERT_EQ(iSelected, iBefore);
            iExpectedActions += isGrey(iSelected) ? 0 : 1;
            uValidSounds += isGrey(iSelected) ? 0 : 1;
        }
        EXPECT_EQ(InfoText("TXT_Navigation"), isGrey(iSelected) ? sWithout : sWith)
            << "frame " << iFrame << ", item " << iSelected;
    }
    // Compared once at the end: a Validate that was lost, doubled or taken by a greyed item makes
    // the two totals differ.
    EXPECT_EQ(m_iActions, iExpectedActions);
    const std::vector<std::string> sounds = Sounds();
    EXPECT_EQ(static_cast<size_t>(std::count(sounds.begin(), sounds.end(), "GUI/Valid")), uValidSounds)
        << "a Validate over a greyed item is not heard";

    // a legend the menu wrote (Validate first), over a greyed item, then an active one
    pMenu->m_sLegend = u"%%Validate%% GUI_SELECT %%Cancel%% GUI_BACK";
    // The Validate entry goes together with the space after it, leaving a legend that starts
    // cleanly with Cancel although Validate came first.
    pMenu->ChangeSelection(1);
    EXPECT_EQ(InfoText("TXT_Navigation"), "%%Cancel%% GUI_BACK");
    // The full text is back on an active item, so the cut is made on what is shown and m_sLegend
    // itself is left whole.
    pMenu->ChangeSelection(0);
    EXPECT_EQ(InfoText("TXT_Navigation"), "%%Validate%% GUI_SELECT %%Cancel%% GUI_BACK");

    // the menu's own Validate binding acts over any item: it stays offered
    int iBound = 0;
    pMenu->m_sLegend = u"%%Cancel%% GUI_BACK   %%Validate%% GUI_VALIDATE";
    pMenu->BindValidate(new TestSupport::CountingCallback(iBound));
    // Item 2 is greyed, yet Validate stays in the legend, because the binding answers for the
    // whole menu and does not depend on the item's own action.
    pMenu->ChangeSelection(2);
    EXPECT_EQ(InfoText("TXT_Navigation"), sWith);
    Press(INPUT_MENU_VALIDATE);
    EXPECT_EQ(iBound, 1);
}
