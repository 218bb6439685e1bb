/*
 * Builds a static stage and a four-wheeled car on it, and moves both on in fixed frames. TestStage
 * holds the scene, the surface friction table and the ray query; TestCar creates its chassis in
 * that scene and binds a vehicle to it, so the stage has to outlive the car. SetInputs leaves its
 * values on the vehicle until the next call. StepCars then casts the suspension rays, steps the
 * scene and updates the vehicles, which leaves the wheel results in TestCar::wheels.
 */
#pragma once
// A sample rally car of 1200 kg on the test stage, for the vehicle scenario tests and the
// vehicle benchmark. Header only.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/vehicle/VehicleUpdate.h"

namespace Brenmor::Vehicle::Test {

// 100 steps make one simulated second, so step counts in the tests read as hundredths of a second.
constexpr float kStep = 0.01f;
constexpr float kCarMass = 1200.f;
// Car frame: wheels at x +-0.8 (left +X), y -1.3 front / +1.3 rear, z -0.35.
constexpr float kHalfTrack = 0.8f;
constexpr float kHalfBase = 1.3f;
// With the 0.35 m wheel radius this puts the chassis origin 0.70 m above flat ground at rest.
constexpr float kWheelZ = -0.35f;
constexpr float kWheelRadius = 0.35f;
constexpr float kMaxSteer = 0.5f;
constexpr float kSpring = 35000.f;
// Relative to the chassis origin: 0.1 m towards the front (-Y) and 0.1 m down.
const Math::Vector3 kCentreOfMass{0.f, -0.1f, -0.1f};
// Height of the chassis origin over flat ground with the springs at their rest length.
constexpr float kRideHeight = kWheelRadius - kWheelZ;

struct TestStage {
    Physics::PhysicsScene scene;
    std::shared_ptr<Physics::CollisionMesh> mesh;
    Physics::PhysicActor* ground = nullptr;
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = nullptr;
    PxBatchQuery* batch = nullptr;

    static constexpr float kTarmacFriction = 1.0f;
    static constexpr float kGravelFriction = 0.6f;

    TestStage()
    {
        // A null mesh leaves ground null and the stage without a floor; the rest of the
        // constructor still runs.
        mesh = Physics::CollisionMesh::LoadFile(std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh");
        if (mesh)
            ground = Physics::PhysicsFactory::CreateStaticMesh(mesh, Math::Matrix34(), &scene, "stage");
        // surface 0 tarmac, 1 gravel, 2 anything else; tyre type 0
        auto* pManager = Physics::GetPhysicalMaterialManager();
        // The null entry is the catch-all: a material that is neither of the two named ones
        // resolves to surface type 2 and gets friction 0.8.
        const Physics::PhysicalMaterial* materials[3] = {pManager->Find("Tarmac"), pManager->Find("Gravel"), nullptr};
        const uint32_t types[3] = {0, 1, 2};
        pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 3);
        pairs->setup(1, 3, materials, types);
        pairs->setTypePairFriction(0, 0, kTarmacFriction);
        pairs->setTypePairFriction(1, 0, kGravelFriction);
        pairs->setTypePairFriction(2, 0, 0.8f);
        batch = PxBatchQuery::create(&scene);
    }
    ~TestStage()
    {
        // The destructor body runs before the members are destroyed, so the query goes while the
        // scene it was created on still exists.
        batch->release();
        pairs->release();
    }
    // A copy would release the same pairs and batch a second time.
    TestStage(const TestStage&) = delete;
    TestStage& operator=(const TestStage&) = delete;
};

struct TestCar {
    Physics::PhysicActor* chassis = nullptr;
    PxVehicleDrive4W* vehicle = nullptr;
    // Refilled by each StepCars call through a pointer to this array, so it shows the latest frame
    // only.
    PxWheelQueryResult wheels[kWheelCount];

