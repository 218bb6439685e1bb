// The ranking board on the real sample stage as a hot-seat turn's results: the game loads the
// stage, a probe makes the run a hot-seat one on the start line and takes the car through every
// checkpoint to the finish line; once the race has ended the HUD's ranking board is the top
// menu, its row holds the player's time and place, and its legend offers to continue.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputTypes.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

constexpr int kFrames = 60 * 60;    // the probe finishes the stage in seconds
constexpr int kStepsPerPortal = 50; // physics steps (0.5 s) between two portals

struct Seen {
    int iPortalsCrossed = 0;
    int iPlayerTime = 0; // ms, the statistics' total once finished
    bool bBoardOnTop = false;
    size_t uRows = 0;
    size_t uCellsShown = 0;
    std::string sTime, sPosition, sLook, sBoardLabel;
    bool bContinueBound = false, bLegendShown = false;
};
Seen g_seen;

class HotSeatProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
        if (!pRace || !pRaces)
            return 0;
        if (pRace->GetState() < Va2Race::STATE_FINISHED)
            pRaces->m_GameMode = QorGameMode::MODE_HOTSEAT; // the quick stage's selection, driven as a turn
        if (pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        if (m_walk.Step(*pRace))
            g_seen.iPortalsCrossed = m_walk.Passed();
        return 0;
    }

    int OnPostUpdate(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
        if (!pRace || !pGui || !pHud || g_seen.bBoardOnTop || pGui->GetTopMenu() != &pHud->GetRanking())
            return 0;
        QorHUDRanking& board = pHud->GetRanking();
        g_seen.bBoardOnTop = true;
        if (const QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats(); pStats && pStats->IsFinished())
            g_seen.iPlayerTime = pStats->GetTotalTime();
        g_seen.uRows = board.GetRows().size();
        if (const Graphics::HudNode* pCells = board.GetBoard()->GetDirectChild("Cell_Ranking"))
            g_seen.uCellsShown = pCells->GetChildren().size();
        if (const Graphics::FlashRenderer* pCell = board.GetCell(0)) {
            g_seen.sLook = pCell->GetCurrentLabel();
            const Graphics::HudNode* pLine = pCell->GetDirectChild("line");
            auto text = [pLine](const char* pPath) {
                const auto* pLabel = pLine ? dynamic_cast<const Graphics::HudTextLabel*>(pLine->GetChild(pPath)) : nullptr;
                return pLabel ? pLabel->GetTextUtf8() : std::string("<missing>");
            };
            g_seen.sTime = text("TXT_Player_Time");
            g_seen.sPosition = text("TXT_Player_Position");
        }
        g_seen.sBoardLabel = board.GetBoard()->GetCurrentLabel();
        g_seen.bContinueBound = board.FindBinding(Input::INPUT_MENU_VALIDATE) != nullptr;
        g_seen.bLegendShown = board.GetLegend() && board.GetLegend()->GetParent() == pGui->GetMenuRootNode();
        return 0;
    }

private:
    TestSupport::PortalWalk m_walk{kStepsPerPortal};
};

// Loads the sample stage, starts it from its start line, quits once the board is on screen.
const char* const kScript = R"(
local started = false
local function step()
    if QorMenu.Top() == "QorHUDRanking" then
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
    if not QorRace.LoadStage("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", 0) then
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end)
)";

// The board's time text, written out here: minutes'seconds"thousandths.
std::string BoardTime(int iMs)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%02d'%02d\"%03d", iMs / 60000, (iMs / 1000) % 60, iMs % 1000);
    return acText;
}

} // namespace

TEST(QorHUDRankingStage, AHotSeatTurnEndsOnTheRankingBoardWithThePlayersTime)
{
    g_seen = Seen();
    const int iResult = TestSupport::RunProbedScript<HotSeatProbe>("qor_ranking_stage", kScript, kFrames);
    ASSERT_EQ(iResult, 0);
    EXPECT_GT(g_seen.iPortalsCrossed, 1) << "checkpoints and the finish line";
    ASSERT_TRUE(g_seen.bBoardOnTop) << "the ranking board opened";
    ASSERT_GT(g_seen.iPlayerTime, 0);
    EXPECT_EQ(g_seen.sBoardLabel, "ranking");
    EXPECT_EQ(g_seen.uCellsShown, g_seen.uRows);
    EXPECT_EQ(g_seen.sTime, BoardTime(g_seen.iPlayerTime));
    EXPECT_EQ(g_seen.sPosition, "1");
    EXPECT_EQ(g_seen.sLook, "idle_player");
    EXPECT_TRUE(g_seen.bContinueBound);
    EXPECT_TRUE(g_seen.bLegendShown);
}
