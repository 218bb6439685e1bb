// A rally-school lesson over an attempt: its objectives grouped by exercise, the reference
// path rebuilt from recorded positions, when the attempt is finished, the path error and the
// accuracy it gives, and the car put back when it strays.
#include <gtest/gtest.h>

#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"

using namespace QorTest;
using Brenmor::Math::Vector3;

namespace {

constexpr float kY = 20.f; // the reference path runs along x at this y

// A lesson "Braking" with two objective volumes below it and a straight reference path of
// 11 control points, from (0, 20) to (100, 20), 10 m apart.
class SchoolLessonWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pLesson = AddComponent<QorSchoolLesson>(*m_lessonActor);
        m_pZoneAction = AddComponent<QorSchoolAction>(*m_zone);
        m_pInnerAction = AddComponent<QorSchoolAction>(*m_inner);
        m_pStopAction = AddComponent<QorSchoolAction>(*m_stop);
        m_data.m_sName = Brenmor::StringId("Braking");
        std::vector<Vector3> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back({10.f * i, kY, 0.f});
        m_points = points;
    }
    void Bind()
    {
        m_data.BuildObjectiveGroups();
        m_pLesson->SetData(&m_data, 1);
        m_pLesson->BuildReferencePathFrom(m_points);
    }
    void AddExercise(const char* pName, int iText)
    {
        SchoolExercise exercise;
        exercise.m_sName = Brenmor::StringId(pName);
        exercise.m_iText = iText;
        m_data.m_exercises.push_back(exercise);
    }

    EditModeScope m_edit;
    ActorScope m_lessonActor{"Braking"};
    ActorScope m_zone{"BrakeZone", m_lessonActor.Get()};
    ActorScope m_inner{"BrakeZone", m_zone.Get()};     // a second volume of the same exercise
    ActorScope m_stop{"StopBox", m_lessonActor.Get()};
    QorSchoolLesson* m_pLesson = nullptr;
    QorSchoolAction* m_pZoneAction = nullptr;
    QorSchoolAction* m_pInnerAction = nullptr;
    QorSchoolAction* m_pStopAction = nullptr;
    SchoolLessonData m_data;
    std::vector<Vector3> m_points;
};

} // namespace

TEST_F(SchoolLessonWorld, ObjectivesAreGroupedByExerciseName)
{
    AddExercise("BrakeZone", 10);
    AddExercise("Missing", 11);
    AddExercise("StopBox", 12);
    AddExercise("BrakeZone", 13);
    Brenmor::Core::LogCapture capture;
    Bind();
    const auto& actions = m_pLesson->GetExerciseActions();
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0], (std::vector<QorSchoolAction*>{m_pZoneAction, m_pInnerAction}));
    EXPECT_TRUE(actions[1].empty());
    EXPECT_EQ(actions[2], (std::vector<QorSchoolAction*>{m_pStopAction}));
    EXPECT_EQ(actions[3], actions[0]); // an objective may serve several exercises
    EXPECT_TRUE(capture.Contains("In lesson Braking exercise Missing has no registered actions",
                                 Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 1u);
    EXPECT_EQ(m_pLesson->GetNumberInCategory(), 1);
    EXPECT_FALSE(m_pLesson->HasDemonstration()); // no replay named
}

