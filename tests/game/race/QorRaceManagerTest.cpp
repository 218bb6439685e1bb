// The race manager: creation from the game-data files, race players, the selection and the
// game-data lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/copilot/QorCopilotData.h"
#include "game/enums/QorEnumerations.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"
#include "platform/profile/ProfileBase.h"
#include "tests/support/HostileLuaFiles.h"

namespace fs = std::filesystem;
using Brenmor::Core::FileSystemController;
using Brenmor::Core::LuaScript;

namespace {

// Replacement files lie directly in this folder and the complete default data set in its "minimal"
// subfolder. The tests write to a copy in the temp directory, so the source tree stays as it is.
const fs::path kFixtures = fs::path(QOR_SOURCE_DIR) / "tests" / "fixtures" / "race";

// A data folder made from the minimal fixture set, with files replaced or removed per test.
class QorRaceManagerTest : public ::testing::Test {
protected:
    // The singletons outlive a test, so they are reset here before they get this test's data root
    // and texts. Table-driven tests also call this by hand between rows, so it must not rely on
    // running once per test object.
    void SetUp() override
    {
        LuaScript::ResetInstance();
        // The test's name is part of the folder name, so two tests running at the same time don't
        // overwrite each other's data.
        m_root = fs::temp_directory_path() /
                 ("qor_race_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An aborted run can leave the folder behind. The recursive copy below has no overwrite
        // option, so it would throw on the first file already there.
        fs::remove_all(m_root);
        fs::copy(kFixtures / "minimal", m_root, fs::copy_options::recursive);
        FileSystemController::ResetInstance();
        FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        // texts of the crew whose names come from the localisation
        Brenmor::Core::LocaleManager::ResetInstance();
        // The count passed with the ids must match this array, and the ids must match the keys in
        // the text parsed next.
        const char* const apIds[] = {"CREW_DRIVER", "CREW_COPILOT"};
        Brenmor::Core::LocaleManager::GetInstance()->SetStringIds(apIds, 2);
        Brenmor::Core::LocaleManager::GetInstance()->ParseText(
            "CREW_DRIVER = Sanna Virtavaara Ek\nCREW_COPILOT = Moss\n", "crew");
    }
    // The manager goes first, while the file system, the texts and the Lua state it was created
    // with still exist. The pace-note table is a singleton filled by Create, so it is emptied to
    // keep one test's notes out of the next. A null manager is fine here, which the loops calling
    // this before any Create depend on.
    void TearDown() override
    {
        m_pManager.reset();
        QorPaceNoteTable::GetInstance().SetElements({});
        Brenmor::Core::LocaleManager::ResetInstance();
        FileSystemController::ResetInstance();
        LuaScript::ResetInstance();
        fs::remove_all(m_root);
    }

    // Puts a fixture file in place of one of the data folder's files (relative path).
    void Replace(const char* pFixture, const char* pTarget)
    {
        // The minimal set has already put a file at the target, so without overwrite_existing the
        // copy would throw. The fixture path is relative to the race fixture folder, not to
        // "minimal".
        fs::copy_file(kFixtures / pFixture, m_root / pTarget, fs::copy_options::overwrite_existing);
    }
    // Makes a new manager on every call and returns its creation status: the tests expect 0 for
    // success and 0x10000 for unusable data. After a failure the manager still exists and can be
    // inspected. When called twice, the new manager is constructed before the assignment destroys
    // the old one, so both exist for a moment.
    int Create()
    {
        m_pManager = std::make_unique<QorRaceManager>();
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorRaceManager");
        return m_pManager->Create(nullptr, &desc);
    }
    // Null when no team of that name was loaded, which is how the tests check that a team was left
    // out.
    const TeamData* Team(const char* pName) const
    {
        return m_pManager->GetTeamFactory().Find(Brenmor::StringId(pName));
    }

    fs::path m_root;
    // Null until Create or the test itself makes one. The tests that need no game data construct
    // it directly and skip Create.
    std::unique_ptr<QorRaceManager> m_pManager;
};

} // namespace

// The minimal data holds cars, teams and a pace note that cannot be used, yet creation returns 0:
// such elements are dropped one by one. The counts below are therefore those of the elements that
// remain, not of the entries in the files.
TEST_F(QorRaceManagerTest, CreateLoadsTheFactoriesAndAppendsTheDefaultPlayer)
{
    // Opened before Create, since the messages checked further down are logged while the files
    // load.
    Brenmor::Core::LogCapture capture;
    ASSERT_EQ(Create(), 0);
    QorRaceManager& rm = *m_pManager;
    EXPECT_EQ(QorRaceManager::s_pSingletonInstance, &rm);

    EXPECT_EQ(rm.GetRallyCount(), 2u);
    // A rally can belong to several championships: the three lists hold 2 + 1 + 1 = 4 entries for
    // two rallies.
    EXPECT_EQ(rm.GetRalliesByChampionship(QorChampionships::QOR).size(), 2u);
    EXPECT_EQ(rm.GetRalliesByChampionship(QorChampionships::QOR2).size(), 1u);
    EXPECT_EQ(rm.GetRalliesByChampionship(QorChampionships::JQOR).size(), 1u);

    // cars: the one naming an unloaded constructor is left out
    EXPECT_EQ(rm.GetCarCount(), 4u);
    // This is an index into the cars, so 0 is a found ghost car and not a missing one.
    EXPECT_EQ(rm.m_iGhostCarIndex, 0);
    EXPECT_TRUE(capture.Contains("element UnknownConstructor failed to load"));
    ASSERT_NE(rm.GetDefaultCarData(), nullptr);
    EXPECT_EQ(rm.GetDefaultCarData()->GetName(), Brenmor::StringId("Volkswagen_Polo_R"));
    EXPECT_EQ(rm.GetDefaultCarData()->GetContentId(), "VOLKSWAGEN_POLO_01");
    const CarData* pNoBody = rm.GetCarFactory().Find(Brenmor::StringId("NoBodyTexture"));
    ASSERT_NE(pNoBody, nullptr) << "a missing body texture only warns";
    EXPECT_TRUE(pNoBody->m_sBodyTexture.empty());
    EXPECT_TRUE(capture.Contains("No body texture for livery ( car: NoBodyTexture)", Brenmor::Core::LOG_WARNING));
    EXPECT_EQ(rm.GetCarFactory().Find(Brenmor::StringId("JuniorCar"))->m_sBodyTexture, "JUNIOR_BODY");

    // teams: the one naming an unloaded rally and the one whose car is not loaded are left out
    EXPECT_EQ(rm.GetTeamCount(), 5u);
    EXPECT_EQ(Team("D_UnknownRally"), nullptr);
    EXPECT_EQ(Team("G_CarNotLoaded"), nullptr);
    // Bit n of the mask stands for the rally at index n. All 32 bits set means every rally, while
    // the team bound to BB_BRAVO, at index 1, has 1u << 1 = 2.
    EXPECT_EQ(Team("A_Plain")->m_uRallyMask, 0xFFFFFFFFu);
    EXPECT_EQ(Team("E_BravoOnly")->m_uRallyMask, 1u << 1);
    EXPECT_EQ(Team("A_Plain")->m_sDriverFullName, u"Arvo Tessen");
    EXPECT_TRUE(Team("A_Plain")->m_bCopilotFemale);
    // The id is a number from the data and not a position: 30 finds a team although only five are
    // loaded.
    EXPECT_EQ(rm.GetTeamDataById(30), Team("F_Junior"));
    EXPECT_EQ(rm.GetTeamsByChampionship(QorChampionships::QOR).size(), 3u);
    // The three QOR teams make two groups: A and B share the first, which leaves C_Localised in
    // the second, at index 1. The size is asserted because the next line indexes the list.
    ASSERT_EQ(rm.GetTeamGroups(QorChampionships::QOR).size(), 2u);
    EXPECT_EQ(rm.GetTeamGroups(QorChampionships::QOR)[0].aTeams.size(), 2u) << "A and B share a team name";
    EXPECT_EQ(rm.GetTeamGroupIndex(QorChampionships::QOR, Team("C_Localised")), 1);
    // A team that is in no group of the championship gives -1, here because the championship has
    // no groups at all.
    EXPECT_EQ(rm.GetTeamGroupIndex(QorChampionships::JQOR, Team("F_Junior")), -1);
    EXPECT_TRUE(rm.GetTeamGroups(QorChampionships::JQOR).empty());
    ASSERT_EQ(rm.GetConstructorsByChampionship(QorChampionships::QOR2).size(), 1u);
    EXPECT_EQ(rm.GetConstructorsByChampionship(QorChampionships::QOR2)[0]->GetName(), Brenmor::StringId("Bravo"));
    EXPECT_TRUE(rm.GetConstructorsByChampionship(QorChampionships::QOR).empty());

    // Fifteen is a requirement and not just what the fixture holds: creation fails with any other
    // number of loaded parameters, as the unusable-data test shows.
    EXPECT_EQ(rm.GetCarParameterFactory().GetCount(), 15u);
    EXPECT_EQ(rm.GetCarParameterFactory().GetElementAt(0)->m_aMeshes.size(), 1u) << "mesh names are texts only";
    EXPECT_FLOAT_EQ(rm.GetCarParameterFactory().GetElementAt(13)->m_afMentality[0], 2.f);
    EXPECT_FLOAT_EQ(rm.GetCarParameterFactory().GetElementAt(13)->m_afMentality[1], 9.f);

    // pace notes: the one with a table among its signs is left out; the note table follows
    EXPECT_EQ(rm.GetCopilotFactory().GetCount(), 2u);
    // Asserted, because the lines below dereference element 1.
    ASSERT_EQ(QorPaceNoteTable::GetInstance().GetElements().size(), 2u);
    EXPECT_EQ(QorPaceNoteTable::GetInstance().GetElement(1)->sName, "Left3");
    EXPECT_EQ(QorPaceNoteTable::GetInstance().GetElement(1)->signs, (std::vector<std::string>{"L", "3"}));

    // Creation itself adds one player with key 0, built from the developer profile. The tests on
    // race players start from this entry.
    ASSERT_EQ(rm.m_aRacePlayers.size(), 1u);
    const QorRacePlayer& player = rm.m_aRacePlayers[0];
    EXPECT_EQ(player.m_iKey, 0);
    EXPECT_EQ(player.m_sName, "Fixture Driver");
    EXPECT_EQ(player.m_pCar, rm.GetDefaultCarData());
    EXPECT_EQ(player.m_uTyreType, 2);
    EXPECT_TRUE(QorRaceManager::IsTyreTypeSet(player));

    // Lua sees the car names and the two enumerations; the developer profile left no global
    LuaScript* pLua = LuaScript::GetInstance();
    int iValue = -1;
    // An opened table stays current until it is closed, so each successful OpenTable here is
    // paired with a CloseTable before the next global is opened. The last one, for the developer
    // profile, is expected to fail and so has nothing to close.
    ASSERT_TRUE(pLua->OpenTable("CarFactory"));
    EXPECT_TRUE(pLua->ReadInt("Volkswagen_Polo_R", iValue));
    EXPECT_EQ(iValue, 3);
    pLua->CloseTable();
    ASSERT_TRUE(pLua->OpenTable("QorCarTuningCategory"));
    EXPECT_TRUE(pLua->ReadInt("Brake", iValue));
    EXPECT_EQ(iValue, 3);
    pLua->CloseTable();
    ASSERT_TRUE(pLua->OpenTable("QorTyreType"));
    EXPECT_TRUE(pLua->ReadInt("TYPE_SNOW", iValue));
    pLua->CloseTable();
    EXPECT_FALSE(pLua->OpenTable("Dev_PlayerRaceProfile"));

    // Destroy must clear the static instance itself, so this is checked while the manager object
    // still exists.
    EXPECT_EQ(rm.Destroy(), 0);
    EXPECT_EQ(QorRaceManager::s_pSingletonInstance, nullptr);
}

TEST_F(QorRaceManagerTest, ALocalisedCrewNameIsSplitAtItsFirstBlank)
{
    Brenmor::Core::LogCapture capture;
    ASSERT_EQ(Create(), 0);
    // This team's crew names come from the two texts parsed in SetUp. "Sanna Virtavaara Ek" has
    // two blanks: the first ends the first name, and the second stays inside the last name
    // "Virtavaara Ek".
    const TeamData* pTeam = Team("C_Localised");
    ASSERT_NE(pTeam, nullptr);
    EXPECT_TRUE(capture.Contains("TEAMS.CFG: Do not use loca Name. Set directly FirstName and LastName (C_Localised)",
                                 Brenmor::Core::LOG_WARNING));
    EXPECT_EQ(pTeam->m_sDriverFullName, u"Sanna Virtavaara Ek");
    EXPECT_EQ(pTeam->m_sDriverFirstName, u"Sanna");
    EXPECT_EQ(pTeam->m_sDriverLastName, u"Virtavaara Ek");
    EXPECT_EQ(pTeam->m_sCopilotFirstName, u"Moss") << "a name without a blank is a first name only";
    EXPECT_EQ(pTeam->m_sCopilotLastName, u"");
}

// Every row spoils one file of an otherwise good data folder and expects creation to stop with
// 0x10000, no race player and an error naming the cause.
TEST_F(QorRaceManagerTest, CreateFailsOnUnusableGameData)
{
    struct Case {
        const char* pWhat;
        const char* pFixture; // replaces pTarget; null removes pTarget
        const char* pTarget;
        // Matched as a part of the logged text, so a row may give just the file name.
        const char* pMessage; // the error that says why
    };
    // The second row separates two rules: a car or team that fails to load is left out and
    // creation goes on, but a failing car parameter stops it, since all fifteen are needed.
    const Case cases[] = {
        {"14 car parameters", "carparameters_14.cfg", "tuning/factories/CARPARAMETERS.CFG",
         "14 car tuning parameters, 15 expected"},
        {"15 car parameters, one failing", "carparameters_one_failing.cfg", "tuning/factories/CARPARAMETERS.CFG",
         "CARPARAMETERS.CFG"},
        {"no car named Ghost", "cars_without_ghost.cfg", "tuning/factories/CARS.CFG", "no car named Ghost for the ghost"},
        {"a developer profile that does not run", "dev_profile_broken.cfg", "tuning/Dev_PlayerRaceProfile.cfg",
         "Dev_PlayerRaceProfile"},
        {"no team file", nullptr, "tuning/factories/TEAMS.CFG", "TEAMS.CFG"},
        {"no pace-note file", nullptr, "tuning/factories/PACENOTES.CFG", "PACENOTES.CFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // gtest has already run SetUp before the test body, so each row first tears down and then
        // sets up again. This order undoes the file spoiled by the row before and leaves one
        // set-up fixture for gtest's own TearDown at the end.
        TearDown();
        SetUp();
        if (c.pFixture)
            Replace(c.pFixture, c.pTarget);
        else
            fs::remove(m_root / c.pTarget);
        // Opened after the fixture is rebuilt, so an error from an earlier row cannot satisfy this
        // one.
        Brenmor::Core::LogCapture capture;
        EXPECT_EQ(Create(), 0x10000);
        EXPECT_TRUE(m_pManager->m_aRacePlayers.empty());
        EXPECT_TRUE(capture.Contains(c.pMessage, Brenmor::Core::LOG_ERROR)) << c.pMessage;
    }
}

// The game-data files and the developer profile run once, in the sandbox, where os does not
// exist: a file that calls it stops the creation (logged), one that calls it only when it
// finds os gives the data it declares; no shell command runs either way. A file may name the
// game's published enumerations instead of numbers.
TEST_F(QorRaceManagerTest, GameDataReachingForTheHostRunsNothing)
{
    const std::string sProfile = "Dev_PlayerRaceProfile = { Name = 'Sandboxed Driver', Car = 3, Tyre = 2 }";
    // Uses an enumeration by name, so it loads only if the tyre types are already visible to the
    // profile when it runs.
    const std::string sByName = "Dev_PlayerRaceProfile = { Name = 'Named Driver', Car = 3, Tyre = QorTyreType.TYPE_GRAVEL }";
    using H = TestSupport::HostileLuaFiles;
    struct Case {
        const char* pWhat;
        const std::string* pText;
        // Pointer to the helper method that combines the plain profile text with the hostile part.
        // Rows can thus pair any text with any way of reaching for os.
        std::string (H::*variant)(const std::string&) const;
        int iCreate;
        // Null also marks the rows where creation must fail, and selects which checks run below.
        const char* pName; // the default player's name when created
        int iTyre;
    };
    const Case cases[] = {
        {"a profile calling os", &sProfile, &H::Direct, 0x10000, nullptr, 0},
        {"a profile calling os when found", &sProfile, &H::Guarded, 0, "Sandboxed Driver", 2},
        {"a profile looping when os is found", &sProfile, &H::GuardedLoop, 0, "Sandboxed Driver", 2},
        {"a profile naming a tyre type", &sByName, &H::Guarded, 0, "Named Driver", QorTyreType::TYPE_GRAVEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        TearDown();
        SetUp();
        H files;
        // Written after SetUp, over the copied profile. The unnamed stream is destroyed at the end
        // of this statement, which flushes and closes the file before Create reads it.
        std::ofstream(m_root / "tuning" / "Dev_PlayerRaceProfile.cfg", std::ios::trunc) << (files.*c.variant)(*c.pText);
        Brenmor::Core::LogCapture capture;
        EXPECT_EQ(Create(), c.iCreate);
        // Checked for both outcomes: neither a refused profile nor an accepted one may have run a
        // command.
        EXPECT_FALSE(files.MarkerExists());
        if (c.pName) {
            ASSERT_EQ(m_pManager->m_aRacePlayers.size(), 1u);
            EXPECT_EQ(m_pManager->m_aRacePlayers[0].m_sName, c.pName);
            EXPECT_EQ(m_pManager->m_aRacePlayers[0].m_uTyreType, c.iTyre);
        } else {
            EXPECT_TRUE(capture.Contains(
                "Developer profile DATA:/TUNING/Dev_PlayerRaceProfile.cfg is not used: it is missing or does not run "
                "as plain data",
                Brenmor::Core::LOG_ERROR));
        }
        // The profile's table must not stay behind as a global, whether the profile was used or
        // refused.
        EXPECT_TRUE(LuaScript::GetInstance()->GetLuaState()->GetGlobal("Dev_PlayerRaceProfile").IsNil());
    }

    // a factory file: the same one run, its data kept in QMUFactories where the rallies read it
    TearDown();
    // Brings back the untouched profile, so that from here on the rally file is the only one
    // changed.
    SetUp();
    H files;
    const fs::path rallies = m_root / "tuning" / "factories" / "RALLIES.CFG";
    std::ifstream in(rallies);
    // Reads the whole file. The extra parentheses around the first iterator keep the compiler from
    // taking this line for a function declaration.
    const std::string sRallies((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same path is opened for writing, because some platforms refuse to truncate
    // a file that is still open.
    in.close();
    std::ofstream(rallies, std::ios::trunc) << files.Guarded(sRallies);
    ASSERT_EQ(Create(), 0);
    EXPECT_FALSE(files.MarkerExists());
    EXPECT_EQ(m_pManager->GetRallyCount(), 2u);
    // DoString gives 0 only if both asserts hold: the file's tables are reachable through
    // QMUFactories, and its top-level names did not become globals.
    EXPECT_EQ(LuaScript::GetInstance()->DoString("assert(type(QMUFactories.ParModifiers.EASY) == 'number')\n"
                                                 "assert(Rallies == nil and ParModifiers == nil)"),
              0);
    // Built from the text saved before the first rewrite, so the guarded part is not in it. There
    // is no TearDown in between: the Lua state still holds the rallies of the successful creation,
    // and the second Create must fail all the same.
    std::ofstream(rallies, std::ios::trunc) << files.Direct(sRallies);
    Brenmor::Core::LogCapture capture;
    EXPECT_EQ(Create(), 0x10000);
    EXPECT_FALSE(files.MarkerExists());
    EXPECT_TRUE(capture.Contains("Error parsing config file", Brenmor::Core::LOG_ERROR));
}

// The weather is changed when the rally has a night and the time is evening or unset. Rally 0 in
// the evening turns Cloudy into Clear, while the same choice at dawn, or for rally 1, keeps
// Cloudy.
TEST_F(QorRaceManagerTest, ANightRallyRunInTheEveningGetsClearWeather)
{
    ASSERT_EQ(Create(), 0);
    struct Case {
        int iRally; // 0 AA_ALPHA runs at night, 1 BB_BRAVO does not
        int eTime;
        int eWeather;
        int eExpected;
    };
    const Case cases[] = {
        {0, QorTimeofDay::Evening, QorWeather::Cloudy, QorWeather::Clear},
        {0, 3 /* unset */, QorWeather::StrongPrecipitations, QorWeather::Clear},
        {0, QorTimeofDay::Dawn, QorWeather::Cloudy, QorWeather::Cloudy},
        {0, QorTimeofDay::Noon, QorWeather::StrongPrecipitations, QorWeather::StrongPrecipitations},
        {1, QorTimeofDay::Evening, QorWeather::Cloudy, QorWeather::Cloudy},
        {5 /* no rally */, QorTimeofDay::Evening, QorWeather::Cloudy, QorWeather::Cloudy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iRally << " " << c.eTime << " " << c.eWeather);
        m_pManager->SetRaceSelection(c.iRally, 1, c.eTime, c.eWeather);
        EXPECT_EQ(m_pManager->m_Weather, c.eExpected);
        // The time is stored as passed in, even the unset value 3: the rule changes the weather
        // and nothing else.
        EXPECT_EQ(m_pManager->m_TimeOfDay, c.eTime);
        EXPECT_EQ(m_pManager->m_iSpecialIndex, 1);
    }
}

// A level holds the objects of all its specials, and the mask picks the subset to load: one bit,
// at the position of the special's SelectiveLoadId. Special 1 has id 4, so the mask is 1u << 4 =
// 16. Special -1 gives no bit at all, but the level is still chosen.
TEST_F(QorRaceManagerTest, LoadingTheSelectionPicksTheSpecialsSubsetOfTheRallyLevel)
{
    ASSERT_EQ(Create(), 0);
    // LoadSelectedRace takes no engine argument but sets the next level on this one, so the object
    // must stay alive during the calls.
    Brenmor::Game::GameEngine engine;
    struct Case {
        int iSpecial;
        uint32_t uMask;
    };
    const Case cases[] = {
        {1, 1u << 4},  // AA_ALPHA's second special has SelectiveLoadId 4
        {3, 1u << 6},  // the index after the last special: the extra special
        {9, 1u << 9},  // no such special: the index itself
        {-1, 0u},
    };
    auto* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iSpecial);
        m_pManager->SetRaceSelection(0, c.iSpecial, QorTimeofDay::Noon, QorWeather::Clear);
        m_pManager->LoadSelectedRace();
        EXPECT_EQ(pFactory->GetSelectiveLoadMask(), c.uMask);
        EXPECT_EQ(engine.GetNextLevelPath(), "DATA:/LEVELS/AA_ALPHA/AA_ALPHA.PLM");
    }
    // The last row of the table is still selected here, so its special of -1 must give no data.
    EXPECT_EQ(m_pManager->GetCurrentSpecialData(), nullptr) << "special -1";
    m_pManager->SetRaceSelection(0, 2, QorTimeofDay::Noon, QorWeather::Clear);
    EXPECT_EQ(m_pManager->GetCurrentSpecialData()->m_iSelectiveLoadId, 5);

    // a selection without a rally loads nothing
    Brenmor::Core::LogCapture capture;
    m_pManager->SetRaceSelection(-1, 0, QorTimeofDay::Noon, QorWeather::Clear);
    // A known path set beforehand: finding it unchanged shows that the failed call did not touch
    // the next level.
    engine.SetNextLevel("DATA:/LEVELS/MAIN/MAIN.PLM");
    m_pManager->LoadSelectedRace();
    EXPECT_EQ(engine.GetNextLevelPath(), "DATA:/LEVELS/MAIN/MAIN.PLM");
    // The capture was opened after the loop, so this one error belongs to the selection without a
    // rally.
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 1u);
    // The load mask lives in a singleton that the fixture does not reset, so it is cleared here to
    // keep it from later tests.
    Brenmor::GameServices::ObjectFactory::ResetInstance();
}

// SetRacePlayer finds the entry by key. For a key already present it replaces the car, team,
// remote flag and network id, and keeps the name, tyres, setup and driving aids. For a new key it
// appends an entry with default choices.
TEST_F(QorRaceManagerTest, SetRacePlayerKeepsWhatAnExistingPlayerChose)
{
    ASSERT_EQ(Create(), 0);
    QorRaceManager& rm = *m_pManager;
    QorRacePlayer* pDefault = rm.FindRacePlayer(0);
    ASSERT_NE(pDefault, nullptr);
    // Values unlike the defaults, so that a call which rebuilt the entry would show: a new player
    // starts with setup level 4.
    pDefault->m_auSetupLevels[3] = 8;
    pDefault->m_auDrivingAids[0] = 1;
    const CarData* pJunior = rm.GetCarDataByIndex(1);
    const int aiNetwork[2] = {7, 9};

    rm.SetRacePlayer(0, pJunior, 4, u"Someone Else", true, aiNetwork);
    ASSERT_EQ(rm.m_aRacePlayers.size(), 1u);
    // The pointer taken before the call can still be used because the call updated the entry in
    // place and the list did not grow.
    EXPECT_EQ(pDefault->m_sName, "Fixture Driver");
    EXPECT_EQ(pDefault->m_uTyreType, 2);
    EXPECT_EQ(pDefault->m_auSetupLevels[3], 8);
    EXPECT_EQ(pDefault->m_auDrivingAids[0], 1);
    EXPECT_EQ(pDefault->m_pCar, pJunior);
    EXPECT_EQ(pDefault->m_iTeamIndex, 4);
    EXPECT_TRUE(pDefault->m_bRemote);
    EXPECT_EQ(pDefault->m_aiNetworkId[1], 9);

    // These two keys are new, so the list grows and may move its entries. Pointers taken earlier
    // must not be used after this, which is why pDefault is looked up again below.
    rm.SetRacePlayer(5, pJunior, 1, u"J\u00f6rg", false);
    rm.SetRacePlayer(6, nullptr, 2, u"Third", false);
    ASSERT_EQ(rm.m_aRacePlayers.size(), 3u);
    const QorRacePlayer* pNew = rm.FindRacePlayer(5);
    // The name arrives as UTF-16 and is kept as UTF-8: U+00F6 becomes the two bytes C3 B6.
    EXPECT_EQ(pNew->m_sName, "J\xc3\xb6rg");
    EXPECT_EQ(pNew->m_uTyreType, QorTyreType::TYPE_GRAVEL) << "a new player starts on gravel tyres";
    EXPECT_EQ(pNew->m_auSetupLevels[0], 4);
    EXPECT_FALSE(QorRaceManager::IsTyreTypeSet(*rm.FindRacePlayer(6))) << "no car";

    // Removal goes by key and closes the gap: key 6 moves from position 2 to position 1, so
    // positions are not lasting handles but keys are.
    rm.RemoveRacePlayer(5);
    ASSERT_EQ(rm.m_aRacePlayers.size(), 2u);
    EXPECT_EQ(rm.GetRacePlayerByIndex(1)->m_iKey, 6);
    EXPECT_EQ(rm.GetRacePlayerByIndex(2), nullptr);
    EXPECT_EQ(rm.GetRacePlayerByIndex(-1), nullptr);
    EXPECT_EQ(rm.FindRacePlayer(5), nullptr);

    // Two players remain, at positions 0 and 1, so 2 is the first position past the end.
    rm.m_iCurrentPlayer = 2;
    EXPECT_EQ(rm.GetCurrentRacePlayer(), nullptr) << "the current player may point past the list";
    EXPECT_EQ(rm.GetCurrentPlayerCarIndex(), -1);
    rm.m_iCurrentPlayer = 0;
    // The car given by SetRacePlayer above came from index 1, and the lookup must lead back to
    // that index.
    EXPECT_EQ(rm.GetCurrentPlayerCarIndex(), 1);

    // a restart clears the current player's results
    pDefault = rm.FindRacePlayer(0); // the list has grown since
    pDefault->m_aiCheckpointTimes[2] = 1234;
    pDefault->m_iFinalTime = 99000;
    pDefault->m_bHasResult = true;
    EXPECT_EQ(QorRaceManager::GetRacePlayerTime(*pDefault), 99000);
    // Restart works on the current player, which was set back to position 0 above. Otherwise the
    // times written here would not be the ones cleared.
    EXPECT_EQ(rm.Restart(), 0);
    EXPECT_EQ(pDefault->m_aiCheckpointTimes[2], 0);
    EXPECT_EQ(QorRaceManager::GetRacePlayerTime(*pDefault), 0);

    // A stored 15 reads back as type 3 and counts as no tyre chosen, even though this player has a
    // car.
    pDefault->m_uTyreType = 15;
    EXPECT_EQ(QorRaceManager::GetTyreType(*pDefault), 3);
    EXPECT_FALSE(QorRaceManager::IsTyreTypeSet(*pDefault));
}

// The name is taken while the manager is created, so the engine and its signed-in profile must be
// in place before Create. The name has to reach both the list entry and the stored default player,
// here with U+00C5 turned into the UTF-8 bytes C3 85.
TEST_F(QorRaceManagerTest, TheProfilePlayerNameReplacesTheDevelopersName)
{
    Brenmor::Game::GameEngine engine;
    auto pProfile = std::make_unique<Brenmor::Game::ProfileBase>();
    pProfile->SignInUser(0, u"\u00c5sa Lind");
    // The engine takes ownership, so pProfile is null from here on.
    engine.SetProfile(std::move(pProfile));
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(m_pManager->m_aRacePlayers[0].m_sName, "\xc3\x85sa Lind");
    EXPECT_EQ(m_pManager->m_DefaultPlayer.m_sName, "\xc3\x85sa Lind");
}

TEST_F(QorRaceManagerTest, LookupsAnswerNothingForWhatIsNotThere)
{
    ASSERT_EQ(Create(), 0);
    const QorRaceManager& rm = *m_pManager;
    const RallyData* pAlpha = rm.GetRallyDataByIndex(0);
    // The comparison ignores case but needs the full path: the next line drops the AA_ALPHA folder
    // and finds nothing.
    EXPECT_EQ(rm.GetRallyDataByName("data:/levels/aa_alpha/aa_alpha.plm"), pAlpha);
    EXPECT_EQ(rm.GetRallyDataByName("DATA:/LEVELS/AA_ALPHA.PLM"), nullptr);
    EXPECT_EQ(rm.GetRallyDataByCountry(QorNationality::DE), rm.GetRallyDataByIndex(1));
    EXPECT_EQ(rm.GetRallyIndexByCountry(QorNationality::DE), 1);
    EXPECT_EQ(rm.GetRallyIndexByCountry(QorNationality::MC), -1);
    EXPECT_EQ(rm.GetRallyDataByCountry(QorNationality::MC), nullptr);
    EXPECT_EQ(rm.GetRallyDataByLeaderboardTable(7), pAlpha);
    EXPECT_EQ(rm.GetRallyDataById(Brenmor::StringId("AA_ALPHA")), pAlpha);
    // With two rallies, 2 is the first index past the end. It is tested together with -1 so that
    // both bounds are covered.
    EXPECT_EQ(rm.GetRallyDataByIndex(2), nullptr);
    EXPECT_EQ(rm.GetRallyDataByIndex(-1), nullptr);
    EXPECT_EQ(rm.GetTeamDataByIndex(5), nullptr);
    EXPECT_EQ(rm.GetTeamDataById(53), nullptr);

    EXPECT_EQ(rm.GetCarWheelName(3, QorTyreType::TYPE_SNOW), "W_SNOW");
    // Tyre type 3 and car 9 do not exist, and both give an empty name instead of reading outside
    // the data.
    EXPECT_EQ(rm.GetCarWheelName(3, 3), "");
    EXPECT_EQ(rm.GetCarWheelName(9, 0), "");
    // Car 3 has all four limits. A car with an incomplete list gets four zeros, not its two values
    // padded out.
    EXPECT_EQ(rm.GetCarWipersLimit(3), (std::array<float, 4>{0.1f, 0.9f, 0.2f, 0.8f}));
    EXPECT_EQ(rm.GetCarWipersLimit(2), (std::array<float, 4>{})) << "two limits are not four";

    // The position is passed by reference and corrected by the call. Position 40 lies past the
    // five teams, so the call gives team 0 and writes 0 back.
    int iPosition = 2;
    EXPECT_EQ(rm.GetAvailableTeamData(iPosition), rm.GetTeamDataByIndex(2)) << "nothing locked";
    iPosition = 40;
    EXPECT_EQ(rm.GetAvailableTeamData(iPosition), rm.GetTeamDataByIndex(0));
    EXPECT_EQ(iPosition, 0);
}

// TakesPartInRally is static and receives just the rally index and the team, so it takes the mode
// from the manager created here. In a career the team's mask decides: E_BravoOnly has just bit 1
// set, which excludes rally 0. A quick race ignores the mask.
TEST_F(QorRaceManagerTest, TeamsTakePartInRalliesByGameMode)
{
    ASSERT_EQ(Create(), 0);
    const TeamData& bravoOnly = *Team("E_BravoOnly");
    m_pManager->m_GameMode = QorGameMode::MODE_CAREER;
    EXPECT_FALSE(TeamData::TakesPartInRally(0, bravoOnly));
    EXPECT_TRUE(TeamData::TakesPartInRally(1, bravoOnly));
    EXPECT_TRUE(TeamData::TakesPartInRally(0, *Team("A_Plain")));
    m_pManager->m_GameMode = QorGameMode::MODE_QUICKRACE;
    EXPECT_TRUE(TeamData::TakesPartInRally(0, bravoOnly));

    // a season takes the rallies the profile lists, whatever the team's own list
    m_pManager->m_GameMode = QorGameMode::MODE_SEASON;
    EXPECT_TRUE(TeamData::TakesPartInRally(0, bravoOnly)) << "no profile: every rally";
    // Created after the check above on purpose: until this point there is no engine, and so no
    // profile to read a season from.
    Brenmor::Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    // A reference to the profile's own record, so the changes below take effect without being
    // stored back.
    auto& auSeason = QorProfile::Get()->GetRecord().m_auSeasonRallies;
    // 255 ends the list. With 1 in the first slot the season is rally 1 alone, whatever the team's
    // mask says.
    auSeason.fill(255);
    auSeason[0] = 1;
    EXPECT_TRUE(TeamData::TakesPartInRally(1, *Team("A_Plain")));
    EXPECT_FALSE(TeamData::TakesPartInRally(0, *Team("A_Plain"))) << "the list ends before rally 0";
    // Every slot is now 1, so no 255 ends the list. Rally 0 is not in it and still counts as
    // taking part.
    auSeason.fill(1);
    EXPECT_TRUE(TeamData::TakesPartInRally(0, *Team("A_Plain"))) << "a full list without the rally counts as all";
}

TEST_F(QorRaceManagerTest, TheSampleDataLoads)
{
    // Replaces the data root set by SetUp, and must come before Create, which reads the files. The
    // copied fixtures are not used in this test.
    FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/data"));
    Brenmor::Core::LogCapture capture;
    ASSERT_EQ(Create(), 0);
    const QorRaceManager& rm = *m_pManager;
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
    // Even warnings count here, though elsewhere they let creation succeed: the sample data must
    // load without a single one.
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_WARNING), 0u);

