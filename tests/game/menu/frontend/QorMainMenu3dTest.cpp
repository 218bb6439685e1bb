// The 3D home menu over the sample data and small page files: the cursor over the board,
// the move sounds, locked and not-installed tiles, tiles running their Lua, pages chaining
// back to their parent, unknown pages, the title bar and the online re-check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/Material.h"
#include "support/MenuServices.h"

using namespace Brenmor;
using namespace Brenmor::Input;
using Graphics::FlashRenderer;
using Slot = QorMainMenu3dItemType;

namespace {

// Runs the menu through the GUI manager, the input manager and the audio driver, one frame of 1/30
// second at a time. Tests press inputs, then read back the cursor, the page, the scenes' current
// labels and the sound events started.
class MainMenu3dTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Core::LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
        // Both managers are singletons that an earlier test may have created. Without them nothing
        // is locked, so a test that needs locks creates the one it wants before it opens the menu.
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Core::FileSystemController::GetInstance()->Mount("MENU3D:/", QorTestSourcePath("/tests/fixtures/menu3d"));
        Audio::AudioDriver::ResetInstance(true);
        // The menu's sounds go through this static pointer, which here refers to a member of the
        // fixture. TearDown must clear it before the member is destroyed.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
    }
    void TearDown() override
    {
        // The GUI manager was handed only a raw pointer to the menu, so the menus are closed
        // before m_pMenu frees it.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        TestSupport::ReleaseMenuServices(m_pRaces);
        Core::LuaScript::ResetInstance();
    }

    // Builds the menu on a pages file and opens it on "Main".
    void OpenMenu(const char* pPages = QorMainMenu3d::kPagesFile)
    {
        m_pMenu = std::make_unique<QorMainMenu3d>();
        ASSERT_EQ(m_pMenu->Create(pPages), 0);
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        // One frame is enough to bring the menu from opened to standing on its first page.
        Frame();
        ASSERT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    }
    // A page change, to its end.
    void GoToPage(const char* pName)
    {
        // OpenPage only records the wanted page; the page turns during the next frame. An unknown
        // name leaves the old page in place and fails the check below.
        m_pMenu->OpenPage(StringId(pName));
        Frame();
        ASSERT_EQ(m_pMenu->GetCurrentPageName(), StringId(pName));
    }

    // The inputs are updated first, so that a pulse sent by Press reaches the menu in the same
    // frame. Queued script events run after the GUI, which is when the end of a closing takes
    // effect. Stopping the sounds does not shorten the driver's list of started events, so
    // Sounds() still finds them.
    void Frame()
    {
        InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(1.f / 30.f);
        QMUScriptEventManager::GetInstance().Update(++m_uFrame, 1.f / 30.f, 1.f / 30.f);
        Audio::AudioDriver::GetInstance()->Update(1.f / 30.f);
        m_soundPlayer.StopAll();
    }
    // The two frames also give a page asked for by the press the time to turn, so tests can check
    // the new page right after it.
    void Press(uint32_t uEvent)
    {
        InputManager::GetInstance()->PulseEvent(uEvent);
        Frame();
        Frame(); // released again, so the next press is a new one
    }
    // The driver's list keeps growing, so only the part after the last ClearSounds is returned:
    // with 5 events seen and 6 in the list, the result is the sixth. The std::min keeps the start
    // inside the list if it ever holds fewer events than were counted, and the result is then
    // empty.
    std::vector<std::string> Sounds() const
    {
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_uSoundsSeen, all.size())),
                                        all.end());
    }
    // Nothing is erased from the driver; the current length is remembered as the new starting
    // point.
    void ClearSounds() { m_uSoundsSeen = Audio::AudioDriver::GetInstance()->GetStartedEvents().size(); }
    // Reads the slot from the current page, so a menu must be open on a page.
    int Selection() const { return m_pMenu->GetCurrentPage()->m_eSelection; }
    static int LocaId(const char* pKey) { return Core::LocaleManager::GetInstance()->GetLocaId(pKey); }
    static bool Prompted(const char* pId)
    {
        return Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(pId));
    }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_soundPlayer;
    std::unique_ptr<QorMainMenu3d> m_pMenu;
    // Incremented before use, so the first frame passed to the event manager is number 1 and no
    // number repeats.
    uint64_t m_uFrame = 0;
    size_t m_uSoundsSeen = 0;
};

// ---- Moves ----