TEST_F(SchoolLessonWorld, TheReferencePathSkipsPointsTooClose)
{
    const struct {
        std::vector<Vector3> positions;
        int iControlPoints;
    } cases[] = {
        {{{0.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {20.f, 0.f, 0.f}}, 2}, // the first is compared with the origin
        {{{5.f, 0.f, 0.f}, {5.f, 0.02f, 0.f}, {5.f, 0.04f, 0.f}, {6.f, 0.f, 0.f}}, 3},
        {{{5.f, 0.f, 0.f}, {5.f, 0.f, 0.03f}, {6.f, 0.f, 0.f}}, 2},
        {{}, 0},
    };
    for (const auto& c : cases) {
        m_pLesson->BuildReferencePathFrom(c.positions);
        EXPECT_EQ(m_pLesson->GetReferencePointCount(), c.iControlPoints);
    }
    Vector3 point, dir;
    EXPECT_FALSE(m_pLesson->GetNearestPathPoint({}, point, dir)) << "no path without two points";
    m_pLesson->BuildReferencePathFrom(m_points);
    ASSERT_TRUE(m_pLesson->GetNearestPathPoint({50.f, 25.f, 0.f}, point, dir));
    EXPECT_NEAR(point.x, 50.f, 0.01f);
    EXPECT_NEAR(point.y, kY, 0.01f);
    EXPECT_NEAR(dir.x, 1.f, 0.01f);
}

// With every objective done, a lesson with a time objective still runs until the car is on
// the last three control points or within the auto-stop distance of the end.
TEST_F(SchoolLessonWorld, APathLessonFinishesAtTheEndOfItsPath)
{
    m_data.m_fWorstTime = 10.f;
    const struct {
        float fAutoStop;
        float fX;
        bool bFinished;
    } cases[] = {
        {0.f, 50.f, false}, {0.f, 79.f, false}, {0.f, 81.f, true},  // segment 8 of 10
        {25.f, 74.f, false}, {25.f, 76.f, true},                     // 100 m <= 25 m + 76 m
    };
    for (const auto& c : cases) {
        m_data.m_fAutoStop = c.fAutoStop;
        Bind();
        m_pLesson->ResetForAttempt();
        ASSERT_TRUE(m_pLesson->HasTimeObjective());
        const Vector3 car{c.fX, kY, 0.f};
        m_pLesson->UpdateFrame(&car, 0.1f);
        EXPECT_EQ(m_pLesson->IsFinished(), c.bFinished) << c.fAutoStop << " " << c.fX;
    }
    // an objective not done holds the lesson back even at the end
    AddExercise("StopBox", 10);
    m_data.m_fAutoStop = 0.f;
    Bind();
    m_pLesson->ResetForAttempt();
    const Vector3 end{100.f, kY, 0.f};
    m_pLesson->UpdateFrame(&end, 0.1f);
    EXPECT_FALSE(m_pLesson->IsFinished());
    m_pStopAction->m_bDone = true;
    m_pLesson->UpdateFrame(&end, 0.1f);
    EXPECT_TRUE(m_pLesson->IsFinished());
}

TEST_F(SchoolLessonWorld, ALessonWithoutObjectivesNeverFinishesByItself)
{
    Bind();
    m_pLesson->ResetForAttempt();
    const Vector3 end{100.f, kY, 0.f};
    for (int i = 0; i < 3; ++i)
        m_pLesson->UpdateFrame(&end, 0.1f);
    EXPECT_FALSE(m_pLesson->IsFinished());
    // the developer's shortcut finishes it, every objective passed
    AddExercise("StopBox", 10);
    Bind();
    m_pLesson->ValidateAll();
    EXPECT_TRUE(m_pLesson->IsFinished());
    EXPECT_TRUE(m_pStopAction->m_bDone);
    EXPECT_TRUE(m_pStopAction->IsPassed());
}

TEST_F(SchoolLessonWorld, TheCarIsPutBackBeyondTenMetres)
{
    Bind();
    const struct {
        float fOffset;
        bool bRespawn;
    } cases[] = {{9.9f, false}, {10.5f, true}, {-10.5f, true}, {0.f, false}};
    for (const auto& c : cases) {
        m_pLesson->ResetForAttempt();
        const Vector3 car{50.f, kY + c.fOffset, 0.f};
        EXPECT_EQ(m_pLesson->UpdateFrame(&car, 0.1f), c.bRespawn) << c.fOffset;
    }
}

// Accuracy: metres beyond the tolerance, times seconds, against the worst score.
TEST_F(SchoolLessonWorld, TheAccuracyFallsWithTheErrorBeyondTheTolerance)
{
    m_data.m_fWorstScore = 10.f;
    m_data.m_fTolerance = 2.f;
    const struct {
        float fX, fOffset;
        int iFrames;
        float fError, fRatio;
    } cases[] = {
        {50.f, 1.f, 4, 0.f, 1.f},      // within the tolerance
        {50.f, 5.f, 2, 3.f, 0.7f},     // 2 x 0.5 s x 3 m
        {50.f, -5.f, 1, 1.5f, 0.85f},
        {50.f, 9.f, 10, 35.f, 0.f},    // beyond the worst score
        {5.f, 5.f, 2, 0.f, 1.f},       // the first segment is not counted
    };
    for (const auto& c : cases) {
        Bind();
        m_pLesson->ResetForAttempt();
        ASSERT_TRUE(m_pLesson->HasAccuracyObjective());
        const Vector3 car{c.fX, kY + c.fOffset, 0.f};
        for (int i = 0; i < c.iFrames; ++i)
            m_pLesson->UpdateFrame(&car, 0.5f);
        EXPECT_NEAR(m_pLesson->GetPathError(), c.fError, 1e-3f) << c.fX << " " << c.fOffset;
        EXPECT_NEAR(m_pLesson->GetAccuracyRatio(), c.fRatio, 1e-4f) << c.fX << " " << c.fOffset;
    }
    // without a worst score there is nothing to lose
    m_data.m_fWorstScore = 0.f;
    Bind();
    m_pLesson->ResetForAttempt();
    EXPECT_FALSE(m_pLesson->HasAccuracyObjective());
    const Vector3 off{50.f, kY + 5.f, 0.f};
    m_pLesson->UpdateFrame(&off, 0.5f);
    EXPECT_EQ(m_pLesson->GetPathError(), 0.f);
    EXPECT_EQ(m_pLesson->GetAccuracyRatio(), 1.f);
}

// During the demonstration nothing is tracked; an attempt starts from idle objectives.
TEST_F(SchoolLessonWorld, TheDemonstrationTracksNothingAndAnAttemptStartsAfresh)
{
    m_data.m_fWorstScore = 10.f;
    m_data.m_fTolerance = 0.f;
    AddExercise("StopBox", 10);
    Bind();
    m_pLesson->PrepareDemonstration();
    const Vector3 off{50.f, kY + 5.f, 0.f};
    EXPECT_FALSE(m_pLesson->UpdateFrame(&off, 0.5f));
    EXPECT_EQ(m_pLesson->GetPathError(), 0.f);

    m_pStopAction->m_fResult = 0.5f;
    m_pStopAction->m_fWeight = 2.f;
    m_pStopAction->m_bDone = true;
    m_pLesson->ResetForAttempt();
    EXPECT_FALSE(m_pLesson->IsDemonstration());
    EXPECT_EQ(m_pStopAction->m_fResult, 0.f);
    EXPECT_EQ(m_pStopAction->m_fWeight, 0.f);
    EXPECT_FALSE(m_pStopAction->m_bDone);
    m_pLesson->UpdateFrame(&off, 0.5f);
    EXPECT_NEAR(m_pLesson->GetPathError(), 2.5f, 1e-3f);
}

namespace {

// The editor's "StartPoint at Cam": the start point takes the camera's place, right reversed,
// the camera's view axis as its up axis and the camera's up axis as its forward axis.
TEST_F(SchoolLessonWorld, TheStartPointTakesTheEditorCamerasPlace)
{
    ActorScope start{"StartPoint", m_lessonActor.Get()};
    Brenmor::Math::Matrix34 camera;
    camera.xAxis = {0.f, 1.f, 0.f};
    camera.yAxis = {0.f, 0.f, 1.f};
    camera.zAxis = {1.f, 0.f, 0.f};
    camera.translation = {12.f, -3.f, 7.5f};
    QMUCamera::GetInstance(0)->SetMatrix(camera);
    m_pLesson->StartPointAtCam();
    const Brenmor::Math::Matrix34 placed = start.Get()->GetWorldTransform();
    auto expectNear = [](const Vector3& a, const Vector3& b, const char* pWhat) {
        EXPECT_NEAR(a.x, b.x, 1e-5f) << pWhat;
        EXPECT_NEAR(a.y, b.y, 1e-5f) << pWhat;
        EXPECT_NEAR(a.z, b.z, 1e-5f) << pWhat;
    };
    expectNear(placed.translation, {12.f, -3.f, 7.5f}, "place");
    expectNear(placed.xAxis, {0.f, -1.f, 0.f}, "I");
    expectNear(placed.yAxis, {1.f, 0.f, 0.f}, "J");
    expectNear(placed.zAxis, {0.f, 0.f, 1.f}, "K");
    QMUCamera::ResetInstances();
}

TEST_F(SchoolLessonWorld, WithoutAStartPointTheCameraMovesNothing)
{
    QMUCamera::GetInstance(0)->SetMatrix(Brenmor::Math::Matrix34());
    const Brenmor::Math::Matrix34 before = m_stop.Get()->GetWorldTransform();
    m_pLesson->StartPointAtCam();
    EXPECT_EQ(m_stop.Get()->GetWorldTransform().translation.x, before.translation.x);
    QMUCamera::ResetInstances();
}

} // namespace
