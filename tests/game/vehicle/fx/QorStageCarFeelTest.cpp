// The car's feel and its water effects on the quick stage's scripted drive: the ford starts
// the splash while the car is in the water and keeps the skid marks off, the pad rumble the
// car asks for follows the engine and the rough ground (and stays off the pad while the
// keyboard drives), and the body pitches forward under braking and back under acceleration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/engine/GameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

// Plays the quick stage once for the whole suite, with a probe that the game calls as it runs.
// While the race is in its racing state the probe compares the player car's splash, skid marks,
// rumble and body tilt with what the car's state calls for, and adds the outcome to the counters
// in g_seen. It asserts nothing itself: the tests judge the totals after the run. SetUpTestSuite
// clears g_seen before the run and the tests just read it, so their order does not matter, but
// each starts with ExpectRan.
const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
// 19800 frames, handed to the run and also read by the probe, which asks the game to quit from its
// call 19741 on.
constexpr int kFrames = 60 * 330;

// Most counts come in pairs, the frames in some condition and those among them that behaved as
// expected. The tests want the two equal, so a single wrong frame shows.
struct Seen {
    bool bFinished = false;
    bool bHasSurfaceFx = false;
    int iRacingFrames = 0;
    // water
    int iWaterFrames = 0;
    int iWaterFramesWithSplash = 0;
    int iWaterFramesMarksOn = 0;      // a skid-mark component not suppressed in the water
    int iDryFramesWithSplash = 0;
    int iDryFramesMarksOff = 0;
    int iSkidMarkComponents = 0;
    // rumble
    int iEngineFrames = 0;            // racing, engine turning, a suspension ray on the ground
    // Revs alone give at most 0.15 and speed adds up to another 0.15, so a value above 0.15 needs
    // more than 100 km/h.
    float fMaxEngineShare = 0.f;
    int iSlideFrames = 0;             // sliding above 15 km/h
    int iRoughFrames = 0;             // wheels on rough ground above 15 km/h
    int iRumbleMismatches = 0;        // frames whose rumble is not what the drive's state asks
    int iPadRumbleFrames = 0;         // the pad moved (the keyboard drives: never)
    int iRumbleFrames = 0;            // the car asked for a rumble
    // tilt
    int iBrakingFrames = 0, iBrakingNoseDown = 0;
    int iAccelFrames = 0, iAccelNoseUp = 0;
    float fMinNoseZ = 0.f, fMaxNoseZ = 0.f;
};
Seen g_seen;

class CarFeelProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        // Counted before the null checks below, so the quit request also comes when no stage or
        // car ever appears; bFinished then stays false and ExpectRan fails.
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar)
            return 0;
        // Has to come before the racing check, which returns early in the finished state.
        if (pRace->GetState() == Va2Race::STATE_FINISHED)
            g_seen.bFinished = true;
        if (pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        ++g_seen.iRacingFrames;
        QorVehicleSurfaceFx* pFx = GameServices::GetComponent<QorVehicleSurfaceFx>(pCar->GetOwner());
        g_seen.bHasSurfaceFx = pFx != nullptr;
        if (pFx)
            LookAtWater(*pCar, *pFx);
        LookAtRumble(*pCar);
        if (pFx)
            LookAtTilt(*pCar, *pFx);
        return 0;
    }

