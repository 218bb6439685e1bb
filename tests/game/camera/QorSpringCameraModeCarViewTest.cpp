// The chase mode's car-mounted views: the cockpit's seat distance, the driver's head look,
// the bonnet camera that never lags along the car, the lenses widening with speed and the
// speed blur.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/ComponentTestFixture.h"
#include "support/GameChaseWorld.h"
#include "game/app/QorGameEngine.h"
#include "game/camera/QorCameraModeMgr.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorSpringCameraMode.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/audio/AudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/input/InputManager.h"
#include "platform/render/ParticleEffects.h"
#include "platform/render/PostProcessManager.h"
#include "platform/render/Renderer.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::Math::Matrix34;
using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

constexpr float kDegToRad = 3.14159265f / 180.f;

// Holds one chase world and a mode built on it. The tests fill in a view entry, set the mode's
// fields and call its camera functions directly, frame by frame, so each result can be checked
// without running the whole camera system. The references and pointers below are copied from
// m_world while the members are initialised.
class CarViewFixture : public ::testing::Test {
protected:
    CarViewFixture()
    {
        // The set-up gets its 6 m distance before the mode is built on it.
        m_pSetUp->SetDistanceTargetValue(6.f);
        m_pManager = QorTest::AddComponent<QorCameraModeMgr>(*m_cameras);
        m_pManager->SetTarget(m_pVehicle);
        m_pMode = std::make_unique<QorSpringCameraMode>("TestChase", m_pManager, m_pSetUp);
        m_pMode->SetHumanController(m_pController);
    }
    ~CarViewFixture() override
    {
        // The mode was handed raw pointers to the manager and the set-up, which live in m_world,
        // so it has to go before they do.
        m_pMode.reset();
    }

    static Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // One view entry, made current.
    QorGameCameraViews::View& SelectView(int iView)
    {
        // Replacing the whole list gives each selection default offsets and lenses, so nothing
        // carries over from an earlier case. It also ends the use of a reference returned by an
        // earlier call: take the new one.
        m_pViews->m_views.assign(1, QorGameCameraViews::View());
        m_pViews->m_views[0].view = QorGameCameraViewId(iView);
        m_pViews->m_iCurrentView = 0;
        return m_pViews->m_views[0];
    }

    // Must stay ahead of the members below: C++ initialises members in the order they are
    // declared, and these read from it.
    TestSupport::GameChaseWorld m_world{"ViewCar", true};
    Va2Test::BuiltCar& m_car = m_world.car;
    QorTest::ActorScope& m_cameras = m_world.cameras;
    QorVehicle* m_pVehicle = m_world.pVehicle;
    QorHumanController* m_pController = m_world.pController;
    QorGameCameraViews* m_pViews = m_world.pViews;
    Va2SpringCamera* m_pSetUp = m_world.pSetUp;
    QorCameraModeMgr* m_pManager = nullptr;
    std::unique_ptr<QorSpringCameraMode> m_pMode;
};

// The seat setting blends in two halves, near to middle over 0..0.5 and middle to far over 0.5..1.
// At 0.25 the eye's x is halfway between 0.3 and 0.5, so 0.4. A single blend from near to far
// would give 0.3 there, so the middle set-up is really tested.
TEST_F(CarViewFixture, CockpitSeatBlendsTheNearMiddleAndFarSetUps)
{
    QorGameCameraViews::View& cockpit = SelectView(QorGameCameraViewId::Cockpit);
    cockpit.positionOffsetMin = {0.3f, -0.2f, 1.0f};
    cockpit.positionOffsetMedium = {0.5f, 0.2f, 1.1f};
    cockpit.positionOffsetMax = {0.3f, 0.6f, 1.3f};
    cockpit.targetOffsetMin = {0.3f, -5.f, 1.0f};
    cockpit.targetOffsetMedium = {0.5f, -5.f, 0.9f};
    cockpit.targetOffsetMax = {0.7f, -6.f, 1.0f};
    cockpit.positionOffset = {9.f, 9.f, 9.f}; // the cockpit never uses the plain offsets
    cockpit.targetOffset = {9.f, 9.f, 9.f};
    struct Case {
        float fAdjustment;
        Vector3 eye;    // car frame
        Vector3 target; // car frame
    };
    const Case cases[] = {
        {0.25f, {0.4f, 0.f, 1.05f}, {0.4f, -5.f, 0.95f}},   // halfway near..middle
        {0.75f, {0.4f, 0.4f, 1.2f}, {0.6f, -5.5f, 0.95f}},  // halfway middle..far
        {0.f, {0.3f, -0.2f, 1.0f}, {0.3f, -5.f, 1.0f}},
        {1.f, {0.3f, 0.6f, 1.3f}, {0.7f, -6.f, 1.0f}},
    };
    Matrix34 pose;
    // The pose is moved but not turned, so car-frame offsets can be added straight to this
    // position in the checks below.
    pose.translation = {10.f, 20.f, 1.f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fAdjustment);
        m_pMode->m_iCurrentView = QorGameCameraViewId::eGameCameraUndef; // a fresh view snaps
        m_pMode->m_fFirstPersonAdjustment = c.fAdjustment;
        m_pMode->ComputeCarViewMatrix(nullptr, 0.01f, pose);
        const Vector3 eye = m_pMode->m_carViewMatrix.translation;
        EXPECT_NEAR(eye.x, 10.f + c.eye.x, 1e-5f);
        EXPECT_NEAR(eye.y, 20.f + c.eye.y, 1e-5f);
        EXPECT_NEAR(eye.z, 1.f + c.eye.z, 0.02f); // plus the suspension bob
        EXPECT_NEAR((m_pMode->m_prevTarget - (pose.translation + c.target)).Length(), 0.f, 1e-5f);
        // the camera looks from the eye to the target
        const Vector3 sight = (c.target - c.eye).Normalized();
        // The lens looks along its own -Z, so the z axis is reversed before it is compared with
        // the line of sight.
        EXPECT_NEAR((m_pMode->m_carViewMatrix.zAxis * -1.f - sight).Length(), 0.f, 1e-3f);
    }
}

