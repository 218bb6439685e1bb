// The pause menu on the real sample stage, in one run of the sample stage: the
// pause input opens nothing on the start line under a menu nor during the countdown; while
// racing it opens the pause menu and the race clock stands still however many frames run,
// the panel shows that stage time and the penalty; the options open over it and come back;
// the pause input resumes and the clock runs on; restart (confirmed) brings the race back to
// its start line; once racing again, give up (confirmed) ends the race with the local
// player's statistics marked abandoned.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/menu/race/QorPauseMenu.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/race/QorRace.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/object/BaseObject.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

// Plays one whole race through the game's own loop and judges it afterwards. The suite's set-up
// writes a Lua script that loads and starts the stage, then runs the engine in-process with a
// PauseProbe. On each managed frame the probe advances a chain of phases, pulsing inputs and
// answering prompts, and notes what it finds in the shared g_seen. The two tests run nothing
// themselves: they check the exit code, then g_seen. The chain must finish within these 2700
// frames, 45 s at 60 a second; a phase never reached leaves its fields at their failing defaults.
constexpr int kFrames = 60 * 45;
// At 1/60 s a frame this is 1.5 s, so a clock that kept running would be about 1500 ms further on,
// far too much to be taken for a standstill.
constexpr int kHeldFrames = 90; // frames the pause lasts while the clock is watched

struct Seen {
    bool bMenuAtPrestart = false;      // a menu was up on the start line when the pause input came
    bool bPausedAtPrestart = false;    // ... and the pause menu opened anyway
    int iCountdownPresses = 0;
    bool bPausedInCountdown = false;
    bool bOpened = false;
    bool bContextPaused = false;
    // The two defaults differ on purpose: if the pause never opened, the test that they are equal
    // still fails.
    int iTimeAtPause = -1, iTimeAfterHold = -2; // ms
    std::string sTimeText, sExpectedTime, sPenaltyText;
    bool bOptionsOpened = false, bBackFromOptions = false;
    bool bResumed = false;
    int iTimeAfterResume = -1;
    std::string sRestartPrompt;
    bool bBackOnStartLine = false;
    std::string sGiveUpPrompt;
    int iStateAfterGiveUp = -1;
    bool bAbandoned = false;
};
Seen g_seen;

// The phases run in the order listed and never go back. At most one step is taken per frame, so an
// input pulsed in one phase is looked for in a later frame.
enum class Phase {
    StartLine, Countdown, Racing, Paused, Options, BackFromOptions, Resumed, PauseForRestart, RestartAsked,
    Restarting, RacingAgain, PauseForGiveUp, GiveUpAsked, Done
};

QMUGuiManager* Gui() { return QMUGuiManager::GetInstance(); }
Input::InputManager* Inputs() { return Input::InputManager::GetInstance(); }

// dynamic_cast turns both a missing child and a widget of another type into null, so either shows
// up as "<missing>" in the failed comparison instead of crashing the run.
std::string LabelText(const QorPauseMenu& menu, const char* pPath)
{
    const auto* pLabel = dynamic_cast<const Graphics::HudTextLabel*>(menu.GetScene()->GetChild(pPath));
    return pLabel ? pLabel->GetTextUtf8() : "<missing>";
}

// mm'ss"mmm, as the race screens write a time
std::string RaceTimeText(int iMs)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%02d'%02d\"%03d", iMs / 60000, iMs / 1000 % 60, iMs % 1000);
    return acText;
}

// Gives the box's id, not the text shown to the player, so the tests do not depend on the
// language. The id is copied into a string and stays valid after the box is answered.
std::string TopPrompt()
{
    const QMUMessageBoxContainer* pBox = Game::MessageBoxManager::GetInstance()->GetTopMessageBox();
    return pBox ? pBox->GetId().c_str() : "<none>";
}

