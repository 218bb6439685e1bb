// The end-of-race camera: the level's "EndCam" watches the car in slow motion for its look
// time on the engine clock, then the race shows its results; the slowed time factor goes
// back exactly once (end of the look, or leaving early) and never more than was pushed. The
// fall camera keeps its place and looks at the car.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "components/ComponentTestFixture.h"
#include "platform/camera/CameraComponents.h"
#include "platform/core/Clock.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2EndCameraMode.h"
#include "runtime/racing/race/Va2Race.h"
#include "tests/support/BareRace.h"

using namespace Brenmor;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

namespace {

constexpr float kFrame = 1.f / 60.f; // s of engine clock per frame

class ResultsRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void ShowResults() override
    {
        ++m_iShown;
        m_fClockWhenShown = Core::GetClock()->GetCurrentClock();
    }
    int m_iShown = 0;
    float m_fClockWhenShown = -1.f;
};

class Session : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
};

void ExpectNear(const Vector3& actual, const Vector3& expected, float fEps, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, fEps) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, fEps) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, fEps) << pWhat;
}

// A finish area: the end camera standing 20 m behind and 5 m above the car, the car (a
// 1.8 x 4 x 1.4 m box, rolled a quarter turn about its length so that its up axis points
// along world +X), the race and the camera manager following the car.
class Va2EndCameraModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QMUCamera::ResetInstances();
        Core::GetClock()->Reset();
        endCam.Get()->SetPos({0.f, -20.f, 5.f});
        pFixed = QorTest::AddComponent<QMUCameraFixed>(*endCam);

        Matrix34 pose = Matrix34::FromQuaternion(Quaternion::FromAngleAxis(1.5707964f, {0.f, 1.f, 0.f}));
        car.actor.Get()->SetLocalTransform(pose);
        GameServices::RigidBody* pBody = QorTest::AddComponent<GameServices::RigidBody>(*car.actor);
        QorTest::WriteText(*pBody, "Shape Size", "1.8 4 1.4");
        ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
        car.pVehicle->m_pRigidBody = pBody;

        pRace = QorTest::AddComponent<ResultsRace>(*raceActor);
        raceManager.m_pRace = pRace;
        pManager = QorTest::AddComponent<Va2CameraModeMgr>(*cameras);
        uBaseDepth = Context().GetTimeFactorDepth();
    }
    void TearDown() override
    {
        while (Context().GetTimeFactorDepth() > uBaseDepth)
            Context().PopTimeFactor();
        raceManager.m_pRace = nullptr;
        QMUCamera::ResetInstances();
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    static QMUCamera* Camera() { return QMUCamera::GetInstance(0); }

    // One frame: the engine clock and the game step (scaled by the time factor), the fixed
    // camera placing the mode it drives, then the cameras.
    void Frame(float fLength = kFrame)
    {
        Core::AdvanceClock(fLength);
        Context().BeginFrame(fLength);
        pFixed->Manage(Context());
        QMUCamera::UpdateAll(Context().GetTime());
    }
    // Frames until the engine clock has run fSeconds more.
    void RunFor(float fSeconds)
    {
        const int iFrames = static_cast<int>(std::lround(fSeconds / kFrame));
        for (int i = 0; i < iFrames; ++i)
            Frame();
    }

    QorTest::EditModeScope scope;
    TestSupport::BareRaceManager raceManager;
    QorTest::ActorScope endCam{"EndCam"};
    TestSupport::RaceCar car{"EndCar"};
    QorTest::ActorScope raceActor{"Race"};
    QorTest::ActorScope cameras{"Cameras"};
    QMUCameraFixed* pFixed = nullptr;
    ResultsRace* pRace = nullptr;
    Va2CameraModeMgr* pManager = nullptr;
    size_t uBaseDepth = 0;
};

} // namespace