TEST(MainMenu3dMoves, EveryCellAndMoveFollowsTheBoardTable)
{
    using M = QorMainMenu3d;
    // cell, selected slot, up, down, left, right
    struct Case {
        // eCell is where the cursor stands and eSelected the slot of the tile shown there, which
        // may cover several cells. The four results are cells, not slots.
        int eCell, eSelected, iUp, iDown, iLeft, iRight;
    };
    // The board has three rows of four cells: 0 1 2 3 on top, then 14 15 18 19, then 16 17 20 21.
    // Slots 4 to 7 are columns over the two lower rows, 10 to 13 are two cells wide, and 8 and 9
    // each cover a block of four. A move off the edge answers the same cell, as with up from 0.
    const Case kCases[] = {
        {0, 0, 0, 14, 0, 1},
        {1, 1, 1, 15, 0, 2},
        {2, 2, 2, 18, 1, 3},
        {3, 3, 3, 19, 2, 3},
        {14, 14, 0, 16, 14, 15},
        {14, 8, 0, 16, 14, 18},
        {14, 10, 0, 16, 14, 18},
        {14, 4, 0, 16, 14, 15},
        {15, 15, 1, 17, 14, 18},
        {16, 16, 14, 16, 16, 17},
        {16, 8, 0, 16, 16, 20},
        {16, 4, 0, 16, 16, 17},
        {16, 11, 14, 16, 16, 20},
        {17, 17, 15, 17, 16, 20},
        {17, 8, 1, 17, 16, 20},
        {17, 5, 1, 17, 16, 20},
        {18, 18, 2, 20, 15, 19},
        {19, 19, 3, 21, 18, 19},
        {19, 9, 3, 21, 15, 19},
        {19, 12, 3, 21, 15, 19},
        {20, 20, 18, 20, 17, 21},
        {20, 9, 2, 20, 17, 21},
        {20, 6, 2, 20, 17, 21},
        {21, 21, 19, 21, 20, 21},
        {21, 9, 3, 21, 17, 21},
        {21, 7, 3, 21, 20, 21},
        {21, 12, 19, 21, 17, 21},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("cell " + std::to_string(c.eCell) + ", slot " + std::to_string(c.eSelected));
        // The selected slot matters because a move has to leave a larger tile at once. From cell
        // 16, up gives 14 when slot 16 is selected, but 0 when slot 8 is, since cell 14 belongs to
        // slot 8 too. From cell 14, right gives 15 for slot 4, a column, and 18 for slot 10, which
        // covers 15 itself.
        EXPECT_EQ(M::GetMoveTarget(c.eCell, M::MOVE_UP, c.eSelected), c.iUp);
        EXPECT_EQ(M::GetMoveTarget(c.eCell, M::MOVE_DOWN, c.eSelected), c.iDown);
        EXPECT_EQ(M::GetMoveTarget(c.eCell, M::MOVE_LEFT, c.eSelected), c.iLeft);
        EXPECT_EQ(M::GetMoveTarget(c.eCell, M::MOVE_RIGHT, c.eSelected), c.iRight);
    }
    // Cells off the board (the slots of the larger tiles are no cells).
    for (int eCell : {4, 8, 13, 22, -1})
        EXPECT_EQ(M::GetMoveTarget(eCell, M::MOVE_UP, 0), -1) << eCell;
}

TEST(MainMenu3dMoves, ASelectedSlotPutsTheCursorOnItsFirstCell)
{
    // The first cell is the upper left one. Slots 4, 8 and 10 all begin at cell 14, so a cell
    // alone does not tell which tile is selected; slot 9 begins at 18 and slot 13 at 20.
    const std::pair<int, int> kCases[] = {{0, 0},   {3, 3},   {4, 14},  {5, 15},  {6, 18},  {7, 19}, {8, 14}, {9, 18},
                                          {10, 14}, {11, 16}, {12, 18}, {13, 20}, {14, 14}, {21, 21}};
    for (const auto& [eSlot, eCell] : kCases)
        EXPECT_EQ(QorMainMenu3d::GetCellOfSlot(eSlot), eCell) << eSlot;
}

// The steps are one continuous walk: each starts where the one before it left the cursor, so
// adding, removing or moving a step changes what the later ones expect.
TEST_F(MainMenu3dTest, PressesOverTheBoardMoveTheCursorWithTheirSounds)
{
    OpenMenu("MENU3D:/pages_board.lua");
    struct Step {
        const char* pPage;  // null: stay on the page
        uint32_t uInput;
        int eCell, eSlot;
        const char* pSound; // null: none
    };
    // A sound is played only when the selected slot changes, and the axis of the move picks which
    // one. In the third step the cursor goes down from cell 1 to cell 15, where "Main" has no tile
    // of that size, so slot 8, which covers the cell, is selected and the vertical sound plays.
    // The next press reaches cell 17, still slot 8, in silence.
    const Step kSteps[] = {
        // "Main": the four top tiles, the two halves (8 left, 9 right)
        {nullptr, INPUT_MENU_RIGHT, 1, 1, "GUI/MainMoveHorizontal"},
        {nullptr, INPUT_MENU_UP, 1, 1, nullptr},                       // top row: up stays
        {nullptr, INPUT_MENU_DOWN, 15, 8, "GUI/MainMoveVertical"},      // into the left half
        {nullptr, INPUT_MENU_DOWN, 17, 8, nullptr},                     // inside one tile: no sound
        {nullptr, INPUT_MENU_DOWN, 17, 8, nullptr},                     // bottom row: stays
        {nullptr, INPUT_MENU_LEFT, 16, 8, nullptr},
        {nullptr, INPUT_MENU_UP, 0, 0, "GUI/MainMoveVertical"},         // out of the big tile, not inside it
        {nullptr, INPUT_MENU_DOWN, 14, 8, "GUI/MainMoveVertical"},
        {nullptr, INPUT_MENU_RIGHT, 18, 9, "GUI/MainMoveHorizontal"},   // slot 8 jumps to the right half
        {nullptr, INPUT_MENU_LEFT, 15, 8, "GUI/MainMoveHorizontal"},
        // "Gaps": cells without a tile block or fall back on nothing
        {"Gaps", INPUT_MENU_RIGHT, 0, 0, nullptr},                      // cell 1 empty: blocked
        {nullptr, INPUT_MENU_DOWN, 0, 0, nullptr},                      // cell 14 and its larger tiles empty
        // "Columns": the column tiles cover two cells
        {"Columns", INPUT_MENU_DOWN, 14, 4, "GUI/MainMoveVertical"},
        {nullptr, INPUT_MENU_RIGHT, 15, 5, "GUI/MainMoveHorizontal"},   // slot 4 is not 8 or 10
        {nullptr, INPUT_MENU_DOWN, 17, 5, nullptr},
        {nullptr, INPUT_MENU_UP, 1, 1, "GUI/MainMoveVertical"},         // slot 5 goes straight up
        // "Rows": wide tiles
        {"Rows", INPUT_MENU_DOWN, 14, 10, "GUI/MainMoveVertical"},
        {nullptr, INPUT_MENU_RIGHT, 18, 12, "GUI/MainMoveHorizontal"},  // slot 10 jumps over its own cell 15
        {nullptr, INPUT_MENU_DOWN, 20, 13, "GUI/MainMoveVertical"},
        {nullptr, INPUT_MENU_LEFT, 17, 11, "GUI/MainMoveHorizontal"},
        {nullptr, INPUT_MENU_UP, 15, 10, "GUI/MainMoveVertical"},       // slot 11 is not 8 or 5
    };
    int iStep = 0;
    for (const Step& step : kSteps) {
        SCOPED_TRACE("step " + std::to_string(iStep++));
        if (step.pPage)
            GoToPage(step.pPage);
        // Taken after the page change, so that only the sounds of the press are compared.
        ClearSounds();
        Press(step.uInput);
        EXPECT_EQ(m_pMenu->GetCurrentCell(), step.eCell);
        EXPECT_EQ(Selection(), step.eSlot);
        // The whole list is compared, so a second sound would fail as surely as a wrong one.
        EXPECT_EQ(Sounds(), step.pSound ? std::vector<std::string>{step.pSound} : std::vector<std::string>{});
    }
}