private:
    static void LookAtWater(const QorVehicle& car, const QorVehicleSurfaceFx& fx)
    {
        const bool bSplash = fx.GetEmitter(QorVehicleSurfaceFx::kSlotWater) != nullptr;
        int iMarks = 0, iOn = 0;
        for (const Va2SkidMarks* pMarks : fx.m_apSkidMarks)
            if (pMarks) {
                ++iMarks;
                iOn += pMarks->m_bSuppressed ? 0 : 1;
            }
        // Keeps the most components found in one frame, for the printed summary.
        g_seen.iSkidMarkComponents = std::max(g_seen.iSkidMarkComponents, iMarks);
        if (car.m_bInWater) {
            ++g_seen.iWaterFrames;
            g_seen.iWaterFramesWithSplash += bSplash ? 1 : 0;
            // One unsuppressed component is enough to count a wet frame, and one suppressed is
            // enough to count a dry one. With three of four on, iOn is 3: above 0 in the water,
            // below iMarks on land, so either frame counts against the car.
            g_seen.iWaterFramesMarksOn += iOn > 0 ? 1 : 0;
        } else {
            g_seen.iDryFramesWithSplash += bSplash ? 1 : 0;
            g_seen.iDryFramesMarksOff += iOn < iMarks ? 1 : 0;
        }
    }

    // Works out both motors' levels independently and compares them with what the car asked for.
    // The request and pad counts come before the null check, so they are also taken without a
    // drive.
    static void LookAtRumble(const QorVehicle& car)
    {
        const VA2VehicleSDK* pSdk = car.m_pVehicleSDK;
        const float fMotor1 = car.m_afRumbleThisFrame[0], fMotor2 = car.m_afRumbleThisFrame[1];
        g_seen.iRumbleFrames += fMotor1 > 0.f || fMotor2 > 0.f ? 1 : 0;
        const Input::InputDriver& driver = Input::InputManager::GetInstance()->GetDriver();
        for (int iMotor = 1; iMotor <= 2; ++iMotor)
            if (driver.GetPadRumble(0, iMotor).fLevel > 0.f) {
                // The break counts a frame once even when both motors move.
                ++g_seen.iPadRumbleFrames;
                break;
            }
        if (!pSdk || !pSdk->m_pVehicle)
            return;
        // What each motor should get, worked out here from the drive's state: the strongest of
        // the wheel spin (on firm ground or slow), the slide (above 15 km/h), the engine (with a
        // wheel's ray on the ground), the water and the rough ground.
        auto clamp01 = [](float f) { return std::min(std::max(f, 0.f), 1.f); };
        const float fSpeedKmh = std::fabs(pSdk->GetForwardSpeed()) * 3.6f;
        float fLong = 0.f, fLat = 0.f;
        for (const auto& wheel : pSdk->m_wheelQueryResults) {
            // Longitudinal slips are added with their signs, so wheels slipping opposite ways
            // cancel, while sideways slips add up whatever their direction. The factor 0.25 below
            // turns the sums into a mean over four wheels.
            fLong += wheel.longitudinalSlip;
            fLat += std::fabs(wheel.lateralSlip);
        }
        float fExpected1 = 0.f, fExpected2 = 0.f;
        // The same mask bits mark a wheel as on rough ground further down. A mean slip of 0.6 asks
        // 0.3 of motor 2 and 0.18 of motor 1.
        if ((pSdk->m_groundContact.uMaterialMask & 0x2001000u) == 0 || fSpeedKmh < 15.f) {
            const float g = clamp01(std::fabs(fLong * 0.25f));
            fExpected2 = std::max(fExpected2, g * 0.5f);
            fExpected1 = std::max(fExpected1, g * 0.3f);
        }
        if (fSpeedKmh > 15.f) {
            const float h = clamp01(std::fabs(fLat * 0.25f));
            fExpected2 = std::max(fExpected2, h * 0.46f);
            fExpected1 = std::max(fExpected1, h * 0.15f);
            g_seen.iSlideFrames += h > 0.f ? 1 : 0;
        }
        const float fRatio = pSdk->m_pVehicle->mDriveDynData.getEngineRotationSpeed() / pSdk->m_engine.mMaxOmega;
        // At full revs and 150 km/h this is 0.15 + 0.075 = 0.225; from 200 km/h the speed part
        // stays at 0.15.
        float fEngine = clamp01(fRatio) * 0.15f;
        if (fSpeedKmh >= 100.f)
            fEngine += std::min((fSpeedKmh - 100.f) / 100.f * 0.15f, 0.15f);
        const bool bRay = std::any_of(std::begin(pSdk->m_raycastResults), std::end(pSdk->m_raycastResults),
                                      [](const auto& ray) { return ray.hasBlock; });
        // The engine is felt on motor 2 alone, and one ray that hits is enough.
        if (bRay && fEngine > 0.f) {
            ++g_seen.iEngineFrames;
            g_seen.fMaxEngineShare = std::max(g_seen.fMaxEngineShare, fEngine);
            fExpected2 = std::max(fExpected2, fEngine);
        }
        if (car.m_bInWater) {
            // the rumble saw the speed before the water's drag took s / 500 m/s off it
            const float fBeforeDrag = std::fabs(pSdk->GetForwardSpeed()) + fSpeedKmh / 500.f;
            // Motor 1 alone, reaching its full 0.5 at 27 m/s. At 54 km/h the speed is 15 + 0.108
            // m/s, which gives about 0.28.
            fExpected1 = std::max(fExpected1, clamp01(fBeforeDrag / 27.f) * 0.5f);
        }
        int iRough = 0;
        for (const Va2PhysicWheel* pWheel : pSdk->m_apWheels)
            if (pWheel && !pWheel->m_stepResults.isInAir && (pWheel->m_uSurfaceMask & 0x2001000u) != 0)
                ++iRough;
        if (iRough > 0 && fSpeedKmh > 15.f) {
            // Two rough wheels ask 0.275 of motor 2 and 0.25 of motor 1.
            ++g_seen.iRoughFrames;
            // a quarter of 0.55 (motor 2) and of 0.5 (motor 1) for each such wheel
            fExpected2 = std::max(fExpected2, 0.1375f * static_cast<float>(iRough));
            fExpected1 = std::max(fExpected1, 0.125f * static_cast<float>(iRough));
        }
        // The tolerance leaves room for float rounding. Later mismatches are counted, but the
        // first alone is printed.
        if (std::fabs(fMotor1 - fExpected1) > 1e-4f || std::fabs(fMotor2 - fExpected2) > 1e-4f) {
            if (g_seen.iRumbleMismatches++ == 0)
                std::printf("rumble %.4f %.4f, expected %.4f %.4f at %.1f km/h\n", fMotor1, fMotor2, fExpected1,
                            fExpected2, fSpeedKmh);
        }
    }

    // Turns the car's forward axis by the body's tilt and reads its height: negative is nose down.
    // A dip of 2 degrees gives about -0.035.
    static void LookAtTilt(const QorVehicle& car, const QorVehicleSurfaceFx& fx)
    {
        const auto* pMesh = GameServices::GetComponent<GameServices::Mesh>(car.GetOwner());
        if (!pMesh || !car.m_pVehicleSDK)
            return;
        const float fNoseZ = pMesh->GetBodyTilt().TransformVector({0.f, -1.f, 0.f}).z; // the car's forward is -Y
        g_seen.fMinNoseZ = std::min(g_seen.fMinNoseZ, fNoseZ);
        g_seen.fMaxNoseZ = std::max(g_seen.fMaxNoseZ, fNoseZ);
        const float fSpeedKmh = std::fabs(car.m_pVehicleSDK->GetForwardSpeed()) * 3.6f;
        // The nose's extremes above are taken at any speed, the braking and accelerating counts
        // from 50 km/h up.
        if (fSpeedKmh < 50.f)
            return;
        // Values between -0.3 and 0.3 count as neither, so gentle speed changes do not decide the
        // test.
        if (fx.m_fReservedValue <= -0.3f) { // braking at more than 3 m/s^2
            ++g_seen.iBrakingFrames;
            g_seen.iBrakingNoseDown += fNoseZ < 0.f ? 1 : 0;
        } else if (fx.m_fReservedValue >= 0.3f) {
            ++g_seen.iAccelFrames;
            g_seen.iAccelNoseUp += fNoseZ > 0.f ? 1 : 0;
        }
    }

    int m_iFrame = 0;
};

