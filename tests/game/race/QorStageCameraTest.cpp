// The sample stage filmed as the player sees it, through the whole quick stage (the run of
// tools/run-game.sh): a probe among the game managers watches the engine camera every frame.
// It checks the intro before the countdown, the chase camera behind the car through every
// corner and the crest jump, the camera button's cycle, the slow-motion end camera and its
// time factor, and the replay director's cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorSpringCameraMode.h"
#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 660;
constexpr float kRadToDeg = 57.29578f;
constexpr float kCrestFrom = 1660.f, kCrestTo = 1760.f; // m along the route: up the crest, the flight, the landing
constexpr int kHeldIntroFrames = 150; // frames the card's launch waits, so the intro is seen driving

// What the probe saw.
struct Seen {
    // intro, first run
    int iIntroFrames = 0;
    std::vector<Vector3> introEyes;
    std::string sModeAtFirstCountdownFrame;
    std::string sModeWhenRacingBegan;
    // chase camera on the player's car, Follow view, while racing
    int iChaseFrames = 0;
    int iCollidingFrames = 0;
    int iCrestFrames = 0;            // over the crest jump
    int iAirborneCrestFrames = 0;
    float fMaxYawDeg = 0.f;          // eye off the car's heading, seen from above
    float fMinPitchDeg = 90.f, fMaxPitchDeg = -90.f; // eye above the look-at point
    float fMinDistance = 1e9f, fMaxDistance = 0.f;   // eye to the look-at point
    float fMaxCrestYawDeg = 0.f;
    float fMaxCrestDistance = 0.f;
    float fMaxCrestPitchDeg = -90.f;
    int iAheadOfTheCar = 0;           // frames with the eye in front of the car
    // camera button (first run): each new (chase set-up, view) while racing
    std::vector<std::pair<int, int>> cycle;
    float fMaxMountedDistance = 0.f;  // eye to the car in the mounted views
    // end camera, each run
    int iEndEntries = 0;
    std::vector<float> endFactors;    // time factor on the end camera's first frame
    std::vector<size_t> endDepths;    // time-factor stack depth then
    std::vector<int> endFrames;       // frames from the end camera to the results
    std::vector<size_t> depthsAtResults;
    std::vector<float> factorsAtResults;
    // replay (first run)
    std::set<std::string> replayModes;
    std::set<int> replayViews;        // mounted views seen on the chase mode
    float fTrackCamEyeError = -1.f;   // m between the trackside view's eye and its camera
};

Seen g_seen;

std::string ActiveMode()
{
    const QMUCameraMode* pMode = QMUCamera::GetInstance(0)->GetActiveMode();
    return pMode ? pMode->GetName().c_str() : "";
}

int CurrentView(QorVehicle& car)
{
    const auto* pViews = GameServices::GetComponent<QorGameCameraViews>(car.GetOwner());
    return pViews ? pViews->GetCurrentViewId() : QorGameCameraViewId::eGameCameraUndef;
}

class CameraProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit(); // a stuck run still ends with what it saw
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
        if (!pRace || !pCar || !pCameras) {
            m_bHasPose = false;
            return 0;
        }
        const int iState = pRace->GetState();
        if (iState == Va2Race::STATE_PRESTART && m_iPreviousState != Va2Race::STATE_PRESTART)
            ++m_iRun;
        const std::string sMode = ActiveMode();
        QMUCamera& camera = *QMUCamera::GetInstance(0);
        // the camera shows what the cameras made at the end of the last frame: the car as it was then
        const Vector3 eye = camera.GetMatrix().translation - camera.GetShakeOffset();

        if (m_iRun == 1 && iState == Va2Race::STATE_PRESTART && sMode == "Intro") {
            ++g_seen.iIntroFrames;
            g_seen.introEyes.push_back(eye);
        }
        if (m_iRun == 1 && iState == Va2Race::STATE_COUNTDOWN && m_iPreviousState != Va2Race::STATE_COUNTDOWN)
            g_seen.sModeAtFirstCountdownFrame = sMode;
        if (m_iRun == 1 && iState == Va2Race::STATE_RACING && m_iPreviousState != Va2Race::STATE_RACING)
            g_seen.sModeWhenRacingBegan = sMode;

        if (iState == Va2Race::STATE_RACING && m_bHasPose && sMode == "Chase")
            WatchRacing(*pCar, *pCameras, eye);
        if (iState == Va2Race::STATE_FINISHED || iState == QorRace::STATE_REPLAY)
            WatchEnd(sMode);
        if (iState == QorRace::STATE_REPLAY && QorReplayManager::s_pSingletonInstance &&
            QorReplayManager::s_pSingletonInstance->IsReplaying())
            WatchReplay(*pCar, sMode, eye);

        m_previousPose = pCar->GetOwner()->GetWorldTransform();
        m_bPreviousAirborne = !pCar->IsAnyWheelOnGround();
        m_bHasPose = true;
        m_iPreviousState = iState;
        return 0;
    }

