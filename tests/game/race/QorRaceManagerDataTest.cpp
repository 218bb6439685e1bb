// The race manager over the sample game data: the sample stage as a quick-stage choice,
// the country stickers of the loading rally, the car-setup context and the rivals' times.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "game/app/QorGameEngine.h"
#include "game/app/QorInstallationManager.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorEnumerations.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/OpponentStageTimes.h"
#include "game/vehicle/QorLiveryManager.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/Random.h"
#include "platform/object/ObjectFactory.h"
#include "platform/profile/ProfileBase.h"
#include "support/MakeRaceManager.h"

namespace {

// Checks the race manager, and the free functions that work out setups and rivals' times around
// it, against figures worked out from the sample data. SetUp resets that data before it makes a
// new manager, and TearDown releases the manager before it resets the shared resource, object,
// file and Lua services. Several of the functions take no manager or profile as argument: they
// follow the game mode, the engine's profile and its save record, so the tests set these before
// each call.
constexpr const char* kSampleStage = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";

class QorRaceManagerDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaceManager = TestSupport::MakeRaceManager();
    }
    void TearDown() override
    {
        m_pRaceManager.Reset();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::GameServices::ObjectFactory::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
};

} // namespace

TEST_F(QorRaceManagerDataTest, TheSampleStageIsAQuickStageChoice)
{
    QorRaceManager& rm = *m_pRaceManager;
    const int iRally = rm.GetRallyFactory().IndexOfName("FI_STAGE01");
    ASSERT_GE(iRally, 0);
    // The engine is not passed to the manager, yet LoadSelectedRace leaves the next level path in
    // it, so it has to exist before that call.
    Brenmor::Game::GameEngine engine;
    rm.SetRaceSelection(iRally, 0, QorTimeofDay::Noon, QorWeather::Cloudy);
    rm.LoadSelectedRace();
    EXPECT_EQ(engine.GetNextLevelPath(), kSampleStage);
    EXPECT_EQ(Brenmor::GameServices::ObjectFactory::GetInstance()->GetSelectiveLoadMask(), 1u);
    ASSERT_NE(rm.GetCurrentSpecialData(), nullptr);
    EXPECT_FLOAT_EQ(rm.GetCurrentSpecialData()->m_fLength, 3855.f);
    // Compares pointers: the lookup by level path must give the very object that the selection
    // made current.
    EXPECT_EQ(rm.GetRallyDataByName(kSampleStage), rm.GetCurrentRallyData());
    EXPECT_EQ(rm.GetRallyDataByIndex(iRally)->m_eCountry, QorNationality::FI);
    // Finland's rally in every championship calendar, in place of Finland's own ground (which
    // holds no race); the Finnish rally by country is still the first one in name order
    for (int c = QorChampionships::QOR; c <= QorChampionships::JQOR; ++c) {
        const std::vector<const RallyData*>& rallies = rm.GetRalliesByChampionship(c);
        EXPECT_NE(std::find(rallies.begin(), rallies.end(), rm.GetCurrentRallyData()), rallies.end()) << c;
        EXPECT_EQ(std::find(rallies.begin(), rallies.end(), rm.GetRallyDataByName("DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM")),
                  rallies.end()) << c;
    }
    EXPECT_EQ(rm.GetRallyDataByCountry(QorNationality::FI)->GetName(), Brenmor::StringId("FI_FINLAND"));
}

