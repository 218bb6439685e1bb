// The player's controller: the replay track of the four driving inputs (binary16 records,
// read back at the sample times and along the curve between them), the ghost car that
// records nothing, and the guard that keeps the in-car keys quiet in menus, editing,
// pause, for the AI and outside the race phases that take them.
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/MemoryFile.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2Race.h"
#include "support/MakeRaceManager.h"
#include "support/ReplayManager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace Brenmor;
using Record = QorHumanControllerReplayable;

namespace {

class HumanControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Input::InputManager::ResetInstance();
        Input::InputHandler::ClearHandlers();
        m_pReplay = TestSupport::CreateReplayManager();
        ASSERT_NE(m_pReplay.Get(), nullptr);
    }
    void TearDown() override
    {
        Input::InputHandler::ClearHandlers();
        Input::InputManager::ResetInstance();
        Core::MenuDebug::SetEnable(false);
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pReplay = nullptr;
    }

    // A player's car: the game car driven by player 0 and its controller, started.
    QorHumanController* MakeCar(bool bGhost = false, uint32_t uActorFlags = 0)
    {
        m_pActor = m_factory.CreateActor("Car");
        if (uActorFlags)
            m_pActor->SetFlags(m_pActor->GetFlags() | uActorFlags);
        m_pCar = new QorVehicle(*m_pActor, m_desc);
        m_pActor->AddComponent(m_pCar);
        m_pCar->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
        m_pCar->m_uPlayerIndex = 0;
        m_pCar->m_bGhost = bGhost;
        auto* pController = new QorHumanController(*m_pActor, m_desc);
        m_pActor->AddComponent(pController);
        EXPECT_EQ(pController->PostObjectInit(m_desc), 0);
        EXPECT_EQ(pController->Start(m_context), 0);
        pController->GetReplayElement().ReserveStorage(&m_pool, 16);
        return pController;
    }
    static void SetInputs(const std::array<int32_t, 4>& aiRaw)
    {
        Input::InputManager* pInput = Input::InputManager::GetInstance();
        for (int i = 0; i < Record::COUNT; ++i)
            pInput->InjectEvent(Record::kEvents[i], aiRaw[static_cast<size_t>(i)]);
        pInput->Update();
    }

    StrongPtr<QorReplayManager> m_pReplay;
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(16 * 1024);
    Memory::LinearAllocator m_pool{m_buffer.data(), static_cast<uint32_t>(m_buffer.size())};
    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    Game::GameContext m_context;
    GameServices::Actor* m_pActor = nullptr;
    QorVehicle* m_pCar = nullptr;
};

// The race component's state, set by hand.
class StateRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void SetState(int iState) { m_iState = iState; }
};

// A handler in front with the driving priority, as the driving-input handler is while driving.
struct DrivingPriority : Input::InputHandler {
    int GetPriority() const override { return 3; }
};

} // namespace

// Raw events recorded at 200 ms steps come back exactly at the sample times, as fractions
// truncated to binary16 (full throttle 32767 is 0.99951171875, not 1).
TEST_F(HumanControllerTest, ReplayedInputsAreTheRecordedOnesAtTheSampleTimes)
{
    QorHumanController* pController = MakeCar();
    QorHumanControllerReplayElement& element = pController->GetReplayElement();
    struct Sample {
        float fTimeMs;
        std::array<int32_t, 4> aiRaw; // accelerate, brake, handbrake, steering
        std::array<float, 4> afExpected;
    };
    const Sample samples[] = {
        {0.f, {32767, 0, 0, -32768}, {0.99951171875f, 0.f, 0.f, -1.f}},
        {200.f, {16384, 8192, 32768, 0}, {0.5f, 0.25f, 1.f, 0.f}},
        {400.f, {0, 32768, 0, 12000}, {0.f, 1.f, 0.f, 0.3662109375f}},
        {600.f, {3, 0, 32768, 32767}, {0.000091552734375f, 0.f, 1.f, 0.99951171875f}},
    };
    for (const Sample& s : samples) {
        SetInputs(s.aiRaw);
        element.RecordFrame(s.fTimeMs);
    }
    ASSERT_EQ(element.GetTracks()[0].GetNbPoints(), 4);

    element.OnStartReplay();
    for (const Sample& s : samples) {
        element.ReplayFrame(s.fTimeMs, 600.f);
        const std::array<float, 4> afInputs = pController->GetCurrentInputs();
        for (int i = 0; i < Record::COUNT; ++i) {
            EXPECT_EQ(pController->m_afReplayedInputs[i], s.afExpected[static_cast<size_t>(i)])
                << "input " << i << " at " << s.fTimeMs << " ms";
            EXPECT_EQ(afInputs[static_cast<size_t>(i)], s.afExpected[static_cast<size_t>(i)]) << "during the replay";
        }
    }
    element.OnStopReplay();
    SetInputs({16384, 0, 0, 0});
    EXPECT_EQ(pController->GetCurrentInputs()[0], 0.5f) << "outside the replay: the live events";
}

