// The driving-input handler: its filters' tuning in the debug menu, the two tuning files
// (per wheel brand, damaged ones), the filter each car gets, the device the player uses,
// the player's saved settings, blocked events and the race phases that hold and stop the car.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "game/profile/QorSaveRecord.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/files/FileSystemController.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/engine/GameContext.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/MakeRaceManager.h"

using Brenmor::Core::MenuDebug;
using namespace Brenmor;
using Options = QorProfileOptions;

namespace {

constexpr const char* kFixtures = "INPUTTEST:/";

// A car of the given control with its input object, as the handler sees one.
struct TestCar {
    GameServices::Actor* pActor = nullptr;
    Va2Vehicle* pVehicle = nullptr;
    VA2VehicleSDK* pSDK = nullptr;
    QorHumanController* pHuman = nullptr;
};

class DrivingInputHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuDebug::Reset();
        Input::InputManager::ResetInstance();
        Input::InputHandler::ClearHandlers();
        Core::FileSystemController::ResetInstance();
        // the race manager reads the game's data; the tuning files come from the fixtures
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        Core::FileSystemController::GetInstance()->Mount(kFixtures, QorTestSourcePath("/tests/fixtures/input"));
    }
    void TearDown() override
    {
        DestroyHandler();
        Input::InputHandler::ClearHandlers();
        m_pCameras = nullptr;
        Input::InputManager::ResetInstance();
        Core::FileSystemController::ResetInstance();
        MenuDebug::Reset();
    }

    QorDrivingInputHandler& CreateHandler(const char* pFiltering = "INPUTTEST:/filtering_brands.cfg",
                                          const char* pFeedback = "INPUTTEST:/force_feedback_brands.cfg")
    {
        EXPECT_EQ(QorDrivingInputHandler::Create(pFiltering, pFeedback), 0);
        return *QorDrivingInputHandler::s_pInstance;
    }
    static void DestroyHandler()
    {
        if (!QorDrivingInputHandler::s_pInstance)
            return;
        QorDrivingInputHandler::s_pInstance->Destroy();
        delete QorDrivingInputHandler::s_pInstance;
        QorDrivingInputHandler::s_pInstance = nullptr;
    }

    TestCar MakeCar(const char* pName, int iControl, bool bControllerMenu = false)
    {
        TestCar car;
        car.pActor = m_factory.CreateActor(pName);
        car.pVehicle = new Va2Vehicle(*car.pActor, m_desc);
        car.pActor->AddComponent(car.pVehicle);
        car.pSDK = new VA2VehicleSDK(*car.pActor, m_desc);
        car.pActor->AddComponent(car.pSDK);
        car.pVehicle->m_pVehicleSDK = car.pSDK;
        car.pVehicle->SetControl(Va2ControlKind::FromIndex(iControl));
        car.pHuman = new QorHumanController(*car.pActor, m_desc);
        car.pHuman->m_bIsAControllerMenu = bControllerMenu;
        car.pActor->AddComponent(car.pHuman);
        return car;
    }
    // The cameras follow the car: the handler's way to the local player's car outside a race.
    void Follow(const TestCar& car)
    {
        if (!m_pCameras) {
            m_pCamerasActor = m_factory.CreateActor("Cameras");
            m_pCameras = new Va2CameraModeMgr(*m_pCamerasActor, m_desc);
            m_pCamerasActor->AddComponent(m_pCameras);
        }
        m_pCameras->SetTarget(car.pVehicle);
    }

    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    GameServices::Actor* m_pCamerasActor = nullptr;
    Va2CameraModeMgr* m_pCameras = nullptr;
};

} // namespace

TEST(QorDrivingInputHandler, FilterTuningIsInTheDebugMenuWhileTheHandlerLives)
{
    MenuDebug::Reset();
    Brenmor::Core::LogCapture quiet; // no data folder here: the tuning files are missing
    ASSERT_EQ(QorDrivingInputHandler::s_pInstance, nullptr);
    QorDrivingInputHandler::Create();
    ASSERT_NE(QorDrivingInputHandler::s_pInstance, nullptr);
    for (const char* pDevice : {"Pad", "Keyboard", "Steering Wheel"})
        EXPECT_NE(MenuDebug::FindEntry({"QOR", "DeviceFiltering", pDevice, "Steering", "Sensitivity"}), nullptr)
            << pDevice;
    EXPECT_NE(MenuDebug::FindEntry({"QOR", "DeviceFiltering", "EndRace", "Additive Brake Factor"}), nullptr);
    EXPECT_EQ(QorDrivingInputHandler::Create(), 0x10000) << "one handler only";

    QorDrivingInputHandler::s_pInstance->Destroy();
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
    EXPECT_EQ(MenuDebug::FindEntry({"QOR", "DeviceFiltering", "Pad", "Steering", "Sensitivity"}), nullptr);
    EXPECT_EQ(MenuDebug::FindEntry({"QOR", "DeviceFiltering", "EndRace", "Additive Brake Factor"}), nullptr);
    MenuDebug::Reset();
}

