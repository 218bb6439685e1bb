/*
 * Checks who owns the services and the profile a game hands to the engine, and when they go. The
 * test services write their name to a shared list from their destructors, so the list shows both
 * what was destroyed and in which order. The last test counts calls of the sign-in hook instead,
 * through an engine subclass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/TaskManager.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/online/SteamWrapper.h"
#include "platform/profile/ProfileBase.h"

namespace {

// Outlives the tests, so each test that reads it clears it first: an engine still holding services
// at the end of a test adds their names after the last check.
std::vector<std::string> g_destroyed;

class TestNetworkManager : public Brenmor::Game::NetworkManager {
public:
    ~TestNetworkManager() override { g_destroyed.push_back("network"); }
};

class TestSteamWrapper : public Brenmor::Game::SteamWrapper {
public:
    ~TestSteamWrapper() override { g_destroyed.push_back("wrapper"); }
};

class TestHttpClient : public Brenmor::Core::TaskManager {
public:
    ~TestHttpClient() override { g_destroyed.push_back("http"); }
};

} // namespace

TEST(GameEngineSlots, TheEngineDestroysWhatTheGameLeftInReverseOrder)
{
    g_destroyed.clear();
    {
        QMUGameEngine engine;
        EXPECT_EQ(engine.GetSteamWrapper(), nullptr);
        EXPECT_EQ(engine.GetNetworkManager(), nullptr);
        EXPECT_EQ(engine.GetHttpClient(), nullptr);
        engine.SetSteamWrapper(std::make_unique<TestSteamWrapper>());
        engine.SetNetworkManager(std::make_unique<TestNetworkManager>());
        engine.SetHttpClient(std::make_unique<TestHttpClient>());
        // Handing the wrapper over does not start it.
        EXPECT_FALSE(engine.GetSteamWrapper()->IsStarted());
        EXPECT_TRUE(g_destroyed.empty());
    }
    // Set as wrapper, network, http; destroyed the other way round when the engine's scope ends.
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"http", "network", "wrapper"}));
}

TEST(GameEngineSlots, DestroyingTheHttpClientClearsOnlyItsSlot)
{
    g_destroyed.clear();
    QMUGameEngine engine;
    engine.SetNetworkManager(std::make_unique<TestNetworkManager>());
    engine.SetHttpClient(std::make_unique<TestHttpClient>());
    engine.DestroyHttpClient();
    EXPECT_EQ(engine.GetHttpClient(), nullptr);
    EXPECT_NE(engine.GetNetworkManager(), nullptr);
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"http"}));
    engine.DestroyHttpClient(); // nothing left: harmless
    EXPECT_EQ(g_destroyed.size(), 1u);
}

// The engine passes a change of the signed-in user on to the game's hook, from whichever
// profile it holds.
TEST(GameEngineSlots, AUserSigningInOrOutReachesTheGamesHook)
{
    // Overrides the hook only to count, so a missed or doubled report shows in the number.
    class SignInEngine : public QMUGameEngine {
    public:
        void OnSignInUserChanged() override { ++m_iChanges; }
        int m_iChanges = 0;
    };
    SignInEngine engine;
    engine.SetProfile(std::make_unique<Brenmor::Game::ProfileBase>());
    Brenmor::Game::ProfileBase* pProfile = engine.GetProfile();
    pProfile->SignInUser(0, u"Driver");
    EXPECT_EQ(engine.m_iChanges, 1);
    pProfile->SignOutUser(0);
    EXPECT_EQ(engine.m_iChanges, 2);

    // a profile that replaces it reports to the engine as well
    engine.SetProfile(std::make_unique<Brenmor::Game::ProfileBase>());
    // The profile is fetched again, since pProfile points to the one just replaced. The count goes
    // from 2 to 3, so the swap itself did not call the hook.
    engine.GetProfile()->SignInUser(1, u"Second");
    EXPECT_EQ(engine.m_iChanges, 3);
    engine.DestroyProfile();
}