// The smoothing carries its state from one frame to the next, and a NaN that got into it would
// stay, as blending with NaN gives NaN again. So three frames are needed: a good one, a broken
// one, and a good one that shows the state was never touched.
TEST_F(CarViewFixture, ABrokenPoseKeepsTheLastViewAndLeavesTheSmoothingUnharmed)
{
    QorGameCameraViews::View& entry = SelectView(QorGameCameraViewId::Bumper);
    entry.positionOffset = {0.f, -2.f, 0.5f};
    entry.targetOffset = {0.f, -20.f, 0.5f};
    Matrix34 pose;
    m_pMode->ComputeCarViewMatrix(nullptr, 0.01f, pose);
    const Matrix34 good = m_pMode->m_carViewMatrix;
    ASSERT_TRUE(good.IsValid());
    Matrix34 broken = pose;
    broken.translation.x = std::nanf("");
    m_pMode->ComputeCarViewMatrix(nullptr, 0.01f, broken);
    // An exact comparison: the matrix is kept as it was, not worked out again from older values.
    EXPECT_EQ(m_pMode->m_carViewMatrix, good);
    m_pMode->ComputeCarViewMatrix(nullptr, 0.01f, pose);
    EXPECT_TRUE(m_pMode->m_carViewMatrix.IsValid()) << "the smoothing was not poisoned";
    EXPECT_TRUE(m_pMode->m_matrix.IsValid());
}

// The same hit of strength 20 gives one shake of amplitude 1.5 in the cockpit with no colour
// shift, but two effects on the bonnet: a smaller shake of 0.6 and a colour shift of 1.5.
TEST_F(CarViewFixture, InTheCockpitAHitShakesTheDriversHeadOnly)
{
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    // The mode is not entered in this test, so the camera it shakes is set by hand.
    m_pMode->m_pEngineCamera = pCamera;
    struct Case {
        int iView;
        bool bCockpit;
        size_t uShakes;
        float fShake;
        float fRGB;
    };
    // strength 20: amplitude 1.5 for 0.75 s
    const Case cases[] = {
        {QorGameCameraViewId::Cockpit, true, 1, 1.5f, 0.f},
        {QorGameCameraViewId::Bonnet, false, 2, 0.6f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iView);
        SelectView(c.iView);
        EXPECT_EQ(m_pMode->IsCockpitView(), c.bCockpit);
        // Shakes add up on the camera, so the previous case's must go before this one's are
        // counted.
        pCamera->ClearShakes();
        m_pMode->OnImpact(20.f);
        EXPECT_EQ(pCamera->GetShakeCount(), c.uShakes);
        EXPECT_NEAR(pCamera->GetShakeAmplitude(), c.fShake, 1e-5f);
        EXPECT_NEAR(pCamera->GetRGBShiftAmplitude(), c.fRGB, 1e-5f);
    }
    // An index of -1 picks no entry from the view list, which the mode treats as the chase view.
    m_pViews->m_iCurrentView = -1;
    EXPECT_FALSE(m_pMode->IsCockpitView()) << "the chase view";
}

