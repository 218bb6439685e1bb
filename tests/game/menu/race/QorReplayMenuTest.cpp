// The replay menu's speed steps: fast forward and rewind move one step per press between
// -4 and 4, play and pause toggle, slow motion holds its speed while its input is held; the
// game's sound stands still only while the replay does, and comes back when the replay is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/menu/race/QorReplayMenu.h"
#include "game/race/QorReplayManager.h"
#include "platform/audio/AudioDriver.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/gui/HudWidgets.h"
#include "support/MenuServices.h"
#include "support/ReplayManager.h"

namespace {

struct StepCase {
    const char* pName;
    std::string sPresses; // U speed up, D speed down, P play/pause, in order
    std::vector<float> speeds; // after each press
};

// One frame of the game as the replay sees it.
void ReplayFrame(QorReplayManager& replay, Brenmor::Game::GameContext& context, float fStep)
{
    context.BeginFrame(fStep);
    replay.OnPostManage(&context);
    replay.OnPostUpdate(&context);
}

// 100 physics steps with a frame of 20 ms after every second one: 800 ms of recording.
void RecordEightTenthsOfASecond(QorReplayManager& replay, Brenmor::Game::GameContext& context)
{
    replay.StartRecord();
    for (int i = 0; i < 100; ++i) {
        replay.OnAfterPhysicsStep(&context);
        if (i % 2 == 1)
            ReplayFrame(replay, context, 0.02f);
    }
    replay.StopRecord();
}

TEST(ReplayMenuSpeed, EachPressMovesOneStep)
{
    const StepCase cases[] = {
        {"up from play", "UUU", {2.f, 4.f, 4.f}},
        {"down from play", "DDDD", {-1.f, -2.f, -4.f, -4.f}},
        {"down from fast forward", "UUDDD", {2.f, 4.f, 2.f, 1.f, -1.f}},
        {"up from rewind", "DDDUUUU", {-1.f, -2.f, -4.f, -2.f, -1.f, 1.f, 2.f}},
        {"pause then up plays", "PU", {0.f, 1.f}},
        {"pause then down rewinds", "PD", {0.f, -1.f}},
        {"pause toggles", "PPP", {0.f, 1.f, 0.f}},
        {"pause from fast forward", "UP", {2.f, 0.f}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.pName);
        QorReplayMenu menu;
        ASSERT_EQ(menu.GetSpeed(), 1.f);
        ASSERT_EQ(c.sPresses.size(), c.speeds.size());
        for (size_t i = 0; i < c.sPresses.size(); ++i) {
            switch (c.sPresses[i]) {
            case 'U': menu.SpeedUp(); break;
            case 'D': menu.SpeedDown(); break;
            default: menu.TogglePause(); break;
            }
            EXPECT_EQ(menu.GetSpeed(), c.speeds[i]) << "press " << i;
        }
    }
}

TEST(ReplayMenuSpeed, SlowMotionHoldsItsSpeedAndPauseWaitsForItsRelease)
{
    struct SlowCase {
        void (QorReplayMenu::*pSlow)();
        float fSpeed;
    };
    for (const SlowCase& c : {SlowCase{&QorReplayMenu::SlowForward, 0.1f}, SlowCase{&QorReplayMenu::SlowBackward, -0.1f}}) {
        QorReplayMenu menu;
        (menu.*c.pSlow)();
        EXPECT_FLOAT_EQ(menu.GetSpeed(), c.fSpeed);
        menu.TogglePause(); // the slow-motion input is still held
        EXPECT_FLOAT_EQ(menu.GetSpeed(), c.fSpeed);
        // from the slowed speed one step leaves slow motion
        menu.SpeedUp();
        EXPECT_EQ(menu.GetSpeed(), c.fSpeed > 0.f ? 0.1f : 1.f);
    }
}

TEST(ReplayMenuAudio, TheSoundStandsStillOnlyWhileTheReplayDoesAndComesBackOnLeaving)
{
    struct Case {
        const char* pName;
        std::string sPresses; // P play/pause, U speed up, D speed down, in order
        bool bPausedAfter;    // the game's audio once the presses are applied
    };
    const Case cases[] = {
        {"paused", "P", true},
        {"paused and played", "PP", false},
        {"paused then faster", "PU", false},
        {"paused then rewound", "PD", false},
        {"faster", "U", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        QMUGuiManager::ResetInstance();
        Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
        ASSERT_NE(pAudio, nullptr);
        QorReplayMenu menu;
        QMUGuiManager::GetInstance()->OpenMenu(&menu);
        for (char cPress : c.sPresses) {
            switch (cPress) {
            case 'U': menu.SpeedUp(); break;
            case 'D': menu.SpeedDown(); break;
            default: menu.TogglePause(); break;
            }
            menu.ApplySpeed(); // as the next frame does
        }
        EXPECT_EQ(pAudio->IsPaused(), c.bPausedAfter);
        // leaving the replay, paused or not: the next run is heard
        QMUGuiManager::GetInstance()->CloseCurrentMenu();
        EXPECT_FALSE(pAudio->IsPaused());
    }
    QMUGuiManager::ResetInstance();
    Brenmor::Audio::AudioDriver::ResetInstance(true);
}

// The speed asked for meets the ends of the replay: at its end only a standstill or a way back
// is taken (forward pauses), at its start only a standstill or a way forward (back pauses).
TEST(ReplayMenuSpeed, TheEndsOfTheReplayTakeOnlyTheSpeedsThatLeadBackIntoIt)
{
    QorTest::EditModeScope editMode;
    Brenmor::Game::GameContext& context = QorTest::EditModeScope::Context();
    Brenmor::StrongPtr<QorReplayManager> pReplay = TestSupport::CreateReplayManager();
    ASSERT_NE(pReplay, nullptr);
    auto frame = [&](float fStep) { ReplayFrame(*pReplay, context, fStep); };
    RecordEightTenthsOfASecond(*pReplay, context);
    ASSERT_EQ(pReplay->GetRecordedLength(), 800.f);
    pReplay->StartReplay();
    pReplay->OnAfterPhysicsStep(&context); // the replay's first advance is skipped
    QorReplayMenu menu;

    struct Row {
        const char* pWhat;
        char cPress;       // U speed up, D speed down, P play/pause, '-' none
        int iFrames;       // frames of 100 ms run before the speed is applied
        bool bEnded;       // where the replay stands then
        bool bAtStart;
        float fMenuSpeed;  // the menu's speed once applied
        float fFactor;     // the replay's speed
    };
    const Row rows[] = {
        {"rewinding in the middle", 'D', 3, false, false, -1.f, -1.f},
        {"rewound to the start: it pauses", '-', 5, false, true, 0.f, -1.f},
        {"held at the start", '-', 0, false, true, 0.f, 0.f},
        {"played from the start", 'U', 0, false, true, 1.f, 1.f},
        {"faster", 'U', 0, false, true, 2.f, 2.f},
        {"run to the end: it pauses", '-', 5, true, false, 0.f, 0.f},
        {"held at the end", '-', 0, true, false, 0.f, 0.f},
        {"played again from the end: it stays paused", 'P', 0, true, false, 0.f, 0.f},
        {"rewound from the end", 'D', 0, true, false, -1.f, -1.f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pWhat);
        switch (r.cPress) {
        case 'U': menu.SpeedUp(); break;
        case 'D': menu.SpeedDown(); break;
        case 'P': menu.TogglePause(); break;
        default: break;
        }
        for (int f = 0; f < r.iFrames; ++f)
            frame(0.1f);
        ASSERT_EQ(pReplay->IsReplayEnded(), r.bEnded);
        ASSERT_EQ(pReplay->IsReplayAtStart(), r.bAtStart);
        menu.ApplySpeed();
        EXPECT_EQ(menu.GetSpeed(), r.fMenuSpeed);
        EXPECT_EQ(pReplay->GetTimeFactor(), r.fFactor);
    }
    pReplay->StopReplay();
    context.SetTimeFactor(1.f);
    QorReplayManager::s_pSingletonInstance = nullptr;
}

// The replay's time is written twice over the gauge: light on its empty part, dark on its
// filled part; the dark one shows once the gauge is filled past half.
TEST(ReplayMenuGauge, PastHalfTheRecordingTheTimeTurnsDark)
{
    TestSupport::ResetOnSampleData();
    Brenmor::StrongPtr<QorRaceManager> pRaces = TestSupport::MakeMenuServicesOnSampleData();
    QorTest::EditModeScope editMode;
    Brenmor::Game::GameContext& context = QorTest::EditModeScope::Context();
    {
        Brenmor::StrongPtr<QorReplayManager> pReplay = TestSupport::CreateReplayManager();
        ASSERT_NE(pReplay, nullptr);
        auto frame = [&](float fStep) { ReplayFrame(*pReplay, context, fStep); };
        RecordEightTenthsOfASecond(*pReplay, context);
        ASSERT_EQ(pReplay->GetRecordedLength(), 800.f);
        QorReplayMenu menu;
        ASSERT_EQ(menu.Init(), 0);
        ASSERT_NE(menu.GetLightLabel(), nullptr);
        ASSERT_NE(menu.GetDarkLabel(), nullptr);
        pReplay->StartReplay();
        pReplay->OnAfterPhysicsStep(&context); // the replay's first advance is skipped

        struct Row {
            int iFrames; // of 100 ms
            float fTime; // ms
            bool bDark;
        };
        const Row rows[] = {{0, 0.f, false}, {3, 300.f, false}, {1, 400.f, false}, {1, 500.f, true}, {2, 700.f, true}};
        for (const Row& r : rows) {
            for (int f = 0; f < r.iFrames; ++f)
                frame(0.1f);
            SCOPED_TRACE(r.fTime);
            ASSERT_EQ(pReplay->GetReplayTime(), r.fTime);
            EXPECT_EQ(menu.Manage(), 0);
            EXPECT_EQ(menu.GetDarkLabel()->IsVisible(), r.bDark);
            EXPECT_EQ(menu.GetLightLabel()->IsVisible(), !r.bDark);
        }
        pReplay->StopReplay();
        context.SetTimeFactor(1.f);
    }
    QorReplayManager::s_pSingletonInstance = nullptr;
    TestSupport::ReleaseMenuServices(pRaces);
}

} // namespace
