// The platform client's leaderboard calls against an in-process platform service: boards found
// and made, keep-best uploads with their ranks, pages of entries, a file shared, attached to the
// user's entry and downloaded back, and refused calls reported as failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/online/steam/PlatformServiceFixture.h"

namespace {

using PlatformTest::PumpUntil;
using PlatformTest::RawUser;

// Waits for the call result of hCall; false when none arrived.
template <class T>
bool Await(SteamAPICall_t hCall, T& out, bool* pbIOFailure = nullptr)
{
    // An invalid handle means the call was refused before sending. No result would ever come, so
    // this returns at once and does not wait out the pump.
    if (hCall == k_uAPICallInvalid)
        return false;
    CCallResult<T> result;
    bool bDone = false;
    // Captures locals by reference, which holds because the pumping happens before this function
    // returns. The caller's record is written only when a result arrives and otherwise keeps its
    // old content.
    result.Set(hCall, [&](const T& record, bool bIOFailure) {
        out = record;
        if (pbIOFailure)
            *pbIOFailure = bIOFailure;
        bDone = true;
    });
    // True means that a record arrived, not that the request succeeded. Callers still have to
    // check the record's own result or the I/O failure flag.
    return PumpUntil([&] { return bDone; });
}

// The helpers go through the signed-in client, so a test calls SignIn before using them. MakeBoard
// also reaches into the fixture's service directly.
class PlatformLeaderboards : public PlatformTest::PlatformServiceTest {
protected:
    // The operator makes the board; the game finds it (asking to create makes nothing).
    SteamLeaderboard_t MakeBoard(const char* pName, ELeaderboardSortMethod eSort)
    {
        m_pServer->MakeBoard(pName, eSort == k_ELeaderboardSortMethodAscending);
        LeaderboardFindResult_t found;
        // No answer and a board that was not found both give 0, so tests check the handle against
        // 0 before using it.
        if (!Await(SteamUserStats()->FindOrCreateLeaderboard(pName, eSort, k_ELeaderboardDisplayTypeNumeric), found) ||
            !found.m_bLeaderboardFound)
            return 0;
        return found.m_hSteamLeaderboard;
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns a record. A missing answer is therefore reported, but the test goes on
    // with a record that no reply filled.
    LeaderboardScoreUploaded_t Upload(SteamLeaderboard_t hBoard, int32_t nScore,
                                      ELeaderboardUploadScoreMethod eMethod = k_ELeaderboardUploadScoreMethodKeepBest)
    {
        LeaderboardScoreUploaded_t uploaded;
        EXPECT_TRUE(Await(SteamUserStats()->UploadLeaderboardScore(hBoard, eMethod, nScore, nullptr, 0), uploaded));
        return uploaded;
    }
    // The meaning of the range depends on the request. Global takes ranks that start at 1 and
    // include both ends; around the user takes offsets from the user's own rank, such as -1 to 1.
    std::vector<LeaderboardEntry_t> Download(SteamLeaderboard_t hBoard, ELeaderboardDataRequest eRequest, int nStart,
                                             int nEnd)
    {
        LeaderboardScoresDownloaded_t downloaded;
        std::vector<LeaderboardEntry_t> entries;
        EXPECT_TRUE(Await(SteamUserStats()->DownloadLeaderboardEntries(hBoard, eRequest, nStart, nEnd), downloaded));
        // Indexes into the downloaded set start at 0, unlike ranks. The entries are copied out, so
        // callers need not keep the set's handle.
        for (int i = 0; i < downloaded.m_cEntryCount; ++i) {
            LeaderboardEntry_t entry;
            EXPECT_TRUE(SteamUserStats()->GetDownloadedLeaderboardEntry(downloaded.m_hSteamLeaderboardEntries, i,
                                                                         &entry, nullptr, 0));
            entries.push_back(entry);
        }
        return entries;
    }
    // For raw users, who post scores straight to the service without the client.
    static std::string Path(SteamLeaderboard_t hBoard) { return "/v1/leaderboards/" + std::to_string(hBoard); }
};

TEST_F(PlatformLeaderboards, BoardIsMadeOnceAndFoundByName)
{
    SignIn(Settings());
    const SteamLeaderboard_t hBoard = MakeBoard("Stage_01", k_ELeaderboardSortMethodAscending);
    ASSERT_NE(hBoard, 0u);
    // the same name again, with another order, gives the same board
    EXPECT_EQ(MakeBoard("Stage_01", k_ELeaderboardSortMethodDescending), hBoard);

    LeaderboardFindResult_t found;
    // Starts true so that the false expected below must have come from the call.
    bool bIOFailure = true;
    ASSERT_TRUE(Await(SteamUserStats()->FindLeaderboard("Stage_01"), found, &bIOFailure));
    EXPECT_FALSE(bIOFailure);
    EXPECT_TRUE(found.m_bLeaderboardFound);
    EXPECT_EQ(found.m_hSteamLeaderboard, hBoard);
    EXPECT_EQ(SteamUserStats()->GetLeaderboardEntryCount(hBoard), 0);

    // a board nobody made is an answer: not found, no I/O failure
    ASSERT_TRUE(Await(SteamUserStats()->FindLeaderboard("Stage_99"), found, &bIOFailure));
    // found still holds the first board's handle from above, so the zero handle below shows that
    // the new record replaced it.
    EXPECT_FALSE(bIOFailure);
    EXPECT_FALSE(found.m_bLeaderboardFound);
    EXPECT_EQ(found.m_hSteamLeaderboard, 0u);

    // names outside the service's alphabet never leave the client
    for (const char* pName : {"", "a/b", "stage 1", "x\"y"})
        EXPECT_EQ(SteamUserStats()->FindLeaderboard(pName), k_uAPICallInvalid) << pName;
    // Every letter here is allowed; the name is refused for its length of 129 alone.
    EXPECT_EQ(SteamUserStats()->FindLeaderboard(std::string(129, 'a').c_str()), k_uAPICallInvalid);
}

TEST_F(PlatformLeaderboards, KeepBestWritesOnlyABetterTime)
{
    SignIn(Settings());
    const SteamLeaderboard_t hBoard = MakeBoard("Stage_02", k_ELeaderboardSortMethodAscending);
    ASSERT_NE(hBoard, 0u);
    struct Case {
        int32_t nScore;
        ELeaderboardUploadScoreMethod eMethod;
        bool bChanged;
        int32_t nKept; // the entry's score afterwards
    };
    // an ascending board: a lower time is better
    const Case cases[] = {
        {90000, k_ELeaderboardUploadScoreMethodKeepBest, true, 90000},
        {95000, k_ELeaderboardUploadScoreMethodKeepBest, false, 90000},
        {90000, k_ELeaderboardUploadScoreMethodKeepBest, false, 90000},
        {85000, k_ELeaderboardUploadScoreMethodKeepBest, true, 85000},
        {99000, k_ELeaderboardUploadScoreMethodForceUpdate, true, 99000},
    };
    for (const Case& c : cases) {
        const LeaderboardScoreUploaded_t uploaded = Upload(hBoard, c.nScore, c.eMethod);
        EXPECT_TRUE(uploaded.m_bSuccess) << c.nScore;
        EXPECT_EQ(uploaded.m_bScoreChanged != 0, c.bChanged) << c.nScore;
        // The record repeats the score that was sent, not the one kept: the second case reports
        // 95000 while the entry stays at 90000.
        EXPECT_EQ(uploaded.m_nScore, c.nScore);
        // alice is alone on this board, so her rank is 1 even when the upload changed nothing.
        EXPECT_EQ(uploaded.m_nGlobalRankNew, 1);
        const std::vector<LeaderboardEntry_t> entries = Download(hBoard, k_ELeaderboardDataRequestGlobal, 1, 10);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].m_nScore, c.nKept) << c.nScore;
    }