// Plays the player over the engine's frames: presses inputs, answers prompts, notes what it sees.
class PauseProbe : public Game::BaseObject {
public:
    // Frames before the race and its pause menu exist are not counted. The state and bPauseUp are
    // read once, before the switch, so they describe the frame as it was before this call pulses
    // or answers anything.
    int OnManage(Game::GameContext* pContext) override
    {
        QorRace* pRace = TestSupport::StageRace();
        QorPauseMenu* pPause = pRace ? pRace->GetPauseMenu() : nullptr;
        if (!pRace || !pPause)
            return 0;
        ++m_iFrame;
        const int iState = pRace->GetState();
        const bool bPauseUp = Gui()->IsMenuInStack(pPause);
        switch (m_ePhase) {
        case Phase::StartLine:
            if (iState == QorRace::STATE_PRESTART) {
                // bMenuAtPrestart is both the finding and the guard: the input is pulsed once, on
                // the first start-line frame with a menu up.
                if (Gui()->GetTopMenu() && !g_seen.bMenuAtPrestart) {
                    g_seen.bMenuAtPrestart = true;
                    Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
                }
                // Gathered with |= over the start-line frames, because the menu could open some
                // frames after the press and be gone again before the countdown.
                g_seen.bPausedAtPrestart |= bPauseUp;
            } else if (iState == QorRace::STATE_COUNTDOWN) {
                m_ePhase = Phase::Countdown;
            }
            break;
        case Phase::Countdown:
            g_seen.bPausedInCountdown |= bPauseUp;
            // Presses on every tenth counted frame, so the block is tried at several moments of
            // the countdown and not just at one.
            if (iState == QorRace::STATE_COUNTDOWN && m_iFrame % 10 == 0) {
                ++g_seen.iCountdownPresses;
                Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
            } else if (iState == QorRace::STATE_RACING) {
                // The first racing frame is checked too, so a countdown press that took effect
                // late, as a paused context, is still caught.
                g_seen.bPausedInCountdown |= pContext->IsPaused();
                m_ePhase = Phase::Racing;
            }
            break;
        case Phase::Racing:
            // The clock is let run to 3 s so that a stage time other than zero is on the panel.
            // m_bPressed keeps this to one press: a second would close the menu again, since the
            // same input also resumes.
            if (pRace->GetRaceTime() >= 3000 && !m_bPressed) {
                if (QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats())
                    pStats->SetPenaltyTime(2500, false); // as a respawn's penalty
                Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
                m_bPressed = true;
            } else if (m_bPressed && bPauseUp) {
                // Being in the stack is enough to leave this phase, but bOpened also asks that the
                // pause menu is the top one.
                g_seen.bOpened = Gui()->GetTopMenu() == pPause;
                g_seen.iTimeAtPause = pRace->GetRaceTime();
                m_iMark = m_iFrame;
                m_ePhase = Phase::Paused;
            }
            break;
        case Phase::Paused:
            // m_iFrame grows by one per counted frame and the phase is left at once, so this
            // equality is met exactly once.
            if (m_iFrame - m_iMark == kHeldFrames) {
                g_seen.bContextPaused = pContext->IsPaused();
                g_seen.iTimeAfterHold = pRace->GetRaceTime();
                g_seen.sTimeText = LabelText(*pPause, "Pause.Time.TXT_Time");
                // Worked out in the same frame as the label is read, so both stand for the same
                // clock value.
                g_seen.sExpectedTime = RaceTimeText(pRace->GetRaceTime());
                g_seen.sPenaltyText = LabelText(*pPause, "Pause.Penalties.TXT_Penalties");
                pPause->ChangeSelection(pPause->GetRestartItem() - 1); // options, just above restart
                Inputs()->PulseEvent(Input::INPUT_MENU_VALIDATE);
                m_ePhase = Phase::Options;
            }
            break;
        case Phase::Options:
            if (Gui()->GetTopMenu() == pRace->GetPauseOptionsMenu()) {
                g_seen.bOptionsOpened = true;
                Inputs()->PulseEvent(Input::INPUT_MENU_CANCEL);
                m_ePhase = Phase::BackFromOptions;
            }
            break;
        case Phase::BackFromOptions:
            if (Gui()->GetTopMenu() == pPause) {
                g_seen.bBackFromOptions = true;
                Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE); // the pause button resumes
                m_iMark = m_iFrame;
                m_ePhase = Phase::Resumed;
            }
            break;
        case Phase::Resumed:
            // The 60 frames are counted from the frame of the resume pulse, so they include the
            // few it takes to act. The next press, for the restart, comes after the clock has been
            // noted.
            if (m_iFrame - m_iMark == 60) {
                g_seen.bResumed = !bPauseUp && !pContext->IsPaused();
                g_seen.iTimeAfterResume = pRace->GetRaceTime();
                Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
                m_ePhase = Phase::PauseForRestart;
            }
            break;
        case Phase::PauseForRestart:
            if (Gui()->GetTopMenu() == pPause) {
                pPause->ChangeSelection(pPause->GetRestartItem());
                Inputs()->PulseEvent(Input::INPUT_MENU_VALIDATE);
                m_ePhase = Phase::RestartAsked;
            }
            break;
        case Phase::RestartAsked:
            if (Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped()) {
                // The prompt is noted before the answer, while the box is still the top one.
                g_seen.sRestartPrompt = TopPrompt();
                Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
                m_ePhase = Phase::Restarting;
            }
            break;
        case Phase::Restarting:
            if (iState == QorRace::STATE_PRESTART) {
                g_seen.bBackOnStartLine = true;
                // Without this the race would wait on its start line: the script's "started" stays
                // true after the first start, so it does not call Start again.
                TestSupport::StartStageRaceNow(); // the script started its race once already
                m_ePhase = Phase::RacingAgain;
            }
            break;
        case Phase::RacingAgain:
            if (iState == QorRace::STATE_RACING && pRace->GetRaceTime() >= 1000) {
                Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
                m_ePhase = Phase::PauseForGiveUp;
            }
            break;
        case Phase::PauseForGiveUp:
            if (Gui()->GetTopMenu() == pPause) {
                pPause->ChangeSelection(pPause->GetRestartItem() + 1); // give up, just below restart
                Inputs()->PulseEvent(Input::INPUT_MENU_VALIDATE);
                m_ePhase = Phase::GiveUpAsked;
            }
            break;
        case Phase::GiveUpAsked:
            if (Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped()) {
                g_seen.sGiveUpPrompt = TopPrompt();
                Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
                // The state is asked for again because iState was read before the answer and would
                // still show the race as it was under the prompt.
                g_seen.iStateAfterGiveUp = pRace->GetState();
                const QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats();
                g_seen.bAbandoned = pStats && pStats->m_bAbandoned;
                m_ePhase = Phase::Done;
            }
            break;
        case Phase::Done:
            break;
        }
        return 0;
    }

