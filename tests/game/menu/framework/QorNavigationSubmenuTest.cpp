// The vertical lists that open out of a menu title, driven through their input slots and
// read from their scene the way a player sees them: which entry each cell shows, what the
// selection highlight plays, which sounds play and which callbacks run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/menu/framework/QorChecklistSubmenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;
using Graphics::HudTextLabel;

namespace {

// Each test puts a list on a freshly loaded scene with a real QorNavigationMenu as owner, calls
// the input slots directly and reads the result back from cells, labels, started sounds and
// callback counters. TitleList supplies plain entries whose text carries their index, so a cell's
// text tells which entry landed there. Closing callbacks run only after animations, so tests that
// wait for one advance the GUI clock with Settle first. The checklist tests at the end reuse the
// same fixture with QorChecklistSubmenu and its lines.
constexpr const char* kListScene = "DATA:/GUI_QOR5/FLASH/MENUS/NAVIGATION_LISTE.FLS";
constexpr const char* kChecklistScene = "DATA:/GUI_QOR5/FLASH/MENUS/NAVIGATION_CHECKLIST.FLS";

// The callback counts into the caller's variable, so that variable has to outlive every list that
// holds the callback.
CallbackPtr Counter(int& iCount) { return CallbackPtr(new TestSupport::CountingCallback(iCount)); }

class SubmenuTest : public ::testing::Test {
protected:
    // The order matters: services and sound come up first, then the flash resources, and the owner
    // is built last. A failed ASSERT here skips the test body but not TearDown, which then resets
    // an owner that is still null.
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_sounds;
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_owner = std::make_unique<QorNavigationMenu>();
    }
    // Undoes SetUp backwards: the owner goes before the flash resources, and the services go last.
    // The global sound player pointer is cleared because it points into this fixture, which is
    // about to be destroyed.
    void TearDown() override
    {
        m_owner.reset();
        QorNavigationMenu::ReleaseFlashResources();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        Audio::AudioDriver::ResetInstance(true);
        TestSupport::ReleaseMenuServices(m_pRaces);
    }

    // A fresh scene of the file, under the menu root as the owners place them.
    FlashRenderer* Scene(const char* pPath)
    {
        // The caller gets a raw pointer, which outlives the local smart pointer because the menu
        // root node holds the scene from AddNode on.
        Graphics::FlashRendererPtr pScene(new FlashRenderer());
        // EXPECT and not ASSERT, since gtest's fatal assertions return without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(pScene->CreateFromFile(pPath), 0) << pPath;
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(pScene.Get());
        return pScene.Get();
    }

    // The interface sounds started since the last ClearSounds.
    std::vector<std::string> Sounds() const
    {
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        // The clamp keeps the start iterator inside the vector if the driver's list is shorter
        // than the mark. With a mark of 5 and 3 events, the range starts at 3 and comes out empty.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_uHeard, all.size())), all.end());
    }
    // Nothing is removed from the driver; the current event count becomes the mark from which
    // Sounds reads.
    void ClearSounds() { m_uHeard = Audio::AudioDriver::GetInstance()->GetStartedEvents().size(); }
    // Lets every animation run to its end and the due callbacks run.
    static void Settle()
    {
        // Ten steps of half a second give five seconds in all. Separate steps matter because the
        // end of one animation may start another, as when a list's closing is followed by its
        // owner's.
        for (int i = 0; i < 10; ++i)
            QMUGuiManager::GetInstance()->Update(0.5f);
    }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_sounds;
    size_t m_uHeard = 0;
    // Held by pointer so that it can be built after InitFlashResources and destroyed before
    // ReleaseFlashResources, which a plain member could not do.
    std::unique_ptr<QorNavigationMenu> m_owner;
};