    // details travel with the score
    const int32_t details[] = {7, -3, 2147483647};
    LeaderboardScoreUploaded_t uploaded;
    ASSERT_TRUE(Await(SteamUserStats()->UploadLeaderboardScore(hBoard, k_ELeaderboardUploadScoreMethodForceUpdate,
                                                               80000, details, 3),
                      uploaded));
    LeaderboardScoresDownloaded_t downloaded;
    ASSERT_TRUE(Await(SteamUserStats()->DownloadLeaderboardEntries(hBoard, k_ELeaderboardDataRequestGlobal, 1, 1),
                      downloaded));
    LeaderboardEntry_t entry;
    // Room for two of the three details. The entry still reports all 3 in m_cDetails, so a caller
    // can tell that some were left out, and only the first two are copied.
    int32_t read[2] = {};
    ASSERT_TRUE(SteamUserStats()->GetDownloadedLeaderboardEntry(downloaded.m_hSteamLeaderboardEntries, 0, &entry,
                                                                 read, 2));
    EXPECT_EQ(entry.m_cDetails, 3);
    EXPECT_EQ(read[0], 7);
    EXPECT_EQ(read[1], -3);
    // An entry without a file carries the invalid handle, which has to be checked before a
    // download.
    EXPECT_EQ(entry.m_hUGC, k_UGCHandleInvalid);
    // The set holds one entry, at index 0. Index 1 is just past it and -1 just before it, and both
    // are refused.
    EXPECT_FALSE(SteamUserStats()->GetDownloadedLeaderboardEntry(downloaded.m_hSteamLeaderboardEntries, 1, &entry,
                                                                  nullptr, 0));
    EXPECT_FALSE(SteamUserStats()->GetDownloadedLeaderboardEntry(downloaded.m_hSteamLeaderboardEntries, -1, &entry,
                                                                  nullptr, 0));
    // more than 64 details are refused before sending
    const std::vector<int32_t> tooMany(65, 1);
    EXPECT_EQ(SteamUserStats()->UploadLeaderboardScore(hBoard, k_ELeaderboardUploadScoreMethodKeepBest, 1,
                                                       tooMany.data(), 65),
              k_uAPICallInvalid);
}

