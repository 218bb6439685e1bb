// Trackside cameras: where a camera stands along the stage's racing line and the stretch it
// covers, the editor turning it toward the line, and the follow mode that films from it.
#include <gtest/gtest.h>

#include <cmath>

#include "components/ComponentTestFixture.h"
#include "platform/camera/QMUCamera.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ScenaricCamera.h"
#include "runtime/racing/camera/Va2ScenaricFollowCameraMode.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

// The editor's view is only passed along (the engine declares no contents for it yet).
const GameServices::ViewContext& NoView()
{
    static const char s_view = 0;
    return *reinterpret_cast<const GameServices::ViewContext*>(&s_view);
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float fTolerance, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, fTolerance) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, fTolerance) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, fTolerance) << pWhat;
}

// A stage route of one straight 1 km section along +Y from the origin, started unless asked.
class StraightStage {
public:
    explicit StraightStage(bool bStart = true) : m_route("Route")
    {
        GameServices::Actor* pSection =
            GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("RouteA"), 0, m_route.Get());
        Va2PathTest::MakePath(*pSection, Va2PathTest::StraightAlongY(0.f, 0.f, 50.f, 21));
        QorTest::AddComponent<Va2MultiPathSection>(*pSection);
        m_pRoute = QorTest::AddComponent<Va2MultiPath>(*m_route);
        m_pRoute->m_firstSection.SetEntityName(StringId("RouteA"));
        if (bStart) {
            EXPECT_EQ(m_pRoute->Start(Context()), 0);
        }
    }
    ~StraightStage() { m_pRoute->Stop(Context()); }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_route;
    Va2MultiPath* m_pRoute = nullptr;
};

} // namespace

// A camera beside the line 300 m down the stage with a trigger range of 50 m covers 250 m to
// 350 m of the line.
TEST(Va2ScenaricCamera, StartPlacesTheCameraAndItsRangeOnTheLine)
{
    const struct Case {
        const char* pWhat;
        Vector3 place;
        float fRange;
        float fAlong;
        Vector3 start, end;
    } kCases[] = {
        {"300 m down, range 50", {12.f, 300.f, 4.f}, 50.f, 300.f, {0.f, 250.f, 0.f}, {0.f, 350.f, 0.f}},
        {"no range", {-8.f, 420.f, 0.f}, 0.f, 420.f, {0.f, 420.f, 0.f}, {0.f, 420.f, 0.f}},
        {"near the start: the range stops at the line's start", {5.f, 20.f, 0.f}, 50.f, 20.f, {0.f, 0.f, 0.f},
         {0.f, 70.f, 0.f}},
    };
    for (const Case& c : kCases) {
        StraightStage stage;
        QorTest::ActorScope actor("TV");
        actor.Get()->SetPos(c.place);
        auto* pCamera = QorTest::AddComponent<Va2ScenaricCamera>(*actor);
        pCamera->m_fTriggerRange = c.fRange;
        EXPECT_EQ(pCamera->Start(Context()), 0) << c.pWhat;
        EXPECT_NEAR(pCamera->GetDistanceAlong(), c.fAlong, 0.01f) << c.pWhat;
        ExpectNear(pCamera->GetRangeStart(), c.start, 0.01f, c.pWhat);
        ExpectNear(pCamera->GetRangeEnd(), c.end, 0.01f, c.pWhat);
    }
}

// Without a route (or with its only route out of the stage) the camera keeps distance 0 and
// empty range points, and the editor's gizmo reports the failure.
TEST(Va2ScenaricCamera, WithoutARouteNothingIsPlaced)
{
    for (const uint32_t uRouteFlags : {0x10u, 0x20u}) {
        StraightStage stage;
        stage.m_route.Get()->AddFlags(uRouteFlags);
        QorTest::ActorScope actor("TV");
        actor.Get()->SetPos({12.f, 300.f, 4.f});
        actor.Get()->AddFlags(0x1);
        auto* pCamera = QorTest::AddComponent<Va2ScenaricCamera>(*actor);
        pCamera->m_fTriggerRange = 50.f;
        EXPECT_EQ(pCamera->Start(Context()), 0);
        EXPECT_EQ(pCamera->GetDistanceAlong(), 0.f);
        EXPECT_EQ(pCamera->GetRangeStart(), Vector3());
        EXPECT_EQ(pCamera->GetRangeEnd(), Vector3());
        EXPECT_EQ(pCamera->DrawGizmo(NoView()), 0x10000);
    }
}

