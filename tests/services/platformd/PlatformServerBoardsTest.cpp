/*
 * Runs the leaderboard routes of the platform service against a live server: finding boards,
 * uploading scores, reading entries by range or user, and attaching files. Boards are made
 * directly on the server object through m_pServer, because the find route answers 404 for a board
 * that does not exist, even when asked to create it. From there a test goes through Call with a
 * player's ticket, and listings are reduced to Rows so that name, rank and score are compared in
 * one step. A score has to be uploaded before a rank can be read or a file attached, since both
 * belong to an entry.
 */
#include <thread>
#include <vector>

#include "PlatformdFixture.h"

namespace {

using Rows = std::vector<std::tuple<std::string, int, int>>; // (name, rank, score) of each entry

// The helpers hand back the reply unchecked, apart from MakeBoard, so a set-up upload that goes
// wrong shows up in a later listing and not where it happened.
class Boards : public PlatformdFixture {
protected:
    // Boards are the operator's: made in process, then found by the players.
    std::string MakeBoard(const PlatformdPlayer& who, const std::string& sName, const std::string& sSort)
    {
        // Compared with the exact word: other text, a misspelling included, gives a descending
        // board without complaint.
        const std::string sId = m_pServer->MakeBoard(sName, sSort == "ascending");
        // Finding the board again over the route proves that the id players are given is the one
        // the server returned in process.
        const PlatformdReply reply = Call("POST", "/v1/leaderboards/find", who.sTicket, nlohmann::json{{"name", sName}});
        EXPECT_EQ(reply.iStatus, 200) << reply.sBody;
        // The reply is const, so looking up a key in a body that is not a JSON object would throw.
        // The null value makes the comparison fail instead, and the test can go on.
        EXPECT_EQ(reply.json.is_object() ? reply.json["leaderboard_id"] : nlohmann::json(), sId);
        // An empty id stands for failure, as it does for the server's own MakeBoard, so a caller
        // can assert on it.
        return reply.iStatus == 200 ? reply.json["leaderboard_id"].get<std::string>() : "";
    }
    // Leaving sMethod out sends keep_best, under which a worse or equal score leaves the entry
    // alone. A test that must overwrite has to pass force_update.
    PlatformdReply Upload(const PlatformdPlayer& who, const std::string& sBoard, int iScore,
                          const std::string& sMethod = "keep_best")
    {
        return Call("POST", "/v1/leaderboards/" + sBoard + "/scores", who.sTicket,
                    nlohmann::json{{"score", iScore}, {"method", sMethod}});
    }
    // sQuery goes into the URL as written, so a caller escapes what needs it, as the case with
    // %2B1 does.
    PlatformdReply Entries(const PlatformdPlayer& who, const std::string& sBoard, const std::string& sQuery)
    {
        return Call("GET", "/v1/leaderboards/" + sBoard + "/entries?" + sQuery, who.sTicket);
    }
    // Keeps the order of the reply, so comparing two Rows checks the sorting as well as the
    // values. A body that is not a JSON object gives no rows rather than an exception.
    static Rows RowsOf(const PlatformdReply& reply)
    {
        Rows rows;
        if (reply.json.is_object())
            for (const auto& e : reply.json["entries"])
                rows.emplace_back(e["name"], e["global_rank"], e["score"]);
        return rows;
    }
    // Signs players in by index, so players[i] is named "p" plus i. The tests rely on this to work
    // out the name that belongs to a rank.
    std::vector<PlatformdPlayer> Players(int iCount)
    {
        std::vector<PlatformdPlayer> players;
        for (int i = 0; i < iCount; ++i)
            players.push_back(SignIn("p" + std::to_string(i)));
        return players;
    }
};

TEST_F(Boards, PlayersFindBoardsButNeverMakeThem)
{
    const PlatformdPlayer alice = SignIn("alice");
    // asking to create is no way round it: nothing is made, the 256 places stay the operator's
    for (const nlohmann::json& body : {nlohmann::json{{"name", "Stage_01"}},
                                       nlohmann::json{{"name", "Stage_01"}, {"create", true}, {"sort", "descending"}}}) {
        const PlatformdReply reply = Call("POST", "/v1/leaderboards/find", alice.sTicket, body);
        EXPECT_EQ(reply.iStatus, 404) << body.dump();
        EXPECT_EQ(reply.Error(), "not_found");
    }
    // Ascending, with display 2, which reads back as time_milliseconds below. The two 404 replies
    // above come before this line on purpose: from here on the name exists.
    const std::string sMade = m_pServer->MakeBoard("Stage_01", true, 2);
    // The server reports a refusal by an empty id, and the finds below would then fail for the
    // wrong reason.
    ASSERT_FALSE(sMade.empty());
    PlatformdReply reply = Call("POST", "/v1/leaderboards/find", alice.sTicket, nlohmann::json{{"name", "Stage_01"}});
    ASSERT_EQ(reply.iStatus, 200) << reply.sBody;
    EXPECT_EQ(reply.json["leaderboard_id"], sMade);
    EXPECT_EQ(reply.json["name"], "Stage_01");
    EXPECT_EQ(reply.json["sort"], "ascending");
    EXPECT_EQ(reply.json["display"], "time_milliseconds");
    EXPECT_EQ(reply.json["entry_count"], 0);
    // a later find, even one asking to create with another order, gives the same board unchanged
    const PlatformdReply again = Call("POST", "/v1/leaderboards/find", alice.sTicket,
                                      nlohmann::json{{"name", "Stage_01"}, {"create", true}, {"sort", "descending"}});
    // The equal id shows that no second board was made under the name, and the sort below shows
    // that the requested descending order was not applied to the first.
    EXPECT_EQ(again.json["leaderboard_id"], reply.json["leaderboard_id"]);
    EXPECT_EQ(again.json["sort"], "ascending");
    // An empty ticket is turned away with 401 although the board exists, so finding needs a
    // signed-in player.
    EXPECT_EQ(Call("POST", "/v1/leaderboards/find", "", nlohmann::json{{"name", "Stage_01"}}).iStatus, 401);
}

TEST_F(Boards, RanksFollowTheBoardsOrderAndEarlierUploadsWinTies)
{
    const PlatformdPlayer anna = SignIn("anna"), ben = SignIn("ben"), cara = SignIn("cara"), dan = SignIn("dan");
    struct Case {
        std::string sSort;
        Rows expected;
    };
    // Both cases use the same uploads: anna 100, ben 50, cara 300, dan 100. Ascending puts ben's
    // 50 first, descending cara's 300. The tie does not turn round with the order: anna stays
    // ahead of dan in both, because she uploaded first.
    const Case cases[] = {
        {"ascending", {{"ben", 1, 50}, {"anna", 2, 100}, {"dan", 3, 100}, {"cara", 4, 300}}},
        {"descending", {{"cara", 1, 300}, {"anna", 2, 100}, {"dan", 3, 100}, {"ben", 4, 50}}},
    };
    for (const Case& c : cases) {
        // The order is part of the name, so the second case gets a board of its own and not the
        // entries of the first.
        const std::string sBoard = MakeBoard(anna, "Board_" + c.sSort, c.sSort);
        // The rank in the reply is the one at that moment. Alone on the board anna is 1; ben later
        // pushes her to 2 when ascending, cara when descending.
        EXPECT_EQ(Upload(anna, sBoard, 100).json["global_rank_new"], 1) << c.sSort;
        Upload(ben, sBoard, 50);
        Upload(cara, sBoard, 300);
        // the same score as anna, later: behind her, both in the reply and in the listing
        EXPECT_EQ(Upload(dan, sBoard, 100).json["global_rank_new"], 3) << c.sSort;
        const PlatformdReply reply = Entries(anna, sBoard, "range=global&start=1&end=10");
        // Fatal, because the lines below index into the reply and need its entries.
        ASSERT_EQ(reply.iStatus, 200) << reply.sBody;
        EXPECT_EQ(reply.json["entry_count"], 4) << c.sSort;
        EXPECT_EQ(RowsOf(reply), c.expected) << c.sSort;
        // start and end are ranks counted from 1 with both ends included: 2 to 3 gives the second
        // and third rows, which are expected[1] and expected[2].
        EXPECT_EQ(RowsOf(Entries(anna, sBoard, "range=global&start=2&end=3")),
                  (Rows{c.expected[1], c.expected[2]})) << c.sSort;
        const nlohmann::json first = reply.json["entries"][0];
        EXPECT_TRUE(first["user_id"].is_string());
        // The uploads sent no details and no file was attached. The fields are still there, as an
        // empty array and a null, so a reader need not test for a missing key.
        EXPECT_EQ(first["details"], nlohmann::json::array());
        EXPECT_TRUE(first["file_id"].is_null());
    }
}

TEST_F(Boards, KeepBestIgnoresAWorseScoreAndForceUpdateReplacesIt)
{
    const PlatformdPlayer anna = SignIn("anna"), ben = SignIn("ben");
    const std::string sBoard = MakeBoard(anna, "Stage_Times", "ascending");
    // This score is the mark that anna crosses: at 70000 she is behind it on an ascending board,
    // at 50000 ahead, and at 90000 behind again.
    Upload(ben, sBoard, 60000);
    struct Case {
        int iScore;
        const char* pMethod;
        bool bChanged;
        int iRankNew;
        // 0 means that the user had no entry before the call, as real ranks start at 1.
        int iRankPrevious;
        // The score stored after the call, which differs from iScore where the upload is ignored:
        // 80000 is sent and 70000 stays.
        int iKept;
    };
    // The cases share one board and each starts from the score the one before it left, so they
    // cannot be reordered or removed singly.
    const Case cases[] = {
        {70000, "keep_best", true, 2, 0, 70000},      // a first entry is always written
        {80000, "keep_best", false, 2, 2, 70000},     // worse on an ascending board: nothing changes
        {70000, "keep_best", false, 2, 2, 70000},     // equal is not better
        {50000, "keep_best", true, 1, 2, 50000},      // better: taken, and ahead of ben now
        {90000, "force_update", true, 2, 1, 90000},   // forced: taken although worse
    };
    for (const Case& c : cases) {
        const PlatformdReply reply = Upload(anna, sBoard, c.iScore, c.pMethod);
        ASSERT_EQ(reply.iStatus, 200) << reply.sBody;
        // Compares the whole object, so an added or missing field fails as well as a wrong value.
        EXPECT_EQ(reply.json, (nlohmann::json{{"changed", c.bChanged}, {"global_rank_new", c.iRankNew},
                                              {"global_rank_previous", c.iRankPrevious}}))
            << c.iScore << " " << c.pMethod;
        // The upload reply carries no score, so the stored one has to be read back. An ignored
        // upload must leave it as it was.
        EXPECT_EQ(Entries(anna, sBoard, "users=" + anna.sId).json["entries"][0]["score"], c.iKept) << c.iScore;
    }
    // details travel with the score they came with
    Call("POST", "/v1/leaderboards/" + sBoard + "/scores", anna.sTicket,
         nlohmann::json{{"score", 1000}, {"details", {7, -3, 2147483647}}});
    // The upload named no method, but 1000 beats the stored 90000 on an ascending board, so its
    // details are taken. The values cover a negative number and the largest signed 32-bit one, in
    // the order sent.
    EXPECT_EQ(Entries(anna, sBoard, "users=" + anna.sId).json["entries"][0]["details"], (nlohmann::json{7, -3, 2147483647}));
}

TEST_F(Boards, AroundUserWindowsStayWithinTheBoard)
{
    // Twelve entries are two more than the default window of ten, so the window has to move at
    // either end but never needs to shrink.
    const std::vector<PlatformdPlayer> players = Players(12);
    const std::string sBoard = MakeBoard(players[0], "Around", "descending");
    for (int i = 0; i < 12; ++i)
        Upload(players[i], sBoard, 1000 - i); // p0 ranks 1 ... p11 ranks 12
    // iPlayer is the one who asks and so the centre of the window. The two ranks are inclusive.
    struct Case {
        int iPlayer;
        std::string sQuery;
        int iFirstRank;
        int iLastRank;
    };
    // p5 ranks 6, so -2 to 2 gives 4 to 8. For p0 at rank 1, -4 to 5 would be ranks -3 to 6, and
    // the window slides by four to 1 to 10. For p11 at rank 12 it would be 8 to 17, and slides
    // back by five to 3 to 12. The width of ten is kept in both.
    const Case cases[] = {
        {5, "range=around_user&start=-2&end=2", 4, 8},
        {0, "range=around_user&start=-4&end=5", 1, 10},  // first rank: the window moves down
        {11, "range=around_user&start=-4&end=5", 3, 12}, // last rank: the window moves up
        {5, "range=around_user", 2, 11},                 // -4 to 5 unless said
        {5, "range=around_user&start=0&end=0", 6, 6},
    };
    for (const Case& c : cases) {
        const Rows rows = RowsOf(Entries(players[c.iPlayer], sBoard, c.sQuery));
        // Checked before the loop, which runs over the rows received and would pass on a listing
        // cut short. Ranks 4 to 8 must give 8 - 4 + 1 = 5 rows.
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.iLastRank - c.iFirstRank + 1)) << c.sQuery << " p" << c.iPlayer;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int iRank = c.iFirstRank + static_cast<int>(i);
            // Rank and player index differ by one: rank 4 is p3, who uploaded 1000 - 3 = 997, the
            // same as 1000 - 4 + 1.
            EXPECT_EQ(rows[i], std::make_tuple("p" + std::to_string(iRank - 1), iRank, 1000 - iRank + 1)) << c.sQuery;
        }
    }
    // a user without an entry has nothing around it; a small board gives what it has
    const PlatformdPlayer zoe = SignIn("zoe");
    EXPECT_TRUE(RowsOf(Entries(zoe, sBoard, "range=around_user")).empty());
    const std::string sSmall = MakeBoard(zoe, "Small", "descending");
    Upload(zoe, sSmall, 5);
    Upload(players[0], sSmall, 9);
    // Ten places are asked for and the board has two entries, so sliding cannot fill the window
    // and both come back. zoe uploaded first but ranks second, as 9 beats 5 on a descending board.
    EXPECT_EQ(RowsOf(Entries(zoe, sSmall, "range=around_user&start=-4&end=5")), (Rows{{"p0", 1, 9}, {"zoe", 2, 5}}));
}