// DeviceFiltering first, then each device's entry; the wheel and the force feedback take the
// entry of the wheel brand the device manager reports, and again when the wheel changes.
TEST_F(DrivingInputHandlerTest, TuningFilesLayerTheDeviceEntriesAndFollowTheWheelBrand)
{
    Input::InputDriver& driver = Input::InputManager::GetInstance()->GetDriver();
    driver.SetWheelType(2);
    QorDrivingInputHandler& handler = CreateHandler();
    EXPECT_FLOAT_EQ(handler.GetPadFilter().m_fSteerSpeedLimitIncrease, 7.f) << "from DeviceFiltering";
    EXPECT_FLOAT_EQ(handler.GetPadFilter().m_fDeadZone, 12.f) << "from PadFiltering";
    EXPECT_FLOAT_EQ(handler.GetKeyboardFilter().m_fSteerSpeedLimitIncrease, 7.f);
    EXPECT_FLOAT_EQ(handler.GetKeyboardFilter().m_fAccSpeedLimitIncrease, 2.5f) << "from KeyboardFiltering";
    EXPECT_FLOAT_EQ(handler.GetPadKeyboardFilter().m_fAccSpeedLimitIncrease, 2.5f) << "the pad's keys too";
    EXPECT_FLOAT_EQ(handler.GetWheelFilter().m_fSteerSpeedLimitIncrease, 50.f) << "the Logitech entry";
    EXPECT_FLOAT_EQ(handler.GetForceFeedback().m_fSpringStrength, 2.f) << "the Logitech entry";
    EXPECT_FLOAT_EQ(handler.GetDefaultSetting(QorDrivingInputHandler::BLOCK_PAD, 5), 12.f);
    EXPECT_FLOAT_EQ(handler.GetDefaultSetting(QorDrivingInputHandler::BLOCK_WHEEL, 11), 0.5f);
    EXPECT_FLOAT_EQ(handler.GetDefaultSetting(QorDrivingInputHandler::BLOCK_KEYBOARD, 1), -1.f) << "unused slot";

    driver.SetWheelType(3); // ThrustMaster has no entry of its own: DeviceFiltering alone
    EXPECT_FLOAT_EQ(handler.GetWheelFilter().m_fSteerSpeedLimitIncrease, 7.f);
    driver.SetWheelType(1);
    EXPECT_FLOAT_EQ(handler.GetWheelFilter().m_fSteerSpeedLimitIncrease, 90.f) << "the Default entry";
    EXPECT_FLOAT_EQ(handler.GetForceFeedback().m_fSpringStrength, 1.25f);
}

// A user's damaged file is logged and Create says so; the filters keep their built-in tuning
// and the handler still works.
TEST_F(DrivingInputHandlerTest, DamagedTuningFilesAreLoggedAndChangeNothing)
{
    struct Case {
        const char* pFiltering;
        const char* pFeedback;
    };
    const Case cases[] = {
        {"INPUTTEST:/filtering_syntax_error.cfg", ""},
        {"INPUTTEST:/filtering_endless_loop.cfg", ""},
        {"INPUTTEST:/missing.cfg", ""},
        {"", "INPUTTEST:/force_feedback_missing_key.cfg"},
    };
    const Va2PadInputFilter builtIn;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pFiltering) + " " + c.pFeedback);
        Core::LogCapture log;
        EXPECT_EQ(QorDrivingInputHandler::Create(c.pFiltering, c.pFeedback) != 0, true);
        EXPECT_GE(log.Count(Core::LOG_ERROR), 1u);
        QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
        EXPECT_FLOAT_EQ(handler.GetPadFilter().m_fDeadZone, builtIn.m_fDeadZone);
        EXPECT_FLOAT_EQ(handler.GetPadFilter().m_fSteerSpeedLimitIncrease, builtIn.m_fSteerSpeedLimitIncrease);
        EXPECT_STREQ(handler.GetActiveFilter()->GetName(), "Keyboard");
        DestroyHandler();
    }
}

