// The camera-mode manager: which car the cameras follow from the start, the chase set-ups in
// their order, entering and leaving the modes, the view modes of the children, the followed
// car's sound listener and the spectator message of a network session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/audio/SoundListener3D.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/camera/Va2SpringCameraMode.h"
#include "runtime/racing/camera/Va2ViewCamera.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/BareRace.h"

using namespace Brenmor;
using GameServices::Actor;
using GameServices::SoundListener3D;

namespace {

constexpr uint32_t kOutOfPlay = 0x10;
constexpr const char* kNoTargetWarning = "No vehicle target for camera manager. Selecting first available vehicle...";

// A car that may be a ghost and counts how often the cameras left it.
class TestCar : public Va2Vehicle {
public:
    using Va2Vehicle::Va2Vehicle;
    void OnCameraTargetLost() override { ++m_iLost; }
    bool IsGhost() const override { return m_bGhost; }
    int m_iLost = 0;
    bool m_bGhost = false;
};

// The chase mode, counting its resets and enters.
class CountingChaseMode : public Va2SpringCameraMode {
public:
    using Va2SpringCameraMode::Va2SpringCameraMode;
    void Reset() override { ++m_iResets; }
    void Enter(QMUCamera* pCamera) override
    {
        ++m_iEnters;
        Va2SpringCameraMode::Enter(pCamera);
    }
    int m_iResets = 0;
    int m_iEnters = 0;
};

// A follow mode whose ear sits 2 m above and 1 m to the right of the eye.
class EarOffsetMode : public Va2CameraMode {
public:
    using Va2CameraMode::Va2CameraMode;
    Math::Vector3 GetListenerOffset() const override { return {1.f, 0.f, 2.f}; }
};

class TestManager : public Va2CameraModeMgr {
public:
    using Va2CameraModeMgr::Va2CameraModeMgr;
    void AddChaseMode(const char* pName, Va2SpringCamera* pSpringCamera) override
    {
        if (m_bBaseChase)
            return Va2CameraModeMgr::AddChaseMode(pName, pSpringCamera);
        if (pSpringCamera)
            InstallMode(MODE_CHASE, new CountingChaseMode(pName, this, pSpringCamera));
    }
    Va2CameraMode* CreateViewMode(const char* pName) override
    {
        m_viewModesAsked.emplace_back(pName);
        return Va2CameraModeMgr::CreateViewMode(pName);
    }
    Va2CameraMode* CreateScenaricFollowMode(const char* pName) override { return new EarOffsetMode(pName, this); }
    CountingChaseMode* Chase() const { return dynamic_cast<CountingChaseMode*>(GetMode(MODE_CHASE)); }

    bool m_bBaseChase = false;
    std::vector<std::string> m_viewModesAsked;
};

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

QMUCamera& EngineCamera() { return *QMUCamera::GetInstance(0); }

// A camera manager on its actor, with the children and cars a test gives it. Everything goes
// with the world, the engine cameras included.
class CameraWorld {
public:
    CameraWorld() : m_cameras("Cameras")
    {
        QMUCamera::ResetInstances();
        m_pManager = QorTest::AddComponent<TestManager>(*m_cameras);
        GameServices::CreationDesc desc;
        EXPECT_EQ(m_pManager->PostObjectInit(desc), 0);
    }
    ~CameraWorld()
    {
        m_pManager->Stop(Context());
        m_cars.clear();
        QMUCamera::ResetInstances();
    }
    CameraWorld(const CameraWorld&) = delete;
    CameraWorld& operator=(const CameraWorld&) = delete;

    Actor* Child(const char* pName, Actor* pParent = nullptr)
    {
        return GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName), 0,
                                                                        pParent ? pParent : m_cameras.Get());
    }
    Va2SpringCamera* AddChase(const char* pName, unsigned long uCameraId)
    {
        auto* pSpring = QorTest::AddComponent<Va2SpringCamera>(*Child(pName));
        pSpring->m_uCameraId = uCameraId;
        pSpring->SetDistanceTargetValue(5.f);
        return pSpring;
    }
    TestCar* AddCar(const char* pName, uint32_t uFlags = 0, bool bGhost = false, bool bListener = true)
    {
        m_cars.push_back(std::make_unique<QorTest::ActorScope>(pName));
        Actor& actor = **m_cars.back();
        actor.AddFlags(uFlags);
        auto* pCar = QorTest::AddComponent<TestCar>(actor);
        pCar->m_bGhost = bGhost;
        if (bListener)
            QorTest::AddComponent<SoundListener3D>(actor);
        return pCar;
    }
    static SoundListener3D* ListenerOf(const Va2Vehicle* pCar)
    {
        return GameServices::GetComponent<SoundListener3D>(pCar->GetOwner());
    }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_cameras;
    TestManager* m_pManager = nullptr;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_cars;
};

