// The car's sound through the quick stage (the run of tools/run-game.sh): a probe among the
// game managers notes the car sound's feed after each recorded sample of the first run, then
// follows the run's replay: its values come from the recording (the hits of the sample at or
// before the replay time, the engine speed near the samples around it), its gear shifts sound
// once per recorded shift, and the vehicle bus follows the replay menu's pause and speeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/audio/AudioDriver.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 600;

struct Live {
    float fEngine;
    int iHits;
    int iGear;
};

struct Seen {
    bool bRegistered = false;
    std::map<float, Live> live; // first run: sample time (ms) -> the feed when it was recorded
    int iLiveShiftFrames = 0;   // first run: frames whose feed raised a shift while recording
    int iReplayFrames = 0;      // replay at speed 1, after the first frame
    int iHitMismatches = 0;
    int iEngineOutside = 0;
    int iReplayShiftFrames = 0;
    int iShiftsNotRecorded = 0; // replay frames raising a shift where the samples hold none
    int iPausedFrames = 0, iSilentPausedFrames = 0;
    int iResumedFrames = 0, iResumedRight = 0;
    int iSpeedFrames = 0, iSpeedRight = 0; // other speeds than 1 after a speed other than 0
    std::vector<float> speeds;             // each replay speed seen, in order
    float fRateAfterReplay = -1.f;
};

Seen g_seen;

class SoundProbe : public Game::BaseObject {
public:
    int OnPostUpdate(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        QorVehicleSnd* pSnd = pCar ? GameServices::GetComponent<QorVehicleSnd>(pCar->GetOwner()) : nullptr;
        Audio::AudioDriver* pAudio = Audio::AudioDriver::GetInstance();
        if (!pReplay || !pSnd || !pAudio)
            return 0;
        QorVehicleSndReplayElement& element = pSnd->m_replayElement;
        if (element.GetTracks().empty())
            return 0;
        const auto& track = element.GetTracks()[0];
        for (const QorReplayManager::ElementEntry& entry : pReplay->GetRecordedList())
            g_seen.bRegistered |= entry.pElement == &element;
        const Va2VehicleSoundValues& v = pSnd->m_values;
        if (m_iReplays == 0 && pReplay->GetState() == QorReplayManager::STATE_RECORD) {
            const int n = track.GetNbPoints();
            if (n > m_iPoints && n > 0) // a sample was taken this frame: the feed as it stood
                g_seen.live[track.GetTime(n - 1)] = {v.fEngineRPM, v.iSuspensionHits, pCar->GetCurrentGear()};
            m_iPoints = n;
            g_seen.iLiveShiftFrames += v.bGearUp || v.bGearDown;
        }
        const bool bReplaying = pReplay->IsReplaying();
        if (bReplaying && !m_bWasReplaying)
            ++m_iReplays;
        if (!bReplaying && m_bWasReplaying && m_iReplays == 1)
            g_seen.fRateAfterReplay = pAudio->GetPlaybackRate(1);
        m_bWasReplaying = bReplaying;
        if (!bReplaying || m_iReplays != 1)
            return 0;
        const float s = pReplay->GetTimeFactor(), e = pReplay->GetSavedTimeFactor();
        if (g_seen.speeds.empty() || g_seen.speeds.back() != s)
            g_seen.speeds.push_back(s);
        const float fVolume = pAudio->GetBusVolume("VEHICLE"), fRate = pAudio->GetPlaybackRate(1);
        if (s == 0.f) {
            ++g_seen.iPausedFrames;
            g_seen.iSilentPausedFrames += fVolume == 0.f;
        } else if (e == 0.f) {
            ++g_seen.iResumedFrames;
            g_seen.iResumedRight += fVolume == QorVehicleSnd::GetProfileVehicleVolume() && !pAudio->IsPaused();
        } else if (s != 1.f) {
            float d = std::fabs(s);
            d = d > 1.f ? d / 4.f + 1.f : d / 2.f + 0.5f;
            const float v0 = QorVehicleSnd::GetProfileVehicleVolume();
            ++g_seen.iSpeedFrames;
            const bool bRight = std::fabs(fRate - d) < 1e-5f && std::fabs(fVolume - (d < 1.f ? v0 / 2.f : v0 / d)) < 1e-5f;
            g_seen.iSpeedRight += bRight;
            if (!bRight && g_seen.iSpeedFrames - g_seen.iSpeedRight < 5)
                std::printf("speed %g after %g: rate %g volume %g\n", s, e, fRate, fVolume);
        }
        if (s != 1.f || e != 1.f)
            return 0;
        // at the speed it was driven: the recorded state
        const float t = pReplay->GetReplayTime();
        auto after = g_seen.live.upper_bound(t);
        if (after == g_seen.live.begin() || after == g_seen.live.end())
            return 0;
        auto at = std::prev(after);
        ++g_seen.iReplayFrames;
        g_seen.iHitMismatches += v.iSuspensionHits != at->second.iHits;
        if (v.bGearUp || v.bGearDown) {
            ++g_seen.iReplayShiftFrames;
            const bool bRecorded = at != g_seen.live.begin() && std::prev(at)->second.iGear != at->second.iGear &&
                                   v.bGearUp == (at->second.iGear > std::prev(at)->second.iGear);
            g_seen.iShiftsNotRecorded += !bRecorded;
        }
        float fLow = std::min(at->second.fEngine, after->second.fEngine);
        float fHigh = std::max(at->second.fEngine, after->second.fEngine);
        if (at != g_seen.live.begin()) {
            fLow = std::min(fLow, std::prev(at)->second.fEngine);
            fHigh = std::max(fHigh, std::prev(at)->second.fEngine);
        }
        const float fSlack = (fHigh - fLow) * 0.25f + 0.01f; // the cubic may lean past its neighbours
        g_seen.iEngineOutside += v.fEngineRPM < fLow - fSlack || v.fEngineRPM > fHigh + fSlack;
        return 0;
    }

