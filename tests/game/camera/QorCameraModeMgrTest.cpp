// The game's camera-mode manager: its chase mode is the game's, entered on the followed car
// at start, fed by the physics steps and the camera frames, and gone again at stop.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/ComponentTestFixture.h"
#include "support/GameChaseWorld.h"
#include "game/camera/QorCameraModeMgr.h"
#include "game/camera/QorSpringCameraMode.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/audio/AudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/input/InputManager.h"
#include "platform/camera/CameraComponents.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/render/ParticleEffects.h"
#include "runtime/racing/camera/Va2IntroCameraMode.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;

// Sets up a car, one spring camera set-up and the manager under test, but leaves Start to each
// test so that it can add actors first.
class QorCameraModeMgrTest : public ::testing::Test {
protected:
    QorCameraModeMgrTest()
    {
        // The 5 and the 65 return in the follow test, as the spring length and as the field of
        // view in degrees.
        m_world.SetUpSprings(12.f, 5.f, 65.f);
        m_pManager = QorTest::AddComponent<QorCameraModeMgr>(*m_cameras);
        // The car is given by entity name, which has to be set before Start for the manager to
        // find it.
        m_pManager->m_target.SetEntityName(m_car.m_pCar->GetName());
    }
    ~QorCameraModeMgrTest() override
    {
        // Runs also when a failed ASSERT leaves a test early, and comes after the test's own Stop
        // in some tests, so a second Stop has to be harmless. The world's members are still alive
        // at this point.
        m_pManager->Stop(Context());
    }

    static Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // Has to stay the first member: the references and pointers below are initialised from it, in
    // order of declaration.
    TestSupport::GameChaseWorld m_world{"MgrCar"};
    Va2Test::BuiltCar& m_car = m_world.car;
    QorTest::ActorScope& m_cameras = m_world.cameras;
    QorVehicle* m_pVehicle = m_world.pVehicle;
    Va2SpringCamera* m_pSetUp = m_world.pSetUp;
    QorCameraModeMgr* m_pManager = nullptr;
};

TEST_F(QorCameraModeMgrTest, StartEntersTheGameChaseModeOnTheCarAndStopRemovesIt)
{
    ASSERT_EQ(0, m_pManager->Start(Context()));
    auto* pChase = dynamic_cast<QorSpringCameraMode*>(m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE));
    ASSERT_NE(pChase, nullptr) << "the game's chase mode, not the racing library's";
    EXPECT_EQ(pChase->GetSpringCamera(), m_pSetUp);
    EXPECT_EQ(m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_CHASE);
    EXPECT_EQ(QMUCamera::GetInstance(0)->GetActiveMode(), pChase);
    EXPECT_EQ(pChase->m_fNear, 1.f);
    EXPECT_EQ(pChase->m_fFar, 5657.f);
    EXPECT_EQ(m_pVehicle->GetImpactCallbackCount(), 1u) << "the entered chase view hears the car's hits";
    // collision sizes from the car's 1.7 x 4 x 0.6 m body: the near plane's reach is the smaller
    EXPECT_GT(pChase->m_fSweepRadius, 0.f);
    EXPECT_LT(pChase->m_fSweepRadius, 1.7f);
    // The 2 matches half of the body's 4 m length, so the limit is the car's half length plus the
    // sweep radius.
    EXPECT_NEAR(pChase->m_fTooCloseDistance, 2.f + pChase->m_fSweepRadius, 1e-5f);

    ASSERT_EQ(0, m_pManager->Stop(Context()));
    EXPECT_EQ(m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE), nullptr);
    // A callback left registered after Stop would point to a chase mode that is gone.
    EXPECT_EQ(m_pVehicle->GetImpactCallbackCount(), 0u);
}

// A race whose start positions the test places (the layout of a real stage is not needed).
class GridRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void SetFirstStart(Va2StartPos* pStart)
    {
        // Slot and count are set together, so a reader of the grid finds exactly one start
        // position.
        m_apStartPositions[0] = pStart;
        m_iStartPositionCount = 1;
    }
};

