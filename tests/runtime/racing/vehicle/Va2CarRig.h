#pragma once
// A car for the vehicle component tests: a car actor with its drive and four wheel actors
// (front y < 0, left x > 0) carrying physics wheels, a game context whose component-skip
// flag the test sets, and a setting tree. Everything goes when the rig does.
#include "components/ComponentTestFixture.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/MeshComponent.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

namespace Va2Test {

class CarRig {
public:
    CarRig()
    {
        using namespace Brenmor;
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pCar = pFactory->CreateActor(StringId("Car"));
        Add<GameServices::Mesh>(*m_pCar)->SetModelPath("models/cars/test_car.mdl");
        m_pVehicleSDK = Add<VA2VehicleSDK>(*m_pCar);
        const Math::Vector3 positions[4] = {{0.8f, -1.3f, 0.3f}, {-0.8f, -1.3f, 0.3f}, {0.8f, 1.3f, 0.3f},
                                            {-0.8f, 1.3f, 0.3f}};
        for (int i = 0; i < 4; ++i) {
            m_apWheelActors[i] = pFactory->CreateActor(StringId(VA2VehicleSDK::kWheelActorNames[i]), 0, m_pCar);
            Math::Matrix34 local;
            local.translation = positions[i];
            m_apWheelActors[i]->SetLocalTransform(local);
            m_apWheels[i] = Add<Va2PhysicWheel>(*m_apWheelActors[i]);
        }
        GameServices::CreationDesc desc;
        for (Va2PhysicWheel* pWheel : m_apWheels)
            pWheel->PostObjectInit(desc);
        m_pVehicleSDK->FindWheels();
    }
    ~CarRig() { Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pCar); }
    CarRig(const CarRig&) = delete;
    CarRig& operator=(const CarRig&) = delete;

    static void SetComponentSkip(bool bSet) { QorTest::EditModeScope::Set(bSet); }

    template <typename T>
    static T* Add(Brenmor::GameServices::Actor& actor)
    {
        return QorTest::AddComponent<T>(actor);
    }

private:
    // Declared first: the context and the tree outlive the car.
    QorTest::EditModeScope m_editMode;
    QorTest::SettingTreeScope m_settings;

public:
    Brenmor::GameServices::Actor* m_pCar = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    Brenmor::GameServices::Actor* m_apWheelActors[4] = {};
    Va2PhysicWheel* m_apWheels[4] = {}; // front left, front right, rear left, rear right
};

} // namespace Va2Test