TEST_F(Va2EndCameraModeTest, WatchesTheCarInSlowMotionThenShowsTheResultsOnTheEngineClock)
{
    pManager->SetTarget(car.pVehicle);
    Va2EndCameraMode end(pManager);
    ASSERT_TRUE(end.HasEndCamera());
    ASSERT_EQ(Camera()->AddMode(&end), 0);
    ASSERT_EQ(Camera()->EnterMode(&end), 0);
    const float fEntered = Core::GetClock()->GetCurrentClock();
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth + 1);
    EXPECT_FLOAT_EQ(Context().GetTimeFactor(), 0.25f);

    // While looking: the camera stands at "EndCam" and looks half the car's height above the
    // car along the car's own up axis (world +X here).
    RunFor(1.f);
    const Vector3 eye{0.f, -20.f, 5.f};
    const Vector3 lookAt{0.7f, 0.f, 0.f};
    ExpectNear(Camera()->GetMatrix().translation, eye, 1e-4f, "eye");
    ExpectNear(Camera()->GetMatrix().zAxis, (eye - lookAt).Normalized(), 1e-4f, "looks at the car's middle");
    EXPECT_EQ(pRace->m_iShown, 0);

    // The game runs at a quarter speed, yet the look lasts 3.5 s of the engine clock.
    for (int i = 0; i < 600 && pRace->m_iShown == 0; ++i) {
        EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth + 1);
        Frame();
    }
    ASSERT_EQ(pRace->m_iShown, 1);
    const float fLooked = pRace->m_fClockWhenShown - fEntered;
    EXPECT_GE(fLooked, 3.5f - 1e-3f);
    EXPECT_LE(fLooked, 3.5f + kFrame + 1e-3f);
    EXPECT_TRUE(end.IsDone());
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    EXPECT_FLOAT_EQ(Context().GetTimeFactor(), 1.f);

    // The results are asked for once; leaving afterwards gives nothing back twice.
    RunFor(2.f);
    EXPECT_EQ(pRace->m_iShown, 1);
    Camera()->ExitMode(&end);
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    EXPECT_EQ(pFixed->GetDrivenMode(), nullptr);
}

// The look ends when 3.5 s have run, not a frame later: with half-second frames, which add
// up exactly, the seventh shows the results.
TEST_F(Va2EndCameraModeTest, TheLookEndsAtThreeAndAHalfSeconds)
{
    pManager->SetTarget(car.pVehicle);
    Va2EndCameraMode end(pManager);
    ASSERT_EQ(Camera()->AddMode(&end), 0);
    ASSERT_EQ(Camera()->EnterMode(&end), 0);
    for (int i = 1; i <= 6; ++i) {
        Frame(0.5f);
        EXPECT_EQ(pRace->m_iShown, 0) << "after " << i * 0.5f << " s";
    }
    Frame(0.5f);
    EXPECT_EQ(pRace->m_iShown, 1) << "after 3.5 s";
    Camera()->ExitMode(&end);
}

// A restart during the look: leaving pops the factor once; entering again pushes it again
// and the look starts over. A factor below ours (a paused replay's) is never touched.
TEST_F(Va2EndCameraModeTest, LeavingEarlyPopsOnceAndEnteringAgainPushesAgain)
{
    Context().PushTimeFactor(0.5f);
    uBaseDepth = Context().GetTimeFactorDepth();
    pManager->SetTarget(car.pVehicle);
    Va2EndCameraMode end(pManager);
    ASSERT_EQ(Camera()->AddMode(&end), 0);

    for (int iRound = 0; iRound < 2; ++iRound) {
        SCOPED_TRACE(iRound);
        Camera()->EnterMode(&end);
        EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth + 1);
        EXPECT_FLOAT_EQ(Context().GetTimeFactor(), 0.25f);
        RunFor(1.f);
        Camera()->ExitMode(&end);
        EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
        EXPECT_FLOAT_EQ(Context().GetTimeFactor(), 0.5f);
        EXPECT_EQ(pRace->m_iShown, 0);
    }

    // Entered a third time, the look runs its full 3.5 s from the new start.
    Camera()->EnterMode(&end);
    const float fEntered = Core::GetClock()->GetCurrentClock();
    RunFor(3.f);
    EXPECT_EQ(pRace->m_iShown, 0);
    RunFor(0.6f);
    ASSERT_EQ(pRace->m_iShown, 1);
    EXPECT_GE(pRace->m_fClockWhenShown - fEntered, 3.5f - 1e-3f);
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    Camera()->ExitMode(&end);
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    EXPECT_FLOAT_EQ(Context().GetTimeFactor(), 0.5f);
}

// Entered with no car to watch, the mode pushes nothing, so leaving pops nothing: the
// factor below stays.
TEST_F(Va2EndCameraModeTest, WithoutATargetLeavingPopsNothing)
{
    Context().PushTimeFactor(0.5f);
    uBaseDepth = Context().GetTimeFactorDepth();
    Va2EndCameraMode end(pManager);
    ASSERT_TRUE(end.HasEndCamera());
    ASSERT_EQ(Camera()->AddMode(&end), 0);
    Camera()->EnterMode(&end);
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    RunFor(1.f);
    Camera()->ExitMode(&end);
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    EXPECT_FLOAT_EQ(Context().GetTimeFactor(), 0.5f);
}

