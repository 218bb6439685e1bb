// Scenario tests of the vehicle layer: a 1200 kg sample car on the test stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

namespace {

constexpr float kDeg = 3.14159265f / 180.f;

// Settles a car dropped a little above its ride height.
void Settle(TestStage& stage, TestCar& car, int iSteps = 200) { StepCar(stage, car, iSteps); }

// Starts a car rolling straight ahead at speed (m/s) with wheels turning to match.
void Launch(TestCar& car, float speed)
{
    const Math::Vector3 fwd = car.chassis->GetGlobalPose().yAxis * -1.f;
    car.chassis->SetLinearVelocity(fwd * speed);
    // Wheel speed times radius equals the road speed, so the tyres start without longitudinal
    // slip; at 27.8 m/s that is 79.4 rad/s. Wheels left at rest would act as locked ones in the
    // first step.
    for (uint32_t i = 0; i < kWheelCount; ++i)
        car.vehicle->mWheelsDynData.setWheelRotationSpeed(i, speed / kWheelRadius);
}

// Covers the pose, the velocities, the engine and each wheel's results, so a NaN is caught in the
// step where it first appears and not only once it has reached the chassis.
bool AllFinite(const TestCar& car)
{
    const Math::Matrix34 p = car.chassis->GetGlobalPose();
    bool ok = p.translation.IsValid() && p.xAxis.IsValid() && p.yAxis.IsValid() && p.zAxis.IsValid() &&
              car.chassis->GetLinearVelocity().IsValid() && car.chassis->GetAngularVelocity().IsValid() &&
              std::isfinite(car.vehicle->mDriveDynData.mEnginespeed);
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        const PxWheelQueryResult& w = car.wheels[i];
        ok = ok && std::isfinite(car.vehicle->mWheelsDynData.mWheelSpeeds[i]) && std::isfinite(w.suspJounce) &&
             std::isfinite(w.suspJounceSpeed) && std::isfinite(w.suspSpringForce) && std::isfinite(w.longitudinalSlip) &&
             std::isfinite(w.lateralSlip) && w.tireContactPoint.IsValid() && w.tireContactNormal.IsValid();
    }
    return ok;
}

// Stopping distance (m) from speed with full brakes on the strip at x.
float StoppingDistance(float x, float speed)
{
    // A fresh stage for each call, so the tarmac and gravel runs share no state.
    TestStage stage;
    TestCar car(stage, {x, 0.f, kRideHeight});
    Settle(stage, car, 50);
    Launch(car, speed);
    const float y0 = car.Position().y;
    // The clutch is released as well, so the engine neither drives nor drags the wheels and the
    // brakes alone decide the distance.
    car.SetInputs(0.f, 1.f, 0.f, 0.f, 1.f);
    // Gives up after 30 simulated seconds; the check after the loop then reports a car that is
    // still moving.
    for (int i = 0; i < 3000 && car.chassis->GetLinearVelocity().Length() > 0.05f; ++i)
        StepCar(stage, car);
    EXPECT_LT(car.chassis->GetLinearVelocity().Length(), 0.05f);
    // The car drives towards -Y, so the start minus the end is positive.
    return y0 - car.Position().y;
}

} // namespace

// Checks the split by its balance and not by fixed values: four wheels have only three conditions
// to meet (sum, and moments about X and Y), so an uneven case has more than one valid answer.
TEST(VehicleSprungMassTest, CarriesTheMassAboutTheCentre)
{
    const Math::Vector3 wheels[4] = {{0.8f, -1.3f, 0.f}, {-0.8f, -1.3f, 0.f}, {0.8f, 1.3f, 0.f}, {-0.8f, 1.3f, 0.f}};
    struct Case {
        Math::Vector3 cm;
    };
    // In the second case the centre lies 0.4 m forward, so the front pair has to carry 1200 * 1.7
    // / 2.6 = 785 kg and the rear pair 415 kg. The height of 0.3 must not matter, as gravity acts
    // along Z.
    for (const Case& c : {Case{{0.f, 0.f, 0.f}}, Case{{0.f, -0.4f, 0.3f}}, Case{{0.2f, 0.3f, 0.f}}}) {
        float m[4];
        PxVehicleComputeSprungMasses(4, wheels, c.cm, 1200.f, 2, m);
        float sum = 0.f, mx = 0.f, my = 0.f;
        for (int i = 0; i < 4; ++i) {
            sum += m[i];
            // Moments about the centre of mass have to cancel, or the springs would pitch or roll
            // a car at rest.
            mx += m[i] * (wheels[i].x - c.cm.x);
            my += m[i] * (wheels[i].y - c.cm.y);
        }
        EXPECT_NEAR(sum, 1200.f, 0.01f);
        EXPECT_NEAR(mx, 0.f, 0.01f);
        EXPECT_NEAR(my, 0.f, 0.01f);
    }
    float m[4];
    PxVehicleComputeSprungMasses(4, wheels, {0.f, 0.f, 0.f}, 1200.f, 2, m);
    for (float f : m)
        EXPECT_NEAR(f, 300.f, 1e-3f);
    // points on a line give no unique split: shared equally, never NaN
    const Math::Vector3 line[2] = {{0.f, -1.f, 0.f}, {0.f, -1.f, 0.f}};
    // Only the first two entries of m are written, one for each point.
    PxVehicleComputeSprungMasses(2, line, {}, 100.f, 2, m);
    EXPECT_FLOAT_EQ(m[0], 50.f);
    // A mass that is not a number yields zero shares, so it cannot spread into the suspension.
    PxVehicleComputeSprungMasses(2, line, {}, NAN, 2, m);
    EXPECT_FLOAT_EQ(m[0], 0.f);
}

