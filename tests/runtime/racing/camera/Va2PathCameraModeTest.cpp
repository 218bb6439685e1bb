// The drive along a racing line: the position moves at the drive's speed, the look-ahead
// stays 10 m in front, a closed line counts one lap each time it wraps, and the ground
// under the camera tilts its up vector.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/camera/QMUCamera.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2PathCameraMode.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace Brenmor;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

namespace {

constexpr float kStep = 0.01f;     // s, one physics step
constexpr float kSpeed = 30.f;     // m/s
constexpr float kRadius = 100.f;   // m, the closed line is a circle this wide around the origin
constexpr float kPi = 3.14159265f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float fEps, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, fEps) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, fEps) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, fEps) << pWhat;
}

std::vector<Va2PathTest::ControlPoint> Circle(int iCount)
{
    std::vector<Va2PathTest::ControlPoint> points;
    for (int i = 0; i < iCount; ++i) {
        const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(iCount);
        points.push_back({{kRadius * std::cos(a), kRadius * std::sin(a), 0.f}, std::nullopt});
    }
    return points;
}

class Va2PathCameraModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QMUCamera::ResetInstances();
        Physics::PhysicsManager::ResetInstance();
    }
    void TearDown() override
    {
        QMUCamera::ResetInstances();
        Physics::PhysicsManager::ResetInstance();
    }
    // One physics step of a frame that lasts one step.
    static void Step(Va2PathCameraMode& mode)
    {
        QorTest::EditModeScope::Context().BeginFrame(kStep);
        mode.OnBeforePhysicsStep();
    }

    QorTest::EditModeScope scope;
};

} // namespace

TEST_F(Va2PathCameraModeTest, DrivesAroundAClosedLineAtItsSpeedCountingOneLapPerWrap)
{
    QorTest::ActorScope line("AIPath1");
    Va2PathTest::MakePath(*line, Circle(24), true);
    Va2PathCameraMode mode("IntroPath", nullptr);
    mode.SetPath(*line, kSpeed);
    ASSERT_NE(mode.GetPath(), nullptr);
    const float fLength = mode.GetPath()->GetLength();
    ASSERT_NEAR(fLength, 2.f * kPi * kRadius, 2.f);
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(pCamera->AddMode(&mode), 0);
    ASSERT_EQ(pCamera->EnterMode(&mode), 0);
    EXPECT_EQ(mode.GetLapCount(), -1);

    // Entering took the first step: the drive is 20 m plus one step along the line.
    float fTravelled = 20.f + kSpeed * kStep;
    Vector3 previous = mode.GetPosition();
    EXPECT_NEAR(previous.Length(), kRadius, 0.2f) << "on the line";
    const float fLookChord = 2.f * kRadius * std::sin(5.f / kRadius); // a 10 m arc
    int iLaps = -1;
    const int iSteps = static_cast<int>(3.5f * fLength / (kSpeed * kStep));
    for (int i = 0; i < iSteps; ++i) {
        Step(mode);
        fTravelled += kSpeed * kStep;
        const Vector3 position = mode.GetPosition();
        ASSERT_NEAR((position - previous).Length(), kSpeed * kStep, 0.01f) << "step " << i;
        ASSERT_NEAR(position.Length(), kRadius, 0.2f) << "step " << i;
        const Vector3 ahead = mode.m_lookAt - position;
        ASSERT_NEAR(ahead.Length(), fLookChord, 0.05f) << "step " << i;
        ASSERT_GT(ahead.Dot(position - previous), 0.f) << "the look-ahead leads, step " << i;
        ASSERT_NEAR(mode.GetForward().Dot(ahead.Normalized()), 1.f, 1e-4f) << "step " << i;

        // One lap more each time the travelled distance passes a whole line (give or take a
        // step of rounding in the cursor's sum).
        if (mode.GetLapCount() != iLaps) {
            ASSERT_EQ(mode.GetLapCount(), iLaps + 1) << "step " << i;
            iLaps = mode.GetLapCount();
            const float fLineEnds = static_cast<float>(iLaps + 1) * fLength;
            EXPECT_NEAR(fTravelled, fLineEnds, 2.f * kSpeed * kStep) << "wrap " << iLaps;
        }
        previous = position;
    }
    EXPECT_EQ(iLaps, 2) << "three wraps in three and a half lines";

    // Entered again, the drive goes on from where it was and counts its laps afresh.
    pCamera->ExitMode(&mode);
    pCamera->EnterMode(&mode);
    EXPECT_EQ(mode.GetLapCount(), -1);
    EXPECT_NEAR((mode.GetPosition() - previous).Length(), kSpeed * kStep, 0.01f);
}

