// The rally school's lesson file: what each entry gives a lesson, which entries are refused,
// the checklist lines made from the exercises, the rallies of each championship, and a file
// with more lessons than the profile can record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/enums/QorNationality.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"
#include "support/TempDataRoot.h"

using Brenmor::Core::LogCapture;

namespace {

// Gives each test its own temporary data folder and a freshly reset Lua instance. The usual path
// is to write a lesson file with WriteLessons, load it through kPath into a local factory, then
// check the factory and the captured log.
class QorSchoolLessonDataTest : public TestSupport::TempDataRoot {
protected:
    // The base class goes first here and last in TearDown, so the Lua instance is reset while the
    // temporary folder is in place, both before and after the test body.
    void SetUp() override
    {
        TempDataRoot::SetUp();
        Brenmor::Core::LuaScript::ResetInstance();
    }
    void TearDown() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        TempDataRoot::TearDown();
    }
    // Replaces the whole file on each call, since an ofstream truncates by default. The stream is
    // a temporary that closes at the end of the statement, so the text is on disk before a
    // following LoadSchoolLessons reads it.
    void WriteLessons(const std::string& sText)
    {
        std::ofstream(m_root / "lessons.cfg") << sText;
    }
    // Lists the names by element index, so a comparison with the result checks the order as well
    // as the set of lessons.
    static std::vector<std::string> Names(const QorSchoolLessonFactory& factory)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < factory.GetCount(); ++i)
            names.push_back(factory.GetElementAt(i)->m_sName.c_str());
        return names;
    }
};

// Must name the same file that WriteLessons writes under m_root. The expected log messages spell
// this path out again, so a change here has to be made there too.
constexpr const char* kPath = "DATA:/lessons.cfg";

// Entries in an order unlike their names', so that the indices show the name order.
constexpr const char* kLessons = R"(
RallySchoolLessons = {
    Straight = { Category = 300, Name = 151, Desc = 152,
                 Exercises = { "not a table", 42, { Name = "Line", Loca = 12 } },
                 Rallies = { QOR = { 22, 80, 999, "FR", 23.5, 79, -1 } } },
    Drift = { Category = 200, Name = 121, Desc = 122, CarName = "QOR_RALLY_2", CarData = "QOR_Rally",
              Replay = "DATA:/REPLAYS/DRIFT.BIN", WorstScore = 30, Tolerance = 1.5, AutoStop = 12,
              WorstTime = 4, Rallies = { QOR2 = { 22, 23 } } },
    Cornering = { Category = 100, Name = 111 },
    Braking = { Category = 100, Name = 101, Desc = 102,
                Exercises = { { Name = "BrakeZone", Loca = 10 }, { Name = "StopBox", Loca = 11 },
                              { Name = "BrakeZone2", Loca = 10 } } },
    Handbrake = { Category = 200, Name = 131, Desc = 132, WorstScore = 30 },
    Jump = { Category = 300, Name = 141, Desc = 142, Tolerance = 2, WorstTime = "10" },
    Loop = { Category = 300, Name = 161, Desc = 162, WorstScore = 10, Tolerance = 1 / 0 },
    NotALesson = 5,
}
)";

} // namespace

