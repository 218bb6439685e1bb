// The sample stage driven as a points weekly challenge, as tools/run-game.sh runs
// data/scripts/weekly_stage.lua (the sample event file, the scripted drive alone): a probe
// among the game managers watches the local car's weekly score and the stage's HUD every
// frame. The start line gives the event's start score, racing drains it, and the HUD's score
// panel shows the score throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 400;

struct Seen {
    int iMode = -1;                  // the race manager's mode on the start line
    float fScoreOnStartLine = -1.f;  // on the first countdown frame (the countdown drains nothing)
    int iLongestFlight = 0;          // racing frames with no wheel down, in a row
    float afMaxHeld[4] = {};         // largest |points| each accumulator held
    int iRacingFrames = 0;
    int iDrainFrames = 0;            // racing frames whose score fell by the drain alone
    int iScoreTextMismatches = 0;    // racing frames whose score panel did not show the score
    std::u16string sLastMismatch;
    float fLastScore = 0.f;
};

Seen g_seen;

std::u16string ScoreText()
{
    const QorHUD* pHud = QorHUD::GetInstance();
    const Graphics::HudNode* pRoot = pHud ? pHud->GetHudRoot() : nullptr;
    const auto* pLabel = pRoot ? dynamic_cast<const Graphics::HudTextLabel*>(pRoot->GetChild("HUD_Pts.TXT_Points"))
                               : nullptr;
    return pLabel ? pLabel->GetText() : u"<missing>";
}

class WeeklyProbe : public Game::BaseObject {
public:
    int OnPostUpdate(Game::GameContext* pContext) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
        if (!pStats) {
            m_iPreviousState = -1;
            return 0;
        }
        const int iState = pRace->GetState();
        if (iState == Va2Race::STATE_COUNTDOWN && g_seen.fScoreOnStartLine < 0.f) {
            g_seen.fScoreOnStartLine = pStats->m_fScore;
            g_seen.iMode = QorRaceManager::s_pSingletonInstance->GetGameMode();
        }
        if (iState == Va2Race::STATE_RACING && m_iPreviousState == Va2Race::STATE_RACING) {
            ++g_seen.iRacingFrames;
            const float fDelta = pStats->m_fScore - m_fPreviousScore;
            const float fDrain = 10.f * pContext->GetTime();
            if (std::fabs(fDelta + fDrain) < 1e-3f)
                ++g_seen.iDrainFrames;
            const std::string sExpected = std::to_string(static_cast<int>(pStats->m_fScore));
            if (ScoreText() != std::u16string(sExpected.begin(), sExpected.end())) {
                ++g_seen.iScoreTextMismatches;
                g_seen.sLastMismatch = ScoreText();
            }
            g_seen.fLastScore = pStats->m_fScore;
            const Va2Vehicle* pCar = pStats->GetVehicle();
            m_iFlight = pCar && !pCar->IsAnyWheelOnGround() ? m_iFlight + 1 : 0;
            g_seen.iLongestFlight = std::max(g_seen.iLongestFlight, m_iFlight);
            for (int i = 0; i < 4; ++i)
                g_seen.afMaxHeld[i] = std::max(g_seen.afMaxHeld[i], std::fabs(pStats->m_afAccumulators[i]));
        }
        m_fPreviousScore = pStats->m_fScore;
        m_iPreviousState = iState;
        return 0;
    }

private:
    int m_iFrame = 0;
    int m_iPreviousState = -1;
    float m_fPreviousScore = 0.f;
    int m_iFlight = 0;
};

} // namespace

TEST(QorWeeklyStage, APointsChallengeScoresTheSampleStageOnTheHud)
{
    g_seen = Seen();
    std::string sLog;
    const int iResult = TestSupport::RunProbedScript<WeeklyProbe>(
        "qor_weekly_stage", "dofile('" + kData + "/scripts/weekly_stage.lua')\n", kFrames, &sLog);
    const std::string sTail = sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_EQ(iResult, 0) << sTail;
    EXPECT_NE(sLog.find("weekly score: "), std::string::npos) << "the drive log shows the score";

    SCOPED_TRACE(testing::Message() << "longest flight " << g_seen.iLongestFlight << " frames, held drift "
                                    << g_seen.afMaxHeld[0] << " jump " << g_seen.afMaxHeld[1] << " off-road "
                                    << g_seen.afMaxHeld[2] << " damage " << g_seen.afMaxHeld[3]);
    EXPECT_EQ(g_seen.iMode, QorGameMode::MODE_WEEKLY_CHALLENGE);
    EXPECT_EQ(g_seen.fScoreOnStartLine, 5000.f) << "the sample event's start score";
    ASSERT_GT(g_seen.iRacingFrames, 60 * 60) << "a minute and more of racing";
    // most frames only drain (the scripted drive takes the crest slowly enough to keep its
    // wheels down and stays on the road: the jump, the slide and the grass are scored on the
    // weekly ground of QorWeeklyScoreDriveTest)
    EXPECT_GT(g_seen.iDrainFrames, g_seen.iRacingFrames / 2);
    EXPECT_EQ(g_seen.iScoreTextMismatches, 0) << "last shown " << std::string(g_seen.sLastMismatch.begin(),
                                                                                g_seen.sLastMismatch.end());
    EXPECT_LT(g_seen.fLastScore, 5000.f) << "a stage of minutes drains more than one jump brings";
}
