// The 3D home menu's page file: pages and tiles as read, faulty pages left out with a
// message, damaged files refused, the platform's pages preferred, and the sample file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/menu/frontend/QorMainMenu3dPages.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "support/MenuServices.h"

using namespace Brenmor;
using Slot = QorMainMenu3dItemType;

namespace {

// Reads small page files and the sample pages against the sample data's menu services, with a new
// Lua state and the enumerations published for each test. Factory-level tests load a QMUFactory
// directly, and the others go through QorMainMenu3d::Create, which owns its own pages.
class MainMenu3dPagesTest : public ::testing::Test {
protected:
    // The Lua state is replaced before the enumerations are published; the other way round, the
    // names would sit in the state being dropped. The mount gives the test files the MENU3D:/
    // prefix used by the paths below.
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Core::LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
        Core::FileSystemController::GetInstance()->Mount("MENU3D:/", QorTestSourcePath("/tests/fixtures/menu3d"));
    }
    void TearDown() override
    {
        TestSupport::ReleaseMenuServices(m_pRaces);
        Core::LuaScript::ResetInstance();
    }
    static int LocaId(const char* pKey) { return Core::LocaleManager::GetInstance()->GetLocaId(pKey); }

    StrongPtr<QorRaceManager> m_pRaces;
};

// Runs without the fixture, so it resets the Lua state itself at both ends. The slots form four
// runs: St_Fond at 0 to 7, Ev1_Fond at 8 and 9, Ev2_Fond at 10 to 13 and Ev3_Fond at 14 to 21.
TEST(MainMenu3dEnumerations, SlotsAndDataFlavoursAreNamedAndPublished)
{
    // The count includes the closing entry: slots 0 to 21 plus "The end" at 22 make 23.
    EXPECT_EQ(Slot::kEntryCount, 23u);
    EXPECT_EQ(QorMainMenuItemDataType::kEntryCount, 3u);
    // The first and last slot of each run are listed, so a slot added or removed inside a run
    // shows up in the numbers that follow it. Entry 22 has an empty slot name.
    const std::pair<int, const char*> kSlots[] = {{0, "St_Fond_01"},   {7, "St_Fond_08"},   {8, "Ev1_Fond_01"},
                                                  {9, "Ev1_Fond_02"},  {10, "Ev2_Fond_01"}, {13, "Ev2_Fond_04"},
                                                  {14, "Ev3_Fond_01"}, {21, "Ev3_Fond_08"}, {22, ""}};
    for (const auto& [eSlot, pName] : kSlots)
        EXPECT_STREQ(Slot::GetSlotName(eSlot), pName) << eSlot;
    EXPECT_STREQ(Slot::GetTable()[22].firstName.c_str(), "The end");

    // With a new state, the names read below can only come from the publishing call two lines
    // down.
    Core::LuaScript::ResetInstance();
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    QorPublishMainMenu3dEnumerations(pLua->GetState());
    const std::pair<const char*, int> kValues[] = {
        {"QorMainMenu3dItemType.St_Fond_01", 0},    {"QorMainMenu3dItemType.Ev1_Fond_02", 9},
        {"QorMainMenu3dItemType.Ev2_Fond_03", 12},  {"QorMainMenu3dItemType.Ev3_Fond_08", 21},
        {"QorMainMenuItemDataType.Standard", 0},    {"QorMainMenuItemDataType.Weekly", 1},
    };
    // Each expression is first copied into the global Probe, which ReadInt then reads by name.
    // iRead starts at -1, a value no case expects, so a failed read cannot pass for a published 0.
    for (const auto& [pExpression, iValue] : kValues) {
        ASSERT_EQ(pLua->DoString((std::string("Probe = ") + pExpression).c_str()), 0) << pExpression;
        int iRead = -1;
        EXPECT_TRUE(pLua->ReadInt("Probe", iRead));
        EXPECT_EQ(iRead, iValue) << pExpression;
    }
    Core::LuaScript::ResetInstance();
}