std::string NameOf(const Va2Vehicle* pCar) { return pCar ? pCar->GetOwner()->GetName().c_str() : "(none)"; }

} // namespace

// Which car the cameras follow once started: the named one while it is in play, else the first
// car that is not a ghost, else the first car in play; the warning names the fallback.
TEST(Va2CameraModeMgrStart, FollowsTheNamedCarOrTheFirstCarThatIsNoGhost)
{
    struct CarDef {
        const char* pName;
        uint32_t uFlags;
        bool bGhost;
    };
    const struct Case {
        const char* pWhat;
        const char* pTargetName;
        std::vector<CarDef> cars;
        const char* pExpected; // nullptr: no car is followed
        bool bWarns;
    } kCases[] = {
        {"the named car in play", "B", {{"A", 0, false}, {"B", 0, false}}, "B", false},
        {"the named car out of play", "A", {{"A", kOutOfPlay, false}, {"G", 0, true}, {"C", 0, false}}, "C", true},
        {"no name", "", {{"G", 0, true}, {"C", 0, false}, {"D", 0, false}}, "C", true},
        {"only a ghost in play", "", {{"A", kOutOfPlay, false}, {"G", 0, true}}, "G", true},
        {"every car out of play", "A", {{"A", kOutOfPlay, false}}, nullptr, true},
        {"no car at all", "", {}, nullptr, true},
    };
    for (const Case& c : kCases) {
        CameraWorld world;
        world.AddChase("Chase", 0);
        for (const CarDef& car : c.cars)
            world.AddCar(car.pName, car.uFlags, car.bGhost);
        world.m_pManager->m_target.SetEntityName(StringId(c.pTargetName));
        Core::LogCapture log;
        EXPECT_EQ(world.m_pManager->Start(Context()), 0) << c.pWhat;

        EXPECT_EQ(log.Contains(kNoTargetWarning, Core::LOG_WARNING), c.bWarns) << c.pWhat;
        const Va2Vehicle* pTarget = world.m_pManager->GetTargetVehicle();
        EXPECT_EQ(NameOf(pTarget), c.pExpected ? c.pExpected : "(none)") << c.pWhat;
        // every mode exists whether or not a car is followed
        for (int iSlot : {0, 1, 2, 8, 10})
            EXPECT_NE(world.m_pManager->GetMode(iSlot), nullptr) << c.pWhat << " slot " << iSlot;
        if (c.pExpected) {
            EXPECT_STREQ(world.m_pManager->m_target.GetEntityName().c_str(), c.pExpected) << c.pWhat;
            EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_CHASE) << c.pWhat;
            EXPECT_EQ(EngineCamera().GetActiveMode(), world.m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE)) << c.pWhat;
            const SoundListener3D* pListener = CameraWorld::ListenerOf(pTarget);
            EXPECT_TRUE(pListener && pListener->m_bEnabled && pListener->m_bActive) << c.pWhat;
        } else {
            EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), -1) << c.pWhat;
            EXPECT_EQ(EngineCamera().GetActiveMode(), nullptr) << c.pWhat;
        }
    }
}