    TestCar(TestStage& stage, const Math::Vector3& position, const Math::Quaternion& rotation = Math::Quaternion(),
            float fBodyMass = kCarMass)
    {
        Physics::BodyDesc body;
        body.mass = fBodyMass;
        body.centerOfMass = kCentreOfMass;
        body.hasInertia = true;
        // Scales with the mass, so a heavier body keeps the same radii of gyration. At 1200 kg it
        // is 1812, 468 and 1860 kg m^2, smallest about the long Y axis.
        body.inertia = Math::Vector3(1.51f, 0.39f, 1.55f) * fBodyMass;
        body.angularDamping = 0.f;
        Physics::ActorDesc desc;
        desc.scene = &stage.scene;
        desc.name = "car";
        desc.globalPose = Math::Matrix34::FromQuaternion(rotation, position);
        desc.body = &body;
        Physics::ShapeDesc shape;
        shape.dimensions = {1.7f, 4.0f, 0.6f};
        shape.simulationFilter.word0 = 2;
        shape.queryFilter.word0 = 2;
        desc.shapes.push_back(shape);
        chassis = stage.scene.CreateActor(desc);

        // Front left, front right, rear left, rear right. The i < 2 and i >= 2 tests below and the
        // wheel enums used by the tests rely on this order.
        const Math::Vector3 wheelPos[kWheelCount] = {{kHalfTrack, -kHalfBase, kWheelZ},
                                                     {-kHalfTrack, -kHalfBase, kWheelZ},
                                                     {kHalfTrack, kHalfBase, kWheelZ},
                                                     {-kHalfTrack, kHalfBase, kWheelZ}};
        float sprung[kWheelCount];
        // Uses kCarMass rather than fBodyMass, so the springs stay sized for 1200 kg and any other
        // body mass sinks or lifts the car. With the centre 0.1 m forward, each front wheel
        // carries 323 kg and each rear wheel 277 kg.
        PxVehicleComputeSprungMasses(kWheelCount, wheelPos, kCentreOfMass, kCarMass, 2, sprung);
        PxVehicleWheelsSimData* pWheels = PxVehicleWheelsSimData::allocate(kWheelCount);
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            PxVehicleWheelData w;
            w.mRadius = kWheelRadius;
            w.mMass = 20.f;
            // Solid disc: 0.5 * 20 * 0.35^2 = 1.225 kg m^2.
            w.mMOI = 0.5f * w.mMass * kWheelRadius * kWheelRadius;
            w.mMaxBrakeTorque = 1500.f;
            w.mMaxHandBrakeTorque = i >= 2 ? 4000.f : 0.f;
            w.mMaxSteer = i < 2 ? kMaxSteer : 0.f;
            pWheels->setWheelData(i, w);
            pWheels->setTireData(i, PxVehicleTireData());
            PxVehicleSuspensionData s;
            s.mSpringStrength = kSpring;
            s.mSpringDamperRateCompression = 4500.f;
            s.mExtensionDamperRate = 4500.f;
            s.mMaxCompression = 0.15f;
            s.mMaxDroop = 0.15f;
            s.mSprungMass = sprung[i];
            pWheels->setSuspensionData(i, s);
            pWheels->setSuspTravelDirection(i, {0.f, 0.f, -1.f});
            // Offsets are taken from the centre of mass, not the chassis origin: the front left
            // wheel becomes (0.8, -1.2, -0.25).
            const Math::Vector3 offset = wheelPos[i] - kCentreOfMass;
            pWheels->setWheelCentreOffset(i, offset);
            // A height of +0.1 over the centre of mass is the chassis origin's level. Applied down
            // at the contact point instead, side forces would roll the body far more.
            pWheels->setSuspForceAppPointOffset(i, {offset.x, offset.y, -kCentreOfMass.z});
            pWheels->setTireForceAppPointOffset(i, {offset.x, offset.y, -kCentreOfMass.z});
        }
        // Ten sub-steps on either side of the 5 m/s threshold, so the count does not change with
        // speed.
        pWheels->setSubStepCount(5.f, 10, 10);
        PxVehicleDriveSimData4W drive;
        PxVehicleAckermannGeometryData ack;
        ack.mAccuracy = 1.f;
        ack.mFrontWidth = 2.f * kHalfTrack;
        ack.mRearWidth = 2.f * kHalfTrack;
        ack.mAxleSeparation = 2.f * kHalfBase;
        drive.setAckermannGeometryData(ack);
        vehicle = PxVehicleDrive4W::allocate(kWheelCount);
        vehicle->setup(chassis, *pWheels, drive, 0);
        // setup has filled the vehicle's own mWheelsSimData, which the tests read from here on.
        pWheels->free();
        PxVehicleChassisData c;
        // Distances from the centre of mass, 1.2 m and 1.4 m; the 0.1 has to follow
        // kCentreOfMass.y.
        c.mFrontAxleDistance = kHalfBase - 0.1f;
        c.mRearAxleDistance = kHalfBase + 0.1f;
        c.mStabilisationByAxes[0] = 1.f;
        c.mStabilisationByAxes[1] = 0.1f;
        c.mStabilisationByAxes[2] = 0.f;
        vehicle->setChassisData(c);
    }
    // Releases the vehicle only; the chassis actor stays in the scene.
    ~TestCar() { vehicle->release(); }
    TestCar(const TestCar&) = delete;
    TestCar& operator=(const TestCar&) = delete;