TEST_F(PlatformLeaderboards, EntriesGlobalAndAroundTheUser)
{
    SignIn(Settings());
    // Descending, so more points rank higher, the opposite of the stage times above.
    const SteamLeaderboard_t hBoard = MakeBoard("Overall_01", k_ELeaderboardSortMethodDescending);
    ASSERT_NE(hBoard, 0u);
    // five other players with 500, 400, 300, 200, 100 points; alice with 250 is fourth
    std::vector<std::unique_ptr<RawUser>> others;
    const int32_t scores[] = {500, 400, 300, 200, 100};
    for (int i = 0; i < 5; ++i) {
        others.push_back(std::make_unique<RawUser>(m_pServer->GetBaseUrl(), "player" + std::to_string(i)));
        ASSERT_TRUE(others.back()->IsSignedIn());
        ASSERT_EQ(others.back()->Send("POST", Path(hBoard) + "/scores", {{"score", scores[i]}}).first, 200);
    }
    const LeaderboardScoreUploaded_t uploaded = Upload(hBoard, 250);
    EXPECT_TRUE(uploaded.m_bSuccess);
    // 500, 400 and 300 are above 250, which makes rank 4. The previous rank is 0 because alice had
    // no entry before.
    EXPECT_EQ(uploaded.m_nGlobalRankNew, 4);
    EXPECT_EQ(uploaded.m_nGlobalRankPrevious, 0);

    // Ranks 1 to 3 with both ends included, so three entries.
    const std::vector<LeaderboardEntry_t> top = Download(hBoard, k_ELeaderboardDataRequestGlobal, 1, 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].m_nScore, 500);
    EXPECT_EQ(top[2].m_nScore, 300);
    EXPECT_EQ(top[2].m_nGlobalRank, 3);
    EXPECT_EQ(top[0].m_steamIDUser.ConvertToUint64(), others[0]->Id());
    // Five players and alice. The board was empty when its handle was obtained, so the client has
    // renewed its count since then.
    EXPECT_EQ(SteamUserStats()->GetLeaderboardEntryCount(hBoard), 6);

    // Offsets -1 to 1 around rank 4 give ranks 3, 4 and 5, with scores 300, 250 and 200. The
    // user's own entry is in the middle.
    const std::vector<LeaderboardEntry_t> around = Download(hBoard, k_ELeaderboardDataRequestGlobalAroundUser, -1, 1);
    ASSERT_EQ(around.size(), 3u);
    EXPECT_EQ(around[0].m_nGlobalRank, 3);
    EXPECT_EQ(around[1].m_steamIDUser, SteamUser()->GetSteamID());
    EXPECT_EQ(around[1].m_nScore, 250);
    EXPECT_EQ(around[2].m_nScore, 200);

    // friends: the service keeps no friends list, so the user's own entry
    const std::vector<LeaderboardEntry_t> friends = Download(hBoard, k_ELeaderboardDataRequestFriends, 1, 10);
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].m_nGlobalRank, 4);

    // Picks the players with 100 and 400 points, last and second on the board, so the two are
    // neither neighbours nor asked for in rank order.
    const CSteamID users[] = {CSteamID(others[4]->Id()), CSteamID(others[1]->Id())};
    LeaderboardScoresDownloaded_t downloaded;
    ASSERT_TRUE(Await(SteamUserStats()->DownloadLeaderboardEntriesForUsers(hBoard, users, 2), downloaded));
    EXPECT_EQ(downloaded.m_cEntryCount, 2);

    // ranges the service cannot take are refused before sending
    EXPECT_EQ(SteamUserStats()->DownloadLeaderboardEntries(hBoard, k_ELeaderboardDataRequestGlobal, 0, 10),
              k_uAPICallInvalid);
    EXPECT_EQ(SteamUserStats()->DownloadLeaderboardEntries(hBoard, k_ELeaderboardDataRequestGlobal, 5, 4),
              k_uAPICallInvalid);
    EXPECT_EQ(SteamUserStats()->DownloadLeaderboardEntries(hBoard, k_ELeaderboardDataRequestGlobalAroundUser, -101, 0),
              k_uAPICallInvalid);
    EXPECT_EQ(SteamUserStats()->DownloadLeaderboardEntriesForUsers(hBoard, users, 0), k_uAPICallInvalid);
}

