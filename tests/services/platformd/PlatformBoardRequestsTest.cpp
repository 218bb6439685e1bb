/*
 * Checks the rules a leaderboard request must meet: the form of a board name, the JSON body of a
 * score upload and the query for a stretch of entries. The tests hand text straight to the
 * readers, with no server started, and compare the verdict and, for accepted input, the fields
 * filled in. Both request readers return a bool, fill a request passed by reference and put the
 * reason for a refusal in an error string. The tables sit on the limits, with the last accepted
 * value near the first refused one.
 */
#include <string>

#include <gtest/gtest.h>

#include "services/platformd/PlatformBoardRequests.h"

using namespace QorPlatformd;

namespace {

TEST(PlatformBoardRequests, BoardNamesAreLettersDigitsAndUnderscoresUpTo128)
{
    // The embedded NUL needs the explicit length 3: built from the bare literal, the string would
    // stop at "a", which is a valid name.
    const std::pair<std::string, bool> cases[] = {
        {"Stage_01", true},   {std::string(128, 'a'), true}, {std::string(129, 'a'), false}, {"", false},
        {"a-b", false},       {"a b", false},                {"x'; DROP TABLE boards;--", false},
        {"caf\xc3\xa9", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& [sName, bValid] : cases)
        EXPECT_EQ(IsBoardName(sName), bValid) << sName;
}

TEST(PlatformBoardRequests, ScoreUploadsHoldTo32BitValuesAndTheirMethods)
{
    // The expected fields are compared only when bValid is true, so refused rows carry zeros as
    // filler.
    struct Case {
        std::string sBody;
        bool bValid;
        int32_t iScore;
        bool bForce;
        size_t uDetails;
    };
    // A score one past either 32-bit limit is refused, not wrapped or clamped, and the same limit
    // holds inside details. With no method given, bForce stays false, as with keep_best.
    const Case cases[] = {
        {R"({"score": 61234})", true, 61234, false, 0},
        {R"({"score": -2147483648, "method": "force_update"})", true, INT32_MIN, true, 0},
        {R"({"score": 2147483647, "method": "keep_best", "details": [1, -1]})", true, INT32_MAX, false, 2},
        {R"({"score": 2147483648})", false, 0, false, 0},
        {R"({"score": -2147483649})", false, 0, false, 0},
        {R"({"score": 1.5})", false, 0, false, 0},
        {R"({"score": "7"})", false, 0, false, 0},
        {R"({"method": "keep_best"})", false, 0, false, 0},
        {R"({"score": 1, "method": "KEEP_BEST"})", false, 0, false, 0},
        {R"({"score": 1, "details": [1, 2147483648]})", false, 0, false, 0},
        {R"({"score": 1, "details": {"a": 1}})", false, 0, false, 0},
        {R"({"score": 1, "user_id": 76561190000000001})", false, 0, false, 0},
        {R"({"score": 1)", false, 0, false, 0},
        {"[1]", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        ScoreUploadRequest r;
        std::string sError;
        // A mismatch ends the test here, because the field checks below mean nothing if the
        // verdict is wrong.
        ASSERT_EQ(ReadScoreUpload(c.sBody, r, sError), c.bValid) << c.sBody;
        if (!c.bValid) {
            EXPECT_FALSE(sError.empty()) << c.sBody;
            continue;
        }
        EXPECT_EQ(r.iScore, c.iScore) << c.sBody;
        EXPECT_EQ(r.bForce, c.bForce) << c.sBody;
        EXPECT_EQ(r.details.size(), c.uDetails) << c.sBody;
    }
    // Starts with one detail and gains 63 in the loop. The closing brackets are added in each
    // call, so the same open text serves for 64 and for 65.
    std::string sDetails = R"({"score": 1, "details": [0)";
    for (int i = 1; i < 64; ++i)
        sDetails += ",0";
    ScoreUploadRequest r;
    std::string sError;
    EXPECT_TRUE(ReadScoreUpload(sDetails + "]}", r, sError)); // 64 details
    EXPECT_FALSE(ReadScoreUpload(sDetails + ",0]}", r, sError)); // 65
}

TEST(PlatformBoardRequests, EntryQueriesKeepTheirRangesWithinBounds)
{
    struct Case {
        std::string sRange, sStart, sEnd;
        bool bValid;
        EntryRange range;
        int64_t iStart, iEnd;
    };
    // Both ends are inclusive: 11 to 110 is 100 entries and passes, 1 to 101 is 101 and does not.
    // Left empty, the ends default to ten entries, 1 to 10, or -4 to 5 around the user.
    const Case cases[] = {
        {"", "", "", true, EntryRange::Global, 1, 10},
        {"global", "11", "110", true, EntryRange::Global, 11, 110},
        {"global", "1", "101", false, {}, 0, 0},
        {"global", "0", "5", false, {}, 0, 0},
        {"global", "-3", "5", false, {}, 0, 0},
        {"global", "5", "4", false, {}, 0, 0},
        {"global", "+1", "5", false, {}, 0, 0},
        {"global", " 1", "5", false, {}, 0, 0},
        {"global", "1x", "5", false, {}, 0, 0},
        {"global", "99999999999999999999", "5", false, {}, 0, 0},
        {"global", "2147483647", "2147483647", true, EntryRange::Global, 2147483647, 2147483647},
        {"global", "2147483648", "2147483648", false, {}, 0, 0},
        {"around_user", "", "", true, EntryRange::AroundUser, -4, 5},
        {"around_user", "-100", "-1", true, EntryRange::AroundUser, -100, -1},
        {"around_user", "-101", "0", false, {}, 0, 0},
        {"around_user", "-50", "50", false, {}, 0, 0}, // 101 entries
        {"friends", "", "", true, EntryRange::Friends, 1, 10},
        {"Friends", "", "", false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        EntryQuery q;
        std::string sError;
        // The false flag says no user list was given. With true, the same empty list is refused,
        // as the next test shows.
        ASSERT_EQ(ReadEntryQuery(c.sRange, c.sStart, c.sEnd, "", false, q, sError), c.bValid)
            << c.sRange << " " << c.sStart << " " << c.sEnd;
        if (c.bValid) {
            EXPECT_EQ(q.range, c.range) << c.sRange;
            EXPECT_EQ(q.iStart, c.iStart) << c.sRange << " " << c.sStart;
            EXPECT_EQ(q.iEnd, c.iEnd) << c.sRange << " " << c.sEnd;
        }
    }
}

TEST(PlatformBoardRequests, UserListsAreIdsOnceEachUpTo100)
{
    EntryQuery q;
    std::string sError;
    ASSERT_TRUE(ReadEntryQuery("", "", "", "76561190000000003,76561190000000001,76561190000000003", true, q, sError));
    EXPECT_EQ(q.range, EntryRange::Users);
    // Each id becomes its distance from 76561190000000000, so the list gives 3, 1, 3. The second 3
    // is dropped and the order of first appearance stays.
    EXPECT_EQ(q.users, (std::vector<int64_t>{3, 1}));
    for (const char* pBad : {"", ",", "76561190000000001,", "1", "076561190000000001", "76561190000000001;x", "-76561190000000001"})
        EXPECT_FALSE(ReadEntryQuery("", "", "", pBad, true, q, sError)) << pBad;
    // A user list cannot be combined with a named range.
    EXPECT_FALSE(ReadEntryQuery("global", "", "", "76561190000000001", true, q, sError));
    std::string sList;
    for (int i = 1; i <= 100; ++i)
        sList += (i > 1 ? "," : "") + std::to_string(76561190000000000LL + i);
    EXPECT_TRUE(ReadEntryQuery("", "", "", sList, true, q, sError));
    EXPECT_EQ(q.users.size(), 100u);
    EXPECT_TRUE(ReadEntryQuery("", "", "", sList + ",76561190000000100", true, q, sError)); // a repeat is no 101st
    EXPECT_FALSE(ReadEntryQuery("", "", "", sList + ",76561190000000101", true, q, sError));
}

} // namespace