TEST(VehicleFrictionPairsTest, SurfacesByMaterialWithCatchAll)
{
    // The manager is shared beyond this test, so the names carry a prefix of their own to keep
    // clear of the stage's materials.
    auto* pManager = Physics::GetPhysicalMaterialManager();
    const Physics::PhysicalMaterial* a = pManager->GetOrCreate("PairsTest_A");
    const Physics::PhysicalMaterial* b = pManager->GetOrCreate("PairsTest_B");
    const Physics::PhysicalMaterial* other = pManager->GetOrCreate("PairsTest_Other");
    auto* pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(2, 2);
    const Physics::PhysicalMaterial* mats[2] = {a, b};
    const uint32_t types[2] = {0, 1};
    pairs->setup(2, 2, mats, types);
    pairs->setTypePairFriction(1, 1, 0.4f);
    pairs->setTypePairFriction(5, 0, 9.f); // out of range: ignored
    EXPECT_EQ(pairs->getSurfaceType(a), 0);
    EXPECT_EQ(pairs->getSurfaceType(b), 1);
    // Without a catch-all entry an unlisted material has no surface type, which is reported as -1.
    EXPECT_EQ(pairs->getSurfaceType(other), -1);
    EXPECT_FLOAT_EQ(pairs->getTypePairFriction(1, 1), 0.4f);
    // A pair that was not set reads as 1, and so does surface -1 below, so unknown ground neither
    // adds nor removes grip.
    EXPECT_FLOAT_EQ(pairs->getTypePairFriction(0, 1), 1.f);
    EXPECT_FLOAT_EQ(pairs->getTypePairFriction(-1, 0), 1.f);
    // a surface without material catches the rest
    const Physics::PhysicalMaterial* catchAll[2] = {a, nullptr};
    // A second setup on the same table replaces the material list: b is no longer in it, and type
    // 1 now belongs to the null entry.
    pairs->setup(2, 2, catchAll, types);
    EXPECT_EQ(pairs->getSurfaceType(other), 1);
    EXPECT_EQ(pairs->getSurfaceType(nullptr), 1);
    pairs->release();
}

TEST(VehicleScenarioTest, AtRestOnFlatGroundStaysWithinOneCentimetre)
{
    // The car drops 5 cm and gets two seconds to settle; the drift is then measured over ten
    // seconds from the settled position, so the drop itself does not count.
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight + 0.05f});
    Settle(stage, car);
    const Math::Vector3 start = car.Position();
    StepCar(stage, car, 1000);
    EXPECT_LT((car.Position() - start).Length(), 0.01f);
    for (const PxWheelQueryResult& w : car.wheels) {
        EXPECT_FALSE(w.isInAir);
        EXPECT_EQ(w.tireSurfaceType, 0) << "tarmac";
        EXPECT_FLOAT_EQ(w.tireFriction, TestStage::kTarmacFriction);
        EXPECT_GT(w.tireContactNormal.z, 0.99f);
        EXPECT_NEAR(w.tireContactPoint.z, 0.f, 1e-3f);
    }
}

TEST(VehicleScenarioTest, SagAtRestMatchesMassAndSpringRate)
{
    // Springs sized for 1200 kg hold it at jounce 0; 120 kg more sink each spring by its
    // share of the extra weight divided by the spring rate.
    struct Case {
        float bodyMass;
    };
    // At 1.1 times the mass a front spring sinks 32.3 kg * 9.81 / 35000 = 9.1 mm and a rear one
    // 7.8 mm, a mean of 8.4 mm.
    for (const Case& c : {Case{kCarMass}, Case{kCarMass * 1.1f}}) {
        TestStage stage;
        TestCar car(stage, {0.f, 0.f, kRideHeight + 0.02f}, Math::Quaternion(), c.bodyMass);
        Settle(stage, car, 400);
        const float g = 9.81f;
        float expectedMean = 0.f, jounceMean = 0.f;
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            // This share comes from the 1200 kg the suspension was sized for; the real body mass
            // enters only through the ratio in the next lines.
            const float sprung = car.vehicle->mWheelsSimData.getSuspensionData(i).mSprungMass;
            const float expected = sprung * (c.bodyMass / kCarMass - 1.f) * g / kSpring;
            EXPECT_NEAR(car.wheels[i].suspJounce, expected, 0.002f) << "wheel " << i << " mass " << c.bodyMass;
            // The spring carries its share of the actual weight: 3486 N at the front for the
            // heavier body, give or take 3 % of the nominal 3169 N.
            EXPECT_NEAR(car.wheels[i].suspSpringForce, sprung * c.bodyMass / kCarMass * g, 0.03f * sprung * g);
            expectedMean += expected * 0.25f;
            jounceMean += car.wheels[i].suspJounce * 0.25f;
        }
        // the body sits lower by the same amount
        EXPECT_NEAR(car.Position().z, kRideHeight - jounceMean, 0.002f);
        // The mean is held tighter than the single wheels, as a small pitch raises one axle by
        // what it lowers the other.
        EXPECT_NEAR(jounceMean, expectedMean, 0.001f);
    }
}