// The library's own chase mode is a spring chase mode named "Chase" on the first set-up; with no
// set-up there is no chase mode and the followed car leaves the camera where it was.
TEST(Va2CameraModeMgrStart, TheChaseModeNeedsASpringSetUp)
{
    for (const bool bWithSetUp : {true, false}) {
        CameraWorld world;
        world.m_pManager->m_bBaseChase = true;
        Va2SpringCamera* pSetUp = bWithSetUp ? world.AddChase("Chase", 0) : nullptr;
        world.AddCar("Car");
        world.m_pManager->m_target.SetEntityName(StringId("Car"));
        world.m_pManager->Start(Context());
        auto* pChase = dynamic_cast<Va2SpringCameraMode*>(world.m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE));
        if (bWithSetUp) {
            ASSERT_NE(pChase, nullptr);
            EXPECT_STREQ(pChase->GetName().c_str(), "Chase");
            EXPECT_EQ(pChase->GetSpringCamera(), pSetUp);
            EXPECT_EQ(EngineCamera().GetMode(StringId("Chase")), pChase);
            EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_CHASE);
        } else {
            EXPECT_EQ(world.m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE), nullptr);
            EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), -1);
        }
    }
}

// Set-ups with "CameraId" 2, 0, 1 (and a second 0 after them) are used in the order 0, 0, 1, 2;
// the camera button steps through them and comes back to the first.
TEST(Va2CameraModeMgrStart, ChaseSetUpsRunByCameraIdAndTheButtonWrapsAround)
{
    CameraWorld world;
    Va2SpringCamera* p2 = world.AddChase("C2", 2);
    Va2SpringCamera* p0 = world.AddChase("C0", 0);
    Va2SpringCamera* p1 = world.AddChase("C1", 1);
    Va2SpringCamera* p0b = world.AddChase("C0b", 0);
    world.AddCar("Car");
    world.m_pManager->m_target.SetEntityName(StringId("Car"));
    world.m_pManager->Start(Context());

    const std::vector<Va2SpringCamera*> kOrder = {p0, p0b, p1, p2};
    EXPECT_EQ(world.m_pManager->GetSpringCameras(), kOrder);
    CountingChaseMode* pChase = world.m_pManager->Chase();
    ASSERT_NE(pChase, nullptr);
    EXPECT_EQ(pChase->GetSpringCamera(), p0);
    const Va2SpringCamera* kSteps[] = {p0b, p1, p2, p0, p0b};
    for (const Va2SpringCamera* pExpected : kSteps) {
        world.m_pManager->NextViewCamera();
        EXPECT_EQ(pChase->GetSpringCamera(), pExpected) << "index " << world.m_pManager->GetViewCameraIndex();
    }
}

// Entering modes by slot: the current slot again changes nothing (no reset), the end slot is
// refused while the level has no end camera, an empty slot leaves no mode entered, and a slot
// number that does not exist is refused with an error.
TEST(Va2CameraModeMgrModes, SetCurrentModeEntersLeavesOrKeeps)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    QorTest::AddComponent<Va2ViewCamera>(*world.Child("Rear"))->SetDistance(4.f);
    world.AddCar("Car");
    world.m_pManager->m_target.SetEntityName(StringId("Car"));
    world.m_pManager->Start(Context());
    CountingChaseMode* pChase = world.m_pManager->Chase();
    ASSERT_NE(pChase, nullptr);
    ASSERT_EQ(pChase->m_iResets, 1);
    ASSERT_EQ(pChase->m_iEnters, 1);

    const struct Step {
        int iSlot;
        int iCurrent;        // slot current afterwards
        const char* pActive; // engine camera's active mode afterwards, nullptr for none
        int iResets;         // of the chase mode so far
        bool bError;
    } kSteps[] = {
        {2, 2, "Chase", 1, false},  // already current: no reset, no new enter
        {1, 2, "Chase", 1, false},  // no "EndCam" in the level
        {42, 2, "Chase", 1, true},  // no such slot
        {-2, 2, "Chase", 1, true},
        {3, 3, "Rear", 1, false},
        {9, -1, nullptr, 1, false}, // the slot no mode fills
        {2, 2, "Chase", 2, false},
        {-1, -1, nullptr, 2, false},
    };
    for (const Step& step : kSteps) {
        Core::LogCapture log;
        world.m_pManager->SetCurrentMode(step.iSlot);
        EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), step.iCurrent) << "slot " << step.iSlot;
        const QMUCameraMode* pActive = EngineCamera().GetActiveMode();
        EXPECT_STREQ(pActive ? pActive->GetName().c_str() : nullptr, step.pActive) << "slot " << step.iSlot;
        EXPECT_EQ(pChase->m_iResets, step.iResets) << "slot " << step.iSlot;
        EXPECT_EQ(log.Count(Core::LOG_ERROR), step.bError ? 1u : 0u) << "slot " << step.iSlot;
    }
    EXPECT_EQ(pChase->m_iEnters, 2);
}

