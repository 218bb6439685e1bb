#include <gtest/gtest.h>

#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"

using Brenmor::Game::FrameLoop;

TEST(FrameLoop, PhysicsStepsFollowGameTimeAndCarryTheRemainder)
{
    struct Case {
        float fFrame;       // seconds
        float fFactor;
        int iFrames;
        uint64_t uSteps;    // 10 ms steps expected after iFrames
    };
    const Case cases[] = {
        {0.02f, 1.0f, 10, 20},
        {1.0f / 60.0f, 1.0f, 60, 100}, // 16.667 ms frames: 1 or 2 steps, 100 per second
        {0.005f, 1.0f, 3, 1},          // the remainder carries over
        {0.02f, 0.5f, 10, 10},         // slow motion halves the steps
        {0.02f, 0.0f, 10, 0},          // frozen time: no step
    };
    Brenmor::Core::FileSystemController::ResetInstance();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QOR_SOURCE_DIR "/tests/fixtures/engine");
    for (const Case& c : cases) {
        QMUGameEngine engine;
        FrameLoop::Reset();
        engine.GetContext().PushTimeFactor(c.fFactor);
        engine.SetNextLevel("DATA:/LEVELS/EMPTY.PLM");
        // Let the level load run to its end first: no steps while loading.
        for (int i = 0; i < 10 && !engine.IsLevelRunning(); ++i)
            FrameLoop::RunFrame(engine, c.fFrame);
        ASSERT_TRUE(engine.IsLevelRunning());
        FrameLoop::Reset();
        for (int i = 0; i < c.iFrames; ++i)
            FrameLoop::RunFrame(engine, c.fFrame);
        EXPECT_EQ(FrameLoop::GetPhysicsStepCount(), c.uSteps) << c.fFrame << " x" << c.fFactor;
        engine.UnloadLevel();
    }
    Brenmor::Core::FileSystemController::ResetInstance();
}

TEST(EngineCommandLine, ParsesEveryOptionAndRejectsBadInput)
{
    const char* argv[] = {"qor", "--data", "d", "--user", "u", "--level", "DATA:/L.XML", "--frames", "12",
                          "--script", "s.lua", "--log", "l.txt", "--seed", "7", "--input", "i.txt"};
    Brenmor::Game::EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(line.Parse(17, argv, sError)) << sError;
    EXPECT_EQ(line.sDataFolder, "d");
    EXPECT_EQ(line.sUserFolder, "u");
    EXPECT_EQ(line.sLevel, "DATA:/L.XML");
    EXPECT_EQ(line.uFrames, 12u);
    EXPECT_EQ(line.sScript, "s.lua");
    EXPECT_EQ(line.sLogFile, "l.txt");
    EXPECT_EQ(line.uSeed, 7u);
    EXPECT_EQ(line.sInputFile, "i.txt");

    struct Bad {
        std::vector<const char*> args;
    };
    const Bad bad[] = {{{"qor", "--frames", "-3"}}, {{"qor", "--frames", "12x"}}, {{"qor", "--seed"}},
                       {{"qor", "--bogus", "1"}}};
    for (const Bad& b : bad) {
        Brenmor::Game::EngineCommandLine other;
        EXPECT_FALSE(other.Parse(static_cast<int>(b.args.size()), b.args.data(), sError)) << b.args[1];
        EXPECT_FALSE(sError.empty());
    }
}