TEST_F(QorRaceManagerDataTest, AfterTheLevelsAreLookedAtTheMenusFinlandIsTheStageThatCanBeDriven)
{
    // the Finnish rally's own level is a bare ground without a race; the sample stage is
    // the Finnish rally a player can drive, so picking Finland in the menus must give it
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    // Before this call the Finnish lookup gives FI_FINLAND, as the quick-stage test checks.
    // Afterwards it passes over rallies that are not accessible, as long as the country has one
    // that is.
    QorInstallationManager::s_pInstance->LeaveOutMissingLevels();
    QorRaceManager& rm = *m_pRaceManager;
    EXPECT_FALSE(QorInstallationManager::s_pInstance->IsAccessible("FI_FINLAND"));
    EXPECT_FALSE(QorInstallationManager::s_pInstance->IsAccessible("MX_MEXICO")) << "no level in the data";
    EXPECT_EQ(rm.GetRallyDataByCountry(QorNationality::FI)->GetName(), Brenmor::StringId("FI_STAGE01"));
    EXPECT_TRUE(QorInstallationManager::s_pInstance->IsRallyAccessible(QorNationality::FI));
    // a country none of whose rallies can be driven still names its first rally
    EXPECT_EQ(rm.GetRallyDataByCountry(QorNationality::MX)->GetName(), Brenmor::StringId("MX_MEXICO"));
    // TearDown does not reset this singleton, so the test destroys it itself; otherwise its list
    // of accessible levels would outlast the test.
    QorInstallationManager::Destroy();
}

TEST_F(QorRaceManagerDataTest, TheLoadingRallysCountryStickersGoToTheLiveryManager)
{
    Brenmor::StrongPtr<QorLiveryManager> pLiveries(new QorLiveryManager());
    Brenmor::Game::BaseObject::Desc desc;
    desc.name = Brenmor::StringId("QorLiveryManager");
    ASSERT_EQ(pLiveries->Create(nullptr, &desc), 0);

    struct Case {
        const char* pLevel;
        bool bFound;        // all five stickers are in the data
        size_t uWarnings;   // "Error loading country sticker"
    };
    // The order matters: the first row leaves five textures in the manager and in the shared
    // livery manager, so the two later rows also prove that old stickers are cleared, with a rally
    // or without one.
    const Case cases[] = {
        {kSampleStage, true, 0},                                // Finland's stickers are in the sample data
        {"DATA:/LEVELS/SE_SWEDEN/SE_SWEDEN.PLM", false, 5},      // a rally whose stickers are missing
        {"DATA:/LEVELS/MAIN/MAIN.PLM", false, 0},                // no rally: nothing to look for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLevel);
        QorGameEngine engine;
        engine.SetLiveryManagerForTests(pLiveries.Get());
        engine.SetNextLevel(c.pLevel);
        ASSERT_EQ(engine.UpdateLevelLoading(), 0); // begins the load: the level path is set
        ASSERT_EQ(engine.GetLevelPath(), c.pLevel);
        // Capturing starts after the engine has begun its load, so the counts below cover only
        // what OnBeginLevelLoad logs.
        Brenmor::Core::LogCapture capture;
        ASSERT_EQ(m_pRaceManager->OnBeginLevelLoad(nullptr), 0);
        EXPECT_EQ(m_pRaceManager->GetVehicleCount(), 16);
        // Counts warnings of every kind, so an unrelated one would fail the row too. Sweden's 5
        // are one for each side of the car.
        EXPECT_EQ(capture.Count(Brenmor::Core::LOG_WARNING), c.uWarnings);
        EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
        if (c.uWarnings) {
            EXPECT_TRUE(capture.Contains("Error loading country sticker DATA:/GUI_QOR5/TEXTURES/INGAME/RALLIES/SE_back.PTX",
                                         Brenmor::Core::LOG_WARNING));
        }
        const auto& apStickers = m_pRaceManager->GetCountryStickers();
        for (const auto& pSticker : apStickers)
            EXPECT_EQ(pSticker != nullptr, c.bFound);
        // The array's order is fixed as front, left, right, top, back; changing it on one side
        // only would put textures on the wrong faces.
        const QorRallyStickerTextures& handed = pLiveries->GetRallyStickerTextures();
        EXPECT_EQ(handed.pFront, apStickers[0]);
        EXPECT_EQ(handed.pLeft, apStickers[1]);
        EXPECT_EQ(handed.pRight, apStickers[2]);
        EXPECT_EQ(handed.pTop, apStickers[3]);
        EXPECT_EQ(handed.pBack, apStickers[4]);
        // Skipped when nothing was found, as five null pointers would compare equal.
        if (c.bFound) {
            for (size_t i = 0; i < apStickers.size(); ++i)
                for (size_t j = i + 1; j < apStickers.size(); ++j)
                    EXPECT_NE(apStickers[i], apStickers[j]) << "one texture per side";
        }
        // The livery manager belongs to the test and serves each row, so it is detached before
        // this row's engine is destroyed.
        engine.SetLiveryManagerForTests(nullptr);
    }
}