// A plain list of titled entries, drawn as the checklist draws a plain line.
class TitleList : public QorNavigationSubmenu {
public:
    explicit TitleList(int iCount)
    {
        // Titles run "Entry 0", "Entry 1" and so on. The window test cuts off the six characters
        // of "Entry " to get the index, so the prefix must keep that length.
        for (int i = 0; i < iCount; ++i)
            m_titles.push_back(u"Entry " + Core::Utf8ToWide(std::to_string(i)));
    }
    // The index may lie outside the list, because cell k stands for entry first + k - 1: with the
    // window at entry 0, cell 0 asks for entry -1. Such a cell is stopped and its text left alone.
    void FillItem(HudNode* pCell, int iIndex, bool bPrevious) override
    {
        auto* pScene = dynamic_cast<FlashRenderer*>(pCell);
        if (iIndex < 0 || iIndex >= GetItemCount()) {
            if (pScene)
                pScene->Stop();
            return;
        }
        if (pScene)
            pScene->AutoPlay("idle");
        // Each cell has two copies of the title, and bPrevious picks the "ContenuP" one. CellText
        // reads only the "Contenu" copy.
        pCell->FillSublabel(bPrevious ? "ContenuP.TXT_Lecon_Titre" : "Contenu.TXT_Lecon_Titre",
                            m_titles[static_cast<size_t>(iIndex)].c_str());
    }
    int GetItemCount() const override { return static_cast<int>(m_titles.size()); }
    // Public so that a test can shorten the list between two openings.
    std::vector<std::u16string> m_titles;
};

// What cell k of the scene shows: its title, or "-" for a hidden cell.
std::string CellText(const QorNavigationSubmenu& list, int iCell)
{
    // The cast also yields null for a missing cell, so a cell that does not exist reads as "-"
    // just like a hidden one, while "?" means a drawn cell without its title label.
    const auto* pCell = dynamic_cast<const FlashRenderer*>(list.GetCell(iCell));
    if (!pCell || !pCell->IsDrawn())
        return "-";
    const auto* pLabel = dynamic_cast<const HudTextLabel*>(pCell->GetChild("Contenu.TXT_Lecon_Titre"));
    return pLabel ? pLabel->GetTextUtf8() : "?";
}

} // namespace

// Four of the six cells form the window; cells 0 and 5 hold the neighbours just outside it. The
// expected first entry is the selection minus 2, held between 0 and the entry count minus 4:
// selecting 5 of 10 gives 3, while selecting 9 gives 7, cut to 6.
TEST_F(SubmenuTest, TheWindowShowsTheEntriesAroundTheSelection)
{
    struct Case {
        int iEntries;
        int iSelect;
        int iFirst;           // first entry of the window
        const char* pCells;   // what cells 0 to 5 show
    };
    const Case kCases[] = {
        {3, 0, 0, "- 0 1 2 - -"},  // a short list never moves: entry 0 sits in cell 1
        {3, 2, 0, "- 0 1 2 - -"},
        {10, 2, 0, "- 0 1 2 3 4"}, // two entries above the selection before the window moves
        {10, 5, 3, "2 3 4 5 6 7"},
        {10, 9, 6, "5 6 7 8 9 -"}, // the window stops at the end of the list
    };
    for (const Case& c : kCases) {
        TitleList list(c.iEntries);
        ASSERT_EQ(list.Create(m_owner.get(), Scene(kListScene)), 0);
        EXPECT_EQ(list.GetVisibleCount(), 4);
        list.Open();
        list.SetSelection(c.iSelect);
        EXPECT_EQ(list.GetFirstVisible(c.iSelect), c.iFirst) << c.iEntries << " entries, " << c.iSelect;
        std::string sCells;
        for (int k = 0; k < 6; ++k) {
            const std::string sText = CellText(list, k);
            // Keeps only the index, so "Entry 3" becomes "3" and the six cells join into one
            // string that compares with the table.
            sCells += (k ? " " : "") + (sText == "-" ? sText : sText.substr(6));
        }
        EXPECT_EQ(sCells, c.pCells) << c.iEntries << " entries, " << c.iSelect;
        // The highlight hangs in the selected entry's cell.
        EXPECT_EQ(list.GetSelectionNode()->GetParent(), list.GetCell(c.iSelect - c.iFirst + 1));
    }
}

