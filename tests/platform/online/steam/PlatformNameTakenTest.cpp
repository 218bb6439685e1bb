// A player whose name is another player's in other letter case: the sign-in is refused and the
// log says why, in the player's terms.
#include <gtest/gtest.h>

#include "PlatformServiceFixture.h"
#include "platform/core/Log.h"

using namespace PlatformTest;

namespace {

class PlatformNameTaken : public PlatformServiceTest {};

TEST_F(PlatformNameTaken, ALookAlikeOfAKeptNameIsRefusedWithItsReason)
{
    SignIn(Settings()); // "alice" is kept by the service
    SteamAPI_Shutdown();
    Brenmor::Platform::PlatformSettings settings = Settings();
    settings.sUserName = "ALICE";
    Brenmor::Platform::SetPlatformSettings(settings);
    Brenmor::Core::LogCapture log;
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(SteamUser(), nullptr);
    EXPECT_TRUE(log.Contains("the name ALICE is another player's in other letter case", Brenmor::Core::LOG_ERROR));
}

} // namespace