    ASSERT_EQ(rm.GetRallyCount(), 15u) << "13 rallies and the two on the sample stage";
    // One flag per leaderboard table, set when a rally claims it, so a second claim on the same
    // table is caught.
    std::vector<bool> tables(13, false);
    for (uint32_t i = 0; i < rm.GetRallyCount(); ++i) {
        const RallyData* pRally = rm.GetRallyDataByIndex(static_cast<int>(i));
        SCOPED_TRACE(pRally->GetName().c_str());
        // Handled before the folder check below, because this entry borrows the level of
        // FI_STAGE01 and its folder therefore differs from its name.
        if (pRally->GetName() == Brenmor::StringId("FI_STAGE01_EVENING")) {
            // the sample stage again, at nightfall: two specials, in every championship
            EXPECT_EQ(pRally->GetLevelFolder(), "FI_STAGE01");
            EXPECT_EQ(pRally->m_aSpecials.size(), 2u);
            EXPECT_EQ(pRally->m_aCategories.size(), 3u);
            continue;
        }
        EXPECT_EQ(pRally->GetLevelFolder(), pRally->GetName().c_str());
        // Tested in both directions: Finland's entries must have a night, and those of other
        // countries must not.
        EXPECT_EQ(pRally->m_bHasNight, pRally->m_eCountry == QorNationality::FI);
        if (pRally->GetName() == Brenmor::StringId("FI_STAGE01")) {
            // the sample stage: one special, Finland's in the calendars and on the boards
            EXPECT_EQ(pRally->m_aSpecials.size(), 1u);
            EXPECT_EQ(pRally->m_aCategories.size(), 3u);
            continue;
        }
        if (pRally->m_aCategories.empty())
            continue; // Finland's own ground: no championship drives it
        ASSERT_EQ(pRally->m_aSpecials.size(), 6u);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(pRally->m_aSpecials[s].m_iSelectiveLoadId, s);
        // Asserted and not just expected, because the value indexes the flags on the next line.
        ASSERT_TRUE(pRally->m_eLeaderboardTable >= 0 && pRally->m_eLeaderboardTable < 13);
        EXPECT_FALSE(tables[pRally->m_eLeaderboardTable]) << "one leaderboard table per rally";
        tables[pRally->m_eLeaderboardTable] = true;
    }
    const RallyData* pFinland = rm.GetRallyDataByName("DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM");
    ASSERT_NE(pFinland, nullptr);
    // The sample stage counts as Finland's too, so this checks that the country leads to the full
    // rally and not to the stage.
    EXPECT_EQ(rm.GetRallyDataByCountry(QorNationality::FI), pFinland);