// Between samples the inputs follow the curve through them: a steady ramp stays a ramp.
TEST_F(HumanControllerTest, BetweenSamplesTheInputsFollowTheCurveThroughThem)
{
    QorHumanController* pController = MakeCar();
    QorHumanControllerReplayElement& element = pController->GetReplayElement();
    for (int i = 0; i < 5; ++i) {
        SetInputs({8192 * i, 32768 - 8192 * i, 0, 0});
        element.RecordFrame(200.f * static_cast<float>(i));
    }
    element.OnStartReplay();
    element.ReplayFrame(300.f, 800.f);
    EXPECT_NEAR(pController->m_afReplayedInputs[0], 0.375f, 2e-3f);
    EXPECT_NEAR(pController->m_afReplayedInputs[1], 0.625f, 2e-3f);
    element.ReplayFrame(500.f, 800.f);
    EXPECT_NEAR(pController->m_afReplayedInputs[0], 0.625f, 2e-3f);
    element.ReplayFrame(500.f, 0.f);
    EXPECT_EQ(pController->m_afReplayedInputs[0], 0.f) << "a replay of no length gives zeros";
}

// Only a car in a race registers the element: the ghost car and a car shown outside a race
// (actor flag 0x10) leave no block in the replay.
TEST_F(HumanControllerTest, TheGhostCarAndCarsOutsideARaceRecordNothing)
{
    struct Case {
        bool bGhost;
        uint32_t uFlags;
        size_t uRegistered;
        int iPoints;
    };
    const Case cases[] = {{false, 0, 1, 1}, {true, 0, 0, 0}, {false, 0x10, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bGhost) + " " + std::to_string(c.uFlags));
        QorHumanController* pController = MakeCar(c.bGhost, c.uFlags);
        size_t uRegistered = 0;
        for (const QorReplayManager::ElementEntry& entry : m_pReplay->GetRecordedList())
            if (entry.pElement == &pController->GetReplayElement()) {
                ++uRegistered;
                EXPECT_EQ(entry.pElement->GetName(), "QorHumanController");
                EXPECT_EQ(entry.pElement->GetPriority(), 1) << "the block after the car's first";
            }
        EXPECT_EQ(uRegistered, c.uRegistered);
        SetInputs({32768, 0, 0, 0});
        pController->GetReplayElement().RecordFrame(0.f);
        const auto& tracks = pController->GetReplayElement().GetTracks();
        EXPECT_EQ(tracks.empty() ? 0 : tracks[0].GetNbPoints(), c.iPoints);
        pController->Stop(m_context);
        for (const QorReplayManager::ElementEntry& entry : m_pReplay->GetRecordedList())
            EXPECT_NE(entry.pElement, &pController->GetReplayElement()) << "stopped: unregistered";
    }
}