TEST_F(QorSchoolLessonDataTest, EntriesGiveTheirLessonsInNameOrder)
{
    WriteLessons(kLessons);
    LogCapture capture;
    QorSchoolLessonFactory factory;
    // Refused entries do not fail the load: the call returns true although three of the lessons
    // are skipped with an error.
    ASSERT_TRUE(LoadSchoolLessons(factory, kPath));
    // Cornering has no "Desc", Handbrake a score without tolerance, Loop an infinite one
    EXPECT_EQ(Names(factory), (std::vector<std::string>{"Braking", "Drift", "Jump", "Straight"}));
    for (const char* pRefused : {"Cornering", "Handbrake", "Loop"})
        EXPECT_TRUE(capture.Contains(std::string("In factory DATA:/lessons.cfg, element ") + pRefused +
                                         " failed to load; skipping...",
                                     Brenmor::Core::LOG_ERROR))
            << pRefused;
    // The index counts accepted lessons in name order: Braking is 0, so Drift is 1. A refused
    // lesson has no index and gives -1, like a name that does not exist.
    EXPECT_EQ(factory.IndexOfName("Drift"), 1);
    EXPECT_EQ(factory.IndexOfName("Cornering"), -1);

    // Lessons without CarName and CarData get the concept car, and an objective that is not given
    // reads as 0. Straight has three entries under Exercises but only one is a table, hence its
    // count of 1.
    struct Case {
        const char* pName;
        int iCategory, iTitle, iDescription;
        const char* pCarName;
        const char* pCarData;
        const char* pReplay;
        float fWorstScore, fTolerance, fWorstTime, fAutoStop;
        size_t uExercises;
    } const cases[] = {
        {"Braking", 100, 101, 102, "QOR_CONCEPT_TARMAC_1", "QOR_Concept", "", 0.f, 0.f, 0.f, 0.f, 3},
        {"Drift", 200, 121, 122, "QOR_RALLY_2", "QOR_Rally", "DATA:/REPLAYS/DRIFT.BIN", 30.f, 1.5f, 4.f, 12.f, 0},
        // a tolerance without a worst score is not read; a text is not a number of seconds
        {"Jump", 300, 141, 142, "QOR_CONCEPT_TARMAC_1", "QOR_Concept", "", 0.f, 0.f, 0.f, 0.f, 0},
        {"Straight", 300, 151, 152, "QOR_CONCEPT_TARMAC_1", "QOR_Concept", "", 0.f, 0.f, 0.f, 0.f, 1},
    };
    for (const Case& c : cases) {
        const SchoolLessonData* pLesson = factory.Find(Brenmor::StringId(c.pName));
        ASSERT_NE(pLesson, nullptr) << c.pName;
        EXPECT_EQ(pLesson->m_iCategory, c.iCategory) << c.pName;
        // The lesson's own name is its key in the Lua table; the field called Name is a number and
        // ends up as the title.
        EXPECT_EQ(pLesson->m_iTitle, c.iTitle) << c.pName;
        EXPECT_EQ(pLesson->m_iDescription, c.iDescription) << c.pName;
        EXPECT_STREQ(pLesson->m_sCarName.c_str(), c.pCarName) << c.pName;
        EXPECT_STREQ(pLesson->m_sCarData.c_str(), c.pCarData) << c.pName;
        EXPECT_EQ(pLesson->m_sReplay, c.pReplay) << c.pName;
        EXPECT_EQ(pLesson->m_fWorstScore, c.fWorstScore) << c.pName;
        EXPECT_EQ(pLesson->m_fTolerance, c.fTolerance) << c.pName;
        EXPECT_EQ(pLesson->m_fWorstTime, c.fWorstTime) << c.pName;
        EXPECT_EQ(pLesson->m_fAutoStop, c.fAutoStop) << c.pName;
        EXPECT_EQ(pLesson->m_exercises.size(), c.uExercises) << c.pName;
    }
}