    // Top speed the gearing allows at the rev limiter (m/s).
    float GearedTopSpeed() const
    {
        // The last ratio is the top gear. An engine limit of 600 rad/s through a total ratio of 4
        // turns the wheels at 150 rad/s, which is 52.5 m/s.
        const PxVehicleGearsData& g = vehicle->mDriveSimData.getGearsData();
        return vehicle->mDriveSimData.getEngineData().mMaxOmega / (g.mRatios[g.mNbRatios - 1] * g.mFinalRatio) *
               kWheelRadius;
    }
    void SetInputs(float accel, float brake, float handbrake, float steerRight, float clutchRelease = 0.f)
    {
        PxVehicleDriveDynData& d = vehicle->mDriveDynData;
        d.setAnalogInput(eANALOG_INPUT_ACCEL, accel);
        d.setAnalogInput(eANALOG_INPUT_BRAKE, brake);
        d.setAnalogInput(eANALOG_INPUT_HANDBRAKE, handbrake);
        // the analog steer (right - left) turns the wheels left when positive, so a right turn
        // is written negated, as the game's drive inputs do
        d.setAnalogInput(eANALOG_INPUT_STEER_LEFT, 0.f);
        // Full right, steerRight 1, is stored as -1, so right minus left gives -1 and a negative
        // steer angle.
        d.setAnalogInput(eANALOG_INPUT_STEER_RIGHT, -steerRight);
        d.setAnalogInput(eANALOG_INPUT_CLUTCH_RELEASE, clutchRelease);
    }
    Math::Vector3 Position() const { return chassis->GetGlobalPosition(); }
};

// One 10 ms frame for every car: rays before the step, vehicle update after it.
inline void StepCars(TestStage& stage, const std::vector<TestCar*>& cars, float dt = kStep)
{
    std::vector<PxVehicleDrive4W*> vehicles;
    std::vector<PxVehicleWheelQueryResult> results;
    // Both lists are filled in the same order, as the update matches results to vehicles by index.
    for (TestCar* c : cars) {
        vehicles.push_back(c->vehicle);
        results.push_back({c->wheels, kWheelCount});
    }
    // No hit buffer is passed: the vehicles keep their hits for the update below.
    PxVehicleSuspensionRaycasts(stage.batch, static_cast<uint32_t>(vehicles.size()), vehicles.data(), 0, nullptr);
    stage.scene.Simulate(dt);
    PxVehicleUpdates(dt, stage.scene.GetGravity(), *stage.pairs, static_cast<uint32_t>(vehicles.size()),
                     vehicles.data(), results.data());
}

inline void StepCar(TestStage& stage, TestCar& car, int iSteps = 1)
{
    for (int i = 0; i < iSteps; ++i)
        StepCars(stage, {&car});
}

} // namespace Brenmor::Vehicle::Test
