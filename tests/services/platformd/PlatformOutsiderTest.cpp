// The platform service as an outsider on this machine tries it: names made to pass for another
// player's.
#include "PlatformdFixture.h"

namespace {

using nlohmann::json;

class Outsider : public PlatformdFixture {};

TEST_F(Outsider, ANameInOtherLetterCaseIsNotAnotherPlayer)
{
    const PlatformdPlayer alice = SignIn("alice");
    ASSERT_FALSE(alice.sTicket.empty());
    for (const char* pName : {"Alice", "ALICE", "aLiCe"}) {
        const PlatformdReply reply =
            Call("POST", "/v1/signin", "", json{{"user", pName}, {"secret", std::string("mallory-") + pName + "-0001"}});
        EXPECT_EQ(reply.iStatus, 409) << pName << " " << reply.sBody;
        EXPECT_EQ(reply.Error(), "name_taken") << pName;
        EXPECT_FALSE(reply.json.is_object() && reply.json.contains("ticket")) << pName;
        // nothing was made under the look-alike name
        EXPECT_EQ(Call("GET", std::string("/v1/users?name=") + pName, alice.sTicket).Error(), "not_found") << pName;
    }
    // the name's own player signs in as before, and names that differ in more than case are free
    EXPECT_EQ(SignIn("alice").sId, alice.sId);
    EXPECT_FALSE(SignIn("alice2").sTicket.empty());
    EXPECT_FALSE(SignIn("alic").sTicket.empty());
}

} // namespace
