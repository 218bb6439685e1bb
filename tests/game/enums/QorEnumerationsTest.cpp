/*
 * Checks the game's enumeration tables and the Lua tables made from them against literal names and
 * numbers. One group of tests walks the raw tables, gathered in one list, for gapless values and a
 * closing "The end" entry. Another builds enumeration objects and looks at lookup by name,
 * stepping and unknown values. The last two publish the enumerations to Lua, first into a bare Lua
 * state and then into the engine's script host, and read the numbers back. The expected values are
 * written out by hand, so renumbering an enumerator fails here even when the C++ code still agrees
 * with itself.
 */
#include "game/enums/QorEnumerations.h"
#include "game/enums/QorLuaEnumerations.h"
#include "platform/lua/LuaScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

using Brenmor::Core::StringEnumerator;

namespace {

// One table and what it must look like. Entry i is expected to hold iFirstValue + i, so the first
// value and the count fix every number in the table.
struct TableCase {
    const char* pName;
    const StringEnumerator* pTable;
    uint32_t uCount;       // entries, "The end" included
    int iFirstValue;
    const char* pFirstName;
    // True when an entry's value equals its index, which needs a first value of 0. It is false for
    // QorGarageScene, which starts at -1, and QorGraphicsOption, which starts at 1.
    bool bValueIsPosition;
};

// For tables that start at 0. The class name is also turned into the case's name, and
// EntryCountsAndClosingValues finds its rows by that text. T must offer a static GetTable() and
// kEntryCount.
#define CLASS_CASE(T, first) {#T, T::GetTable(), T::kEntryCount, 0, first, true}

std::vector<TableCase> AllTables()
{
    return {
        CLASS_CASE(QorGameMode, "MODE_NONE"),
        CLASS_CASE(QorDrivingStyle, "Amateur"),
        CLASS_CASE(QorChampionships, "QOR"),
        CLASS_CASE(QorPaceNoteLevel, "Simple"),
        CLASS_CASE(QorPaceNoteMode, "ALL_PACENOTES"),
        CLASS_CASE(QorRepairType, "Engine"),
        CLASS_CASE(QorTyrePosition, "front_left_wheel"),
        CLASS_CASE(QorGameCameraViewId, "Follow"),
        CLASS_CASE(QorTyreType, "TYPE_TARMAC"),
        CLASS_CASE(QorSurfaceTypes, "TARMAC"),
        CLASS_CASE(QorDirtType, "DIRT"),
        CLASS_CASE(QorWeather, "Clear"),
        CLASS_CASE(QorWeatherType, "Rain"),
        CLASS_CASE(QorTimeofDay, "Dawn"),
        CLASS_CASE(QorParLevel, "EASY"),
        CLASS_CASE(QorCarTuningCategory, "FrontSuspension"),
        CLASS_CASE(QorCarSetupPart, "FrontSprings"),
        CLASS_CASE(QorNationality, "DZ"),
        CLASS_CASE(QorMentality, "Aggressive"),
        CLASS_CASE(QorSkillLevel, "Novice"),
        {"QorGarageScene", QorGarageScene::GetTable(), QorGarageScene::kEntryCount, -1, "Unused", false},
        CLASS_CASE(QorMenuEntryId, "eMenuMainSolo"),
        CLASS_CASE(QorTeamDriversId, "eTeam00"),
        CLASS_CASE(QorCameraDistance, "eDistanceVeryClose"),
        {"QorVolumeOption", QorVolumeOption::GetTable(), QorVolumeOption::kEntryCount, 0, "eVolumeMaster", true},
        {"QorDrivingAid", QorDrivingAid::GetTable(), QorDrivingAid::kEntryCount, 0, "eDSBrakingHelp", true},
        {"QorDisplayOption", QorDisplayOption::GetTable(), QorDisplayOption::kEntryCount, 0, "eWindowStyle", true},
        {"QorGraphicsOption", QorGraphicsOption::GetTable(), QorGraphicsOption::kEntryCount, 1, "eFXAA", false},
        CLASS_CASE(QorRaceEndChoice, "Win"),
        CLASS_CASE(QorLeaderboardTable, "eTableMonteCarlo"),
    };
}

} // namespace