TEST_F(QorSchoolLessonDataTest, ExercisesSharingATextMakeOneChecklistLine)
{
    WriteLessons(kLessons);
    QorSchoolLessonFactory factory;
    ASSERT_TRUE(LoadSchoolLessons(factory, kPath));
    const SchoolLessonData& braking = *factory.Find(Brenmor::StringId("Braking"));
    ASSERT_EQ(braking.m_exercises.size(), 3u);
    EXPECT_STREQ(braking.m_exercises[1].m_sName.c_str(), "StopBox");
    EXPECT_EQ(braking.m_exercises[1].m_iText, 11);
    // Braking's exercises carry the texts 10, 11 and 10, so three exercises make two lines. Each
    // group holds indices into m_exercises, not copies: text 10 gets 0 and 2, text 11 gets 1.
    ASSERT_EQ(braking.m_objectiveGroups.size(), 2u);
    EXPECT_EQ(braking.m_objectiveGroups[0].m_iText, 10);
    EXPECT_EQ(braking.m_objectiveGroups[0].m_exercises, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(braking.m_objectiveGroups[1].m_iText, 11);
    EXPECT_EQ(braking.m_objectiveGroups[1].m_exercises, (std::vector<int32_t>{1}));
    // entries that are not tables are no exercises
    const SchoolLessonData& straight = *factory.Find(Brenmor::StringId("Straight"));
    // Line is the third entry in the file but sits at index 0, because skipped entries leave no
    // gap. The indices in the groups therefore count kept exercises, not file positions.
    ASSERT_EQ(straight.m_exercises.size(), 1u);
    EXPECT_STREQ(straight.m_exercises[0].m_sName.c_str(), "Line");
    ASSERT_EQ(straight.m_objectiveGroups.size(), 1u);
}

TEST_F(QorSchoolLessonDataTest, RalliesListOnlyKnownCountriesOfTheirChampionship)
{
    WriteLessons(kLessons);
    QorSchoolLessonFactory factory;
    ASSERT_TRUE(LoadSchoolLessons(factory, kPath));
    const SchoolLessonData& drift = *factory.Find(Brenmor::StringId("Drift"));
    // The key QOR fills list 0 and QOR2 fills list 1. Drift names only QOR2, so the lists on
    // either side stay empty.
    EXPECT_TRUE(drift.m_rallies.m_countries[0].empty());
    EXPECT_EQ(drift.m_rallies.m_countries[1], (std::vector<int>{QorNationality::FI, QorNationality::FR}));
    EXPECT_TRUE(drift.m_rallies.m_countries[2].empty());
    // 80 is past the last nationality (WORLD, 79); texts, fractions and negatives are none
    const SchoolLessonData& straight = *factory.Find(Brenmor::StringId("Straight"));
    // Of 22, 80, 999, "FR", 23.5, 79 and -1 only 22 and 79 remain. The text is not looked up as a
    // country code, and 23.5 is not cut down to 23, which would be FR.
    EXPECT_EQ(straight.m_rallies.m_countries[0], (std::vector<int>{QorNationality::FI, QorNationality::WORLD}));

    // Championships 3 and -1 lie outside the three lists, and Lists must answer false for them
    // instead of indexing with them.
    struct Case {
        int iChampionship, iCountry;
        bool bListed;
    } const cases[] = {{1, QorNationality::FI, true}, {1, QorNationality::FR, true}, {0, QorNationality::FI, false},
                       {2, QorNationality::FI, false}, {1, QorNationality::DE, false}, {3, QorNationality::FI, false},
                       {-1, QorNationality::FI, false}};
    for (const Case& c : cases)
        EXPECT_EQ(drift.m_rallies.Lists(c.iChampionship, c.iCountry), c.bListed) << c.iChampionship << " " << c.iCountry;
}

// The profile records passed lessons in 32 bits: the first 32 lessons by name are kept.
TEST_F(QorSchoolLessonDataTest, AtMostThirtyTwoLessonsAreKept)
{
    struct Case {
        int iLessons;
        size_t uKept;
        size_t uRefused;
    } const cases[] = {{31, 31, 0}, {32, 32, 0}, {33, 32, 1}, {40, 32, 8}};
    for (const Case& c : cases) {
        std::string sText = "RallySchoolLessons = {\n";
        // The zero padding makes name order equal number order; without it L10 would sort before
        // L2. Writing backwards puts L32 first in the 33-lesson file, so keeping the first 32 in
        // file order would drop L00 and be noticed.
        for (int i = c.iLessons - 1; i >= 0; --i) // written last to first
            sText += "  L" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " = { Category = 1, Name = " +
                     std::to_string(i) + ", Desc = 2 },\n";
        WriteLessons(sText + "}\n");
        Brenmor::Core::LuaScript::ResetInstance();
        // A new capture for each pass keeps the error count to that pass alone.
        LogCapture capture;
        QorSchoolLessonFactory factory;
        ASSERT_TRUE(LoadSchoolLessons(factory, kPath)) << c.iLessons;
        ASSERT_EQ(factory.GetCount(), c.uKept) << c.iLessons;
        // Each title was written as the lesson's number, so title equal to index proves that L00
        // up to the last kept lesson are there, in order and without gaps.
        for (uint32_t i = 0; i < factory.GetCount(); ++i)
            EXPECT_EQ(factory.GetElementAt(i)->m_iTitle, static_cast<int>(i)) << c.iLessons;
        EXPECT_EQ(factory.GetEnumerators().size(), c.uKept + 1) << "the names and the closing entry";
        // One error is logged for each refused lesson, not one for the file: 40 lessons give 8.
        EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), c.uRefused) << c.iLessons;
        if (c.uRefused) {
            EXPECT_TRUE(capture.Contains("In factory DATA:/lessons.cfg, lesson L32 is past the 32 lessons"));
        }
        // Holds for all four counts: with 31 or 32 lessons L32 is never written, with 33 or 40 it
        // is the first one past the limit.
        EXPECT_EQ(factory.Find(Brenmor::StringId("L32")), nullptr);
    }
}

