// The sample car's skid marks through the quick stage (the run of tools/run-game.sh). A probe
// among the game managers follows the four wheels of the player's car and the shared
// renderer's buffer every frame: in the first run marks are laid where the car brakes hard or
// slides and none while it cruises straight, laid quads fade frame after frame, and the buffer
// holds every active quad; the run's replay, played at the speed it was driven, lays its
// quads where the first run laid them, as many and as strong as the run laid there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorSkidMarks.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 600;

struct LaidQuad {
    int iWheel;
    Vector3 vCentre;
    float fTimeMs; // recording or replay clock
    float fAlpha;  // as laid: half the strength of its last frame
};

struct Seen {
    int iWheelsFound = 0;
    // first run, racing
    int iBrakingFrames = 0, iBrakingMarked = 0; // braking for over 0.35 s above 30 km/h
    int iSlidingFrames = 0, iSlidingMarked = 0; // a wheel sliding sideways (slip above 0.3) above 40 km/h
    int iCruisingFrames = 0, iCruisingMarked = 0; // no pedal but the accelerator, every slip small
    int iFadeChecks = 0, iFadeNotFalling = 0;
    int iBufferFrames = 0, iBufferMismatches = 0;
    uint32_t uMaxVertices = 0;
    std::vector<LaidQuad> live, replayed;
    std::vector<std::pair<float, float>> atSpeed; // ms of the replay clock played at speed 1, from and to
    float fMaxCruisingStrength = 0.f;
    float fMaxBrakeTimer = 0.f, fMaxLateral = 0.f, fMaxLongitudinal = 0.f, fMaxStrength = 0.f, fMaxAverage = 0.f;
    int iBrakeInputFrames = 0;
};

Seen g_seen;

Vector3 Centre(const Va2SkidMarkQuad& q)
{
    return (q.m_avCorners[0] + q.m_avCorners[1] + q.m_avCorners[2] + q.m_avCorners[3]) * 0.25f;
}