// Following no car leaves the chase mode; following a car again enters it again. Changing from
// one car to another keeps the chase mode as it is.
TEST(Va2CameraModeMgrModes, ANewTargetAfterNoneEntersTheChaseAgain)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    TestCar* pA = world.AddCar("A");
    TestCar* pB = world.AddCar("B");
    world.m_pManager->m_target.SetEntityName(StringId("A"));
    world.m_pManager->Start(Context());
    CountingChaseMode* pChase = world.m_pManager->Chase();
    ASSERT_NE(pChase, nullptr);

    world.m_pManager->SetTarget(nullptr);
    EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), -1);
    EXPECT_FALSE(EngineCamera().IsModeEntered(pChase));
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), nullptr);

    world.m_pManager->SetTarget(pB);
    EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_CHASE);
    EXPECT_EQ(EngineCamera().GetActiveMode(), pChase);
    EXPECT_EQ(pChase->m_iResets, 2);

    world.m_pManager->SetTarget(pA);
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), pA);
    EXPECT_EQ(pChase->m_iResets, 2);
    EXPECT_EQ(pChase->m_iEnters, 2);
}

// The chase mode is left while no car is followed, but another mode entered meanwhile stays.
TEST(Va2CameraModeMgrModes, NoTargetLeavesOnlyTheChaseMode)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    TestCar* pCar = world.AddCar("Car");
    world.m_pManager->m_target.SetEntityName(StringId("Car"));
    world.m_pManager->Start(Context());
    world.m_pManager->SetCurrentMode(Va2CameraModeMgr::MODE_FALL);
    world.m_pManager->SetTarget(nullptr);
    EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_FALL);
    // and a car followed again does not take the camera from it
    world.m_pManager->SetTarget(pCar);
    EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_FALL);
}

// The followed car's listener is the one heard, placed at the camera (moved by the mode's ear
// offset) every frame; the car left behind goes quiet.
TEST(Va2CameraModeMgrListener, TheFollowedCarIsHeardFromTheCamera)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    TestCar* pA = world.AddCar("A");
    TestCar* pB = world.AddCar("B");
    TestCar* pSilent = world.AddCar("Silent", 0, false, false);
    world.m_pManager->m_target.SetEntityName(StringId("A"));
    world.m_pManager->Start(Context());
    SoundListener3D* pEarA = CameraWorld::ListenerOf(pA);
    SoundListener3D* pEarB = CameraWorld::ListenerOf(pB);
    ASSERT_TRUE(pEarA->m_bEnabled && pEarA->m_bActive);
    EXPECT_FALSE(pEarB->m_bEnabled || pEarB->m_bActive);

    pEarB->m_pAttachment = pB->GetOwner();
    world.m_pManager->SetTarget(pB);
    EXPECT_FALSE(pEarA->m_bEnabled || pEarA->m_bActive);
    EXPECT_TRUE(pEarB->m_bEnabled && pEarB->m_bActive);
    EXPECT_EQ(pEarB->m_pAttachment, nullptr);
    EXPECT_EQ(world.m_pManager->GetListener(), pEarB);

    // the scenaric follow mode hears 1 m to the camera's right and 2 m above it
    world.m_pManager->SetCurrentMode(Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
    Math::Matrix34 camera;
    camera.xAxis = {0.f, 1.f, 0.f};
    camera.yAxis = {-1.f, 0.f, 0.f};
    camera.translation = {10.f, 20.f, 3.f};
    world.m_pManager->GetCurrentMode()->m_matrix = camera;
    EngineCamera().Update(0.f);
    EXPECT_EQ(world.m_pManager->Manage(Context()), 0);
    EXPECT_EQ(pEarB->GetTransformCount(), 1u);
    EXPECT_EQ(pEarA->GetTransformCount(), 0u);
    EXPECT_TRUE(pEarB->IsTransformWorld());
    const Math::Vector3 ear = pEarB->GetTransform().translation;
    EXPECT_NEAR(ear.x, 10.f, 1e-5f);
    EXPECT_NEAR(ear.y, 21.f, 1e-5f);
    EXPECT_NEAR(ear.z, 5.f, 1e-5f);
    EXPECT_EQ(pEarB->GetTransform().xAxis, camera.xAxis);

    // a car without a listener: the previous one goes quiet, nothing is placed
    world.m_pManager->SetTarget(pSilent);
    EXPECT_FALSE(pEarB->m_bEnabled || pEarB->m_bActive);
    EXPECT_EQ(world.m_pManager->GetListener(), nullptr);
    world.m_pManager->Manage(Context());
    EXPECT_EQ(pEarB->GetTransformCount(), 1u);

    // from a car without a listener held, the next change silences nothing it does not hold
    pEarA->m_bEnabled = pEarA->m_bActive = true;
    world.m_pManager->SetTarget(pB);
    EXPECT_TRUE(pEarA->m_bEnabled);
}

