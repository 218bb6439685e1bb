// A replayed car carries the chase mode's car-mounted view along: each replayed step puts
// the view on the pose just replayed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/camera/QorCameraModeMgr.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorSpringCameraMode.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleReplayElement.h"
#include "platform/camera/QMUCamera.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/memory/LinearAllocator.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "support/ReplayManager.h"

namespace {

using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

// Records one step at a far pose, moves the car away and replays that step. The chase mode's view
// matrix must then match the recorded pose, which shows that the replay passes the pose on to the
// camera without a camera update in between.
TEST(QorVehicleReplayCarView, ReplayedStepsMoveTheMountedViewWithTheCar)
{
    // Cameras and the fade are shared by the whole process, so they are cleared here and again at
    // the end.
    QMUCamera::ResetInstances();
    QMUFadeToColor::Reset();
    Va2Test::BuiltCar car("ReplayViewCar");
    car.AddToCar<Va2VehicleRaceStats>();
    QorVehicle* pVehicle = car.AddToCar<QorVehicle>();
    QorHumanController* pController = car.AddToCar<QorHumanController>();
    QorGameCameraViews* pViews = car.AddToCar<QorGameCameraViews>();
    ASSERT_EQ(0, car.Start());
    Brenmor::GameServices::CreationDesc desc;
    ASSERT_EQ(0, pVehicle->PostObjectInit(desc));
    pController->m_pCameraViews = pViews;
    pViews->m_views.assign(1, QorGameCameraViews::View());
    pViews->m_views[0].view = QorGameCameraViewId(QorGameCameraViewId::Bumper);
    // Local offsets in the car's frame, where -Y is forward: the eye is 2.2 m ahead of the origin
    // and its target is 20 m ahead at the same height, so the view looks level.
    pViews->m_views[0].positionOffset = {0.f, -2.2f, 0.5f};
    pViews->m_views[0].targetOffset = {0.f, -20.f, 0.5f};
    pViews->m_iCurrentView = 0;

    QorTest::ActorScope cameras("Cameras");
    QorTest::ActorScope setUpActor("Spring", cameras.Get());
    QorTest::AddComponent<Va2SpringCamera>(*setUpActor)->SetDistanceTargetValue(5.f);
    auto* pModes = QorTest::AddComponent<QorCameraModeMgr>(*cameras);
    // The camera finds its car by the name of the actor, so the name is set before the manager
    // starts.
    pModes->m_target.SetEntityName(car.m_pCar->GetName());
    ASSERT_EQ(0, pModes->Start(QorTest::EditModeScope::Context()));
    auto* pChase = dynamic_cast<QorSpringCameraMode*>(pModes->GetCurrentMode());
    ASSERT_NE(pChase, nullptr);

    Brenmor::StrongPtr<QorReplayManager> pReplay = TestSupport::CreateReplayManager();
    ASSERT_NE(pReplay.Get(), nullptr);
    // Backs the pool from which the element takes its track, so it must stay alive until the
    // element is stopped.
    std::vector<uint8_t> buffer(64 * 1024);
    Brenmor::Memory::LinearAllocator pool{buffer.data(), static_cast<uint32_t>(buffer.size())};
    QorVehicleReplayElement& element = pVehicle->GetReplayElement();
    ASSERT_EQ(element.Start(), 0);
    element.ReserveStorage(&pool, 16);
    element.ClearTracks();
    // recorded far from where the car stands now, turned a quarter round
    const Quaternion turned = Quaternion::FromAngleAxis(1.5707964f, {0.f, 0.f, 1.f});
    car.Chassis()->SetGlobalPose(turned, {40.f, 2.f, 1.f});
    element.RecordPhysicsStep(0.f);
    // Back near the origin and unturned, so a view left on the car's present pose would fail the
    // checks.
    car.Chassis()->SetGlobalPose(Quaternion(), {0.f, 0.f, 1.f});

    element.OnStartReplay();
    element.ReplayPhysicsStep(0.f, 10.f);
    // the bumper camera 2.2 m ahead of the replayed chassis: ahead is -Y turned to +X
    const Vector3 place = pChase->m_carViewMatrix.translation;
    // The quarter turn carries the offset (0, -2.2) to (2.2, 0), which gives x = 42.2 and leaves y
    // at 2.
    EXPECT_NEAR(place.x, 40.f + 2.2f, 1e-3f);
    EXPECT_NEAR(place.y, 2.f, 1e-3f);
    // The view matrix looks along its own -Z, hence the sign.
    const Vector3 look = pChase->m_carViewMatrix.zAxis * -1.f;
    EXPECT_NEAR(look.x, 1.f, 1e-3f) << "looking where the replayed car points";

    // The element is stopped while the replay manager can still be reached; the pointer to that
    // manager is cleared after it, so that later tests do not find this one.
    element.Stop();
    pModes->Stop(QorTest::EditModeScope::Context());
    QorReplayManager::s_pSingletonInstance = nullptr;
    QMUFadeToColor::Reset();
    QMUCamera::ResetInstances();
}

} // namespace