TEST_F(Boards, GivenUsersAndFriendsReadTheirEntriesInRankOrder)
{
    const std::vector<PlatformdPlayer> p = Players(4);
    const std::string sBoard = MakeBoard(p[0], "Given", "descending");
    for (int i = 0; i < 3; ++i)
        Upload(p[i], sBoard, 10 * (i + 1)); // p2 30, p1 20, p0 10; p3 has no entry
    // The list is out of rank order, names p0 twice and includes p3, who has no entry. The reply
    // has one row for p0 and none for p3, and it keeps the ranks of the whole board: p0 is 3, not
    // 2.
    EXPECT_EQ(RowsOf(Entries(p[0], sBoard, "users=" + p[0].sId + "," + p[3].sId + "," + p[2].sId + "," + p[0].sId)),
              (Rows{{"p2", 1, 30}, {"p0", 3, 10}}));
    // the service keeps no friends list: a friends read is the caller's own entry
    const PlatformdReply friends = Entries(p[1], sBoard, "range=friends");
    EXPECT_EQ(RowsOf(friends), (Rows{{"p1", 2, 20}}));
    // The count is of the whole board, not of the rows returned, which here is one.
    EXPECT_EQ(friends.json["entry_count"], 3);
    EXPECT_TRUE(RowsOf(Entries(p[3], sBoard, "range=friends")).empty());
}

