// The quick stage (the run of tools/run-game.sh) with a probe among the game managers: the
// stage's race builds the spectator's screen with the stage map of its rally but never opens it
// for a player who drives, and the voice-chat indicator lives through the run without a session,
// every microphone at rest.
#include <gtest/gtest.h>

#include <string>

#include "game/app/QorGameEngine.h"
#include "game/hud/QorMultiTalkOverlay.h"
#include "game/menu/race/QorSpectatorMenu.h"
#include "game/race/QorRace.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/object/BaseObject.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 660;

struct Seen {
    int iRaceFrames = 0;        // frames with the stage's race
    int iMenuFrames = 0;        // ... and its spectator's screen
    int iMapFrames = 0;         // ... with the stage map
    int iOpenFrames = 0;        // ... open or on top
    int iOverlayFrames = 0;     // frames with the voice-chat indicator
    int iTalkingFrames = 0;     // ... showing a microphone
};
Seen g_seen;

class SpectatorProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        if (const QorMultiTalkOverlay* pOverlay = g_pQorGameEngine ? g_pQorGameEngine->GetMultiTalkOverlay() : nullptr) {
            ++g_seen.iOverlayFrames;
            for (int i = 0; i < QorMultiTalkOverlay::kTalkerCount; ++i) {
                const QorMultiTalkOverlay::Talker* pTalker = pOverlay->GetTalker(i);
                if (pTalker->pSymbol && !pTalker->pSymbol->IsStopped()) {
                    ++g_seen.iTalkingFrames;
                    break;
                }
            }
        }
        const QorRace* pRace = TestSupport::StageRace();
        if (!pRace)
            return 0;
        ++g_seen.iRaceFrames;
        const QorSpectatorMenu* pMenu = pRace->GetSpectatorMenu();
        if (!pMenu)
            return 0;
        ++g_seen.iMenuFrames;
        g_seen.iMapFrames += pMenu->GetMiniMap() ? 1 : 0;
        const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        if (pMenu->IsOpen() || (pGui && pGui->GetTopMenu() == pMenu))
            ++g_seen.iOpenFrames;
        return 0;
    }

private:
    int m_iFrame = 0;
};

TEST(QorSpectatorStage, TheStageBuildsTheSpectatorScreenWithItsMapAndKeepsItShutForADriver)
{
    g_seen = Seen();
    std::string sLog;
    const std::string sScript = "dofile('" + kData + "/scripts/quick_stage.lua')\n";
    const int iResult = TestSupport::RunProbedScript<SpectatorProbe>("qor_spectator_stage", sScript, kFrames, &sLog);
    ASSERT_EQ(iResult, 0) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_NE(sLog.find("quick stage: back in the menus; done"), std::string::npos)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    EXPECT_GT(g_seen.iRaceFrames, 0);
    EXPECT_EQ(g_seen.iMenuFrames, g_seen.iRaceFrames) << "every race of the stage has the screen";
    EXPECT_EQ(g_seen.iMapFrames, g_seen.iMenuFrames) << "the quick stage's rally has a map";
    EXPECT_EQ(g_seen.iOpenFrames, 0) << "a driver never sees it";
    EXPECT_GE(g_seen.iOverlayFrames, g_seen.iRaceFrames) << "the indicator lives through the whole run";
    EXPECT_EQ(g_seen.iTalkingFrames, 0) << "no session: nobody talks";
}

} // namespace