TEST_F(CarViewFixture, LeftStickTurnsTheDriversHeadAndReleasingBringsItBack)
{
    Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance();
    const float dt = 0.02f;
    const float fMaxYaw = 25.f * kDegToRad;
    // looking ahead along the car (-Y), up the car's up
    const Matrix34 view = MakeLookAtMatrix({0.f, 0.f, 1.f}, {0.f, -10.f, 1.f}, {0.f, 0.f, 1.f});
    // Full deflection to the left. One injection holds for all the frames below, until the events
    // are cleared.
    pInput->InjectEvent(QorSpringCameraMode::kRightStickX, -Brenmor::Input::kEventScale);
    float fExpected = 0.f;
    for (int i = 0; i < 60; ++i) {
        // The head look turns the matrix it is given in place, so each frame starts from the
        // unturned view; reusing one matrix would add the yaws up.
        Matrix34 m = view;
        m_pMode->CockpitHeadLook(QorGameCameraViewId::Cockpit, m, dt);
        // Each frame closes 5 x 0.02 = a tenth of the remaining angle. The first frame gives about
        // 0.044 rad of the 0.436 rad limit.
        fExpected += (fMaxYaw - fExpected) * 5.f * dt;
        ASSERT_NEAR(m_pMode->m_fHeadYaw, fExpected, 1e-5f) << "frame " << i;
        EXPECT_NEAR(m_pMode->m_fHeadPitch, 0.f, 1e-6f);
        // the view turned to the car's left (+X) by the head's yaw about the car's up
        const Vector3 look = m.zAxis * -1.f;
        // Ahead is -Y and left is +X, so this angle is 0 looking ahead and grows to the left, like
        // the head's yaw.
        EXPECT_NEAR(std::atan2(look.x, -look.y), fExpected, 1e-4f) << "frame " << i;
    }
    // After 60 frames 0.9^60, about 0.2 %, of the way is left, well inside the 1 % allowed.
    EXPECT_NEAR(m_pMode->m_fHeadYaw, fMaxYaw, 0.01f * fMaxYaw) << "nearly all the way after 1.2 s";

    pInput->ClearInjectedEvents();
    float fYaw = m_pMode->m_fHeadYaw;
    for (int i = 0; i < 10; ++i) {
        Matrix34 m = view;
        m_pMode->CockpitHeadLook(QorGameCameraViewId::Cockpit, m, dt);
        // Coming back is twice as fast as turning away: each frame keeps 1 - 10 x 0.02 = 0.8 of
        // the yaw, so about a tenth is left after these ten frames.
        fYaw *= 1.f - 10.f * dt;
        ASSERT_NEAR(m_pMode->m_fHeadYaw, fYaw, 1e-4f) << "release frame " << i;
        EXPECT_TRUE(m_pMode->m_bHeadReturning);
    }
    // The limit of 400 frames makes a return that never ends fail the next check instead of
    // hanging the test.
    for (int i = 0; i < 400 && m_pMode->m_bHeadReturning; ++i) {
        Matrix34 m = view;
        m_pMode->CockpitHeadLook(QorGameCameraViewId::Cockpit, m, dt);
    }
    EXPECT_FALSE(m_pMode->m_bHeadReturning);
    EXPECT_TRUE(m_pMode->m_bHeadIdle);
    // Exactly zero: shrinking by a constant factor only comes close, so the return has to end by
    // setting the angle to rest.
    EXPECT_EQ(m_pMode->m_fHeadYaw, 0.f);

    // another view resets the head at once
    m_pMode->m_fHeadYaw = 0.3f;
    Matrix34 m = view;
    // Outside the cockpit the yaw is dropped in one call, without easing, and the matrix comes
    // back unturned.
    m_pMode->CockpitHeadLook(QorGameCameraViewId::Bonnet, m, dt);
    EXPECT_EQ(m_pMode->m_fHeadYaw, 0.f);
    EXPECT_EQ(m, view);
}