// Family of the device used last -> the filter the player drives with; the wheel's force
// feedback runs only while the wheel is used and the handler is in front.
TEST_F(DrivingInputHandlerTest, TheDeviceUsedPicksItsFilterAndTheWheelsForceFeedback)
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    const int iWheelSlot = pInput->GetDriver().AddController(32, "wheel");
    Input::ForceFeedbackRecord* pDevice = pInput->GetDriver().EnableForceFeedback(iWheelSlot);
    ASSERT_NE(pDevice, nullptr);
    pInput->GetDriver().AddController(4, "pad");
    QorDrivingInputHandler& handler = CreateHandler();
    Input::InputHandler::PushCurrentHandler(&handler);
    TestCar car = MakeCar("Player", Va2ControlKind::Human);
    Follow(car);
    handler.Update();

    struct Case {
        int iFamily;
        const char* pFilter;
        bool bForceFeedback;
    };
    const Case cases[] = {{4, "Pad", false},      {32, "Wheel", true},     {1, "Keyboard", false},
                          {64, "Wheel", true},    {2, "Keyboard", false},  {128, "Wheel", true},
                          {4, "Pad", false}};
    uint32_t uFrame = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iFamily);
        // a control of the family goes down: the input manager announces the new family
        pInput->InjectControl(c.iFamily, 0, 0);
        pInput->Update(uFrame++);
        pInput->InjectControl(c.iFamily, 0, 32767);
        pInput->Update(uFrame++);
        ASSERT_EQ(pInput->GetCurrentDeviceFamily(), c.iFamily);
        EXPECT_STREQ(handler.GetActiveFilter()->GetName(), c.pFilter);
        EXPECT_EQ(car.pSDK->m_pInputFilter, handler.GetActiveFilter()) << "the car drives through it";
        EXPECT_EQ(pDevice->bRunning, c.bForceFeedback);
        pInput->InjectControl(c.iFamily, 0, 0);
    }
    EXPECT_TRUE(handler.IsPadFilterActive());
}

// AI cars get the neutral filter, other kinds the null one, the player's car the active
// filter only while the handler is in front; a car of the input-configuration menu is left alone.
TEST_F(DrivingInputHandlerTest, EachCarGetsTheFilterOfWhoDrivesIt)
{
    QorDrivingInputHandler& handler = CreateHandler();
    TestCar player = MakeCar("Player", Va2ControlKind::Human);
    TestCar ai = MakeCar("AI", Va2ControlKind::AI);
    TestCar remote = MakeCar("Remote", Va2ControlKind::Network);
    TestCar menu = MakeCar("Menu", Va2ControlKind::Human, true);
    Follow(player);

    handler.Update();
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetNullFilter()) << "the handler is not in front";
    EXPECT_EQ(ai.pSDK->m_pInputFilter, &handler.GetNeutralFilter());
    EXPECT_EQ(remote.pSDK->m_pInputFilter, &handler.GetNullFilter());
    EXPECT_EQ(menu.pSDK->m_pInputFilter, nullptr);

    Input::InputHandler::PushCurrentHandler(&handler);
    EXPECT_EQ(player.pSDK->m_pInputFilter, handler.GetActiveFilter()) << "activation attaches it";
    EXPECT_EQ(handler.GetInputTarget(), player.pSDK);

    ai.pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Network));
    handler.Update();
    EXPECT_EQ(ai.pSDK->m_pInputFilter, &handler.GetNullFilter()) << "a control change is followed";
    EXPECT_EQ(menu.pSDK->m_pInputFilter, nullptr);
}

