// The fixed views around the followed car: the eye on its sphere around the car's offset point
// (turning with the car), and a live change of the view's setting seen on the next frame.
#include <gtest/gtest.h>

#include <cmath>

#include "components/ComponentTestFixture.h"
#include "platform/camera/QMUCamera.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ViewCamera.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

constexpr float kPi = 3.14159265f;

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << pWhat;
}

// A car at (10, 20, 0) turned a quarter to the left (its forward -Y now points along +X), the
// manager following it.
class ViewWorld {
public:
    ViewWorld() : m_cameras("Cameras"), m_car("Car")
    {
        QMUCamera::ResetInstances();
        Math::Matrix34 place = Math::Matrix34::FromQuaternion(
            Math::QuaternionRotationAngleAxis(kPi / 2.f, {0.f, 0.f, 1.f}), {10.f, 20.f, 0.f});
        m_car.Get()->SetWorldTransform(place);
        m_pCar = QorTest::AddComponent<Va2Vehicle>(*m_car);
        m_pManager = QorTest::AddComponent<Va2CameraModeMgr>(*m_cameras);
        m_pManager->SetTarget(m_pCar);
    }
    ~ViewWorld()
    {
        m_pManager->Stop(Context());
        QMUCamera::ResetInstances();
    }
    ViewWorld(const ViewWorld&) = delete;
    ViewWorld& operator=(const ViewWorld&) = delete;

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_cameras;
    QorTest::ActorScope m_car;
    Va2Vehicle* m_pCar = nullptr;
    Va2CameraModeMgr* m_pManager = nullptr;
};

} // namespace

// Spherical points: radius x (sin a sin b, -cos a sin b, cos b).
TEST(Va2ViewCameraMode, SphericalPointsStartAlongMinusYAndTurnWithTheAzimuth)
{
    const struct Case {
        Va2ViewCameraMode::Polar polar;
        Vector3 point;
    } kCases[] = {
        {{5.f, 0.f, kPi / 2.f}, {0.f, -5.f, 0.f}},
        {{5.f, kPi / 2.f, kPi / 2.f}, {5.f, 0.f, 0.f}},
        {{2.f, kPi, kPi / 2.f}, {0.f, 2.f, 0.f}},
        {{3.f, 0.f, 0.f}, {0.f, 0.f, 3.f}},
        {{4.f, 0.f, kPi / 4.f}, {0.f, -4.f * std::sqrt(0.5f), 4.f * std::sqrt(0.5f)}},
        {{0.f, 1.f, 1.f}, {0.f, 0.f, 0.f}},
    };
    for (const Case& c : kCases)
        ExpectNear(Va2ViewCameraMode::Spherical(c.polar), c.point, "spherical");
}

// The eye sits on the view's sphere around the car's offset point, in the car's frame; the
// view looks at that point with the car's up.
TEST(Va2ViewCameraMode, TheEyeStandsOnItsSphereInTheCarsFrame)
{
    const struct Case {
        const char* pWhat;
        float fDistance, fYaw, fPitch;
        Vector3 eye;
    } kCases[] = {
        // 5 m along the car's -Y (world +X) at the offset point's height
        {"distance 5, yaw 0, pitch pi/2", 5.f, 0.f, kPi / 2.f, {15.f, 20.f, 1.f}},
        // the car's +X (its left) is world +Y
        {"a quarter round", 5.f, kPi / 2.f, kPi / 2.f, {10.f, 25.f, 1.f}},
        // behind the car (its +Y, world -X) and up
        {"behind and above", 4.f, kPi, kPi / 4.f, {10.f - 4.f * std::sqrt(0.5f), 20.f, 1.f + 4.f * std::sqrt(0.5f)}},
    };
    for (const Case& c : kCases) {
        ViewWorld world;
        Va2ViewCameraMode mode("Rear", world.m_pManager);
        mode.SetView({0.f, 0.f, 1.f}, c.fDistance, c.fYaw, c.fPitch);
        mode.m_targetPolar = {};
        mode.OnAfterPhysicsStep();
        mode.Update(nullptr, 0.f);
        ExpectNear(mode.m_eye, c.eye, c.pWhat);
        ExpectNear(mode.m_lookAt, {10.f, 20.f, 1.f}, c.pWhat);
        ExpectNear(mode.m_up, {0.f, 0.f, 1.f}, c.pWhat);
        ExpectNear(mode.m_matrix.translation, c.eye, c.pWhat);
        ExpectNear(mode.m_matrix.zAxis, (c.eye - Vector3(10.f, 20.f, 1.f)).Normalized(), c.pWhat);
    }
}

// Until the first physics step the view keeps the picture it entered with; without a followed
// car it keeps its last eye.
TEST(Va2ViewCameraMode, NothingMovesBeforeTheFirstStepOrWithoutACar)
{
    ViewWorld world;
    Va2ViewCameraMode mode("Rear", world.m_pManager);
    mode.SetView({0.f, 0.f, 1.f}, 5.f, 0.f, kPi / 2.f);
    const Math::Matrix34 before = mode.m_matrix;
    mode.Update(nullptr, 0.f);
    EXPECT_EQ(mode.m_matrix, before);
    ExpectNear(mode.m_eye, {15.f, 20.f, 1.f}, "eye computed");

    mode.OnAfterPhysicsStep();
    world.m_pManager->SetTarget(nullptr);
    mode.m_eye = {1.f, 2.f, 3.f};
    mode.Update(nullptr, 0.f);
    ExpectNear(mode.m_eye, {1.f, 2.f, 3.f}, "no car");
}

// The view's "%s.Distance" changed in the live settings moves the camera on the next frame.
TEST(Va2ViewCameraMode, ALiveDistanceChangeShowsOnTheNextFrame)
{
    QorTest::SettingTreeScope tree;
    ViewWorld world;
    GameServices::Actor* pRearActor =
        GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Rear"), 0, world.m_cameras.Get());
    auto* pRear = QorTest::AddComponent<Va2ViewCamera>(*pRearActor);
    pRear->SetOffset({0.f, 0.f, 1.f});
    pRear->SetDistance(5.f);
    pRear->SetPitch(kPi / 2.f);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pRear->PostObjectInit(desc), 0);
    ASSERT_EQ(pRear->Start(Context()), 0);
    world.m_pManager->Start(Context());
    world.m_pManager->SetCurrentMode(Va2CameraModeMgr::MODE_REAR);
    ASSERT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_REAR);
    world.m_pManager->AfterPhysicsStep(Context());
    QMUCamera& camera = *QMUCamera::GetInstance(0);
    camera.Update(0.f);
    ExpectNear(camera.GetMatrix().translation, {15.f, 20.f, 1.f}, "before");

    Va2SettingMgr& settings = QorTest::SettingTreeScope::Tree();
    settings.SetFloat(settings.GetID("Cameras.OtherCam.Rear.Distance"), 8.f);
    settings.SetFloat(settings.GetID("Cameras.OtherCam.Rear.Offset.z"), 2.f);
    EXPECT_FLOAT_EQ(pRear->GetDistance(), 8.f);
    camera.Update(0.f);
    ExpectNear(camera.GetMatrix().translation, {18.f, 20.f, 2.f}, "after");

    // once stopped the set-up no longer listens
    EXPECT_EQ(pRear->Stop(Context()), 0);
    settings.SetFloat(settings.GetID("Cameras.OtherCam.Rear.Distance"), 3.f);
    EXPECT_FLOAT_EQ(pRear->GetDistance(), 8.f);
}