    EXPECT_GE(rm.m_iGhostCarIndex, 0);
    ASSERT_NE(rm.GetDefaultCarData(), nullptr);
    EXPECT_EQ(rm.GetCarParameterFactory().GetCount(), 15u);
    EXPECT_GT(rm.GetTeamCount(), 4u);
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(rm.GetTeamsByChampionship(c).empty()) << c;
    ASSERT_EQ(rm.m_aRacePlayers.size(), 1u);
    EXPECT_EQ(rm.m_aRacePlayers[0].m_pCar, rm.GetDefaultCarData());
    EXPECT_TRUE(QorRaceManager::IsTyreTypeSet(rm.m_aRacePlayers[0]));
}

// The split shown against a checkpoint is the best time there among the players who set a
// time (and, online, those still driving); a tie goes to the later player, the asking player's
// own entry never counts, and a checkpoint without a time (0) is no lead.
TEST_F(QorRaceManagerTest, TheLeaderAtACheckpointIsTheBestTimeThereOfThePlayersWithATime)
{
    // No Create is needed: the function under test works on the player list and the game mode, and
    // both are filled in by hand.
    m_pManager = std::make_unique<QorRaceManager>();
    QorRaceManager& rm = *m_pManager;
    struct Player {
        bool bHasResult;
        int iFinalTime;
        int aiTimes[4]; // at checkpoints 3, 5, 7 and 15
    };
    const Player players[] = {
        {true, 60000, {5000, 7000, 0, 100}},     // 0: finished
        {true, 61000, {4000, 7000, 9000, 200}},  // 1: finished
        {false, 0, {3000, 6000, 0, 50}},         // 2: still driving
        {true, 0, {1000, 1000, 1000, 10}},       // 3: a result without a time (gave up)
    };
    const int aiCheckpoints[] = {3, 5, 7, 15};
    rm.m_aRacePlayers.clear();
    for (const Player& p : players) {
        QorRacePlayer entry;
        entry.m_bHasResult = p.bHasResult;
        entry.m_iFinalTime = p.iFinalTime;
        for (int i = 0; i < 4; ++i)
            entry.m_aiCheckpointTimes[aiCheckpoints[i]] = p.aiTimes[i];
        // Keys stay at their default, so a player is identified by position alone. The excluded
        // and expected numbers in the cases below are positions in this list.
        rm.m_aRacePlayers.push_back(entry);
    }
    struct Case {
        const char* pWhat;
        int iCheckpoint;
        int iExcluded;
        bool bOnline;
        int iExpected; // position in the list, -1 for none
    };
    // At checkpoint 3 the finished players have 5000 and 4000, so player 1 leads. Online, player 2
    // joins with 3000 and wins. Player 3's 1000 would beat them all but never counts, as that
    // result has no final time. At checkpoint 5 players 0 and 1 both have 7000, and the later one
    // is taken.
    const Case cases[] = {
        {"the best of the finished players", 3, -1, false, 1},
        {"the asking player's own time does not count", 3, 1, false, 0},
        {"online, a player still driving counts", 3, -1, true, 2},
        {"online, a result without a time still does not", 3, 2, true, 1},
        {"excluding a player who is no candidate changes nothing", 3, 3, false, 1},
        {"equal times: the later player", 5, -1, false, 1},
        {"equal times, the later one asking: the earlier", 5, 1, false, 0},
        {"no time at the checkpoint is no lead", 7, -1, false, 1},
        {"only players without a time there: none", 7, 1, false, -1},
        {"the last checkpoint", 15, -1, false, 0},
        {"past the last checkpoint", 16, -1, false, -1},
        {"before the first checkpoint", -1, -1, false, -1},
    };
    for (const Case& c : cases) {
        rm.m_GameMode = c.bOnline ? QorGameMode::MODE_ONLINE : QorGameMode::MODE_QUICKRACE;
        const QorRacePlayer* pLeader = rm.GetLeadingPlayerAtCheckpoint(c.iCheckpoint, c.iExcluded);
        // Compares addresses within the list, so the result must be the entry itself. The list
        // does not change during the loop, which keeps these pointers valid.
        const QorRacePlayer* pExpected = c.iExpected >= 0 ? &rm.m_aRacePlayers[c.iExpected] : nullptr;
        EXPECT_EQ(pLeader, pExpected) << c.pWhat;
    }
    rm.m_aRacePlayers.clear();
    EXPECT_EQ(rm.GetLeadingPlayerAtCheckpoint(3, -1), nullptr) << "no player";
}