// The player's saved settings reach the filters and change what they output; unset (-1)
// and damaged values keep the filter's own.
TEST_F(DrivingInputHandlerTest, SavedSensitivitiesAndDeadZonesShapeTheFilters)
{
    QorDrivingInputHandler& handler = CreateHandler();
    Options options;
    for (auto& page : options.m_afTuning)
        page.fill(-1.f);
    auto& pad = options.m_afTuning[Options::ePad];
    pad[Options::eAccSensitivity] = 1.f;
    pad[Options::eAccDeadZone] = 20.f;
    pad[Options::eSteerSensitivity] = 0.75f;
    pad[Options::eBrakeDeadZone] = std::numeric_limits<float>::quiet_NaN();
    auto& wheel = options.m_afTuning[Options::eWheel];
    wheel[Options::eSteerSensitivity] = 0.25f;
    wheel[Options::eSteerDeadZone] = 5.f;
    wheel[Options::eWheelRotation] = 0.25f;
    options.m_afTuning[Options::eKeyboard][Options::eAccSensitivity] = 3.f;

    const float fBrakeDeadZoneBefore = handler.GetPadFilter().m_fBrakeDeadZone;
    const float fKeyboardBrakeBefore = handler.GetKeyboardFilter().GetBrakeSensitivity();
    Core::LogCapture log;
    handler.ApplyProfileSettings(options);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u) << "the NaN, and not the unset values";

    // steering exponent: 1 / (2 (1 - 2 (1 - s)) + 1) above 0.5, 2 (1 - 2 s) + 1 below
    EXPECT_FLOAT_EQ(handler.GetPadFilter().m_fSensitivityExponent, 0.5f);
    EXPECT_FLOAT_EQ(handler.GetWheelFilter().m_fSensitivityExponent, 2.f);
    EXPECT_FLOAT_EQ(handler.GetWheelFilter().m_fDeadZone, 5.f);
    EXPECT_FLOAT_EQ(handler.GetPadFilter().m_fBrakeDeadZone, fBrakeDeadZoneBefore) << "NaN refused";
    EXPECT_FLOAT_EQ(handler.GetKeyboardFilter().GetAccSensitivity(), 3.f);
    EXPECT_FLOAT_EQ(handler.GetKeyboardFilter().GetBrakeSensitivity(), fKeyboardBrakeBefore) << "unset";
    EXPECT_FLOAT_EQ(Input::InputManager::GetInstance()->GetDriver().GetWheelRotation(), 0.25f);

    // half throttle through a 20 % dead zone: (0.5 - 0.2) / 0.8
    Input::InputManager::GetInstance()->InjectEvent(Va2InputFilter::EVENT_ACCELERATE, 16384);
    Input::InputManager::GetInstance()->Update(1);
    EXPECT_FLOAT_EQ(handler.GetPadFilter().GetAccelerator(), 0.375f);
}

// A blocked event reads 0 in the pad, keyboard and wheel filters but not in the neutral one.
TEST_F(DrivingInputHandlerTest, BlockedEventsReadZeroInTheDeviceFiltersOnly)
{
    QorDrivingInputHandler& handler = CreateHandler();
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    pInput->InjectEvent(Va2InputFilter::EVENT_HANDBRAKE, 32768);
    pInput->InjectEvent(Va2InputFilter::EVENT_GEAR_UP, 32768);
    pInput->Update(1);
    Va2InputFilter* const apDevice[] = {&handler.GetPadFilter(), &handler.GetKeyboardFilter(), &handler.GetWheelFilter()};

    handler.BlockInputEvent(Va2InputFilter::EVENT_HANDBRAKE);
    handler.BlockInputEvent(Va2InputFilter::EVENT_HANDBRAKE);
    handler.BlockInputEvent(Va2InputFilter::EVENT_GEAR_UP);
    for (Va2InputFilter* pFilter : apDevice) {
        EXPECT_EQ(pFilter->ReadEvent(Va2InputFilter::EVENT_HANDBRAKE), 0.f) << pFilter->GetName();
        EXPECT_EQ(pFilter->m_aiBlockedEvents.size(), 2u) << "blocked once: " << pFilter->GetName();
    }
    EXPECT_EQ(handler.GetNeutralFilter().ReadEvent(Va2InputFilter::EVENT_HANDBRAKE), 1.f);

    handler.UnblockInputEvent(Va2InputFilter::EVENT_HANDBRAKE);
    for (Va2InputFilter* pFilter : apDevice) {
        EXPECT_EQ(pFilter->ReadEvent(Va2InputFilter::EVENT_HANDBRAKE), 1.f) << pFilter->GetName();
        EXPECT_EQ(pFilter->ReadEvent(Va2InputFilter::EVENT_GEAR_UP), 0.f) << pFilter->GetName();
    }
    handler.ClearBlockedEvents();
    for (Va2InputFilter* pFilter : apDevice)
        EXPECT_EQ(pFilter->ReadEvent(Va2InputFilter::EVENT_GEAR_UP), 1.f) << pFilter->GetName();
}

