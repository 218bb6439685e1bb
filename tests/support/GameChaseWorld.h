#pragma once
// The game's car on the test stage with an actor for a camera-mode manager and one chase
// set-up under it: what the game's camera tests build before they add their manager and
// modes. The followed car optionally carries the game's human controller and mounted views.
#include "components/ComponentTestFixture.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/audio/AudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/input/InputManager.h"
#include "platform/render/ParticleEffects.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace TestSupport {

class GameChaseWorld {
public:
    explicit GameChaseWorld(const char* pCarName, bool bWithViews = false)
        : car(pCarName), cameras("Cameras"), setUpActor("Spring", cameras.Get())
    {
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        Brenmor::Graphics::HHParticlesManager::ResetInstance();
        Brenmor::Input::InputManager::GetInstance()->ClearInjectedEvents();
        QMUCamera::ResetInstances();
        car.AddToCar<Va2VehicleRaceStats>();
        car.AddToCar<QorVehicleSnd>()->ResolveEvents();
        pVehicle = car.AddToCar<QorVehicle>();
        if (bWithViews) {
            pController = car.AddToCar<QorHumanController>();
            pViews = car.AddToCar<QorGameCameraViews>();
        }
        EXPECT_EQ(0, car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, pVehicle->Start(QorTest::EditModeScope::Context()));
        if (pController)
            pController->m_pCameraViews = pViews;
        pSetUp = QorTest::AddComponent<Va2SpringCamera>(*setUpActor);
    }
    ~GameChaseWorld()
    {
        Brenmor::Input::InputManager::GetInstance()->ClearInjectedEvents();
        QMUCamera::ResetInstances();
        QorReplayManager::s_pSingletonInstance = nullptr;
        QorVehicleFxPool::DestroyInstance();
    }
    GameChaseWorld(const GameChaseWorld&) = delete;
    GameChaseWorld& operator=(const GameChaseWorld&) = delete;

    // The chase set-up the tests share: pitch (degrees) above the car, distance (m), field of
    // view (degrees), springs close to critical damping, looking 1 m over the car's origin.
    void SetUpSprings(float fPitchDegrees, float fDistance, float fFovDegrees)
    {
        pSetUp->SetPitchTargetValue(fPitchDegrees);
        pSetUp->SetPitchElasticity(40.f);
        pSetUp->SetPitchSponginess(12.f);
        pSetUp->SetPitchMaxExtent(20.f);
        pSetUp->SetYawTargetValue(0.f);
        pSetUp->SetYawElasticity(60.f);
        pSetUp->SetYawSponginess(14.f);
        pSetUp->SetYawMaxExtent(30.f);
        pSetUp->SetDistanceTargetValue(fDistance);
        pSetUp->SetDistanceElasticity(50.f);
        pSetUp->SetDistanceSponginess(14.f);
        pSetUp->SetDistanceMaxExtent(2.f);
        pSetUp->SetFocalNormal(fFovDegrees);
        pSetUp->SetTargetOffset({0.f, 0.f, 1.f});
    }

    Va2Test::BuiltCar car;
    QorTest::ActorScope cameras;
    QorTest::ActorScope setUpActor;
    QorVehicle* pVehicle = nullptr;
    QorHumanController* pController = nullptr; // with views only
    QorGameCameraViews* pViews = nullptr;      // with views only
    Va2SpringCamera* pSetUp = nullptr;
};

} // namespace TestSupport