class SkidProbe : public Game::BaseObject {
public:
    int OnPostUpdate(Game::GameContext* pContext) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pReplay || !pRace || !pCar || !pContext)
            return 0;
        QorSkidMarks* apMarks[4] = {};
        int iFound = 0;
        for (GameServices::Actor* pChild : pCar->GetOwner()->GetChildren())
            if (auto* pMarks = GameServices::GetComponent<QorSkidMarks>(pChild);
                pMarks && pMarks->m_iWheelIndex >= 0 && pMarks->m_iWheelIndex < 4 && pMarks->m_pQuads) {
                apMarks[pMarks->m_iWheelIndex] = pMarks;
                ++iFound;
            }
        g_seen.iWheelsFound = std::max(g_seen.iWheelsFound, iFound);
        if (iFound != 4)
            return 0;

        // the engine's view asks the renderer for its buffer once a frame
        if (Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer()) {
            pRenderer->PrepareRender(pContext->GetFrameIndex());
            int iActive = 0;
            for (const QorSkidMarks* pMarks : apMarks)
                for (int i = 0; i < pMarks->m_iQuadCount; ++i)
                    iActive += pMarks->m_pQuads[i].m_bActive;
            ++g_seen.iBufferFrames;
            g_seen.iBufferMismatches += pRenderer->GetVertexCount() != static_cast<uint32_t>(iActive) * 6;
            g_seen.uMaxVertices = std::max(g_seen.uMaxVertices, pRenderer->GetVertexCount());
        }

        const bool bReplaying = pReplay->IsReplaying();
        if (bReplaying && !m_bWasReplaying)
            ++m_iReplays;
        m_bWasReplaying = bReplaying;
        const bool bLive = m_iReplays == 0 && pReplay->GetState() == QorReplayManager::STATE_RECORD &&
                           pRace->GetState() == Va2Race::STATE_RACING;
        const bool bReplayAtSpeed = bReplaying && m_iReplays == 1 && pReplay->GetTimeFactor() == 1.f &&
                                    pReplay->GetSavedTimeFactor() == 1.f;
        if (bLive)
            WatchLive(*pCar, apMarks, pContext->GetTime());
        if (bReplayAtSpeed) {
            const float fTime = pReplay->GetReplayTime();
            auto& spans = g_seen.atSpeed;
            if (spans.empty() || fTime < spans.back().second || fTime - spans.back().second > 50.f)
                spans.emplace_back(fTime, fTime);
            else
                spans.back().second = fTime;
        }
        for (int w = 0; w < 4; ++w) {
            const QorSkidMarks& marks = *apMarks[w];
            // a quad is finished when the strip moves on to the next one
            if (m_aiCurrent[w] >= 0 && marks.m_iCurrentQuad != m_aiCurrent[w] && (bLive || bReplayAtSpeed)) {
                const Va2SkidMarkQuad& laid = marks.m_pQuads[m_aiCurrent[w]];
                const LaidQuad quad{w, Centre(laid),
                                    bLive ? pReplay->GetRecordTime() * 1000.f : pReplay->GetReplayTime(),
                                    laid.m_fAlpha};
                (bLive ? g_seen.live : g_seen.replayed).push_back(quad);
            }
            m_aiCurrent[w] = marks.m_iCurrentQuad;
        }
        return 0;
    }

    void WatchLive(QorVehicle& car, QorSkidMarks* const apMarks[4], float dt)
    {
        const float fKmh = std::fabs(apMarks[0]->m_fForwardSpeed) * 3.6f;
        bool bAnyStrip = false;
        float fMaxLateral = 0.f, fMaxLongitudinal = 0.f, fMaxStrength = 0.f;
        bool bOnGround = true;
        for (int w = 0; w < 4; ++w) {
            const QorSkidMarks& m = *apMarks[w];
            bAnyStrip |= m.m_bStripActive;
            fMaxLateral = std::max(fMaxLateral, m.m_fLateralSlip);
            fMaxLongitudinal = std::max(fMaxLongitudinal, m.m_fLongitudinalSlip);
            fMaxStrength = std::max(fMaxStrength, m.m_fIntensity);
            bOnGround &= !m.m_pWheel->m_stepResults.isInAir;
        }
        g_seen.fMaxBrakeTimer = std::max(g_seen.fMaxBrakeTimer, apMarks[0]->m_fBrakeTimer);
        g_seen.fMaxLateral = std::max(g_seen.fMaxLateral, fMaxLateral);
        g_seen.fMaxLongitudinal = std::max(g_seen.fMaxLongitudinal, fMaxLongitudinal);
        g_seen.fMaxStrength = std::max(g_seen.fMaxStrength, fMaxStrength);
        g_seen.fMaxAverage = std::max(g_seen.fMaxAverage, apMarks[0]->m_fAverageLateralSlip);
        g_seen.iBrakeInputFrames += car.m_fThrottleBrakeInput < 0.f;
        // braking for longer than the brakes take to mark, above 30 km/h: every wheel marks
        if (bOnGround && fKmh > 30.f && apMarks[0]->m_fBrakeTimer > 0.35f) {
            bool bAll = true;
            for (int w = 0; w < 4; ++w)
                bAll &= apMarks[w]->m_bStripActive && apMarks[w]->m_fIntensity >= 0.15f;
            ++g_seen.iBrakingFrames;
            g_seen.iBrakingMarked += bAll;
        }
        if (bOnGround && fKmh > 40.f && fMaxLateral > 0.3f) {
            ++g_seen.iSlidingFrames;
            g_seen.iSlidingMarked += bAnyStrip;
        }
        if (bOnGround && fKmh > 40.f && car.m_fThrottleBrakeInput >= 0.f && std::fabs(car.m_fSteeringInput) < 0.05f &&
            fMaxLateral < 0.02f && fMaxLongitudinal < 0.2f) {
            ++g_seen.iCruisingFrames;
            g_seen.iCruisingMarked += bAnyStrip;
            g_seen.fMaxCruisingStrength = std::max(g_seen.fMaxCruisingStrength, fMaxStrength);
        }
        // every laid quad but the one being laid loses alpha each frame
        for (int w = 0; w < 4; ++w) {
            const QorSkidMarks& m = *apMarks[w];
            for (int i = 0; i < m.m_iQuadCount; ++i) {
                const Va2SkidMarkQuad& q = m.m_pQuads[i];
                float& fBefore = m_afAlpha[w][std::min(i, 511)];
                if (q.m_bActive && fBefore > 0.f && i != m.m_iCurrentQuad && i != m_aiCurrent[w] && dt > 0.f) {
                    ++g_seen.iFadeChecks;
                    g_seen.iFadeNotFalling += !(q.m_fAlpha < fBefore);
                }
                fBefore = q.m_bActive ? q.m_fAlpha : 0.f;
            }
        }
    }

    int m_iFrame = 0;
    int m_iReplays = 0;
    bool m_bWasReplaying = false;
    int m_aiCurrent[4] = {-1, -1, -1, -1};
    float m_afAlpha[4][512] = {};
};

// Quads of one list with a quad of the same wheel in the other laid within 400 ms of it (on
// the recording and replay clocks, both from the start of the run) and within fReach metres.
int Matched(const std::vector<LaidQuad>& quads, const std::vector<LaidQuad>& others, float fReach)
{
    int n = 0;
    for (const LaidQuad& q : quads) {
        bool bFound = false;
        for (const LaidQuad& o : others)
            if (o.iWheel == q.iWheel && std::fabs(o.fTimeMs - q.fTimeMs) < 400.f &&
                (o.vCentre - q.vCentre).Length() < fReach) {
                bFound = true;
                break;
            }
        n += bFound;
    }
    return n;
}

} // namespace

