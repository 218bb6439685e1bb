// The racing chase camera: the spring law, the camera at rest behind the car, a wall between
// car and camera, a new set-up taken with the camera's motion kept, the set-up read from the
// live settings, and a chase behind a car that drives and turns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/camera/QMUCamera.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/camera/Va2SpringCameraMode.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;
using Spring = Va2SpringCamera::Spring;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.f;
constexpr int kCarGroup = 2;

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

void ExpectNear(const Vector3& actual, const Vector3& expected, float fTolerance, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, fTolerance) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, fTolerance) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, fTolerance) << pWhat;
}

// A static box in the physics scene.
class Box {
public:
    Box(const char* pName, const Vector3& centre, const Vector3& size, int iGroup) : m_actor(pName)
    {
        m_actor.Get()->SetPos(centre);
        m_pBody = QorTest::AddComponent<GameServices::RigidBody>(*m_actor);
        QorTest::WriteText(*m_pBody, "Shape Size", TextOf(size).c_str());
        m_pBody->SetCollisionGroup(iGroup);
        EXPECT_EQ(m_pBody->InstanciatePhysicActor(), 0);
    }
    ~Box() { m_pBody->DestroyPhysicActor(); }
    void Remove() { m_pBody->DestroyPhysicActor(); }

private:
    static std::string TextOf(const Vector3& v)
    {
        return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    }
    QorTest::ActorScope m_actor;
    GameServices::RigidBody* m_pBody = nullptr;
};

// A followed car (a kinematic box of the car group, placed by the test), the camera manager
// following it and chase set-ups under the manager's actor.
class ChaseWorld {
public:
    ChaseWorld() : m_cameras("Cameras"), m_car("Car")
    {
        QMUCamera::ResetInstances();
        Physics::PhysicsManager::ResetInstance();
        m_pBody = QorTest::AddComponent<GameServices::RigidBody>(*m_car);
        QorTest::WriteText(*m_pBody, "Shape Size", "1.7 4 1.2");
        m_pBody->SetKinematic(true);
        m_pBody->SetCollisionGroup(kCarGroup);
        EXPECT_EQ(m_pBody->InstanciatePhysicActor(), 0);
        m_pCar = QorTest::AddComponent<Va2Vehicle>(*m_car);
        m_pCar->m_pRigidBody = m_pBody;
        m_pManager = QorTest::AddComponent<Va2CameraModeMgr>(*m_cameras);
        m_pManager->SetTarget(m_pCar);
    }
    ~ChaseWorld()
    {
        m_pManager->Stop(Context());
        m_pBody->DestroyPhysicActor();
        QMUCamera::ResetInstances();
    }
    ChaseWorld(const ChaseWorld&) = delete;
    ChaseWorld& operator=(const ChaseWorld&) = delete;

    // A set-up: pitch and yaw in degrees, distance in m, the look-at point 1 m above the car.
    Va2SpringCamera* AddSetUp(const char* pName, float fPitch, float fYaw, float fDistance)
    {
        GameServices::Actor* pActor =
            GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName), 0, m_cameras.Get());
        auto* pSetUp = QorTest::AddComponent<Va2SpringCamera>(*pActor);
        pSetUp->SetPitchTargetValue(fPitch);
        pSetUp->SetPitchElasticity(60.f);
        pSetUp->SetPitchSponginess(15.f);
        pSetUp->SetPitchMaxExtent(12.f);
        pSetUp->SetYawTargetValue(fYaw);
        pSetUp->SetYawElasticity(90.f);
        pSetUp->SetYawSponginess(19.f);
        pSetUp->SetYawMaxExtent(35.f);
        pSetUp->SetDistanceTargetValue(fDistance);
        pSetUp->SetDistanceElasticity(50.f);
        pSetUp->SetDistanceSponginess(14.f);
        pSetUp->SetDistanceMaxExtent(2.5f);
        pSetUp->SetFocalNormal(65.f);
        pSetUp->SetTargetOffset({0.f, 0.f, 1.f});
        return pSetUp;
    }
    // The car at a place, turned by fHeading (rad) about Z from facing -Y.
    void PlaceCar(const Vector3& position, float fHeading)
    {
        m_pBody->GetPhysicActor()->SetGlobalPose(Math::QuaternionRotationAngleAxis(fHeading, {0.f, 0.f, 1.f}),
                                                 position);
    }
    Vector3 CarForward() const { return m_pBody->GetPhysicActor()->GetGlobalOrientation().Rotate({0.f, -1.f, 0.f}); }
    Vector3 CarPosition() const { return m_pBody->GetPhysicActor()->GetGlobalPosition(); }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_cameras;
    QorTest::ActorScope m_car;
    GameServices::RigidBody* m_pBody = nullptr;
    Va2Vehicle* m_pCar = nullptr;
    Va2CameraModeMgr* m_pManager = nullptr;
};

} // namespace