TEST(VehicleScenarioTest, FullThrottleClimbsThroughTheGearsToTheGearedTopSpeed)
{
    TestStage stage;
    // Starts near the +Y end, because 45 s at no more than 52.5 m/s can cover over 2 km towards
    // -Y.
    TestCar car(stage, {0.f, 50.f, kRideHeight});
    Settle(stage, car, 50);
    car.SetInputs(1.f, 0.f, 0.f, 0.f);
    std::vector<uint32_t> gears;
    float best = 0.f;
    for (int i = 0; i < 4500; ++i) {
        StepCar(stage, car);
        const uint32_t g = car.vehicle->mDriveDynData.getCurrentGear();
        // Records changes only. A drop back into neutral or a lower gear between two steps would
        // add an entry and break the comparison below.
        if (gears.empty() || gears.back() != g)
            gears.push_back(g);
        best = std::max(best, car.vehicle->computeForwardSpeed());
    }
    const std::vector<uint32_t> expected = {eNEUTRAL, eFIRST, eSECOND, eTHIRD, 5u, 6u};
    EXPECT_EQ(gears, expected) << "up through every gear, never down";
    // Power is ample without aerodynamic drag: the rev limiter in top gear sets the top
    // speed. Allowed: 2 % for clutch and tyre slip.
    const float geared = car.GearedTopSpeed();
    // Pins the gearing itself: 600 rad/s divided by a total ratio of 4, times the 0.35 m radius.
    // The checks on best would otherwise follow a changed gearbox without notice.
    EXPECT_NEAR(geared, 52.5f, 1e-3f);
    EXPECT_NEAR(best, geared, 0.02f * geared);
    // Upwards only half a percent is allowed, about 52.8 m/s, since the limiter must stop the
    // engine from pushing past the geared speed.
    EXPECT_LE(best, geared * 1.005f);
    EXPECT_NEAR(car.vehicle->mDriveDynData.getEngineRotationSpeed(), 600.f, 12.f);
}

TEST(VehicleScenarioTest, BrakingFromHundredStopsLongerOnGravel)
{
    const float v = 100.f / 3.6f;
    // x chooses the surface: the strip around 0 is tarmac, and beyond the edge at x 50 lies
    // gravel.
    const float tarmac = StoppingDistance(0.f, v);
    const float gravel = StoppingDistance(100.f, v);
    // v^2 / (2 mu g) with locked wheels: 39 m at mu 1.0, 66 m at mu 0.6.
    EXPECT_GT(tarmac, 30.f);
    EXPECT_LT(tarmac, 50.f);
    // Friction alone gives a ratio of 1 / 0.6 = 1.67; 1.4 leaves room for the time before the
    // wheels lock.
    EXPECT_GT(gravel, tarmac * 1.4f);
    EXPECT_LT(gravel, 85.f);
}

TEST(VehicleScenarioTest, LockedWheelUnderBrakingShowsSlip)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    Settle(stage, car, 50);
    Launch(car, 20.f);
    car.SetInputs(0.f, 1.f, 0.f, 0.f, 1.f);
    StepCar(stage, car, 50);
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        // Exactly zero: the brake has to hold the wheel still, without letting it creep or swing
        // about zero.
        EXPECT_FLOAT_EQ(car.vehicle->mWheelsDynData.getWheelRotationSpeed(i), 0.f) << "locked " << i;
        // A wheel at rest on a moving car has slip (0 - v) / v = -1.
        EXPECT_LT(car.wheels[i].longitudinalSlip, -0.9f) << i;
    }
    // Half a second at about 1 g takes some 5 m/s off the 20, so the car is still sliding when the
    // slip is read.
    EXPECT_GT(car.vehicle->computeForwardSpeed(), 10.f);
}

TEST(VehicleScenarioTest, HandbrakeHoldsOnTheSlope)
{
    TestStage stage;
    // facing uphill (-Y) on the 10 degree slope, pitched to match it
    const Math::Quaternion pitch = Math::Quaternion::FromAngleAxis(-10.f * kDeg, {1.f, 0.f, 0.f});
    // Height of the slope 50 m up from its foot at y 0, about 8.8 m.
    const float ground = 50.f * std::tan(10.f * kDeg);
    // The ride height is measured square to the slope; dividing by the cosine turns it into a
    // vertical distance, 0.711 m, and 3 cm more keeps the wheels from starting inside the ground.
    TestCar car(stage, {-100.f, -50.f, ground + kRideHeight / std::cos(10.f * kDeg) + 0.03f}, pitch);
    // Set before the first step, so the car cannot roll while it settles. Only the rear wheels
    // have a handbrake, and they must hold the whole downhill pull of about 2 kN.
    car.SetInputs(0.f, 0.f, 1.f, 0.f);
    StepCar(stage, car, 200);
    const Math::Vector3 start = car.Position();
    StepCar(stage, car, 1000);
    EXPECT_LT((car.Position() - start).Length(), 0.01f);
    EXPECT_LT(car.chassis->GetLinearVelocity().Length(), 0.01f);
    // and it rolls back without it
    car.SetInputs(0.f, 0.f, 0.f, 0.f);
    StepCar(stage, car, 200);
    // Downhill is +Y, as the slope climbs towards -Y.
    EXPECT_GT(car.Position().y - start.y, 0.5f);
}