TEST_F(SubmenuTest, UpAndDownMoveWithinTheListAndOnlyAMovePlaysItsSound)
{
    TitleList list(3);
    int iChanged = 0;
    ASSERT_EQ(list.Create(m_owner.get(), Scene(kListScene)), 0);
    list.SetCallbacks(nullptr, Counter(iChanged), nullptr, nullptr);
    m_owner->SetActiveSubmenu(&list); // opens it, as the owner's opening animation ends
    ASSERT_TRUE(list.IsOpen());
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), &list) << "the list takes the inputs over";
    // Whatever the opening itself counted or played is dropped here, so that the checks below see
    // the moves alone.
    iChanged = 0;
    ClearSounds();

    list.MoveUp();
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_TRUE(Sounds().empty()) << "no move above the first entry, no sound";
    EXPECT_EQ(iChanged, 0);

    // Three presses from entry 0 go to 1, then 2, then stay at 2, so two sounds and two change
    // callbacks are expected.
    list.MoveDown();
    list.MoveDown();
    list.MoveDown();
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"GUI/SecondaryMove", "GUI/SecondaryMove"}));
    EXPECT_EQ(iChanged, 2);
    EXPECT_EQ(list.GetSelectionNode()->GetCurrentLabel(), "haut_end") << "at rest on the last entry";
    EXPECT_FALSE(list.GetSelectionNode()->GetSymbol("FlecheB")->IsDrawn()) << "no arrow below the last entry";
}

TEST_F(SubmenuTest, AListOpenedOverItsOpenMenuTakesThePlayersInputs)
{
    TitleList list(3);
    ASSERT_EQ(list.Create(m_owner.get(), Scene(kListScene)), 0);
    // The owner is opened first so that it is a candidate for the inputs too; the list opened
    // after it has to win.
    QMUGuiManager::GetInstance()->OpenMenu(m_owner.get());
    m_owner->SetActiveSubmenu(&list);
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), &list) << "not the menu under it";

    Input::InputManager* pInput = Input::InputManager::GetInstance();
    // The pulse goes through the input manager instead of calling MoveDown, which checks the whole
    // route from the input to the list. It is delivered by the Update that follows.
    pInput->PulseEvent(Input::INPUT_MENU_DOWN);
    pInput->Update();
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    // Closes the menu while the list, a local of this test, still exists; the owner itself is
    // destroyed later, in TearDown.
    QMUGuiManager::GetInstance()->CloseAllMenus();
}

TEST_F(SubmenuTest, CancellingWithChangesAsksFirst)
{
    TitleList list(3);
    int iCancelled = 0;
    ASSERT_EQ(list.Create(m_owner.get(), Scene(kListScene)), 0);
    list.SetCallbacks(nullptr, nullptr, Counter(iCancelled), nullptr);
    m_owner->SetActiveSubmenu(&list);
    Settle();
    // Marks the list as changed by hand, since TitleList has nothing of its own that would change.
    // This flag is what makes Cancel ask.
    list.m_bChanges = 1;
    ClearSounds();
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();

    list.Cancel();
    EXPECT_TRUE(pBoxes->IsMessagePoped(StringId("PromptCancel")));
    EXPECT_TRUE(Sounds().empty());
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(false), 0);
    Settle();
    EXPECT_TRUE(list.IsOpen()) << "refusing keeps the list and its changes";
    EXPECT_EQ(list.m_bChanges, 1);
    EXPECT_EQ(iCancelled, 0);

    list.Cancel();
    // Accepting takes effect in two stages. The list is closed, its changes flag cleared and the
    // sound started at once, but the cancel callback has to wait for the animations.
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(list.m_bChanges, 0);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Back"});
    Settle(); // "fermeture", then the owner's closing runs the cancel callback
    EXPECT_EQ(iCancelled, 1);
    EXPECT_EQ(m_owner->GetActiveSubmenu(), nullptr);
}

TEST_F(SubmenuTest, CellsBeyondTheListsOwnAreHiddenAtOpening)
{
    TitleList list(2); // six cells on a scene drawn for twelve
    ASSERT_EQ(list.Create(m_owner.get(), Scene(kChecklistScene)), 0);
    list.Open();
    // The list uses cells 0 to 5, so the scene's Case_6 to Case_11 would stay visible with their
    // drawn content if opening did not hide them.
    for (int k = 6; k < 12; ++k) {
        const std::string sName = "Case_" + std::to_string(k);
        EXPECT_FALSE(list.GetRoot()->GetDirectChild(sName.c_str())->IsDrawn()) << sName;
    }
    // The selected line comes back between "> " and " <", and only the two real entries are listed
    // although the window has room for four.
    EXPECT_EQ(list.GetShownLines(), (std::vector<std::u16string>{u"> Entry 0 <", u"Entry 1"}));
}