// A refused page does not fail the load: of the entries in this file only "Main" and "Empty" stay,
// while the thirteen names in kRefused are skipped one by one.
TEST_F(MainMenu3dPagesTest, FaultyPagesAreLeftOutWithAMessageAndTheOthersLoad)
{
    QMUFactory<MainMenu3dPage> pages;
    Core::LogCapture capture;
    ASSERT_TRUE(pages.MorphLoadFromFile("MENU3D:/pages_bad_entries.lua", "MainMenuPages", false));
    ASSERT_EQ(pages.GetCount(), 2u);
    ASSERT_NE(pages.Find(StringId("Main")), nullptr);
    // A page without tiles is valid. It is kept, and GetTile answers null for each of its slots.
    const MainMenu3dPage* pEmpty = pages.Find(StringId("Empty"));
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_TRUE(pEmpty->m_aTiles.empty());
    for (int eSlot = 0; eSlot < Slot::kSlotCount; ++eSlot)
        EXPECT_EQ(pEmpty->GetTile(eSlot), nullptr);

    const char* const kRefused[] = {"NoTitle",          "TitleText",       "TitleFraction",    "NoIcon",
                                    "IconSkinsetNumber", "ItemsText",       "NoRootActor",      "TwoTilesInOneSlot",
                                    "TileWithoutType",  "TileTypeTooLarge", "TileTypeNegative", "TileTypeText",
                                    "TileNotATable"};
    // Each refused page leaves two errors: the factory's general line that it skipped the element,
    // and a line opening with "Page" and the name, which gives the reason.
    for (const char* pName : kRefused) {
        EXPECT_TRUE(capture.Contains(std::string("element ") + pName + " failed to load; skipping...",
                                     Core::LOG_ERROR))
            << pName;
        EXPECT_TRUE(capture.Contains(std::string("Page ") + pName + ":", Core::LOG_ERROR)) << pName;
    }
    EXPECT_TRUE(capture.Contains("Page TwoTilesInOneSlot: two tiles in slot St_Fond_04"));
    EXPECT_TRUE(capture.Contains("Page TileWithoutType: tile 2 has no valid \"Type\""));
}

TEST_F(MainMenu3dPagesTest, APageIsReadKeyByKey)
{
    QorMainMenu3d menu;
    ASSERT_EQ(menu.Create(), 0);
    // Create without an argument reads the default pages file, so the values below are those of
    // the sample data.
    const MainMenu3dPage* pSolo = menu.GetPage(StringId("Solo"));
    ASSERT_NE(pSolo, nullptr);
    EXPECT_EQ(pSolo->m_sName, StringId("Solo"));
    EXPECT_EQ(pSolo->m_iTitle, LocaId("MENU_MAIN_SOLO"));
    EXPECT_EQ(pSolo->m_sIcon, "Solo");
    EXPECT_EQ(pSolo->m_sIconSkinset, "DATA:/GUI_QOR5/Textures/Menus/Menu3D_Icones.psk");
    EXPECT_EQ(pSolo->m_sRootActorName, "HUD_Target_Tree");
    EXPECT_EQ(pSolo->m_sPreviousPage, StringId("Main"));
    // The selected slot is stored in the page itself, and starts on slot 0 here. Moves in the menu
    // change this same field, which is how a page remembers its tile.
    EXPECT_EQ(pSolo->m_eSelection, Slot::St_Fond_01);
    ASSERT_EQ(pSolo->m_aTiles.size(), 7u);
    // tiles keep the file's order and sit in their slots
    const int kSlots[] = {0, 1, 2, 3, 4, 5, 6};
    // Pointers are compared, so GetTile must return the very tile held in m_aTiles. Index and slot
    // agree only because "Solo" fills slots 0 to 6 in order; on a page with gaps they differ.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(pSolo->GetTile(kSlots[i]), pSolo->m_aTiles[i].get()) << i;
    // Slot 7 exists but has no tile here, 22 is the closing entry and -1 lies below the range. All
    // three answer null, so callers need no range check of their own.
    EXPECT_EQ(pSolo->GetTile(7), nullptr);
    EXPECT_EQ(pSolo->GetTile(22), nullptr);
    EXPECT_EQ(pSolo->GetTile(-1), nullptr);
    // An empty parent marks a root page.
    EXPECT_TRUE(menu.GetPage(StringId("Main"))->m_sPreviousPage.IsEmpty());
}

