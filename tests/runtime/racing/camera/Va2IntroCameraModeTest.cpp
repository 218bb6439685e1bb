// The stage's opening view: the placed menu cameras of "IntroCam" one after the other, its
// animated camera, or a drive along the first AI line; leaving the intro stops whichever ran.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "components/ComponentTestFixture.h"
#include "platform/camera/CameraComponents.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/render/HeightmapComponent.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/camera/Va2IntroCameraMode.h"
#include "runtime/racing/camera/Va2PathCameraMode.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace Brenmor;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;

namespace {

constexpr float kStep = 0.01f; // s: frames of one physics step each

void ExpectNear(const Vector3& actual, const Vector3& expected, float fEps, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, fEps) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, fEps) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, fEps) << pWhat;
}

class Va2IntroCameraModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QMUCamera::ResetInstances();
        Physics::PhysicsManager::ResetInstance();
    }
    void TearDown() override { QMUCamera::ResetInstances(); }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    static QMUCamera* Camera() { return QMUCamera::GetInstance(0); }
    // One frame of one physics step, then the cameras.
    static void Frame(Va2IntroCameraMode& intro)
    {
        Context().BeginFrame(kStep);
        intro.OnBeforePhysicsStep();
        intro.OnAfterPhysicsStep();
        QMUCamera::UpdateAll(Context().GetTime());
    }

    QorTest::EditModeScope scope;
};

} // namespace

// Three placed cameras: each is shown for just over 10 s of game time, then the view stays
// on the third.
// The terrain around the first one was made ready when the intro was built.
TEST_F(Va2IntroCameraModeTest, ShowsEachMenuCameraForTenSecondsAndStaysOnTheLast)
{
    QorTest::ActorScope terrain("Terrain");
    auto* pHeightmap = QorTest::AddComponent<GameServices::HeightmapComponent>(*terrain);
    QorTest::ActorScope introCam("IntroCam");
    const Vector3 aPlaces[] = {{10.f, 0.f, 5.f}, {20.f, 0.f, 5.f}, {30.f, 0.f, 5.f}};
    for (int i = 0; i < 3; ++i) {
        auto* pShot = GameServices::ObjectFactory::GetInstance()->CreateActor(
            StringId(("Shot" + std::to_string(i)).c_str()), 0, introCam.Get());
        pShot->SetPos(aPlaces[i]);
    }
    QMUMenuCamera* pMenu = QorTest::AddComponent<QMUMenuCamera>(*introCam);
    QorTest::ActorScope line("AIPath1"); // not used while the level has menu cameras to show
    Va2PathTest::MakePath(*line, Va2PathTest::StraightAlongY(0.f, 0.f, 20.f, 6));

    Va2IntroCameraMode intro(nullptr);
    EXPECT_EQ(intro.GetMenuCameras(), pMenu);
    EXPECT_EQ(pHeightmap->GetPreloadCount(), 1u);
    ExpectNear(pHeightmap->GetLastPreloadPos(), aPlaces[0], 1e-5f, "preloaded at the first camera");
    EXPECT_EQ(intro.m_bFlag1, 1);
    ASSERT_EQ(Camera()->AddMode(&intro), 0);
    ASSERT_EQ(Camera()->EnterMode(&intro), 0);

    // Which placed camera the engine camera shows (-1 none of them).
    const auto Shown = [&]() {
        for (int i = 0; i < 3; ++i) {
            if ((Camera()->GetMatrix().translation - aPlaces[i]).Length() < 1e-3f)
                return i;
        }
        return -1;
    };
    QMUCamera::UpdateAll(0.f);
    ASSERT_EQ(Shown(), 0);
    // Frames of 1/60 s, each running the one or two 10 ms physics steps its time owes.
    constexpr float kFrame = 1.f / 60.f;
    int iSince = -1; // frame the shown camera came on (the first one before frame 0)
    float fOwed = 0.f;
    int iShown = 0;
    for (int i = 0; i < 3000; ++i) {
        Context().BeginFrame(kFrame);
        for (fOwed += kFrame; fOwed >= kStep - 1e-6f; fOwed -= kStep) {
            intro.OnBeforePhysicsStep();
            intro.OnAfterPhysicsStep();
        }
        QMUCamera::UpdateAll(Context().GetTime());
        const int iNow = Shown();
        ASSERT_NE(iNow, -1) << "frame " << i;
        if (iNow != iShown) {
            // 600 frames make 10 s: the switch comes in the frame that passes them.
            EXPECT_EQ(iNow, iShown + 1) << "frame " << i;
            EXPECT_GE(i - iSince, 600) << "camera " << iShown;
            EXPECT_LE(i - iSince, 601) << "camera " << iShown;
            iShown = iNow;
            iSince = i;
        }
    }
    EXPECT_EQ(iShown, 2) << "the view stays on the third camera";
    EXPECT_EQ(Camera()->GetActiveMode(), &pMenu->GetMode());

    Camera()->ExitMode(&intro);
    EXPECT_EQ(pMenu->GetCurrent(), -1);
    EXPECT_EQ(Camera()->GetActiveMode(), nullptr);
}

