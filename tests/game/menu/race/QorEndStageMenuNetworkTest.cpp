// Leaving the end-of-stage results of a network race tells the session the player has seen
// them (it takes everyone back to the lobby together) instead of loading the main level alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/enums/QorGameEnums.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/race/QorRaceManager.h"
#include "tests/game/network/QorNetworkManagerTestSupport.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;

namespace {

constexpr const char* kMainLevel = "DATA:/LEVELS/MAIN/MAIN.PLM";
constexpr int kResultsSeenCode = 31; // the lobby's result code once the player saw the results

class QorEndStageMenuNetwork : public ProfileTest::Fixture {};

} // namespace

TEST_F(QorEndStageMenuNetwork, ContinueHandsTheSessionTheResultsSeenOrLoadsTheMainLevelAlone)
{
    struct Case {
        const char* pWhat;
        bool bSession;
        bool bToSession; // the session got the results; else the main level is asked for
    };
    const Case cases[] = {
        {"a network race", true, true},
        {"a quick race", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        ProfileTest::RecordingEngine engine;
        engine.SetMainLevelPath(kMainLevel);
        MakeProfile(&engine);
        MakeRaceManager()->SetGameMode(c.bSession ? QorGameMode::MODE_ONLINE : QorGameMode::MODE_QUICKRACE);
        auto pNetwork = std::make_unique<NetworkManagerTest::TestManager>();
        NetworkManagerTest::TestManager& network = *pNetwork;
        network.bActive = c.bSession;
        network.iLocal = 0;
        network.SetState(Network::NS_RaceFinished);
        engine.SetNetworkManager(std::move(pNetwork));

        QorEndStageMenu menu;
        menu.Continue();
        if (c.bToSession) {
            EXPECT_EQ(network.readyEvents, std::vector<int>{Network::NRE_RacingEnding});
            EXPECT_EQ(network.pLobby->GetResultCode(), kResultsSeenCode);
            EXPECT_TRUE(engine.GetNextLevelPath().empty()) << "no level of its own";
        } else {
            EXPECT_TRUE(network.readyEvents.empty());
            EXPECT_EQ(engine.GetNextLevelPath(), kMainLevel);
        }
    }
}