TEST_F(QorCameraModeMgrTest, WithoutPlacedIntroCamerasTheIntroOpensBesideTheFirstStartPosition)
{
    QorTest::ActorScope level("Level");
    QorTest::ActorScope startActor("Start1");
    Matrix34 grid;
    grid.translation = {100.f, 50.f, 3.f};
    startActor.Get()->SetLocalTransform(grid);
    auto* pStart = QorTest::AddComponent<Va2StartPos>(*startActor);
    auto* pRace = QorTest::AddComponent<GridRace>(*level);
    pRace->Start(Context()); // no route: the race is current, its grid is the test's
    pRace->SetFirstStart(pStart);
    ASSERT_EQ(Va2Race::GetCurrent(), pRace);
    QorTest::ActorScope terrain("Terrain");
    auto* pHeightmap = QorTest::AddComponent<Brenmor::GameServices::HeightmapComponent>(*terrain);

    struct Case {
        const char* pName;
        bool bPlacedCamera; // the intro actor holds a camera of its own
        bool bPlaced;
    };
    const Case cases[] = {{"no placed camera", false, true}, {"a placed camera", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // Created anew for each case, so the camera placed in one case cannot reach another. The
        // child actor is declared after it and is therefore destroyed before its parent.
        QorTest::ActorScope intro("IntroCam");
        QorTest::AddComponent<QMUMenuCamera>(*intro);
        std::unique_ptr<QorTest::ActorScope> pPlaced;
        if (c.bPlacedCamera)
            pPlaced = std::make_unique<QorTest::ActorScope>("Cam1", intro.Get());
        // The count keeps growing over the heightmap's life, so the check below compares against
        // the value from just before Start.
        const unsigned uPreloads = pHeightmap->GetPreloadCount();
        ASSERT_EQ(0, m_pManager->Start(Context()));
        auto* pIntro = dynamic_cast<Va2IntroCameraMode*>(m_pManager->GetMode(Va2CameraModeMgr::MODE_INTRO));
        ASSERT_NE(pIntro, nullptr);
        ASSERT_NE(pIntro->GetMenuCameras(), nullptr);
        // the grid has no turn: the placement is the fixed offset from the start position
        const Vector3 expected(100.f - 2.928833f, 50.f + 5.758545f, 3.f + 0.7037050f);
        if (c.bPlaced) {
            // With the start at (100, 50, 3) the expected eye is about (97.07, 55.76, 3.70).
            EXPECT_NEAR((pIntro->m_matrix.translation - expected).Length(), 0.f, 1e-4f);
            EXPECT_TRUE(pIntro->m_matrix.IsValid());
            EXPECT_EQ(pIntro->m_fBlend, 1.f);
            // The terrain is preloaded once, around the spot where the intro opens.
            EXPECT_EQ(pHeightmap->GetPreloadCount(), uPreloads + 1);
            EXPECT_NEAR((pHeightmap->GetLastPreloadPos() - expected).Length(), 0.f, 1e-4f);
        } else {
            // With a camera of its own, the intro must not take the start position's placement, so
            // the matrix stays away from it and the blend stays 0.
            EXPECT_GT((pIntro->m_matrix.translation - expected).Length(), 1.f);
            EXPECT_EQ(pIntro->m_fBlend, 0.f);
        }
        // Stopped while the intro actors still exist, since they are destroyed when this iteration
        // ends.
        ASSERT_EQ(0, m_pManager->Stop(Context()));
    }
    pRace->Stop(Context());
}

TEST_F(QorCameraModeMgrTest, ChaseCameraFollowsTheDrivingCarThroughTheManager)
{
    ASSERT_EQ(0, m_pManager->Start(Context()));
    const auto* pChase = dynamic_cast<QorSpringCameraMode*>(m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE));
    ASSERT_NE(pChase, nullptr);
    const float fFrame = 1.f / 50.f;
    const Vector3 start = m_car.Chassis()->GetGlobalPosition();
    int iChecked = 0;
    // 250 frames of 1/50 s make 5 seconds, with two physics steps in each frame.
    for (int iFrame = 0; iFrame < 250; ++iFrame) {
        for (int iStep = 0; iStep < 2; ++iStep) {
            m_pManager->BeforePhysicsStep(Context());
            // The first input is held at 1 up to frame 179, then the second takes over at 0.6. The
            // last input, 0.3 during frames 61 to 119, makes the camera follow through a turn as
            // well.
            m_car.Step(iFrame < 180 ? 1.f : 0.f, iFrame < 180 ? 0.f : 0.6f, 0.f, iFrame > 60 && iFrame < 120 ? 0.3f : 0.f);
            m_pManager->AfterPhysicsStep(Context());
        }
        // The frame time is set first, then the manager updates its mode, and the camera instance
        // is updated last. The matrix read below is this frame's only in that order.
        Context().BeginFrame(fFrame);
        m_pManager->Manage(Context());
        QMUCamera::UpdateAll(fFrame);
        // The first half second is left unchecked while the camera settles. Frames 25 to 249
        // remain, 225 checks, which satisfies the count of more than 200 at the end.
        if (iFrame < 25)
            continue;
        ++iChecked;
        const Matrix34 car = m_car.Chassis()->GetGlobalPose();
        const Vector3 eye = QMUCamera::GetInstance(0)->GetMatrix().translation;
        const Vector3 toEye = eye - car.translation;
        // behind the car (its forward axis is -Y), above it, at the set-up's distance
        EXPECT_GT(toEye.Dot(car.yAxis), 2.f) << "frame " << iFrame;
        EXPECT_GT(eye.z, car.translation.z + 0.5f) << "frame " << iFrame;
        const float fSpring = (pChase->m_lookAt - pChase->m_eye).Length();
        // Together with the next line this keeps the spring length between 2.6 and 7.4, around the
        // set-up's 5.
        EXPECT_LE(fSpring, 5.f + 0.4f + 2.f + 1e-3f) << "frame " << iFrame;
        EXPECT_GE(fSpring, 5.f - 0.4f - 2.f - 1e-3f) << "frame " << iFrame;
        // GetFov answers radians: 65 degrees is about 1.134.
        EXPECT_NEAR(QMUCamera::GetInstance(0)->GetFov(), 65.f * 3.1415927f / 180.f, 1e-4f);
    }
    EXPECT_GT(iChecked, 200);
    // Without this, a car that never moved could pass the checks in the loop.
    EXPECT_GT((m_car.Chassis()->GetGlobalPosition() - start).Length(), 20.f) << "the car really drove";
}