TEST_F(Boards, AnAttachedFileRoundTripsWithinTheQuotaAndSizeCap)
{
    QorPlatformd::ServerOptions options;
    // A quota this small lets the sums below be followed byte by byte.
    options.uQuota = 1000;
    StartServer(options);
    const PlatformdPlayer anna = SignIn("anna"), ben = SignIn("ben");
    const std::string sBoard = MakeBoard(anna, "Ghosts", "ascending");
    // "me" stands for the caller's own entry. The last part of this test names the user by id
    // instead, and reaches the caller's entry as well.
    const std::string sPath = "/v1/leaderboards/" + sBoard + "/entries/me/file";
    // no entry yet: nothing to attach to
    EXPECT_EQ(Call("PUT", sPath, anna.sTicket, "ghost", "application/octet-stream").iStatus, 404);
    Upload(anna, sBoard, 61000);
    // The length has to be given, since the bytes begin with a zero, where a C string would end.
    // It counts three control bytes and five letters. The g is not a hexadecimal digit, so the
    // \xff escape stops before it.
    const std::string sGhost("\0\x01\xffghost", 8);
    const PlatformdReply put = Call("PUT", sPath, anna.sTicket, sGhost, "application/octet-stream");
    ASSERT_EQ(put.iStatus, 200) << put.sBody;
    const std::string sFile = put.json["file_id"];
    // Read by ben, so the file id that anna received is visible to other players in the listing.
    EXPECT_EQ(Entries(ben, sBoard, "range=global").json["entries"][0]["file_id"], sFile);
    const PlatformdReply got = Call("GET", "/v1/leaderboard-files/" + sFile, ben.sTicket); // others read it
    EXPECT_EQ(got.iStatus, 200);
    EXPECT_EQ(got.sBody, sGhost);
    // 1000 - 8 = 992: the attached bytes are charged to the user who uploaded them.
    EXPECT_EQ(Call("GET", "/v1/users/" + anna.sId + "/quota", anna.sTicket).json["available"], 992);

    // the file counts against the remote-file quota, and remote files against it
    EXPECT_EQ(Call("PUT", "/v1/users/" + anna.sId + "/files/a.sav", anna.sTicket, std::string(993, 's'),
                   "application/octet-stream").Error(), "quota");
    // Uses 908 bytes together with the ghost, which leaves 92.
    EXPECT_EQ(Call("PUT", "/v1/users/" + anna.sId + "/files/a.sav", anna.sTicket, std::string(900, 's'),
                   "application/octet-stream").iStatus, 200);
    // The ghost being replaced gives back its 8 bytes, so 1000 - 900 = 100 bytes are open to the
    // new one. 101 is refused and 100 is accepted below.
    EXPECT_EQ(Call("PUT", sPath, anna.sTicket, std::string(101, 'g'), "application/octet-stream").Error(), "quota");
    // a new file replaces the entry's old one, which stops counting and goes away
    const PlatformdReply replaced = Call("PUT", sPath, anna.sTicket, std::string(100, 'g'), "application/octet-stream");
    ASSERT_EQ(replaced.iStatus, 200) << replaced.sBody;
    // A replacement gets a new id, so an id a player already holds never starts to return other
    // bytes.
    EXPECT_NE(replaced.json["file_id"], sFile);
    EXPECT_EQ(Call("GET", "/v1/leaderboard-files/" + sFile, ben.sTicket).iStatus, 404);

    // over one mebibyte is too large whatever the quota
    options.uQuota = 4u << 20;
    // The quota is now 4 MiB, well above the upload, so the refusal below must come from the size
    // cap and say too_large, not quota.
    StartServer(options);
    const PlatformdPlayer cara = SignIn("cara");
    const std::string sBig = MakeBoard(cara, "Big", "ascending");
    Upload(cara, sBig, 1);
    const std::string sBigPath = "/v1/leaderboards/" + sBig + "/entries/" + cara.sId + "/file";
    // 1048576 bytes exactly are accepted and one more is not, so the cap itself is an allowed
    // size.
    EXPECT_EQ(Call("PUT", sBigPath, cara.sTicket, std::string(1024 * 1024, 'b'), "application/octet-stream").iStatus, 200);
    EXPECT_EQ(Call("PUT", sBigPath, cara.sTicket, std::string(1024 * 1024 + 1, 'b'), "application/octet-stream").Error(),
              "too_large");
}

