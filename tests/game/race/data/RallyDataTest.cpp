// Rallies and their specials: the day rules of the playlist, par times and the lookups
// over specials, playlist and days.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"

using Brenmor::Core::LuaScript;

namespace {

// Each test gets a fresh Lua state and file system, because BuildSpecial leaves globals behind and
// the data root belongs to a singleton. Both are dropped before and after a test, so neither a
// previous test nor the order of execution can change a result.
class RallyDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LuaScript::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
        // The root is set after the reset, since a root given to the old instance would be lost
        // with it. The DATA:/ paths in the tests depend on it.
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/race"));
    }
    void TearDown() override
    {
        Brenmor::Core::FileSystemController::ResetInstance();
        LuaScript::ResetInstance();
    }
};

// Builds a special from Lua text under the given par modifiers.
bool BuildSpecial(const std::string& sModifiers, const std::string& sSpecial, SpecialData& special)
{
    LuaScript* pLua = LuaScript::GetInstance();
    // Build receives only the special's own table, so the global modifiers must already be in
    // QMUFactories.ParModifiers when it runs. The assignment replaces the whole QMUFactories
    // table, so a modifier left out here is really absent, even if an earlier call had set it.
    // EXPECT is used because the ASSERT macros of gtest do not compile in a function that returns
    // a value.
    EXPECT_EQ(pLua->DoString(("QMUFactories = { ParModifiers = " + sModifiers + " }").c_str()), 0);
    EXPECT_EQ(pLua->DoString(("TestSpecial = " + sSpecial).c_str()), 0);
    return special.Build(pLua->GetLuaState()->GetGlobal("TestSpecial"));
}

// EXPERT has no entry because the special's EXPERT times are the base that the EASY, MEDIUM and
// HARD modifiers multiply.
constexpr const char* kAllModifiers = "{ EASY = 1.2, MEDIUM = 1.1, HARD = 1.05, QOR = 1.0, QOR2 = 1.05, JQOR = 1.1 }";
// The braces and SurfaceRatio are left to the caller, and the trailing comma lets further fields
// follow directly.
constexpr const char* kBase = "Name = 1, SelectiveLoadId = 2, AllowedTyres = { 0 }, Length = 5000, Surface = 1, "
                              "EXPERTPar = 200000, EXPERTWorstPar = 230000, ";

} // namespace

// A bad rally is dropped on its own: the load still reports success and the good rallies stay in
// the factory. The log has to name each dropped one, which tells a rejection from an element that
// was not in the file at all.
TEST_F(RallyDataTest, EveryDayNeedsOneToThreeSpecialsOnDaysZeroToTwo)
{
    // The capture has to exist before the load, as the messages checked below are written while
    // the file is read.
    Brenmor::Core::LogCapture capture;
    QMUFactory<RallyData> factory;
    ASSERT_TRUE(factory.MorphLoadFromFile("DATA:/rallies_day_rules.cfg", "Rallies", false));

    std::vector<std::string> loaded;
    for (const auto& entry : factory.GetElements())
        loaded.push_back(entry.first.c_str());
    // Comparing the whole list also catches a rally that should have been rejected but was kept.
    EXPECT_EQ(loaded, (std::vector<std::string>{"OutOfOrder", "Valid"}));
    // a run names one of the rally's specials, 0 to 5 here: 6 is one past the last
    for (const char* pRejected : {"FourInADay", "EmptyDay", "DayThree", "UnknownSpecial", "NoDlc", "SpecialPastTheLast",
                                  "NegativeSpecial", "NegativeDay", "NoName", "NoDate", "NoCountry", "NoDirtType"})
        EXPECT_TRUE(capture.Contains(std::string("element ") + pRejected + " failed to load")) << pRejected;
    // an unordered playlist is reported but kept
    EXPECT_TRUE(capture.Contains("Error in rally OutOfOrder : specials 0 and 1 are not ordered chronologically",
                                 Brenmor::Core::LOG_ERROR));
    EXPECT_FALSE(capture.Contains("Error in rally Valid"));
}

