// An AI car that has driven to the end of its open line (past the finish, where the stage's
// line runs out) has nothing left to drive: its driver brings it to a stand and holds it, and
// no recovery timer counts for it, so it is never sent back to the road for standing still,
// however long the stage stays loaded. Short of the end, or on a loop, the car standing still
// is jammed and is put back as before.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/engine/GameContext.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace QorTest;

namespace {

// A car that could drive at 50 m/s (well over the big-jam speed) and counts the recovery
// requests its driver makes instead of carrying them out.
class StandingCar : public Va2Vehicle {
public:
    using Va2Vehicle::Va2Vehicle;
    float GetTopSpeed() const override { return 50.f; }
    void RequestReset() override { ++m_iResets; }
    int m_iResets = 0;
};

// The manager's mode choice, as its frame makes it.
class ModeAiMgr : public Va2AiMgr {
public:
    using Va2AiMgr::Va2AiMgr;
    using Va2AiMgr::SelectModes;
};

} // namespace

TEST(Va2AiDriverLineEnd, ACarAtTheEndOfItsLineIsHeldAndNeverSentBackForStandingStill)
{
    struct Case {
        const char* pName;
        float fY;     // m along the 100 m line (north) where the car stands; past 100 is past its end
        bool bLoop;   // the line closes on itself
        bool bAtSeam; // the car's place on a loop put at the seam (distance along = the length)
        bool bPolygonClosed; // the line closed for its polygon distance only, as the AI path set does
        bool bHeld;   // expected: stopped and held, no recovery
    };
    const Case kCases[] = {
        {"at the end", 100.f, false, false, false, true},
        {"5 m past the end", 105.f, false, false, false, true},
        {"just inside the end's margin", 100.f - Va2AiDriver::kLineEndMargin + 0.25f, false, false, false, true},
        {"just short of the margin", 100.f - Va2AiDriver::kLineEndMargin - 0.5f, false, false, false, false},
        {"halfway", 50.f, false, false, false, false},
        {"at the end of a line closed for its polygon only", 100.f, false, false, true, true},
        {"at a loop's seam", 100.f, true, true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        EditModeScope scope;
        ActorScope road("LineEndRoad");
        ActorScope car("LineEndCar");
        ActorScope aiActor("LineEndAi");
        // 11 points 10 m apart: an open line 100 m long (a loop turns back through a bend)
        std::vector<Va2PathTest::ControlPoint> points = Va2PathTest::StraightAlongY(0.f, 0.f, 10.f, 11);
        if (c.bLoop)
            points.push_back({{60.f, 50.f, 0.f}, std::nullopt});
        Va2PathTest::MakePath(*road, points, c.bLoop);
        Va2FastPath path(*road);
        ASSERT_NE(path.GetSpline(), nullptr);
        if (c.bPolygonClosed)
            path.SetClosed(true);
        ASSERT_NEAR(path.GetLength(), c.bLoop ? path.GetLength() : 100.f, 0.5f);

        // facing north along the line (a car drives along its local -Y), standing still
        Brenmor::Math::Matrix34 pose;
        pose.xAxis = {-1.f, 0.f, 0.f};
        pose.yAxis = {0.f, -1.f, 0.f};
        pose.zAxis = {0.f, 0.f, 1.f};
        pose.translation = {0.f, c.fY, 0.f};
        (*car).SetWorldTransform(pose);
        auto* pVehicle = AddComponent<StandingCar>(*car);
        auto* pController = AddComponent<Va2VirtualController>(*car);
        pController->SetVehicle(pVehicle);
        auto* pSettings = AddComponent<Va2AISettings>(*car);
        auto* pAi = AddComponent<ModeAiMgr>(*aiActor);
        pAi->AddVirtualController(*pController);
        ASSERT_EQ(pAi->GetDriverCount(), 1);
        Va2AiDriver& driver = *pAi->GetDriver(0);
        ASSERT_EQ(driver.GetSettings(), pSettings);
        driver.m_pPath = &path;
        path.Project((*car).GetPos(), driver.m_projection);
        ASSERT_TRUE(driver.m_projection.IsValid());
        if (c.bAtSeam)
            driver.m_projection.m_fDistanceAlong = path.GetLength();
        driver.m_vAimDirection = {0.f, 1.f, 0.f};
        driver.m_iMode = Va2AiDriver::MODE_RACE;
        driver.m_iPreviousMode = Va2AiDriver::MODE_RACE;
        EXPECT_EQ(driver.HasRunOutOfLine(), c.bHeld);

        pAi->SelectModes();
        EXPECT_EQ(driver.m_iMode == Va2AiDriver::MODE_STOPPED, c.bHeld) << "mode " << driver.m_iMode;

        // a minute at 10 frames a second: four big-jam periods of standing still
        for (int i = 0; i < 600; ++i) {
            EditModeScope::Context().BeginFrame(0.1f);
            driver.UpdateTimers();
        }
        if (c.bHeld) {
            EXPECT_EQ(pVehicle->m_iResets, 0);
            EXPECT_EQ(driver.m_fBigJamTime, 0.f);
            EXPECT_EQ(driver.m_fAntiJamTimer, 0.f);
            EXPECT_EQ(driver.m_fAntiReverseTimer, 0.f);
        } else {
            EXPECT_GE(pVehicle->m_iResets, 1) << "a car standing still short of its line's end is jammed";
        }
        driver.SetController(nullptr);
    }
}

// A grid bigger than the manager's 32 drivers (more than a level is made for): the cars past
// the 32nd stay without a driver, and the manager's frame chooses the modes of the 32 it has
// without reaching past them.
TEST(Va2AiDriverLineEnd, AGridPastThirtyTwoCarsLeavesTheLastWithoutADriver)
{
    EditModeScope scope;
    constexpr int kCars = Va2AiMgr::kMaxDrivers + 1;
    std::vector<std::unique_ptr<ActorScope>> cars;
    std::vector<Va2VirtualController*> controllers;
    for (int i = 0; i < kCars; ++i) {
        cars.push_back(std::make_unique<ActorScope>(("GridCar" + std::to_string(i)).c_str()));
        Brenmor::Math::Matrix34 pose;
        pose.translation = {0.f, 10.f * static_cast<float>(i), 0.f};
        (**cars.back()).SetWorldTransform(pose);
        auto* pVehicle = AddComponent<StandingCar>(**cars.back());
        auto* pController = AddComponent<Va2VirtualController>(**cars.back());
        pController->SetVehicle(pVehicle);
        controllers.push_back(pController);
    }
    ActorScope aiActor("GridAi");
    auto* pAi = AddComponent<ModeAiMgr>(*aiActor);
    for (Va2VirtualController* pController : controllers)
        pAi->AddVirtualController(*pController);
    ASSERT_EQ(pAi->GetDriverCount(), 32);
    EXPECT_EQ(pAi->GetDriver(32), nullptr);
    EXPECT_EQ(pAi->GetDriver(31)->GetVehicle(), controllers[31]->GetVehicle());
    pAi->SelectModes();
    for (int i = 0; i < 32; ++i)
        pAi->GetDriver(i)->SetController(nullptr);
}
