// Vehicle benchmark: our four-wheel car against Bullet's own raycast vehicle, side by side
// on the same test stage, 1, 8 and 16 cars. Prints microseconds per car per 10 ms step
// (physics step included) and the ratio ours / Bullet. Plain timing, no arguments.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <string>

// The stage file is found in the source tree the build names; without the build's macro,
// from this file's own path.
#ifndef QOR_SOURCE_DIR
static std::string BenchSourceDir()
{
    std::string path = __FILE__;
    const size_t cut = path.rfind("/bench/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}
#define QOR_SOURCE_DIR BenchSourceDir()
#endif

#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

namespace {

constexpr int kWarmUpSteps = 200;
constexpr int kTimedSteps = 2000;
constexpr int kRepeats = 5;
// Mean speed (m/s) of the cars at the end of the last timed run, to show both kinds drove.
double g_lastSpeed = 0.0;

// Cars side by side, 5 m apart, centred on the tarmac strip, 3 km of road ahead.
Math::Vector3 Slot(int i, int n)
{
    return {5.f * (static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)), 50.f, kRideHeight};
}

// Input pattern shared by both kinds of car: throttle with a slow weave.
float Steer(int step, int car) { return 0.02f * std::sin(0.02f * static_cast<float>(step) + static_cast<float>(car)); }

double TimeOurs(int nCars)
{
    TestStage stage;
    std::vector<std::unique_ptr<TestCar>> cars;
    std::vector<TestCar*> ptrs;
    for (int i = 0; i < nCars; ++i) {
        cars.push_back(std::make_unique<TestCar>(stage, Slot(i, nCars)));
        ptrs.push_back(cars.back().get());
    }
    auto drive = [&](int step) {
        for (int i = 0; i < nCars; ++i)
            ptrs[static_cast<size_t>(i)]->SetInputs(0.6f, 0.f, 0.f, Steer(step, i));
    };
    for (int s = 0; s < kWarmUpSteps; ++s) {
        drive(s);
        StepCars(stage, ptrs);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < kTimedSteps; ++s) {
        drive(s);
        StepCars(stage, ptrs);
    }
    const auto t1 = std::chrono::steady_clock::now();
    g_lastSpeed = 0.0;
    for (TestCar* c : ptrs)
        g_lastSpeed += c->chassis->GetLinearVelocity().Length() / nCars;
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (kTimedSteps * nCars);
}

struct BulletCar {
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

double TimeBullet(int nCars)
{
    TestStage stage; // same stage mesh, a world of its own
    btDiscreteDynamicsWorld* world = stage.scene.GetBtWorld();
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 30.f;
    tuning.m_suspensionCompression = 4.4f;
    tuning.m_suspensionDamping = 2.3f;
    tuning.m_maxSuspensionTravelCm = 30.f;
    tuning.m_frictionSlip = 1.f;
    tuning.m_maxSuspensionForce = 20000.f;
    std::vector<BulletCar> cars(static_cast<size_t>(nCars));
    for (int i = 0; i < nCars; ++i) {
        BulletCar& c = cars[static_cast<size_t>(i)];
        c.shape = std::make_unique<btBoxShape>(btVector3(0.85f, 2.f, 0.3f));
        c.compound = std::make_unique<btCompoundShape>();
        btTransform local;
        local.setIdentity();
        local.setOrigin(btVector3(-kCentreOfMass.x, -kCentreOfMass.y, -kCentreOfMass.z));
        c.compound->addChildShape(local, c.shape.get());
        btTransform start;
        start.setIdentity();
        const Math::Vector3 p = Slot(i, nCars) + kCentreOfMass;
        start.setOrigin(btVector3(p.x, p.y, p.z));
        c.motion = std::make_unique<btDefaultMotionState>(start);
        const btVector3 inertia = btVector3(1.51f, 0.39f, 1.55f) * kCarMass;
        c.body = std::make_unique<btRigidBody>(kCarMass, c.motion.get(), c.compound.get(), inertia);
        c.body->setActivationState(DISABLE_DEACTIVATION);
        world->addRigidBody(c.body.get());
        c.raycaster = std::make_unique<btDefaultVehicleRaycaster>(world);
        c.vehicle = std::make_unique<btRaycastVehicle>(tuning, c.body.get(), c.raycaster.get());
        c.vehicle->setCoordinateSystem(0, 2, 1);
        world->addAction(c.vehicle.get());
        for (int w = 0; w < 4; ++w) {
            const float x = (w % 2 == 0) ? kHalfTrack : -kHalfTrack;
            const float y = w < 2 ? -kHalfBase : kHalfBase;
            const btVector3 connection(x - kCentreOfMass.x, y - kCentreOfMass.y, kWheelZ - kCentreOfMass.z + 0.15f);
            c.vehicle->addWheel(connection, btVector3(0, 0, -1), btVector3(-1, 0, 0), 0.3f, kWheelRadius, tuning,
                                w < 2);
        }
    }
    auto drive = [&](int step) {
        for (int i = 0; i < nCars; ++i) {
            btRaycastVehicle& v = *cars[static_cast<size_t>(i)].vehicle;
            // about our car's pace: pull until 40 m/s
            const float force = std::fabs(v.getCurrentSpeedKmHour()) < 144.f ? 2000.f : 0.f; // towards -Y
            v.applyEngineForce(force, 2);
            v.applyEngineForce(force, 3);
            v.setSteeringValue(Steer(step, i) * kMaxSteer, 0);
            v.setSteeringValue(Steer(step, i) * kMaxSteer, 1);
        }
    };
    for (int s = 0; s < kWarmUpSteps; ++s) {
        drive(s);
        stage.scene.Simulate(kStep);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < kTimedSteps; ++s) {
        drive(s);
        stage.scene.Simulate(kStep);
    }
    const auto t1 = std::chrono::steady_clock::now();
    g_lastSpeed = 0.0;
    for (BulletCar& c : cars)
        g_lastSpeed += c.body->getLinearVelocity().length() / nCars;
    for (BulletCar& c : cars) {
        world->removeAction(c.vehicle.get());
        world->removeRigidBody(c.body.get());
    }
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (kTimedSteps * nCars);
}

} // namespace

int main()
{
    std::printf("vehicle step cost, microseconds per car per 10 ms step (best of %d alternating runs of %d steps)\n", kRepeats,
                kTimedSteps);
    std::printf("%6s %12s %12s %8s %16s %16s\n", "cars", "ours", "bullet", "ratio", "ours end m/s", "bullet end m/s");
    for (int n : {1, 8, 16}) {
        // Alternate the two kinds and keep each one's best, so that load from other work
        // on the machine falls on both alike.
        double ours = 1e30, bullet = 1e30, oursSpeed = 0.0;
        for (int r = 0; r < kRepeats; ++r) {
            ours = std::min(ours, TimeOurs(n));
            oursSpeed = g_lastSpeed;
            bullet = std::min(bullet, TimeBullet(n));
        }
        std::printf("%6d %12.2f %12.2f %8.2f %16.1f %16.1f\n", n, ours, bullet, ours / bullet, oursSpeed, g_lastSpeed);
    }
    return 0;
}
