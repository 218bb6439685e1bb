// The results screen on the real sample stage: the game loads the stage as a quick race, the
// race starts, the player's car goes through every checkpoint to the finish line (a probe puts
// it on each portal in turn, as the restart from a checkpoint does), and once the race has
// ended the results screen is the top menu with the player's stage time in its panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/enums/QorGameEnums.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/race/QorRace.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/core/WString.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

constexpr int kFrames = 60 * 60;     // a minute of frames is plenty: the probe finishes the stage in seconds
constexpr int kStepsPerPortal = 50;  // physics steps (0.5 s) between two portals

struct Seen {
    int iPortalsCrossed = 0;
    int iPlayerTime = 0;      // ms, the statistics' total once finished
    bool bFinished = false, bAbandoned = false;
    bool bMenuOnTop = false;  // the results screen was the top menu
    std::string sPanelTime;   // the player's row as the panel shows it
    std::string sPanelName;
    std::string sLabelTime;   // the same row's time label in the scene
    int iOutcome = -1;
    int iRows = 0;
};
Seen g_seen;

class FinishProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        if (!pRace || pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        if (m_walk.Step(*pRace))
            g_seen.iPortalsCrossed = m_walk.Passed();
        return 0;
    }

    int OnPostUpdate(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        if (!pRace || !pGui || g_seen.bMenuOnTop)
            return 0;
        QorEndStageMenu* pMenu = pRace->GetEndStageMenu();
        if (!pMenu || pGui->GetTopMenu() != pMenu)
            return 0;
        g_seen.bMenuOnTop = true;
        if (const QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats()) {
            g_seen.bFinished = pStats->IsFinished();
            g_seen.bAbandoned = pStats->m_bAbandoned;
            g_seen.iPlayerTime = pStats->GetTotalTime();
        }
        g_seen.iOutcome = pMenu->GetOutcome();
        const auto& rows = pMenu->GetPanel().GetRows();
        g_seen.iRows = static_cast<int>(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].bPlayer)
                continue;
            g_seen.sPanelTime = Core::WideToUtf8(rows[i].sTime);
            g_seen.sPanelName = Core::WideToUtf8(rows[i].sName);
            const int iLine = static_cast<int>(i) - pMenu->GetPanel().GetFirstRow();
            if (Graphics::FlashRenderer* pCell = pMenu->GetPanel().GetRowCell(iLine))
                if (auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(pCell->GetChild("TXT_Time")))
                    g_seen.sLabelTime = pLabel->GetTextUtf8();
        }
        return 0;
    }

private:
    TestSupport::PortalWalk m_walk{kStepsPerPortal};
};

// Loads the sample stage, starts it from its start line, quits once the results are on screen.
const char* const kScript = R"(
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local started = false
local function step()
    if QorMenu.Top() == "EndStage" then
        print("results: " .. (QorMenu.Text("RankingPanel.Cell.TXT_Player") or "?") .. " " ..
              (QorMenu.Text("RankingPanel.Cell.TXT_Time") or "?"))
        QMUEngine.Quit()
        return
    end
    if not started and QorRace.State() == 1 then
        started = true
        QorRace.Start()
    end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end
QMUEngine.AddTimedEvent(1.0, function()
    if not QorRace.LoadStage(LEVEL, 0) then
        print("results: the sample stage cannot be selected")
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end)
)";

// A time as the results screens write it: 01'23"456.
std::string FormatTime(int iMs)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%02d'%02d\"%03d", iMs / 60000, (iMs / 1000) % 60, iMs % 1000);
    return acText;
}

class QorEndStageMenuStage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        s_iResult = TestSupport::RunProbedScript<FinishProbe>("qor_end_stage", kScript, kFrames, &s_sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorEndStageMenuStage, FinishingTheStageOpensTheResultsWithThePlayersTimeInThePanel)
{
    ASSERT_EQ(s_iResult, 0);
    EXPECT_GT(g_seen.iPortalsCrossed, 1) << "checkpoints and the finish line";
    ASSERT_TRUE(g_seen.bMenuOnTop) << "the results screen opened";
    EXPECT_TRUE(g_seen.bFinished);
    EXPECT_FALSE(g_seen.bAbandoned) << "every checkpoint in order";
    ASSERT_GT(g_seen.iPlayerTime, 0);
    EXPECT_EQ(g_seen.sPanelTime, FormatTime(g_seen.iPlayerTime));
    EXPECT_EQ(g_seen.sLabelTime, FormatTime(g_seen.iPlayerTime)) << "the scene's row shows it";
    EXPECT_GT(g_seen.iRows, 1) << "the rivals' rows beside the player's";
    EXPECT_TRUE(g_seen.iOutcome == QorRaceEndChoice::Win || g_seen.iOutcome == QorRaceEndChoice::Lose);
    EXPECT_NE(s_sLog.find("results: "), std::string::npos) << "the script saw the screen";
}
