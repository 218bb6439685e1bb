/*
 * Checks in which frame QMUScriptEventManager runs its timed events, by driving whole frames of
 * 0.1 s through FrameLoop::RunFrame with a test engine. Events are added by the test body, by a
 * hook inside the engine's update, by another event's callback or by a Lua script. The manager is
 * a singleton, so the fixture empties it before and after a test, and it resets the frame loop so
 * that the first frame has index 1. What ran is recorded in variables that the callbacks hold by
 * reference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/engine/EngineLuaBindings.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/lua/LuaScript.h"

namespace {

class LambdaCallback : public Brenmor::CallbackBase {
public:
    explicit LambdaCallback(std::function<void()> fn) : m_fn(std::move(fn)) {}
    int Invoke() override
    {
        m_fn();
        return 0;
    }

private:
    std::function<void()> m_fn;
};

Brenmor::CallbackPtr Make(std::function<void()> fn) { return Brenmor::CallbackPtr(new LambdaCallback(std::move(fn))); }

// A game-engine object whose manage hook runs a test function inside the frame.
class TestEngine : public QMUGameEngine {
public:
    std::function<void()> onManage;
    int OnManage(Brenmor::Game::GameContext* pContext) override
    {
        // An empty std::function throws when it is called, and several tests run frames without
        // setting a hook.
        if (onManage)
            onManage();
        return 0;
    }
};

class TimedEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        QMUScriptEventManager::GetInstance().Clear();
        Brenmor::Game::FrameLoop::Reset();
    }
    // Events still pending hold references to locals of the finished test body, so they must be
    // gone before another test runs a frame.
    void TearDown() override { QMUScriptEventManager::GetInstance().Clear(); }
    void RunFrame() { Brenmor::Game::FrameLoop::RunFrame(engine, 0.1f); }
    TestEngine engine;
};

} // namespace

TEST_F(TimedEvents, DelayZeroRunsAtTheStartOfTheNextFrameNotBefore)
{
    std::vector<uint64_t> ranAt;
    uint64_t addedAt = 0;
    engine.onManage = [&] {
        // The hook runs in each frame; the index check limits the add to the second one, so that
        // the event has one frame to run in and another to prove it does not repeat.
        if (engine.GetContext().GetFrameIndex() == 2) {
            addedAt = engine.GetContext().GetFrameIndex();
            QMUScriptEventManager::AddTimedEvent(0.0f, Make([&] { ranAt.push_back(engine.GetContext().GetFrameIndex()); }));
        }
    };
    RunFrame();
    RunFrame(); // adds during its update
    EXPECT_TRUE(ranAt.empty()) << "a delay-0 event must not run inside the update that added it";
    RunFrame();
    ASSERT_EQ(ranAt.size(), 1u);
    EXPECT_EQ(ranAt[0], addedAt + 1);
    RunFrame();
    EXPECT_EQ(ranAt.size(), 1u) << "an event runs once";
}

TEST_F(TimedEvents, DelayCountsGameTimeAndOrderIsInsertionOrder)
{
    std::vector<int> order;
    // At 0.1 s a frame, 0.25 s falls between the second frame (0.2 s) and the third (0.3 s), so
    // rounding in the float sums cannot move the frame in which the event is due.
    QMUScriptEventManager::AddTimedEvent(0.25f, Make([&] { order.push_back(1); }));
    QMUScriptEventManager::AddTimedEvent(0.05f, Make([&] { order.push_back(2); }));
    QMUScriptEventManager::AddTimedEvent(0.25f, Make([&] { order.push_back(3); }));
    RunFrame(); // 0.1 s counted
    EXPECT_EQ(order, (std::vector<int>{2}));
    RunFrame(); // 0.2 s
    EXPECT_EQ(order.size(), 1u);
    RunFrame(); // 0.3 s: both 0.25 s events, in the order they were added
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST_F(TimedEvents, UnmodifiedTimeEventsRunWhilePaused)
{
    int iGame = 0, iReal = 0;
    engine.GetContext().SetFlag(Brenmor::Game::GC_FLAG_PAUSED, true);
    QMUScriptEventManager::AddTimedEvent(0.15f, Make([&] { ++iGame; }));
    QMUScriptEventManager::AddTimedEvent(0.15f, Make([&] { ++iReal; }), true);
    // The real-time event is due in the second frame, at 0.2 s against its 0.15 s; the two frames
    // after that show that it runs once.
    for (int i = 0; i < 4; ++i)
        RunFrame();
    EXPECT_EQ(iGame, 0);
    EXPECT_EQ(iReal, 1);
}

TEST_F(TimedEvents, ACallbackAddingAnEventDefersItToTheNextFrame)
{
    std::vector<uint64_t> ranAt;
    // If the inner event ran in the same pass as the outer one, the list would read {1, 1}.
    QMUScriptEventManager::AddTimedEvent(0.0f, Make([&] {
        ranAt.push_back(engine.GetContext().GetFrameIndex());
        QMUScriptEventManager::AddTimedEvent(0.0f, Make([&] { ranAt.push_back(engine.GetContext().GetFrameIndex()); }));
    }));
    RunFrame();
    RunFrame();
    EXPECT_EQ(ranAt, (std::vector<uint64_t>{1, 2}));
}

TEST_F(TimedEvents, LevelUnloadDropsOnlyLevelEventsAndNullIsRefused)
{
    int iRan = 0;
    QMUScriptEventManager::AddTimedEvent(1.0f, Make([&] { ++iRan; }));
    // The two events differ only in the fourth argument, so that argument decides which one
    // outlives the unload.
    QMUScriptEventManager::AddTimedEvent(1.0f, Make([&] { ++iRan; }), false, true);
    EXPECT_EQ(QMUScriptEventManager::AddTimedEvent(0.0f, nullptr), 0x10000);
    QMUScriptEventManager::GetInstance().OnLevelUnloaded();
    EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 1u);
}

// A script's timed event in frame time runs on while the game is paused; one in game time
// waits (a script that opens the pause menu must still be able to close it).
TEST_F(TimedEvents, LuaEventsInFrameTimeRunWhileTheGameIsPaused)
{
    Brenmor::Core::LuaScript::ResetInstance();
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    Brenmor::Game::BindEngineLuaFunctions(pLua);
    ASSERT_EQ(pLua->DoString("ranGame, ranReal = false, false\n"
                             "QMUEngine.AddTimedEvent(0.15, function() ranGame = true end)\n"
                             "QMUEngine.AddTimedEvent(0.15, function() ranReal = true end, true)\n"),
              0);
    engine.GetContext().SetFlag(Brenmor::Game::GC_FLAG_PAUSED, true);
    for (int i = 0; i < 4; ++i)
        RunFrame();
    // A failed Lua assert makes DoString return non-zero, which is how the script's globals are
    // checked from C++.
    ASSERT_EQ(pLua->DoString("assert(ranReal and not ranGame)"), 0);
    engine.GetContext().SetFlag(Brenmor::Game::GC_FLAG_PAUSED, false);
    for (int i = 0; i < 4; ++i)
        RunFrame();
    EXPECT_EQ(pLua->DoString("assert(ranGame)"), 0);
    Brenmor::Core::LuaScript::ResetInstance();
}
