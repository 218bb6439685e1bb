// The loading screen is shown for exactly the frames of a level load, successful or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelTestComponents.h"
#include "platform/core/Log.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/LoadingScreen.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/object/ObjectFactory.h"

namespace {

// Notes the calls by name in a list the test owns, then hands Begin, Update and StopFinished on to
// the real screen, so their order can be checked while the screen still works. End is only noted.
class RecordingLoadingScreen : public Brenmor::Game::LoadingScreen {
public:
    explicit RecordingLoadingScreen(std::vector<std::string>* pCalls) : m_pCalls(pCalls) {}
    void Begin(Brenmor::Game::GameEngine* pEngine) override
    {
        m_pCalls->push_back("Begin");
        LoadingScreen::Begin(pEngine);
    }
    int Update(Brenmor::Game::GameEngine* pEngine, float fSeconds) override
    {
        m_pCalls->push_back("Update");
        // Once false, the flag stays false, so a single hidden frame during the load is still
        // visible to the test afterwards. It is read before the base Update runs, and so shows the
        // state the previous call left.
        m_bShownWhileUpdating = m_bShownWhileUpdating && GetRootNode()->IsVisible();
        return LoadingScreen::Update(pEngine, fSeconds);
    }
    void End() override { m_pCalls->push_back("End"); }
    void StopFinished() override
    {
        m_pCalls->push_back("StopFinished");
        LoadingScreen::StopFinished();
    }
    bool m_bShownWhileUpdating = true;

private:
    std::vector<std::string>* m_pCalls;
};

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LevelTest::ResetEngineForLevelTest();
        // The screen hangs its root under the GUI manager's root, so a fresh manager keeps nodes
        // of one test out of the next.
        QMUGuiManager::ResetInstance();
    }
    void TearDown() override
    {
        LevelTest::ReleaseEngineAfterLevelTest();
        QMUGuiManager::ResetInstance();
    }
    // Begin, one Update per loading frame after it, End and StopFinished once.
    static void ExpectOneLoad(const std::vector<std::string>& calls)
    {
        // The indexing below needs this minimum. A failed assertion here leaves only this helper,
        // not the calling test.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front(), "Begin");
        EXPECT_EQ(calls[calls.size() - 2], "End");
        EXPECT_EQ(calls.back(), "StopFinished");
        // With five calls this checks indices 1 and 2; with three there was no Update and nothing
        // is checked. Adding 2 to the index avoids subtracting from an unsigned size.
        for (size_t i = 1; i + 2 < calls.size(); ++i)
            EXPECT_EQ(calls[i], "Update") << "call " << i;
    }
};

} // namespace

TEST_F(LoadingScreenTest, ShownFromBeginToTheEndOfALoad)
{
    QMUGameEngine engine;
    engine.RegisterComponents(Brenmor::GameServices::ObjectFactory::GetInstance());
    LevelTest::RegisterLevelTestComponents();
    std::vector<std::string> calls;
    auto pOwned = std::make_unique<RecordingLoadingScreen>(&calls);
    // Ownership moves to the engine below, so this plain pointer is good only while the engine
    // keeps the screen.
    RecordingLoadingScreen* pScreen = pOwned.get();
    ASSERT_EQ(pScreen->Create(&engine), 0);
    EXPECT_EQ(pScreen->Create(&engine), 0x10000);
    engine.SetLoadingScreen(std::move(pOwned));
    Brenmor::Graphics::HudNode* pRoot = pScreen->GetRootNode();
    // Create has already attached the root to the GUI, but it stays hidden until a load begins.
    EXPECT_EQ(pRoot->GetParent(), QMUGuiManager::GetInstance()->GetRootNode());
    EXPECT_FALSE(pRoot->IsVisible());

    engine.SetNextLevel("DATA:/LEVELS/MOVERS.PLM");
    // The limit of 20 frames turns a load that never ends into a failed assertion instead of a
    // hang.
    for (int i = 0; i < 20 && !engine.IsLevelRunning(); ++i)
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    ASSERT_TRUE(engine.IsLevelRunning());
    ExpectOneLoad(calls);
    EXPECT_TRUE(pScreen->m_bShownWhileUpdating);
    EXPECT_FALSE(pScreen->IsLoading());
    EXPECT_FALSE(pRoot->IsVisible());
    EXPECT_GT(pScreen->GetLoadingTime(), 0.f);

    // A running level does not touch the screen; the black screen follows its panel.
    calls.clear();
    Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    EXPECT_TRUE(calls.empty());
    Brenmor::Graphics::HudNodePtr pPanel(new Brenmor::Graphics::HudNode());
    pRoot->AddNode(pPanel.Get());
    pScreen->SetBlackScreenPanel(pPanel.Get());
    // The black screen is still off, so the panel has to be hidden once it is handed over.
    EXPECT_FALSE(pPanel->IsVisible());
    pScreen->SetBlackScreen(true);
    EXPECT_TRUE(pScreen->IsBlackScreen());
    EXPECT_TRUE(pPanel->IsVisible());
    engine.UnloadLevel();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LoadingScreenTest, AFailedLoadStillEndsTheScreen)
{
    QMUGameEngine engine;
    std::vector<std::string> calls;
    auto pOwned = std::make_unique<RecordingLoadingScreen>(&calls);
    RecordingLoadingScreen* pScreen = pOwned.get();
    ASSERT_EQ(pScreen->Create(&engine), 0);
    engine.SetLoadingScreen(std::move(pOwned));

    Brenmor::Core::LogCapture capture;
    engine.SetNextLevel("DATA:/LEVELS/NOWHERE.PLM");
    // The level never starts running, so the loop has a fixed length. Frames left over after the
    // failure must add no calls, because StopFinished has to be the last one noted.
    for (int i = 0; i < 10; ++i)
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    EXPECT_FALSE(engine.IsLevelRunning());
    ExpectOneLoad(calls);
    EXPECT_FALSE(pScreen->GetRootNode()->IsVisible());
    // The engine destroys the screen with the profile; its root leaves the GUI.
    engine.DestroyProfile();
    // The screen no longer exists here, so the checks go through the engine and the GUI instead of
    // pScreen.
    EXPECT_EQ(engine.GetLoadingScreen(), nullptr);
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetRootNode()->GetDirectChild("LoadingScreen"), nullptr);
}
