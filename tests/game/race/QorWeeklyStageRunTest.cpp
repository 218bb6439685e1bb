// The sample points challenge as data/scripts/weekly_stage.lua runs it: the drive takes the
// crest fast enough to fly, the HUD's jump panel comes up with its points while the car is
// in the air and the score grows by them once the panel leaves; the terminal tells both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/hud/QorHUD.h"
#include "game/hud/QorHUDBonusMalus.h"
#include "game/race/QorRace.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/object/BaseObject.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 100; // past the crest (about 75 s into the stage)

struct Seen {
    int iRacingFrames = 0;
    int iJumpPanelFrames = 0;   // frames with the jump panel attached to the score panel
    int iOtherPanelFrames = 0;  // frames with any other panel attached
    float fLastScore = 0.f;
    float fLargestRise = 0.f;   // largest one-frame rise of the score (points)
};
Seen g_seen;

class WeeklyProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
        QorHUD* pHud = QorHUD::GetInstance();
        if (!pStats || !pHud || pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        if (g_seen.iRacingFrames++ > 0)
            g_seen.fLargestRise = std::max(g_seen.fLargestRise, pStats->m_fScore - g_seen.fLastScore);
        g_seen.fLastScore = pStats->m_fScore;
        const Graphics::FlashRenderer* pLast = pHud->m_bonusMalus.pLast;
        if (pLast && pLast == pHud->m_bonusMalus.apPanels[E_JUMP].Get())
            ++g_seen.iJumpPanelFrames;
        else if (pLast)
            ++g_seen.iOtherPanelFrames;
        return 0;
    }
};

TEST(QorWeeklyStageRun, TheSampleChallengeJumpsTheCrestAndScoresTheJump)
{
    g_seen = Seen();
    const std::string sScript = "dofile('" + kData + "/scripts/weekly_stage.lua')\n";
    std::string sLog;
    const int iResult = TestSupport::RunProbedScript<WeeklyProbe>("qor_weekly_stage_run", sScript, kFrames, &sLog);
    ASSERT_EQ(iResult, 0) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_GT(g_seen.iRacingFrames, 60 * 80) << "the drive reached the crest";
    // in the air for a fraction of a second at least, and the panel stays two seconds more
    EXPECT_GT(g_seen.iJumpPanelFrames, 60 * 2) << "the jump panel came up";
    EXPECT_EQ(g_seen.iOtherPanelFrames, 0) << "the sample drive keeps to the road and takes no damage";
    // the sample event gives 20 points a metre in the air: a flight of a few metres
    EXPECT_GT(g_seen.fLargestRise, 50.f) << "the jump's points went into the score";
    EXPECT_NE(sLog.find("HUD: Jump bonus panel"), std::string::npos) << "the run tells the panel";
    EXPECT_NE(sLog.find("HUD: Jump bonus "), std::string::npos);
}

} // namespace
