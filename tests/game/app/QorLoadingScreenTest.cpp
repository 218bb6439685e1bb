/*
 * Checks what the loading screen shows for each kind of level: tip, title, day recap, voice chat
 * indicator and background picture. The fixture gives the screen to a test engine that owns it,
 * and overridden getters supply the rally, the current special and the voice chat node. A load
 * sets the level path on the engine and then begins the screen, so tests change rally, mode or
 * special first and read the nodes afterwards. Tip tests seed the engine's shared random generator
 * to make their draws repeatable. Picture tests depend on the archive loader's update, which runs
 * the screen's callback.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/app/QorGameEngine.h"
#include "game/app/QorLoadingScreen.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/Random.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;
using Brenmor::Core::LocaleManager;

namespace {

// The screen with the game's state it reads supplied by the test.
class TestLoadingScreen : public QorLoadingScreen {
public:
    const RallyData* m_pRally = nullptr; // the rally of every level but the intro and main
    // Past the seven specials of the fixture's rally, so no day matches until a test sets another
    // value.
    int m_iCurrentSpecial = 255;
    HudNodePtr m_pVoiceChat{new HudNode()};

protected:
    // The underscore matters: RALLY_FI matches, while ALL_RALLYSCHOOL does not and so has no
    // rally, like the intro and main.
    const RallyData* FindRally(const std::string& sLevelPath) const override
    {
        return sLevelPath.find("RALLY_") != std::string::npos ? m_pRally : nullptr;
    }
    int GetCareerCurrentSpecial() const override { return m_iCurrentSpecial; }
    HudNode* GetVoiceChatNode() const override { return m_pVoiceChat.Get(); }
};

// The game-engine object with the level under way set by the test.
class TestEngine : public QorGameEngine {
public:
    void SetLevel(const char* pPath)
    {
        // Both paths get the same value, so the current and the next level agree during the load.
        m_sLevelPath = pPath;
        m_sNextLevelPath = pPath;
    }
};

constexpr const char* kIntro = "Levels\\INTROMOVIE.PLM";
constexpr const char* kMain = "DATA:/LEVELS/MAIN/MAIN.PLM";
constexpr const char* kRally = "DATA:/LEVELS/RALLY_FI/RALLY_FI.PLM";

class QorLoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data root has to be set before LoadText, which reads its file through the DATA:/
        // prefix.
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/data"));
        LocaleManager::ResetInstance();
        ASSERT_EQ(LocaleManager::GetInstance()->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
        // TextKey turns label ids back into key names, and the tests compare those keys instead of
        // translated text.
        LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
        ResetResourceManagers();
        QMUGuiManager::ResetInstance();
        // Points at a member of this fixture, so TearDown clears it before the member is
        // destroyed.
        QorRaceManager::s_pSingletonInstance = &m_raceManager;

        m_pEngine = std::make_unique<TestEngine>();
        auto pScreen = std::make_unique<TestLoadingScreen>();
        // Taken before the move, which empties pScreen. The engine owns the screen from then on,
        // and this pointer is good only until the engine drops it.
        m_pScreen = pScreen.get();
        m_pEngine->SetLoadingScreen(std::move(pScreen));
        ASSERT_EQ(m_pScreen->Create(m_pEngine.get()), 0);

        // Seven specials, indexes 0 to 6, spread over three days with no index used twice. The
        // recap tests count on these days: special 2 opens day two, and special 6 is the last of
        // day three.
        m_rally.m_eCountry = QorNationality::FI;
        m_rally.m_aSpecials.resize(7);
        m_rally.m_aSpecialsByDay[0] = {0, 1};
        m_rally.m_aSpecialsByDay[1] = {2, 3, 4};
        m_rally.m_aSpecialsByDay[2] = {5, 6};
        m_pScreen->m_pRally = &m_rally;
    }
    void TearDown() override
    {
        // The engine goes first and takes the screen with it, while the race manager, the GUI
        // manager and the resources it was built with still exist.
        m_pEngine.reset();
        QorRaceManager::s_pSingletonInstance = nullptr;
        Game::PACLoader::Reset();
        QMUGuiManager::ResetInstance();
        ResetResourceManagers();
        LocaleManager::ResetInstance();
        Core::FileSystemController::ResetInstance();
    }

    // The engine starts loading the level.
    void BeginLoad(const char* pLevel)
    {
        // The path comes first because Begin works from the level held by the engine.
        m_pEngine->SetLevel(pLevel);
        m_pScreen->Begin(m_pEngine.get());
    }
    std::string TextKey(const HudTextLabel* pLabel) const
    {
        const char* pKey = LocaleManager::GetInstance()->GetLocaIdName(pLabel->GetTextId());
        // An id without a name gives "", since building a string from null is undefined. That
        // differs from the key "EMPTY", which a label holds when it was set to the empty text.
        return pKey ? pKey : "";
    }
    std::string TipKey() const
    {
        // The cast is unchecked: TXT_Aide has to exist in the scene and be a text label.
        return TextKey(static_cast<HudTextLabel*>(m_pScreen->GetLoadingScene()->GetChild("TXT_Aide")));
    }

    // The race manager and the rally are declared before the engine, so they outlive it even
    // without the reset in TearDown.
    QorRaceManager m_raceManager;
    RallyData m_rally;
    std::unique_ptr<TestEngine> m_pEngine;
    TestLoadingScreen* m_pScreen = nullptr;
};

} // namespace

TEST_F(QorLoadingScreenTest, CreateBuildsTheNodesWhereTheScreenShowsThem)
{
    EXPECT_EQ(m_pScreen->GetPermanentDummy()->GetName(), "PERMANENT_DUMMY");
    EXPECT_EQ(m_pScreen->GetPermanentDummy()->GetParent(), m_pScreen->GetRootNode());
    EXPECT_EQ(m_pScreen->GetLoadingScene()->GetParent(), m_pScreen->GetRootNode());
    EXPECT_EQ(m_pScreen->GetLoadingScene()->GetDepth(), 3);
    // The picture fills the scene's "Image" placeholder and carries the level title.
    EXPECT_EQ(m_pScreen->GetBackground()->GetParent(), m_pScreen->GetLoadingScene()->GetChild("Image"));
    EXPECT_EQ(m_pScreen->GetBackground()->GetSize(), HC_HUDCOORDS_1);
    EXPECT_EQ(m_pScreen->GetLevelTitle()->GetParent(), m_pScreen->GetBackground());
    EXPECT_EQ(m_pScreen->GetLevelTitle()->GetFontPath(), "DATA:/FONTS/QOR_Clean_Bold.FNT");
    EXPECT_EQ(m_pScreen->GetBlackScreen()->GetBlendMode(), 14);
    EXPECT_FALSE(m_pScreen->GetBlackScreen()->IsVisible());
    m_pScreen->SetBlackScreen(true);
    EXPECT_TRUE(m_pScreen->GetBlackScreen()->IsVisible());
    // The day recap: frame, body with the calendar, title bar with the title.
    EXPECT_FALSE(m_pScreen->GetRecapFrame()->IsVisible());
    EXPECT_EQ(m_pScreen->GetRecapFrame()->GetSize(), HudCoords(360.f, 170.f, 0.f, 0.f));
    EXPECT_EQ(m_pScreen->GetRecapFrame()->GetTexturePath(), "DATA:/ENGINE/TEXTURES/WHITE.PTX");
    EXPECT_EQ(m_pScreen->GetRecapBody()->GetParent(), m_pScreen->GetRecapFrame());
    // The colour is packed into 32 bits first, so bytes are compared and not floats.
    EXPECT_EQ(ToColor32(m_pScreen->GetRecapBody()->GetColor()), MakeColor32(99, 140, 30, 51));
    EXPECT_EQ(m_pScreen->GetRecapTitle()->GetParent(), m_pScreen->GetRecapTitleBar());
    EXPECT_EQ(m_pScreen->GetDayCalendar()->GetParent(), m_pScreen->GetRecapBody());
    // The calendar has a sixth row although no day of this fixture's rally fills more than three.
    EXPECT_NE(m_pScreen->GetDayCalendar()->GetSymbol("SS_6"), nullptr);
}

TEST_F(QorLoadingScreenTest, TheIntroMovieShowsNothingAndDrawsNoTip)
{
    Math::SeedEngineRandom(7);
    // Comparing the generator's state catches a draw even when its result is never shown.
    const uint64_t uState = Math::GetEngineRandom().GetState();
    BeginLoad(kIntro);
    EXPECT_FALSE(m_pScreen->IsShown());
    EXPECT_FALSE(m_pScreen->GetLoadingScene()->IsVisible());
    EXPECT_FALSE(m_pScreen->GetDayCalendar()->IsVisible());
    EXPECT_FALSE(m_pScreen->GetRecapFrame()->IsVisible());
    EXPECT_EQ(Math::GetEngineRandom().GetState(), uState);
    // "" and not "EMPTY": the tip label was never given a text, while the title below was set to
    // the empty one.
    EXPECT_EQ(TipKey(), "");
    EXPECT_EQ(m_pScreen->m_pVoiceChat->GetParent(), nullptr);
    EXPECT_EQ(TextKey(m_pScreen->GetLevelTitle()), "EMPTY");
}

TEST_F(QorLoadingScreenTest, TipsComeFromTheRallysCountryOrTheGeneralRange)
{
    struct Case {
        const char* pLevel;
        // Highest tip number of the range. The value 8 also tells the country case from the
        // general one below.
        int iMax;
    };
    const Case cases[] = {{kMain, 20}, {kRally, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLevel);
        const bool bCountry = c.iMax == 8;
        // A fixed seed makes the 600 draws, and so the counts compared below, the same on each
        // run.
        Math::SeedEngineRandom(12345);
        // One slot for each number from 0 to 20, the wider of the two ranges.
        int aiSeen[21] = {};
        for (int i = 0; i < 600; ++i) {
            BeginLoad(c.pLevel);
            const std::string sKey = TipKey();
            // "LOADINGTIPS_" has 12 characters and the number 2, which makes 14. A country suffix
            // such as "_FI" brings it to 17.
            ASSERT_EQ(sKey.size(), bCountry ? 17u : 14u) << sKey;
            ASSERT_EQ(sKey.substr(0, 12), "LOADINGTIPS_");
            if (bCountry) {
                ASSERT_EQ(sKey.substr(14), "_FI");
            }
            const int n = std::stoi(sKey.substr(12, 2));
            // Checked before the number is used as an index, so a draw past the range cannot write
            // outside the array.
            ASSERT_LE(n, c.iMax);
            ++aiSeen[n];
        }
        // Both ends occur, half as often as the others.
        EXPECT_GT(aiSeen[0], 0);
        EXPECT_GT(aiSeen[c.iMax], 0);
        // For the range 0 to 8, 600 draws give about 75 for an inner number and 37 for an end. For
        // 0 to 20 it is about 30 against 15.
        EXPECT_LT(aiSeen[0], aiSeen[c.iMax / 2]);
    }
}

TEST_F(QorLoadingScreenTest, TheGeneralTipIsDrawnFirstThenReplacedByTheCountrysOwn)
{
    // Replays the screen's own draws: the general tip from 0 to 20 is drawn and thrown away, then
    // the country's from 0 to 8. Seeding again with 99 gives the screen the same sequence, so a
    // missing, extra or swapped draw would normally end in another number.
    Math::SeedEngineRandom(99);
    Math::RandomIntInRange(20, 0);
    const int iExpected = Math::RandomIntInRange(8, 0);
    Math::SeedEngineRandom(99);
    BeginLoad(kRally);
    char acKey[32];
    std::snprintf(acKey, sizeof(acKey), "LOADINGTIPS_%02d_FI", iExpected);
    EXPECT_EQ(TipKey(), acKey);
    // A rally of a country without tips of its own keeps the general one.
    m_rally.m_eCountry = QorNationality::NZ;
    BeginLoad(kRally);
    // 14 characters means a key without a country suffix.
    EXPECT_EQ(TipKey().size(), 14u);
}

TEST_F(QorLoadingScreenTest, ATipTheTextsDoNotHoldIsNeverShownByItsId)
{
    // A language file with one general tip and no country's: every drawn tip without a text
    // falls back to the general one, then to nothing, never to the id itself.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor_tips_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "LOCALISATION_EN.PLOC") << "# one tip\nEMPTY =\nLOADINGTIPS_05 = The fifth tip.\n";
    // A prefix of its own leaves DATA:/ as it was, so the screen's other resources are still
    // found.
    Core::FileSystemController::GetInstance()->Mount("TIPTEST:/", folder.string().c_str());
    // The texts loaded in SetUp hold all the tips, so they have to go before the short file is
    // read.
    LocaleManager::ResetInstance();
    ASSERT_EQ(LocaleManager::GetInstance()->LoadText("TIPTEST:/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
    LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
    Math::SeedEngineRandom(2024);
    // Drawing 5 and then any Finnish number shows LOADINGTIPS_05; drawing 12 first leaves EMPTY. A
    // 5 comes up about once in 20 draws, so 200 loads should give around ten real tips.
    int iTips = 0;
    int iEmpty = 0;
    for (int i = 0; i < 200; ++i) {
        BeginLoad(kRally);
        const std::string sKey = TipKey();
        if (sKey == "LOADINGTIPS_05")
            ++iTips;
        else if (sKey == "EMPTY")
            ++iEmpty;
        else
            ADD_FAILURE() << "a tip the texts do not hold: " << sKey;
    }
    EXPECT_GT(iTips, 0);
    EXPECT_GT(iEmpty, 0);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// Every country draws its own tips from 0 to its highest number, never past it, when the
// texts hold more of them than it uses.
TEST_F(QorLoadingScreenTest, EachCountryDrawsUpToItsOwnHighestTip)
{
    struct Case {
        int eCountry;
        const char* pCode;
        // Highest number the country may draw; the lowest is 0 for all of them.
        int iMax;
    };
    const Case cases[] = {
        {QorNationality::AR, "AR", 6}, {QorNationality::AU, "AU", 6}, {QorNationality::GB, "GB", 7},
        {QorNationality::FI, "FI", 8}, {QorNationality::FR, "FR", 6}, {QorNationality::DE, "DE", 6},
        {QorNationality::IT, "IT", 7}, {QorNationality::MX, "MX", 7}, {QorNationality::MC, "MC", 7},
        {QorNationality::PL, "PL", 6}, {QorNationality::PT, "PT", 6}, {QorNationality::ES, "ES", 8},
        {QorNationality::SE, "SE", 7},
    };
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor_alltips_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the stream before LoadText opens the file. Without it, buffered
        // lines could still be missing.
        std::ofstream texts(folder / "LOCALISATION_EN.PLOC");
        texts << "EMPTY =\n";
        char acLine[64];
        // With every general tip present, a load that kept the general one shows a 14-character
        // key and fails the length check below.
        for (int n = 0; n <= 20; ++n) {
            std::snprintf(acLine, sizeof(acLine), "LOADINGTIPS_%02d = General tip.\n", n);
            texts << acLine;
        }
        for (const Case& c : cases)
            for (int n = 0; n <= 9; ++n) {
                // Numbers up to 9 go past the highest limit in the table, 8. A draw beyond a
                // country's limit therefore finds a text and shows up in iHighest, and is not
                // hidden by the fallback to the general tip.
                std::snprintf(acLine, sizeof(acLine), "LOADINGTIPS_%02d_%s = Country tip.\n", n, c.pCode);
                texts << acLine;
            }
    }
    Core::FileSystemController::GetInstance()->Mount("TIPTEST:/", folder.string().c_str());
    LocaleManager::ResetInstance();
    ASSERT_EQ(LocaleManager::GetInstance()->LoadText("TIPTEST:/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
    LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pCode);
        m_rally.m_eCountry = c.eCountry;
        // Seeded again for each country, so a result does not depend on the rows before it.
        Math::SeedEngineRandom(4242);
        // Both start values lie outside the tip numbers, so the first draw replaces them.
        int iLowest = 99;
        int iHighest = -1;
        // An end of the widest range, 0 to 8, is drawn about once in 16 times, or 25 times in 400
        // loads, so both limits are reached.
        for (int i = 0; i < 400; ++i) {
            BeginLoad(kRally);
            const std::string sKey = TipKey();
            ASSERT_EQ(sKey.size(), 17u) << sKey;
            ASSERT_EQ(sKey.substr(14), std::string("_") + c.pCode);
            const int n = std::stoi(sKey.substr(12, 2));
            iLowest = std::min(iLowest, n);
            iHighest = std::max(iHighest, n);
        }
        EXPECT_EQ(iLowest, 0);
        EXPECT_EQ(iHighest, c.iMax);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

TEST_F(QorLoadingScreenTest, TheDayRecapShowsTheCurrentSpecialsDay)
{
    struct Special {
        const char* pText;
        const char* pLabel;
    };
    // Specials before the current one are "done", the current one is "next_selected" and later
    // ones are "normal". With iCurrent 1, day one shows SS01 done and SS02 next_selected. The end
    // label follows the number of specials in the day: SS_2_end for two, SS_3_end for three.
    struct Case {
        int iCurrent;
        const char* pEndLabel;
        const char* pTitle;
        Special aSpecials[3];
    };
    // Days of 2, 3 and 2 specials; the last special (index 6) is the power stage.
    const Case cases[] = {
        {0, "SS_2_end", "DAY_ONE", {{"RALLY_SS01_SHORT", "next_selected"}, {"RALLY_SS02_SHORT", "normal"}, {}}},
        {2, "SS_3_end", "DAY_TWO",
         {{"RALLY_SS03_SHORT", "next_selected"}, {"RALLY_SS04_SHORT", "normal"}, {"RALLY_SS05_SHORT", "normal"}}},
        {1, "SS_2_end", "DAY_ONE", {{"RALLY_SS01_SHORT", "done"}, {"RALLY_SS02_SHORT", "next_selected"}, {}}},
        {6, "SS_2_end", "DAY_THREE", {{"RALLY_SS06_SHORT", "done"}, {"RALLY_PW_SHORT", "next_selected"}, {}}},
    };
    // The mode decides whether the recap appears at all; a quick race hides it even with a valid
    // special.
    m_raceManager.m_GameMode = QorGameMode::MODE_CAREER;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iCurrent);
        m_pScreen->m_iCurrentSpecial = c.iCurrent;
        BeginLoad(kRally);
        EXPECT_TRUE(m_pScreen->GetRecapFrame()->IsVisible());
        FlashRenderer* pCalendar = m_pScreen->GetDayCalendar();
        EXPECT_EQ(pCalendar->GetCurrentLabel(), c.pEndLabel);
        EXPECT_EQ(TextKey(m_pScreen->GetRecapTitle()), c.pTitle);
        // A day of two leaves the third entry empty, and its null text ends the loop.
        for (int k = 0; k < 3 && c.aSpecials[k].pText; ++k) {
            // Rows are numbered within the day, not within the rally: with iCurrent 2 the row SS_1
            // shows RALLY_SS03_SHORT.
            const std::string sNode = "SS_" + std::to_string(k + 1);
            EXPECT_EQ(TextKey(static_cast<HudTextLabel*>(pCalendar->GetChild((sNode + ".TXT_SS").c_str()))),
                      c.aSpecials[k].pText);
            EXPECT_EQ(pCalendar->GetSymbol(sNode.c_str())->GetCurrentLabel(), c.aSpecials[k].pLabel);
        }
    }
}

TEST_F(QorLoadingScreenTest, NoRecapOutsideTheCalendarOrTheCareer)
{
    m_raceManager.m_GameMode = QorGameMode::MODE_SEASON;
    m_pScreen->m_iCurrentSpecial = 7; // past the three days
    BeginLoad(kRally);
    // The season mode still shows the frame; only the title and the calendar have no day to
    // present.
    EXPECT_TRUE(m_pScreen->GetRecapFrame()->IsVisible());
    EXPECT_EQ(TextKey(m_pScreen->GetRecapTitle()), "EMPTY");
    EXPECT_TRUE(m_pScreen->GetDayCalendar()->IsStopped());
    m_pScreen->m_iCurrentSpecial = -1; // no current special: no day either
    BeginLoad(kRally);
    EXPECT_EQ(TextKey(m_pScreen->GetRecapTitle()), "EMPTY");
    EXPECT_TRUE(m_pScreen->GetDayCalendar()->IsStopped());

    BeginLoad(kMain); // no rally: the calendar stops
    // The mode is still the season, so it is the missing rally that hides the frame here.
    EXPECT_FALSE(m_pScreen->GetRecapFrame()->IsVisible());
    EXPECT_FALSE(m_pScreen->GetDayCalendar()->IsShown());

    m_raceManager.m_GameMode = QorGameMode::MODE_QUICKRACE;
    // A valid special of day two, so only the game mode can be what hides the frame.
    m_pScreen->m_iCurrentSpecial = 2;
    BeginLoad(kRally);
    EXPECT_FALSE(m_pScreen->GetRecapFrame()->IsVisible());
}

TEST_F(QorLoadingScreenTest, TheVoiceChatIndicatorStaysOverTheLoadAndReturnsAfterIt)
{
    BeginLoad(kMain);
    EXPECT_TRUE(m_pScreen->IsShown());
    EXPECT_EQ(TextKey(m_pScreen->GetLevelTitle()), "EMPTY");
    // During the load the indicator hangs under the screen's permanent node; End then moves it to
    // the GUI's overlay root.
    EXPECT_EQ(m_pScreen->m_pVoiceChat->GetParent(), m_pScreen->GetPermanentDummy());
    m_pScreen->End();
    EXPECT_EQ(m_pScreen->m_pVoiceChat->GetParent(), QMUGuiManager::GetInstance()->GetOverlayRootNode())
        << "back where the indicator stands outside loads";
}

TEST_F(QorLoadingScreenTest, TheRallySchoolTitleFollowsTheGameEngine)
{
    BeginLoad("DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM");
    // FindRally gives null for this path, so the title is found without any rally data.
    EXPECT_EQ(TextKey(m_pScreen->GetLevelTitle()), "MENU_SOLO_RALLYSCHOOL");
}

TEST_F(QorLoadingScreenTest, TheArchivesPictureReplacesTheBlackBackgroundOnceRead)
{
    Core::FileSystemController::GetInstance()->Mount("LOADTEST:/", QorTestSourcePath("/tests/fixtures/loadingscreen"));
    BeginLoad(kRally);
    HudPanel* pBackground = m_pScreen->GetBackground();
    EXPECT_EQ(pBackground->GetColor(), O_BLACK);

    // An archive without its picture changes nothing.
    Game::PACLoader::LoadCustomPac("LOADTEST:/LOADING_NOWHERE.PAC", nullptr,
                                   m_pScreen->CreateBackgroundLoadedCallback("LOADTEST:/LOADING_NOWHERE.PAC"));
    // The loader does its work here, so the callback has had its chance to run before the
    // background is checked.
    Game::PACLoader::Update();
    EXPECT_EQ(pBackground->GetColor(), O_BLACK);
    EXPECT_EQ(pBackground->GetTexturePath(), "");

    Game::PACLoader::LoadCustomPac("LOADTEST:/LOADING_FINLAND.PAC", nullptr,
                                   m_pScreen->CreateBackgroundLoadedCallback("LOADTEST:/LOADING_FINLAND.PAC"));
    EXPECT_EQ(pBackground->GetColor(), O_BLACK); // not before the loader mounts it
    Game::PACLoader::Update();
    EXPECT_EQ(pBackground->GetColor(), O_WHITE);
    // The archive's path serves as a folder, and the picture inside has the archive's name with
    // the extension PTX.
    EXPECT_EQ(pBackground->GetTexturePath(), "LOADTEST:/LOADING_FINLAND.PAC/LOADING_FINLAND.PTX");

    // The next load starts black again, without the last rally's picture.
    BeginLoad(kMain);
    EXPECT_EQ(pBackground->GetColor(), O_BLACK);
    EXPECT_EQ(pBackground->GetTexturePath(), "");
}

TEST_F(QorLoadingScreenTest, ACallbackThatOutlivesTheScreenDoesNothing)
{
    Core::FileSystemController::GetInstance()->Mount("LOADTEST:/", QorTestSourcePath("/tests/fixtures/loadingscreen"));
    // The load is only queued here, with a callback made by a screen that is gone by the time it
    // runs.
    Game::PACLoader::LoadCustomPac("LOADTEST:/LOADING_FINLAND.PAC", nullptr,
                                   m_pScreen->CreateBackgroundLoadedCallback("LOADTEST:/LOADING_FINLAND.PAC"));
    // These hold the nodes past the end of the screen, so their parents can still be read below.
    FlashRendererPtr pScene = m_pScreen->GetLoadingScene();
    HudNodePtr pDummy = m_pScreen->GetPermanentDummy();
    // Replacing the screen destroys the one the engine owned, so the raw pointer is cleared right
    // after it.
    m_pEngine->SetLoadingScreen(nullptr);
    m_pScreen = nullptr;
    EXPECT_EQ(pScene->GetParent(), nullptr); // unlinked by the destructor
    EXPECT_EQ(pDummy->GetParent(), nullptr);
    // The waiting load finishes now and runs the callback without a screen. The test passes if
    // nothing is touched and nothing crashes.
    Game::PACLoader::Update();
}

TEST(QorLoadingScreen, AMissingSceneStopsTheCreationWithItsCode)
{
    Core::FileSystemController::ResetInstance();
    // A data root without the loading scene makes Create fail partway. There is no fixture here,
    // so the test resets the shared managers itself, before and after.
    Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
    ResetResourceManagers();
    QMUGuiManager::ResetInstance();
    {
        // Lives in an inner block so that its destructor runs before the managers it used are
        // reset.
        QorLoadingScreen screen;
        EXPECT_NE(screen.Create(nullptr), 0);
        // The permanent node is made before the step that fails and the background after it, so
        // only the first one exists.
        EXPECT_NE(screen.GetPermanentDummy(), nullptr);
        EXPECT_EQ(screen.GetBackground(), nullptr);
        screen.Begin(nullptr); // nothing to fill, and no crash
        EXPECT_FALSE(screen.IsShown());
    }
    QMUGuiManager::ResetInstance();
    ResetResourceManagers();
    Core::FileSystemController::ResetInstance();
}

TEST(QorLoadingScreen, ThePictureLivesInsideItsArchive)
{
    // LOADING_MAIN.PAC gives "/LOADING_MAIN.PTX", appended to the full archive path. The function
    // is static and needs no screen or mounted data.
    EXPECT_EQ(QorLoadingScreen::GetBackgroundTexturePath("DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_MAIN.PAC"),
              "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_MAIN.PAC/LOADING_MAIN.PTX");
}