TEST_F(PlatformLeaderboards, SharedFileIsAttachedAndDownloadedBack)
{
    SignIn(Settings());
    const SteamLeaderboard_t hBoard = MakeBoard("Stage_03", k_ELeaderboardSortMethodAscending);
    ASSERT_NE(hBoard, 0u);
    // A file is attached to an existing entry, so the score has to be uploaded first.
    ASSERT_TRUE(Upload(hBoard, 61000).m_bSuccess);
    std::string sGhost(3000, '\0');
    // The bytes run through all 256 values, zero included, before they repeat: byte 37 is 259 -
    // 256 = 3. The second read below starts at 1000, which is not a multiple of 256, so a part
    // placed at the wrong offset would not match.
    for (size_t i = 0; i < sGhost.size(); ++i)
        sGhost[i] = static_cast<char>(i * 7);
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    ASSERT_TRUE(pStorage->FileWrite("SavedData3.bat", sGhost.data(), static_cast<int32_t>(sGhost.size())));

    RemoteStorageFileShareResult_t shared;
    // Sharing a stored file gives it a handle, and attaching ties that handle to the user's entry.
    // Each step needs the result of the one before, so each is awaited.
    ASSERT_TRUE(Await(pStorage->FileShare("SavedData3.bat"), shared));
    ASSERT_EQ(shared.m_eResult, k_EResultOK);
    EXPECT_STREQ(shared.m_rgchFilename, "SavedData3.bat");
    LeaderboardUGCSet_t attached;
    ASSERT_TRUE(Await(SteamUserStats()->AttachLeaderboardUGC(hBoard, shared.m_hFile), attached));
    EXPECT_EQ(attached.m_eResult, k_EResultOK);
    EXPECT_EQ(attached.m_hSteamLeaderboard, hBoard);

    // another player's view: the entry of alice names the file
    const CSteamID me = SteamUser()->GetSteamID();
    LeaderboardScoresDownloaded_t downloaded;
    // Asks by user id, so the handle used from here on comes from the board's entry and not from
    // the share result.
    ASSERT_TRUE(Await(SteamUserStats()->DownloadLeaderboardEntriesForUsers(hBoard, &me, 1), downloaded));
    ASSERT_EQ(downloaded.m_cEntryCount, 1);
    LeaderboardEntry_t entry;
    ASSERT_TRUE(SteamUserStats()->GetDownloadedLeaderboardEntry(downloaded.m_hSteamLeaderboardEntries, 0, &entry,
                                                                 nullptr, 0));
    ASSERT_NE(entry.m_hUGC, k_UGCHandleInvalid);

    RemoteStorageDownloadUGCResult_t content;
    // Brings the content into the client. The details and the reads below work on that copy, so
    // they have to wait for this result.
    ASSERT_TRUE(Await(pStorage->UGCDownload(entry.m_hUGC, 0), content));
    ASSERT_EQ(content.m_eResult, k_EResultOK);
    EXPECT_EQ(content.m_nSizeInBytes, 3000);
    EXPECT_EQ(content.m_ulSteamIDOwner, me.ConvertToUint64());
    int32_t iSize = 0;
    CSteamID owner;
    char* pName = nullptr;
    ASSERT_TRUE(pStorage->GetUGCDetails(entry.m_hUGC, nullptr, &pName, &iSize, &owner));
    EXPECT_EQ(iSize, 3000);
    EXPECT_EQ(owner, me);

    // read in two parts, the second closing the downloaded copy
    std::vector<char> bytes(3000);
    // Reading on keeps the copy open for the next part.
    EXPECT_EQ(pStorage->UGCRead(entry.m_hUGC, bytes.data(), 1000, 0, k_EUGCRead_ContinueReading), 1000);
    // Asks for 5000 bytes from offset 1000, but the file ends at 3000, so 2000 are returned. The
    // close flag then drops the copy.
    EXPECT_EQ(pStorage->UGCRead(entry.m_hUGC, bytes.data() + 1000, 5000, 1000, k_EUGCRead_Close), 2000);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), sGhost);
    // With the copy closed, a read gives 0 bytes and the details are refused. Another download
    // would be needed to read the file again.
    EXPECT_EQ(pStorage->UGCRead(entry.m_hUGC, bytes.data(), 10, 0, k_EUGCRead_Close), 0);
    EXPECT_FALSE(pStorage->GetUGCDetails(entry.m_hUGC, nullptr, nullptr, &iSize, nullptr));
}