TEST(QorEnumerationTables, EveryTableIsContiguousAndClosedByTheEnd)
{
    const auto tables = AllTables();
    // A table added to or dropped from AllTables() must change this number too, otherwise the test
    // stops here.
    ASSERT_EQ(tables.size(), 30u); // the 29 game tables and the leaderboard tables
    for (const TableCase& t : tables) {
        SCOPED_TRACE(t.pName);
        // The smallest legal table is one enumerator plus the closing entry. This is an ASSERT
        // because the lines below read entry 0 and compute uCount - 1, which would wrap round for
        // an unsigned 0.
        ASSERT_GE(t.uCount, 2u);
        EXPECT_EQ(t.pTable[0].iValue, t.iFirstValue);
        EXPECT_STREQ(t.pTable[0].firstName.c_str(), t.pFirstName);
        for (uint32_t i = 0; i < t.uCount; ++i) {
            const StringEnumerator& e = t.pTable[i];
            // In QorGarageScene, for example, entry 0 holds -1 and entry 6, the last of 7, holds
            // -1 + 6 = 5.
            EXPECT_EQ(e.iValue, t.iFirstValue + static_cast<int>(i)) << i;
            EXPECT_EQ(e.uData, 0u) << i;
            EXPECT_EQ(e.firstName, e.secondName) << i;
            EXPECT_FALSE(e.firstName.IsEmpty()) << i;
            // Compares two truths, so it fails both when the last entry is not "The end" and when
            // an earlier entry carries that name.
            EXPECT_EQ(std::strcmp(e.firstName.c_str(), "The end") == 0, i + 1 == t.uCount) << i;
        }
        if (t.bValueIsPosition) {
            EXPECT_EQ(t.pTable[t.uCount - 1].iValue, static_cast<int>(t.uCount - 1));
        }
    }
}

TEST(QorEnumerationTables, EntryCountsAndClosingValues)
{
    // The closing value is the first value + count - 1: QorWeather gives 0 + 4 - 1 = 3,
    // QorGarageScene -1 + 7 - 1 = 5 and QorGraphicsOption 1 + 8 - 1 = 8.
    struct Case {
        const char* pName;
        uint32_t uCount;
        int iClosingValue;
    };
    const Case cases[] = {
        {"QorGameMode", 9, 8},        {"QorChampionships", 4, 3},     {"QorRepairType", 9, 8},
        {"QorGameCameraViewId", 16, 15}, {"QorSurfaceTypes", 11, 10}, {"QorWeather", 4, 3},
        {"QorCarSetupPart", 16, 15},  {"QorNationality", 81, 80},     {"QorGarageScene", 7, 5},
        {"QorMenuEntryId", 31, 30},   {"QorTeamDriversId", 57, 56},   {"QorGraphicsOption", 8, 8},
        {"QorRaceEndChoice", 6, 5},   {"QorLeaderboardTable", 77, 76},
    };
    const auto tables = AllTables();
    for (const Case& c : cases) {
        // One side is made a std::string so that the characters are compared; two const char*
        // would compare addresses.
        auto it = std::find_if(tables.begin(), tables.end(), [&](const TableCase& t) { return std::string(t.pName) == c.pName; });
        ASSERT_NE(it, tables.end()) << c.pName;
        EXPECT_EQ(it->uCount, c.uCount) << c.pName;
        EXPECT_EQ(it->pTable[c.uCount - 1].iValue, c.iClosingValue) << c.pName;
    }
}

TEST(QorEnumerations, SameNameMeansDifferentValuesInDifferentTables)
{
    QorSurfaceTypes surface;
    QorDirtType dirt;
    // A successful FindElement moves the object to the entry it found, and GetIntValue then reads
    // that entry. The lookups are ASSERTs because the values mean nothing after a failed one.
    ASSERT_TRUE(surface.FindElement("MUD"));
    ASSERT_TRUE(dirt.FindElement("MUD"));
    EXPECT_EQ(surface.GetIntValue(), 3);
    EXPECT_EQ(dirt.GetIntValue(), 1);
    ASSERT_TRUE(surface.FindElement("SNOW"));
    ASSERT_TRUE(dirt.FindElement("SNOW"));
    EXPECT_EQ(surface.GetIntValue(), 6);
    EXPECT_EQ(dirt.GetIntValue(), 2);
    QorRepairType repair;
    QorCarSetupPart part;
    ASSERT_TRUE(repair.FindElement("Brakes"));
    ASSERT_TRUE(part.FindElement("Brakes"));
    EXPECT_EQ(repair.GetIntValue(), QorRepairType::Brakes);
    EXPECT_EQ(part.GetIntValue(), QorCarSetupPart::Brakes);
    // Pins the constants themselves, since the two comparisons above would still hold if a
    // constant and its table entry moved together.
    EXPECT_EQ(QorRepairType::Brakes, 3);
    EXPECT_EQ(QorCarSetupPart::Brakes, 14);
}

