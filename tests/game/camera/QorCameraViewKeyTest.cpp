// The driver's camera button: the chase camera's set-ups up to the last one, then the car's
// mounted views, then the chase set-ups again from the first; a car without views, or a
// camera manager with a single set-up or without a chase mode, steps through what there is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using V = QorGameCameraViewId;

namespace {

// A handler in front with the driving priority, as the driving-input handler is while driving.
struct DrivingPriority : Input::InputHandler {
    int GetPriority() const override { return 3; }
};

// A camera manager that makes no chase mode, whatever set-ups it has.
class NoChaseManager : public Va2CameraModeMgr {
public:
    using Va2CameraModeMgr::Va2CameraModeMgr;
    void AddChaseMode(const char*, Va2SpringCamera*) override {}
};

// The player's car with its views, followed by a camera manager with the given set-ups.
class KeyWorld {
public:
    KeyWorld(int iSetUps, std::vector<int> views, bool bChaseMode)
        : m_car("KeyCar"), m_cameras("KeyCameras")
    {
        QMUCamera::ResetInstances();
        Input::InputManager::ResetInstance();
        Input::InputHandler::ClearHandlers();
        m_pReplay = TestSupport::CreateReplayManager();
        auto* pCar = QorTest::AddComponent<QorVehicle>(*m_car);
        pCar->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
        pCar->m_uPlayerIndex = 0;
        m_pViews = QorTest::AddComponent<QorGameCameraViews>(*m_car);
        for (int id : views) {
            m_pViews->m_views.emplace_back();
            m_pViews->m_views.back().view = QorGameCameraViewId(id);
        }
        m_pController = QorTest::AddComponent<QorHumanController>(*m_car);
        GameServices::CreationDesc desc;
        EXPECT_EQ(m_pController->PostObjectInit(desc), 0);
        EXPECT_EQ(m_pController->Start(Context()), 0);

        m_pManager = bChaseMode ? QorTest::AddComponent<Va2CameraModeMgr>(*m_cameras)
                                : QorTest::AddComponent<NoChaseManager>(*m_cameras);
        EXPECT_EQ(m_pManager->PostObjectInit(desc), 0);
        for (int id = 0; id < iSetUps; ++id) {
            GameServices::Actor* pChild = GameServices::ObjectFactory::GetInstance()->CreateActor(
                StringId(("KeySetUp" + std::to_string(id)).c_str()), 0, m_cameras.Get());
            QorTest::AddComponent<Va2SpringCamera>(*pChild)->m_uCameraId = static_cast<unsigned long>(id);
        }
        m_pManager->m_target.SetEntityName(m_car.Get()->GetName());
        EXPECT_EQ(m_pManager->Start(Context()), 0);
        EXPECT_EQ(m_pManager->GetTargetVehicle(), pCar);
        Input::InputHandler::PushCurrentHandler(&m_driving);
    }
    ~KeyWorld()
    {
        Input::InputHandler::PopCurrentHandler(&m_driving);
        m_pController->Stop(Context());
        m_pManager->Stop(Context());
        Input::InputHandler::ClearHandlers();
        Input::InputManager::ResetInstance();
        QMUCamera::ResetInstances();
        QorReplayManager::s_pSingletonInstance = nullptr;
    }
    KeyWorld(const KeyWorld&) = delete;
    KeyWorld& operator=(const KeyWorld&) = delete;

    // One press of the camera button; the chase set-up and the car's view after it.
    std::pair<int, int> Press()
    {
        Input::InputManager* pInput = Input::InputManager::GetInstance();
        pInput->PulseEvent(QorHumanController::kEventCameraView);
        pInput->Update();
        m_pController->Manage(Context());
        pInput->Update(); // the pulse ends
        return {m_pManager->GetViewCameraIndex(), m_pViews->GetCurrentViewId()};
    }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    QorTest::EditModeScope m_edit;
    StrongPtr<QorReplayManager> m_pReplay;
    QorTest::ActorScope m_car;
    QorTest::ActorScope m_cameras;
    QorGameCameraViews* m_pViews = nullptr;
    QorHumanController* m_pController = nullptr;
    Va2CameraModeMgr* m_pManager = nullptr;
    DrivingPriority m_driving;
};

} // namespace

TEST(QorCameraViewKeyTest, TheButtonStepsThroughChaseSetUpsThenTheCarsViews)
{
    constexpr int U = V::eGameCameraUndef; // no car view: the chase camera shows
    struct Case {
        const char* pName;
        int iSetUps;
        std::vector<int> views;
        bool bChaseMode;
        std::vector<std::pair<int, int>> presses; // (set-up, view) after each press
    };
    const Case cases[] = {
        {"three set-ups, three views",
         3,
         {V::Bonnet, V::Bumper, V::Cockpit},
         true,
         {{1, U}, {2, U}, {2, V::Bonnet}, {2, V::Bumper}, {2, V::Cockpit}, {0, U}, {1, U}, {2, U}, {2, V::Bonnet}}},
        {"replay positions are not offered to the driver",
         2,
         {V::Bonnet, V::Helicopter, V::Bumper},
         true,
         {{1, U}, {1, V::Bonnet}, {1, V::Bumper}, {0, U}, {1, U}, {1, V::Bonnet}}},
        {"one set-up", 1, {V::Bonnet, V::Cockpit}, true, {{0, V::Bonnet}, {0, V::Cockpit}, {0, U}, {0, V::Bonnet}}},
        {"a car without views", 3, {}, true, {{1, U}, {2, U}, {0, U}, {1, U}, {2, U}, {0, U}}},
        // set-ups the manager could not make a chase mode for cannot be stepped
        {"no chase mode", 3, {V::Bonnet, V::Bumper}, false, {{0, V::Bonnet}, {0, V::Bumper}, {0, U}, {0, V::Bonnet}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Core::LogCapture quiet;
        KeyWorld world(c.iSetUps, c.views, c.bChaseMode);
        std::vector<std::pair<int, int>> got;
        for (size_t i = 0; i < c.presses.size(); ++i)
            got.push_back(world.Press());
        EXPECT_EQ(got, c.presses);
    }
}
