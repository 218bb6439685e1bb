// Leaderboard score encoding: packing a score and a car model into the one stored value,
// reading it back, the batch of one race's scores, board ids and names, and the page rows.
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardPageData.h"
#include "game/leaderboard/QorLeaderboardScore.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>

using Brenmor::Core::LogCapture;
using Brenmor::Core::LOG_ERROR;
using Brenmor::Core::LOG_WARNING;
using T = QorLeaderboardTable;

namespace {

// One stored value taken apart: bTime is true for a time and false for points, iScore is the score
// without its sign, iModel the car model from the low five bits.
struct Unpacked {
    bool bTime;
    int64_t iScore;
    int64_t iModel;
};

// Gathers the return value and both output arguments of UnpackWithModel, so a test can compare
// them as one result. The struct starts zeroed, so no field is read uninitialised.
Unpacked UnpackValue(int64_t iStored)
{
    Unpacked u{};
    u.bTime = QorLeaderboardScore::UnpackWithModel(iStored, u.iScore, u.iModel);
    return u;
}

} // namespace

// Points are stored negated and times as they are, the score shifted over the 5-bit model;
// every kind of table packs and reads back the same score, model and kind.
TEST(QorLeaderboardScore, PacksAndUnpacksForEveryTableKind)
{
    // The stored value is score * 32 + model, negated for points: 25 points with model 4 give 25 *
    // 32 + 4 = 804, stored as -804, while 30 ms with model 1 give 961. The last case fills a
    // signed 32-bit value exactly: 67108863 * 32 + 31 = 2147483647.
    const struct {
        const char* pWhat;
        int32_t eTable;
        int32_t iType;
        int32_t iScore;
        uint32_t uModel;
        bool bTime;
        int32_t iStored;
    } cases[] = {
        {"points 25, model 4", T::eWeeklyChallenge07, 0, 25, 4, false, -804},
        {"30 ms, model 1", T::eWeeklyChallenge01, 0, 30, 1, true, 961},
        {"rally stage time", T::eTableFinland, 2, 185432, 7, true, 185432 * 32 + 7},
        {"rally overall time", T::eTableGreatBritain, 6, 3600000, 31, true, 3600000 * 32 + 31},
        {"weekly points, model 0", T::eWeeklyChallenge59, 0, 1200, 0, false, -(1200 * 32)},
        {"the largest score", T::eTableMonteCarlo, 0, 67108863, 31, true, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // A new batch for each case keeps the entry at index 0, and a shared one would refuse the
        // sixth case because a batch holds five scores.
        QorLeaderboardScoreBatch batch;
        ASSERT_EQ(batch.AddScore(c.eTable, c.iType, c.iScore, c.uModel, c.bTime), 0);
        ASSERT_EQ(batch.GetCount(), 1);
        const QorLeaderboardScoreBatch::Entry& entry = batch.GetEntry(0);
        EXPECT_EQ(entry.iValue, c.iStored);
        EXPECT_EQ(entry.eTable, c.eTable);
        EXPECT_EQ(entry.iTableType, c.iType);
        EXPECT_EQ(entry.bTimeAttack, c.bTime);
        const Unpacked u = UnpackValue(entry.iValue);
        EXPECT_EQ(u.bTime, c.bTime);
        EXPECT_EQ(u.iScore, c.iScore);
        EXPECT_EQ(u.iModel, c.uModel);
        // Starts at a value no case expects, so an Unpack that left its output untouched would
        // fail the check below.
        int64_t iScore = -1;
        EXPECT_EQ(QorLeaderboardScore::Unpack(entry.iValue, iScore), c.bTime);
        EXPECT_EQ(iScore, c.iScore);
        EXPECT_TRUE(batch.IsValid());
    }
}

// Stored values as a board hands them back: zero is a time of 0 ms; the most negative value
// reads as points without overflowing.
TEST(QorLeaderboardScore, UnpacksStoredValuesAtTheEdges)
{
    // The sign alone tells points from times, and the magnitude is then split. So -1 is points
    // with score 0 and model 1, and 31 is a time of 0 ms with model 31. INT32_MIN has the
    // magnitude 2147483648, which does not fit in 32 bits; it divides by 32 to 67108864 with model
    // 0.
    const struct {
        int64_t iStored;
        Unpacked expected;
    } cases[] = {
        {0, {true, 0, 0}},
        {31, {true, 0, 31}},
        {-1, {false, 0, 1}},
        {-804, {false, 25, 4}},
        {961, {true, 30, 1}},
        {INT32_MIN, {false, 67108864, 0}},
        {INT32_MAX, {true, 67108863, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iStored);
        const Unpacked u = UnpackValue(c.iStored);
        EXPECT_EQ(u.bTime, c.expected.bTime);
        EXPECT_EQ(u.iScore, c.expected.iScore);
        EXPECT_EQ(u.iModel, c.expected.iModel);
    }
}

// Five slots: the sixth score is refused and changes nothing; a weekly table takes type 0
// whatever it is given, with the warning; scores that cannot be stored are refused.
TEST(QorLeaderboardScoreBatch, TakesFiveScoresAndRefusesWhatItCannotStore)
{
    QorLeaderboardScoreBatch batch;
    // Fills the batch to its limit with types 0 to 4 of one rally, so each slot can be told apart
    // by its type and score afterwards.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(batch.AddScore(T::eTableSweden, i, 1000 + i, 2, true), 0);
    // A copy taken while the batch is full; the slots are compared with it after the refused sixth
    // score.
    const QorLeaderboardScoreBatch before = batch;
    {
        // The capture lives only in this block, so the count of one error belongs to the refused
        // call.
        LogCapture log;
        EXPECT_EQ(batch.AddScore(T::eTableSweden, 5, 2000, 2, true), 0x10000);
        EXPECT_EQ(log.Count(LOG_ERROR), 1u);
    }
    EXPECT_EQ(batch.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(batch.GetEntry(i).eTable, before.GetEntry(i).eTable);
        EXPECT_EQ(batch.GetEntry(i).iTableType, i);
        EXPECT_EQ(batch.GetEntry(i).iValue, before.GetEntry(i).iValue);
    }

    // Each row breaks one limit. Model 32 needs a sixth bit: 1000 * 32 + 32 equals 1001 * 32 + 0,
    // which would read back as score 1001 with model 0. Score 67108864 times 32 is 2147483648, one
    // more than a signed 32-bit value can hold. Rally types run from 0 to 6, so 7 has no board of
    // its own.
    const struct {
        const char* pWhat;
        int32_t eTable;
        int32_t iType;
        int32_t iScore;
        uint32_t uModel;
    } refused[] = {
        {"model 32 would add to the score", T::eTableFinland, 0, 1000, 32},
        {"model far out", T::eTableFinland, 0, 1000, 0xFFFFFFFFu},
        {"negative score", T::eTableFinland, 0, -5, 1},
        {"score that overflows the column", T::eTableFinland, 0, 67108864, 1},
        {"the rally count marker", T::eTableCount, 0, 1000, 1},
        {"the weekly test table", T::eWeeklyTest, 0, 1000, 1},
        {"the weekly count marker", T::eWeeklyChallengeCount, 0, 1000, 1},
        {"an empty slot's table", T::eTableUndef, 0, 1000, 1},
        {"no table at all", 300, 0, 1000, 1},
        {"a rally type past the overall", T::eTableFinland, 7, 1000, 1},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.pWhat);
        // Starting from an empty batch shows that a refusal leaves no half-written entry: the
        // count stays 0 and the first slot still names no table.
        QorLeaderboardScoreBatch empty;
        LogCapture log;
        EXPECT_EQ(empty.AddScore(c.eTable, c.iType, c.iScore, c.uModel, true), 0x10000);
        EXPECT_EQ(empty.GetCount(), 0);
        EXPECT_EQ(empty.GetEntry(0).eTable, T::eTableUndef);
        EXPECT_EQ(log.Count(LOG_ERROR), 1u);
    }
}

TEST(QorLeaderboardScoreBatch, AWeeklyScoreAlwaysGoesToTypeZeroWithAWarning)
{
    // The type is forced to 0 only for weekly tables. A weekly score already given type 0 passes
    // without the warning, and a rally keeps the type it was given.
    const struct {
        int32_t eTable;
        int32_t iType;
        int32_t iStoredType;
        bool bWarned;
    } cases[] = {
        {T::eWeeklyChallenge12, 3, 0, true},
        {T::eWeeklyChallenge59, 6, 0, true},
        {T::eWeeklyChallenge01, 0, 0, false},
        {T::eTableItaly, 3, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eTable);
        QorLeaderboardScoreBatch batch;
        LogCapture log;
        ASSERT_EQ(batch.AddScore(c.eTable, c.iType, 500, 3, false), 0);
        EXPECT_EQ(batch.GetEntry(0).iTableType, c.iStoredType);
        EXPECT_EQ(log.Contains("Trying to add a score to weekly leaderboard while using wrong table type ! Table type "
                               "set to correct value E_LB_TYPE_SS1",
                               LOG_WARNING),
                  c.bWarned);
        // The log line must name the type that was stored, not the one passed in:
        // eWeeklyChallenge12 given type 3 is logged with TableType 0.
        const std::string sAdded = std::string("Adding score to leaderboard. Table - ") +
                                   QorLeaderboardTable(c.eTable).GetName() + ", TableType - " +
                                   std::to_string(c.iStoredType) + ", Score - 500, Vehicle Model 3, Time attack mode 0";
        EXPECT_TRUE(log.Contains(sAdded)) << sAdded;
    }
}

// An empty batch and a batch holding a zero value are not posted; Clear frees every slot.
TEST(QorLeaderboardScoreBatch, ValidityAndClear)
{
    QorLeaderboardScoreBatch batch;
    {
        LogCapture log;
        EXPECT_FALSE(batch.IsValid());
        EXPECT_TRUE(log.Contains("LeaderboardScoreBatch is not valid, no scores added."));
    }
    // The batch accepts this entry, and only IsValid rejects it afterwards, so a successful
    // AddScore does not by itself mean that the batch can be posted.
    ASSERT_EQ(batch.AddScore(T::eTableMexico, 1, 0, 0, true), 0) << "a time of 0 ms with model 0 packs to 0";
    EXPECT_EQ(batch.GetEntry(0).iValue, 0);
    {
        LogCapture log;
        EXPECT_FALSE(batch.IsValid());
        EXPECT_TRUE(log.Contains("LeaderboardScoreBatch invalid. Trying to write score 0 for table eTableMexico",
                                 LOG_ERROR));
    }
    batch.Clear();
    EXPECT_EQ(batch.GetCount(), 0);
    // Checks the slots themselves and not just the count, since a stale table or value left behind
    // would not show in GetCount.
    for (const QorLeaderboardScoreBatch::Entry& entry : batch.GetEntries()) {
        EXPECT_EQ(entry.eTable, T::eTableUndef);
        EXPECT_EQ(entry.iTableType, 0);
        EXPECT_EQ(entry.iValue, 0);
    }
    // The smallest time with model 0 packs to 1 * 32 + 0 = 32, which is not zero, so the cleared
    // batch becomes valid again.
    ASSERT_EQ(batch.AddScore(T::eTableMexico, 1, 1, 0, true), 0);
    EXPECT_TRUE(batch.IsValid());
}

// Board ids and their names on the leaderboard server.
TEST(QorLeaderBoardHandler, BoardIdsAndNames)
{
    // Rally boards come first, seven to a rally: Finland type 3 is 7 * 7 + 3 = 52, and Great
    // Britain's overall ends them at 12 * 7 + 6 = 90. Weekly boards follow with one id each, from
    // 91 to 149, and ignore the type: eWeeklyChallenge09 with type 4 is 91 + 8 = 99.
    const struct {
        int32_t eTable;
        int32_t iType;
        int32_t iId;
        const char* pName;
    } cases[] = {
        {T::eTableMonteCarlo, 0, 0, "RALLY_MC_SS1"},
        {T::eTableMonteCarlo, 6, 6, "RALLY_MC_OVERALL"},
        {T::eTableSweden, 0, 7, "RALLY_SE_SS1"},
        {T::eTableSweden, 6, 13, "RALLY_SE_OVERALL"},
        {T::eTableFinland, 3, 52, "RALLY_FI_SS4"},
        {T::eTableGreatBritain, 6, 90, "RALLY_GB_OVERALL"},
        {T::eWeeklyChallenge01, 0, 91, "WEEKLY_CHALLENGE_01"},
        {T::eWeeklyChallenge09, 4, 99, "WEEKLY_CHALLENGE_09"},
        {T::eWeeklyChallenge59, 0, 149, "WEEKLY_CHALLENGE_59"},
        {T::eWeeklyChallenge59, 5, 149, "WEEKLY_CHALLENGE_59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        const int32_t iId = QorLeaderBoardHandler::GetBoardId(c.eTable, c.iType);
        EXPECT_EQ(iId, c.iId);
        // The id doubles as the index into the name table, so the order of the names has to match
        // the numbering of GetBoardId.
        EXPECT_STREQ(QorLeaderBoardHandler::s_BoardNames[iId], c.pName);
    }
    // 90 is also the id of Great Britain's overall board, so the marker cannot be recognised from
    // the id. It has to be stopped earlier, as AddScore does by refusing eTableCount.
    EXPECT_EQ(QorLeaderBoardHandler::GetBoardId(T::eTableCount, 3), 90) << "the marker is never posted";
    EXPECT_EQ(QorLeaderBoardHandler::GetBoardId(T::eWeeklyTest, 0), 150) << "past the names: no board";
}

// The handler ignores a score of 0 and refuses a car without a model, its batch unchanged.
TEST(QorLeaderBoardHandler, TheBatchTakesOnlyStorableScores)
{
    // The handler is reached through s_pInstance, which is used here only between Create and
    // Destroy.
    ASSERT_EQ(QorLeaderBoardHandler::Create(), 0);
    QorLeaderBoardHandler& boards = *QorLeaderBoardHandler::s_pInstance;
    // Returns 0, the same as a stored score, so a caller has to look at the count to know whether
    // anything was added. The batch class on its own does accept a score of 0.
    EXPECT_EQ(boards.AddScoreToBatch(0, T::eTableFinland, 0, 3, true), 0);
    EXPECT_EQ(boards.GetScoreBatch().GetCount(), 0) << "a score of 0 is no score";
    EXPECT_EQ(boards.AddScoreToBatch(1500, T::eTableFinland, 0, -1, true), 0x10000);
    EXPECT_EQ(boards.AddScoreToBatch(1500, T::eTableFinland, 0, 40, true), 0x10000);
    EXPECT_EQ(boards.GetScoreBatch().GetCount(), 0);
    // 31 is the highest model that fits in five bits, so it is taken where 40 was refused.
    EXPECT_EQ(boards.AddScoreToBatch(1500, T::eTableFinland, 0, 31, true), 0);
    ASSERT_EQ(boards.GetScoreBatch().GetCount(), 1);
    EXPECT_EQ(boards.GetScoreBatch().GetEntry(0).iValue, 1500 * 32 + 31);
    EXPECT_EQ(QorLeaderBoardHandler::Destroy(), 0);
}

// Covers the defaults of a new page, the reset of its rows, and the two static lookups for the
// empty-page text and the best-score index.
TEST(QorLeaderboardPageData, StartsAndClearsEmpty)
{
    QorLeaderboardPageData page;
    EXPECT_EQ(page.eTable, T::eTableMonteCarlo);
    EXPECT_EQ(page.iRetrieveMode, 2);
    EXPECT_EQ(page.iEmptyTextId, 1);
    for (int32_t iBest : page.aiBestScore)
        ASSERT_EQ(iBest, -1);
    // Every row field gets a value different from its cleared one, so a field that ClearRows
    // forgets shows up below.
    for (int i = 0; i < QorLeaderboardPageData::kRowCount; ++i) {
        page.asRank[i] = u"3";
        page.asScore[i] = u"1:02.345";
        page.asName[i] = u"Driver";
        page.aiScore[i] = 62345;
        page.aiCarModel[i] = 9;
        page.abLocal[i] = true;
        page.aiRank[i] = 3;
    }
    page.iLocalRank = 3;
    page.bScoresAreTimes = true;
    // Clearing the rows also resets two page-wide values, the local player's rank and the flag
    // that says the scores are times.
    page.ClearRows();
    EXPECT_EQ(page.iLocalRank, -1);
    EXPECT_FALSE(page.bScoresAreTimes);
    for (int i = 0; i < QorLeaderboardPageData::kRowCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(page.asRank[i].empty());
        EXPECT_TRUE(page.asScore[i].empty());
        EXPECT_TRUE(page.asName[i].empty());
        // An empty row holds -1 as its score because 0 is a value that a stored score can unpack
        // to; the car model and the rank go back to 0.
        EXPECT_EQ(page.aiScore[i], -1);
        EXPECT_EQ(page.aiCarModel[i], 0);
        EXPECT_FALSE(page.abLocal[i]);
        EXPECT_EQ(page.aiRank[i], 0);
    }
    // Modes 0, 1 and 2 each have their own text id, while mode 3 shares the one of mode 1.
    const struct {
        int32_t iMode;
        int32_t iText;
    } texts[] = {{0, 2457}, {1, 2458}, {2, 2459}, {3, 2458}};
    for (const auto& t : texts)
        EXPECT_EQ(QorLeaderboardPageData::EmptyTextForMode(t.iMode), t.iText) << t.iMode;
    // 517 is 73 * 7 + 6, in line with seven types for each table. The count marker lies past the
    // last table and gives -1, which a caller must check before using the result as an index.
    EXPECT_EQ(QorLeaderboardPageData::BestScoreIndex(T::eWeeklyTest, 6), 517) << "the last of 518";
    EXPECT_EQ(QorLeaderboardPageData::BestScoreIndex(T::eWeeklyChallengeCount, 0), -1);
}