// Drives a turned car at a steady speed and lifts it by 0.5 m once, then splits the camera's lag
// into a part along the car and a part in height. The car is turned by 30 degrees so that its
// length lies on no world axis, and smoothing done per world axis could not pass as smoothing
// along the car.
TEST_F(CarViewFixture, BonnetViewHasNoLagAlongTheCarButSmoothsItsHeight)
{
    struct Case {
        int iView;
        bool bLagsAlong;
        float fHeightShare; // of a height change taken in one step
        float fBob;         // bob amplitude: 0.085 m of rest jounce times it
    };
    const float dt = 0.01f;
    const Case cases[] = {
        {QorGameCameraViewId::Bonnet, false, 0.85f, 0.15f},
        {QorGameCameraViewId::ReverseBonnet, false, 0.85f, 0.15f},
        {QorGameCameraViewId::Bumper, true, 0.75f, 0.35f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iView);
        QorGameCameraViews::View& entry = SelectView(c.iView);
        entry.positionOffset = {0.f, -1.5f, 1.1f};
        entry.targetOffset = {0.f, -20.f, 0.8f};
        // Forgetting the current view makes the first step snap to the new place instead of easing
        // over from the previous case's.
        m_pMode->m_iCurrentView = QorGameCameraViewId::eGameCameraUndef;
        Matrix34 pose = Matrix34::FromQuaternion(Quaternion::FromAngleAxis(30.f * kDegToRad, {0.f, 0.f, 1.f}),
                                                 {5.f, 5.f, 1.f});
        const Vector3 forward = pose.yAxis * -1.f;
        for (int i = 0; i < 20; ++i) {
            pose.translation = pose.translation + forward * 0.3f; // 30 m/s
            if (i == 10)
                pose.translation.z += 0.5f; // over a crest
            m_pMode->ComputeCarViewMatrix(nullptr, dt, pose);
            // The first step snaps into place, so it has no lag to measure.
            if (i == 0)
                continue;
            // Where the camera would sit without smoothing; the lag is measured from here, after
            // the resting bob is added to the height.
            const Vector3 place = pose.TransformPoint(entry.positionOffset);
            const float fHeight = place.z + 0.085f * c.fBob;
            const Vector3 smoothed = m_pMode->m_carViewMatrix.translation;
            const Vector3 lag = Vector3(place.x, place.y, fHeight) - smoothed;
            // The car only turns about the vertical, so its y axis is level and the height lag
            // adds nothing to this product.
            if (c.bLagsAlong)
                EXPECT_GT(std::fabs(lag.Dot(pose.yAxis)), 0.02f) << "step " << i;
            else
                EXPECT_NEAR(lag.Dot(pose.yAxis), 0.f, 1e-4f) << "step " << i;
            if (i == 10) {
                // The height was steady until this step, so the whole lag comes from the jump: 0.5
                // x 0.15 = 0.075 m on the bonnet and 0.5 x 0.25 = 0.125 m on the bumper.
                EXPECT_NEAR(lag.z, 0.5f * (1.f - c.fHeightShare), 1e-3f) << "the height follows smoothly";
            }
        }
    }
}

// Both lenses run in a straight line from their min value at rest to their max value at top speed,
// and hold there beyond it. At half the top speed they are 60 + 20 x 0.5 = 70 and 50 - 20 x 0.5 =
// 40 degrees. One short frame is enough to get there, so they are not eased over time.
TEST_F(CarViewFixture, FieldOfViewWidensWithSpeedUpToTheTopSpeed)
{
    QorGameCameraViews::View& entry = SelectView(QorGameCameraViewId::Bumper);
    entry.fFovMin = 60.f;
    entry.fFovMax = 80.f;
    entry.fFrontFovMin = 50.f;
    // Lower than its min on purpose of the case: max means the value at top speed, not the larger
    // one, so this lens narrows.
    entry.fFrontFovMax = 30.f;
    const float fTop = m_pVehicle->GetTopSpeed();
    // The launch speeds are shares of the top speed; near zero, all three cases would be the same
    // standing car.
    ASSERT_GT(fTop, 10.f);
    struct Case {
        float fShareOfTop;
        float fFov;
        float fFrontFov;
    };
    const Case cases[] = {{0.f, 60.f, 50.f}, {0.5f, 70.f, 40.f}, {1.5f, 80.f, 30.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fShareOfTop);
        m_car.Launch(fTop * c.fShareOfTop);
        m_pMode->UpdateCarView(m_pVehicle, entry, 0.02f);
        EXPECT_NEAR(m_pMode->m_fFovDegrees, c.fFov, 0.05f);
        EXPECT_NEAR(m_pMode->m_fSecondFovDegrees, c.fFrontFov, 0.05f);
    }
}

