#include "PlatformdFixture.h"

namespace {

class Files : public PlatformdFixture {
protected:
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
    EXPECT_EQ(reply.iStatus, 507);
    EXPECT_EQ(reply.Error(), "quota");
    EXPECT_EQ(Get(alice, "ghost.bin").iStatus, 404);
    EXPECT_EQ(Put(alice, "ghost.bin", std::string(992, 'g')).iStatus, 200);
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
    const std::string names[] = {".hidden", "../x", "..%2Fx", "a%2Fb", "a/b", "%2E%2E", "na%20me", std::string(65, 'f'),
                                 "x%00y"};
    for (const auto& sName : names) {
        const PlatformdReply put = Put(alice, sName, "data");
        EXPECT_EQ(put.iStatus, 400) << sName;
        EXPECT_EQ(put.Error(), "bad_request") << sName;
        EXPECT_EQ(Get(alice, sName).iStatus, 400) << sName;
    }
    EXPECT_EQ(Call("GET", "/v1/users/" + alice.sId + "/quota", alice.sTicket).json["available"], 1048576);
}

TEST_F(Files, AFileOverOneMebibyteIsTooLarge)
{
    QorPlatformd::ServerOptions options;
    options.uQuota = 4u << 20;
    StartServer(options);
    const PlatformdPlayer alice = SignIn("alice");
    EXPECT_EQ(Put(alice, "big.bin", std::string(1024 * 1024, 'b')).iStatus, 200);
    const PlatformdReply reply = Put(alice, "bigger.bin", std::string(1024 * 1024 + 1, 'b'));
    EXPECT_EQ(reply.iStatus, 413);
    EXPECT_EQ(reply.Error(), "too_large");
    EXPECT_EQ(Get(alice, "bigger.bin").iStatus, 404);
}

} // namespace