TEST_F(MainMenu3dPagesTest, ATileIsReadKeyByKey)
{
    QMUFactory<MainMenu3dPage> pages;
    // Set before the load, because the lock ids in the file are written with QorMenuEntryId names.
    pages.SetReadableGlobals({"QorMenuEntryId"});
    Core::LogCapture capture;
    ASSERT_TRUE(pages.MorphLoadFromFile("MENU3D:/pages_tile_fields.lua", "MainMenuPages", false));
    const MainMenu3dPage* pPage = pages.Find(StringId("Main"));
    ASSERT_NE(pPage, nullptr);

    const MainMenuItemData* pFull = pPage->GetTile(0);
    ASSERT_NE(pFull, nullptr);
    EXPECT_EQ(pFull->m_sCameraId, StringId("Cam_Solo"));
    EXPECT_EQ(pFull->m_sCallback, "Done = 1");
    EXPECT_EQ(pFull->m_iLabel, 188);
    EXPECT_EQ(pFull->m_iDescription, 193);
    EXPECT_EQ(pFull->m_sSkin, "Solo");
    EXPECT_TRUE(pFull->m_pSkinset);
    EXPECT_EQ(pFull->m_eDataType, QorMainMenuItemDataType::Weekly);
    EXPECT_EQ(pFull->m_eLockId.GetIntValue(), QorMenuEntryId::eMenuSoloQuickStage);

    // Plain numbers are taken as text ids unchanged, and the platform key stays empty.
    const MainMenuItemData* pNumberWins = pPage->GetTile(1);
    EXPECT_EQ(pNumberWins->m_iLabel, 188);
    EXPECT_EQ(pNumberWins->m_iDescription, 193);
    EXPECT_TRUE(pNumberWins->m_sPlatformLabelKey.empty());

    // The key is stored as written, while the label is looked up with the platform's suffix:
    // CONTROL_RESET_BINDINGS gives the id of CONTROL_RESET_BINDINGS_PC. The inequality matters,
    // since if both keys had the same id the line before it would prove nothing.
    const MainMenuItemData* pPlatform = pPage->GetTile(2);
    EXPECT_EQ(pPlatform->m_sPlatformLabelKey, "CONTROL_RESET_BINDINGS");
    EXPECT_EQ(pPlatform->m_iLabel, LocaId("CONTROL_RESET_BINDINGS_PC"));
    EXPECT_NE(pPlatform->m_iLabel, LocaId("CONTROL_RESET_BINDINGS"));
    EXPECT_EQ(pPlatform->m_iDescription, LocaId("MSGBOX_TITLE_CALIBRATE_PC"));

    // The defaults of a tile: no camera, callback or picture, -1 for both texts, Standard data and
    // the undefined lock id.
    const MainMenuItemData* pBare = pPage->GetTile(3);
    EXPECT_TRUE(pBare->m_sCameraId.IsEmpty());
    EXPECT_TRUE(pBare->m_sCallback.empty());
    EXPECT_EQ(pBare->m_iLabel, -1);
    EXPECT_EQ(pBare->m_iDescription, -1);
    EXPECT_TRUE(pBare->m_sSkin.empty());
    EXPECT_FALSE(pBare->m_pSkinset);
    EXPECT_EQ(pBare->m_eDataType, QorMainMenuItemDataType::Standard);
    EXPECT_EQ(pBare->m_eLockId.GetIntValue(), QorMenuEntryId::eMenuEntryUndef);

    // a picture that does not load leaves the tile, without picture
    const MainMenuItemData* pNoPicture = pPage->GetTile(14);
    ASSERT_NE(pNoPicture, nullptr);
    EXPECT_FALSE(pNoPicture->m_pSkinset);
    EXPECT_TRUE(capture.Contains("NoSuchSkinset.psk"));

    // A tile cannot be set from a script by itself: the call returns false and logs an error.
    EXPECT_FALSE(MainMenuItemData().SetScriptLua());
    EXPECT_TRUE(capture.Contains("MainMenuItemData::SetScriptLua not implemented", Core::LOG_ERROR));
}