private:
    Phase m_ePhase = Phase::StartLine;
    int m_iFrame = 0;
    // Frame at which a wait began; used by Paused and Resumed, and set on the way into each.
    int m_iMark = 0;
    bool m_bPressed = false;
};

class QorPauseStage : public testing::Test {
protected:
    // Runs once for both tests, which therefore share one race. g_seen is reset first so that a
    // repeated suite does not inherit findings.
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        const std::filesystem::path tmp = TestSupport::TempFolder();
        const std::filesystem::path user = tmp / "qor_pause_stage_user";
        std::filesystem::create_directories(user);
        s_sLogPath = (tmp / "qor_pause_stage.log").string();
        // The stage is loaded and started as the quick stage does; the car stays on the road
        // without a driver (the race clock runs all the same) and the probe plays the rest.
        const std::filesystem::path script = tmp / "qor_pause_stage.lua";
        // The unnamed stream is closed at the end of this statement, so the script is fully on
        // disk before the game opens it. The script starts the race on its 31st step in state 1,
        // about half a second in, which leaves the probe time to press under the start line's
        // menu. If Start returns false, the next step tries again.
        std::ofstream(script) << "local LEVEL = 'DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM'\n"
                                 "local started, waited = false, 0\n"
                                 "local function step()\n"
                                 "    if not started and QorRace.State() == 1 then\n"
                                 "        waited = waited + 1\n"
                                 "        if waited > 30 then started = QorRace.Start() end\n"
                                 "    end\n"
                                 "    QMUEngine.AddTimedEvent(1 / 60, step)\n"
                                 "end\n"
                                 "QMUEngine.AddTimedEvent(1.0, function()\n"
                                 "    if string.upper(QMUEngine.GetLevelPath()) ~= LEVEL then QorRace.LoadStage(LEVEL, 0) end\n"
                                 "    step()\n"
                                 "end)\n";
        // The fixed seed keeps runs alike, and the temporary user folder keeps the player's own
        // files out of it. The log is printed by the tests if the exit code is not 0.
        s_iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<PauseProbe>>(
            {"--user", user.string(), "--log", s_sLogPath, "--frames", std::to_string(kFrames), "--seed", "7",
             "--script", script.string()});
    }
    // Starts at -1 so that a run that never returned a result fails the tests' first check.
    static inline int s_iResult = -1;
    static inline std::string s_sLogPath;
};

} // namespace