TEST(VehicleScenarioTest, SlowFullLockCircleHasTheGeometricRadius)
{
    TestStage stage;
    TestCar car(stage, {0.f, -300.f, kRideHeight});
    Settle(stage, car, 50);
    std::vector<Math::Vector3> path;
    for (int i = 0; i < 3000; ++i) {
        const float speed = car.vehicle->computeForwardSpeed();
        // Holds a crawl just under 2 m/s: half throttle at 1 m/s, none at 2. At this speed the
        // tyres hardly slip, so the path follows the steering geometry.
        const float throttle = std::clamp((2.f - speed) * 0.5f, 0.f, 1.f);
        car.SetInputs(throttle, speed > 2.5f ? 0.3f : 0.f, 0.f, 1.f);
        StepCar(stage, car);
        // Leaves out the first 15 s, while the car gathers speed and turns in, then takes every
        // tenth step, 150 samples in all.
        if (i >= 1500 && i % 10 == 0)
            path.push_back(car.Position());
    }
    // Inner (right) front wheel at full lock, turning about a point on the rear axle line;
    // the centre of mass sits 1.4 m ahead of that line.
    const float L = 2.f * kHalfBase;
    // The inner front wheel at 0.5 rad gives 2.6 / tan(0.5) = 4.76 m; half the track more reaches
    // the middle of the axle at 5.56 m. With b = 1.4 the expected radius is 5.73 m.
    const float rearAxleRadius = L / std::tan(kMaxSteer) + kHalfTrack;
    const float b = kHalfBase - kCentreOfMass.y;
    const float expected = std::sqrt(rearAxleRadius * rearAxleRadius + b * b);
    // Fit: centre = mean of the samples over whole turns is rough; use the least-squares
    // circle through the samples instead.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0, sz = 0;
    // A circle can be written x^2 + y^2 = a x + b y + c, which is linear in a, b and c, so the
    // sums of the normal equations are enough and no iteration is needed. An arc will do; the
    // samples need not close a full turn.
    for (const auto& p : path) {
        // Doubles matter here: with y near -300, z is about 90000 and the y * z terms reach 27
        // million, and the determinants subtract large, nearly equal products.
        const double x = p.x, y = p.y, z = x * x + y * y;
        sx += x; sy += y; sxx += x * x; syy += y * y; sxy += x * y; sxz += x * z; syz += y * z; sz += z;
    }
    const double n = static_cast<double>(path.size());
    // solve [sxx sxy sx; sxy syy sy; sx sy n] [a b c] = [sxz syz sz]
    const double m[3][4] = {{sxx, sxy, sx, sxz}, {sxy, syy, sy, syz}, {sx, sy, n, sz}};
    // Expands along the first row. A, B and C below follow Cramer's rule: each puts the right-hand
    // column in place of its own column and divides by D, which is non-zero as long as the samples
    // do not lie on one line.
    auto det3 = [](double a, double b2, double c, double d, double e, double f, double g, double h, double k) {
        return a * (e * k - f * h) - b2 * (d * k - f * g) + c * (d * h - e * g);
    };
    const double D = det3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    const double A = det3(m[0][3], m[0][1], m[0][2], m[1][3], m[1][1], m[1][2], m[2][3], m[2][1], m[2][2]) / D;
    const double B = det3(m[0][0], m[0][3], m[0][2], m[1][0], m[1][3], m[1][2], m[2][0], m[2][3], m[2][2]) / D;
    const double C = det3(m[0][0], m[0][1], m[0][3], m[1][0], m[1][1], m[1][3], m[2][0], m[2][1], m[2][3]) / D;
    const double cx = A / 2, cy = B / 2;
    // Completing the square gives the centre (a/2, b/2) and r^2 = c + cx^2 + cy^2. For example a =
    // -2, b = 0, c = 3 is a circle about (-1, 0) with radius 2.
    const double radius = std::sqrt(C + cx * cx + cy * cy);
    EXPECT_NEAR(radius, expected, 0.05 * expected) << "expected " << expected;
    // a right turn: the centre lies to the car's right (-X of where it started)
    EXPECT_LT(cx, 0.0);
    // Ackermann: the outer (left) wheel turns less than the inner one; a right turn is a
    // negative angle about the up axis
    EXPECT_NEAR(car.vehicle->getSteerAngle(eFRONT_RIGHT), -kMaxSteer, 1e-5f);
    // Both front wheels aim at one turning point: cot(outer) = cot(0.5) + 1.6 / 2.6 puts the outer
    // wheel at about -0.39 rad, well clear of the -0.45 bound.
    EXPECT_GT(car.vehicle->getSteerAngle(eFRONT_LEFT), -kMaxSteer + 0.05f);
    EXPECT_LT(car.vehicle->getSteerAngle(eFRONT_LEFT), 0.f);
}

TEST(VehicleScenarioTest, GravelPatchAndAirborneWheelsAreReported)
{
    TestStage stage;
    // straddling the tarmac/gravel edge at x 50: left wheels (+X) on gravel
    TestCar car(stage, {50.f, -20.f, kRideHeight});
    // With the car's centre on the edge, the left wheels stand at x 50.8 and the right ones at
    // 49.2.
    Settle(stage, car, 100);
    EXPECT_EQ(car.wheels[eFRONT_LEFT].tireSurfaceType, 1);
    EXPECT_EQ(car.wheels[eFRONT_RIGHT].tireSurfaceType, 0);
    EXPECT_FLOAT_EQ(car.wheels[eREAR_LEFT].tireFriction, TestStage::kGravelFriction);
    EXPECT_EQ(car.wheels[eREAR_LEFT].tireSurfaceMaterial->GetFlags(), 0x800000u);
    // lifted well clear: all wheels in the air, surface unknown, droop at its limit
    car.chassis->SetGlobalPose(Math::Quaternion(), {50.f, -20.f, 3.f});
    // One step is enough, as the rays are cast from the new pose before the scene moves.
    StepCar(stage, car);
    for (const PxWheelQueryResult& w : car.wheels) {
        EXPECT_TRUE(w.isInAir);
        EXPECT_EQ(w.tireSurfaceType, -1);
        // Jounce is negative in droop, and -0.15 is the mMaxDroop the car was built with; a
        // hanging wheel stops there instead of following the ground down.
        EXPECT_FLOAT_EQ(w.suspJounce, -0.15f);
        EXPECT_EQ(w.suspSpringForce, 0.f);
    }
}

TEST(VehicleScenarioTest, HardLandingCountsSuspensionLimitHits)
{
    TestStage stage;
    // Falls 1.8 m to its ride height and arrives at about 6 m/s, too fast for 0.15 m of spring
    // travel to take up.
    TestCar car(stage, {0.f, -500.f, 2.5f});
    StepCar(stage, car, 300);
    uint32_t hits = 0;
    float over = 0.f;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        // Read long after the impact, so this relies on the counters adding up over the steps and
        // not being cleared by each one.
        hits += car.vehicle->mWheelsDynData.mSuspLimitHitCount[i];
        over += car.vehicle->mWheelsDynData.mSuspOverCompression[i];
    }
    EXPECT_GT(hits, 0u);
    EXPECT_GT(over, 0.f);
    EXPECT_TRUE(AllFinite(car));
    EXPECT_NEAR(car.Position().z, kRideHeight, 0.01f) << "back at rest after the landing";
}

