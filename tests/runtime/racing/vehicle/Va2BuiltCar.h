#pragma once
// A car that builds its own vehicle through its components, on the test stage in the
// physics manager's scene: a 1200 kg chassis body, the drive, four wheel actors with physics
// wheels (and optional tyre grips), an optional garage setup. Frames run the drive's step
// hooks around the scene step. The analog inputs are written straight to the built vehicle.
#include <memory>
#include <string>

#include "components/ComponentTestFixture.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2TyreGrip.h"

namespace Va2Test {

class BuiltCar {
public:
    static constexpr float kWheelZ = -0.35f;     // m, car frame
    static constexpr float kWheelRadius = 0.35f; // m
    static constexpr float kMass = 1200.f;       // kg

    // Wheel actors and components are made here; Start builds the vehicle, so a test can
    // add grips or a garage setup and change properties before.
    explicit BuiltCar(const char* pName = "Car", float fHeight = 0.75f)
    {
        using namespace Brenmor;
        Physics::PhysicsManager::ResetInstance();
        Physics::PhysicsScene* pScene = Physics::PhysicsManager::GetInstance()->GetScene();
        m_pMesh = Physics::CollisionMesh::LoadFile(std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh");
        if (m_pMesh)
            Physics::PhysicsFactory::CreateStaticMesh(m_pMesh, Math::Matrix34(), pScene, "stage");
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pCar = pFactory->CreateActor(StringId(pName));
        Math::Matrix34 pose;
        pose.translation = {0.f, 0.f, fHeight};
        m_pCar->SetLocalTransform(pose);
        m_pBody = QorTest::AddComponent<GameServices::RigidBody>(*m_pCar);
        QorTest::WriteText(*m_pBody, "Dynamic", "true");
        QorTest::WriteText(*m_pBody, "Shape Size", "1.7 4 0.6");
        m_pBody->SetMass(kMass);
        m_pBody->SetCenterOfMass({0.f, -0.1f, -0.1f});
        m_pBody->SetCollisionGroup(2);
        QorTest::AddComponent<GameServices::Mesh>(*m_pCar)->SetModelPath("models/cars/test_car.mdl");
        m_pSDK = QorTest::AddComponent<VA2VehicleSDK>(*m_pCar);
        const Math::Vector3 positions[4] = {
            {0.8f, -1.3f, kWheelZ}, {-0.8f, -1.3f, kWheelZ}, {0.8f, 1.3f, kWheelZ}, {-0.8f, 1.3f, kWheelZ}};
        for (int i = 0; i < 4; ++i) {
            m_apWheelActors[i] = pFactory->CreateActor(StringId(VA2VehicleSDK::kWheelActorNames[i]), 0, m_pCar);
            Math::Matrix34 local;
            local.translation = positions[i];
            m_apWheelActors[i]->SetLocalTransform(local);
            Va2PhysicWheel* pWheel = QorTest::AddComponent<Va2PhysicWheel>(*m_apWheelActors[i]);
            pWheel->SetWheelRadius(kWheelRadius);
            pWheel->SetMaxSteer(i < 2 ? 0.5f : 0.f);
            pWheel->SetMaxBrakeTorque(1500.f);
            pWheel->SetMaxHandBrakeTorque(i < 2 ? 0.f : 4000.f);
            pWheel->SetSpringStrength(35000.f);
            pWheel->SetCompressionDamping(4500.f);
            pWheel->SetExtensionDamping(4500.f);
            pWheel->SetMaxDroop(0.15f);
            m_apWheels[i] = pWheel;
        }
    }
    ~BuiltCar()
    {
        if (m_bStarted) {
            m_pSDK->Stop(QorTest::EditModeScope::Context());
            m_pBody->Stop(QorTest::EditModeScope::Context());
        }
        Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pCar);
        Brenmor::Physics::PhysicsManager::ResetInstance();
    }
    BuiltCar(const BuiltCar&) = delete;
    BuiltCar& operator=(const BuiltCar&) = delete;