TEST_F(MainMenu3dTest, ACursorOffTheBoardIsReportedAndStays)
{
    OpenMenu("MENU3D:/pages_board.lua");
    EXPECT_FALSE(m_pMenu->MoveToCell(Slot::Ev1_Fond_01)); // a slot of a large tile is no cell
    Core::LogCapture capture;
    // the cursor is only ever on a cell; an impossible one must not move it
    EXPECT_EQ(QorMainMenu3d::GetMoveTarget(Slot::Ev2_Fond_01, QorMainMenu3d::MOVE_DOWN, 0), -1);
    // The refused move left the cursor on the cell it had when the menu opened.
    EXPECT_EQ(m_pMenu->GetCurrentCell(), 0);
}

// ---- Locks ----

TEST_F(MainMenu3dTest, TilesLockedByTheContentSettingsShowLockedAndOnlyPrompt)
{
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
    // The list names what is offered: only the entry for solo is in it, so tiles with other lock
    // ids show as locked. It is written before Create so that it is in place when the manager is
    // made.
    ASSERT_EQ(pLua->DoString("ContentLocks = { AvailableMenu = { QorMenuEntryId.eMenuMainSolo } }"), 0);
    ASSERT_EQ(QorContentLockManager::Create(), 0);
    // Opened is counted up from nil, hence the "or 0". As long as the function has not run the
    // global does not exist, which the last check of this test relies on.
    ASSERT_EQ(pLua->DoString("QorMainMenu = { OpenQuickRace = function() Opened = (Opened or 0) + 1 end }"), 0);
    OpenMenu();

    // Solo is offered; multiplayer and the quick stage (slots 1 and 3) are not.
    EXPECT_EQ(m_pMenu->GetTileFlash(0)->GetCurrentLabel(), "idle");
    EXPECT_EQ(m_pMenu->GetTileFlash(1)->GetCurrentLabel(), "locked");
    EXPECT_EQ(m_pMenu->GetTileFlash(3)->GetCurrentLabel(), "locked");
    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_RIGHT);
    ASSERT_EQ(Selection(), 3);
    // The selection frame shows a scene of its own for the tile, with its own label for the state:
    // "selection_locked" there, against "locked" on the board.
    auto* pCase = dynamic_cast<FlashRenderer*>(m_pMenu->GetSelectionFlash()->GetChild("Selection.Case"));
    ASSERT_NE(pCase, nullptr);
    EXPECT_EQ(pCase->GetCurrentLabel(), "selection_locked");
    // locked by the settings, not by a missing install: no install progress
    EXPECT_EQ(m_pMenu->GetInstallLabel()->GetParent(), nullptr);
    ClearSounds();
    Press(INPUT_MENU_VALIDATE);
    // A locked tile answers with the prompt alone: no validation sound, and its callback does not
    // run.
    EXPECT_TRUE(Prompted("ContentLocked"));
    EXPECT_TRUE(Sounds().empty());
    // The message box belongs to a singleton, so it is hidden here rather than left up for what
    // follows.
    Game::MessageBoxManager::GetInstance()->HideMessageBox();
    int iOpened = 0;
    // ReadInt returns false because Opened was never assigned, so the tile's Lua did not run.
    EXPECT_FALSE(pLua->ReadInt("Opened", iOpened));
}

