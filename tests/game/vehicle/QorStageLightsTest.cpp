// The sample car's lights through the whole quick stage (the run of tools/run-game.sh): a
// probe among the game managers watches the player's car every frame. The car's lamps are
// its lamp meshes with private material copies; the scripted drive's braking lights the
// stop lamps to the level the lamp material was authored with and releasing the brake puts
// them out; the recording played back at the finish, and the game's replay, show the stop
// lamps as they were at the same time of the race.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/render/Material.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;
using C = QorVehicleOpticsController;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 660;
// The sample rear lamp's authored stop level (data/models/cars/materials/sample_rear_lamp.pma).
constexpr float kAuthoredStop = 3.f;
// frames a played-back change may lag or lead the live one: the recording keeps a sample
// every 0.2 s, twelve frames
constexpr int kFramesPerChange = 12;
constexpr int kSettleFrames = 18; // frames after a pedal change by which the lamp has faded

struct Seen {
    size_t uRearUnits = 0, uFrontUnits = 0;
    bool bPrivateCopies = false; // the lamp meshes hold copies, not the shared file's material
    int iRacingFrames = 0;
    int iBrakeFrames = 0;
    int iBrakeLitFrames = 0;      // braking, the stop lamp at its authored level
    int iReleasedFrames = 0;      // off the brake for a while
    int iReleasedDarkFrames = 0;  // then the stop lamp dark
    int iBrakeSwitches = 0;       // brake on after off
    std::map<int, bool> liveStop; // record time (ms) -> stop lamp on
    int iReplayFrames = 0;
    int iReplayLit = 0;
    int iReplayAgreeing = 0;      // the stop lamp as it was live at that time
    int iLiveLit = 0;             // recorded frames with the stop lamps on
    float fReplayReach = 0.f;     // ms, the latest replay time seen
    int iPlayedBack = 0, iPlayedBackLit = 0, iPlayedBackAgreeing = 0; // the recording played at the finish
};
Seen g_seen;

class LightsProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext* pContext) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        C* pLights = pCar ? GameServices::GetComponent<C>(pCar->GetOwner()) : nullptr;
        const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        if (!pRace || !pLights || pLights->m_RearLeft.m_units.empty())
            return 0;
        const int iState = pRace->GetState();
        if (iState == Va2Race::STATE_PRESTART && m_iPreviousState != Va2Race::STATE_PRESTART)
            ++m_iRun;
        m_iPreviousState = iState;
        const Va2RearOptic& rear = pLights->m_RearLeft.m_units.front();
        const bool bStopOn = pLights->m_RearLeft.m_abOn[C::REAR_STOP];
        if (m_iRun == 1 && iState == Va2Race::STATE_RACING) {
            if (g_seen.iRacingFrames++ == 0) {
                g_seen.uRearUnits = pLights->m_RearLeft.m_units.size();
                g_seen.uFrontUnits = pLights->m_FrontLeft.m_units.size();
                const StrongPtr<Graphics::Material> pShared =
                    Graphics::LoadSharedMaterial("models/cars/materials/sample_rear_lamp.pma");
                g_seen.bPrivateCopies = rear.m_aspMaterials[1] && pShared && rear.m_aspMaterials[1] != pShared;
            }
            // while the game is paused the lamps hold their fade where it stood: those frames
            // count for neither the pedal's runs nor the lamps
            const bool bPaused = pContext && pContext->IsPaused();
            const bool bBrake = pCar->IsBrakePressed();
            if (!bPaused) {
                m_iBrakeRun = bBrake ? m_iBrakeRun + 1 : 0;
                m_iReleaseRun = bBrake ? 0 : m_iReleaseRun + 1;
            }
            if (!bPaused && bBrake && m_iBrakeRun == 1 && m_iRunBefore > 0)
                ++g_seen.iBrakeSwitches;
            if (!bPaused)
                m_iRunBefore = m_iReleaseRun;
            // a fade at 12 units a second takes a quarter second: judge after 0.3 s
            if (m_iBrakeRun > kSettleFrames && !bPaused) {
                ++g_seen.iBrakeFrames;
                if (rear.GetLevel(Va2RearOptic::CHANNEL_STOP, 1) == kAuthoredStop)
                    ++g_seen.iBrakeLitFrames;
            }
            if (m_iReleaseRun > kSettleFrames && !bPaused) {
                ++g_seen.iReleasedFrames;
                if (rear.GetLevel(Va2RearOptic::CHANNEL_STOP, 1) == 0.f)
                    ++g_seen.iReleasedDarkFrames;
            }
            if (!bPaused && pReplay && pReplay->GetState() == QorReplayManager::STATE_RECORD)
            {
                g_seen.liveStop[static_cast<int>(pReplay->GetRecordTime() * 1000.f + 0.5f)] = bStopOn;
                g_seen.iLiveLit += bStopOn ? 1 : 0;
            }
        }
        // at the finish the recording is complete: played back at every recorded moment (half a
        // frame in), it lights the stop lamps as they were live
        if (m_iRun == 1 && iState == Va2Race::STATE_FINISHED && !m_bPlayedBack && pReplay && !g_seen.liveStop.empty()) {
            m_bPlayedBack = true;
            const float fLength = static_cast<float>(g_seen.liveStop.rbegin()->first) + 100.f;
            for (const auto& [iTime, bLive] : g_seen.liveStop) {
                pLights->ReplayFrame(static_cast<float>(iTime) + 8.f, fLength);
                const bool bPlayed = pLights->m_RearLeft.m_abOn[C::REAR_STOP];
                ++g_seen.iPlayedBack;
                g_seen.iPlayedBackLit += bPlayed ? 1 : 0;
                g_seen.iPlayedBackAgreeing += bPlayed == bLive ? 1 : 0;
            }
        }
        if (iState == QorRace::STATE_REPLAY && pReplay && pReplay->IsReplaying() && !g_seen.liveStop.empty()) {
            ++g_seen.iReplayFrames;
            g_seen.iReplayLit += bStopOn ? 1 : 0;
            g_seen.fReplayReach = std::max(g_seen.fReplayReach, pReplay->GetReplayTime());
            auto it = g_seen.liveStop.upper_bound(static_cast<int>(pReplay->GetReplayTime()));
            if (it != g_seen.liveStop.begin())
                --it;
            g_seen.iReplayAgreeing += it->second == bStopOn ? 1 : 0;
        }
        return 0;
    }