// A level with an animated "IntroCam" plays it and builds no drive, even with an AI line.
TEST_F(Va2IntroCameraModeTest, AnAnimatedCameraPlaysInsteadOfTheDrive)
{
    QorTest::ActorScope introCam("IntroCam");
    for (float x : {0.f, 10.f})
        GameServices::ObjectFactory::GetInstance()
            ->CreateActor(StringId("Key"), 0, introCam.Get())
            ->SetPos({x, 0.f, 3.f});
    QMUCamAnim* pAnim = QorTest::AddComponent<QMUCamAnim>(*introCam);
    QorTest::ActorScope line("AIPath1");
    Va2PathTest::MakePath(*line, Va2PathTest::StraightAlongY(0.f, 0.f, 20.f, 6));

    Va2IntroCameraMode intro(nullptr);
    EXPECT_EQ(intro.GetCameraAnimation(), pAnim);
    EXPECT_EQ(intro.GetPathMode(), nullptr);
    EXPECT_EQ(Camera()->GetMode(StringId("IntroPath")), nullptr);
    ASSERT_EQ(Camera()->AddMode(&intro), 0);
    Camera()->EnterMode(&intro);
    EXPECT_TRUE(pAnim->IsPlaying());
    for (int i = 0; i < 100; ++i)
        Frame(intro);
    EXPECT_NEAR(pAnim->GetTime(), 1.f, 1e-3f);
    Camera()->ExitMode(&intro);
    EXPECT_FALSE(pAnim->IsPlaying());
    EXPECT_EQ(Camera()->GetActiveMode(), nullptr);
}

// Without "IntroCam" the intro drives along the first line of the AI manager (else along
// "AIPath1") at 30 m/s; the engine camera rides on the line looking ahead. Destroying the
// intro takes the drive off the engine camera.
TEST_F(Va2IntroCameraModeTest, WithoutIntroCamItDrivesAlongTheFirstAiLine)
{
    struct Case {
        const char* pName;
        bool bAiManager;
        float fLineX; // m, the line the drive should follow
    };
    const Case kCases[] = {{"the AI manager's first line", true, 50.f}, {"the level's AIPath1", false, 0.f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        QMUCamera::ResetInstances();
        QorTest::ActorScope level1("AIPath1");
        Va2PathTest::MakePath(*level1, Va2PathTest::StraightAlongY(0.f, 0.f, 20.f, 11));
        QorTest::ActorScope aiLine("RaceLine");
        Va2FastPathComp* pAiPath = Va2PathTest::MakePath(*aiLine, Va2PathTest::StraightAlongY(50.f, 0.f, 20.f, 11));
        QorTest::ActorScope aiActor("AI");
        if (c.bAiManager) {
            Va2AiMgr* pAi = QorTest::AddComponent<Va2AiMgr>(*aiActor);
            pAi->AppendAiPath(pAiPath);
        }
        {
            Va2IntroCameraMode intro(nullptr);
            ASSERT_NE(intro.GetPathMode(), nullptr);
            EXPECT_EQ(Camera()->GetMode(StringId("IntroPath")), intro.GetPathMode());
            ASSERT_EQ(Camera()->AddMode(&intro), 0);
            Camera()->EnterMode(&intro);
            for (int i = 0; i < 100; ++i)
                Frame(intro);
            // Entering took one step, then 100 more: 20 m + 101 x 0.3 m along the line.
            const Vector3 expected{c.fLineX, 20.f + 101.f * 0.3f, 0.f};
            ExpectNear(intro.GetPathMode()->GetPosition(), expected, 1e-2f, "on the line");
            ExpectNear(Camera()->GetMatrix().translation, expected, 1e-2f, "the camera rides the line");
            ExpectNear(Camera()->GetMatrix().zAxis, {0.f, -1.f, 0.f}, 1e-3f, "looking down the line");
            Camera()->ExitMode(&intro);
        }
        EXPECT_EQ(Camera()->GetMode(StringId("IntroPath")), nullptr);
    }
}

// A level with neither "IntroCam" nor a line: the intro keeps the view the camera had.
TEST_F(Va2IntroCameraModeTest, WithNothingToShowTheViewStaysWhereItWas)
{
    Matrix34 view = Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(0.5f, {0.f, 0.f, 1.f}), {3.f, 4.f, 5.f});
    Camera()->SetMatrix(view);
    Va2IntroCameraMode intro(nullptr);
    EXPECT_EQ(intro.GetMenuCameras(), nullptr);
    EXPECT_EQ(intro.GetCameraAnimation(), nullptr);
    EXPECT_EQ(intro.GetPathMode(), nullptr);
    ASSERT_EQ(Camera()->AddMode(&intro), 0);
    Camera()->EnterMode(&intro);
    for (int i = 0; i < 10; ++i)
        Frame(intro);
    ExpectNear(Camera()->GetMatrix().translation, view.translation, 1e-5f, "place");
    ExpectNear(Camera()->GetMatrix().xAxis, view.xAxis, 1e-5f, "turn");
    Camera()->ExitMode(&intro);
}

// "IntroCam" removed from the level while the intro shows it: the intro lets go of it and
// leaves cleanly.
TEST_F(Va2IntroCameraModeTest, PlacedCamerasRemovedDuringTheIntroAreLetGo)
{
    std::optional<QorTest::ActorScope> introCam(std::in_place, "IntroCam");
    for (int i = 0; i < 2; ++i)
        GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Shot"), 0, introCam->Get());
    QorTest::AddComponent<QMUMenuCamera>(**introCam);
    Va2IntroCameraMode intro(nullptr);
    ASSERT_NE(intro.GetMenuCameras(), nullptr);
    ASSERT_EQ(Camera()->AddMode(&intro), 0);
    Camera()->EnterMode(&intro);
    for (int i = 0; i < 100; ++i)
        Frame(intro);
    introCam.reset();
    EXPECT_EQ(intro.GetMenuCameras(), nullptr);
    for (int i = 0; i < 2500; ++i)
        Frame(intro);
    EXPECT_EQ(Camera()->ExitMode(&intro), 0);
    EXPECT_EQ(Camera()->GetActiveMode(), nullptr);
}