TEST_F(Va2PathCameraModeTest, TheGroundUnderTheDriveTiltsItsUp)
{
    struct Case {
        const char* pName;
        bool bGround;
        float fTilt; // rad, the ground turned about the line's direction
    };
    const Case kCases[] = {{"no ground", false, 0.f}, {"flat ground", true, 0.f}, {"banked ground", true, 0.2f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        Physics::PhysicsManager::ResetInstance();
        QorTest::ActorScope ground("Ground");
        if (c.bGround) {
            ground.Get()->SetLocalTransform(Matrix34::FromQuaternion(
                Quaternion::FromAngleAxis(c.fTilt, {0.f, 1.f, 0.f}), {0.f, 100.f, -1.f}));
            GameServices::RigidBody* pBody = QorTest::AddComponent<GameServices::RigidBody>(*ground);
            QorTest::WriteText(*pBody, "Shape Size", "100 400 1");
            ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
        }
        QorTest::ActorScope line("Line");
        Va2PathTest::MakePath(*line, Va2PathTest::StraightAlongY(0.f, 0.f, 20.f, 11), false);
        Va2PathCameraMode mode("IntroPath", nullptr);
        mode.SetPath(*line, kSpeed);
        mode.Enter(nullptr);
        const Vector3 normal = Quaternion::FromAngleAxis(c.fTilt, {0.f, 1.f, 0.f}).Rotate({0.f, 0.f, 1.f});
        // The frame stands on the ground at once; the up vector follows over the smoothing.
        for (int i = 0; i < 1000; ++i)
            Step(mode);
        ExpectNear(Matrix34::FromQuaternion(mode.GetOrientation()).zAxis, normal, 1e-3f, "frame up");
        ExpectNear(mode.GetUp(), normal, 1e-3f, "smoothed up");
        ExpectNear(mode.GetForward(), {0.f, 1.f, 0.f}, 1e-3f, "along the line");
    }
}

// The mode's own up vector moves a part of the way to the smoothed up each frame, and its
// lens is its field of view in radians.
TEST_F(Va2PathCameraModeTest, UpdateLeansTheLookAtUpAndSetsTheLens)
{
    QorTest::ActorScope ground("Ground");
    ground.Get()->SetLocalTransform(
        Matrix34::FromQuaternion(Quaternion::FromAngleAxis(0.3f, {0.f, 1.f, 0.f}), {0.f, 100.f, -1.f}));
    GameServices::RigidBody* pBody = QorTest::AddComponent<GameServices::RigidBody>(*ground);
    QorTest::WriteText(*pBody, "Shape Size", "100 400 1");
    ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
    QorTest::ActorScope line("Line");
    Va2PathTest::MakePath(*line, Va2PathTest::StraightAlongY(0.f, 0.f, 20.f, 11), false);
    Va2PathCameraMode mode("IntroPath", nullptr);
    mode.SetPath(*line, kSpeed);
    mode.Enter(nullptr);
    for (int i = 0; i < 1000; ++i)
        Step(mode);
    const Vector3 normal = Quaternion::FromAngleAxis(0.3f, {0.f, 1.f, 0.f}).Rotate({0.f, 0.f, 1.f});

    // 10 ms frames: a tenth of the way per frame.
    const Vector3 before = mode.m_up;
    mode.Update(nullptr, kStep);
    ExpectNear(mode.m_up, before + (normal - before) * 0.1f, 1e-4f, "a tenth of the way");
    for (int i = 0; i < 200; ++i)
        mode.Update(nullptr, kStep);
    ExpectNear(mode.m_up, normal, 1e-3f, "settled");
    EXPECT_NEAR(mode.m_fFov, kPi / 2.f, 1e-5f);
}

// A line with no control point, or only one, gives the drive nowhere to go: it stays put
// (at the origin, or on the one point), counts no lap and its camera stays a valid frame.
TEST_F(Va2PathCameraModeTest, ALineTooShortToDriveLeavesTheCameraStill)
{
    struct Case {
        const char* pName;
        std::vector<Va2PathTest::ControlPoint> points;
        Vector3 position;
    };
    const Case kCases[] = {
        {"no control point", {}, {0.f, 0.f, 0.f}},
        {"one control point", {{{5.f, 6.f, 7.f}, std::nullopt}}, {5.f, 6.f, 7.f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        QorTest::ActorScope line("Line");
        Va2PathTest::MakePath(*line, c.points, true);
        Va2PathCameraMode mode("IntroPath", nullptr);
        mode.SetPath(*line, kSpeed);
        mode.Enter(nullptr);
        for (int i = 0; i < 50; ++i) {
            Step(mode);
            mode.OnAfterPhysicsStep();
            mode.Update(nullptr, kStep);
        }
        ExpectNear(mode.GetPosition(), c.position, 1e-5f, "stays");
        EXPECT_EQ(mode.GetLapCount(), -1);
        EXPECT_TRUE(mode.m_matrix.translation.IsValid());
        EXPECT_TRUE(mode.m_matrix.zAxis.IsValid());
        EXPECT_TRUE(mode.GetForward().IsValid());
    }
}