private:
    int m_iFrame = 0;
    int m_iRun = 0;
    int m_iPreviousState = -1;
    int m_iBrakeRun = 0, m_iReleaseRun = 0, m_iRunBefore = 0;
    bool m_bPlayedBack = false;
};

} // namespace

TEST(QorStageLights, TheScriptedDriveSwitchesTheStopLampsAndTheReplayShowsThemAgain)
{
    g_seen = Seen();
    std::string sLog;
    const int iResult = TestSupport::RunProbedScript<LightsProbe>(
        "qor_stage_lights", "dofile('" + kData + "/scripts/quick_stage.lua')\n", kFrames, &sLog);
    ASSERT_EQ(0, iResult) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    const std::string sSeen = "racing " + std::to_string(g_seen.iRacingFrames) + ", braking " +
                              std::to_string(g_seen.iBrakeFrames) + " (lit " + std::to_string(g_seen.iBrakeLitFrames) +
                              "), released " + std::to_string(g_seen.iReleasedFrames) + " (dark " +
                              std::to_string(g_seen.iReleasedDarkFrames) + "), brake presses " +
                              std::to_string(g_seen.iBrakeSwitches) + ", replay " +
                              std::to_string(g_seen.iReplayFrames) + " (lit " + std::to_string(g_seen.iReplayLit) +
                              ", agreeing " + std::to_string(g_seen.iReplayAgreeing) + ", up to " +
                              std::to_string(g_seen.fReplayReach) + " ms), recorded lit " +
                              std::to_string(g_seen.iLiveLit) + " of " + std::to_string(g_seen.liveStop.size()) +
                              ", played back lit " + std::to_string(g_seen.iPlayedBackLit) + " agreeing " +
                              std::to_string(g_seen.iPlayedBackAgreeing) + " of " + std::to_string(g_seen.iPlayedBack);
    SCOPED_TRACE(sSeen);
    ASSERT_GT(g_seen.iRacingFrames, 600);
    // the parts' clean and broken elements are the lamp units; the lamp meshes hold copies
    EXPECT_EQ(2u, g_seen.uRearUnits);
    EXPECT_EQ(2u, g_seen.uFrontUnits);
    EXPECT_TRUE(g_seen.bPrivateCopies);
    // the drive brakes more than once, and the stop lamps follow the pedal
    EXPECT_GE(g_seen.iBrakeSwitches, 2);
    ASSERT_GT(g_seen.iBrakeFrames, 0);
    EXPECT_EQ(g_seen.iBrakeFrames, g_seen.iBrakeLitFrames);
    ASSERT_GT(g_seen.iReleasedFrames, 300);
    EXPECT_EQ(g_seen.iReleasedFrames, g_seen.iReleasedDarkFrames);
    // the recording, played back at every moment of the drive, lights them as they were live
    // (a few frames' slack at each change of the pedal: the recording keeps a sample a period)
    ASSERT_EQ(g_seen.liveStop.size(), static_cast<size_t>(g_seen.iPlayedBack));
    EXPECT_GT(g_seen.iLiveLit, 20);
    const int iSlack = 2 * kFramesPerChange * (g_seen.iBrakeSwitches + 1);
    EXPECT_NEAR(g_seen.iLiveLit, g_seen.iPlayedBackLit, iSlack);
    EXPECT_GE(g_seen.iPlayedBackAgreeing, g_seen.iPlayedBack - iSlack);
    // and the game's replay shows them as they were at the same time of the race
    // (with the same few frames' slack at each change of the pedal over the stretch replayed)
    ASSERT_GT(g_seen.iReplayFrames, 600);
    int iReplayedChanges = 0;
    bool bLast = false, bFirst = true;
    for (const auto& [iTime, bLive] : g_seen.liveStop) {
        if (static_cast<float>(iTime) > g_seen.fReplayReach)
            break;
        iReplayedChanges += !bFirst && bLive != bLast ? 1 : 0;
        bLast = bLive;
        bFirst = false;
    }
    EXPECT_GE(g_seen.iReplayAgreeing, g_seen.iReplayFrames - kFramesPerChange * (iReplayedChanges + 1))
        << iReplayedChanges << " changes of the pedal replayed";
}