// A weekly event driven without the handbrake: from the stage's load the handbrake the player
// holds reads 0 in every device filter, so it never reaches the car, until the stage unloads.
// Another event, or the same flag outside a weekly challenge, leaves the handbrake alone.
TEST_F(DrivingInputHandlerTest, AWeeklyEventWithoutHandbrakeBlocksItForItsStage)
{
    QorDrivingInputHandler& handler = CreateHandler();
    StrongPtr<QorRaceManager> pRaceManager = TestSupport::MakeRaceManager();
    Game::GameContext context;
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    pInput->InjectEvent(Va2InputFilter::EVENT_HANDBRAKE, 32768);
    pInput->Update(1);
    Va2InputFilter* const apDevice[] = {&handler.GetPadFilter(), &handler.GetKeyboardFilter(), &handler.GetWheelFilter()};
    const struct {
        const char* pName;
        int eMode;
        bool bHandBreakDisable;
        bool bBlocked;
    } cases[] = {
        {"weekly, no handbrake", QorGameMode::MODE_WEEKLY_CHALLENGE, true, true},
        {"weekly with handbrake", QorGameMode::MODE_WEEKLY_CHALLENGE, false, false},
        {"quick race", QorGameMode::MODE_QUICKRACE, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        pRaceManager->SetGameMode(c.eMode);
        pRaceManager->m_CurrentEvent.m_bHandBreakDisable = c.bHandBreakDisable;
        ASSERT_EQ(pRaceManager->OnLevelLoaded(&context), 0);
        for (Va2InputFilter* pFilter : apDevice)
            EXPECT_EQ(pFilter->ReadEvent(Va2InputFilter::EVENT_HANDBRAKE), c.bBlocked ? 0.f : 1.f) << pFilter->GetName();
        ASSERT_EQ(pRaceManager->OnLevelUnLoaded(&context), 0);
        for (Va2InputFilter* pFilter : apDevice)
            EXPECT_EQ(pFilter->ReadEvent(Va2InputFilter::EVENT_HANDBRAKE), 1.f) << "after the stage: " << pFilter->GetName();
    }
}

// A worn-out gearbox takes the gear keys from its own car only: the player keeps shifting
// while another car's gearbox is broken (an AI rival, or the other car of a hot-seat pair
// while the player drives this one), and gets the keys back once the gearbox is mended.
TEST_F(DrivingInputHandlerTest, AFailedGearboxTakesTheGearKeysFromItsOwnCarOnly)
{
    struct Case {
        const char* pWhat;
        int iOtherControl;
        bool bPlayerBroken, bOtherBroken;
        bool bDriveOther; // the player has taken the other car's seat
        bool bShifts;     // the gear-up key reaches the driven car
    } const cases[] = {
        {"both gearboxes work", Va2ControlKind::AI, false, false, false, true},
        {"an AI rival's gearbox failed", Va2ControlKind::AI, false, true, false, true},
        {"the player's gearbox failed", Va2ControlKind::AI, true, false, false, false},
        {"the player's gearbox mended", Va2ControlKind::AI, false, false, false, true},
        {"the waiting hot-seat car's gearbox failed", Va2ControlKind::Human, false, true, false, true},
        {"the player drives the broken hot-seat car", Va2ControlKind::Human, false, true, true, false},
        {"the player drives the other hot-seat car", Va2ControlKind::Human, true, false, true, true},
    };
    QorDrivingInputHandler& handler = CreateHandler();
    handler.SetActiveFilterKind(QorDrivingInputHandler::FILTER_KEYBOARD);
    handler.SetManualGearbox(true);
    TestCar player = MakeCar("Player", Va2ControlKind::Human);
    TestCar other = MakeCar("Other", Va2ControlKind::AI);
    QorWatCarModifiers aModifiers[2];
    TestCar* const apCars[2] = {&player, &other};
    for (int i = 0; i < 2; ++i) {
        apCars[i]->pSDK->m_pVehicle = Vehicle::PxVehicleDrive4W::allocate(4);
        apCars[i]->pSDK->m_driveInputs.m_bManualGearbox = true; // as the wear finds a manual car
        aModifiers[i].Init(apCars[i]->pSDK, QorWatCarModifiers::Values());
    }
    Follow(player);
    Input::InputHandler::PushCurrentHandler(&handler);
    handler.Update(); // the step after an activation is skipped
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    pInput->InjectEvent(Va2InputFilter::EVENT_GEAR_UP, 32768);
    pInput->Update(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        other.pVehicle->SetControl(Va2ControlKind::FromIndex(c.iOtherControl));
        Follow(c.bDriveOther ? other : player);
        // the wear rules' frame: each car's own gearbox sum
        aModifiers[0].Accumulate(QorWatCarModifiers::kGearboxSwitchTime, c.bPlayerBroken ? 1.f : 0.f);
        aModifiers[1].Accumulate(QorWatCarModifiers::kGearboxSwitchTime, c.bOtherBroken ? 1.f : 0.f);
        for (QorWatCarModifiers& modifiers : aModifiers)
            modifiers.ApplyChanges();
        for (TestCar* pCar : apCars)
            pCar->pSDK->m_pVehicle->mDriveDynData.setGearUp(false);
        handler.Update();
        const TestCar& driven = c.bDriveOther ? other : player;
        const TestCar& parked = c.bDriveOther ? player : other;
        ASSERT_EQ(handler.GetInputTarget(), driven.pSDK);
        EXPECT_EQ(driven.pSDK->m_pVehicle->mDriveDynData.mGearUpPressed, c.bShifts);
        EXPECT_FALSE(parked.pSDK->m_pVehicle->mDriveDynData.mGearUpPressed) << "the key drives one car";
        for (const Va2InputFilter* pFilter :
             {static_cast<const Va2InputFilter*>(&handler.GetKeyboardFilter()),
              static_cast<const Va2InputFilter*>(&handler.GetPadFilter()),
              static_cast<const Va2InputFilter*>(&handler.GetWheelFilter())})
            EXPECT_TRUE(pFilter->m_aiBlockedEvents.empty()) << "no block of the player's device: " << pFilter->GetName();
    }
    for (TestCar* pCar : apCars) {
        pCar->pSDK->m_pVehicle->free();
        pCar->pSDK->m_pVehicle = nullptr;
    }
}

// The race manager's four notices: reset holds the car, the countdown lets the throttle
// through, racing gives the player's filter back (the one chosen during the hold), the
// end brakes the car to rest.
TEST_F(DrivingInputHandlerTest, RacePhasesHoldReleaseAndStopThePlayersCar)
{
    StrongPtr<QorRaceManager> pRaceManager = TestSupport::MakeRaceManager();
    QorDrivingInputHandler& handler = CreateHandler();
    Input::InputHandler::PushCurrentHandler(&handler);
    TestCar player = MakeCar("Player", Va2ControlKind::Human);
    Follow(player);
    handler.Update();
    ASSERT_EQ(player.pSDK->m_pInputFilter, &handler.GetKeyboardFilter());

    Va2RaceManager::InvokeAll(pRaceManager->m_resetCallbacks);
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetStopFilter());
    EXPECT_TRUE(handler.GetStopFilter().m_bStopped) << "held";
    EXPECT_FALSE(handler.GetStopFilter().m_bAcceleratorAllowed);
    EXPECT_TRUE(handler.IsStopped());

    handler.SetActiveFilterKind(QorDrivingInputHandler::FILTER_PAD); // the player picks up a pad on the line
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetStopFilter()) << "the choice waits";
    handler.Update();
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetStopFilter());

    Va2RaceManager::InvokeAll(pRaceManager->m_countdownCallbacks);
    EXPECT_TRUE(handler.GetStopFilter().m_bAcceleratorAllowed) << "the engine may rev";
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetStopFilter());

    Va2RaceManager::InvokeAll(pRaceManager->m_racingCallbacks);
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetPadFilter());
    EXPECT_FALSE(handler.IsStopped());
    EXPECT_TRUE(handler.IsRestrictDevices());

    Va2RaceManager::InvokeAll(pRaceManager->m_raceEndCallbacks);
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetStopFilter());
    EXPECT_FALSE(handler.GetStopFilter().m_bStopped) << "braking, not yet held";
    EXPECT_TRUE(handler.IsStopped());
    EXPECT_FALSE(handler.IsRestrictDevices());

    DestroyHandler();
    for (const Va2RaceManager::CallbackList* pList :
         {&pRaceManager->m_resetCallbacks, &pRaceManager->m_countdownCallbacks, &pRaceManager->m_racingCallbacks,
          &pRaceManager->m_raceEndCallbacks})
        EXPECT_TRUE(pList->empty()) << "the handler left the race manager's lists";
    EXPECT_EQ(player.pSDK->m_pInputFilter, nullptr) << "the car keeps no filter of a gone handler";
}