TEST_F(QorRaceManagerDataTest, ACareerSetupPartIsShiftedByItsParameterForTheTeamsMentality)
{
    // The sample's front springs (position 0) prefer 7, 5 and 3 (aggressive, balanced,
    // reliable), its front height (position 4) 3, 5 and 7.
    uint8_t auSetup[kQorCarSetupBlockSize] = {};
    struct Case {
        int eMode;
        int eMentality;
        int iPart;
        uint8_t uLevel;
        float fExpected;
    };
    // The window of allowed levels is centred on 4, and the result is the level reached divided by
    // 8. With 3 steps, level 8 comes out as 5, and 5 / 8 = 0.625; with 7 steps, level 0 comes out
    // as 1, and 1 / 8 = 0.125.
    const Case cases[] = {
        // the middle level is the middle setting whatever the window
        {QorGameMode::MODE_CAREER, QorMentality::Aggressive, 0, 4, 0.5f},
        {QorGameMode::MODE_CAREER, QorMentality::Balanced, 0, 4, 0.5f},
        {QorGameMode::MODE_CAREER, QorMentality::Reliable, 0, 4, 0.5f},
        {QorGameMode::MODE_CAREER, QorMentality::Aggressive, 4, 4, 0.5f},
        {QorGameMode::MODE_CAREER, QorMentality::Reliable, 0, 8, 0.625f},  // 3 steps: levels 3 to 5
        {QorGameMode::MODE_CAREER, QorMentality::Reliable, 4, 0, 0.125f},  // 7 steps: levels 1 to 7
        {QorGameMode::MODE_QUICKRACE, QorMentality::Reliable, 0, 4, 0.5f},  // outside the career: level / 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eMode << " " << c.eMentality << " " << c.iPart << " " << int(c.uLevel));
        m_pRaceManager->m_GameMode = c.eMode;
        QorSetupContext context = m_pRaceManager->GetSetupContext();
        EXPECT_EQ(context.iGameMode, c.eMode);
        EXPECT_EQ(context.iMentality, QorMentality::Balanced) << "no career record: balanced";
        // There is no record to take a mentality from in this test, so the row's own is put into
        // the context copy.
        context.iMentality = c.eMentality;
        // Byte 0 is not a part: position 0 is stored in byte 1 and position 4 in byte 5. Levels
        // from earlier rows stay in the block, which does not disturb the part being read.
        auSetup[c.iPart + 1] = c.uLevel;
        EXPECT_FLOAT_EQ(GetNormalisedSetupValue(auSetup, c.iPart, context), c.fExpected);
    }
    float fTuning = 0.f;
    const QorSetupContext context = m_pRaceManager->GetSetupContext();
    // The value comes back through fTuning and the bool tells whether there is one. Parameters run
    // from 0 to 14, so 15 is the first past the end.
    EXPECT_FALSE(context.fnGetTuningValue(15, QorMentality::Balanced, fTuning)) << "only 15 parameters";
    EXPECT_FALSE(context.fnGetTuningValue(-1, QorMentality::Balanced, fTuning));
    EXPECT_FALSE(context.fnGetTuningValue(0, 3, fTuning)) << "no such mentality";
}