TEST_F(QorPauseStage, ThePauseInputWaitsForTheRaceAndStopsItsClockUntilResumed)
{
    ASSERT_EQ(s_iResult, 0) << TestSupport::ReadWholeFile(s_sLogPath);
    EXPECT_TRUE(g_seen.bMenuAtPrestart) << "the pause input was pressed under the start line's menu";
    EXPECT_FALSE(g_seen.bPausedAtPrestart) << "a menu on the start line keeps the pause menu shut";
    EXPECT_GT(g_seen.iCountdownPresses, 0) << "the pause input was pressed during the countdown";
    EXPECT_FALSE(g_seen.bPausedInCountdown) << "the countdown blocks the pause";
    ASSERT_TRUE(g_seen.bOpened) << "the pause input opened the pause menu while racing";
    EXPECT_TRUE(g_seen.bContextPaused);
    EXPECT_GE(g_seen.iTimeAtPause, 3000);
    EXPECT_EQ(g_seen.iTimeAfterHold, g_seen.iTimeAtPause) << "the race clock stood still for the whole pause";
    EXPECT_EQ(g_seen.sTimeText, g_seen.sExpectedTime) << "the panel shows the stage time";
    EXPECT_EQ(g_seen.sPenaltyText, "00'02\"500") << "the panel shows the penalty";
    EXPECT_TRUE(g_seen.bOptionsOpened);
    EXPECT_TRUE(g_seen.bBackFromOptions) << "Cancel in the options goes back to the pause menu";
    EXPECT_TRUE(g_seen.bResumed) << "the pause input resumed the race";
    // 60 frames of 1/60 s after the resume: about a second more on the clock
    EXPECT_GT(g_seen.iTimeAfterResume, g_seen.iTimeAtPause + 800);
    // For a pause at 3016 ms the clock must read between 3817 and 4215 ms: the margin of 200 ms,
    // 12 frames, covers those lost while the resume takes effect.
    EXPECT_LT(g_seen.iTimeAfterResume, g_seen.iTimeAtPause + 1200);
}

TEST_F(QorPauseStage, RestartGoesBackToTheStartLineAndGiveUpEndsTheRaceAbandoned)
{
    ASSERT_EQ(s_iResult, 0) << TestSupport::ReadWholeFile(s_sLogPath);
    EXPECT_EQ(g_seen.sRestartPrompt, "GuiRestartLevel");
    EXPECT_TRUE(g_seen.bBackOnStartLine) << "the confirmed restart took the race back to its start line";
    EXPECT_EQ(g_seen.sGiveUpPrompt, "GuiGiveUp");
    EXPECT_EQ(g_seen.iStateAfterGiveUp, QorRace::STATE_FINISHED) << "giving up ends the race";
    EXPECT_TRUE(g_seen.bAbandoned) << "with the local statistics marked abandoned";
}