TEST_F(QorSchoolLessonDataTest, AMissingOrBrokenFileLoadsNothing)
{
    QorSchoolLessonFactory factory;
    EXPECT_FALSE(LoadSchoolLessons(factory, "DATA:/no_such_lessons.cfg"));
    // The braces are never closed, so the script does not parse. The next text is valid Lua, but
    // its RallySchoolLessons is a number instead of a table.
    WriteLessons("RallySchoolLessons = { Braking = { Category = 1, ");
    EXPECT_FALSE(LoadSchoolLessons(factory, kPath));
    WriteLessons("RallySchoolLessons = 3");
    EXPECT_FALSE(LoadSchoolLessons(factory, kPath));
    // The same factory went through all three failures, so this also shows that none of them left
    // a lesson behind.
    EXPECT_EQ(factory.GetCount(), 0u);
}

// A lesson's distances and times past what a float holds, or below 0, would read as 0 (no
// objective): the lesson is refused with the file and the value named; 0 and the largest
// float are values of their own and are taken.
TEST_F(QorSchoolLessonDataTest, ObjectivesOutsideTheirRangeRefuseTheLesson)
{
    // The values are pasted into the Lua text as they stand, so 0/0 is evaluated there and gives
    // NaN. 1e39 and 1e308 are finite as Lua doubles and only too large for a float.
    struct Case {
        const char* pKey;
        const char* pValue;
        bool bTaken;
    } const cases[] = {
        {"WorstTime", "1e308", false},  {"WorstTime", "-1", false},       {"WorstTime", "-1e-3", false},
        {"WorstTime", "0/0", false},    {"WorstScore", "1e308", false},   {"WorstScore", "-30", false},
        {"Tolerance", "1e39", false},   {"Tolerance", "-1.5", false},     {"AutoStop", "1e308", false},
        {"AutoStop", "-12", false},     {"WorstTime", "0", true},         {"WorstTime", "3.4e38", true},
        {"AutoStop", "0", true},        {"Tolerance", "0", true},
    };
    for (const Case& c : cases) {
        // the score objective always comes with a tolerance, so that only the value is judged
        std::string sFields = std::string(c.pKey) + " = " + c.pValue;
        // A tolerance is only read next to a worst score, as Jump shows above, so a bad one would
        // pass unnoticed without this. The reverse case below matters too: a score without a
        // tolerance is refused for that reason alone, like Handbrake.
        if (std::string(c.pKey) != "WorstScore")
            sFields += ", WorstScore = 30";
        if (std::string(c.pKey) != "Tolerance")
            sFields += ", Tolerance = 1.5";
        // Braking is the control: it is valid in every pass and must load, so a bad value in Drift
        // costs only Drift.
        WriteLessons("RallySchoolLessons = {\n"
                     "    Braking = { Category = 100, Name = 101, Desc = 102, WorstTime = 4 },\n"
                     "    Drift = { Category = 200, Name = 121, Desc = 122, " + sFields + " },\n}\n");
        LogCapture capture;
        QorSchoolLessonFactory factory;
        ASSERT_TRUE(LoadSchoolLessons(factory, kPath)) << c.pKey << " = " << c.pValue;
        ASSERT_NE(factory.Find(Brenmor::StringId("Braking")), nullptr) << c.pKey << " = " << c.pValue;
        const SchoolLessonData* pDrift = factory.Find(Brenmor::StringId("Drift"));
        EXPECT_EQ(pDrift != nullptr, c.bTaken) << c.pKey << " = " << c.pValue;
        const bool bFileNamed = capture.Contains(
            "In factory DATA:/lessons.cfg, element Drift failed to load; skipping...", Brenmor::Core::LOG_ERROR);
        const bool bValueNamed =
            capture.Contains(std::string("Lesson Drift: \"") + c.pKey + "\" is ", Brenmor::Core::LOG_ERROR);
        // Both messages must appear exactly when the lesson is refused, so an accepted limit value
        // such as 0 has to load without either of them.
        EXPECT_EQ(bFileNamed, !c.bTaken) << c.pKey << " = " << c.pValue;
        EXPECT_EQ(bValueNamed, !c.bTaken) << c.pKey << " = " << c.pValue;
        // A refused lesson has no data to read, hence the pointer check. For the accepted times,
        // 3.4e38 must arrive as that float and not as 0 or infinity.
        if (pDrift && std::string(c.pKey) == "WorstTime") {
            EXPECT_EQ(pDrift->m_fWorstTime, std::stof(c.pValue)) << c.pValue;
        }
    }
}