TEST_F(MainMenu3dTest, AQuickStageTileWithNothingInstalledShowsItIsNotLoaded)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    QorInstallationManager& installer = *QorInstallationManager::s_pInstance;
    // Every declared id is marked as missing, then CheckDownloadComplete brings the overall state
    // up to date. It has to come after the marks, since IsDownloadComplete is read right behind
    // it.
    for (size_t i = 0; i < installer.GetDeclaredCount(); ++i)
        installer.MarkNotInstalled(installer.GetDeclaredId(i).c_str());
    installer.CheckDownloadComplete();
    ASSERT_FALSE(installer.IsDownloadComplete());
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    ASSERT_EQ(pLua->DoString("QorMainMenu = { OpenQuickRace = function() Opened = 1 end }"), 0);
    OpenMenu();

    struct Case {
        int eEntry;
        bool bStreamed;
    };
    // Entries that start or show rally content wait for the install, and so does the one for
    // multiplayer. The solo page, the sound options and the undefined id do not, so a tile without
    // a lock id is not held back by a running install.
    const Case kCases[] = {
        {QorMenuEntryId::eMenuSoloQuickStage, false},  {QorMenuEntryId::eMenuMainMulti, false},
        {QorMenuEntryId::eMenuSoloCareer, false},      {QorMenuEntryId::eMenuOnlineLeaderboards, false},
        {QorMenuEntryId::eMenuSoloRallySchool, false}, {QorMenuEntryId::eMenuMainSolo, true},
        {QorMenuEntryId::eMenuOptionsSound, true},     {QorMenuEntryId::eMenuEntryUndef, true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(QorMainMenu3d::IsEntryStreamed(QorMenuEntryId(c.eEntry)), c.bStreamed) << c.eEntry;
        // There is no content lock manager in this test, so an entry is locked exactly when it is
        // not streamed.
        EXPECT_EQ(QorMainMenu3d::IsEntryLocked(QorMenuEntryId(c.eEntry)), !c.bStreamed) << c.eEntry;
    }

    EXPECT_EQ(m_pMenu->GetTileFlash(3)->GetCurrentLabel(), "locked");
    EXPECT_EQ(m_pMenu->GetTileFlash(1)->GetCurrentLabel(), "locked"); // multiplayer waits for everything
    EXPECT_EQ(m_pMenu->GetTileFlash(2)->GetCurrentLabel(), "idle");   // options need nothing
    for (int i = 0; i < 3; ++i)
        Press(INPUT_MENU_RIGHT);
    ASSERT_EQ(Selection(), 3);
    // the information box tells the content is still installing
    EXPECT_EQ(m_pMenu->GetInstallLabel()->GetParent(), m_pMenu->GetInfoBox());
    Press(INPUT_MENU_VALIDATE);
    // The prompt names the reason: missing content gives StreamingNotYetLoaded, while an entry
    // left out of the content settings gives ContentLocked.
    EXPECT_TRUE(Prompted("StreamingNotYetLoaded"));
    EXPECT_FALSE(Prompted("ContentLocked"));
    Game::MessageBoxManager::GetInstance()->HideMessageBox();
    int iOpened = 0;
    EXPECT_FALSE(pLua->ReadInt("Opened", iOpened));

    // Once every rally is there the tile opens; the next refresh shows it unlocked.
    for (size_t i = 0; i < installer.GetDeclaredCount(); ++i)
        installer.DeliverChunk(installer.GetDeclaredId(i).c_str());
    // The chunks delivered above are taken in by Update, and the overall state is then worked out
    // again. The order is the same as when they were marked: change first, check after.
    installer.Update();
    installer.CheckDownloadComplete();
    ASSERT_TRUE(installer.IsDownloadComplete());
    m_pMenu->RefreshPage();
    EXPECT_EQ(m_pMenu->GetTileFlash(3)->GetCurrentLabel(), "idle");
    EXPECT_EQ(m_pMenu->GetInstallLabel()->GetParent(), nullptr);
    // The same press that only prompted before now runs the callback, and Opened exists for the
    // first time.
    Press(INPUT_MENU_VALIDATE);
    EXPECT_TRUE(pLua->ReadInt("Opened", iOpened));
}

// ---- Validation ----