TEST_F(MainMenu3dPagesTest, ThePlatformsDeclarationIsPreferred)
{
    QorMainMenu3d menu;
    ASSERT_EQ(menu.Create("MENU3D:/pages_platform_override.lua"), 0);
    const MainMenu3dPage* pMain = menu.GetPage(StringId("Main"));
    ASSERT_NE(pMain, nullptr);
    // The title ids tell which declaration was taken for each page.
    EXPECT_EQ(pMain->m_iTitle, 192);
    const MainMenu3dPage* pExtras = menu.GetPage(StringId("Extras"));
    ASSERT_NE(pExtras, nullptr);
    EXPECT_EQ(pExtras->m_iTitle, 538);
    EXPECT_EQ(menu.GetPage(StringId("Nowhere")), nullptr);
}

// Create answers 0x10000 instead of 0 and leaves no page behind. The first two files fail in
// parsing, the third is read but lacks the MainMenuPages table, and the fourth does not exist.
TEST_F(MainMenu3dPagesTest, ADamagedPagesFileRefusesTheMenu)
{
    struct Case {
        const char* pFile;
        const char* pMessage;
    };
    const Case kCases[] = {
        {"MENU3D:/pages_truncated.lua", "Error parsing config file MENU3D:/pages_truncated.lua"},
        {"MENU3D:/pages_endless.lua", "Error parsing config file MENU3D:/pages_endless.lua"},
        {"MENU3D:/pages_wrong_table.lua", "declares no factory MainMenuPages"},
        {"MENU3D:/no_such_file.lua", "Factory file MENU3D:/no_such_file.lua does not exist!"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pFile);
        // Capture and menu are new for each file, so a message or page from one case cannot
        // satisfy the next.
        Core::LogCapture capture;
        QorMainMenu3d menu;
        EXPECT_EQ(menu.Create(c.pFile), 0x10000);
        EXPECT_TRUE(capture.Contains(c.pMessage));
        EXPECT_EQ(menu.GetPages().GetCount(), 0u);
    }
}

TEST_F(MainMenu3dPagesTest, TheSampleFileDeclaresTheHomePagesAndTheirParents)
{
    QorMainMenu3d menu;
    Core::LogCapture capture;
    ASSERT_EQ(menu.Create(), 0);
    // Create still returns 0 when single pages are skipped, so only the absence of errors shows
    // that the whole sample file was accepted.
    EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
    const std::pair<const char*, const char*> kParents[] = {
        {"Main", ""}, {"Solo", "Main"}, {"Multijoueur", "Main"}, {"MultiEnLigne", "Multijoueur"}, {"Options", "Main"}};
    for (const auto& [pPage, pParent] : kParents) {
        const MainMenu3dPage* pFound = menu.GetPage(StringId(pPage));
        ASSERT_NE(pFound, nullptr) << pPage;
        EXPECT_STREQ(pFound->m_sPreviousPage.c_str(), pParent) << pPage;
        // every tile that does something names a function of the front end's tables, or the
        // game's own entries into the career saved and the rally school
        for (const auto& pTile : pFound->m_aTiles)
            if (!pTile->m_sCallback.empty()) {
                // rfind with position 0 can match only at the start, which makes it a prefix test.
                // The second prefix is needed because "QorMainMenu3d." does not begin with
                // "QorMainMenu.": a 3 stands where the dot would be.
                EXPECT_TRUE(pTile->m_sCallback.rfind("QorMainMenu.", 0) == 0 ||
                            pTile->m_sCallback.rfind("QorMainMenu3d.OpenPage(", 0) == 0 ||
                            pTile->m_sCallback == "QORGameEngine.SoloCareer()" ||
                            pTile->m_sCallback == "QORGameEngine.SoloRallySchool()")
                    << pTile->m_sCallback;
            }
    }
    // the online events' slots of "Main" are declared
    for (int eSlot : {8, 12, 13})
        EXPECT_NE(menu.GetPage(StringId("Main"))->GetTile(eSlot), nullptr) << eSlot;
}

} // namespace