// A car removed from the level while followed leaves the cameras without a target rather
// than with a dangling one.
TEST(Va2CameraModeMgrListener, ARemovedCarIsNoLongerFollowed)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    TestCar* pCar = world.AddCar("Car");
    world.m_pManager->SetTarget(pCar);
    ASSERT_EQ(world.m_pManager->GetTargetVehicle(), pCar);
    world.m_cars.clear();
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), nullptr);
    EXPECT_EQ(world.m_pManager->GetListener(), nullptr);
    EXPECT_EQ(world.m_pManager->Manage(Context()), 0);
    world.m_pManager->SetTarget(nullptr); // tells nothing to the car that is gone
}

namespace {

class SpectatorSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return m_bActive; }
    void Network_RaceRPC_SpectatorTarget_Send(int iTarget, int iPrevious) override
    {
        m_sent.emplace_back(iTarget, iPrevious);
    }
    bool m_bActive = true;
    std::vector<std::pair<int, int>> m_sent;
};

} // namespace

// In a network session each new car followed is announced once, with the car followed before
// (-1 the first time); following no car, or a change outside a session, sends nothing.
TEST(Va2CameraModeMgrNetwork, EachNewTargetIsAnnouncedOnceInASession)
{
    QMUGameEngine engine;
    auto pOwnedSession = std::make_unique<SpectatorSession>();
    SpectatorSession* pSession = pOwnedSession.get();
    engine.SetNetworkManager(std::move(pOwnedSession));
    CameraWorld world;
    TestCar* pA = world.AddCar("A");
    TestCar* pB = world.AddCar("B");
    pA->m_iNetworkIndex = 3;
    pB->m_iNetworkIndex = 5;

    world.m_pManager->SetTarget(pA);
    ASSERT_EQ(pSession->m_sent.size(), 1u);
    EXPECT_EQ(pSession->m_sent[0], std::make_pair(3, -1));
    world.m_pManager->SetTarget(pB);
    ASSERT_EQ(pSession->m_sent.size(), 2u);
    EXPECT_EQ(pSession->m_sent[1], std::make_pair(5, 3));
    world.m_pManager->SetTarget(nullptr);
    EXPECT_EQ(pSession->m_sent.size(), 2u);
    world.m_pManager->SetTarget(pA);
    ASSERT_EQ(pSession->m_sent.size(), 3u);
    EXPECT_EQ(pSession->m_sent[2], std::make_pair(3, -1));

    pSession->m_bActive = false;
    world.m_pManager->SetTarget(pB);
    EXPECT_EQ(pSession->m_sent.size(), 3u);
}

namespace {

// A spectator's session that, told of a car, swaps in its stand-in at once and follows that.
class SwappingSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    void Network_RaceRPC_SpectatorTarget_Send(int iTarget, int iPrevious) override
    {
        // the stand-in, once followed, is already in place: it is not swapped again
        if (m_pStandIn && iTarget == m_pStandIn->m_iNetworkIndex && !m_bSwapping) {
            m_bSwapping = true;
            m_pManager->SetTarget(m_pStandIn);
            m_bSwapping = false;
        }
    }
    Va2CameraModeMgr* m_pManager = nullptr;
    Va2Vehicle* m_pStandIn = nullptr;
    bool m_bSwapping = false;
};

} // namespace