TEST_F(PlatformLeaderboards, RefusedCallsReportFailure)
{
    SignIn(Settings());
    const SteamLeaderboard_t hBoard = MakeBoard("Stage_04", k_ELeaderboardSortMethodAscending);
    ASSERT_NE(hBoard, 0u);
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    const char kData[] = "ghost";
    ASSERT_TRUE(pStorage->FileWrite("SavedData4.bat", kData, sizeof kData));
    RemoteStorageFileShareResult_t shared;
    ASSERT_TRUE(Await(pStorage->FileShare("SavedData4.bat"), shared));
    ASSERT_EQ(shared.m_eResult, k_EResultOK);

    // no entry on the board yet: nothing to attach the file to
    LeaderboardUGCSet_t attached;
    bool bIOFailure = true;
    // The service did answer, so there is no I/O failure; the refusal is in m_eResult. Code that
    // looks only at the failure flag would take this for success.
    ASSERT_TRUE(Await(SteamUserStats()->AttachLeaderboardUGC(hBoard, shared.m_hFile), attached, &bIOFailure));
    EXPECT_FALSE(bIOFailure);
    EXPECT_NE(attached.m_eResult, k_EResultOK);

    // a board that does not exist refuses the upload
    LeaderboardScoreUploaded_t uploaded;
    // The handle looks like a board's, so the call is sent and the refusal comes back as a record.
    // That is why Await succeeds here while m_bSuccess is false.
    ASSERT_TRUE(Await(SteamUserStats()->UploadLeaderboardScore(hBoard + 1000, k_ELeaderboardUploadScoreMethodKeepBest,
                                                               5, nullptr, 0),
                      uploaded));
    EXPECT_FALSE(uploaded.m_bSuccess);
    EXPECT_FALSE(uploaded.m_bScoreChanged);

    // a missing remote file cannot be shared, an unknown attached file cannot be downloaded
    ASSERT_TRUE(Await(pStorage->FileShare("missing.bat"), shared));
    // shared still held k_EResultOK from the first file, so this also shows that the new record
    // replaced the old one.
    EXPECT_NE(shared.m_eResult, k_EResultOK);
    RemoteStorageDownloadUGCResult_t content;
    // A well-formed but unknown file id is sent and refused by the answer. The invalid handle and
    // the name "../x" below never become requests, so they give no call to wait for.
    ASSERT_TRUE(Await(pStorage->UGCDownload(6600000000999999ull, 0), content));
    EXPECT_NE(content.m_eResult, k_EResultOK);
    EXPECT_EQ(pStorage->UGCDownload(k_UGCHandleInvalid, 0), k_uAPICallInvalid);
    EXPECT_EQ(pStorage->FileShare("../x"), k_uAPICallInvalid);

    // a download for a board that does not exist hands out no entry set
    LeaderboardScoresDownloaded_t downloaded;
    ASSERT_TRUE(Await(SteamUserStats()->DownloadLeaderboardEntries(hBoard + 1000, k_ELeaderboardDataRequestGlobal, 1,
                                                                   10),
                      downloaded));
    // A zero handle means there is no set to read from. The zero count beside it keeps a loop over
    // the entries, like the one in Download, from running at all.
    EXPECT_EQ(downloaded.m_hSteamLeaderboardEntries, 0u);
    EXPECT_EQ(downloaded.m_cEntryCount, 0);
}

} // namespace