// One step of the spring law: the spring starts from the measured value, moves by its speed and
// its acceleration, and is held inside target +- max extent without losing its speed.
TEST(Va2SpringCameraModeLaw, OneStepFromTheMeasuredValue)
{
    const struct Case {
        const char* pWhat;
        Spring spring; // velocity, max extent, value, target, elasticity, sponginess
        float fMeasured;
        float fValue;
        float fVelocity;
    } kCases[] = {
        {"above the extent: the bound, the speed kept", {2.f, 0.1f, 9.f, 0.f, 0.f, 0.f}, 0.5f, 0.1f, 2.f},
        {"below the extent: the bound, the speed kept", {-1.f, 0.2f, 9.f, 1.f, 0.f, 0.f}, 0.5f, 0.8f, -1.f},
        {"no elasticity, no sponginess: speed only", {3.f, 100.f, 9.f, 5.f, 0.f, 0.f}, 1.f, 1.03f, 3.f},
        // a = (2 - 1) x 100 - 10 x 1 = 90: value 1 + 0.01 + 0.5 x 90 x 0.0001, speed 1 + 0.9
        {"pulled and damped", {1.f, 100.f, 9.f, 2.f, 100.f, 10.f}, 1.f, 1.0145f, 1.9f},
        // a = (0 - 0.5) x 40 - 0 = -20: value 0.5 - 0.001, speed -0.2
        {"pulled back from above", {0.f, 1.f, 0.f, 0.f, 40.f, 0.f}, 0.5f, 0.499f, -0.2f},
    };
    for (const Case& c : kCases) {
        Spring spring = c.spring;
        Va2SpringCameraMode::SpringStep(spring, 0.01f, c.fMeasured);
        EXPECT_NEAR(spring.m_fValue, c.fValue, 1e-5f) << c.pWhat;
        EXPECT_NEAR(spring.m_fVelocity, c.fVelocity, 1e-5f) << c.pWhat;
        EXPECT_EQ(spring.m_fTargetValue, c.spring.m_fTargetValue) << c.pWhat;
    }
}

// Entering the chase puts the camera at rest: the set-up's distance from the look-at point
// above the car, raised by the pitch and turned by the yaw around the car's heading.
TEST(Va2SpringCameraModeRest, EnterPlacesTheCameraOnTheSetUp)
{
    const float c10 = std::cos(10.f * kDeg), s10 = std::sin(10.f * kDeg);
    const struct Case {
        const char* pWhat;
        Vector3 car;
        float fHeading; // rad about Z
        float fPitch;   // deg
        float fYaw;     // deg
        Vector3 eye;
    } kCases[] = {
        {"behind and above", {0.f, 0.f, 0.f}, 0.f, 10.f, 0.f, {0.f, 5.f * c10, 1.f + 5.f * s10}},
        {"turned a quarter about the car", {0.f, 0.f, 0.f}, 0.f, 0.f, 90.f, {-5.f, 0.f, 1.f}},
        {"behind a car heading +X", {20.f, 10.f, 0.f}, kPi / 2.f, 0.f, 0.f, {15.f, 10.f, 1.f}},
        {"behind a car heading +Y, above", {0.f, 0.f, 2.f}, kPi, 10.f, 0.f, {0.f, -5.f * c10, 3.f + 5.f * s10}},
    };
    for (const Case& c : kCases) {
        ChaseWorld world;
        Va2SpringCamera* pSetUp = world.AddSetUp("Chase", c.fPitch, c.fYaw, 5.f);
        world.PlaceCar(c.car, c.fHeading);
        Va2SpringCameraMode mode("Chase", world.m_pManager, pSetUp);
        mode.Enter(nullptr);
        ExpectNear(mode.m_eye, c.eye, 1e-4f, c.pWhat);
        ExpectNear(mode.m_lookAt, c.car + Vector3(0.f, 0.f, 1.f), 1e-5f, c.pWhat);
        EXPECT_EQ(mode.m_up, Vector3(0.f, 0.f, 1.f)) << c.pWhat;
        EXPECT_EQ(mode.GetPitchSpring().m_fValue, mode.GetPitchSpring().m_fTargetValue) << c.pWhat;
        EXPECT_EQ(mode.GetDistanceSpring().m_fVelocity, 0.f) << c.pWhat;
        EXPECT_NEAR(mode.m_fFovDegrees, 65.f, 1e-4f) << c.pWhat;
        EXPECT_FLOAT_EQ(mode.m_fNear, 0.1f);
        EXPECT_FLOAT_EQ(mode.m_fFar, 10000.f);
    }
}