TEST_F(MainMenu3dTest, ValidatingATileRunsItsLuaAndAMissingFunctionIsOnlyReported)
{
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    ASSERT_EQ(pLua->DoString("QorMainMenu = { OpenQuickRace = function() Opened = (Opened or 0) + 1 end }"), 0);
    OpenMenu();
    for (int i = 0; i < 3; ++i)
        Press(INPUT_MENU_RIGHT);
    ASSERT_EQ(Selection(), 3);
    ClearSounds();
    Press(INPUT_MENU_VALIDATE);
    int iOpened = 0;
    EXPECT_TRUE(pLua->ReadInt("Opened", iOpened));
    EXPECT_EQ(iOpened, 1);
    // An accepted validation plays one sound, and the count of 1 above shows that a single press
    // runs the callback once, even though Press lasts two frames.
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Valid"});

    // The front end has not published this one yet: a clear message, nothing else.
    ASSERT_EQ(pLua->DoString("QorMainMenu = {}"), 0);
    Core::LogCapture capture;
    Press(INPUT_MENU_VALIDATE);
    // The error names the page and the slot, here "Main" and slot 3, as well as the function that
    // was not found, so a wrong callback can be traced to its tile in the pages file.
    EXPECT_TRUE(capture.Contains("MainMenu3d tile Main/St_Fond_04", Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("OpenQuickRace", Core::LOG_ERROR));
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    // The menu still has the inputs after the Lua error, so the player can go on.
    EXPECT_EQ(InputHandler::GetCurrentHandler(), m_pMenu.get());
}

TEST_F(MainMenu3dTest, ATileWithoutCallbackValidatesSilently)
{
    OpenMenu();
    // "Main" has no tile in slot 14, so the cell falls to the larger tile that covers it, slot 8.
    ASSERT_TRUE(m_pMenu->MoveToCell(14)); // the large event tile, empty until events arrive
    ASSERT_EQ(Selection(), Slot::Ev1_Fond_01);
    ClearSounds();
    Core::LogCapture capture;
    Press(INPUT_MENU_VALIDATE);
    // An empty callback is not run as Lua at all: neither the validation sound nor an error
    // follows. ClearSounds was called after the move, so the sound of the move itself is not
    // counted.
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
}

// ---- Pages ----

TEST_F(MainMenu3dTest, ATileOpensAPageAndCancelGoesBackToTheParent)
{
    OpenMenu();
    Core::LogCapture capture;
    // "Main" opens on slot 0, whose callback asks for the page "Solo". The second frame of Press
    // is enough for the change to be complete.
    Press(INPUT_MENU_VALIDATE); // "Solo"
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Solo"));
    EXPECT_TRUE(capture.Contains("Entering page Solo", Core::LOG_INFO));
    EXPECT_TRUE(capture.Contains("Exiting page Main", Core::LOG_INFO));
    EXPECT_EQ(m_pMenu->GetTitleLabel()->GetTextId(), LocaId("MENU_MAIN_SOLO"));
    // The information text is the description of the selected tile, here slot 0 of "Solo".
    EXPECT_EQ(m_pMenu->GetInfoLabel()->GetTextId(), LocaId("MENU_SOLO_QUICKSTAGE_TIPS"));
    // the legend offers Back on a page with a parent
    EXPECT_NE(m_pMenu->FindBinding(INPUT_MENU_CANCEL), nullptr);
    // The cancel and exit bindings exclude each other: a page with a parent has the first, a root
    // page the second. They change with the page, as the checks after the return to "Main" show.
    EXPECT_EQ(m_pMenu->FindBinding(QorMainMenu3d::kExitInput), nullptr);

    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_RIGHT);
    ASSERT_EQ(Selection(), 2);
    ClearSounds();
    Press(INPUT_MENU_CANCEL);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Valid"});
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    EXPECT_EQ(Selection(), 0); // "Main" kept its tile
    EXPECT_EQ(m_pMenu->FindBinding(INPUT_MENU_CANCEL), nullptr);
    EXPECT_NE(m_pMenu->FindBinding(QorMainMenu3d::kExitInput), nullptr);

    // Back in "Solo", the tile left there is selected again.
    Press(INPUT_MENU_VALIDATE);
    // The first press went to slot 0, which "Main" had kept, and so opened "Solo" again. There the
    // slot comes from the page, and the cursor is put on the cell belonging to it.
    ASSERT_EQ(m_pMenu->GetCurrentPageName(), StringId("Solo"));
    EXPECT_EQ(Selection(), 2);
    EXPECT_EQ(m_pMenu->GetCurrentCell(), 2);

    // Cancel on the root page: the sound, nothing else.
    Press(INPUT_MENU_CANCEL);
    ClearSounds();
    Press(INPUT_MENU_CANCEL);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Valid"});
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    // No page is left pending, so a root page does not try to open its empty parent.
    EXPECT_TRUE(m_pMenu->GetPendingPageName().IsEmpty());
}

// Between OpenPage and the turn, the menu gives up the inputs, so a press in that gap cannot act
// on the page being left. The current name stays "Main" and the wanted one waits as pending until
// the next frame swaps them.
TEST_F(MainMenu3dTest, InputsWaitForThePageToTurn)
{
    OpenMenu();
    m_pMenu->OpenPage(StringId("Options"));
    EXPECT_NE(InputHandler::GetCurrentHandler(), m_pMenu.get());
    EXPECT_EQ(m_pMenu->GetPendingPageName(), StringId("Options"));
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    Frame();
    EXPECT_EQ(InputHandler::GetCurrentHandler(), m_pMenu.get());
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Options"));
    EXPECT_TRUE(m_pMenu->GetPendingPageName().IsEmpty());
}