TEST(VehicleScenarioTest, BumpAtSpeedIsAbsorbed)
{
    TestStage stage;
    // The ridge lies between here and y 148. Three seconds at 15 m/s cover at most 45 m, to y 145,
    // so the last check also fails if coasting loses much speed.
    TestCar car(stage, {0.f, 190.f, kRideHeight});
    Settle(stage, car, 50);
    Launch(car, 15.f);
    // Below the droop limit of -0.15, so the first reading replaces it.
    float maxJounce = -1.f;
    for (int i = 0; i < 300; ++i) {
        car.SetInputs(0.f, 0.f, 0.f, 0.f, 1.f); // coasting
        StepCar(stage, car);
        for (const PxWheelQueryResult& w : car.wheels)
            maxJounce = std::max(maxJounce, w.suspJounce);
        ASSERT_TRUE(AllFinite(car));
    }
    EXPECT_GT(maxJounce, 0.03f) << "the ridge pushed the wheels up";
    const Math::Matrix34 pose = car.chassis->GetGlobalPose();
    // 0.99 is the cosine of about 8 degrees of tilt.
    EXPECT_GT(pose.zAxis.z, 0.99f) << "still upright";
    EXPECT_LT(car.Position().y, 148.f) << "drove over it";
}

namespace {

// Deterministic input sequence: a new random set every 50 steps (0.5 s).
struct InputScript {
    uint32_t state = 12345u;
    float Next()
    {
        // The product wraps modulo 2^32, which is defined for unsigned integers, so the sequence
        // is the same on each platform.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24, so the result
        // lies in [0, 1) and cannot round up to 1.
        return static_cast<float>(state >> 8) * (1.f / 16777216.f);
    }
    void Apply(TestCar& car)
    {
        // Separate declarators are evaluated left to right. As arguments of one call the draws
        // could happen in any order, and the script would depend on the compiler.
        const float a = Next(), b = Next(), h = Next(), s = Next(), c = Next();
        // The brake is off in 60 % of the draws and otherwise at least 0.6, the handbrake is on in
        // 15 %, and the clutch is released fully in 20 %. Steering maps [0, 1) to [-1, 1).
        car.SetInputs(a, b < 0.6f ? 0.f : b, h < 0.85f ? 0.f : h, s * 2.f - 1.f, c < 0.8f ? 0.f : 1.f);
        // Drawn whether or not a gear is forced, so each call uses six numbers and the script does
        // not shift.
        const float g = Next();
        if (g < 0.05f)
            car.vehicle->mDriveDynData.forceGearChange(eREVERSE);
        else if (g < 0.1f)
            car.vehicle->mDriveDynData.forceGearChange(eFIRST);
    }
};

} // namespace

TEST(VehicleRobustnessTest, TenMinutesOfRandomInputsStayFinite)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    InputScript script;
    int iOffStage = 0;
    for (int i = 0; i < 60000; ++i) {
        if (i % 50 == 0)
            script.Apply(car);
        StepCar(stage, car);
        // Stops at the first bad step, before the position is compared: comparisons with NaN are
        // false and would let a lost car pass as on the strip.
        ASSERT_TRUE(AllFinite(car)) << "step " << i;
        const Math::Vector3 p = car.Position();
        if (p.z < -5.f || std::fabs(p.x) > 45.f || p.y < -2900.f || p.y > 90.f) {
            // left the strip: put it back and keep going
            car.chassis->SetGlobalPose(Math::Quaternion(), {0.f, -1000.f, kRideHeight + 0.1f});
            // The body is stopped, but the engine and wheel speeds stay as they were, so the car
            // may come down with spinning wheels.
            car.chassis->SetLinearVelocity({});
            car.chassis->SetAngularVelocity({});
            ++iOffStage;
        }
    }
    // Goes into the test report for information; the count decides nothing.
    RecordProperty("OffStageResets", iOffStage);
}

TEST(VehicleRobustnessTest, DegenerateInputsAndDataStayFinite)
{
    TestStage stage;
    TestCar car(stage, {0.f, -50.f, kRideHeight});
    Settle(stage, car, 20);
    // NaN and out-of-range inputs are clamped
    car.vehicle->mDriveDynData.setAnalogInput(eANALOG_INPUT_ACCEL, NAN);
    car.vehicle->mDriveDynData.setAnalogInput(eANALOG_INPUT_STEER_RIGHT, 7.f);
    // Read before SetInputs below overwrites the channels. NaN becomes 0 rather than a limit, so a
    // broken input means no throttle.
    EXPECT_EQ(car.vehicle->mDriveDynData.getAnalogInput(eANALOG_INPUT_ACCEL), 0.f);
    EXPECT_EQ(car.vehicle->mDriveDynData.getAnalogInput(eANALOG_INPUT_STEER_RIGHT), 1.f);
    // zero radius, zero inertia, zero sprung mass, zero gear ratio: guarded
    PxVehicleWheelsSimData data = car.vehicle->mWheelsSimData;
    // Values are read, changed and written back through the setters, wheel by wheel, and the whole
    // set is then assigned to the vehicle.
    PxVehicleWheelData w = data.getWheelData(0);
    w.mRadius = 0.f;
    w.mMOI = 0.f;
    data.setWheelData(0, w);
    PxVehicleSuspensionData s = data.getSuspensionData(1);
    s.mSprungMass = 0.f;
    s.mSpringStrength = -5.f;
    data.setSuspensionData(1, s);
    car.vehicle->mWheelsSimData = data;
    PxVehicleGearsData gears = car.vehicle->mDriveSimData.getGearsData();
    gears.mRatios[2] = 0.f;
    // A zero final ratio makes the total ratio zero in each gear, so any division by the gearing
    // meets a zero.
    gears.mFinalRatio = 0.f;
    car.vehicle->mDriveSimData.setGearsData(gears);
    car.SetInputs(1.f, 0.f, 0.f, 1.f);
    // Only finiteness is asked for; a car with one wheel of zero radius has no meaningful path to
    // compare.
    for (int i = 0; i < 500; ++i) {
        StepCar(stage, car);
        ASSERT_TRUE(AllFinite(car)) << i;
    }
    // a zero time step changes nothing
    const Math::Vector3 v = car.chassis->GetLinearVelocity();
    PxVehicleDrive4W* vehicles[1] = {car.vehicle};
    // Real gravity is passed, so an update that applied even part of a step would change the
    // velocity and fail the exact comparison.
    PxVehicleUpdates(0.f, {0.f, 0.f, -9.81f}, *stage.pairs, 1, vehicles, nullptr);
    EXPECT_EQ(car.chassis->GetLinearVelocity(), v);
}

