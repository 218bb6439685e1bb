/*
 * Checks how event files become events with fixed UTC times. ParseDate and FormatDate turn date
 * texts into seconds since 1970 and back; ReadFixtureEvent reads one JSON text, adds its offsets
 * to the server's start time and fills a FixtureEvent; LoadFixtureEvents does this for a folder
 * and reports refusals through a log callback. The folder tests write real files under the
 * temporary directory, load them, and delete them before checking the results.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "services/eventd/EventFixtures.h"

using namespace QorEventd;

namespace {

constexpr int64_t kBase = 1800000000; // 2027-01-15T08:00:00 UTC

TEST(EventFixtures, DatesAreUtcTextsBothWays)
{
    struct Case {
        const char* pText;
        std::optional<int64_t> expected;
    };
    // Refused rows include a time of 24:00:00, a trailing Z and the second before 1970, which
    // gives no value rather than -1. The two spellings of 9:05 must give the same number.
    const Case kCases[] = {
        {"1970-01-01T00:00:00", 0},
        {"2016-03-30T9:05:00", 1459328700}, // numbers need no leading zeros
        {"2016-03-30T09:05:00", 1459328700},
        {"2027-01-15T08:00:00", kBase},
        {"2024-02-29T23:59:59", 1709251199}, // a leap day
        {"2023-02-29T00:00:00", std::nullopt},
        {"2016-03-30 09:05:00", std::nullopt}, // no T separator
        {"2016-03-30T09:05", std::nullopt},
        {"2016-13-01T00:00:00", std::nullopt},
        {"2016-03-30T24:00:00", std::nullopt},
        {"1969-12-31T23:59:59", std::nullopt},
        {"2016-03-30T09:05:00Z", std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ParseDate(c.pText), c.expected) << c.pText;
    EXPECT_EQ(FormatDate(0), "1970-01-01T00:00:00");
    // 1459328700 was also read from "9:05" above, but it is written back with the zero: writing
    // settles on one spelling.
    EXPECT_EQ(FormatDate(1459328700), "2016-03-30T09:05:00");
    EXPECT_EQ(FormatDate(1709251199), "2024-02-29T23:59:59");
}

TEST(EventFixtures, OffsetsBecomeDatesFromTheServersStart)
{
    FixtureEvent event;
    std::string sError;
    // The start is 1800000000 - 3600 = 1799996400, or 07:00:00 on the same day; the end is one day
    // after 08:00:00. A negative offset is how a file describes an event that is already running
    // when the server starts.
    ASSERT_TRUE(ReadFixtureEvent(R"({"Kind": "Weekly", "Uid": "w-1", "Id": 7, "StartOffset": -3600,
        "EndOffset": 86400, "EventPriority": 4, "LimitedTryPerDay": true, "Country": "FI_FINLAND"})",
                                 kBase, event, sError))
        << sError;
    EXPECT_EQ(event.sKind, "Weekly");
    EXPECT_EQ(event.sUid, "w-1");
    EXPECT_EQ(event.iStart, kBase - 3600);
    EXPECT_EQ(event.iEnd, kBase + 86400);
    EXPECT_EQ(event.iPriority, 4);
    EXPECT_TRUE(event.bLimitedTryPerDay);
    // The JSON kept for replies must agree with iStart and iEnd, so the offsets are replaced by
    // date texts there.
    EXPECT_EQ(event.event["DateStart"], "2027-01-15T07:00:00");
    EXPECT_EQ(event.event["DateEnd"], "2027-01-16T08:00:00");
    EXPECT_EQ(event.event["Country"], "FI_FINLAND");
    for (const char* pGone : {"Kind", "StartOffset", "EndOffset"})
        EXPECT_FALSE(event.event.contains(pGone)) << pGone;

    // The same event object is read into again, so values of the first file must be overwritten.
    // Full dates do not depend on kBase: the start stays in 2016.
    ASSERT_TRUE(ReadFixtureEvent(R"({"Kind": "DLC", "Uid": "d", "Id": 1, "DateStart": "2016-03-30T9:05:00",
        "DateEnd": "2016-04-06T09:05:00"})",
                                 kBase, event, sError))
        << sError;
    EXPECT_EQ(event.iStart, 1459328700);
    // The date is rewritten in its padded form, not passed on as the file spelled it.
    EXPECT_EQ(event.event["DateStart"], "2016-03-30T09:05:00");
}

TEST(EventFixtures, RefusesFilesThatAreNoEvent)
{
    // Twenty nested arrays inside an otherwise good event, closed properly, so that the nesting
    // depth is the one reason to refuse it.
    std::string sDeep = R"({"Kind": "DLC", "Uid": "d", "Id": 1, "StartOffset": 0, "EndOffset": 9, "X": )";
    sDeep += std::string(20, '[') + std::string(20, ']') + "}";
    // Apart from the first, each text is a good event with one thing wrong, so a row fails if its
    // own rule is dropped. Giving both StartOffset and DateStart is refused, because the file
    // would then name two starts.
    const std::string kBad[] = {
        R"([1, 2])",
        R"({"Uid": "d", "Id": 1, "StartOffset": 0, "EndOffset": 9})",                                  // no kind
        R"({"Kind": "Monthly", "Uid": "d", "Id": 1, "StartOffset": 0, "EndOffset": 9})",
        R"({"Kind": "DLC", "Uid": "../x", "Id": 1, "StartOffset": 0, "EndOffset": 9})",
        R"({"Kind": "DLC", "Uid": "d", "Id": "1", "StartOffset": 0, "EndOffset": 9})",
        R"({"Kind": "DLC", "Uid": "d", "Id": 1, "StartOffset": 9, "EndOffset": 0})",                   // ends first
        R"({"Kind": "DLC", "Uid": "d", "Id": 1, "StartOffset": 0, "DateStart": "2016-03-30T09:05:00", "EndOffset": 9})",
        R"({"Kind": "DLC", "Uid": "d", "Id": 1, "EndOffset": 9})",                                      // no start
        R"({"Kind": "DLC", "Uid": "d", "Id": 1, "StartOffset": 0, "EndOffset": 99999999999})",
        R"({"Kind": "DLC", "Uid": "d", "Id": 1, "DateStart": "2016-03-30", "EndOffset": 9})",
        R"({"Kind": "DLC", "Uid": "d", "Id": 1, "StartOffset": 0, "EndOffset": 9, "LimitedTryPerDay": 1})",
        R"({"Kind": "DLC", "Uid": "d", "Id": 1, "StartOffset": 0, "EndOffset": 9)",                     // cut short
        sDeep,
    };
    for (const std::string& sText : kBad) {
        // A fresh event and error text for each row: an error left from the row before would
        // otherwise satisfy the check that a refusal says why.
        FixtureEvent event;
        std::string sError;
        EXPECT_FALSE(ReadFixtureEvent(sText, kBase, event, sError)) << sText;
        EXPECT_FALSE(sError.empty()) << sText;
    }
}

TEST(EventFixtures, LoadsAFolderInNameOrderAndLogsEachRefusal)
{
    // The process id keeps test runs at the same time out of each other's folder; the removal
    // below clears what an earlier run with the same id left.
    const auto dir = std::filesystem::temp_directory_path() / ("qor_eventd_fixtures_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader reads it.
    auto write = [&](const char* pName, const std::string& sText) { std::ofstream(dir / pName) << sText; };
    // b.json is written before a.json, so the order of creation cannot pass for name order.
    write("b.json", R"({"Kind": "Special", "Uid": "s-1", "Id": 2, "StartOffset": 0, "EndOffset": 60})");
    write("a.json", R"({"Kind": "Weekly", "Uid": "w-1", "Id": 1, "StartOffset": 0, "EndOffset": 60})");
    // This repeats the Uid of a.json. Files are taken in name order, so a.json keeps the Uid and
    // c.json is the one refused.
    write("c.json", R"({"Kind": "Weekly", "Uid": "w-1", "Id": 3, "StartOffset": 0, "EndOffset": 60})");
    // The padding alone is as long as the limit and the rest of the JSON takes the file over it.
    // The event is otherwise good, so its size must be the reason.
    write("d.json", "{\"Kind\": \"DLC\", \"Uid\": \"big\", \"Id\": 4, \"StartOffset\": 0, \"EndOffset\": 60, \"Pad\": \"" +
                        std::string(kMaxFixtureFile, 'x') + "\"}");
    write("e.json", "not json");
    write("notes.txt", "not an event file");
    std::string sLog;
    const auto events = LoadFixtureEvents(dir.string(), kBase, [&](const std::string& s) { sLog += s + "\n"; });
    // Deleted before the checks, because a failing ASSERT leaves the test at once and would leave
    // the folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sUid, "w-1");
    EXPECT_EQ(events[1].sUid, "s-1");
    EXPECT_NE(sLog.find("event file c.json refused"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("event file d.json refused: larger than"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("event file e.json refused"), std::string::npos) << sLog;
    // A file without the .json ending is passed over silently; it is not a refusal.
    EXPECT_EQ(sLog.find("notes.txt"), std::string::npos) << sLog;

    std::string sMissing;
    // The parent folder is already gone too. A folder that cannot be read gives an empty list and
    // a log line, not an exception.
    EXPECT_TRUE(LoadFixtureEvents((dir / "gone").string(), kBase, [&](const std::string& s) { sMissing += s; }).empty());
    EXPECT_NE(sMissing.find("cannot read the events folder"), std::string::npos);
}

// An event file that is a symbolic link (to a file outside the folder, or not) is refused and
// logged, never followed, as the pictures are.
TEST(EventFixtures, RefusesEventFilesThatAreLinks)
{
    const auto dir = std::filesystem::temp_directory_path() / ("qor_eventd_links_" + std::to_string(::getpid()));
    // The link's target lies beside the folder, not in it, so removing the folder leaves it and it
    // needs its own removal.
    const auto outside = dir.string() + "_outside.json";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The target is a good event with a Uid of its own: if the link were followed, it would load
    // as a second event.
    std::ofstream(outside) << R"({"Kind": "Weekly", "Uid": "outside", "Id": 9, "StartOffset": 0, "EndOffset": 60})";
    std::ofstream(dir / "a.json") << R"({"Kind": "Weekly", "Uid": "w-1", "Id": 1, "StartOffset": 0, "EndOffset": 60})";
    std::filesystem::create_symlink(outside, dir / "b.json");
    std::string sLog;
    const auto events = LoadFixtureEvents(dir.string(), kBase, [&](const std::string& s) { sLog += s + "\n"; });
    std::filesystem::remove_all(dir);
    std::filesystem::remove(outside);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sUid, "w-1");
    EXPECT_NE(sLog.find("event file b.json refused: it is a symbolic link"), std::string::npos) << sLog;
}

} // namespace