private:
    void WatchRacing(QorVehicle& car, const Va2CameraModeMgr& cameras, const Vector3& eye)
    {
        const int iView = CurrentView(car);
        const std::pair<int, int> key{cameras.GetViewCameraIndex(), iView};
        if (key != m_lastKey) {
            m_lastKey = key;
            m_iSettle = 2; // the first frames still show what the previous view made
            if (m_iRun == 1 && !(g_seen.cycle.empty() && key == std::pair<int, int>{0, QorGameCameraViewId::eGameCameraUndef}))
                g_seen.cycle.push_back(key);
        }
        if (m_iSettle > 0) {
            --m_iSettle;
            return;
        }
        const Vector3 carPosition = m_previousPose.translation;
        if (iView != QorGameCameraViewId::eGameCameraUndef) {
            g_seen.fMaxMountedDistance = std::max(g_seen.fMaxMountedDistance, (eye - carPosition).Length());
            return;
        }
        const auto* pChase = dynamic_cast<const QorSpringCameraMode*>(cameras.GetMode(Va2CameraModeMgr::MODE_CHASE));
        const Va2SpringCamera* pSetUp = cameras.GetSpringCameras()[static_cast<size_t>(cameras.GetViewCameraIndex())];
        const Math::Quaternion rotation = m_previousPose.ToQuaternion();
        const Vector3 target = carPosition + rotation.Rotate(pSetUp->GetTargetOffset());
        const Vector3 d = target - eye;
        const float fDistance = d.Length();
        Vector3 heading = rotation.Rotate({0.f, -1.f, 0.f});
        heading.z = 0.f;
        Vector3 flat = d;
        flat.z = 0.f;
        if (!pChase || heading.Length() < 1e-3f || flat.Length() < 1e-3f || fDistance < 1e-3f)
            return;
        const float fCos = std::clamp(heading.Normalized().Dot(flat.Normalized()), -1.f, 1.f);
        ++g_seen.iChaseFrames;
        g_seen.iAheadOfTheCar += fCos < 0.f ? 1 : 0;
        g_seen.fMinDistance = std::min(g_seen.fMinDistance, fDistance);
        if (pChase->m_bColliding || pChase->m_bRecovering) {
            ++g_seen.iCollidingFrames; // a wall or the ground behind lifts the camera over it
            return;
        }
        const float fYaw = std::acos(fCos) * kRadToDeg;
        const float fPitch = std::asin(std::clamp(-d.z / fDistance, -1.f, 1.f)) * kRadToDeg;
        g_seen.fMaxYawDeg = std::max(g_seen.fMaxYawDeg, fYaw);
        g_seen.fMinPitchDeg = std::min(g_seen.fMinPitchDeg, fPitch);
        g_seen.fMaxPitchDeg = std::max(g_seen.fMaxPitchDeg, fPitch);
        g_seen.fMaxDistance = std::max(g_seen.fMaxDistance, fDistance);
        const float fAlong = car.m_pRaceStats ? car.m_pRaceStats->m_projection.m_fDistanceAlong : -1.f;
        if (fAlong >= kCrestFrom && fAlong <= kCrestTo) {
            ++g_seen.iCrestFrames;
            g_seen.iAirborneCrestFrames += m_bPreviousAirborne ? 1 : 0;
            g_seen.fMaxCrestYawDeg = std::max(g_seen.fMaxCrestYawDeg, fYaw);
            g_seen.fMaxCrestDistance = std::max(g_seen.fMaxCrestDistance, fDistance);
            g_seen.fMaxCrestPitchDeg = std::max(g_seen.fMaxCrestPitchDeg, fPitch);
        }
    }

    void WatchEnd(const std::string& sMode)
    {
        const Game::GameContext& context = *Game::GameContext::s_pInstance;
        if (sMode == "End" && !m_bInEnd) {
            m_bInEnd = true;
            m_iEndFrame = m_iFrame;
            ++g_seen.iEndEntries;
            g_seen.endFactors.push_back(context.GetTimeFactor());
            g_seen.endDepths.push_back(context.GetTimeFactorDepth());
        }
        const QMUMenuBase* pTop = QMUGuiManager::GetInstance()->GetTopMenu();
        if (m_bInEnd && pTop && pTop->GetName() == StringId("EndStage")) {
            m_bInEnd = false;
            g_seen.endFrames.push_back(m_iFrame - m_iEndFrame);
            g_seen.depthsAtResults.push_back(context.GetTimeFactorDepth());
            g_seen.factorsAtResults.push_back(context.GetTimeFactor());
        }
    }

    void WatchReplay(QorVehicle& car, const std::string& sMode, const Vector3& eye)
    {
        g_seen.replayModes.insert(sMode);
        if (sMode == "Chase")
            g_seen.replayViews.insert(CurrentView(car));
        if (sMode == "ScenaricFollow" && g_seen.fTrackCamEyeError < 0.f)
            if (const GameServices::Actor* pCam =
                    GameServices::ObjectFactory::GetInstance()->GetActorByName(StringId("TrackCam01")))
                m_bTrackCamPending = true, m_trackCam = pCam->GetPos();
        if (sMode == "ScenaricFollow" && m_bTrackCamPending && m_iTrackCamFrames++ == 2)
            g_seen.fTrackCamEyeError = (eye - m_trackCam).Length(); // the camera has been placed by then
    }

    int m_iFrame = 0;
    int m_iRun = 0;
    std::pair<int, int> m_lastKey{0, QorGameCameraViewId::eGameCameraUndef};
    int m_iSettle = 0;
    int m_iPreviousState = -1;
    Math::Matrix34 m_previousPose;
    bool m_bPreviousAirborne = false;
    bool m_bHasPose = false;
    bool m_bInEnd = false;
    int m_iEndFrame = 0;
    bool m_bTrackCamPending = false;
    int m_iTrackCamFrames = 0;
    Vector3 m_trackCam;
};