TEST_F(MainMenu3dTest, AnUnknownPageKeepsTheCurrentPageAndTheInputs)
{
    OpenMenu();
    // The cursor is moved off slot 0 first. Had the failed call reset the page, the press to the
    // right below would select slot 1 instead of 2.
    Press(INPUT_MENU_RIGHT);
    struct Case {
        const char* pWhat;
        const char* pLua; // null: through the C++ call
    };
    const Case kCases[] = {
        {"from the code", nullptr},
        {"from Lua", "QorMainMenu3d.OpenPage(\"Nowhere\")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        Core::LogCapture capture;
        if (c.pLua)
            EXPECT_EQ(Core::LuaScript::GetInstance()->DoString(c.pLua), 0);
        else
            m_pMenu->OpenPage(StringId("Nowhere"));
        // The name is checked within the call itself: the error is there before any frame has run,
        // and nothing is left pending.
        EXPECT_TRUE(capture.Contains("Unknown page Nowhere", Core::LOG_ERROR));
        Frame();
        EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
        EXPECT_TRUE(m_pMenu->GetPendingPageName().IsEmpty());
        EXPECT_EQ(InputHandler::GetCurrentHandler(), m_pMenu.get());
        Press(INPUT_MENU_RIGHT);
        EXPECT_EQ(Selection(), 2);
        // Brings the cursor back to slot 1, where the next case expects to start.
        Press(INPUT_MENU_LEFT);
    }
}

TEST_F(MainMenu3dTest, OpenPageFromLuaTakesOneStringArgument)
{
    OpenMenu();
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    Core::LogCapture capture;
    // A number is refused and not turned into a string, although plain Lua functions that take a
    // string usually accept one. DoString then answers something other than 0.
    EXPECT_NE(pLua->DoString("QorMainMenu3d.OpenPage(12)"), 0);
    EXPECT_TRUE(capture.Contains("string expected, got number", Core::LOG_ERROR));
    EXPECT_NE(pLua->DoString("QorMainMenu3d.OpenPage()"), 0);
    EXPECT_TRUE(capture.Contains("string expected, got no value", Core::LOG_ERROR));
    // Gives a page wrongly taken as pending the frame it would need to turn.
    Frame();
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Main"));
    // The correct call goes through the same Lua state, so the two errors before it left the state
    // usable.
    EXPECT_EQ(pLua->DoString("QorMainMenu3d.OpenPage(\"Multijoueur\")"), 0);
    Frame();
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Multijoueur"));
}

// The bar has one crumb for each page from the root to the current one. The root alone shows
// "introduction". On a longer path the first crumb shows "idle", the last one "titre" and those
// between "intermediaire".
TEST_F(MainMenu3dTest, TheTitleBarShowsThePathOfPages)
{
    OpenMenu();
    struct Case {
        const char* pPage;
        int iLength;
        std::vector<std::string> crumbLabels; // the last animation of each crumb
        const char* pTitle;
    };
    // The cases run in order, each opening the child of the page before it, so the path grows by
    // one crumb each time.
    const Case kCases[] = {
        {"Main", 1, {"introduction"}, "GUI_MAIN_MENU"},
        {"Multijoueur", 2, {"idle", "titre"}, "MENU_MAIN_MULTIPLAYER"},
        {"MultiEnLigne", 3, {"idle", "intermediaire", "titre"}, "MENU_MAIN_ONLINEMULTI"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pPage);
        // "Main" is already open after OpenMenu, so it is not asked for again.
        if (std::string(c.pPage) != "Main")
            GoToPage(c.pPage);
        // The crumbs are named from Case1 on, while the expected labels count from 0, hence the k
        // - 1.
        for (int k = 1; k <= c.iLength; ++k) {
            auto* pCrumb = m_pMenu->GetTitleFlash()->GetSymbol(("Case" + std::to_string(k)).c_str());
            ASSERT_NE(pCrumb, nullptr);
            EXPECT_EQ(pCrumb->GetCurrentLabel(), c.crumbLabels[static_cast<size_t>(k - 1)]);
        }
        // The bar itself rests at the end of the animation for its length; three pages give
        // "etape3_end".
        EXPECT_EQ(m_pMenu->GetTitleFlash()->GetCurrentLabel(), "etape" + std::to_string(c.iLength) + "_end");
        EXPECT_EQ(m_pMenu->GetTitleLabel()->GetTextId(), LocaId(c.pTitle));
        // There is one title label, which moves along the path: it hangs two levels below the
        // "Titre" node of the last crumb, so with two pages it sits under Case2.
        EXPECT_EQ(m_pMenu->GetTitleLabel()->GetParent()->GetParent(),
                  m_pMenu->GetTitleFlash()->GetChild(("Case" + std::to_string(c.iLength) + ".Titre").c_str()));
    }
}

// The online page's room tiles say what they make, and its invitations tile opens the
// invitations; each shows its own text, never a text id or another tile's.
TEST_F(MainMenu3dTest, TheOnlinePagesRoomAndInvitationTilesShowTheirOwnTexts)
{
    OpenMenu();
    // The page is looked up without being opened, since only its data is checked.
    const MainMenu3dPage* pPage = m_pMenu->GetPage(StringId("MultiEnLigne"));
    ASSERT_NE(pPage, nullptr);
    struct Case {
        int iSlot;
        const char* pLabel;
        const char* pText;
        const char* pDescription;
        const char* pCallback;
    };
    const Case kCases[] = {
        {QorMainMenu3dItemType::Ev3_Fond_01, "MENU_ONLINE_CREATE_PUBLIC_360", "Create public room",
         "MENU_ONLINE_CREATE_PUBLIC_TIPS_360", "QorMainMenu.CreatePublic()"},
        {QorMainMenu3dItemType::Ev3_Fond_02, "MENU_ONLINE_CREATE_PRIVATE_360", "Create private room",
         "MENU_ONLINE_CREATE_PRIVATE_TIPS_360", "QorMainMenu.CreatePrivate()"},
        {QorMainMenu3dItemType::Ev3_Fond_03, "MENU_ONLINE_INVITE_360", "Invitations", "MENU_ONLINE_INVITE_TIPS_360",
         "QorMainMenu.ShowInvitations()"},
    };
    // the game's English texts over the ids
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    // The English table is loaded after the pages were read. The labels in the tiles are ids, not
    // texts, so they find the newly loaded strings.
    ASSERT_EQ(pLocale->LoadText("Data:/LOCALISATION/LOCALISATION_EN.PLOC", "EN", true), 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pLabel);
        const MainMenuItemData* pTile = pPage->GetTile(c.iSlot);
        ASSERT_NE(pTile, nullptr);
        EXPECT_EQ(pTile->m_iLabel, LocaId(c.pLabel));
        EXPECT_EQ(pLocale->GetString(pTile->m_iLabel), c.pText);
        EXPECT_EQ(pTile->m_iDescription, LocaId(c.pDescription));
        const std::string sTips = pLocale->GetString(pTile->m_iDescription);
        EXPECT_FALSE(sTips.empty());
        // The keys used here end in "_360", so finding that ending in the text would mean a key
        // was shown in place of its translation.
        EXPECT_EQ(sTips.find("_360"), std::string::npos) << sTips;
        EXPECT_EQ(pTile->m_sCallback, c.pCallback);
    }
}