TEST_F(QorCameraModeMgrTest, ARespawnSnapsTheChaseCameraBehindTheCarAtRest)
{
    ASSERT_EQ(0, m_pManager->Start(Context()));
    auto* pChase = dynamic_cast<QorSpringCameraMode*>(m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE));
    ASSERT_NE(pChase, nullptr);
    const float fFrame = 1.f / 50.f;
    // the car drives off and turns: the springs are swinging when it is put back on the road
    for (int iFrame = 0; iFrame < 120; ++iFrame) {
        for (int iStep = 0; iStep < 2; ++iStep) {
            m_pManager->BeforePhysicsStep(Context());
            m_car.Step(1.f, 0.f, 0.f, iFrame > 60 ? 0.5f : 0.f);
            m_pManager->AfterPhysicsStep(Context());
        }
        Context().BeginFrame(fFrame);
        m_pManager->Manage(Context());
        QMUCamera::UpdateAll(fFrame);
    }
    // Absolute values keep opposite velocities from cancelling out. The springs must be moving
    // here, or the zero velocities checked after the respawn would prove nothing.
    ASSERT_GT(std::fabs(pChase->GetYawSpring().m_fVelocity) + std::fabs(pChase->GetPitchSpring().m_fVelocity) +
                  std::fabs(pChase->GetDistanceSpring().m_fVelocity),
              0.f)
        << "the camera is moving before the respawn";

    // put back 40 m to the side, facing a quarter turn away from where it drove
    const Vector3 place = m_car.Chassis()->GetGlobalPosition() + Vector3(40.f, 0.f, 0.f);
    // Position and orientation have to be stored before PlaceForRespawn, which takes no arguments
    // and works from them.
    m_pVehicle->m_vRespawnPosition = place;
    m_pVehicle->m_qRespawnOrientation = Brenmor::Math::Quaternion::FromAngleAxis(1.5707963f, Vector3(0.f, 0.f, 1.f));
    m_pVehicle->PlaceForRespawn();

    // No physics step, Manage or camera update runs after the respawn, so the checks below see
    // what PlaceForRespawn itself did to the springs.
    const Matrix34 car = m_car.Chassis()->GetGlobalPose();
    // The car was moved 40 m, so a distance under 12 m cannot come from a car left where it was.
    ASSERT_LT((car.translation - place).Length(), 12.f) << "the car was put back there";
    for (const auto* pSpring : {&pChase->GetPitchSpring(), &pChase->GetYawSpring(), &pChase->GetDistanceSpring()}) {
        // Exact equality is meant: the value is set to its target, not brought close to it over
        // several frames.
        EXPECT_EQ(pSpring->m_fValue, pSpring->m_fTargetValue) << "each spring rests on its target";
        EXPECT_EQ(pSpring->m_fVelocity, 0.f);
    }
    // the eye is already behind the car where it stands now (its forward axis is -Y)
    const Vector3 toEye = pChase->m_eye - car.translation;
    EXPECT_GT(toEye.Dot(car.yAxis), 3.f);
    // The eye has to be placed with the spring's new distance, not just the spring values reset.
    EXPECT_NEAR((pChase->m_lookAt - pChase->m_eye).Length(), pChase->GetDistanceSpring().m_fTargetValue, 1e-3f);
}

} // namespace