// Menus over the race: leaving the front stops the wheel's effects and, while racing is not
// under way, only lifts the device restrictions; coming back skips one gear step.
TEST_F(DrivingInputHandlerTest, AMenuInFrontTakesTheFilterStepAndTheEffectsAway)
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    const int iWheelSlot = pInput->GetDriver().AddController(32, "wheel");
    Input::ForceFeedbackRecord* pDevice = pInput->GetDriver().EnableForceFeedback(iWheelSlot);
    QorDrivingInputHandler& handler = CreateHandler();
    handler.SetActiveFilterKind(QorDrivingInputHandler::FILTER_WHEEL);
    TestCar player = MakeCar("Player", Va2ControlKind::Human);
    Follow(player);
    Input::InputHandler::PushCurrentHandler(&handler);
    handler.Update();
    EXPECT_TRUE(handler.IsFilterUpdateActive());
    EXPECT_TRUE(pDevice->bRunning);
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetWheelFilter());

    struct Menu : Input::InputHandler {
        int GetPriority() const override { return 5; }
    } menu;
    Input::InputHandler::PushCurrentHandler(&menu);
    EXPECT_FALSE(handler.IsActive());
    EXPECT_FALSE(handler.IsFilterUpdateActive());
    EXPECT_FALSE(pDevice->bRunning);
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetNullFilter()) << "no race: the car coasts, whatever is held";

    Input::InputHandler::PopCurrentHandler(&menu);
    EXPECT_TRUE(handler.IsActive());
    EXPECT_TRUE(pDevice->bRunning);
    EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetWheelFilter());
}

