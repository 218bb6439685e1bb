#pragma once
// A car for the vehicle component tests: a car actor with its drive and four wheel actors
// (front y < 0, left x > 0) carrying physics wheels, a game context whose component-skip
// flag the test sets, and a setting tree. Everything goes when the rig does.
#include <memory>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

namespace Va2Test {

class CarRig {
public:
    CarRig()
    {
        using namespace Brenmor;
        if (!Game::GameContext::s_pInstance)
            m_pOwnContext = std::make_unique<Game::GameContext>();
        m_bWasSkip = Game::GameContext::s_pInstance->IsComponentSkip();
        SetComponentSkip(false);
        m_bOwnSettings = Va2SettingMgr::GetInstance() == nullptr;
        if (m_bOwnSettings)
            Va2SettingMgr::Create();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pCar = pFactory->CreateActor(StringId("Car"));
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
    ~CarRig()
    {
        Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pCar);
        SetComponentSkip(m_bWasSkip);
        if (m_bOwnSettings)
            Va2SettingMgr::Destroy();
    }
    CarRig(const CarRig&) = delete;
    CarRig& operator=(const CarRig&) = delete;

    static void SetComponentSkip(bool bSet)
    {
        Brenmor::Game::GameContext::s_pInstance->SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, bSet);
    }

    template <typename T>
    static T* Add(Brenmor::GameServices::Actor& actor)
    {
        Brenmor::GameServices::CreationDesc desc;
        T* p = new T(actor, desc);
        actor.AddComponent(p);
        return p;
    }

    Brenmor::GameServices::Actor* m_pCar = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    Brenmor::GameServices::Actor* m_apWheelActors[4] = {};
    Va2PhysicWheel* m_apWheels[4] = {}; // front left, front right, rear left, rear right

private:
    std::unique_ptr<Brenmor::Game::GameContext> m_pOwnContext;
    bool m_bWasSkip = false;
    bool m_bOwnSettings = false;
};

} // namespace Va2Test