TEST_F(Boards, NobodyWritesAnotherUsersEntryOrFile)
{
    const PlatformdPlayer anna = SignIn("anna"), ben = SignIn("ben");
    const std::string sBoard = MakeBoard(anna, "Mine", "descending");
    Upload(anna, sBoard, 500);
    // ben's ticket is valid; what is refused is the path, which names anna's entry.
    const PlatformdReply file = Call("PUT", "/v1/leaderboards/" + sBoard + "/entries/" + anna.sId + "/file", ben.sTicket,
                                     "forged", "application/octet-stream");
    EXPECT_EQ(file.iStatus, 403);
    EXPECT_EQ(file.Error(), "forbidden");
    // A user_id in the body that names someone else is answered with 403. If it were ignored
    // instead, the score would be written as ben's own.
    const PlatformdReply score = Call("POST", "/v1/leaderboards/" + sBoard + "/scores", ben.sTicket,
                                      nlohmann::json{{"score", 1}, {"method", "force_update"}, {"user_id", anna.sId}});
    EXPECT_EQ(score.iStatus, 403);
    const nlohmann::json entries = Entries(anna, sBoard, "range=global").json["entries"];
    // One entry means that neither anna's was touched nor one made for ben by the refused upload.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["score"], 500);
    EXPECT_TRUE(entries[0]["file_id"].is_null());
}