TEST(VehicleDeterminismTest, SameInputsGiveBitIdenticalStates)
{
    struct State {
        float values[32];
    };
    // Stage, car and script are built anew in each run, so any state that outlives them and
    // influences the motion shows up as a difference.
    auto run = []() {
        TestStage stage;
        TestCar car(stage, {0.f, 0.f, kRideHeight});
        InputScript script;
        for (int i = 0; i < 3000; ++i) {
            if (i % 50 == 0)
                script.Apply(car);
            StepCar(stage, car);
        }
        // Zeroed because v fills only 27 of the 32 floats; the byte comparison would otherwise
        // read indeterminate values in the rest.
        State s{};
        const Math::Matrix34 p = car.chassis->GetGlobalPose();
        const Math::Vector3 lv = car.chassis->GetLinearVelocity(), av = car.chassis->GetAngularVelocity();
        const float v[] = {p.translation.x, p.translation.y, p.translation.z, p.xAxis.x, p.xAxis.y, p.xAxis.z,
                           p.yAxis.x, p.yAxis.y, p.yAxis.z, lv.x, lv.y, lv.z, av.x, av.y, av.z,
                           car.vehicle->mDriveDynData.mEnginespeed,
                           car.vehicle->mWheelsDynData.mWheelSpeeds[0], car.vehicle->mWheelsDynData.mWheelSpeeds[1],
                           car.vehicle->mWheelsDynData.mWheelSpeeds[2], car.vehicle->mWheelsDynData.mWheelSpeeds[3],
                           car.wheels[0].suspJounce, car.wheels[1].suspJounce, car.wheels[2].suspJounce,
                           car.wheels[3].suspJounce, car.wheels[0].longitudinalSlip, car.wheels[3].lateralSlip,
                           static_cast<float>(car.vehicle->mDriveDynData.mCurrentGear)};
        std::memcpy(s.values, v, sizeof(v));
        return s;
    };
    const State a = run();
    const State b = run();
    // Compares bytes and not values, so even 0 and -0 count as different.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(State)), 0);
    // Entry 1 is the y position, which starts at 0; two cars that both stood still would match
    // without proving anything.
    EXPECT_NE(a.values[1], 0.f) << "the car moved";
}

TEST(VehicleDriveTrainTest, GearChangesTakeTheSwitchTimeAndNeutralIsFree)
{
    TestStage stage;
    TestCar car(stage, {-20.f, -50.f, kRideHeight});
    Settle(stage, car, 20);
    PxVehicleDriveDynData& d = car.vehicle->mDriveDynData;
    d.setUseAutoGears(false);
    d.forceGearChange(eNEUTRAL);
    car.SetInputs(1.f, 0.f, 0.f, 0.f);
    // Forced into neutral with full throttle: the engine has no load, so it revs up while the car
    // stays put.
    StepCar(stage, car, 100);
    EXPECT_NEAR(car.vehicle->computeForwardSpeed(), 0.f, 0.01f) << "neutral drives nothing";
    EXPECT_GT(d.getEngineRotationSpeed(), 300.f) << "the free engine revs up";
    d.setGearUp(true);
    StepCar(stage, car, 1);
    // A requested shift only sets the target at first; the current gear stays until the switch
    // time has passed. forceGearChange skips that wait.
    EXPECT_EQ(d.getTargetGear(), static_cast<uint32_t>(eFIRST));
    EXPECT_EQ(d.getCurrentGear(), static_cast<uint32_t>(eNEUTRAL));
    // Together with the step above this makes 51 steps, just past the 0.5 s.
    StepCar(stage, car, 50);
    EXPECT_EQ(d.getCurrentGear(), static_cast<uint32_t>(eFIRST)) << "after the 0.5 s switch time";
    StepCar(stage, car, 100);
    EXPECT_GT(car.vehicle->computeForwardSpeed(), 2.f);
    // reverse drives backwards
    d.forceGearChange(eREVERSE);
    car.SetInputs(0.f, 1.f, 0.f, 0.f);
    // The car still rolls forward from first gear, so it is braked for two seconds before reverse
    // gets any throttle.
    StepCar(stage, car, 200);
    car.SetInputs(1.f, 0.f, 0.f, 0.f);
    StepCar(stage, car, 150);
    EXPECT_LT(car.vehicle->computeForwardSpeed(), -1.f);
    // rest state: neutral, everything stopped
    car.vehicle->setToRestState();
    EXPECT_EQ(d.getCurrentGear(), static_cast<uint32_t>(eNEUTRAL));
    EXPECT_EQ(d.getEngineRotationSpeed(), 0.f);
    EXPECT_EQ(car.vehicle->mWheelsDynData.getWheelRotationSpeed(2), 0.f);
}