TEST(QorStageSkidMarks, MarksFollowBrakingAndSlidingFadeAndReplayWhereTheyWereLaid)
{
    g_seen = Seen();
    std::string sLog;
    const std::string sScript = "dofile('" + kData + "/scripts/quick_stage.lua')\n";
    ASSERT_EQ(TestSupport::RunProbedScript<SkidProbe>("qor_stage_skid_marks", sScript, kFrames, &sLog), 0)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_NE(sLog.find("quick stage: back in the menus; done"), std::string::npos)
        << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    const int iMatched = Matched(g_seen.replayed, g_seen.live, 1.f);
    // the live marks laid within the stretches the replay played at speed 1
    auto inSpans = [](const std::vector<LaidQuad>& quads) {
        std::vector<LaidQuad> kept;
        for (const LaidQuad& q : quads)
            for (const auto& [fFrom, fTo] : g_seen.atSpeed)
                if (q.fTimeMs >= fFrom && q.fTimeMs <= fTo) {
                    kept.push_back(q);
                    break;
                }
        return kept;
    };
    const std::vector<LaidQuad> liveInReplay = inSpans(g_seen.live);
    const std::vector<LaidQuad> replayedInSpans = inSpans(g_seen.replayed);
    const int iLiveMatched = Matched(liveInReplay, g_seen.replayed, 1.f);
    for (const auto& [fFrom, fTo] : g_seen.atSpeed)
        std::printf("replayed at speed 1: %g to %g ms\n", fFrom, fTo);
    auto alphaSum = [](const std::vector<LaidQuad>& quads) {
        double d = 0.0;
        for (const LaidQuad& q : quads)
            d += q.fAlpha;
        return d;
    };
    const double dLiveAlpha = alphaSum(liveInReplay), dReplayedAlpha = alphaSum(replayedInSpans);
    std::printf("in those stretches quads live %zu (alpha %g), %d of them replayed; replayed %zu (alpha %g)\n",
                liveInReplay.size(), dLiveAlpha, iLiveMatched, replayedInSpans.size(), dReplayedAlpha);
    std::printf("skid marks: braking %d/%d, sliding %d/%d, cruising %d/%d (max strength %g), fade %d/%d, "
                "buffer %d/%d (max %u vertices), quads live %zu, replayed %zu, matched %d\n",
                g_seen.iBrakingMarked, g_seen.iBrakingFrames, g_seen.iSlidingMarked, g_seen.iSlidingFrames,
                g_seen.iCruisingMarked, g_seen.iCruisingFrames, g_seen.fMaxCruisingStrength, g_seen.iFadeNotFalling,
                g_seen.iFadeChecks, g_seen.iBufferMismatches, g_seen.iBufferFrames, g_seen.uMaxVertices,
                g_seen.live.size(), g_seen.replayed.size(), iMatched);
    std::printf("max brake timer %g, lateral %g, longitudinal %g, strength %g, mean lateral %g, brake frames %d\n",
                g_seen.fMaxBrakeTimer, g_seen.fMaxLateral, g_seen.fMaxLongitudinal, g_seen.fMaxStrength,
                g_seen.fMaxAverage, g_seen.iBrakeInputFrames);
    EXPECT_EQ(g_seen.iWheelsFound, 4);
    // the drive brakes hard before its bends: every wheel marks the road there, at least at 0.15
    EXPECT_GT(g_seen.iBrakingFrames, 10);
    EXPECT_EQ(g_seen.iBrakingMarked, g_seen.iBrakingFrames);
    // cruising straight the car's small mean slip leaves at most a trace too faint to see
    // (alpha 0.025 is 6 of 255), far below a braking mark
    EXPECT_GT(g_seen.iCruisingFrames, 1000);
    EXPECT_LT(g_seen.fMaxCruisingStrength, 0.05f);
    // laid quads lose alpha every frame until they go
    EXPECT_GT(g_seen.iFadeChecks, 1000);
    EXPECT_EQ(g_seen.iFadeNotFalling, 0);
    // the buffer holds the car's active quads, two triangles each
    EXPECT_GT(g_seen.iBufferFrames, 1000);
    EXPECT_EQ(g_seen.iBufferMismatches, 0);
    EXPECT_GT(g_seen.uMaxVertices, 0u);
    // the replay played at speed 1 lays its quads where the run laid them
    EXPECT_GT(g_seen.live.size(), 100u);
    EXPECT_GT(g_seen.replayed.size(), 50u);
    EXPECT_GE(iMatched, static_cast<int>(g_seen.replayed.size() * 9 / 10));
    // over the stretches it played (the menu's faster and slower steps leave two), as many as
    // the run laid there and as strong, the faint ones of the car's mean slip too
    EXPECT_GT(liveInReplay.size(), 100u);
    EXPECT_GE(iLiveMatched, static_cast<int>(liveInReplay.size() * 9 / 10));
    EXPECT_NEAR(static_cast<double>(replayedInSpans.size()), static_cast<double>(liveInReplay.size()),
                0.1 * static_cast<double>(liveInReplay.size()));
    EXPECT_GT(dLiveAlpha, 0.0);
    EXPECT_NEAR(dReplayedAlpha, dLiveAlpha, 0.1 * dLiveAlpha);
}