TEST_F(QorRaceManagerDataTest, RivalsAreSpreadBetweenTheParAndTheWorstParOfTheirChampionship)
{
    QorRaceManager& rm = *m_pRaceManager;
    rm.m_GameMode = QorGameMode::MODE_QUICKRACE;
    const auto& qor = rm.GetTeamsByChampionship(QorChampionships::QOR);
    const auto& jqor = rm.GetTeamsByChampionship(QorChampionships::JQOR);
    ASSERT_GE(qor.size(), 3u);
    ASSERT_FALSE(jqor.empty());
    const auto position = [&rm](const TeamData* pTeam) { return rm.GetTeamIndex(pTeam); };

    SpecialData special;
    special.m_auPar[QorParLevel::HARD] = 100000; // worst par: 107500
    special.m_auPar[QorParLevel::EXPERT] = 50000;
    special.m_afChampionshipModifiers[QorChampionships::JQOR] = 1.1f;
    QorOpponentTimes times;
    // The keys only rank the teams here; they run from 1 to 9 while the generated times lie around
    // 100000.
    times.emplace(1, qor[0]);
    times.emplace(2, qor[1]);
    times.emplace(2, qor[2]); // equal times keep their order
    times.emplace(9, jqor[0]);

    struct Case {
        const char* pWhat;
        const TeamData* pTeam;
        int iLimit;
        int iMin, iMax; // inclusive
    };
    // The random addition stays below 2000, so the highest time is par + 1999: 100000 gives
    // 101999, the limit of 90000 gives 91999, and JQOR's 110000 gives 111999.
    const Case cases[] = {
        {"the fastest of its championship: par + up to 2000", qor[0], 0, 100000, 101999},
        {"a limit under the par pulls the par down", qor[0], 90000, 90000, 91999},
        {"between the first and the last", qor[1], 0, 100000, 107500},
        {"between, though the last of QOR: the set has a JQOR team after it", qor[2], 0, 100000, 109112},
        {"the only JQOR team: its own par, 100000 x 1.1, + up to 2000", jqor[0], 0, 110000, 111999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        for (uint64_t uSeed = 1; uSeed <= 40; ++uSeed) {
            // Seeding before each call makes a failure repeatable from the seed printed with it.
            Brenmor::Math::SeedEngineRandom(uSeed);
            const int iTime =
                GenerateOpponentStageTime(0, special, position(c.pTeam), times, c.iLimit, QorParLevel::HARD);
            EXPECT_GE(iTime, c.iMin) << uSeed;
            EXPECT_LE(iTime, c.iMax) << uSeed;
        }
    }

    // the last of the whole set: within 2000 of the worst par, 107500
    times.erase(std::prev(times.end()));
    // With the JQOR entry erased, qor[2] is last in the set. Its range is then 107500 - 2000 =
    // 105500 up to, but not including, 107500 + 2000 = 109500. The limited call further down
    // continues the same random sequence without a new seed.
    for (uint64_t uSeed = 1; uSeed <= 40; ++uSeed) {
        Brenmor::Math::SeedEngineRandom(uSeed);
        const int iTime = GenerateOpponentStageTime(0, special, position(qor[2]), times, 0, QorParLevel::HARD);
        EXPECT_GE(iTime, 105500) << uSeed;
        EXPECT_LT(iTime, 109500) << uSeed;
        // a limit 10000 under the par lowers the worst par as much: 97500
        const int iLimited = GenerateOpponentStageTime(0, special, position(qor[2]), times, 90000, QorParLevel::HARD);
        EXPECT_GE(iLimited, 95500) << uSeed;
        EXPECT_LT(iLimited, 99500) << uSeed;
    }
}

TEST_F(QorRaceManagerDataTest, RoughTimesForEveryTeamButTheLastFour)
{
    QorRaceManager& rm = *m_pRaceManager;
    rm.m_GameMode = QorGameMode::MODE_QUICKRACE;
    const int iCount = static_cast<int>(rm.GetTeamCount());
    ASSERT_GT(iCount, 4);
    Brenmor::Math::SeedEngineRandom(7);
    QorOpponentTimes times;
    GenerateOpponentStageTimes(times);
    // Outside a season only the last four teams by index are left out, which is why there must be
    // more than four.
    ASSERT_EQ(static_cast<int>(times.size()), iCount - 4);
    for (const auto& entry : times) {
        const int iPosition = rm.GetTeamIndex(entry.second);
        SCOPED_TRACE(iPosition);
        EXPECT_LT(iPosition, iCount - 4);
        // (0.9 .. 1.1) x ((100 - level) / 100 + 1) x 100000
        const double dFactor = (100 - entry.second->m_iLevel) / 100.0 + 1.0;
        // A team of level 80 has the factor 1.2, so its time lies between 108000 and 132000; a
        // lower level means a slower time. The 1 taken off the lower bound leaves room for
        // rounding.
        EXPECT_GE(entry.first, static_cast<int>(0.9 * dFactor * 100000) - 1);
        EXPECT_LE(entry.first, static_cast<int>(1.1 * dFactor * 100000));
    }
}

TEST_F(QorRaceManagerDataTest, TheProfilesDifficultyIsTheParLevelOfTheRivals)
{
    // Has to come before the engine gets its profile, because from then on the stored level is
    // used.
    EXPECT_EQ(GetProfileParLevel(), QorParLevel::MEDIUM) << "no profile";
    Brenmor::Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    // A stored 200 is held to EXPERT, the highest level. Par levels index the stage's par times,
    // so a raw byte must not get through.
    const struct {
        uint8_t uStored;
        int eExpected;
    } cases[] = {{0, QorParLevel::EASY}, {2, QorParLevel::HARD}, {3, QorParLevel::EXPERT}, {200, QorParLevel::EXPERT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.uStored));
        QorProfile::Get()->GetRecord().m_uParLevel = c.uStored;
        EXPECT_EQ(GetProfileParLevel(), c.eExpected);
    }
}

