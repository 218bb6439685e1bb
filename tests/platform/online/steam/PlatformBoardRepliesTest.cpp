// Readers of the platform service's leaderboard replies: good replies fill their records,
// damaged or hostile ones are refused whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/online/steam/PlatformBoardReplies.h"

namespace {

using namespace Brenmor::Platform;

// Feeds literal JSON bodies to four parsers of leaderboard replies and checks what they accept and
// what they refuse. A parser takes the body, a record to fill and an error string, and its return
// value tells whether the record may be used. The two entry texts are shared: glued together in
// rank order they make a good list, and in the wrong order or under too small a count they make a
// bad one. No service or sign-in is needed here.
const char* const kEntryA =
    R"({"user_id":"76561190000000001","name":"alice","global_rank":1,"score":61000,"details":[3,-4],"file_id":"6600000000000001"})";
const char* const kEntryB =
    R"({"user_id":"76561190000000002","name":"bob","global_rank":2,"score":62000,"details":[],"file_id":null})";

TEST(PlatformBoardReplies, EntriesAreReadWithTheirDetailsAndFiles)
{
    BoardEntriesReply reply;
    std::string sError;
    // The count and the list agree, and the ranks 1 and 2 are in order, so this body keeps the
    // rules that the refused bodies below break.
    ASSERT_TRUE(ParseBoardEntriesReply(std::string(R"({"entry_count":2,"entries":[)") + kEntryA + "," + kEntryB + "]}",
                                       reply, sError))
        << sError;
    EXPECT_EQ(reply.iEntryCount, 2);
    ASSERT_EQ(reply.entries.size(), 2u);
    // The id is above 2^53 (9007199254740992), so a trip through a double would lose its last
    // digit. The exact comparison shows that it stays an integer throughout.
    EXPECT_EQ(reply.entries[0].uUserId, 76561190000000001ull);
    EXPECT_EQ(reply.entries[0].details, (std::vector<int32_t>{3, -4}));
    EXPECT_EQ(reply.entries[0].uFileId, 6600000000000001ull);
    // A null file_id is allowed in an entry and reads as 0, which stands for no file.
    EXPECT_EQ(reply.entries[1].uFileId, 0u);
    EXPECT_EQ(reply.entries[1].iScore, 62000);
}

TEST(PlatformBoardReplies, DamagedEntriesAreRefused)
{
    const std::string sB = kEntryB;
    // Builds "[1,1,...,1]" with 65 numbers, one more than the 64 details an upload may carry. The
    // comma goes in front of every number but the first.
    const std::string sDetails65 = [] {
        std::string s = "[";
        for (int i = 0; i < 65; ++i)
            s += (i ? ",1" : "1");
        return s + "]";
    }();
    // Some values sit just past a limit: 2147483648 is one more than an int32_t can hold. Others
    // are malformed, such as the id "07" with its leading zero or a detail of 1.5.
    const std::string cases[] = {
        "",
        "[]",
        R"({"entries":[]})",                                           // no count
        R"({"entry_count":-1,"entries":[]})",
        R"({"entry_count":1})",                                        // no list
        std::string(R"({"entry_count":1,"entries":[)") + kEntryA + "," + sB + "]}", // more than the board holds
        std::string(R"({"entry_count":5,"entries":[)") + sB + "," + kEntryA + "]}", // out of rank order
        R"({"entry_count":5,"entries":[{"user_id":"7","name":"x","global_rank":6,"score":1}]})", // rank past the count
        R"({"entry_count":5,"entries":[{"user_id":"7","name":"x","global_rank":0,"score":1}]})",
        R"({"entry_count":5,"entries":[{"user_id":"07","name":"x","global_rank":1,"score":1}]})",
        R"({"entry_count":5,"entries":[{"user_id":"7","name":"x","global_rank":1,"score":2147483648}]})",
        R"({"entry_count":5,"entries":[{"user_id":"7","name":"x","global_rank":1,"score":1,"details":[1.5]}]})",
        R"({"entry_count":5,"entries":[{"user_id":"7","name":"x","global_rank":1,"score":1,"details":)" + sDetails65 +
            "}]}",
        R"({"entry_count":5,"entries":[{"user_id":"7","name":"x","global_rank":1,"score":1,"file_id":"-1"}]})",
        R"({"entry_count":5,"entries":[{"user_id":"7","name":")" + std::string(33, 'n') +
            R"(","global_rank":1,"score":1}]})",
        R"({"entry_count":5,"entries":[[[[[[[1]]]]]]]})",
    };
    for (const std::string& sBody : cases) {
        BoardEntriesReply reply;
        // No body in the list has a count of 77. A parser that stored the count before checking
        // the entries would leave 5 here for most of the bad entries, and the last check would
        // catch it.
        reply.iEntryCount = 77;
        std::string sError;
        EXPECT_FALSE(ParseBoardEntriesReply(sBody, reply, sError)) << sBody;
        EXPECT_FALSE(sError.empty()) << sBody;
        EXPECT_EQ(reply.iEntryCount, 77) << "a refused reply leaves the record as it was";
    }
    // 101 entries: more than one page
    std::string sBody = R"({"entry_count":1000,"entries":[)";
    // Ranks rise from 1 to 101 and stay below the count of 1000, so neither the order rule nor the
    // rank rule can be the cause of the refusal.
    for (int i = 1; i <= 101; ++i)
        sBody += std::string(i > 1 ? "," : "") + R"({"user_id":"7","name":"x","global_rank":)" + std::to_string(i) +
                 R"(,"score":1})";
    sBody += "]}";
    BoardEntriesReply reply;
    std::string sError;
    EXPECT_FALSE(ParseBoardEntriesReply(sBody, reply, sError));
}