// The car the session put in place while it was told of the new target is the one followed,
// not the car that was asked for (which left the race in the swap).
TEST(Va2CameraModeMgrNetwork, ACarSwappedInWhileTheTargetIsAnnouncedIsFollowed)
{
    QMUGameEngine engine;
    auto pOwnedSession = std::make_unique<SwappingSession>();
    SwappingSession* pSession = pOwnedSession.get();
    engine.SetNetworkManager(std::move(pOwnedSession));
    CameraWorld world;
    TestCar* pA = world.AddCar("A");
    TestCar* pLight = world.AddCar("B light");
    TestCar* pFull = world.AddCar("B full");
    pA->m_iNetworkIndex = 0;
    pLight->m_iNetworkIndex = 1;
    pFull->m_iNetworkIndex = 1;
    pSession->m_pManager = world.m_pManager;
    pSession->m_pStandIn = pFull;

    world.m_pManager->SetTarget(pA);
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), pA);
    world.m_pManager->SetTarget(pLight);
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), pFull);
    world.m_pManager->SetTarget(pA);
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), pA);
}

namespace {

class StateRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void ForceState(int iState) { m_iState = iState; }
};

} // namespace

// The car the cameras leave is told so once the race is past its pre-start.
TEST(Va2CameraModeMgrRace, TheCarLeftBehindHearsItOnceTheRaceIsUnderWay)
{
    TestSupport::BareRaceManager races;
    QorTest::ActorScope raceActor("Race");
    auto* pRace = QorTest::AddComponent<StateRace>(*raceActor);
    const struct Case {
        bool bRace;
        int iState;
        int iLost;
    } kCases[] = {
        {false, 0, 0}, {true, Va2Race::STATE_NONE, 0}, {true, Va2Race::STATE_PRESTART, 0},
        {true, Va2Race::STATE_COUNTDOWN, 1}, {true, Va2Race::STATE_RACING, 1}, {true, Va2Race::STATE_FINISHED, 1},
    };
    for (const Case& c : kCases) {
        CameraWorld world;
        TestCar* pA = world.AddCar("A");
        TestCar* pB = world.AddCar("B");
        races.m_pRace = c.bRace ? pRace : nullptr;
        pRace->ForceState(c.iState);
        world.m_pManager->SetTarget(pA);
        EXPECT_EQ(pA->m_iLost, 0);
        world.m_pManager->SetTarget(pB);
        EXPECT_EQ(pA->m_iLost, c.iLost) << "race " << c.bRace << " state " << c.iState;
        EXPECT_EQ(pB->m_iLost, 0);
    }
    races.m_pRace = nullptr;
}