class QorStageCamera : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        // The quick stage as tools/run-game.sh runs it, with the card's launch held back for a
        // while on the first start line (the card is only reported to the script later), so
        // that the intro is seen driving.
        const std::string sScript = "local realTop, held = QorMenu.Top, 0\n"
                                    "QorMenu.Top = function()\n"
                                    "    local top = realTop()\n"
                                    "    if top == 'StageInfo' and held < " +
                                    std::to_string(kHeldIntroFrames) +
                                    " then held = held + 1 return nil end\n"
                                    "    return top\n"
                                    "end\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult = TestSupport::RunProbedScript<CameraProbe>("qor_stage_camera", sScript, kFrames, &s_sLog);
    }
    static void ExpectRan()
    {
        ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
        ASSERT_NE(s_sLog.find("quick stage: back in the menus; done"), std::string::npos)
            << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorStageCamera, TheIntroDrivesAlongTheStageUntilTheCountdownHandsOverToTheChaseCamera)
{
    ExpectRan();
    EXPECT_GE(g_seen.iIntroFrames, kHeldIntroFrames - 5) << "the intro is on while the card waits";
    ASSERT_GE(g_seen.introEyes.size(), 60u);
    // the drive along the first AI line at 30 m/s: half a metre a frame once under way
    const size_t n = g_seen.introEyes.size();
    const float fPerFrame = (g_seen.introEyes[n - 1] - g_seen.introEyes[n - 31]).Length() / 30.f;
    EXPECT_NEAR(fPerFrame, 0.5f, 0.08f);
    EXPECT_EQ(g_seen.sModeAtFirstCountdownFrame, "Chase");
    EXPECT_EQ(g_seen.sModeWhenRacingBegan, "Chase");
}

