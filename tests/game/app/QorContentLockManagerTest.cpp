/*
 * Checks how the lists and switches of a Lua settings table turn into locks on menu entries,
 * rallies, stages, times of day, weathers and teams. A test hands a settings text to CreateFrom,
 * which runs it in the ContentLocksManager namespace and then creates the singleton that reads the
 * table; the queries on that instance and the captured log are then compared with what the text
 * should give. A non-empty list works as a list of what is open, while an empty, missing or
 * mistyped one locks nothing. The Lua instance and the manager are shared state, so the fixture
 * clears both around each test, and a test that creates a second manager destroys the first
 * beforehand. Sorting teams into championships is a separate step, UpdateTeamsByCategory, run
 * after creation.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorContentLocksScript.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"

using Brenmor::Core::LogCapture;
using Brenmor::Core::LuaScript;

namespace {

class QorContentLockManagerTest : public ::testing::Test {
protected:
    // Starts each test without a manager and with a reset Lua instance. The enumerations are
    // published after the reset, because settings texts name values such as
    // QorMenuEntryId.eMenuMainSolo and need them in the instance that will run the text. Destroy
    // reports failure when there is no instance; that result is of no interest here.
    void SetUp() override
    {
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
    }
    // Puts an empty function in place of the team lookup, since a test may have installed a lambda
    // that refers to its own local variables.
    void TearDown() override
    {
        QorContentLockManager::Destroy();
        QorContentLockManager::SetTeamLookupForTests({});
        LuaScript::ResetInstance();
    }

    // Runs the text as the application-creation hook runs the settings script, then
    // creates the manager.
    QorContentLockManager& CreateFrom(const char* pSettings)
    {
        LuaScript* pLua = LuaScript::GetInstance();
        // Declaring the namespace first makes a plain assignment such as "ContentLocks = ..." end
        // up as ContentLocksManager.ContentLocks, which is where the manager looks for it.
        EXPECT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
        EXPECT_EQ(pLua->DoString(pSettings, "=settings"), 0);
        // Create refuses to run while an instance exists, so a test that calls CreateFrom again
        // has to call Destroy in between. EXPECT is used because ASSERT cannot return from a
        // function with a return value.
        EXPECT_EQ(QorContentLockManager::Create(), 0);
        return *QorContentLockManager::s_pInstance;
    }

    // Dereferences the singleton pointer without a check, so call it only after Create has
    // succeeded.
    static QorContentLockManager& Locks() { return *QorContentLockManager::s_pInstance; }
};

// The order counts: ExpectNothingLocked compares position i of this array with
// GetAvailableRally(i).
const QorNationality::Value kDefaultRallies[] = {
    QorNationality::MC, QorNationality::SE, QorNationality::MX, QorNationality::AR, QorNationality::PT,
    QorNationality::IT, QorNationality::PL, QorNationality::FI, QorNationality::DE, QorNationality::AU,
    QorNationality::FR, QorNationality::ES, QorNationality::GB,
};

// Filled by position in the tests, so {true, false, true, true} means tiles on, return off, wear
// on and cockpit on. Reordering the fields would silently change the meaning of those lists.
struct Switches {
    bool bTiles, bReturn, bWear, bCockpit;
};

void ExpectSwitches(const QorContentLockManager& locks, Switches expected)
{
    EXPECT_EQ(locks.IsShowMainMenuOnlineTiles(), expected.bTiles);
    EXPECT_EQ(locks.IsAlwaysReturnToQuickStage(), expected.bReturn);
    EXPECT_EQ(locks.IsWearAndTearEnabled(), expected.bWear);
    EXPECT_EQ(locks.IsCockpitViewEnabled(), expected.bCockpit);
}

// Nothing of any kind is locked and the default rallies are offered with all six stages.
void ExpectNothingLocked(const QorContentLockManager& locks)
{
    // Goes up to 29 although the built-in menu list names just 0 to 28, so a value left out of
    // that list must read as open too.
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(locks.IsMenuEntryLocked(QorMenuEntryId(i))) << i;
    for (int i = 0; i < 54; ++i) // the pairings; the two markers are no team
        EXPECT_FALSE(locks.IsTeamLocked(QorTeamDriversId(i))) << i;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(locks.IsTimeOfDayLocked(QorTimeofDay(i))) << i;
        EXPECT_FALSE(locks.IsWeatherLocked(QorWeather(i))) << i;
    }
    // Stops this helper before the loops below index a list of the wrong length. An ASSERT returns
    // from the helper alone; the calling test goes on.
    ASSERT_EQ(locks.GetAvailableRallyCount(), 13u);
    for (uint32_t i = 0; i < 13; ++i) {
        const QorNationality eCountry(kDefaultRallies[i]);
        EXPECT_EQ(locks.GetAvailableRally(i), eCountry) << i;
        EXPECT_FALSE(locks.IsRallyLocked(eCountry)) << i;
        EXPECT_EQ(locks.GetAvailableSpecialCount(eCountry), 6) << i;
        for (int s = 0; s < 6; ++s) {
            EXPECT_FALSE(locks.IsSpecialLocked(eCountry, s));
            // With all six stages open, the position in the list and the stage number are the
            // same.
            EXPECT_EQ(locks.GetAvailableSpecial(eCountry, s), s);
        }
    }
}

} // namespace

TEST_F(QorContentLockManagerTest, BuiltInSettingsLockNothing)
{
    // Capturing starts before CreateFrom because the warnings about bad settings are logged while
    // the manager is being created.
    LogCapture log;
    QorContentLockManager& locks = CreateFrom(QorGetContentLocksScript());
    EXPECT_TRUE(locks.IsSettingsValid());
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING), 0u);
    ExpectNothingLocked(locks);
    ExpectSwitches(locks, {true, false, true, true});

    // The lists name every entry, in the menus' order.
    EXPECT_EQ(LuaScript::GetInstance()->DoString(
                  "local t = ContentLocksManager.ContentLocks\n"
                  "local menus = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,\n"
                  "                22, 23, 24, 25, 26, 27, 28 }\n"
                  "assert(#t.AvailableMenu == #menus)\n"
                  "for i, v in ipairs(menus) do assert(t.AvailableMenu[i] == v, i) end\n"
                  "assert(#t.AvailableTeams == 54)\n"
                  "for i = 1, 54 do assert(t.AvailableTeams[i] == i - 1, i) end\n"
                  "for i = 1, 13 do assert(#t.AvailableRallies[i].Specials == 6, i) end\n"
                  "assert(#t.AvailableTimeOfDay == 3 and #t.AvailableWeathers == 3)\n"),
              0);
}

// Without the namespace the manager counts as invalid and keeps its default switches, true, false,
// true, true. That differs from a namespace that exists but lacks ContentLocks, where the four
// switches read false and the settings still count as valid.
TEST_F(QorContentLockManagerTest, MissingNamespaceLocksNothingAndKeepsTheSwitches)
{
    LogCapture log;
    ASSERT_EQ(QorContentLockManager::Create(), 0);
    QorContentLockManager& locks = Locks();
    EXPECT_FALSE(locks.IsSettingsValid());
    EXPECT_TRUE(log.Contains("Content lock manager setting file DATA:/SETTINGS/CONTENTLOCKS.LUA is invalid, "
                             "nothing will be locked !",
                             Brenmor::Core::LOG_WARNING));
    ExpectNothingLocked(locks);
    ExpectSwitches(locks, {true, false, true, true});
    EXPECT_EQ(locks.GetAvailableRally(0), QorNationality(QorNationality::MC));
    // Also asks for countries outside the 13 default rallies: with invalid settings, the answer is
    // six stages for them as well.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(locks.GetAvailableSpecialCount(QorNationality(i)), 6) << i;
    // No team has been filed at this point, since UpdateTeamsByCategory was not called, yet three
    // categories are reported. After a filing step that files no team the count is 0, as the tests
    // further down show.
    EXPECT_EQ(locks.GetAvailableCategoryCount(), 3);

    // A namespace name holding something else than a table is no namespace either.
    QorContentLockManager::Destroy();
    ASSERT_EQ(LuaScript::GetInstance()->DoString("ContentLocksManager = 5"), 0);
    ASSERT_EQ(QorContentLockManager::Create(), 0);
    EXPECT_FALSE(Locks().IsSettingsValid());
}

// Both calls return 0 on success and 0x10000 when they have nothing to do: Create with an instance
// present, Destroy with none.
TEST_F(QorContentLockManagerTest, CreatingTwiceOrDestroyingNothingFails)
{
    ASSERT_EQ(QorContentLockManager::Create(), 0);
    QorContentLockManager* pFirst = QorContentLockManager::s_pInstance;
    EXPECT_EQ(QorContentLockManager::Create(), 0x10000);
    // The refused second call must leave the first instance in place, not replace it, because
    // pointers to it may be held elsewhere.
    EXPECT_EQ(QorContentLockManager::s_pInstance, pFirst);
    EXPECT_EQ(QorContentLockManager::Destroy(), 0);
    EXPECT_EQ(QorContentLockManager::s_pInstance, nullptr);
    EXPECT_EQ(QorContentLockManager::Destroy(), 0x10000);
}

// An empty list is treated like no restriction, not like "nothing is available". As soon as one
// entry is listed, the others lock.
TEST_F(QorContentLockManagerTest, OnlyANonEmptyMenuListLocks)
{
    CreateFrom("ContentLocks = { AvailableMenu = {} }");
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(Locks().IsMenuEntryLocked(QorMenuEntryId(i))) << i;
    QorContentLockManager::Destroy();

    CreateFrom("ContentLocks = { AvailableMenu = { QorMenuEntryId.eMenuMainSolo } }");
    for (int i = 0; i < 30; ++i) {
        // eMenuEntryUndef stays open although the list does not name it.
        const bool bOpen = i == QorMenuEntryId::eMenuMainSolo || i == QorMenuEntryId::eMenuEntryUndef;
        EXPECT_EQ(Locks().IsMenuEntryLocked(QorMenuEntryId(i)), !bOpen) << i;
    }
}

// Stage queries come in two kinds: by position in the open list (GetAvailableSpecial) and by stage
// number (IsSpecialLocked). With Specials = { 2, 4 }, positions 0 and 1 give stages 2 and 4, while
// stage number 3 is locked.
TEST_F(QorContentLockManagerTest, ARallyListRestrictsRalliesAndStages)
{
    QorContentLockManager& locks = CreateFrom(
        "ContentLocks = { AvailableRallies = { { Country = QorNationality.FI, Specials = { 2, 4 } } } }");
    const QorNationality eFI(QorNationality::FI), eSE(QorNationality::SE);
    EXPECT_EQ(locks.GetAvailableRallyCount(), 1u);
    EXPECT_EQ(locks.GetAvailableRally(0), eFI);
    EXPECT_FALSE(locks.IsRallyLocked(eFI));
    EXPECT_TRUE(locks.IsRallyLocked(eSE));
    EXPECT_EQ(locks.GetAvailableSpecialCount(eFI), 2);
    EXPECT_EQ(locks.GetFirstAvailableSpecial(eFI), 2);
    EXPECT_EQ(locks.GetAvailableSpecial(eFI, 0), 2);
    EXPECT_EQ(locks.GetAvailableSpecial(eFI, 1), 4);
    EXPECT_TRUE(locks.IsSpecialLocked(eFI, 3));
    EXPECT_FALSE(locks.IsSpecialLocked(eFI, 4));
    EXPECT_EQ(locks.GetAvailableSpecialCount(eSE), 0);
    EXPECT_TRUE(locks.IsSpecialLocked(eSE, 0));
    // The 0 returned for a locked rally does not mean that stage 0 is open; IsSpecialLocked(eSE,
    // 0) is true just above. Look at the count or the lock before using the result.
    EXPECT_EQ(locks.GetFirstAvailableSpecial(eSE), 0);
    EXPECT_EQ(locks.GetAvailableSpecial(eSE, 0), 0);
    // Positions past the lists stay inside them.
    EXPECT_FALSE(locks.GetAvailableRally(1).CheckEnumIsValid());
    // Finland has two open stages, so position 2 is the first one past the end; it gives 0, and so
    // does a negative position.
    EXPECT_EQ(locks.GetAvailableSpecial(eFI, 2), 0);
    EXPECT_EQ(locks.GetAvailableSpecial(eFI, -1), 0);
    // The switches the script leaves out read false.
    ExpectSwitches(locks, {false, false, false, false});
}

// When a country is listed twice, the queries treat the entries differently. IsSpecialLocked
// accepts a stage from either entry, while the count and the first stage come from the first
// entry, so stage 5 is open here but is not part of the count of 1.
TEST_F(QorContentLockManagerTest, EveryEntryOfACountryCanOpenAStage)
{
    QorContentLockManager& locks = CreateFrom("ContentLocks = { AvailableRallies = {\n"
                                              "  { Country = QorNationality.FI, Specials = { 1 } },\n"
                                              "  { Country = QorNationality.FI, Specials = { 5 } } } }");
    const QorNationality eFI(QorNationality::FI);
    EXPECT_FALSE(locks.IsSpecialLocked(eFI, 5)); // the second entry opens it
    EXPECT_EQ(locks.GetAvailableSpecialCount(eFI), 1); // the first entry decides the rest
    EXPECT_EQ(locks.GetFirstAvailableSpecial(eFI), 1);
}

// Three forms end in the same result, six open stages for the rally: an empty list, no list, and a
// value that is not a table. The rally itself stays in the list in each case, so the count is 3.
TEST_F(QorContentLockManagerTest, AMissingOrEmptySpecialsListOpensAllSixStages)
{
    LogCapture log;
    QorContentLockManager& locks = CreateFrom("ContentLocks = { AvailableRallies = {\n"
                                              "  { Country = QorNationality.FI, Specials = {} },\n"
                                              "  { Country = QorNationality.SE },\n"
                                              "  { Country = QorNationality.MX, Specials = 3 } } }");
    EXPECT_TRUE(log.Contains("ContentManagerLock : \"Specials\" not found ! No SS locked for rally SE"));
    EXPECT_TRUE(log.Contains("ContentManagerLock : \"Specials\" should be a table ! No SS locked for rally MX"));
    EXPECT_EQ(locks.GetAvailableRallyCount(), 3u);
    for (QorNationality::Value e : {QorNationality::FI, QorNationality::SE, QorNationality::MX}) {
        const QorNationality eCountry(e);
        EXPECT_EQ(locks.GetAvailableSpecialCount(eCountry), 6) << eCountry.GetName();
        EXPECT_EQ(locks.GetFirstAvailableSpecial(eCountry), 0);
        for (int s = 0; s < 6; ++s) {
            EXPECT_FALSE(locks.IsSpecialLocked(eCountry, s));
            EXPECT_EQ(locks.GetAvailableSpecial(eCountry, s), s);
        }
    }
}

// Follows four listed teams through the filing step: eTeam00 goes to QOR, eTeam01 to JQOR, eTeam02
// has no data and is logged, and eTeam03 carries category 3, under which nothing is filed.
TEST_F(QorContentLockManagerTest, TeamsAreFiledUnderTheirChampionship)
{
    std::map<int, TeamData> teams;
    teams[QorTeamDriversId::eTeam00].m_eCategory = QorChampionships::QOR;
    teams[QorTeamDriversId::eTeam01].m_eCategory = QorChampionships::JQOR;
    teams[QorTeamDriversId::eTeam03].m_eCategory = 3; // no championship
    // The lambda holds a reference to the local map, so the lookup may be used only while this
    // test body runs.
    QorContentLockManager::SetTeamLookupForTests([&teams](int eTeam) -> const TeamData* {
        auto it = teams.find(eTeam);
        return it == teams.end() ? nullptr : &it->second;
    });
    QorContentLockManager& locks = CreateFrom("ContentLocks = { AvailableTeams = { QorTeamDriversId.eTeam00,\n"
                                              "  QorTeamDriversId.eTeam01, QorTeamDriversId.eTeam02,\n"
                                              "  QorTeamDriversId.eTeam03 } }");
    // Opened after CreateFrom, so it holds messages of the filing step and none from loading the
    // settings.
    LogCapture log;
    locks.UpdateTeamsByCategory();
    EXPECT_TRUE(log.Contains("ContentManagerLock : no team data found for team eTeam02"));
    ASSERT_EQ(locks.GetAvailableTeamsByChampionship(QorChampionships::QOR).size(), 1u);
    EXPECT_EQ(locks.GetAvailableTeamsByChampionship(QorChampionships::QOR)[0], QorTeamDriversId(0));
    ASSERT_EQ(locks.GetAvailableTeamsByChampionship(QorChampionships::JQOR).size(), 1u);
    EXPECT_TRUE(locks.GetAvailableTeamsByChampionship(QorChampionships::QOR2).empty());
    EXPECT_TRUE(locks.GetAvailableTeamsByChampionship(3).empty());
    // Counts the championships that have at least one team: QOR and JQOR have one each, QOR2 has
    // none.
    EXPECT_EQ(locks.GetAvailableCategoryCount(), 2);
    // Locking follows the settings list and not the filing. eTeam04 is not listed and is locked;
    // eTeam02 is listed and stays open although no data was found for it.
    EXPECT_TRUE(locks.IsTeamLocked(QorTeamDriversId(QorTeamDriversId::eTeam04)));
    EXPECT_FALSE(locks.IsTeamLocked(QorTeamDriversId(QorTeamDriversId::eTeam02)));
}

// The two questions have different answers for an empty list: no team is locked, but there is
// nothing to file, so no category is available.
TEST_F(QorContentLockManagerTest, AnEmptyTeamListLocksNoTeamButFilesNone)
{
    QorContentLockManager::SetTeamLookupForTests([](int) -> const TeamData* { return nullptr; });
    QorContentLockManager& locks = CreateFrom("ContentLocks = { AvailableTeams = {} }");
    locks.UpdateTeamsByCategory();
    // Runs to 55 and so takes in the two markers that follow the 54 pairings.
    for (int i = 0; i < 56; ++i)
        EXPECT_FALSE(locks.IsTeamLocked(QorTeamDriversId(i))) << i;
    EXPECT_EQ(locks.GetAvailableCategoryCount(), 0);
}

// No lookup is installed here, so the filing step needs the race manager. Without one it logs a
// warning and leaves no category, even though the built-in settings list all 54 teams.
TEST_F(QorContentLockManagerTest, WithoutARaceManagerNoTeamIsFiled)
{
    QorContentLockManager& locks = CreateFrom(QorGetContentLocksScript());
    LogCapture log;
    locks.UpdateTeamsByCategory();
    EXPECT_TRUE(log.Contains("Cannot update teams by category, race manager doesn't exist !",
                             Brenmor::Core::LOG_WARNING));
    EXPECT_EQ(locks.GetAvailableCategoryCount(), 0);
}

TEST_F(QorContentLockManagerTest, AMissingSwitchReadsFalse)
{
    // CockpitViewEnabled is left out on purpose; it is the one switch expected to read false.
    QorContentLockManager& locks = CreateFrom("ContentLocks = { ShowMainMenuOnlineTiles = true,\n"
                                              "  AlwaysReturnToQuickStage = 0, WearAndTearEnabled = 'yes' }");
    ExpectSwitches(locks, {true, true, true, false}); // Lua truth: 0 and 'yes' are true
}

// Each of the five lists is loaded by its own function, and each has to report its own problem.
// The same table of cases serves both rounds, with just the problem text changing.
TEST_F(QorContentLockManagerTest, EachListWarnsWhenMissingOrMistyped)
{
    struct Case {
        const char* pKey;
        const char* pFunction;
        const char* pWhat;
    };
    const Case cases[] = {
        {"AvailableMenu", "QorContentLockManager::LoadAvailableMenus", "menu"},
        {"AvailableRallies", "QorContentLockManager::LoadAvailableRalliesAndSpecials", "rally"},
        {"AvailableTimeOfDay", "QorContentLockManager::LoadAvailableTimes", "time of day"},
        {"AvailableWeathers", "QorContentLockManager::LoadAvailableWeathers", "weather"},
        {"AvailableTeams", "QorContentLockManager::LoadAvailableTeams", "teams"},
    };
    const auto expectWarnings = [&cases](const LogCapture& log, const char* pProblem) {
        for (const Case& c : cases) {
            const std::string sText =
                std::string("ContentManagerLock : \"") + c.pKey + "\" " + pProblem + " ! No " + c.pWhat + " locked";
            bool bFound = false;
            // Text, function, level and channel must all match within one record, so a right
            // message logged from the wrong function does not pass. The |= keeps a match found in
            // an earlier record.
            for (const Brenmor::Core::LogRecord& record : log.Records())
                bFound |= record.sMessage == sText && record.sFunction == c.pFunction && record.iLevel == 1 &&
                          record.iChannel == 0;
            EXPECT_TRUE(bFound) << sText;
        }
    };
    {
        // Each round has its own block, so that warnings of the first round cannot satisfy the
        // second.
        LogCapture log;
        ExpectNothingLocked(CreateFrom("ContentLocks = {}"));
        expectWarnings(log, "not found");
    }
    QorContentLockManager::Destroy();
    {
        LogCapture log;
        ExpectNothingLocked(CreateFrom("ContentLocks = { AvailableMenu = 1, AvailableRallies = 'MC',\n"
                                       "  AvailableTimeOfDay = true, AvailableWeathers = print, AvailableTeams = 2 }"));
        expectWarnings(log, "should be a table");
    }
}

// Settings a hand could have typed wrong: logged, never a crash, never a read out of range.
TEST_F(QorContentLockManagerTest, MistypedSettingsAreLoggedAndLockNothingTheyCannotName)
{
    {
        LogCapture log;
        QorContentLockManager& locks = CreateFrom("x = 5"); // a namespace without ContentLocks
        EXPECT_TRUE(log.Contains("ContentManagerLock : \"ContentLocks\" not found ! Nothing locked"));
        // Valid means here that the namespace is a table. The missing ContentLocks inside it is
        // logged but does not make the settings invalid.
        EXPECT_TRUE(locks.IsSettingsValid());
        ExpectNothingLocked(locks);
        ExpectSwitches(locks, {false, false, false, false});
    }
    QorContentLockManager::Destroy();
    {
        LogCapture log;
        ExpectNothingLocked(CreateFrom("ContentLocks = 'everything'"));
        EXPECT_TRUE(log.Contains("ContentManagerLock : \"ContentLocks\" should be a table ! Nothing locked"));
    }
    QorContentLockManager::Destroy();
    {
        // One rally entry that is not a table spoils the list: the default rallies stay.
        LogCapture log;
        ExpectNothingLocked(CreateFrom("ContentLocks = { AvailableRallies = {\n"
                                       "  { Country = QorNationality.FI, Specials = { 1 } }, 'SE' } }"));
        EXPECT_TRUE(log.Contains(
            "ContentManagerLock : entry 2 of \"AvailableRallies\" should be a table ! No rally locked"));
    }
    QorContentLockManager::Destroy();
    {
        // Entries that are no number, or no 32-bit number, read 0; a value that names no
        // enumerator matches nothing.
        LogCapture log;
        // The menu list is read as 0, 0, 0, 99999, 0. The zeros open eMenuMainSolo and 99999
        // matches nothing, so the list still counts as non-empty and eMenuMainMulti is locked,
        // although its name was given as a string.
        QorContentLockManager& locks = CreateFrom(
            "ContentLocks = { AvailableMenu = { 'eMenuMainMulti', 1e300, 0/0, 99999, {} },\n"
            "  AvailableWeathers = { -1e12 }, AvailableTimeOfDay = { 2.0, 7 },\n"
            "  AvailableRallies = { { Country = 'FI', Specials = { 'x', 3e40, 4 } },\n"
            "                       { Country = 1e99 }, { Country = 1000 } } }");
        // Entry 4 is missing from this loop because 99999 does fit in 32 bits; it gets a different
        // message, checked below.
        for (const char* pEntry : {"entry 1", "entry 2", "entry 3", "entry 5"})
            EXPECT_TRUE(log.Contains(std::string("ContentManagerLock : ") + pEntry +
                                     " of \"AvailableMenu\" is not a 32-bit number, read as 0"));
        EXPECT_TRUE(log.Contains("ContentManagerLock : entry 4 of \"AvailableMenu\" holds 99999, which names nothing"));
        EXPECT_TRUE(log.Contains(
            "ContentManagerLock : \"Country\" of entry 1 of \"AvailableRallies\" is not a 32-bit number, read as 0"));
        EXPECT_TRUE(log.Contains("ContentManagerLock : entry 2 of \"Specials\" is not a 32-bit number, read as 0"));
        EXPECT_FALSE(locks.IsMenuEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuMainSolo)));
        EXPECT_TRUE(locks.IsMenuEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuMainMulti)));
        EXPECT_FALSE(locks.IsWeatherLocked(QorWeather(QorWeather::Clear)));
        EXPECT_TRUE(locks.IsWeatherLocked(QorWeather(QorWeather::Cloudy)));
        // The time list is { 2.0, 7 }: a float with a whole value is taken as the number 2 and
        // opens Evening, while 7 opens nothing.
        EXPECT_FALSE(locks.IsTimeOfDayLocked(QorTimeofDay(QorTimeofDay::Evening)));
        EXPECT_TRUE(locks.IsTimeOfDayLocked(QorTimeofDay(QorTimeofDay::Dawn)));
        // The country strings read 0 (DZ); 1000 names no country.
        ASSERT_EQ(locks.GetAvailableRallyCount(), 3u);
        EXPECT_EQ(locks.GetAvailableRally(0), QorNationality(QorNationality::DZ));
        EXPECT_FALSE(locks.GetAvailableRally(2).CheckEnumIsValid());
        // The stages { 'x', 3e40, 4 } are read as 0, 0, 4. Bad entries keep their place instead of
        // being dropped, so stage 4 is at position 2.
        EXPECT_EQ(locks.GetAvailableSpecial(QorNationality(QorNationality::DZ), 2), 4);
        // Country = 'FI' is not looked up by name. It reads as 0, so Finland itself is not in the
        // list and is locked.
        EXPECT_TRUE(locks.IsRallyLocked(QorNationality(QorNationality::FI)));
    }
}

TEST_F(QorContentLockManagerTest, ASparseTableCannotClaimAHugeList)
{
    // Built in one constructor, the array part holds one entry and the hash part the
    // powers of two, so the length operator reports 2^29 for 30 keys.
    std::string sSparse = "Sparse = { QorMenuEntryId.eMenuMainMulti";
    for (int k = 1; k <= 29; ++k)
        sSparse += ", [" + std::to_string(1 << k) + "] = QorMenuEntryId.eMenuMainMulti";
    sSparse += " }\nSparseLength = #Sparse";
    // The table is made by a chunk of its own, before the namespace is declared; the settings text
    // later refers to it by its name.
    ASSERT_EQ(LuaScript::GetInstance()->DoString(sSparse.c_str()), 0);
    int iLength = 0;
    ASSERT_TRUE(LuaScript::GetInstance()->ReadInt("SparseLength", iLength));
    // Guards the premise of the test: if the table did not report a huge length, the limit would
    // not be exercised. The bound is loose, and the warning below is compared with the length
    // actually reported.
    ASSERT_GT(iLength, 1000000);

    LogCapture log;
    QorContentLockManager& locks = CreateFrom("ContentLocks = { AvailableMenu = Sparse }");
    EXPECT_TRUE(log.Contains("ContentManagerLock : \"AvailableMenu\" holds " + std::to_string(iLength) +
                             " entries, only the first 256 are read"));
    EXPECT_FALSE(locks.IsMenuEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuMainMulti)));
    // The entries that are read still lock as usual: the hot-seat tile is not named in the table,
    // so it is locked.
    EXPECT_TRUE(locks.IsMenuEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuMainHotSeat)));
}

// A list is read whole up to 256 entries; from the 257th on it is cut, with a warning.
TEST_F(QorContentLockManagerTest, ListsAreReadWholeUpTo256Entries)
{
    struct Case {
        int iLength;
        bool bLastRead;
    };
    // The lengths sit just below, on and just above the limit. With 257, entries 1 to 256 open the
    // solo tile and entry 257, which names the hot-seat tile, is not read, so that tile stays
    // locked and the warning appears.
    for (const Case& c : {Case{255, true}, Case{256, true}, Case{257, false}}) {
        SCOPED_TRACE(c.iLength);
        // Every entry opens the solo tile but the last, which alone opens the hot-seat tile.
        std::string sList = "Long = {}\nfor i = 1, " + std::to_string(c.iLength - 1) +
                            " do Long[i] = QorMenuEntryId.eMenuMainSolo end\nLong[" + std::to_string(c.iLength) +
                            "] = QorMenuEntryId.eMenuMainHotSeat";
        ASSERT_EQ(LuaScript::GetInstance()->DoString(sList.c_str()), 0);
        LogCapture log;
        QorContentLockManager& locks = CreateFrom("ContentLocks = { AvailableMenu = Long }");
        EXPECT_EQ(locks.IsMenuEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuMainHotSeat)), !c.bLastRead);
        EXPECT_FALSE(locks.IsMenuEntryLocked(QorMenuEntryId(QorMenuEntryId::eMenuMainSolo)));
        EXPECT_EQ(log.Contains("ContentManagerLock : \"AvailableMenu\" holds " + std::to_string(c.iLength) +
                               " entries, only the first 256 are read"),
                  !c.bLastRead);
        // Needed inside the loop, because Create in the next round would fail with this instance
        // still there.
        QorContentLockManager::Destroy();
    }
}