class QorStageCarFeel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        // The QuickStage table is set before dofile so that it already exists when the stage
        // script starts.
        const std::string sScript = "QuickStage = {DriveOnly = true}\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult = TestSupport::RunProbedScript<CarFeelProbe>("qor_stage_car_feel", sScript, kFrames, &s_sLog);
        std::printf("surface fx: %d racing frames; water %d (splash %d), marks %d; engine rumble %d frames "
                    "(max share %.3f), slide %d, rough %d, mismatches %d; braking %d, accelerating %d, nose %.4f..%.4f\n",
                    g_seen.iRacingFrames, g_seen.iWaterFrames, g_seen.iWaterFramesWithSplash,
                    g_seen.iSkidMarkComponents, g_seen.iEngineFrames, g_seen.fMaxEngineShare, g_seen.iSlideFrames, g_seen.iRoughFrames, g_seen.iRumbleMismatches,
                    g_seen.iBrakingFrames, g_seen.iAccelFrames, g_seen.fMinNoseZ, g_seen.fMaxNoseZ);
    }
    static void ExpectRan()
    {
        // Shows the last 3000 characters of the log. The size check keeps the unsigned subtraction
        // from wrapping on a shorter log.
        ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
        ASSERT_TRUE(g_seen.bFinished) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
        ASSERT_TRUE(g_seen.bHasSurfaceFx) << "the sample car carries its surface effects";
    }
    // Starts as a failure, so ExpectRan passes only once a run has stored 0 here.
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