TEST_F(SubmenuTest, ASelectionKeptFromALongerListIsClampedAtTheNextOpening)
{
    TitleList list(10);
    ASSERT_EQ(list.Create(m_owner.get(), Scene(kListScene)), 0);
    list.Open();
    list.SetSelection(9);
    list.Close(nullptr);
    // Entry 9 no longer exists after this, so the next opening has to bring the selection back to
    // 3 - 1 = 2, which sits in cell 3.
    list.m_titles.resize(3);
    list.Open();
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(CellText(list, 3), "Entry 2");
}

TEST_F(SubmenuTest, AClosingSubmenuDestroyedBeforeItsAnimationEndsCallsNoOne)
{
    // Declared outside the block so that the counter is still there if the callback were to run
    // after the list is gone.
    int iValidated = 0;
    {
        TitleList list(3);
        ASSERT_EQ(list.Create(m_owner.get(), Scene(kListScene)), 0);
        list.SetCallbacks(Counter(iValidated), nullptr, nullptr, nullptr);
        list.Open();
        list.Validate(); // "fermeture" starts; its end would hand the callback to the owner
    }
    Settle();
    EXPECT_EQ(iValidated, 0);
}

TEST_F(SubmenuTest, AMissingCellIsLoggedAndSkipped)
{
    // Loaded by hand rather than through Scene, so that a cell can be unlinked before Create looks
    // for it. This local pointer keeps the scene alive, and being declared before the list it is
    // released after it.
    Graphics::FlashRendererPtr pScene(new FlashRenderer());
    ASSERT_EQ(pScene->CreateFromFile(kListScene), 0);
    pScene->GetDirectChild("Case_3")->Unlink();
    TitleList list(5);
    // Has to exist before Create, which is where the missing cell is logged.
    Core::LogCapture capture;
    ASSERT_EQ(list.Create(m_owner.get(), pScene.Get()), 0);
    EXPECT_TRUE(capture.Contains("Menu expected 6 items, flash is missing number 3", Core::LOG_ERROR));
    list.Open();
    // Entry 2 belongs in cell 2 - 0 + 1 = 3. The selection must still move there, and cells 2 and
    // 4 must keep their own entries instead of shifting to fill the gap.
    list.SetSelection(2); // the entry of the missing cell
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(CellText(list, 2), "Entry 1");
    EXPECT_EQ(CellText(list, 4), "Entry 3");
}

// ---- Checklists

namespace {

class ChecklistTest : public SubmenuTest {
protected:
    // The list's validate callback counts into the fixture, apart from the lines' own counters, so
    // a test can tell which of the two ran.
    void Build(QorChecklistSubmenu& list)
    {
        ASSERT_EQ(list.Create(m_owner.get(), Scene(kChecklistScene)), 0);
        list.SetCallbacks(Counter(m_iValidated), nullptr, nullptr, nullptr);
    }
    QorChecklistSubmenu::Line Line(const char16_t* pTitle, int iState, int* pCount, bool bClose = false)
    {
        QorChecklistSubmenu::Line line;
        line.sTitle = pTitle;
        line.iState = iState;
        line.bClose = bClose ? 1 : 0;
        // Without a counter the line gets no callback, and validating it then falls to the list's
        // validate callback.
        line.pCallback = pCount ? Counter(*pCount) : nullptr;
        return line;
    }
    int m_iValidated = 0;
};

} // namespace

TEST_F(ChecklistTest, ValidatingActsOnTheSelectedLine)
{
    int iLocked = 0, iStay = 0, iClose = 0;
    QorChecklistSubmenu list;
    Build(list);
    // One line for each way Validate can go: refused, acted on with the list kept open, acted on
    // after closing, and no callback of its own.
    list.m_aLines = {Line(u"Locked", QorChecklistSubmenu::STATE_LOCKED, &iLocked),
                     Line(u"Stays", QorChecklistSubmenu::STATE_CHECKED, &iStay),
                     Line(u"Closes", QorChecklistSubmenu::STATE_UNCHECKED, &iClose, true),
                     Line(u"Nothing", QorChecklistSubmenu::STATE_PLAIN, nullptr)};
    m_owner->SetActiveSubmenu(&list);
    ClearSounds();

    list.Validate(); // a locked line tells why, and the list stays
    EXPECT_EQ(iLocked, 1);
    EXPECT_TRUE(list.IsOpen());
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Back"});

    list.MoveDown();
    ClearSounds();
    list.Validate();
    EXPECT_EQ(iStay, 1);
    EXPECT_TRUE(list.IsOpen());
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Valid"});

    list.MoveDown();
    list.Validate();
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(iClose, 0) << "a closing line acts once the list has closed";
    Settle();
    EXPECT_EQ(iClose, 1);
    // A line that has its own callback does not also run the list's validate callback.
    EXPECT_EQ(m_iValidated, 0);

    m_owner->SetActiveSubmenu(&list);
    list.SetSelection(3);
    list.Validate(); // no callback of its own: the list closes through its validate callback
    Settle();
    EXPECT_EQ(m_iValidated, 1);
}