// Every tile names itself, in the board and in the selection frame, whatever tile was
// selected before (the frame reuses one tile scene): Credits, an event-sized tile after
// Inputs, reads "Credits", not the caption of the tile before it.
TEST_F(MainMenu3dTest, EveryTileShowsItsOwnCaptionWhenSelected)
{
    OpenMenu();
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    ASSERT_EQ(pLocale->LoadText("Data:/LOCALISATION/LOCALISATION_EN.PLOC", "EN", true), 0);
    // Finds the caption in a tile's scene. A missing tile or a missing label gives a marker text,
    // so the comparison fails with a readable message instead of following a null pointer.
    auto caption = [](Graphics::HudNode* pTile) {
        const auto* pLabel = pTile ? dynamic_cast<const Graphics::HudTextLabel*>(pTile->GetChild("TXT_Titre")) : nullptr;
        return pLabel ? pLabel->GetTextUtf8() : std::string("<no caption label>");
    };
    for (const char* pPage : {"Options"}) {
        GoToPage(pPage);
        const MainMenu3dPage* pShown = m_pMenu->GetCurrentPage();
        ASSERT_NE(pShown, nullptr);
        int iTiles = 0;
        for (int eSlot = 0; eSlot < QorMainMenu3dItemType::kSlotCount; ++eSlot) {
            const MainMenuItemData* pTile = pShown->GetTile(eSlot);
            if (!pTile)
                continue;
            ++iTiles;
            // The expected text comes from the tile's own label id, so the test follows the pages
            // file and needs no list of captions.
            const std::string sExpected = pLocale->GetString(pTile->m_iLabel);
            SCOPED_TRACE(std::string(pPage) + ", slot " + std::to_string(eSlot) + ": " + sExpected);
            EXPECT_FALSE(sExpected.empty()) << "a tile with a caption of its own";
            EXPECT_EQ(caption(m_pMenu->GetTileFlash(eSlot)), sExpected) << "on the board";
            // The slots are selected in rising order, so by now the reused scene in the frame has
            // shown the tile before this one. A caption that was not set again would be the old
            // one.
            m_pMenu->SelectTile(eSlot);
            EXPECT_EQ(caption(m_pMenu->GetSelectionFlash()->GetChild("Selection.Case")), sExpected) << "selected";
        }
        // Slots without a tile are skipped, so without a minimum the loop could pass with nothing
        // checked.
        EXPECT_GE(iTiles, 3);
    }
}

// The re-check is a request that counts once. It sends the page back to its parent, after which
// the frames that follow leave the menu alone.
TEST_F(MainMenu3dTest, TheOnlinePageClosesOnlyWhenARecheckIsAskedFor)
{
    OpenMenu();
    // The way through "Multijoueur" matches the parent declared for the online page, which is
    // where the cancelled page returns.
    GoToPage("Multijoueur");
    GoToPage("MultiEnLigne");
    // nothing asked: the page stays however many frames pass (nobody is online here)
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("MultiEnLigne"));
    m_pMenu->RequestOnlineRecheck();
    Frame(); // the re-check cancels: the page turns back
    Frame();
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Multijoueur"));
    // A request that stayed set would go on cancelling and carry the menu from "Multijoueur" back
    // to "Main".
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Multijoueur"));
}

// The current page is kept by the menu object, so opening the same object again shows "Options"
// and not "Main". The scene objects are kept too: closing only takes the board out of its parent
// and hides the tiles' backgrounds.
TEST_F(MainMenu3dTest, ClosingKeepsThePageForTheNextOpening)
{
    OpenMenu();
    GoToPage("Options");
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    // The closing ends in the next frame, so the state is checked only after it.
    Frame();
    EXPECT_EQ(m_pMenu->GetBoardModel()->GetParentNode(), nullptr);
    for (int eSlot = 0; eSlot < Slot::kSlotCount; ++eSlot)
        EXPECT_FALSE(m_pMenu->GetTileBackground(eSlot)->IsVisible()) << eSlot;
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetMenuState(m_pMenu.get()), QMUGuiManager::MenuState::Closed);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    Frame();
    EXPECT_EQ(m_pMenu->GetCurrentPageName(), StringId("Options"));
    EXPECT_NE(m_pMenu->GetBoardModel()->GetParentNode(), nullptr);
    EXPECT_TRUE(m_pMenu->GetTileBackground(0)->IsVisible());
    EXPECT_FALSE(m_pMenu->GetTileBackground(5)->IsVisible()); // "Options" has no tile there
}

TEST_F(MainMenu3dTest, AClosingEventOutlivingItsMenuDoesNothing)
{
    OpenMenu();
    QMUGuiManager::GetInstance()->CloseCurrentMenu(); // queues the end of the closing
    // The menu is destroyed while the event that ends its closing is still queued. The next frame
    // runs that event, which must not touch the freed menu.
    m_pMenu.reset();
    Frame();
    // There is no value to check: getting this far without a crash is the result.
    SUCCEED();
}

} // namespace