    template <typename T>
    T* AddToWheel(int i)
    {
        return QorTest::AddComponent<T>(*m_apWheelActors[i]);
    }
    template <typename T>
    T* AddToCar()
    {
        return QorTest::AddComponent<T>(*m_pCar);
    }

    // Post-initialisation of everything, then the starts in the engine's order: body,
    // wheels, the other components, the drive last.
    int Start()
    {
        Brenmor::GameServices::CreationDesc desc;
        Brenmor::Game::GameContext& context = QorTest::EditModeScope::Context();
        m_pBody->PostObjectInit(desc);
        for (Va2PhysicWheel* pWheel : m_apWheels)
            pWheel->PostObjectInit(desc);
        if (Va2GarageSetupInfos* pGarage = Brenmor::GameServices::GetComponent<Va2GarageSetupInfos>(m_pCar))
            pGarage->PostObjectInit(desc);
        const int iInit = m_pSDK->PostObjectInit(desc);
        m_pBody->Start(context);
        for (Va2PhysicWheel* pWheel : m_apWheels)
            pWheel->Start(context);
        for (Brenmor::GameServices::Actor* pWheelActor : m_apWheelActors)
            if (auto* pGrip = Brenmor::GameServices::GetComponent<Va2TyreGrip>(pWheelActor))
                pGrip->Start(context);
        m_pSDK->Start(context);
        m_bStarted = true;
        return iInit;
    }

    // One 10 ms physics step with the given raw analog inputs; fSteer (-1..1) goes to the
    // steer-right input, where a positive value turns the front wheels left.
    void Step(float fAccel, float fBrake = 0.f, float fHandbrake = 0.f, float fSteer = 0.f)
    {
        using namespace Brenmor;
        Game::GameContext& context = QorTest::EditModeScope::Context();
        Vehicle::PxVehicleDriveDynData& d = Vehicle()->mDriveDynData;
        m_pSDK->BeforePhysicsStep(context);
        Physics::PhysicsManager::GetInstance()->GetScene()->Simulate(Physics::PhysicsManager::kStepSeconds);
        d.setAnalogInput(Vehicle::eANALOG_INPUT_ACCEL, fAccel);
        d.setAnalogInput(Vehicle::eANALOG_INPUT_BRAKE, fBrake);
        d.setAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE, fHandbrake);
        d.setAnalogInput(Vehicle::eANALOG_INPUT_STEER_RIGHT, fSteer);
        m_pSDK->AfterPhysicsStep(context);
        m_pSDK->Manage(context);
    }
    void Run(int iSteps, float fAccel, float fBrake = 0.f, float fHandbrake = 0.f, float fSteer = 0.f)
    {
        for (int i = 0; i < iSteps; ++i)
            Step(fAccel, fBrake, fHandbrake, fSteer);
    }
    // Straight forward at the speed (m/s), wheels rolling with it.
    void Launch(float fSpeed)
    {
        using namespace Brenmor;
        Chassis()->SetLinearVelocity({0.f, -fSpeed, 0.f});
        for (uint32_t i = 0; i < 4; ++i)
            Vehicle()->mWheelsDynData.setWheelRotationSpeed(i, fSpeed / kWheelRadius);
    }

    Brenmor::Vehicle::PxVehicleDrive4W* Vehicle() const { return m_pSDK->m_pVehicle; }
    Brenmor::Physics::PhysicActor* Chassis() const { return m_pBody->GetPhysicActor(0); }
    float ForwardSpeed() const { return Vehicle()->computeForwardSpeed(); }

    QorTest::EditModeScope m_editMode;
    QorTest::SettingTreeScope m_settings;
    std::shared_ptr<Brenmor::Physics::CollisionMesh> m_pMesh;
    Brenmor::GameServices::Actor* m_pCar = nullptr;
    Brenmor::GameServices::RigidBody* m_pBody = nullptr;
    VA2VehicleSDK* m_pSDK = nullptr;
    Brenmor::GameServices::Actor* m_apWheelActors[4] = {};
    Va2PhysicWheel* m_apWheels[4] = {};
    bool m_bStarted = false;
};

} // namespace Va2Test