TEST_F(ChecklistTest, EachStateShowsItsMarkInTheHighlightAndElsewhere)
{
    struct Case {
        int iState;
        const char* pContent[2]; // selected, other
        const char* pCheck[2];
    };
    const Case kCases[] = {
        {QorChecklistSubmenu::STATE_PLAIN, {"idle", "idle"}, {"", ""}},
        {QorChecklistSubmenu::STATE_CHECKED, {"lesson_selection", "lesson"}, {"checked_selection", "checked"}},
        {QorChecklistSubmenu::STATE_UNCHECKED, {"lesson_selection", "lesson"}, {"idle_selection", "idle"}},
        {QorChecklistSubmenu::STATE_LOCKED, {"lesson_locked_selection", "lesson_locked"},
         {"locked_selection", "locked"}},
    };
    for (const Case& c : kCases) {
        QorChecklistSubmenu list;
        Build(list);
        // Two lines in the same state: opening selects the first, so the highlight shows its
        // selected form while cell 2 shows the plain form of the second.
        list.m_aLines = {Line(u"First", c.iState, nullptr), Line(u"Second", c.iState, nullptr)};
        list.Open();
        const FlashRenderer* pSelection = list.GetSelectionNode();
        const FlashRenderer* pOther = dynamic_cast<const FlashRenderer*>(list.GetCell(2));
        ASSERT_NE(pOther, nullptr);
        const FlashRenderer* const apNodes[2] = {pSelection, pOther};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(apNodes[i]->GetSymbol("Contenu")->GetCurrentLabel(), c.pContent[i]) << c.iState;
            EXPECT_EQ(apNodes[i]->GetSymbol("Contenu.Element_Coche")->GetCurrentLabel(), c.pCheck[i]) << c.iState;
        }
        EXPECT_EQ(dynamic_cast<const HudTextLabel*>(pOther->GetChild("Contenu.TXT_Lecon_Titre"))->GetTextUtf8(),
                  "Second");
    }
}

TEST_F(ChecklistTest, TwelveCellsShowTenLinesAndLongerListsScroll)
{
    QorChecklistSubmenu list;
    Build(list);
    for (int i = 0; i < 14; ++i)
        list.m_aLines.push_back(Line(u"Line", QorChecklistSubmenu::STATE_CHECKED, nullptr));
    // Twelve cells less the two outer ones leave ten lines. With 14 lines the window can start no
    // later than 14 - 10 = 4, which is where selecting the last line puts it.
    list.Open();
    EXPECT_EQ(list.GetVisibleCount(), 10);
    EXPECT_EQ(list.GetShownLines().size(), 10u);
    list.SetSelection(13);
    EXPECT_EQ(list.GetFirstVisible(13), 4);
}

TEST_F(ChecklistTest, SecondaryClosesWithItsOwnCallbackWhenThereIsOne)
{
    int iSecondary = 0;
    QorChecklistSubmenu list;
    Build(list);
    list.m_aLines = {Line(u"Line", QorChecklistSubmenu::STATE_PLAIN, nullptr)};
    m_owner->SetActiveSubmenu(&list);
    list.Secondary();
    EXPECT_TRUE(list.IsOpen()) << "no secondary callback: the input handler's own Secondary";
    // Set directly on the open list, so the same list is tried first without and then with the
    // callback.
    list.m_pSecondaryCallback = Counter(iSecondary);
    list.Secondary();
    EXPECT_FALSE(list.IsOpen());
    Settle();
    EXPECT_EQ(iSecondary, 1);
}