TEST(VehicleDriveTrainTest, DifferentialsShareTorqueByType)
{
    struct Case {
        PxVehicleDifferential4WType type;
        bool frontDriven, rearDriven;
    };
    const Case cases[] = {{eDIFF_TYPE_LS_4WD, true, true},     {eDIFF_TYPE_OPEN_4WD, true, true},
                          {eDIFF_TYPE_LS_FRONTWD, true, false}, {eDIFF_TYPE_OPEN_FRONTWD, true, false},
                          {eDIFF_TYPE_LS_REARWD, false, true},  {eDIFF_TYPE_OPEN_REARWD, false, true}};
    for (const Case& c : cases) {
        TestStage stage;
        TestCar car(stage, {0.f, -50.f, kRideHeight + 1.f}); // in the air: wheels spin free
        // Only the type is set, so the cases differ in nothing but which axles are driven and how.
        PxVehicleDifferential4WData diff;
        diff.mType = c.type;
        car.vehicle->mDriveSimData.setDiffData(diff);
        car.vehicle->mDriveDynData.setUseAutoGears(false);
        car.vehicle->mDriveDynData.forceGearChange(eFIRST);
        // Without gravity the car stays 1 m up, beyond the reach of its 0.15 m droop, so only the
        // engine can turn the wheels.
        car.chassis->SetDisableGravity(true);
        car.SetInputs(0.5f, 0.f, 0.f, 0.f);
        StepCar(stage, car, 10);
        const float* w = car.vehicle->mWheelsDynData.mWheelSpeeds;
        // Compares two truth values: a driven wheel has to pass 1 rad/s and an undriven one must
        // not.
        EXPECT_EQ(w[0] > 1.f, c.frontDriven) << c.type;
        EXPECT_EQ(w[2] > 1.f, c.rearDriven) << c.type;
        // Neither side meets any resistance, so open and limited-slip types alike must turn left
        // and right equally fast.
        EXPECT_NEAR(w[0], w[1], 0.01f) << c.type;
        EXPECT_NEAR(w[2], w[3], 0.01f) << c.type;
    }
}

TEST(VehicleDriveTrainTest, LimitedSlipKeepsALiftedWheelFromTakingAllTheTorque)
{
    // Right wheels braked hard, left wheels free: an open differential lets the free
    // side spin away, a limited-slip one keeps the speeds within its bias.
    auto spin = [](PxVehicleDifferential4WType type) {
        TestStage stage;
        TestCar car(stage, {0.f, -50.f, kRideHeight + 1.f});
        car.chassis->SetDisableGravity(true);
        PxVehicleDifferential4WData diff;
        diff.mType = type;
        diff.mRearBias = 1.3f;
        car.vehicle->mDriveSimData.setDiffData(diff);
        PxVehicleWheelData w = car.vehicle->mWheelsSimData.getWheelData(eREAR_RIGHT);
        // One handbrake input works on both rear wheels, so the torques make the difference: this
        // one is pinned, and the left one gets none.
        w.mMaxHandBrakeTorque = 1.e6f;
        car.vehicle->mWheelsSimData.setWheelData(eREAR_RIGHT, w);
        w = car.vehicle->mWheelsSimData.getWheelData(eREAR_LEFT);
        w.mMaxHandBrakeTorque = 0.f;
        car.vehicle->mWheelsSimData.setWheelData(eREAR_LEFT, w);
        car.vehicle->mDriveDynData.setUseAutoGears(false);
        car.vehicle->mDriveDynData.forceGearChange(eFIRST);
        car.SetInputs(1.f, 0.f, 1.f, 0.f);
        StepCar(stage, car, 150);
        return car.vehicle->mWheelsDynData.mWheelSpeeds[eREAR_LEFT];
    };
    // With the right wheel held, an open differential turns the left one at twice the speed of its
    // housing.
    const float open = spin(eDIFF_TYPE_OPEN_REARWD);
    const float limited = spin(eDIFF_TYPE_LS_REARWD);
    EXPECT_GT(open, 50.f);
    EXPECT_LT(limited, open * 0.5f);
}

namespace {
// At namespace scope because the hook is a plain function pointer and cannot carry a counter of
// its own.
int g_iShaderCalls = 0;
void HalfGripTyre(const void* data, float friction, float lon, float lat, float camber, float omega, float radius,
                  float recipRadius, float restLoad, float normLoad, float load, float g, float recipG, float& torque,
                  float& fLon, float& fLat, float& mz)
{
    ++g_iShaderCalls;
    // Only the friction is halved; the rest goes to the default model unchanged, so any difference
    // in braking comes from the hook.
    PxVehicleDefaultTireForce(data, friction * 0.5f, lon, lat, camber, omega, radius, recipRadius, restLoad, normLoad,
                              load, g, recipG, torque, fLon, fLat, mz);
}
} // namespace