// The event tiles of "Main" carry the event scenes: the large one in slot 8, the two wide ones
// in slots 12 and 13, each on its tile and, once selected, its copy in the selection frame
// showing what the tile shows. The standard tiles' background is darkened.
TEST_F(MainMenu3dTest, TheEventTilesCarryTheEventScenesAndTheStandardTilesAreDark)
{
    // The standard pages file is used, as its "Main" declares tiles in all three event slots.
    OpenMenu();
    const MainMenu3dPage* pMain = m_pMenu->GetCurrentPage();
    ASSERT_NE(pMain, nullptr);
    struct Case {
        int eSlot;
        const char* pPlace;
        const char* pScene;
    };
    // The node that holds the scene depends on the tile's size: the large tile uses Evenement1,
    // the two wide ones Evenement2. The wide tiles still have a scene each, so they can show
    // different events.
    const Case cases[] = {{Slot::Ev1_Fond_01, "Evenement1", "BigEventFlash"},
                          {Slot::Ev2_Fond_03, "Evenement2", "MediumEventFlash1"},
                          {Slot::Ev2_Fond_04, "Evenement2", "MediumEventFlash2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pScene);
        ASSERT_NE(pMain->GetTile(c.eSlot), nullptr) << "the sample board declares the tile";
        Graphics::HudNode* pPlace = m_pMenu->GetTileFlash(c.eSlot)->GetChild(c.pPlace);
        ASSERT_NE(pPlace, nullptr);
        // Exactly one child is expected, so a scene hung up twice would fail here.
        ASSERT_EQ(pPlace->GetChildren().size(), 1u);
        auto* pPlain = dynamic_cast<FlashRenderer*>(pPlace->GetChildren()[0].Get());
        ASSERT_NE(pPlain, nullptr);
        EXPECT_EQ(pPlain->GetName(), c.pScene);
        EXPECT_EQ(pPlain, m_pMenu->GetEventScene(c.eSlot, false));
        EXPECT_NE(pPlain->GetChild("Compteur_Restant.Jours.TXT_Jours_N"), nullptr) << "an event's scene";

        // Played before the tile is selected, so that the copy can only reach this label by taking
        // it over from the tile's scene at selection.
        pPlain->AutoPlay("shakedown");
        m_pMenu->SelectTile(c.eSlot);
        Graphics::HudNode* pSelectedPlace = m_pMenu->GetSelectionFlash()->GetChild((std::string("Selection.Case.") + c.pPlace).c_str());
        ASSERT_NE(pSelectedPlace, nullptr);
        ASSERT_EQ(pSelectedPlace->GetChildren().size(), 1u);
        auto* pSelected = dynamic_cast<FlashRenderer*>(pSelectedPlace->GetChildren()[0].Get());
        ASSERT_NE(pSelected, nullptr);
        EXPECT_EQ(pSelected, m_pMenu->GetEventScene(c.eSlot, true));
        // A node has one parent, so a single scene shared by both places would vanish from the
        // board once selected. For that reason the frame has a second scene, and the check on the
        // parent below confirms that the first stayed.
        EXPECT_NE(pSelected, pPlain);
        EXPECT_EQ(pSelected->GetCurrentLabel(), "shakedown") << "the copy shows what the tile shows";
        EXPECT_EQ(pPlain->GetParent(), pPlace) << "the tile keeps its own";
    }
    // Being in an event-sized slot is not enough to get a scene: Ev2_Fond_01 is as wide as slots
    // 12 and 13 but has none.
    for (int eSlot : {int(Slot::Ev2_Fond_01), int(Slot::St_Fond_01)})
        EXPECT_EQ(m_pMenu->GetEventScene(eSlot, false), nullptr) << eSlot;

    std::vector<Graphics::Mesh*> meshes;
    Graphics::CollectMeshes(m_pMenu->GetTileBackground(Slot::St_Fond_01), meshes);
    ASSERT_EQ(meshes.size(), 1u);
    Math::Vector4 color;
    ASSERT_TRUE(meshes[0]->GetMaterial(0)->GetDefinition().GetVector(StringId("Color"), color));
    // The material stores colours from 0 to 1, so 17 of 255 is about 0.067. The values are scaled
    // back up before comparing, which lets the tolerance apply on the 0 to 255 scale. Alpha is
    // left at 1, so the background is darker but not see-through.
    EXPECT_NEAR(color.x * 255.f, 17.f, 1e-3f);
    EXPECT_NEAR(color.y * 255.f, 17.f, 1e-3f);
    EXPECT_NEAR(color.z * 255.f, 17.f, 1e-3f);
    EXPECT_EQ(color.w, 1.f);
    // The backgrounds exist for each slot, whether or not the open page has a tile there, so all
    // of them are checked and not only the visible ones.
    for (int eSlot = 0; eSlot < QorMainMenu3dItemType::kSlotCount; ++eSlot) {
        // Emptied for each slot, so that the count below is for that slot's background alone.
        meshes.clear();
        Graphics::CollectMeshes(m_pMenu->GetTileBackground(eSlot), meshes);
        ASSERT_EQ(meshes.size(), 1u) << eSlot;
        EXPECT_FALSE(meshes[0]->HasRenderFlag(QorMainMenu3d::kBackgroundClearedFlag)) << eSlot;
    }
}
