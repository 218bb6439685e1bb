/*
 * Pins down the engine's game context: how it registers as the one global instance, how its flags
 * combine, and how game time and real time part. A test feeds frame lengths through BeginFrame and
 * reads the results back, so a change of time factor or pause shows only after the next
 * BeginFrame. The contexts live on the stack, because registration begins with construction and
 * ends with the scope.
 */
#include <gtest/gtest.h>

#include "platform/engine/GameContext.h"

using Brenmor::Game::GameContext;

TEST(GameContext, IsTheGlobalInstanceWhileItLives)
{
    // Holds only if no earlier test left a context alive.
    ASSERT_EQ(GameContext::s_pInstance, nullptr);
    {
        GameContext context;
        EXPECT_EQ(GameContext::s_pInstance, &context);
        EXPECT_EQ(Brenmor::Game::g_pGameContext, &context);
    }
    EXPECT_EQ(GameContext::s_pInstance, nullptr);
    EXPECT_EQ(Brenmor::Game::g_pGameContext, nullptr);
}

TEST(GameContext, FlagsAreOneSet)
{
    GameContext context;
    context.SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, true);
    context.SetFlag(Brenmor::Game::GC_FLAG_7, true);
    // Component skipping follows the edit mode flag: it ends below when that bit is cleared,
    // though bit 7 stays set.
    EXPECT_TRUE(context.IsComponentSkip());
    EXPECT_TRUE(context.IsEditMode());
    EXPECT_TRUE(context.IsSecondFlag());
    EXPECT_FALSE(context.IsPaused());
    EXPECT_EQ(context.GetFlags(), (1u << 0) | (1u << 7));
    context.SetFlag(Brenmor::Game::GC_FLAG_LEVEL_UNLOADING, true);
    // The unloading flag alone is enough to count as a transition.
    EXPECT_TRUE(context.IsInLevelTransition());
    context.SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, false);
    EXPECT_FALSE(context.IsComponentSkip());
    EXPECT_TRUE(context.IsSecondFlag());
}

TEST(GameContext, TimeFactorStackScalesGameTimeOnly)
{
    GameContext context;
    context.BeginFrame(0.02f);
    EXPECT_FLOAT_EQ(context.GetTime(), 0.02f);
    EXPECT_FLOAT_EQ(context.GetUnmodifiedTime(), 0.02f);

    context.PushTimeFactor(0.25f); // slow motion
    context.BeginFrame(0.02f);
    // 0.02 s times the factor 0.25 gives 0.005 s, while the unmodified time stays 0.02 s.
    EXPECT_FLOAT_EQ(context.GetTime(), 0.005f);
    EXPECT_FLOAT_EQ(context.GetUnmodifiedTime(), 0.02f);

    context.PushTimeFactor(0.0f); // paused replay on top
    context.BeginFrame(0.02f);
    EXPECT_FLOAT_EQ(context.GetTime(), 0.0f);
    context.SetTimeFactor(2.0f); // replaces the top only
    EXPECT_FLOAT_EQ(context.GetTimeFactor(), 2.0f);
    context.PopTimeFactor();
    EXPECT_FLOAT_EQ(context.GetTimeFactor(), 0.25f);
    context.PopTimeFactor();
    context.PopTimeFactor(); // popping an empty stack changes nothing
    EXPECT_FLOAT_EQ(context.GetTimeFactor(), 1.0f);
    EXPECT_EQ(context.GetTimeFactorDepth(), 0u);

    context.SetTimeFactor(-3.0f); // a negative factor would run time backwards: clamped
    EXPECT_FLOAT_EQ(context.GetTimeFactor(), 0.0f);
}

TEST(GameContext, ClocksAndPause)
{
    GameContext context;
    context.BeginFrame(0.5f);
    context.SetFlag(Brenmor::Game::GC_FLAG_PAUSED, true);
    context.BeginFrame(0.5f);
    EXPECT_FLOAT_EQ(context.GetTime(), 0.0f);
    EXPECT_DOUBLE_EQ(context.GetClock(), 0.5);
    // The paused frame adds its 0.5 s here only; it still counts as a frame below.
    EXPECT_DOUBLE_EQ(context.GetUnmodifiedClock(), 1.0);
    EXPECT_EQ(context.GetFrameIndex(), 2u);
}

TEST(QMUGameContext, ForwardsToTheCurrentContext)
{
    EXPECT_FLOAT_EQ(QMUGameContext::GetUnmodifiedTime(), 0.0f); // no context: 0, no crash
    // With no context this push is dropped, not kept for later: otherwise the 0.1 s frame below
    // would give 0.025 s instead of 0.05 s.
    QMUGameContext::PushTimeFactor(0.5f);
    GameContext context;
    QMUGameContext::PushTimeFactor(0.5f);
    context.BeginFrame(0.1f);
    EXPECT_FLOAT_EQ(QMUGameContext::GetUnmodifiedTime(), 0.1f);
    EXPECT_FLOAT_EQ(QMUGameContext::GetTime(), 0.05f);
    QMUGameContext::PopTimeFactor();
    EXPECT_FLOAT_EQ(context.GetTimeFactor(), 1.0f);
}