TEST_F(QorStageCarFeel, TheFordSplashesWhileTheCarIsInTheWaterAndKeepsTheSkidMarksOff)
{
    ExpectRan();
    // Without a minimum of wet frames the equality below would also hold at zero against zero.
    ASSERT_GT(g_seen.iWaterFrames, 30) << "the car drove through the ford";
    EXPECT_EQ(g_seen.iWaterFramesWithSplash, g_seen.iWaterFrames);
    EXPECT_EQ(g_seen.iDryFramesWithSplash, 0);
    EXPECT_EQ(g_seen.iWaterFramesMarksOn, 0);
    EXPECT_EQ(g_seen.iDryFramesMarksOff, 0);
}

TEST_F(QorStageCarFeel, TheRumbleFollowsTheEngineAndTheRoughGroundAndStaysOffTheKeyboardsPad)
{
    ExpectRan();
    ASSERT_GT(g_seen.iEngineFrames, g_seen.iRacingFrames / 2);
    EXPECT_GT(g_seen.fMaxEngineShare, 0.15f) << "the engine revved high, the car went beyond 100 km/h";
    EXPECT_GT(g_seen.iSlideFrames, 60) << "the tyres slip sideways in the bends";
    EXPECT_EQ(g_seen.iRumbleMismatches, 0);
    // Shows that the car did ask for rumble, so a still pad below means the request was held back,
    // not that there was none.
    EXPECT_GT(g_seen.iRumbleFrames, 0);
    EXPECT_EQ(g_seen.iPadRumbleFrames, 0) << "the scripted drive uses the keyboard: the pad stays still";
}

TEST_F(QorStageCarFeel, TheBodyPitchesForwardUnderBrakingAndBackUnderAcceleration)
{
    ExpectRan();
    ASSERT_GT(g_seen.iBrakingFrames, 10);
    ASSERT_GT(g_seen.iAccelFrames, 10);
    // A level nose fails too, since the probe counts strictly below or above zero.
    EXPECT_EQ(g_seen.iBrakingNoseDown, g_seen.iBrakingFrames);
    EXPECT_EQ(g_seen.iAccelNoseUp, g_seen.iAccelFrames);
}

} // namespace
