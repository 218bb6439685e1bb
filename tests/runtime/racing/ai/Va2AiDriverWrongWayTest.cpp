// The AI driver's wrong-way watch: the car's nose turned further from its line's direction at
// the aim point than the reverse angle counts time towards the reverse manoeuvre; the angle
// is a live setting and a new value counts from the next frame on.
#include <gtest/gtest.h>

#include <cmath>

#include "components/ComponentTestFixture.h"
#include "platform/engine/GameContext.h"
#include "platform/math/Matrix34.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace QorTest;
using Brenmor::Math::Vector3;

TEST(Va2AiDriverWrongWay, ReverseAngleSettingChangedBetweenFramesCountsFromTheNextFrame)
{
    EditModeScope scope;
    ActorScope road("WrongWayRoad");
    ActorScope car("WrongWayCar");
    ActorScope aiActor("WrongWayAi");
    Va2PathTest::MakePath(*road, Va2PathTest::StraightAlongY(0.f, 0.f, 10.f, 11));
    const Va2FastPath path(*road);
    ASSERT_NE(path.GetSpline(), nullptr);

    // At the origin facing north (a car drives along its local -Y); the line 80 degrees off.
    Brenmor::Math::Matrix34 pose;
    pose.xAxis = {-1.f, 0.f, 0.f};
    pose.yAxis = {0.f, -1.f, 0.f};
    pose.zAxis = {0.f, 0.f, 1.f};
    (*car).SetWorldTransform(pose);
    auto* pVehicle = AddComponent<Va2Vehicle>(*car);
    auto* pController = AddComponent<Va2VirtualController>(*car);
    pController->SetVehicle(pVehicle);
    auto* pSettings = AddComponent<Va2AISettings>(*aiActor);
    Va2AiDriver driver(pSettings, true);
    driver.SetController(pController);
    driver.m_pPath = &path;
    path.Project((*car).GetPos(), driver.m_projection);
    ASSERT_TRUE(driver.m_projection.IsValid());
    const float fOff = 80.f * 3.14159265f / 180.f;
    driver.m_vAimDirection = {std::sin(fOff), std::cos(fOff), 0.f};
    driver.m_iMode = Va2AiDriver::MODE_RACE;
    pSettings->m_fAntiReverseStart = 100.f; // the manoeuvre itself is not wanted here

    struct Frame {
        float fReverseDeg; // the setting for this frame
        float fWrongWay;   // s counted after it (frames of 0.1 s)
    };
    const Frame kFrames[] = {
        {85.f, 0.f},   // 80 degrees off is within 85
        {85.f, 0.f},
        {70.f, 0.1f},  // and beyond 70
        {70.f, 0.2f},
        {85.f, 0.f},   // back within: the count starts again
        {79.f, 0.1f},
        {81.f, 0.f},
    };
    for (const Frame& f : kFrames) {
        pSettings->m_fReverseDot = f.fReverseDeg;
        EditModeScope::Context().BeginFrame(0.1f);
        driver.UpdateTimers();
        EXPECT_NEAR(driver.m_fWrongWayTime, f.fWrongWay, 1e-5f) << "reverse angle " << f.fReverseDeg;
    }
    driver.SetController(nullptr);
}