TEST(QorEnumerations, MarkersAndNamedValues)
{
    struct Case {
        // Refers to a temporary made in the list below. Brace initialisation of the array keeps
        // those temporaries alive as long as the array; building a Case with parentheses would
        // leave the reference dangling.
        const Brenmor::Core::StringEnumeration& e;
        int iValue;
        const char* pName;
    };
    const Case cases[] = {
        {QorGameCameraViewId(QorGameCameraViewId::eGameCameraCount), 13, "eGameCameraCount"},
        {QorGameCameraViewId(QorGameCameraViewId::eGameCameraUndef), 14, "eGameCameraUndef"},
        {QorMenuEntryId(QorMenuEntryId::eMenuEntryUndef), 29, "eMenuEntryUndef"},
        {QorMenuEntryId(QorMenuEntryId::eSubMenuQuickRaceGarage), 28, "eSubMenuQuickRaceGarage"},
        {QorTeamDriversId(QorTeamDriversId::eTeamQorPromoter), 20, "eTeamQorPromoter"},
        {QorTeamDriversId(19), 19, "eTeam19"},
        {QorTeamDriversId(21), 21, "eTeam21"},
        {QorTeamDriversId(QorTeamDriversId::eTeamCount), 54, "eTeamCount"},
        {QorTeamDriversId(QorTeamDriversId::eTeamUndef), 55, "eTeamUndef"},
        {QorNationality(QorNationality::GB), 8, "GB"},
        {QorNationality(QorNationality::ZI), 72, "ZI"},
        {QorNationality(QorNationality::AFRICA), 73, "AFRICA"},
        {QorNationality(QorNationality::WORLD), 79, "WORLD"},
        {QorLeaderboardTable(QorLeaderboardTable::eTableCount), 13, "eTableCount"},
        {QorLeaderboardTable(QorLeaderboardTable::eWeeklyChallenge01), 14, "eWeeklyChallenge01"},
        {QorLeaderboardTable(QorLeaderboardTable::eWeeklyChallenge59), 72, "eWeeklyChallenge59"},
        {QorLeaderboardTable(QorLeaderboardTable::eTableUndef), 75, "eTableUndef"},
        {QorGameMode(QorGameMode::MODE_CAREER), 4, "MODE_CAREER"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.e.GetIntValue(), c.iValue) << c.pName;
        EXPECT_STREQ(c.e.c_str(), c.pName);
        // Count and undef markers are ordinary entries and pass as valid. In QorGameCameraViewId
        // they are 13 and 14, and only the closing entry at 15 comes after them.
        EXPECT_TRUE(c.e.CheckEnumIsValid()) << c.pName;
    }
    // The rallies' nationalities.
    const std::pair<const char*, int> rallies[] = {{"MC", 44}, {"SE", 63}, {"MX", 43}, {"AR", 2}, {"PT", 51},
                                                   {"IT", 31}, {"PL", 50}, {"FI", 22}, {"DE", 24}, {"AU", 4},
                                                   {"FR", 23}, {"ES", 62}, {"GB", 8}};
    // Goes from number to name, so each rally's number is tied to its country code without using
    // the class constants.
    for (const auto& [pName, iValue] : rallies)
        EXPECT_STREQ(QorNationality(iValue).c_str(), pName);
}

TEST(QorEnumerations, DefaultIsFirstEnumeratorAndStepping)
{
    EXPECT_STREQ(QorGameMode().c_str(), "MODE_NONE");
    EXPECT_STREQ(QorNationality().c_str(), "DZ");
    EXPECT_STREQ(QorMenuEntryId().c_str(), "eMenuMainSolo");
    EXPECT_STREQ(QorLeaderboardTable().c_str(), "eTableMonteCarlo");

    // Starts on Clear (0). One step gives Cloudy (1), and two more pass StrongPrecipitations (2)
    // and reach the closing entry (3), which is not valid but can still be read and stepped back
    // from.
    QorWeather weather;
    ++weather;
    EXPECT_EQ(weather, QorWeather(QorWeather::Cloudy));
    ++weather;
    ++weather;
    EXPECT_FALSE(weather.CheckEnumIsValid());
    EXPECT_STREQ(weather.c_str(), "The end");
    EXPECT_EQ(static_cast<int>(weather), 3);
    --weather;
    EXPECT_EQ(static_cast<int>(weather), QorWeather::StrongPrecipitations);

    EXPECT_EQ(QorRaceEndChoice::FromIndex(3).GetIntValue(), QorRaceEndChoice::GiveUp);
    // A value no enumerator carries lands on the closing entry.
    QorGameMode unknown(42);
    EXPECT_FALSE(unknown.CheckEnumIsValid());
    // QorGameMode has 9 entries, so the closing one is at index 8. The 42 is not kept as an index.
    EXPECT_EQ(unknown.GetIndex(), 8u);
}