TEST_F(RallyDataTest, AValidRallyFilesItsSpecialsByDay)
{
    QMUFactory<RallyData> factory;
    ASSERT_TRUE(factory.MorphLoadFromFile("DATA:/rallies_day_rules.cfg", "Rallies", false));
    const RallyData* pRally = factory.Find(Brenmor::StringId("Valid"));
    ASSERT_NE(pRally, nullptr);

    // A fatal check, because the loop and the pointer comparison below index up to element 5.
    ASSERT_EQ(pRally->m_aSpecials.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pRally->m_aSpecials[i].m_iIndex, i);
        EXPECT_EQ(pRally->m_aSpecials[i].m_iSelectiveLoadId, i);
        // An unknown tyre is filtered out of the list and does not reject the special.
        EXPECT_EQ(pRally->m_aSpecials[i].m_aAllowedTyres, std::vector<int>{1}) << "tyre 7 is no QorTyreType";
    }
    // The day lists hold indexes of specials, split 2 + 3 + 1 over the six, so each day stays
    // within the limit of one to three.
    EXPECT_EQ(pRally->m_aSpecialsByDay[0], (std::vector<int>{0, 1}));
    EXPECT_EQ(pRally->m_aSpecialsByDay[1], (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(pRally->m_aSpecialsByDay[2], (std::vector<int>{5}));
    EXPECT_EQ(pRally->m_aCategories, (std::vector<int>{0, 2})) << "championship 9 is skipped";
    EXPECT_TRUE(pRally->HasCategory(2));
    EXPECT_FALSE(pRally->HasCategory(1));
    EXPECT_TRUE(pRally->HasCategory(3)) << "3 stands for any championship";
    EXPECT_EQ(pRally->m_eCountry, 22);
    EXPECT_EQ(pRally->m_eLeaderboardTable, 7);
    EXPECT_FALSE(pRally->m_bHasNight);
    EXPECT_FALSE(pRally->m_bNoLevel);
    EXPECT_EQ(pRally->GetLevelFolder(), "FI_FINLAND");

    // the index after the last special is the extra special
    EXPECT_EQ(pRally->GetSpecialData(5), &pRally->m_aSpecials[5]);
    // The extra special is stored outside m_aSpecials, so the vector's size stays 6 while 6 is
    // still a valid index for GetSpecialData. One further, or below 0, gives null, which callers
    // have to check for.
    EXPECT_EQ(pRally->GetSpecialData(6), &pRally->m_ExtraSpecial);
    EXPECT_EQ(pRally->m_ExtraSpecial.m_iSelectiveLoadId, 6);
    EXPECT_EQ(pRally->GetSpecialData(7), nullptr);
    EXPECT_EQ(pRally->GetSpecialData(-1), nullptr);

    // Index 6, the extra special, belongs to group 3, one past the last day.
    const struct {
        int iPlaylistIndex;
        int iDay;
    } days[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {6, 3}};
    for (const auto& d : days)
        EXPECT_EQ(pRally->GetPlaylistGroupOfIndex(d.iPlaylistIndex), d.iDay) << d.iPlaylistIndex;
    // Each start is the sum of the sizes of the days before it: 0, then 0 + 2 = 2, 2 + 3 = 5 and 5
    // + 1 = 6. Group 3 therefore starts at the extra special.
    const int aiFirst[] = {0, 2, 5, 6};
    for (int iDay = 0; iDay < 4; ++iDay)
        EXPECT_EQ(pRally->GetFirstPlaylistIndexOfGroup(iDay), aiFirst[iDay]) << iDay;
}

// Par and worst par are derived separately from the EXPERT times, so a special can override one
// and leave the other to the global modifier.
TEST_F(RallyDataTest, ParTimesFollowTheGlobalModifiersUnlessTheSpecialGivesItsOwn)
{
    SpecialData special;
    ASSERT_TRUE(BuildSpecial(kAllModifiers,
                             std::string("{ ") + kBase + "SurfaceRatio = 100, HARDPar = 205000, QOR2Modifier = 1.5 }",
                             special));
    EXPECT_EQ(special.m_auPar[0], 240000u); // EASY: 200000 x 1.2
    // The worst par uses the same modifier as the par: 230000 x 1.2.
    EXPECT_EQ(special.m_auWorstPar[0], 276000u);
    EXPECT_EQ(special.m_auPar[1], 220000u); // MEDIUM
    EXPECT_EQ(special.m_auPar[2], 205000u); // HARD given by the special
    // HARDPar replaces only the par. The worst par is still 230000 x 1.05 = 241500.
    EXPECT_EQ(special.m_auWorstPar[2], 241500u);
    EXPECT_EQ(special.m_auPar[3], 200000u);
    EXPECT_EQ(special.m_auWorstPar[3], 230000u);
    // The order is QOR, QOR2, JQOR. Only QOR2 differs from the global table, because the special's
    // QOR2Modifier of 1.5 wins over 1.05.
    EXPECT_FLOAT_EQ(special.m_afChampionshipModifiers[0], 1.0f);
    EXPECT_FLOAT_EQ(special.m_afChampionshipModifiers[1], 1.5f);
    EXPECT_FLOAT_EQ(special.m_afChampionshipModifiers[2], 1.1f);
    // The value 10 stands for no surface here, and the same value is refused as a first surface in
    // the rejection cases below.
    EXPECT_EQ(special.m_eSurface2, 10) << "no second surface at ratio 100";
}

TEST_F(RallyDataTest, SpecialsThatAreRejected)
{
    struct Case {
        const char* pWhat;
        std::string sModifiers;
        std::string sSpecial;
        bool bBuilds;
    };
    // Left open on purpose: each case appends its own fields and the closing brace. Cases that
    // change a field of kBase write out the whole table instead.
    const std::string sOpen = std::string("{ ") + kBase;
    // Three cases are expected to build, which shows that the tables around the faulty fields are
    // otherwise acceptable. Par must be strictly below worst par, so equal times fail, and the
    // global modifiers are required even where the special gives its own times. A number in quotes
    // is refused although Lua itself could convert it.
    const Case cases[] = {
        {"ratio 100 needs no second surface", kAllModifiers, sOpen + "SurfaceRatio = 100 }", true},
        {"a mixed special names its second surface", kAllModifiers, sOpen + "SurfaceRatio = 80, Surface2 = 6 }", true},
        {"a mixed special without second surface", kAllModifiers, sOpen + "SurfaceRatio = 80 }", false},
        {"EASY par equal to its worst par", kAllModifiers,
         sOpen + "SurfaceRatio = 100, EASYPar = 250000, EASYWorstPar = 250000 }", false},
        {"no global MEDIUM modifier, though the special gives both MEDIUM times",
         "{ EASY = 1.2, HARD = 1.05, QOR = 1.0, QOR2 = 1.05, JQOR = 1.1 }",
         sOpen + "SurfaceRatio = 100, MEDIUMPar = 210000, MEDIUMWorstPar = 240000 }", false},
        {"no global championship modifier", "{ EASY = 1.2, MEDIUM = 1.1, HARD = 1.05, QOR = 1.0, QOR2 = 1.05 }",
         sOpen + "SurfaceRatio = 100 }", false},
        {"EXPERT par not below its worst par", kAllModifiers,
         "{ Name = 1, SelectiveLoadId = 2, AllowedTyres = {}, Length = 5000, Surface = 1, SurfaceRatio = 100, "
         "EXPERTPar = 230000, EXPERTWorstPar = 230000 }",
         false},
        {"an EXPERT par of 0 (a par time only cannot be negative)", kAllModifiers,
         "{ Name = 1, SelectiveLoadId = 2, AllowedTyres = {}, Length = 5000, Surface = 1, SurfaceRatio = 100, "
         "EXPERTPar = 0, EXPERTWorstPar = 230000 }",
         true},
        {"a negative EXPERT par", kAllModifiers,
         "{ Name = 1, SelectiveLoadId = 2, AllowedTyres = {}, Length = 5000, Surface = 1, SurfaceRatio = 100, "
         "EXPERTPar = -1, EXPERTWorstPar = 230000 }",
         false},
        {"a length written as text", kAllModifiers,
         "{ Name = 1, SelectiveLoadId = 2, AllowedTyres = {}, Length = \"5000\", Surface = 1, SurfaceRatio = 100, "
         "EXPERTPar = 200000, EXPERTWorstPar = 230000 }",
         false},
        {"a surface that is no QorSurfaceTypes value", kAllModifiers,
         "{ Name = 1, SelectiveLoadId = 2, AllowedTyres = {}, Length = 5000, Surface = 10, SurfaceRatio = 100, "
         "EXPERTPar = 200000, EXPERTWorstPar = 230000 }",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // A new object for each case, so that no field filled by an earlier build can influence
        // the next.
        SpecialData special;
        EXPECT_EQ(BuildSpecial(c.sModifiers, c.sSpecial, special), c.bBuilds);
    }
}

TEST_F(RallyDataTest, ElementsCannotBeWrittenBackToLua)
{
    Brenmor::Core::LogCapture capture;
    // Default-constructed elements are enough, since the call is expected to fail whatever they
    // contain. It must both return false and log an error, so that a caller ignoring the result
    // still leaves a trace.
    EXPECT_FALSE(SpecialData().SetScriptLua());
    EXPECT_FALSE(SpecialPlaylistEntry().SetScriptLua());
    EXPECT_TRUE(capture.Contains("SpecialData::SetScriptLua not implemented", Brenmor::Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("SpecialPlaylistEntry::SetScriptLua not implemented", Brenmor::Core::LOG_ERROR));
}