TEST_F(QorRaceManagerDataTest, TheCareerRecordGivesTheTeamLeftOutAndTheMentality)
{
    QorRaceManager& rm = *m_pRaceManager;
    Brenmor::Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    QorCareerManager career;
    // A reference into the profile's own record, so what is written here is what the calls below
    // read.
    QorSaveRecord& record = QorProfile::Get()->GetRecord();
    const int iCount = static_cast<int>(rm.GetTeamCount());

    // a season leaves out the player's contract team; other modes do not
    record.m_Season.m_Contract.m_uTeamIndex = 2;
    // The season drops the last four teams and team 2, hence iCount - 5. This count holds only
    // while team 2 is not itself among the last four, which takes at least 7 teams.
    const struct {
        int eMode;
        size_t uTimes;
        bool bTeam2;
    } modes[] = {{QorGameMode::MODE_SEASON, size_t(iCount - 5), false},
                 {QorGameMode::MODE_QUICKRACE, size_t(iCount - 4), true}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.eMode);
        rm.m_GameMode = m.eMode;
        // A new set for each mode, so the size checked is that of this call alone.
        QorOpponentTimes times;
        GenerateOpponentStageTimes(times);
        EXPECT_EQ(times.size(), m.uTimes);
        bool bTeam2 = false;
        for (const auto& entry : times)
            bTeam2 = bTeam2 || rm.GetTeamIndex(entry.second) == 2;
        EXPECT_EQ(bTeam2, m.bTeam2);
    }

    // the career team's mentality is its chief mechanic's; a damaged byte counts as balanced
    rm.m_GameMode = QorGameMode::MODE_CAREER;
    uint8_t auSetup[kQorCarSetupBlockSize] = {};
    auSetup[1] = 8; // front springs, with 7, 5 and 3 steps: highest levels 7, 6 and 5
    // Level 8 ends at the top of each window: 5 / 8 = 0.625, 7 / 8 = 0.875 and 6 / 8 = 0.75. The
    // stored 200 falls back to the middle mentality, unlike the par level, which is held to its
    // highest value.
    const struct {
        uint8_t uStored;
        int eMentality;
        float fExpected;
    } mentalities[] = {{QorMentality::Reliable, QorMentality::Reliable, 0.625f},
                       {QorMentality::Aggressive, QorMentality::Aggressive, 0.875f},
                       {200, QorMentality::Balanced, 0.75f}};
    for (const auto& m : mentalities) {
        SCOPED_TRACE(int(m.uStored));
        record.m_Career.m_Contract.m_ChiefMechanic.m_uMentality = m.uStored;
        // Fetched again for each row, after the record is changed, because the context carries the
        // mentality as a plain value.
        const QorSetupContext context = rm.GetSetupContext();
        EXPECT_EQ(context.iMentality, m.eMentality);
        EXPECT_FLOAT_EQ(GetNormalisedSetupValue(auSetup, 0, context), m.fExpected);
    }
}