// A car nosing down a slope still has a level heading: the camera stays at the set-up's
// height above the look-at point instead of diving with the bonnet.
TEST(Va2SpringCameraModeRest, TheHeadingIsLevelOnASlope)
{
    ChaseWorld world;
    Va2SpringCamera* pSetUp = world.AddSetUp("Chase", 0.f, 0.f, 5.f);
    const Math::Quaternion noseDown = Math::QuaternionRotationAngleAxis(0.4f, {1.f, 0.f, 0.f});
    world.m_pBody->GetPhysicActor()->SetGlobalPose(noseDown, {0.f, 0.f, 0.f});
    Va2SpringCameraMode mode("Chase", world.m_pManager, pSetUp);
    ASSERT_LT(world.CarForward().z, -0.3f);
    ExpectNear(mode.GetHeading(), {0.f, -1.f, 0.f}, 1e-5f, "heading");
    mode.Enter(nullptr);
    // the look-at point is 1 m along the car's tilted up axis
    const Vector3 lookAt = noseDown.Rotate({0.f, 0.f, 1.f});
    ExpectNear(mode.m_eye, lookAt + Vector3(0.f, 5.f, 0.f), 1e-4f, "eye");
}

// Something between the car and the camera brings the distance target to the hit (at least
// 1 m); the car's own collision group never counts; once the line is free the set-up's target
// is back.
TEST(Va2SpringCameraModeWall, AWallShortensTheDistanceUntilTheLineIsFree)
{
    const struct Case {
        const char* pWhat;
        float fWallY;  // centre of a wall 0.2 m thick across the line behind the car
        int iGroup;
        float fTarget; // distance target after one step
    } kCases[] = {
        {"a wall 2.9 m behind the look-at point", 3.f, 0, 2.9f},
        {"a wall right behind the car", 0.6f, 0, 1.f},
        {"a wall of the car's own group", 3.f, kCarGroup, 5.f},
        {"a wall beyond the camera", 7.f, 0, 5.f},
    };
    for (const Case& c : kCases) {
        ChaseWorld world;
        Va2SpringCamera* pSetUp = world.AddSetUp("Chase", 0.f, 0.f, 5.f);
        world.PlaceCar({0.f, 0.f, 0.f}, 0.f);
        Va2SpringCameraMode mode("Chase", world.m_pManager, pSetUp);
        mode.Enter(nullptr);
        Box wall("Wall", {0.f, c.fWallY, 1.f}, {6.f, 0.2f, 6.f}, c.iGroup);
        mode.OnAfterPhysicsStep();
        EXPECT_NEAR(mode.GetDistanceSpring().m_fTargetValue, c.fTarget, 1e-3f) << c.pWhat;
        EXPECT_TRUE(mode.m_bLookAtValid);
        wall.Remove();
        mode.OnAfterPhysicsStep();
        EXPECT_FLOAT_EQ(mode.GetDistanceSpring().m_fTargetValue, 5.f) << c.pWhat << ", line free";
    }
}