// The camera-view key and the car-interaction toggle: only for the human car the cameras
// follow, never while editing, paused or in the debug menu, and only in the race phases
// that take them.
TEST_F(HumanControllerTest, TheInCarKeysAreQuietWhereTheyDoNotBelong)
{
    Core::FileSystemController::ResetInstance();
    Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    StrongPtr<QorRaceManager> pRaceManager = TestSupport::MakeRaceManager();
    QorHumanController* pController = MakeCar();
    auto* pViews = new QorGameCameraViews(*m_pActor, m_desc);
    m_pActor->AddComponent(pViews);
    pViews->m_views.resize(2);
    pViews->m_views[0].view = QorGameCameraViewId::FromIndex(QorGameCameraViewId::Bumper);
    pViews->m_views[1].view = QorGameCameraViewId::FromIndex(QorGameCameraViewId::Cockpit);
    ASSERT_EQ(pController->Start(m_context), 0); // finds the views now
    GameServices::Actor* pCamerasActor = m_factory.CreateActor("Cameras");
    auto* pCameras = new Va2CameraModeMgr(*pCamerasActor, m_desc);
    pCamerasActor->AddComponent(pCameras);
    GameServices::Actor* pOtherActor = m_factory.CreateActor("Other");
    auto* pOther = new Va2Vehicle(*pOtherActor, m_desc);
    pOtherActor->AddComponent(pOther);
    GameServices::Actor* pRaceActor = m_factory.CreateActor("Race");
    auto* pRace = new StateRace(*pRaceActor, m_desc);
    pRaceActor->AddComponent(pRace);
    DrivingPriority driving;
    Input::InputHandler::PushCurrentHandler(&driving);

    enum Setup { NORMAL, EDITING, PAUSED, DEBUG_MENU, AI_CAR, OTHER_CAR_FOLLOWED, DISABLED };
    struct Case {
        Setup eSetup;
        int iRaceState; // -1: no race
        bool bKeys;
    };
    const Case cases[] = {
        {NORMAL, -1, true},         {NORMAL, Va2Race::STATE_COUNTDOWN, true},
        {NORMAL, Va2Race::STATE_RACING, true},    {NORMAL, Va2Race::STATE_PRESTART, false},
        {NORMAL, Va2Race::STATE_FINISHED, false}, {EDITING, -1, false},
        {PAUSED, -1, false},        {DEBUG_MENU, -1, false},
        {AI_CAR, -1, false},        {OTHER_CAR_FOLLOWED, -1, false},
        {DISABLED, Va2Race::STATE_RACING, false},
    };
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eSetup) + " in race state " + std::to_string(c.iRaceState));
        Core::LogCapture quiet; // the bare race has no path
        if (c.iRaceState >= 0) {
            pRace->Start(m_context);
            pRace->SetState(c.iRaceState);
        } else {
            pRace->Stop(m_context);
        }
        m_context.SetFlag(Game::GC_FLAG_EDIT_MODE, c.eSetup == EDITING);
        m_context.SetFlag(Game::GC_FLAG_PAUSED, c.eSetup == PAUSED);
        Core::MenuDebug::SetEnable(c.eSetup == DEBUG_MENU);
        m_pCar->SetControl(Va2ControlKind::FromIndex(c.eSetup == AI_CAR ? Va2ControlKind::AI : Va2ControlKind::Human));
        pController->SetControlEnabled(c.eSetup != DISABLED);
        pCameras->SetTarget(c.eSetup == OTHER_CAR_FOLLOWED ? pOther : m_pCar);

        const int iRequests = pController->GetCameraViewRequests();
        const bool bInteraction = pRaceManager->m_bCarInteraction;
        pInput->PulseEvent(QorHumanController::kEventCameraView);
        pInput->PulseEvent(QorHumanController::kEventCarInteraction);
        pInput->Update();
        EXPECT_EQ(pController->Manage(m_context), 0);
        EXPECT_EQ(pController->GetCameraViewRequests() - iRequests, c.bKeys ? 1 : 0);
        EXPECT_EQ(pRaceManager->m_bCarInteraction != bInteraction, c.bKeys);
        pInput->Update(); // the pulses end
    }
    m_context.SetFlag(Game::GC_FLAG_EDIT_MODE, false);
    m_context.SetFlag(Game::GC_FLAG_PAUSED, false);
    Core::MenuDebug::SetEnable(false);

    // in a replay only the view key works; the views cycle, then the chase camera again
    Core::LogCapture quiet;
    pRace->Start(m_context);
    pRace->SetState(QorHumanController::kRaceStateReplay);
    m_pCar->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    pCameras->SetTarget(m_pCar);
    pViews->m_iCurrentView = -1;
    const bool bInteraction = pRaceManager->m_bCarInteraction;
    const int aiExpectedViews[] = {0, 1, -1, 0};
    for (int iExpected : aiExpectedViews) {
        pInput->PulseEvent(QorHumanController::kEventCameraView);
        pInput->PulseEvent(QorHumanController::kEventCarInteraction);
        pInput->Update();
        pController->Manage(m_context);
        EXPECT_EQ(pViews->m_iCurrentView, iExpected);
        pInput->Update();
    }
    EXPECT_EQ(pRaceManager->m_bCarInteraction, bInteraction);
    pRace->Stop(m_context);
    Input::InputHandler::PopCurrentHandler(&driving);
    Core::FileSystemController::ResetInstance();
}

// The record's file form: the four binary16 words in order; a cut record changes nothing.
TEST(HumanControllerReplayableTest, FileFormIsFourWordsInOrder)
{
    const int32_t aiRaw[4] = {32768, -16384, 8192, 0};
    const Record r = Record::FromEvents(aiRaw);
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    const auto* pMemory = static_cast<const Core::MemoryFile*>(file.Get());
    ASSERT_EQ(pMemory->GetSize(), 8u);
    const uint8_t* p = pMemory->GetData();
    // 1.0 = 0x3C00, -0.5 = 0xB800, 0.25 = 0x3400, 0 = 0x0000, little-endian words
    const uint8_t aExpected[8] = {0x00, 0x3C, 0x00, 0xB8, 0x00, 0x34, 0x00, 0x00};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], aExpected[i]) << "byte " << i;

    StrongPtr<Core::VirtualFile> cut(new Core::MemoryFile(p, 6));
    Record read = Record::FromEvents({1, 1, 1, 1});
    const Record before = read;
    EXPECT_NE(read.Read(*cut), 0);
    EXPECT_EQ(read, before);
    StrongPtr<Core::VirtualFile> whole(new Core::MemoryFile(p, 8));
    EXPECT_EQ(read.Read(*whole), 0);
    EXPECT_EQ(read, r);
}