TEST(QorEnumerations, PublishedToLuaByName)
{
    lua_State* L = luaL_newstate();
    // The counting script further down needs pairs from the base library.
    luaL_openlibs(L);
    QorPublishLuaEnumerations(L);
    // The five results land at stack positions 1 to 5 in the order of the return list. That relies
    // on an empty stack beforehand, so publishing must leave nothing on it. An absent field would
    // read as 0 and miss every expected number.
    ASSERT_EQ(luaL_dostring(L, "return QorNationality.GB, QorMenuEntryId.eSubMenuQuickRaceGarage, "
                               "QorLeaderboardTable.eTableUndef, QorSurfaceTypes.MUD, QorDirtType.MUD"),
              0);
    EXPECT_EQ(lua_tointeger(L, 1), 8);
    EXPECT_EQ(lua_tointeger(L, 2), 28);
    EXPECT_EQ(lua_tointeger(L, 3), 75);
    EXPECT_EQ(lua_tointeger(L, 4), 3);
    EXPECT_EQ(lua_tointeger(L, 5), 1);
    lua_settop(L, 0);

    // Exactly the twelve, each with every enumerator (the closing entry is not a field).
    const std::pair<const char*, int> published[] = {
        {"QorChampionships", 3}, {"QorNationality", 80}, {"QorTyreType", 3},       {"QorSurfaceTypes", 10},
        {"QorDirtType", 3},      {"QorTimeofDay", 3},    {"QorWeather", 3},        {"QorWeatherType", 3},
        {"QorRepairType", 8},    {"QorLeaderboardTable", 76}, {"QorMenuEntryId", 30}, {"QorTeamDriversId", 56},
    };
    // The expected number is the table's entry count less one: QorNationality has 81 entries and
    // 80 fields. If a table was not published, pairs(nil) raises an error and the ASSERT names it.
    for (const auto& [pName, iFields] : published) {
        const std::string code = std::string("local n = 0 for _ in pairs(") + pName + ") do n = n + 1 end return n";
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << pName;
        EXPECT_EQ(lua_tointeger(L, -1), iFields) << pName;
        lua_settop(L, 0);
    }
    // These enumerations exist in C++ but must not become Lua globals; an unset global is pushed
    // as nil.
    for (const char* pName : {"QorGameMode", "QorCarSetupPart", "QorTyrePosition", "QorCarTuningCategory"}) {
        lua_getglobal(L, pName);
        EXPECT_TRUE(lua_isnil(L, -1)) << pName;
        lua_settop(L, 0);
    }
    lua_close(L);
}

TEST(QorEnumerations, PublishedIntoTheEngineLuaHost)
{
    using Brenmor::Core::LuaScript;
    // The host is reset before publishing so that the tables found below come from this call, not
    // from an earlier test.
    LuaScript::ResetInstance();
    LuaScript* pScript = LuaScript::GetInstance();
    QorPublishLuaEnumerations();
    // -1 is neither expected value, so a read that leaves its output untouched cannot pass the
    // comparisons at the end.
    int iGB = -1, iGarage = -1;
    ASSERT_TRUE(pScript->OpenTable("QorNationality"));
    EXPECT_TRUE(pScript->ReadInt("GB", iGB));
    // Each opened table is closed before the next is opened, because QorMenuEntryId is a global of
    // its own and not a field of QorNationality.
    pScript->CloseTable();
    ASSERT_TRUE(pScript->OpenTable("QorMenuEntryId"));
    EXPECT_TRUE(pScript->ReadInt("eSubMenuQuickRaceGarage", iGarage));
    pScript->CloseTable();
    EXPECT_EQ(iGB, 8);
    EXPECT_EQ(iGarage, 28);
    // Scripts see the same values.
    EXPECT_EQ(pScript->DoString("assert(QorNationality.MC == 44 and QorTyreType.TYPE_SNOW == 2)"), 0);
    LuaScript::ResetInstance();
}