// A new set-up taken while the camera swings keeps the swing (values and speeds) and takes the
// new targets and constants; a full reset puts every spring at rest on its target.
TEST(Va2SpringCameraModeReset, KeepingTheStateKeepsTheMotion)
{
    ChaseWorld world;
    Va2SpringCamera* pNear = world.AddSetUp("Near", 10.f, 0.f, 5.f);
    Va2SpringCamera* pFar = world.AddSetUp("Far", 20.f, 5.f, 8.f);
    pFar->SetDistanceElasticity(30.f);
    world.PlaceCar({0.f, 0.f, 0.f}, 0.f);
    Va2SpringCameraMode mode("Chase", world.m_pManager, pNear);
    mode.Enter(nullptr);
    // the car jumps forward and sideways: the springs start to swing
    world.PlaceCar({1.5f, -2.f, 0.f}, 0.f);
    for (int i = 0; i < 5; ++i)
        mode.OnAfterPhysicsStep();
    const Spring pitch = mode.GetPitchSpring(), yaw = mode.GetYawSpring(), distance = mode.GetDistanceSpring();
    ASSERT_NE(yaw.m_fVelocity, 0.f);
    ASSERT_NE(distance.m_fVelocity, 0.f);

    mode.SetSpringCamera(pFar);
    mode.ResetSprings(true);
    const struct Row {
        const char* pWhat;
        Spring before;
        Spring after;
        const Spring& setUp;
    } kRows[] = {
        {"pitch", pitch, mode.GetPitchSpring(), pFar->GetPitchSpring()},
        {"yaw", yaw, mode.GetYawSpring(), pFar->GetYawSpring()},
        {"distance", distance, mode.GetDistanceSpring(), pFar->GetDistanceSpring()},
    };
    for (const Row& r : kRows) {
        EXPECT_EQ(r.after.m_fVelocity, r.before.m_fVelocity) << r.pWhat;
        EXPECT_EQ(r.after.m_fValue, r.before.m_fValue) << r.pWhat;
        EXPECT_EQ(r.after.m_fTargetValue, r.setUp.m_fTargetValue) << r.pWhat;
        EXPECT_EQ(r.after.m_fElasticity, r.setUp.m_fElasticity) << r.pWhat;
        EXPECT_EQ(r.after.m_fSponginess, r.setUp.m_fSponginess) << r.pWhat;
        EXPECT_EQ(r.after.m_fMaxExtent, r.setUp.m_fMaxExtent) << r.pWhat;
    }
    // the eye stays where the kept values put it, around the car's new place
    EXPECT_NEAR((mode.m_lookAt - mode.m_eye).Length(), distance.m_fValue, 1e-4f);
    EXPECT_EQ(mode.GetDistanceSpring().m_fTargetValue, 8.f);
    // the far set-up's targets then pull the camera out
    for (int i = 0; i < 300; ++i)
        mode.OnAfterPhysicsStep();
    EXPECT_NEAR((mode.m_lookAt - mode.m_eye).Length(), 8.f, 0.05f);

    mode.ResetSprings(false);
    for (const Spring* pSpring : {&mode.GetPitchSpring(), &mode.GetYawSpring(), &mode.GetDistanceSpring()}) {
        EXPECT_EQ(pSpring->m_fValue, pSpring->m_fTargetValue);
        EXPECT_EQ(pSpring->m_fVelocity, 0.f);
    }
}

// The camera button: the manager gives the chase mode the next set-up with its motion kept.
TEST(Va2SpringCameraModeReset, TheCameraButtonKeepsTheMotion)
{
    ChaseWorld world;
    world.AddSetUp("Near", 10.f, 0.f, 5.f)->m_uCameraId = 0;
    Va2SpringCamera* pFar = world.AddSetUp("Far", 20.f, 0.f, 8.f);
    pFar->m_uCameraId = 1;
    world.m_pManager->Start(Context());
    auto* pChase = dynamic_cast<Va2SpringCameraMode*>(world.m_pManager->GetCurrentMode());
    ASSERT_NE(pChase, nullptr);
    world.PlaceCar({0.f, -3.f, 0.f}, 0.f);
    for (int i = 0; i < 3; ++i)
        world.m_pManager->AfterPhysicsStep(Context());
    const Spring distance = pChase->GetDistanceSpring();
    world.m_pManager->NextViewCamera();
    EXPECT_EQ(pChase->GetSpringCamera(), pFar);
    EXPECT_EQ(pChase->GetDistanceSpring().m_fVelocity, distance.m_fVelocity);
    EXPECT_EQ(pChase->GetDistanceSpring().m_fValue, distance.m_fValue);
    EXPECT_EQ(pChase->GetDistanceSpring().m_fTargetValue, 8.f);
}