// The view modes: one per child set-up named "Rear", "Left", "Right", "Front" or "Up" (found
// under children without a set-up too), each on its sphere; "Up" is made by the overridable
// operation; other names get none.
TEST(Va2CameraModeMgrViews, ChildrenWithViewSetUpsGetTheirNamedModes)
{
    CameraWorld world;
    auto* pRear = QorTest::AddComponent<Va2ViewCamera>(*world.Child("Rear"));
    pRear->SetOffset({0.f, 0.5f, 1.f});
    pRear->SetDistance(6.f);
    pRear->SetYaw(0.25f);
    pRear->SetPitch(1.2f);
    auto* pOther = QorTest::AddComponent<Va2ViewCamera>(*world.Child("Roof"));
    Actor* pGroup = world.Child("Group");
    auto* pLeft = QorTest::AddComponent<Va2ViewCamera>(*world.Child("Left", pGroup));
    auto* pUp = QorTest::AddComponent<Va2ViewCamera>(*world.Child("Up"));
    auto* pSecondRear = QorTest::AddComponent<Va2ViewCamera>(*world.Child("Rear", pGroup));
    world.AddCar("Car");
    world.m_pManager->m_target.SetEntityName(StringId("Car"));
    Core::LogCapture log;
    world.m_pManager->Start(Context());

    const struct Expect {
        int iSlot;
        const char* pName; // nullptr: empty slot
        const Va2ViewCamera* pSetUp;
    } kSlots[] = {
        {3, "Rear", pRear}, {4, "Left", pLeft}, {5, nullptr, nullptr}, {6, nullptr, nullptr}, {7, "Up", pUp},
    };
    for (const Expect& e : kSlots) {
        Va2CameraMode* pMode = world.m_pManager->GetMode(e.iSlot);
        if (!e.pName) {
            EXPECT_EQ(pMode, nullptr) << "slot " << e.iSlot;
            continue;
        }
        ASSERT_NE(pMode, nullptr) << "slot " << e.iSlot;
        EXPECT_STREQ(pMode->GetName().c_str(), e.pName);
        EXPECT_EQ(EngineCamera().GetMode(StringId(e.pName)), pMode);
        EXPECT_EQ(e.pSetUp->GetMode(), pMode);
    }
    EXPECT_EQ(world.m_pManager->m_viewModesAsked, std::vector<std::string>{"Up"});
    EXPECT_EQ(pOther->GetMode(), nullptr);
    EXPECT_EQ(pSecondRear->GetMode(), nullptr);
    EXPECT_TRUE(log.Contains("a second view camera named Rear", Core::LOG_WARNING));

    auto* pRearMode = dynamic_cast<Va2ViewCameraMode*>(world.m_pManager->GetMode(3));
    ASSERT_NE(pRearMode, nullptr);
    EXPECT_FLOAT_EQ(pRearMode->m_eyePolar.fRadius, 6.f);
    EXPECT_FLOAT_EQ(pRearMode->m_eyePolar.fAzimuth, 0.25f);
    EXPECT_FLOAT_EQ(pRearMode->m_eyePolar.fPolar, 1.2f);
    EXPECT_FLOAT_EQ(pRearMode->m_targetPolar.fRadius, 0.f);
    EXPECT_FLOAT_EQ(pRearMode->m_targetPolar.fPolar, 0.f);
    EXPECT_EQ(pRearMode->m_offset, Math::Vector3(0.f, 0.5f, 1.f));

    // stopping takes every mode off the camera, and the set-ups let go of their modes
    world.m_pManager->Stop(Context());
    EXPECT_EQ(EngineCamera().GetModeCount(), 0u);
    for (int iSlot = 0; iSlot < Va2CameraModeMgr::MODE_COUNT; ++iSlot)
        EXPECT_EQ(world.m_pManager->GetMode(iSlot), nullptr) << "slot " << iSlot;
    EXPECT_EQ(pRear->GetMode(), nullptr);
    EXPECT_EQ(pUp->GetMode(), nullptr);
    EXPECT_TRUE(world.m_pManager->GetSpringCameras().empty());
    pRear->SetDistance(7.f); // a set-up changed after the stop touches no mode
}

// While the level is edited the manager makes no mode, keeps none away and places no listener.
TEST(Va2CameraModeMgrEdit, EditingMakesAndRemovesNothing)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    TestCar* pCar = world.AddCar("Car");
    world.m_pManager->m_target.SetEntityName(StringId("Car"));
    QorTest::EditModeScope::Set(true);
    EXPECT_EQ(world.m_pManager->Start(Context()), 0);
    EXPECT_EQ(EngineCamera().GetModeCount(), 0u);
    EXPECT_EQ(world.m_pManager->GetMode(Va2CameraModeMgr::MODE_FALL), nullptr);
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), nullptr);

    QorTest::EditModeScope::Set(false);
    world.m_pManager->Start(Context());
    const size_t uModes = EngineCamera().GetModeCount();
    ASSERT_GT(uModes, 0u);
    QorTest::EditModeScope::Set(true);
    EXPECT_EQ(world.m_pManager->Stop(Context()), 0);
    EXPECT_EQ(EngineCamera().GetModeCount(), uModes);
    world.m_pManager->Manage(Context());
    EXPECT_EQ(CameraWorld::ListenerOf(pCar)->GetTransformCount(), 0u);
    QorTest::EditModeScope::Set(false);
}