// At race end the player's car takes one impulse of minus its velocity x its mass x the
// additive brake factor (0.35 unless the debug menu changed it); the stop filter then brakes.
TEST_F(DrivingInputHandlerTest, AtRaceEndThePlayersCarTakesOneBrakingImpulse)
{
    struct Case {
        float fFactor;
        float fSpeedAfter; // m/s, from 20 m/s
    };
    const Case cases[] = {{QorDrivingInputHandler::kDefaultAdditiveBrakeFactor, 13.f}, {1.f, 0.f}, {0.f, 20.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fFactor);
        Physics::PhysicsManager::ResetInstance();
        QorDrivingInputHandler& handler = CreateHandler();
        Input::InputHandler::PushCurrentHandler(&handler);
        TestCar player = MakeCar("Player", Va2ControlKind::Human);
        TestCar other = MakeCar("Other", Va2ControlKind::AI);
        Follow(player);
        GameServices::RigidBody* apBodies[2] = {};
        for (int i = 0; i < 2; ++i) {
            TestCar& car = i == 0 ? player : other;
            auto* pBody = new GameServices::RigidBody(*car.pActor, m_desc);
            car.pActor->AddComponent(pBody);
            ASSERT_EQ(pBody->SetPropertyFromText("Dynamic", "true"), 0);
            pBody->SetMass(1200.f);
            pBody->SetDisableGravity(true);
            Game::GameContext context;
            ASSERT_EQ(pBody->Start(context), 0);
            ASSERT_NE(pBody->GetPhysicActor(), nullptr);
            pBody->GetPhysicActor()->SetLinearVelocity(Math::Vector3(20.f, 0.f, 0.f));
            car.pVehicle->m_pRigidBody = pBody;
            apBodies[i] = pBody;
        }
        handler.Update();
        handler.SetAdditiveBrakeFactor(c.fFactor);
        handler.StopPlayerCar();
        Physics::PhysicsManager::GetInstance()->Step();
        EXPECT_NEAR(apBodies[0]->GetPhysicActor()->GetLinearVelocity().x, c.fSpeedAfter, 0.05f);
        EXPECT_NEAR(apBodies[1]->GetPhysicActor()->GetLinearVelocity().x, 20.f, 0.05f) << "only the player's car";
        EXPECT_EQ(player.pSDK->m_pInputFilter, &handler.GetStopFilter());
        for (GameServices::RigidBody* pBody : apBodies)
            pBody->DestroyPhysicActor();
        DestroyHandler();
        m_factory.DestroyAllActors();
        m_pCameras = nullptr;
    }
    Physics::PhysicsManager::ResetInstance();
}