TEST_F(Boards, BadIdsNamesAndRangesAreRefused)
{
    const PlatformdPlayer anna = SignIn("anna");
    const std::string sBoard = MakeBoard(anna, "Stage", "descending");
    // body stays null for the GET cases, which are sent without one.
    struct Case {
        std::string sMethod, sPath;
        nlohmann::json body;
        int iStatus;
    };
    const std::string b = "/v1/leaderboards/" + sBoard;
    // 400 is for a request that is malformed, 404 for a well-formed id that names nothing, so an
    // id with a leading 0 gets 400 and 2300000000999999 gets 404. Limits are passed by one step:
    // 2147483648 is one above the largest signed 32-bit number, and ranks 1 to 101 are one more
    // than 1 to 100, the single case that succeeds. %2B1 decodes to +1, and a sign is not accepted
    // there. Naming both a range and users is refused too.
    const Case cases[] = {
        {"POST", "/v1/leaderboards/find", {{"name", ""}}, 400},
        {"POST", "/v1/leaderboards/find", {{"name", std::string(129, 'a')}, {"create", true}}, 400},
        {"POST", "/v1/leaderboards/find", {{"name", "a-b"}, {"create", true}}, 400},
        {"POST", "/v1/leaderboards/find", {{"name", "a'; DROP TABLE boards;--"}, {"create", true}}, 400},
        {"POST", "/v1/leaderboards/find", {{"name", "ok"}, {"sort", "sideways"}}, 400},
        {"POST", b + "/scores", {{"score", 2147483648LL}}, 400},
        {"POST", b + "/scores", {{"score", "12"}}, 400},
        {"POST", b + "/scores", {{"score", 1}, {"method", "best"}}, 400},
        {"POST", b + "/scores", {{"score", 1}, {"details", std::vector<int>(65, 0)}}, 400},
        {"POST", "/v1/leaderboards/0" + sBoard + "/scores", {{"score", 1}}, 400},
        {"POST", "/v1/leaderboards/-1/scores", {{"score", 1}}, 400},
        {"POST", "/v1/leaderboards/2300000000999999/scores", {{"score", 1}}, 404},
        {"GET", b + "/entries?range=global&start=0&end=5", nullptr, 400},
        {"GET", b + "/entries?range=global&start=5&end=4", nullptr, 400},
        {"GET", b + "/entries?range=global&start=1&end=101", nullptr, 400},
        {"GET", b + "/entries?range=global&start=1&end=100", nullptr, 200},
        {"GET", b + "/entries?range=global&start=%2B1&end=2", nullptr, 400},
        {"GET", b + "/entries?range=around_user&start=-101&end=0", nullptr, 400},
        {"GET", b + "/entries?range=sideways", nullptr, 400},
        {"GET", b + "/entries?users=", nullptr, 400},
        {"GET", b + "/entries?users=12,x", nullptr, 400},
        {"GET", b + "/entries?range=global&users=" + anna.sId, nullptr, 400},
        {"GET", "/v1/leaderboard-files/abc", nullptr, 400},
        {"GET", "/v1/leaderboard-files/6600000000000001", nullptr, 404},
    };
    for (const Case& c : cases) {
        // A GET goes through the call without a body, so the null of its case is not sent as JSON.
        const PlatformdReply reply = c.sMethod == "GET" ? Call("GET", c.sPath, anna.sTicket) : Call(c.sMethod, c.sPath, anna.sTicket, c.body);
        EXPECT_EQ(reply.iStatus, c.iStatus) << c.sMethod << " " << c.sPath << " " << c.body.dump() << " " << reply.sBody;
    }
    // The 101 ids are different plain decimals joined by commas, so the list is refused for its
    // length and not for an item in it.
    std::string sMany = "users=";
    for (int i = 1; i <= 101; ++i)
        sMany += (i > 1 ? "," : "") + std::to_string(76561190000000000LL + i);
    EXPECT_EQ(Entries(anna, sBoard, sMany).iStatus, 400);
    EXPECT_EQ(Entries(anna, sBoard, "range=global").json["entry_count"], 0); // nothing was written
}