// A second start (a level restarted in place) replaces the modes instead of doubling them.
TEST(Va2CameraModeMgrStart, ASecondStartReplacesTheModes)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    QorTest::AddComponent<Va2ViewCamera>(*world.Child("Front"));
    world.AddCar("Car");
    world.m_pManager->m_target.SetEntityName(StringId("Car"));
    world.m_pManager->Start(Context());
    const size_t uModes = EngineCamera().GetModeCount();
    Core::LogCapture log;
    world.m_pManager->Start(Context());
    EXPECT_EQ(EngineCamera().GetModeCount(), uModes);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);
    EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_CHASE);
    EXPECT_EQ(EngineCamera().GetActiveMode(), world.m_pManager->GetMode(Va2CameraModeMgr::MODE_CHASE));
}

// The debug loader's car: written into "Target" and followed; no car changes nothing.
TEST(Va2CameraModeMgrModes, SetTargetVehicleNamesAndFollowsTheCar)
{
    CameraWorld world;
    world.AddChase("Chase", 0);
    TestCar* pA = world.AddCar("A");
    TestCar* pB = world.AddCar("B");
    world.m_pManager->m_target.SetEntityName(StringId("A"));
    world.m_pManager->Start(Context());
    ASSERT_EQ(world.m_pManager->GetTargetVehicle(), pA);

    world.m_pManager->SetTargetVehicle(pB);
    EXPECT_STREQ(world.m_pManager->m_target.GetEntityName().c_str(), "B");
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), pB);
    EXPECT_TRUE(CameraWorld::ListenerOf(pB)->m_bEnabled);
    EXPECT_EQ(world.m_pManager->GetCurrentModeIndex(), Va2CameraModeMgr::MODE_CHASE);

    world.m_pManager->SetTargetVehicle(nullptr);
    EXPECT_STREQ(world.m_pManager->m_target.GetEntityName().c_str(), "B");
    EXPECT_EQ(world.m_pManager->GetTargetVehicle(), pB);
}

// The manager runs every frame and around every physics step of a level: it asks the engine
// for those hooks when it is made.
TEST(Va2CameraModeMgrStart, PostObjectInitAsksForTheFrameAndStepHooks)
{
    CameraWorld world;
    for (const GameServices::CallbackType type :
         {GameServices::CALLBACK_MANAGE, GameServices::CALLBACK_BEFORE_PHYSICS_STEP,
          GameServices::CALLBACK_AFTER_PHYSICS_STEP})
        EXPECT_TRUE(world.m_pManager->IsCallbackRegistered(type)) << type;
}

namespace {

// A mode counting the physics-step hooks it hears.
class StepCountingMode : public Va2CameraMode {
public:
    using Va2CameraMode::Va2CameraMode;
    void OnBeforePhysicsStep() override { ++m_iBefore; }
    void OnAfterPhysicsStep() override { ++m_iAfter; }
    int m_iBefore = 0;
    int m_iAfter = 0;
};

class StepManager : public TestManager {
public:
    using TestManager::TestManager;
    Va2CameraMode* CreateScenaricFollowMode(const char* pName) override { return new StepCountingMode(pName, this); }
};

} // namespace

// Only the current mode hears the physics steps; with no mode entered nobody does.
TEST(Va2CameraModeMgrModes, OnlyTheCurrentModeHearsThePhysicsSteps)
{
    QorTest::EditModeScope edit;
    QMUCamera::ResetInstances();
    QorTest::ActorScope cameras("Cameras");
    auto* pManager = QorTest::AddComponent<StepManager>(*cameras);
    pManager->Start(Context());
    auto* pMode = dynamic_cast<StepCountingMode*>(pManager->GetMode(Va2CameraModeMgr::MODE_SCENARIC_FOLLOW));
    ASSERT_NE(pMode, nullptr);
    EXPECT_EQ(pManager->BeforePhysicsStep(Context()), 0);
    EXPECT_EQ(pManager->AfterPhysicsStep(Context()), 0);
    EXPECT_EQ(pMode->m_iBefore + pMode->m_iAfter, 0);
    pManager->SetCurrentMode(Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
    pManager->BeforePhysicsStep(Context());
    pManager->AfterPhysicsStep(Context());
    pManager->AfterPhysicsStep(Context());
    EXPECT_EQ(pMode->m_iBefore, 1);
    EXPECT_EQ(pMode->m_iAfter, 2);
    pManager->Stop(Context());
    QMUCamera::ResetInstances();
}
