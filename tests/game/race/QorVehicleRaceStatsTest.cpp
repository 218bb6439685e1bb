// The game's wrong-way test on a built car: a car is flagged only when it points back down
// the course by more than 3/4 pi and either stands still or also travels against the
// course. A car spinning or reversing down the road is not wrong way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/ComponentTestFixture.h"
#include "game/race/QorVehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

constexpr float kPi = 3.14159265f;

// A horizontal unit direction at an angle (degrees) from the built car's heading (world -Y).
Math::Vector3 FromHeading(float fDegrees)
{
    const float r = fDegrees * kPi / 180.f;
    return {std::sin(r), -std::cos(r), 0.f};
}

class QorVehicleRaceStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pCar = std::make_unique<Va2Test::BuiltCar>("WrongWayCar");
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        m_pStats = m_pCar->AddToCar<QorVehicleRaceStats>();
        ASSERT_EQ(m_pCar->Start(), 0);
        m_pVehicle->m_pVehicleSDK = m_pCar->m_pSDK;
        GameServices::CreationDesc desc;
        ASSERT_EQ(m_pStats->PostObjectInit(desc), 0);
        ASSERT_EQ(m_pStats->GetVehicle(), m_pVehicle);
    }

    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    Va2Vehicle* m_pVehicle = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
};

} // namespace

TEST_F(QorVehicleRaceStatsTest, TheGameFlagsACarReversedBeyondThreeQuartersOfPi)
{
    EXPECT_NEAR(m_pStats->m_fReverseAngle, 3.f * kPi / 4.f, 1e-4f);
}

TEST_F(QorVehicleRaceStatsTest, WrongWayOnlyWhenPointingBackAndStillOrMovingAgainstTheCourse)
{
    struct Case {
        const char* pWhat;
        float fCourseDeg;   // the course's direction from the car's heading
        float fMotionDeg;   // the car's motion from its heading
        float fSpeed;       // m/s
        bool bWrongWay;
    };
    const Case cases[] = {
        {"driving down the course", 0.f, 0.f, 20.f, false},
        {"turned 120 degrees across the road, driving on", 120.f, 0.f, 20.f, false},
        {"parked backwards", 180.f, 0.f, 0.f, true},
        {"driving back up the course", 180.f, 0.f, 20.f, true},
        {"reversing down the course", 180.f, 180.f, 20.f, false},
        {"spinning, still sliding down the course", 160.f, 160.f, 15.f, false},
        {"pointing back, moving 120 degrees off the course", 150.f, 30.f, 15.f, false},
        {"pointing back, moving 150 degrees off the course", 150.f, 0.f, 15.f, true},
        // the car's heading against the course: flagged only past 135 degrees
        {"parked 134 degrees off the course", 134.f, 0.f, 0.f, false},
        {"parked 136 degrees off the course", 136.f, 0.f, 0.f, true},
        // its motion against the course: past 135 degrees too
        {"pointing back, moving 134 degrees off the course", 180.f, 46.f, 15.f, false},
        {"pointing back, moving 136 degrees off the course", 180.f, 44.f, 15.f, true},
        // below 0.01 km/h the car counts as parked, whichever way it creeps
        {"pointing back, creeping down the course at 0.009 km/h", 180.f, 180.f, 0.009f / 3.6f, true},
        {"pointing back, reversing down the course at 0.011 km/h", 180.f, 180.f, 0.011f / 3.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_pStats->m_projection.m_vDirection = FromHeading(c.fCourseDeg);
        m_pCar->Chassis()->SetLinearVelocity(FromHeading(c.fMotionDeg) * c.fSpeed);
        m_pStats->m_bWrongWay = !c.bWrongWay;
        m_pStats->UpdateWrongWay();
        EXPECT_EQ(m_pStats->IsWrongWay(), c.bWrongWay);
    }
}