TEST(VehicleTyreTest, ShaderHookComputesTheTyreForces)
{
    const float v = 100.f / 3.6f;
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    int dummy = 0;
    car.vehicle->mWheelsSimData.setTireForceShaderFunction(&HalfGripTyre);
    // Wheel 0 passes its own tyre data and the others null, so the default model is run both with
    // and without a data record.
    for (uint32_t i = 0; i < kWheelCount; ++i)
        car.vehicle->mWheelsSimData.setTireForceShaderData(i, i == 0 ? &car.vehicle->mWheelsSimData.getTireData(0) : nullptr);
    (void)dummy;
    Settle(stage, car, 50);
    // Reset after settling, so the count covers the braking alone.
    g_iShaderCalls = 0;
    Launch(car, v);
    const float y0 = car.Position().y;
    car.SetInputs(0.f, 1.f, 0.f, 0.f, 1.f);
    for (int i = 0; i < 3000 && car.chassis->GetLinearVelocity().Length() > 0.05f; ++i)
        StepCar(stage, car);
    // At half grip the stop takes about 5.7 s, or 570 steps. One call per wheel and step would
    // give some 2300, so 4000 is reached only if the sub-steps call the hook too.
    EXPECT_GT(g_iShaderCalls, 4 * 10 * 100) << "every wheel, every sub-step";
    // half the grip: about twice the tarmac distance
    EXPECT_GT(y0 - car.Position().y, 65.f);
    // the default model: no slip, no force; opposite slips, opposite forces
    const PxVehicleTireData tire;
    float t, fl, fa, mz;
    PxVehicleDefaultTireForce(&tire, 1.f, 0.f, 0.f, 0.f, 0.f, 0.35f, 1.f / 0.35f, 3000.f, 1.f, 3000.f, 9.81f, 0.1f, t, fl, fa, mz);
    EXPECT_EQ(fl, 0.f);
    EXPECT_EQ(fa, 0.f);
    PxVehicleDefaultTireForce(&tire, 1.f, 0.05f, 0.05f, 0.f, 0.f, 0.35f, 1.f / 0.35f, 3000.f, 1.f, 3000.f, 9.81f, 0.1f, t, fl, fa, mz);
    EXPECT_GT(fl, 0.f);
    EXPECT_LT(fa, 0.f) << "sliding right pushes left";
    // The road's push on the tyre acts back on the wheel at its radius, so a driving force slows
    // the wheel.
    EXPECT_FLOAT_EQ(t, -0.35f * fl);
    // Combined slip stays within one friction circle of load times friction, 3000 N; the factor
    // only allows for rounding.
    EXPECT_LE(std::sqrt(fl * fl + fa * fa), 3000.f * 1.0001f);
    PxVehicleDefaultTireForce(&tire, 1.f, -1.f, 0.f, 0.f, 0.f, 0.35f, 1.f / 0.35f, 3000.f, 1.f, 3000.f, 9.81f, 0.1f, t, fl, fa, mz);
    EXPECT_NEAR(fl, -3000.f, 1.f) << "a locked tyre slides at the friction limit";
    // Strong slip but no load, while the rest load stays at 3000 N: the force has to vanish
    // without a division by the zero load.
    PxVehicleDefaultTireForce(&tire, 1.f, 0.5f, 0.f, 0.f, 0.f, 0.35f, 1.f / 0.35f, 3000.f, 0.f, 0.f, 9.81f, 0.1f, t, fl, fa, mz);
    EXPECT_EQ(fl, 0.f) << "no load, no force";
}

TEST(VehicleRobustnessTest, TeleportBetweenRaysAndUpdateDoesNotLaunchTheCar)
{
    TestStage stage;
    // The 10 degree slope is 100 m long, which puts the plateau at 17.6 m.
    const float plateau = 100.f * std::tan(10.f * kDeg);
    TestCar car(stage, {-100.f, -150.f, plateau + kRideHeight});
    Settle(stage, car, 100);
    // rays see the plateau; then the car is moved 17 m down onto the flat before the update
    PxVehicleDrive4W* vehicles[1] = {car.vehicle};
    // The frame is written out by hand, as StepCars leaves no gap between the rays and the update.
    PxVehicleSuspensionRaycasts(stage.batch, 1, vehicles, 0, nullptr);
    car.chassis->SetGlobalPose(Math::Quaternion(), {0.f, -150.f, kRideHeight});
    stage.scene.Simulate(kStep);
    PxVehicleWheelQueryResult results[1] = {{car.wheels, kWheelCount}};
    // Taken at face value, ground 17.6 m above the wheels would mean a spring force of about 617
    // kN at each one. The update must not act on hits that belong to the old pose.
    PxVehicleUpdates(kStep, stage.scene.GetGravity(), *stage.pairs, 1, vehicles, results);
    EXPECT_LT(car.chassis->GetLinearVelocity().Length(), 0.5f);
    // From here the rays are cast at the new place, so the car must settle there as usual.
    StepCar(stage, car, 100);
    EXPECT_NEAR(car.Position().z, kRideHeight, 0.02f);
    EXPECT_LT(car.chassis->GetLinearVelocity().Length(), 0.05f);
}

TEST(VehicleRaycastTest, ResultsComeFourPerVehicleInOrder)
{
    TestStage stage;
    TestCar onTarmac(stage, {0.f, -20.f, kRideHeight});
    TestCar onGravel(stage, {100.f, -20.f, kRideHeight});
    // The null in the middle shows that a missing vehicle keeps its place and does not pull the
    // later results forward.
    PxVehicleDrive4W* vehicles[3] = {onTarmac.vehicle, nullptr, onGravel.vehicle};
    PxRaycastQueryResult results[12];
    // Wheel w of vehicle v lands in results[4 * v + w], so three vehicles need 12 entries.
    PxVehicleSuspensionRaycasts(stage.batch, 3, vehicles, 12, results);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(results[i].hasBlock);
        EXPECT_EQ(results[i].block.materialFlags, 0x400000u);
        EXPECT_FALSE(results[4 + i].hasBlock) << "the missing vehicle's slots";
        EXPECT_TRUE(results[8 + i].hasBlock);
        EXPECT_EQ(results[8 + i].block.materialFlags, 0x800000u);
        EXPECT_NE(results[i].block.actor, onTarmac.chassis) << "never the car itself";
    }
    // a pre-filter that lets nothing block: no hits
    PxBatchQuery* pBlind = PxBatchQuery::create(&stage.scene, [](const Physics::FilterData&, const Physics::FilterData&) {
        return false;
    });
    PxVehicleSuspensionRaycasts(pBlind, 1, vehicles, 4, results);
    EXPECT_FALSE(results[0].hasBlock);
    // without the pre-filter flag it is not asked
    PxVehicleSuspensionRaycasts(pBlind, 1, vehicles, 4, results, eSTATIC);
    // The call before left this entry without a hit, so a hit here can only come from the query
    // that leaves the filter out.
    EXPECT_TRUE(results[0].hasBlock);
    // Released while the stage, and with it the scene it was created on, is still alive.
    pBlind->release();
}