TEST(PlatformBoardReplies, BoardsUploadsAndFiles)
{
    BoardReply board;
    std::string sError;
    ASSERT_TRUE(ParseBoardReply(
        R"({"leaderboard_id":"2300000000000001","name":"Stage_01","entry_count":3,"sort":"ascending","display":"time_milliseconds"})",
        board, sError))
        << sError;
    EXPECT_EQ(board.uBoardId, 2300000000000001ull);
    EXPECT_TRUE(board.bAscending);
    // The display word is turned into a number; "time_milliseconds" gives 3, the value Steam's
    // display type enum has for it.
    EXPECT_EQ(board.iDisplay, 3);
    // The fourth body has the right id but as a bare number: ids must come as strings. The others
    // have a slash in the name, an unknown sort, an unknown display and a negative count.
    for (const char* pBad : {
             R"({"leaderboard_id":"2300000000000001","name":"a/b","entry_count":3,"sort":"ascending","display":"numeric"})",
             R"({"leaderboard_id":"2300000000000001","name":"S","entry_count":3,"sort":"sideways","display":"numeric"})",
             R"({"leaderboard_id":"2300000000000001","name":"S","entry_count":3,"sort":"ascending","display":"hours"})",
             R"({"leaderboard_id":2300000000000001,"name":"S","entry_count":3,"sort":"ascending","display":"numeric"})",
             R"({"leaderboard_id":"2300000000000001","name":"S","entry_count":-3,"sort":"ascending","display":"numeric"})",
         })
        EXPECT_FALSE(ParseBoardReply(pBad, board, sError)) << pBad;

    ScoreUploadReply upload;
    ASSERT_TRUE(ParseScoreUploadReply(R"({"changed":true,"global_rank_new":4,"global_rank_previous":0})", upload, sError));
    EXPECT_TRUE(upload.bChanged);
    EXPECT_EQ(upload.iRankNew, 4);
    // The flag must be a JSON boolean, so 1 does not count as true. A new rank starts at 1, while
    // a previous rank may be 0 but not negative. 4294967296 is 2^32 and would become 0 if cut to
    // 32 bits.
    for (const char* pBad : {R"({"changed":1,"global_rank_new":4,"global_rank_previous":0})",
                             R"({"changed":true,"global_rank_new":0,"global_rank_previous":0})",
                             R"({"changed":true,"global_rank_new":4,"global_rank_previous":-1})",
                             R"({"changed":true,"global_rank_new":4294967296,"global_rank_previous":0})"})
        EXPECT_FALSE(ParseScoreUploadReply(pBad, upload, sError)) << pBad;

    uint64_t uFileId = 0;
    ASSERT_TRUE(ParseBoardFileReply(R"({"file_id":"6600000000000002"})", uFileId, sError));
    EXPECT_EQ(uFileId, 6600000000000002ull);
    // Unlike in an entry, null is refused here, because this reply has nothing to tell but the
    // file's id. 18446744073709551616 is 2^64, one past uint64_t, and would wrap to 0.
    for (const char* pBad : {R"({"file_id":null})", R"({"file_id":"+1"})", R"({"file_id":"18446744073709551616"})"})
        EXPECT_FALSE(ParseBoardFileReply(pBad, uFileId, sError)) << pBad;
}

} // namespace