TEST_F(QorStageCamera, TheChaseCameraStaysBehindTheCarWithinItsSpringsThroughCornersAndTheJump)
{
    ExpectRan();
    std::printf("chase %d frames (%d colliding), crest %d (%d airborne); yaw <= %.1f, pitch %.1f..%.1f, distance "
                "%.2f..%.2f; crest yaw <= %.1f, pitch <= %.1f, distance <= %.2f; ahead %d\n",
                g_seen.iChaseFrames, g_seen.iCollidingFrames, g_seen.iCrestFrames, g_seen.iAirborneCrestFrames,
                g_seen.fMaxYawDeg, g_seen.fMinPitchDeg, g_seen.fMaxPitchDeg, g_seen.fMinDistance, g_seen.fMaxDistance,
                g_seen.fMaxCrestYawDeg, g_seen.fMaxCrestPitchDeg, g_seen.fMaxCrestDistance, g_seen.iAheadOfTheCar);
    // two runs of about four minutes each
    EXPECT_GT(g_seen.iChaseFrames, 20000);
    EXPECT_GT(g_seen.iCrestFrames, 200) << "both runs go over the crest";
    // The sample stage leaves the chase camera's path clear (its walls and rocks are met by
    // the spring camera's own tests): a frame pushed here could only be the followed car's
    // own parts (its spoiler, right behind the roof) getting in its camera's way.
    EXPECT_EQ(g_seen.iCollidingFrames, 0) << "nothing of the car itself pushes its camera";
    EXPECT_EQ(g_seen.iAheadOfTheCar, 0) << "never in front of the car";
    EXPECT_GE(g_seen.fMinDistance, 1.f) << "never inside the car";
    // off the scenery: the set-ups let the yaw swing 35 degrees off the heading; the pitch is
    // 11 or 14 degrees above the car, within 12, and the camera rises with the car's attitude
    // and shakes a little with speed (5 degrees more); the distance is 6 or 8.5 m at the
    // profile's middle distance, within 2.5 or 3 m, plus the pull of acceleration (1.5 m at most)
    EXPECT_LE(g_seen.fMaxYawDeg, 35.f);
    EXPECT_GE(g_seen.fMinPitchDeg, 11.f - 12.f - 5.f);
    EXPECT_LE(g_seen.fMaxPitchDeg, 14.f + 12.f + 5.f);
    EXPECT_LE(g_seen.fMaxDistance, 8.5f + 3.f + 1.5f);
    EXPECT_LE(g_seen.fMaxCrestYawDeg, 35.f);
    EXPECT_LE(g_seen.fMaxCrestPitchDeg, 14.f + 12.f + 5.f);
    EXPECT_LE(g_seen.fMaxCrestDistance, 8.5f + 3.f + 1.5f);
}

TEST_F(QorStageCamera, TheCameraButtonStepsThroughTheChaseSetUpsAndTheCarsViewsInOrder)
{
    ExpectRan();
    using V = QorGameCameraViewId;
    const std::vector<std::pair<int, int>> expected = {
        {1, V::eGameCameraUndef}, {1, V::Bonnet}, {1, V::Bumper}, {1, V::Cockpit}, {0, V::eGameCameraUndef}};
    EXPECT_EQ(g_seen.cycle, expected);
    EXPECT_GT(g_seen.fMaxMountedDistance, 0.f);
    EXPECT_LT(g_seen.fMaxMountedDistance, 3.f) << "the mounted views ride on the car";
}

TEST_F(QorStageCamera, TheEndCameraRunsInSlowMotionAndGivesTheTimeFactorBackExactly)
{
    ExpectRan();
    EXPECT_EQ(g_seen.iEndEntries, 2) << "one finish in each run";
    ASSERT_EQ(g_seen.endFrames.size(), 2u);
    for (size_t i = 0; i < g_seen.endFrames.size(); ++i) {
        EXPECT_FLOAT_EQ(g_seen.endFactors[i], 0.25f);
        EXPECT_EQ(g_seen.endDepths[i], 1u);
        // 3.5 s on the engine clock, which runs at a quarter of the frames' pace
        EXPECT_NEAR(g_seen.endFrames[i], 3.5f / 0.25f * 60.f, 3.f);
        EXPECT_EQ(g_seen.depthsAtResults[i], 0u) << "the stack is balanced once the results show";
        EXPECT_FLOAT_EQ(g_seen.factorsAtResults[i], 1.f);
    }
}

TEST_F(QorStageCamera, TheReplayIsFilmedFromATracksideCameraAndFromTheCarsTvViews)
{
    ExpectRan();
    EXPECT_TRUE(g_seen.replayModes.count("ScenaricFollow")) << "the car passes the first trackside camera";
    EXPECT_TRUE(g_seen.replayModes.count("Chase"));
    bool bTvView = false;
    for (int iView : g_seen.replayViews)
        bTvView |= iView >= QorGameCameraViewId::EquipName && iView <= QorGameCameraViewId::ReverseBonnet;
    EXPECT_TRUE(bTvView) << "between trackside cameras the director shows a view mounted on the car";
    EXPECT_GE(g_seen.fTrackCamEyeError, 0.f);
    EXPECT_LT(g_seen.fTrackCamEyeError, 0.01f) << "the trackside view stands on its camera";
}