// The mode destroyed in the middle of its look (a level unloaded during it): the factor goes
// back and the end camera stops placing the mode.
TEST_F(Va2EndCameraModeTest, DestroyedDuringTheLookGivesEverythingBack)
{
    pManager->SetTarget(car.pVehicle);
    {
        Va2EndCameraMode end(pManager);
        ASSERT_EQ(Camera()->AddMode(&end), 0);
        Camera()->EnterMode(&end);
        RunFor(1.f);
        EXPECT_EQ(pFixed->GetDrivenMode(), &end);
        EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth + 1);
    }
    EXPECT_EQ(pFixed->GetDrivenMode(), nullptr);
    EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    EXPECT_EQ(pRace->m_iShown, 0);
}

// The end camera removed from the level during the look: the look still ends with the
// results and the factor goes back once; nothing reaches the camera that is gone.
TEST(Va2EndCameraModeLevelTest, TheEndCameraGoneDuringTheLookStillEndsIt)
{
    QorTest::EditModeScope scope;
    QMUCamera::ResetInstances();
    Core::GetClock()->Reset();
    TestSupport::BareRaceManager raceManager;
    TestSupport::RaceCar car("EndCar");
    QorTest::ActorScope raceActor("Race");
    ResultsRace* pRace = QorTest::AddComponent<ResultsRace>(*raceActor);
    raceManager.m_pRace = pRace;
    QorTest::ActorScope cameras("Cameras");
    Va2CameraModeMgr* pManager = QorTest::AddComponent<Va2CameraModeMgr>(*cameras);
    pManager->SetTarget(car.pVehicle);
    std::optional<QorTest::ActorScope> endCam(std::in_place, "EndCam");
    QorTest::AddComponent<QMUCameraFixed>(**endCam);
    Game::GameContext& context = QorTest::EditModeScope::Context();
    const size_t uDepth = context.GetTimeFactorDepth();
    const auto Frame = [&context]() {
        Core::AdvanceClock(kFrame);
        context.BeginFrame(kFrame);
        QMUCamera::UpdateAll(context.GetTime());
    };

    Va2EndCameraMode end(pManager);
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(pCamera->AddMode(&end), 0);
    pCamera->EnterMode(&end);
    for (int i = 0; i < 60; ++i)
        Frame();
    endCam.reset();
    EXPECT_FALSE(end.HasEndCamera());
    for (int i = 0; i < 180 && pRace->m_iShown == 0; ++i)
        Frame();
    EXPECT_EQ(pRace->m_iShown, 1);
    EXPECT_EQ(context.GetTimeFactorDepth(), uDepth);
    pCamera->ExitMode(&end);
    EXPECT_EQ(context.GetTimeFactorDepth(), uDepth);
    raceManager.m_pRace = nullptr;
    QMUCamera::ResetInstances();
}

// A level without "EndCam": the mode exists and does nothing at all.
TEST(Va2EndCameraModeLevelTest, WithoutAnEndCameraTheModeDoesNothing)
{
    QorTest::EditModeScope scope;
    QMUCamera::ResetInstances();
    TestSupport::BareRaceManager raceManager;
    TestSupport::RaceCar car("EndCar");
    QorTest::ActorScope raceActor("Race");
    ResultsRace* pRace = QorTest::AddComponent<ResultsRace>(*raceActor);
    raceManager.m_pRace = pRace;
    QorTest::ActorScope cameras("Cameras");
    Va2CameraModeMgr* pManager = QorTest::AddComponent<Va2CameraModeMgr>(*cameras);
    pManager->SetTarget(car.pVehicle);
    Game::GameContext& context = QorTest::EditModeScope::Context();
    const size_t uDepth = context.GetTimeFactorDepth();

    Va2EndCameraMode end(pManager);
    EXPECT_FALSE(end.HasEndCamera());
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(pCamera->AddMode(&end), 0);
    pCamera->EnterMode(&end);
    EXPECT_EQ(context.GetTimeFactorDepth(), uDepth);
    for (int i = 0; i < 600; ++i) {
        Core::AdvanceClock(kFrame);
        context.BeginFrame(kFrame);
        QMUCamera::UpdateAll(context.GetTime());
    }
    EXPECT_EQ(pRace->m_iShown, 0);
    EXPECT_FLOAT_EQ(end.GetElapsed(), 0.f);
    pCamera->ExitMode(&end);
    EXPECT_EQ(context.GetTimeFactorDepth(), uDepth);
    raceManager.m_pRace = nullptr;
    QMUCamera::ResetInstances();
}

