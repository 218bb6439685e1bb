/*
 * Checks the remote files a user keeps on the platform service: round trips of raw bytes, the byte
 * quota, the limits on file count and size, refused names, and how a file shared with a
 * leaderboard entry is charged. A test that needs its own quota calls StartServer with options
 * before it signs a user in, then writes through Put and reads back through Get or the quota
 * route. The ghost tests also make boards in process and upload a score first, because a file can
 * be attached only to an existing entry.
 */
#include "PlatformdFixture.h"

namespace {

class Files : public PlatformdFixture {
protected:
    // sName goes into the path unescaped, which lets the test of bad names send slashes and
    // percent sequences exactly as written.
    PlatformdReply Put(const PlatformdPlayer& who, const std::string& sName, const std::string& bytes)
    {
        return Call("PUT", "/v1/users/" + who.sId + "/files/" + sName, who.sTicket, bytes, "application/octet-stream");
    }
    PlatformdReply Get(const PlatformdPlayer& who, const std::string& sName)
    {
        return Call("GET", "/v1/users/" + who.sId + "/files/" + sName, who.sTicket);
    }
};

TEST_F(Files, FilesAreKeptWithinTheQuota)
{
    QorPlatformd::ServerOptions options;
    options.uQuota = 1000;
    StartServer(options);
    const PlatformdPlayer alice = SignIn("alice");
    // The explicit length keeps the leading zero byte, and the space ends the \xff escape: three
    // bytes, a space and four letters make 8.
    const std::string sBinary("\0\x01\xff save", 8);
    PlatformdReply reply = Put(alice, "profile.sav", sBinary);
    ASSERT_EQ(reply.iStatus, 200) << reply.sBody;
    EXPECT_EQ(reply.json, (nlohmann::json{{"size", 8}}));
    reply = Get(alice, "profile.sav");
    EXPECT_EQ(reply.iStatus, 200);
    EXPECT_EQ(reply.sBody, sBinary);
    EXPECT_EQ(Call("GET", "/v1/users/" + alice.sId + "/quota", alice.sTicket).json,
              (nlohmann::json{{"total", 1000}, {"available", 992}}));

    // 992 bytes free: one more is beyond; replacing a file counts its new size only
    reply = Put(alice, "ghost.bin", std::string(993, 'g'));
    // 507 is the HTTP status for insufficient storage. The error text says quota, so a client can
    // tell it from the 413 for a file that is too large.
    EXPECT_EQ(reply.iStatus, 507);
    EXPECT_EQ(reply.Error(), "quota");
    // A refused write leaves nothing behind under the name, not even an empty file.
    EXPECT_EQ(Get(alice, "ghost.bin").iStatus, 404);
    EXPECT_EQ(Put(alice, "ghost.bin", std::string(992, 'g')).iStatus, 200);
    // No byte is free now. 9 bytes in place of 8 would make 992 + 9 = 1001 and are refused, while
    // 3 in place of 8 make 995 and leave the 5 read below.
    EXPECT_EQ(Put(alice, "profile.sav", std::string(9, 'p')).iStatus, 507);
    EXPECT_EQ(Put(alice, "profile.sav", std::string(3, 'p')).iStatus, 200);
    EXPECT_EQ(Call("GET", "/v1/users/" + alice.sId + "/quota", alice.sTicket).json["available"], 5);
    EXPECT_EQ(Get(alice, "profile.sav").sBody, "ppp");

    // each user has a quota of their own
    const PlatformdPlayer bob = SignIn("bob");
    EXPECT_EQ(Put(bob, "profile.sav", std::string(1000, 'b')).iStatus, 200);
}

TEST_F(Files, AUserKeepsAtMost256Files)
{
    const PlatformdPlayer alice = SignIn("alice");
    // The files are empty, so they use no bytes and the refusal of the 257th can come only from
    // the count. It is reported as quota all the same.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(Put(alice, std::to_string(i) + ".sav", "").iStatus, 200) << i;
    EXPECT_EQ(Put(alice, "256.sav", "").Error(), "quota");
    EXPECT_EQ(Put(alice, "0.sav", "again").iStatus, 200); // replacing one is no new file
}

TEST_F(Files, AZeroQuotaRefusesEveryWrite)
{
    QorPlatformd::ServerOptions options;
    options.uQuota = 0;
    StartServer(options);
    const PlatformdPlayer alice = SignIn("alice");
    // Even an empty file, which would fit into zero bytes, is refused: a quota of 0 turns writing
    // off.
    for (const std::string& bytes : {std::string(), std::string("x")}) {
        const PlatformdReply reply = Put(alice, "a.sav", bytes);
        EXPECT_EQ(reply.iStatus, 507);
        EXPECT_EQ(reply.Error(), "quota");
    }
    EXPECT_EQ(Call("GET", "/v1/users/" + alice.sId + "/quota", alice.sTicket).json,
              (nlohmann::json{{"total", 0}, {"available", 0}}));
}

TEST_F(Files, BadNamesAreRefused)
{
    const PlatformdPlayer alice = SignIn("alice");
    // The percent sequences decode to a slash, a dot, a space and a zero byte, so the name is
    // judged after decoding as well. The 65 letters are harmless in themselves and fail on length.
    const std::string names[] = {".hidden", "../x", "..%2Fx", "a%2Fb", "a/b", "%2E%2E", "na%20me", std::string(65, 'f'),
                                 "x%00y"};
    for (const auto& sName : names) {
        const PlatformdReply put = Put(alice, sName, "data");
        EXPECT_EQ(put.iStatus, 400) << sName;
        EXPECT_EQ(put.Error(), "bad_request") << sName;
        // Reading a bad name gives 400 and not the 404 of a missing file, so the name is judged on
        // reads too.
        EXPECT_EQ(Get(alice, sName).iStatus, 400) << sName;
    }
    // The whole default quota is still free, so none of the refused writes stored its four bytes.
    EXPECT_EQ(Call("GET", "/v1/users/" + alice.sId + "/quota", alice.sTicket).json["available"], QorPlatformd::kDefaultQuota);
}

// A ghost is written as a remote file and the same bytes attached to the leaderboard entry:
// the shared copy counts once, and the default quota holds a ghost of the largest size for
// every board of the game.
TEST_F(Files, ASharedGhostCountsOnceAndTheDefaultQuotaHoldsOneForEveryBoard)
{
    const int kBoards = 150; // the game's boards (data/platform/leaderboards.txt)
    // One mebibyte, the largest size that a single file may have.
    const std::string sGhost(1024 * 1024, 'g');
    const PlatformdPlayer alice = SignIn("alice");
    const std::string sQuota = "/v1/users/" + alice.sId + "/quota";
    for (int i = 0; i < kBoards; ++i) {
        const std::string sBoard = m_pServer->MakeBoard("Board_" + std::to_string(i), true);
        ASSERT_FALSE(sBoard.empty());
        std::string sBytes = sGhost;
        // Two letters number the ghosts: board 0 gets "aa", 27 gets "bb", 149 gets "tf". Without
        // them the boards would hold equal bytes, and sharing between boards could hide a wrong
        // total.
        sBytes[0] = static_cast<char>('a' + i % 26); // each board's ghost its own
        sBytes[1] = static_cast<char>('a' + i / 26);
        const std::string sName = "SavedData" + std::to_string(i) + ".bat";
        ASSERT_EQ(Put(alice, sName, sBytes).iStatus, 200) << i;
        // The score has to come before the attachment, which answers 404 while the user has no
        // entry.
        ASSERT_EQ(Call("POST", "/v1/leaderboards/" + sBoard + "/scores", alice.sTicket,
                       nlohmann::json{{"score", 90000 + i}, {"method", "keep_best"}}).iStatus, 200);
        const PlatformdReply attach = Call("PUT", "/v1/leaderboards/" + sBoard + "/entries/me/file", alice.sTicket, sBytes,
                                           "application/octet-stream");
        ASSERT_EQ(attach.iStatus, 200) << i << " " << attach.sBody;
        if (i == 0) {
            // The bytes were sent twice, as a file and as an attachment, yet one mebibyte is gone
            // and not two.
            EXPECT_EQ(Call("GET", sQuota, alice.sTicket).json["available"], QorPlatformd::kDefaultQuota - sGhost.size());
        }
    }
    // 150 ghosts of 1048576 bytes use 157286400 bytes. Charging both copies would take twice that.
    EXPECT_EQ(Call("GET", sQuota, alice.sTicket).json["available"],
              QorPlatformd::kDefaultQuota - static_cast<uint64_t>(kBoards) * sGhost.size());
}

TEST_F(Files, AGhostCountsOnceInASmallQuotaAndAnUnsharedCopyCountsAgain)
{
    QorPlatformd::ServerOptions options;
    options.uQuota = 1000;
    StartServer(options);
    const PlatformdPlayer alice = SignIn("alice");
    const std::string sQuota = "/v1/users/" + alice.sId + "/quota";
    const std::string sBoard1 = m_pServer->MakeBoard("SS1", true), sBoard2 = m_pServer->MakeBoard("SS2", true);
    const std::string sGhost1(400, '1'), sGhost2(400, '2');
    // Uploads a score first so that there is an entry to attach to, and returns the reply of the
    // attachment alone.
    auto attach = [&](const std::string& sBoard, const std::string& sBytes) {
        Call("POST", "/v1/leaderboards/" + sBoard + "/scores", alice.sTicket, nlohmann::json{{"score", 5}});
        return Call("PUT", "/v1/leaderboards/" + sBoard + "/entries/me/file", alice.sTicket, sBytes,
                    "application/octet-stream");
    };
    ASSERT_EQ(Put(alice, "SavedData1.bat", sGhost1).iStatus, 200);
    ASSERT_EQ(attach(sBoard1, sGhost1).iStatus, 200);
    // 1000 - 400: the file and its attached twin are charged once.
    EXPECT_EQ(Call("GET", sQuota, alice.sTicket).json["available"], 600);
    // a second stage's ghost fits beside the first
    ASSERT_EQ(Put(alice, "SavedData2.bat", sGhost2).iStatus, 200);
    ASSERT_EQ(attach(sBoard2, sGhost2).iStatus, 200);
    EXPECT_EQ(Call("GET", sQuota, alice.sTicket).json["available"], 200);
    // the remote file replaced by other bytes: the attached copy is no longer shared, and the
    // write that would make both count beyond the quota is refused
    EXPECT_EQ(Put(alice, "SavedData2.bat", std::string(400, '3')).iStatus, 507);
    // The shared first ghost holds 400 and the attached second ghost, now on its own, another 400.
    // A new file of 400 would make 1200 and is refused above; 150 makes 950 and fits.
    EXPECT_EQ(Put(alice, "SavedData2.bat", std::string(150, '3')).iStatus, 200);
    // Leaves 50 bytes, so the write of 51 below is one too many.
    EXPECT_EQ(Call("GET", sQuota, alice.sTicket).json["available"], 1000 - 400 - 150 - 400);
    // at zero left a write fails
    EXPECT_EQ(Put(alice, "more.bin", std::string(51, 'x')).iStatus, 507);
}

TEST_F(Files, AFileOverOneMebibyteIsTooLarge)
{
    QorPlatformd::ServerOptions options;
    // 4 MiB, so after the first file three are still free and the quota cannot be what refuses the
    // second.
    options.uQuota = 4u << 20;
    StartServer(options);
    const PlatformdPlayer alice = SignIn("alice");
    EXPECT_EQ(Put(alice, "big.bin", std::string(1024 * 1024, 'b')).iStatus, 200);
    const PlatformdReply reply = Put(alice, "bigger.bin", std::string(1024 * 1024 + 1, 'b'));
    EXPECT_EQ(reply.iStatus, 413);
    EXPECT_EQ(reply.Error(), "too_large");
    // The oversized body is not kept in a shortened form either.
    EXPECT_EQ(Get(alice, "bigger.bin").iStatus, 404);
}

} // namespace