// The set-up's live setting of 10 degrees gives the chase a pitch target of 0.17453 rad.
TEST(Va2SpringCameraModeSettings, ThePitchTargetComesFromTheLiveSetting)
{
    QorTest::SettingTreeScope tree;
    ChaseWorld world;
    Va2SpringCamera* pSetUp = world.AddSetUp("Chase", 3.f, 0.f, 5.f);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pSetUp->PostObjectInit(desc), 0);
    ASSERT_EQ(pSetUp->Start(Context()), 0);
    Va2SettingMgr& settings = QorTest::SettingTreeScope::Tree();
    settings.SetFloat(settings.GetID("Cameras.SpringCam.Chase.Pitch.TargetValue"), 10.f);
    settings.SetFloat(settings.GetID("Cameras.SpringCam.Chase.Offset.z"), 1.5f);
    Va2SpringCameraMode mode("Chase", world.m_pManager, pSetUp);
    mode.Enter(nullptr);
    EXPECT_NEAR(mode.GetPitchSpring().m_fTargetValue, 0.17453f, 1e-5f);
    EXPECT_NEAR(mode.m_lookAt.z, 1.5f, 1e-5f);
    pSetUp->Stop(Context());
}

// Lenses and up vector each frame: the fields of view go to the engine mode in radians, and the
// up vector eases toward the world's up (all the way on a long frame).
TEST(Va2SpringCameraModeFrame, TheUpVectorEasesBackAndTheLensesFollow)
{
    const struct Case {
        float fFrame; // s
        float fShare; // of the way to (0, 0, 1) covered in the frame
    } kCases[] = {{0.01f, 0.1f}, {0.05f, 0.5f}, {0.5f, 1.f}};
    for (const Case& c : kCases) {
        ChaseWorld world;
        Va2SpringCameraMode mode("Chase", world.m_pManager, world.AddSetUp("Chase", 10.f, 0.f, 5.f));
        mode.Enter(nullptr);
        mode.m_up = {1.f, 0.f, 0.f};
        mode.m_fSecondFovDegrees = 40.f;
        Context().BeginFrame(c.fFrame);
        mode.Update(nullptr, c.fFrame);
        ExpectNear(mode.m_up, {1.f - c.fShare, 0.f, c.fShare}, 1e-4f, "up");
        EXPECT_NEAR(mode.m_fFov, 65.f * kDeg, 1e-5f);
        EXPECT_NEAR(mode.m_fFrontFov, 40.f * kDeg, 1e-5f);
    }
}

// A car drives down the road, turns left a quarter and drives on: the chase camera keeps
// behind it, above it, within its set-up's reach, and keeps looking at it.
TEST(Va2SpringCameraModeChase, TheCameraStaysBehindADrivingCar)
{
    ChaseWorld world;
    world.AddSetUp("Chase", 11.f, 0.f, 6.f);
    world.m_pManager->Start(Context());
    ASSERT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_CHASE);
    QMUCamera& camera = *QMUCamera::GetInstance(0);

    constexpr float kStep = 0.01f;
    constexpr float kSpeed = 20.f; // m/s
    Vector3 position;
    float fHeading = 0.f;
    int iChecked = 0;
    for (int i = 0; i < 700; ++i) {
        const float t = static_cast<float>(i) * kStep;
        if (t >= 2.f && t < 4.f)
            fHeading += (kPi / 2.f) * kStep / 2.f; // a quarter to the left over 2 s
        world.PlaceCar(position, fHeading);
        position = position + world.CarForward() * (kSpeed * kStep);
        world.m_pManager->AfterPhysicsStep(Context());
        camera.Update(kStep);
        if (t < 1.f || (t >= 2.f && t < 5.5f))
            continue; // settling, and turning then settling again
        ++iChecked;
        const Vector3 eye = camera.GetMatrix().translation;
        const Vector3 lookAt = world.CarPosition() + Vector3(0.f, 0.f, 1.f);
        const Vector3 fromCar = eye - lookAt;
        const Vector3 level(fromCar.x, fromCar.y, 0.f);
        EXPECT_LT(level.Normalized().Dot(world.CarForward()), -0.98f) << "behind at " << t;
        EXPECT_GT(fromCar.z, 0.5f) << "above at " << t;
        EXPECT_GT(fromCar.Length(), 6.f - 2.5f - 0.01f) << "at " << t;
        EXPECT_LT(fromCar.Length(), 6.f + 2.5f + 0.01f) << "at " << t;
        // the camera looks along its -Z axis, at the car
        EXPECT_GT((-camera.GetMatrix().zAxis).Dot((lookAt - eye).Normalized()), 0.999f) << "at " << t;
    }
    EXPECT_GT(iChecked, 200);
}