// The blur's share is the speed over 120 km/h when looking ahead or back, about 0.5 at 60 km/h,
// and nothing when looking to either side.
TEST_F(CarViewFixture, SpeedBlurFollowsTheViewAndIsStrongestLookingAheadOrBack)
{
    Brenmor::Graphics::PostProcessManager* pPost =
        Brenmor::Graphics::Renderer::GetInstance()->GetCurrentRenderLoop()->GetPostProcessManager();
    const int iIndex = pPost->AddPostProcess(QorSpringCameraMode::kBlurPostProcess,
                                             {QorSpringCameraMode::kBlurMaterial, QorSpringCameraMode::kBlurMaskMaterial});
    Brenmor::Graphics::PostProcessMaterial* pMask = pPost->GetPostProcessMaterial(iIndex, QorSpringCameraMode::kBlurMaskMaterial);
    Brenmor::Graphics::PostProcessMaterial* pBlur = pPost->GetPostProcessMaterial(iIndex, QorSpringCameraMode::kBlurMaterial);
    ASSERT_NE(pMask, nullptr);
    ASSERT_NE(pBlur, nullptr);
    m_car.Launch(60.f / 3.6f);
    // Read back from the car, as it may differ a little from the launch speed, and the checks
    // below are tighter than that difference.
    const float fKmh = m_pVehicle->GetForwardSpeedKmh();
    ASSERT_NEAR(fKmh, 60.f, 0.5f);
    struct Case {
        float fLookAngle; // rad
        float fLerp;      // share of the blur
    };
    const Case cases[] = {{0.f, fKmh / 120.f}, {1.5707964f, 0.f}, {-1.5707964f, 0.f}, {3.1415927f, fKmh / 120.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLookAngle);
        m_pMode->m_fLookAngle = c.fLookAngle;
        // Has to be set on every pass, because the update uses up the request and clears it.
        m_pMode->m_pActiveBlur = &QorSpringCameraMode::GetBlurSettings(QorSpringCameraMode::BLUR_CHASE);
        m_pMode->UpdateRadialBlur(m_pVehicle);
        EXPECT_TRUE(pPost->IsPostProcessEnabled(iIndex, 0));
        EXPECT_NEAR(pMask->GetFloat("RadialBlurLerp", -1.f), c.fLerp, 1e-3f);
        // the chase record: width 0.1, mask from 0.6, its end 2.0 at rest and 1.0 at 200 km/h
        EXPECT_NEAR(pBlur->GetFloat("RadialBlurWidth", -1.f), 0.1f, 1e-6f);
        EXPECT_NEAR(pMask->GetFloat("RadialMaskStart", -1.f), 0.6f, 1e-6f);
        // The mask's end moves in with speed: at 60 km/h it is 2 - 60 / 200 = 1.7.
        EXPECT_NEAR(pMask->GetFloat("RadialMaskEnd", -1.f), 2.f - fKmh / 200.f, 1e-4f);
        EXPECT_EQ(m_pMode->m_pActiveBlur, nullptr) << "each frame's view chooses again";
    }
    // a frame whose view wants no blur switches it off
    m_pMode->UpdateRadialBlur(m_pVehicle);
    // This relies on the last pass of the loop having left no blur requested.
    EXPECT_FALSE(pPost->IsPostProcessEnabled(iIndex, 0));
}

// Runs without the fixture and configures the renderer through the game's engine, to show that the
// speed blur is set up there and that configuring again adds no second one.
TEST(QorSpeedBlurSetup, TheGamesRenderLoopCarriesTheSpeedBlurWithItsTwoMaterials)
{
    // Starts from a fresh renderer, so effects added by earlier tests cannot change the count
    // below.
    Brenmor::Graphics::Renderer::ResetInstance();
    {
        // The engine is gone before the checks, so they show what stays in the shared renderer.
        QorGameEngine engine;
        Brenmor::Game::GameEngine::RendererDesc renderer;
        Brenmor::Game::GameEngine::GraphicsDesc graphics;
        ASSERT_EQ(engine.ConfigureRenderer(&renderer, &graphics), 0);
        ASSERT_EQ(engine.ConfigureRenderer(&renderer, &graphics), 0);
    }
    const Brenmor::Graphics::PostProcessManager* pPost =
        Brenmor::Graphics::Renderer::GetInstance()->GetCurrentRenderLoop()->GetPostProcessManager();
    const int iIndex = pPost->GetPostProcessIndex("SpeedRadialBlur");
    // A negative index means the effect was not found; the material lookups below need a real one.
    ASSERT_GE(iIndex, 0);
    EXPECT_EQ(pPost->GetPostProcessCount(), 1) << "configured twice, added once";
    EXPECT_NE(pPost->GetPostProcessMaterial(iIndex, "Data:/Engine/PostProcess/SpeedRadialBlur.PMA"), nullptr);
    EXPECT_NE(pPost->GetPostProcessMaterial(iIndex, "Data:/Engine/PostProcess/SpeedRadialBlurMask.PMA"), nullptr);
    EXPECT_FALSE(pPost->IsPostProcessEnabled(iIndex, 0)) << "off until a view asks for it";
    // Leaves no configured effects behind for the tests that follow.
    Brenmor::Graphics::Renderer::ResetInstance();
}

} // namespace