// The race players' order: a player with a time (a result and a final time) before one
// without, two times by the faster (a tie puts neither first), a result without a time counts
// as none; two players without a time and without a car in the race are level.
TEST_F(QorRaceManagerTest, RacePlayersWithATimeRankFirstFastestFirst)
{
    m_pManager = std::make_unique<QorRaceManager>();
    struct Entry {
        bool bHasResult;
        int iFinalTime; // ms
    };
    struct Case {
        const char* pWhat;
        Entry a, b;
        bool bABeforeB, bBBeforeA;
    };
    const Case cases[] = {
        {"the faster time first", {true, 60000}, {true, 61000}, true, false},
        {"one millisecond apart", {true, 60000}, {true, 60001}, true, false},
        {"equal times: neither first", {true, 60000}, {true, 60000}, false, false},
        {"a time before no result", {true, 60000}, {false, 0}, true, false},
        {"the shortest time before no result", {true, 1}, {false, 0}, true, false},
        {"a result without a time is no time", {true, 0}, {true, 60000}, false, true},
        {"two without a time and no car: level", {true, 0}, {false, 0}, false, false},
        {"a time without the result flag is no time", {false, 60000}, {true, 61000}, false, true},
    };
    for (const Case& c : cases) {
        QorRacePlayer a, b;
        // The keys differ in every row, so the rows expecting a tie also show that the key does
        // not decide the order.
        a.m_iKey = 0;
        b.m_iKey = 1;
        a.m_bHasResult = c.a.bHasResult;
        a.m_iFinalTime = c.a.iFinalTime;
        b.m_bHasResult = c.b.bHasResult;
        b.m_iFinalTime = c.b.iFinalTime;
        EXPECT_EQ(m_pManager->CompareRacePlayers(a, b), c.bABeforeB) << c.pWhat;
        EXPECT_EQ(m_pManager->CompareRacePlayers(b, a), c.bBBeforeA) << c.pWhat << " (the other way)";
    }
}