TEST_F(Boards, TheServiceKeepsAtMost256Boards)
{
    const PlatformdPlayer anna = SignIn("anna");
    // The helper also looks each board up over the route, so the limit is reached with 256 boards
    // that players can find.
    for (int i = 0; i < 256; ++i)
        ASSERT_FALSE(MakeBoard(anna, "B" + std::to_string(i), "ascending").empty()) << i;
    // Asks the server directly, because the helper expects its lookup to succeed and would fail
    // the test here.
    EXPECT_TRUE(m_pServer->MakeBoard("B256", true).empty());
    const PlatformdReply reply =
        Call("POST", "/v1/leaderboards/find", anna.sTicket, nlohmann::json{{"name", "B256"}, {"create", true}});
    EXPECT_EQ(reply.iStatus, 404);
    // Being full stops new boards but not finds of the ones already there.
    EXPECT_EQ(Call("POST", "/v1/leaderboards/find", anna.sTicket, nlohmann::json{{"name", "B7"}}).iStatus, 200);
}

TEST_F(Boards, ConcurrentUploadsKeepEveryUsersBestScore)
{
    constexpr int kUsers = 16, kUploads = 12;
    const std::vector<PlatformdPlayer> players = Players(kUsers);
    const std::string sBoard = MakeBoard(players[0], "Busy", "descending");
    std::vector<std::thread> threads;
    // u is captured by value because the loop changes it while the threads run; the rest is by
    // reference and outlives them, as they are joined below. A thread uploads for one user in
    // order, so the race is between users. With 12 uploads k adds 0, 1, ... 6, 5, ... 1, so p15's
    // best is 15006 and its last score 15001: storing the latest instead of the best would show.
    for (int u = 0; u < kUsers; ++u)
        threads.emplace_back([&, u] {
            // scores rise then fall so the best arrives mid-way: p_u's best is 1000 * u + kUploads / 2
            for (int k = 0; k < kUploads; ++k)
                Upload(players[u], sBoard, 1000 * u + (k <= kUploads / 2 ? k : kUploads - k));
        });
    // The listing may be read only once the uploads are done, or the scores could still be
    // changing.
    for (std::thread& t : threads)
        t.join();
    const PlatformdReply reply = Entries(players[0], sBoard, "range=global&start=1&end=100");
    ASSERT_EQ(reply.json["entry_count"], kUsers);
    Rows expected;
    // The board is descending and users are a thousand points apart, so the highest index leads:
    // p15 is rank 1 with 15006 and p0 is rank 16 with 6.
    for (int u = kUsers - 1; u >= 0; --u)
        expected.emplace_back("p" + std::to_string(u), kUsers - u, 1000 * u + kUploads / 2);
    EXPECT_EQ(RowsOf(reply), expected);
}

} // namespace