// No slow motion in a network game: the factor pushed is 1.
TEST_F(Va2EndCameraModeTest, ANetworkGameKeepsFullSpeed)
{
    struct Case {
        const char* pName;
        bool bSession;
        float fFactor;
    };
    const Case kCases[] = {{"alone", false, 0.25f}, {"network session", true, 1.f}};
    pManager->SetTarget(car.pVehicle);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        QMUGameEngine engine;
        if (c.bSession)
            engine.SetNetworkManager(std::make_unique<Session>());
        Va2EndCameraMode end(pManager);
        EXPECT_FLOAT_EQ(end.GetSlowMotionFactor(), c.fFactor);
        ASSERT_EQ(Camera()->AddMode(&end), 0);
        Camera()->EnterMode(&end);
        EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth + 1);
        EXPECT_FLOAT_EQ(Context().GetTimeFactor(), c.fFactor);
        Camera()->ExitMode(&end);
        Camera()->RemoveMode(&end);
        EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
    }
}

// The developer menu tunes the factor and the look time of the mode that is alive, and
// loses the entries with it.
TEST_F(Va2EndCameraModeTest, DebugMenuEntriesTuneTheLook)
{
    pManager->SetTarget(car.pVehicle);
    {
        Va2EndCameraMode end(pManager);
        Core::MenuDebugEntry* pFactor = Core::MenuDebug::FindEntry({"QOR", "Camera", "EndRace", "Slow Motion Factor"});
        Core::MenuDebugEntry* pLook = Core::MenuDebug::FindEntry({"QOR", "Camera", "EndRace", "Time To LookAt Target"});
        ASSERT_NE(pFactor, nullptr);
        ASSERT_NE(pLook, nullptr);
        EXPECT_FLOAT_EQ(pFactor->GetMin(), 0.f);
        EXPECT_FLOAT_EQ(pFactor->GetMax(), 1.f);
        EXPECT_FLOAT_EQ(pFactor->GetStep(), 0.01f);
        EXPECT_FLOAT_EQ(pLook->GetMin(), 0.f);
        EXPECT_FLOAT_EQ(pLook->GetMax(), 100.f);
        EXPECT_FLOAT_EQ(pLook->GetStep(), 0.1f);
        EXPECT_FLOAT_EQ(pFactor->GetFloat(), 0.25f);
        EXPECT_FLOAT_EQ(pLook->GetFloat(), 3.5f);

        pFactor->SetFloat(0.5f);
        pLook->SetFloat(1.f);
        ASSERT_EQ(Camera()->AddMode(&end), 0);
        Camera()->EnterMode(&end);
        EXPECT_FLOAT_EQ(Context().GetTimeFactor(), 0.5f);
        RunFor(0.9f);
        EXPECT_EQ(pRace->m_iShown, 0);
        RunFor(0.2f);
        EXPECT_EQ(pRace->m_iShown, 1);
        EXPECT_EQ(Context().GetTimeFactorDepth(), uBaseDepth);
        Camera()->ExitMode(&end);
    }
    EXPECT_EQ(Core::MenuDebug::FindEntry({"QOR", "Camera", "EndRace", "Slow Motion Factor"}), nullptr);
    EXPECT_EQ(Core::MenuDebug::FindEntry({"QOR", "Camera", "EndRace", "Time To LookAt Target"}), nullptr);
}

// The fall camera stays where the camera was and turns to keep the car in view.
TEST_F(Va2EndCameraModeTest, FallCameraStaysAndLooksAtTheCar)
{
    pManager->SetTarget(car.pVehicle);
    car.actor.Get()->SetLocalTransform(Matrix34::FromQuaternion(Quaternion(), {10.f, 0.f, 0.f}));
    struct Case {
        const char* pName;
        bool bFollow;
        Vector3 lookAt;
    };
    const Case kCases[] = {{"following", true, {10.f, 0.f, 0.f}}, {"not following", false, {1.f, 0.f, 0.f}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        Matrix34 start;
        start.translation = {0.f, -30.f, 2.f};
        Camera()->SetMatrix(start);
        Va2FallCameraMode fall(pManager, c.bFollow);
        ASSERT_EQ(Camera()->AddMode(&fall), 0);
        Camera()->EnterMode(&fall);
        fall.OnAfterPhysicsStep();
        Camera()->Update(kFrame);
        Camera()->Update(kFrame);
        ExpectNear(fall.m_lookAt, c.lookAt, 1e-5f, "target");
        ExpectNear(Camera()->GetMatrix().translation, start.translation, 1e-5f, "eye");
        ExpectNear(Camera()->GetMatrix().zAxis, (start.translation - c.lookAt).Normalized(), 1e-4f, "looks");
        Camera()->RemoveMode(&fall);
    }
}