    int m_iFrame = 0;
    int m_iPoints = 0;
    int m_iReplays = 0;
    bool m_bWasReplaying = false;
};

} // namespace

TEST(QorStageCarSoundReplay, TheReplayedCarSoundsAsItWasDrivenAndFollowsTheReplaySpeed)
{
    g_seen = Seen();
    std::string sLog;
    const std::string sScript = "dofile('" + kData + "/scripts/quick_stage.lua')\n";
    ASSERT_EQ(TestSupport::RunProbedScript<SoundProbe>("qor_stage_car_sound", sScript, kFrames, &sLog), 0)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_NE(sLog.find("quick stage: back in the menus; done"), std::string::npos)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    std::string sSpeeds;
    for (float s : g_seen.speeds)
        sSpeeds += std::to_string(s) + " ";
    std::printf("car sound: %zu samples, %d live shift frames; replay %d frames, %d shift frames; speeds %s\n",
                g_seen.live.size(), g_seen.iLiveShiftFrames, g_seen.iReplayFrames, g_seen.iReplayShiftFrames,
                sSpeeds.c_str());
    EXPECT_TRUE(g_seen.bRegistered);
    ASSERT_GT(g_seen.live.size(), 500u) << "a run of minutes, a sample every 200 ms";
    // the recorded gears: every change between two samples is one shift in the replay
    int iRecordedShifts = 0, iPrevious = -1;
    for (const auto& [t, live] : g_seen.live) {
        iRecordedShifts += iPrevious >= 0 && live.iGear != iPrevious;
        iPrevious = live.iGear;
    }
    EXPECT_GT(iRecordedShifts, 4) << "the drive goes up and down the gears";
    ASSERT_GT(g_seen.iReplayFrames, 200) << "the replay menu plays the start of the run at speed 1";
    EXPECT_EQ(g_seen.iHitMismatches, 0) << "the hits are those of the sample at or before the replay time";
    EXPECT_EQ(g_seen.iEngineOutside, 0) << "the engine speed stays near the samples around the replay time";
    // a shift sounds on the first replayed frame past a recorded change of gear, the way it went
    EXPECT_GT(g_seen.iReplayShiftFrames, 0);
    EXPECT_EQ(g_seen.iShiftsNotRecorded, 0);
    // the replay menu pauses, plays, goes faster and slower
    EXPECT_GT(g_seen.iPausedFrames, 30);
    EXPECT_EQ(g_seen.iSilentPausedFrames, g_seen.iPausedFrames) << "a paused replay is silent";
    EXPECT_GT(g_seen.iResumedFrames, 0);
    EXPECT_EQ(g_seen.iResumedRight, g_seen.iResumedFrames) << "resumed: the player's volume, not paused";
    EXPECT_GT(g_seen.iSpeedFrames, 30);
    EXPECT_EQ(g_seen.iSpeedRight, g_seen.iSpeedFrames) << "faster and slower: the rate and volume of the speed";
    EXPECT_EQ(g_seen.fRateAfterReplay, 1.f) << "back to the normal speed after the replay";
}