// A camera that starts before the route has built its sections finds its place on the first
// frame, once; without a route at all it waits for nothing.
TEST(Va2ScenaricCamera, ARouteBuiltAfterTheCameraPlacesItOnTheFirstFrame)
{
    StraightStage stage(false);
    QorTest::ActorScope actor("TV");
    actor.Get()->SetPos({12.f, 300.f, 4.f});
    auto* pCamera = QorTest::AddComponent<Va2ScenaricCamera>(*actor);
    pCamera->m_fTriggerRange = 50.f;
    EXPECT_EQ(pCamera->Start(Context()), 0);
    EXPECT_EQ(pCamera->GetDistanceAlong(), 0.f);
    EXPECT_TRUE(pCamera->IsCallbackRegistered(GameServices::CALLBACK_MANAGE));
    ASSERT_EQ(stage.m_pRoute->Start(Context()), 0);
    EXPECT_EQ(pCamera->Manage(Context()), 0);
    EXPECT_NEAR(pCamera->GetDistanceAlong(), 300.f, 0.01f);
    ExpectNear(pCamera->GetRangeEnd(), {0.f, 350.f, 0.f}, 0.01f, "end");
    EXPECT_FALSE(pCamera->IsCallbackRegistered(GameServices::CALLBACK_MANAGE)) << "placed once";

    QorTest::ActorScope lone("LoneTV");
    auto* pLone = QorTest::AddComponent<Va2ScenaricCamera>(*lone);
    stage.m_route.Get()->AddFlags(0x10);
    pLone->Start(Context());
    EXPECT_FALSE(pLone->IsCallbackRegistered(GameServices::CALLBACK_MANAGE));
}

// In the editor a shown camera is turned to look at its point on the line and measures its
// range again from where it was moved; a camera the editor does not show is left alone.
TEST(Va2ScenaricCamera, TheGizmoTurnsTheCameraTowardTheLine)
{
    for (const bool bShown : {true, false}) {
        StraightStage stage;
        QorTest::ActorScope actor("TV");
        actor.Get()->SetPos({12.f, 300.f, 0.f});
        if (bShown)
            actor.Get()->AddFlags(0x1);
        auto* pCamera = QorTest::AddComponent<Va2ScenaricCamera>(*actor);
        pCamera->m_fTriggerRange = 40.f;
        pCamera->Start(Context());
        actor.Get()->SetPos({12.f, 500.f, 0.f});
        EXPECT_EQ(pCamera->DrawGizmo(NoView()), 0);
        if (!bShown) {
            EXPECT_NEAR(pCamera->GetDistanceAlong(), 300.f, 0.01f);
            EXPECT_EQ(actor.Get()->GetWorldTransform().zAxis, Vector3(0.f, 0.f, 1.f));
            continue;
        }
        EXPECT_NEAR(pCamera->GetDistanceAlong(), 500.f, 0.01f);
        ExpectNear(pCamera->GetRangeStart(), {0.f, 460.f, 0.f}, 0.01f, "start");
        ExpectNear(pCamera->GetRangeEnd(), {0.f, 540.f, 0.f}, 0.01f, "end");
        // looking along its -Z axis at the line, 12 m toward -X
        const Math::Matrix34 place = actor.Get()->GetWorldTransform();
        ExpectNear(place.zAxis, {1.f, 0.f, 0.f}, 1e-5f, "looks at the line");
        ExpectNear(place.translation, {12.f, 500.f, 0.f}, 1e-4f, "stays in place");
    }
}

namespace {

// The follow mode with a car and a trackside camera at (0, 100, 5) turned to face +X
// (its -Y axis along +X).
class FollowWorld {
public:
    FollowWorld() : m_cameras("Cameras"), m_car("Car"), m_tv("TV")
    {
        QMUCamera::ResetInstances();
        m_car.Get()->SetPos({30.f, 120.f, 0.f});
        m_pManager = QorTest::AddComponent<Va2CameraModeMgr>(*m_cameras);
        m_pManager->SetTarget(QorTest::AddComponent<Va2Vehicle>(*m_car));
        m_tv.Get()->SetWorldTransform(Math::Matrix34::FromQuaternion(
            Math::QuaternionRotationAngleAxis(1.5707964f, {0.f, 0.f, 1.f}), {0.f, 100.f, 5.f}));
        m_pCamera = QorTest::AddComponent<Va2ScenaricCamera>(*m_tv);
    }
    ~FollowWorld() { QMUCamera::ResetInstances(); }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_cameras;
    QorTest::ActorScope m_car;
    QorTest::ActorScope m_tv;
    Va2CameraModeMgr* m_pManager = nullptr;
    Va2ScenaricCamera* m_pCamera = nullptr;
};

} // namespace

// From its trackside camera the follow mode films the car, or with "Follow Target" off looks
// along the camera's own -Y axis and ignores the car; it needs no physics step to start.
TEST(Va2ScenaricFollowCameraMode, FilmsTheCarOrLooksAlongTheCamera)
{
    for (const bool bFollow : {true, false}) {
        FollowWorld world;
        world.m_pCamera->m_bFollowTarget = bFollow;
        Va2ScenaricFollowCameraMode mode("ScenaricFollow", world.m_pManager);
        mode.SetScenaricCamera(world.m_pCamera);
        mode.Update(nullptr, 0.f);
        const Vector3 eye(0.f, 100.f, 5.f);
        ExpectNear(mode.m_matrix.translation, eye, 1e-4f, "eye");
        const Vector3 expected = bFollow ? (Vector3(30.f, 120.f, 0.f) - eye).Normalized() : Vector3(1.f, 0.f, 0.f);
        ExpectNear(-mode.m_matrix.zAxis, expected, 1e-4f, bFollow ? "at the car" : "along -Y");
        EXPECT_EQ(mode.m_up, Vector3(0.f, 0.f, 1.f));
        // moving the car changes the picture only when it is followed
        world.m_car.Get()->SetPos({30.f, 80.f, 0.f});
        mode.Update(nullptr, 0.f);
        const Vector3 moved = bFollow ? (Vector3(30.f, 80.f, 0.f) - eye).Normalized() : Vector3(1.f, 0.f, 0.f);
        ExpectNear(-mode.m_matrix.zAxis, moved, 1e-4f, "after the car moved");
    }
}

// Without a camera or without a car the picture stays; leaving the mode forgets the camera.
TEST(Va2ScenaricFollowCameraMode, KeepsStillWithoutCameraOrCarAndForgetsTheCameraOnExit)
{
    FollowWorld world;
    Va2ScenaricFollowCameraMode mode("ScenaricFollow", world.m_pManager);
    const Math::Matrix34 before = mode.m_matrix;
    mode.Update(nullptr, 0.f);
    EXPECT_EQ(mode.m_matrix, before);
    mode.SetScenaricCamera(world.m_pCamera);
    world.m_pManager->SetTarget(nullptr);
    mode.Update(nullptr, 0.f);
    EXPECT_EQ(mode.m_matrix, before);

    QMUCamera& camera = *QMUCamera::GetInstance(0);
    ASSERT_EQ(camera.AddMode(&mode), 0);
    ASSERT_EQ(camera.EnterMode(&mode), 0);
    EXPECT_EQ(mode.GetScenaricCamera(), world.m_pCamera);
    camera.ExitMode(&mode);
    EXPECT_EQ(mode.GetScenaricCamera(), nullptr);
    camera.RemoveMode(&mode);
}
