// The objectives of a rally-school lesson and their volumes: what each test type measures at
// the edges of its bounds, how a one-shot and a continuous objective keep their result, when
// an objective is done, and the volume telling its objectives about the cars frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "components/ComponentTestFixture.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorSchoolAction.h"
#include "game/rallyschool/QorSchoolTrigger.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/world/SplineComponent.h"

using namespace QorTest;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;
using Sample = QorSchoolAction::CarSample;

namespace {

constexpr float kFrame = 0.1f; // s
constexpr uint32_t kOneShot = 1;     // enter only
constexpr uint32_t kContinuous = 7;  // enter, leave, stay

// A car turned by the angle (degrees) about the vertical, standing at the position.
Matrix34 CarAt(const Vector3& position, float fYawDegrees = 0.f)
{
    const float a = fYawDegrees / 57.29577791868205f;
    Matrix34 m;
    m.xAxis = {std::cos(a), std::sin(a), 0.f};
    m.yAxis = {-std::sin(a), std::cos(a), 0.f};
    m.translation = position;
    return m;
}

Sample Car(float fSpeedKmh, bool bBrake = false, bool bHandBrake = false, const Matrix34& world = Matrix34())
{
    Sample s;
    s.fSpeedKmh = fSpeedKmh;
    s.bBrake = bBrake;
    s.bHandBrake = bHandBrake;
    s.world = world;
    s.bCar = true;
    return s;
}

// A running attempt of the school with one objective volume ("Zone", a box of 1 m half
// extents on the origin) holding one objective, and one car.
class SchoolActionWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSchool = AddComponent<QorRallySchool>(*m_schoolActor);
        g_pQorRallySchool = m_pSchool;
        m_pSchool->m_iFlowState = QorRallySchool::kRunning;
        m_pTrigger = AddComponent<QorSchoolTrigger>(*m_zone);
        m_pAction = AddComponent<QorSchoolAction>(*m_zone);
        m_pCar = AddComponent<QorVehicle>(*m_carActor);
        m_carActor.Get()->SetPos({50.f, 0.f, 0.f});
    }
    void TearDown() override { g_pQorRallySchool = nullptr; }

    void SetFlags(uint32_t uFlags)
    {
        ASSERT_EQ(m_pTrigger->SetPropertyFromText(Brenmor::StringId("Trigger Flags"), std::to_string(uFlags)), 0);
    }
    void SetTest(const char* pType, float fMin, float fMax)
    {
        ASSERT_EQ(m_pAction->SetPropertyFromText(Brenmor::StringId("Test Type"), pType), 0) << pType;
        m_pAction->m_fMin = fMin;
        m_pAction->m_fMax = fMax;
    }
    // One frame: the context's clock moves on, the volume looks for the cars.
    void Frame(const Vector3& carPosition)
    {
        m_carActor.Get()->SetPos(carPosition);
        EditModeScope::Context().BeginFrame(kFrame);
        m_pTrigger->Manage(EditModeScope::Context());
    }

    EditModeScope m_edit;
    SettingTreeScope m_settings;
    ActorScope m_schoolActor{"School"};
    ActorScope m_zone{"Zone"};
    ActorScope m_carActor{"Car"};
    QorRallySchool* m_pSchool = nullptr;
    QorSchoolTrigger* m_pTrigger = nullptr;
    QorSchoolAction* m_pAction = nullptr;
    QorVehicle* m_pCar = nullptr;
};

} // namespace

// Every test type just inside and just outside its bounds, as a one-shot objective.
TEST_F(SchoolActionWorld, EachTestPassesInsideItsBoundsAndFailsOutside)
{
    SetFlags(kOneShot);
    ActorScope reference("Reference", m_zone.Get()); // on the origin, facing -Y
    // a reference line 5 m to the side (y = 5): the Reference's spline component
    auto* pLine = AddComponent<Brenmor::GameServices::Spline>(*reference);
    ASSERT_EQ(pLine->SetPropertyFromText(Brenmor::StringId("Points"), "-20 5 0  0 5 0  20 5 0"), 0);
    struct Case {
        const char* pType;
        float fMin, fMax;
        Sample car;
        float fResult;
    } const cases[] = {
        {"Brake", 0.f, 1.f, Car(30.f, true), 1.f},
        {"Brake", 0.f, 1.f, Car(30.f, false, true), 0.f},
        {"HandBrake", 0.f, 1.f, Car(30.f, false, true), 1.f},
        {"HandBrake", 0.f, 1.f, Car(30.f, true, false), 0.f},
        // equal bounds: a step at the bound
        {"OverSpeed", 50.f, 50.f, Car(50.f), 1.f},
        {"OverSpeed", 50.f, 50.f, Car(49.9f), 0.f},
        {"OverSpeed", 50.f, 50.f, Car(-80.f), 1.f}, // reversing fast is still fast
        {"OverSpeed", 40.f, 60.f, Car(55.f), 0.75f},
        {"OverSpeed", 40.f, 60.f, Car(39.f), 0.f},
        {"OverSpeed", 40.f, 60.f, Car(61.f), 1.f},
        {"UnderSpeed", 30.f, 30.f, Car(30.f), 1.f},
        {"UnderSpeed", 30.f, 30.f, Car(30.1f), 0.f},
        {"UnderSpeed", 20.f, 40.f, Car(25.f), 0.75f},
        // the distance across the Zone's X axis to the Reference counts, height and the
        // distance along the line do not
        {"PointDistance", 2.f, 2.f, Car(0.f, false, false, CarAt({1.9f, 0.f, 0.f})), 1.f},
        {"PointDistance", 2.f, 2.f, Car(0.f, false, false, CarAt({2.1f, 0.f, 0.f})), 0.f},
        {"PointDistance", 2.f, 4.f, Car(0.f, false, false, CarAt({-3.f, 0.f, 0.f})), 0.5f},
        {"PointDistance", 2.f, 2.f, Car(0.f, false, false, CarAt({0.f, 30.f, 0.f})), 1.f},
        {"PointDistance", 0.f, 0.f, Car(0.f, false, false, CarAt({0.f, 0.f, 6.f})), 1.f},
        // the heading against the Reference's, in degrees
        {"Orientation", 10.f, 10.f, Car(0.f, false, false, CarAt({}, 9.f)), 1.f},
        {"Orientation", 10.f, 10.f, Car(0.f, false, false, CarAt({}, -11.f)), 0.f},
        {"Orientation", 0.f, 90.f, Car(0.f, false, false, CarAt({}, 45.f)), 0.5f},
        {"Orientation", 0.f, 180.f, Car(0.f, false, false, CarAt({}, 180.f)), 0.f},
        // the horizontal distance to the reference line
        {"SplineDistance", 3.f, 3.f, Car(0.f, false, false, CarAt({0.f, 2.1f, 4.f})), 1.f},
        {"SplineDistance", 3.f, 3.f, Car(0.f, false, false, CarAt({0.f, 1.9f, 0.f})), 0.f},
        {"SplineDistance", 4.f, 6.f, Car(0.f, false, false, CarAt({0.f, 0.f, 0.f})), 0.5f},
    };
    for (const Case& c : cases) {
        SetTest(c.pType, c.fMin, c.fMax);
        m_pAction->ResetMeasure();
        EditModeScope::Context().BeginFrame(kFrame);
        EXPECT_TRUE(m_pAction->DoTrigger(c.car, m_pTrigger, QorSchoolAction::kEventEnter)) << c.pType;
        EXPECT_NEAR(m_pAction->m_fResult, c.fResult, 1e-3f) << c.pType << " " << c.fMin << ".." << c.fMax;
        EXPECT_EQ(m_pAction->IsPassed(), c.fResult == 1.f) << c.pType;
        EXPECT_EQ(m_pAction->m_fWeight, 1.f) << c.pType;
    }
}

// A result short of 1 still passes when the tolerance covers the gap.
TEST_F(SchoolActionWorld, TheTolerancePassesANearMiss)
{
    SetFlags(kOneShot);
    SetTest("OverSpeed", 40.f, 60.f);
    const struct {
        float fTolerance;
        bool bPassed;
    } cases[] = {{0.f, false}, {0.2f, false}, {0.25f, true}, {1.f, true}};
    for (const auto& c : cases) {
        m_pAction->m_fTolerance = c.fTolerance;
        m_pAction->DoTrigger(Car(55.f), m_pTrigger, QorSchoolAction::kEventEnter);
        EXPECT_EQ(m_pAction->IsPassed(), c.bPassed) << c.fTolerance;
    }
}

TEST_F(SchoolActionWorld, AStopNeedsTheCarStandingStill)
{
    SetFlags(kContinuous);
    SetTest("Stop", 0.f, 1.f);
    struct Case {
        Sample car;
        int iEvent;
        bool bTaken, bDone;
        float fResult;
    } const cases[] = {
        {Car(0.09f), QorSchoolAction::kEventInside, true, true, 1.f},
        {Car(-0.09f), QorSchoolAction::kEventEnter, true, true, 1.f},
        {Car(0.11f), QorSchoolAction::kEventInside, false, false, 0.f},
        {Car(0.f), QorSchoolAction::kEventExit, true, false, 0.f}, // leaving is no stop
        {[] { Sample s = Car(0.f); s.bCar = false; return s; }(), QorSchoolAction::kEventInside, false, false, 0.f},
    };
    for (const Case& c : cases) {
        m_pAction->ResetMeasure();
        EditModeScope::Context().BeginFrame(kFrame);
        EXPECT_EQ(m_pAction->DoTrigger(c.car, m_pTrigger, c.iEvent), c.bTaken) << c.car.fSpeedKmh;
        EXPECT_EQ(m_pAction->m_bDone, c.bDone) << c.car.fSpeedKmh;
        EXPECT_EQ(m_pAction->m_fResult, c.fResult) << c.car.fSpeedKmh;
    }
    // without the exit flag it complains each time, and still works
    SetFlags(5);
    Brenmor::Core::LogCapture capture;
    m_pAction->ResetMeasure();
    EXPECT_TRUE(m_pAction->DoTrigger(Car(0.f), m_pTrigger, QorSchoolAction::kEventEnter));
    EXPECT_TRUE(m_pAction->m_bDone);
    EXPECT_TRUE(capture.Contains("QORSchool Stop action needs its trigger to be flagged as EnterInsideExit",
                                 Brenmor::Core::LOG_ERROR));
}

TEST_F(SchoolActionWorld, AOneShotKeepsItsLastEventAndAContinuousOneAveragesItsStay)
{
    SetTest("OverSpeed", 50.f, 50.f);
    SetFlags(kOneShot);
    m_pAction->DoTrigger(Car(60.f), m_pTrigger, QorSchoolAction::kEventEnter);
    m_pAction->DoTrigger(Car(30.f), m_pTrigger, QorSchoolAction::kEventEnter);
    EXPECT_EQ(m_pAction->m_fResult, 0.f);
    EXPECT_EQ(m_pAction->m_fWeight, 1.f);

    // 0.2 s above 50 km/h, then 0.3 s below: passed 2/5 of the time spent inside
    SetFlags(kContinuous);
    m_pAction->ResetMeasure();
    const struct {
        float fSpeed;
        int iEvent;
        bool bTaken;
    } frames[] = {{60.f, QorSchoolAction::kEventEnter, false},
                  {60.f, QorSchoolAction::kEventInside, false},
                  {30.f, QorSchoolAction::kEventInside, false},
                  {30.f, QorSchoolAction::kEventInside, false},
                  {30.f, QorSchoolAction::kEventExit, true}};
    for (const auto& f : frames) {
        EditModeScope::Context().BeginFrame(kFrame);
        EXPECT_EQ(m_pAction->DoTrigger(Car(f.fSpeed), m_pTrigger, f.iEvent), f.bTaken);
    }
    EXPECT_NEAR(m_pAction->m_fWeight, 0.5f, 1e-5f);
    EXPECT_NEAR(m_pAction->m_fResult, 0.4f, 1e-5f);
    // entering again starts a new average
    EditModeScope::Context().BeginFrame(kFrame);
    m_pAction->DoTrigger(Car(60.f), m_pTrigger, QorSchoolAction::kEventEnter);
    EXPECT_NEAR(m_pAction->m_fResult, 1.f, 1e-5f);
}

// Until the school is ready or running nothing is measured, and the volume forgets the car:
// a car waiting inside when the attempt starts enters then.
TEST_F(SchoolActionWorld, ACarStartingInsideEntersWhenTheAttemptStarts)
{
    SetFlags(kContinuous);
    SetTest("UnderSpeed", 30.f, 30.f);
    m_carActor.Get()->SetPos({0.5f, 0.f, 0.f});
    m_pSchool->m_iFlowState = QorRallySchool::kDemonstration;
    ASSERT_EQ(m_pTrigger->Start(EditModeScope::Context()), 0);
    for (int i = 0; i < 3; ++i)
        Frame({0.5f, 0.f, 0.f});
    EXPECT_EQ(m_pAction->m_fWeight, 0.f);
    EXPECT_FALSE(m_pAction->m_bSeen);
    EXPECT_EQ(m_pTrigger->GetInsideCount(), 0u);

    m_pSchool->m_iFlowState = QorRallySchool::kReady;
    Frame({0.5f, 0.f, 0.f});
    EXPECT_EQ(m_pTrigger->GetInsideCount(), 1u);
    EXPECT_FALSE(m_pAction->m_bDone);
    EXPECT_NEAR(m_pAction->m_fWeight, kFrame, 1e-6f);
    EXPECT_EQ(m_pAction->m_fResult, 1.f); // standing still is under 30 km/h

    // a restarted volume (the lesson restarts its objectives) takes the car as entering again
    SetFlags(kOneShot);
    m_pAction->ResetMeasure();
    ASSERT_EQ(m_pTrigger->Start(EditModeScope::Context()), 0);
    Frame({0.5f, 0.f, 0.f});
    EXPECT_EQ(m_pAction->m_fWeight, 1.f);
}

// The volume's events over a drive through it; the objective is done on the first frame
// without an event.
TEST_F(SchoolActionWorld, AnObjectiveIsDoneTheFrameAfterTheCarLeft)
{
    SetTest("UnderSpeed", 30.f, 30.f);
    struct Step {
        float fX;
        bool bSeen, bDone;
        float fWeight;
    };
    // continuous: enter at x = 0.5, two frames inside, leave at x = 3 (event), done at x = 4
    SetFlags(kContinuous);
    const Step continuous[] = {{-3.f, false, false, 0.f}, {0.5f, false, false, 0.1f}, {0.9f, false, false, 0.2f},
                               {-0.9f, false, false, 0.3f}, {3.f, false, false, 0.4f}, {4.f, false, true, 0.4f}};
    for (const Step& s : continuous) {
        Frame({s.fX, 0.f, 0.f});
        EXPECT_EQ(m_pAction->m_bDone, s.bDone) << s.fX;
        EXPECT_NEAR(m_pAction->m_fWeight, s.fWeight, 1e-5f) << s.fX;
    }
    // without the leave flag no exit event comes: done on the frame the car left
    m_pAction->ResetMeasure();
    SetFlags(5);
    const Step noExit[] = {{0.5f, false, false, 0.1f}, {3.f, false, true, 0.1f}};
    for (const Step& s : noExit) {
        Frame({s.fX, 0.f, 0.f});
        EXPECT_EQ(m_pAction->m_bDone, s.bDone) << s.fX;
        EXPECT_NEAR(m_pAction->m_fWeight, s.fWeight, 1e-5f) << s.fX;
    }
    // one-shot: done on the frame after entering, still inside
    m_pAction->ResetMeasure();
    Frame({-5.f, 0.f, 0.f});
    SetFlags(kOneShot);
    const Step oneShot[] = {{0.f, false, false, 1.f}, {0.2f, false, true, 1.f}, {0.4f, false, true, 1.f}};
    for (const Step& s : oneShot) {
        Frame({s.fX, 0.f, 0.f});
        EXPECT_EQ(m_pAction->m_bDone, s.bDone) << s.fX;
        EXPECT_EQ(m_pAction->m_fWeight, s.fWeight) << s.fX;
    }
    // a done objective takes no more events outside the editor
    m_pAction->m_fResult = 0.25f;
    EXPECT_FALSE(m_pAction->DoTrigger(Car(0.f), m_pTrigger, QorSchoolAction::kEventEnter));
    EXPECT_EQ(m_pAction->m_fResult, 0.25f);
}

TEST_F(SchoolActionWorld, TheBoxFollowsItsHalfExtentsAndItsActor)
{
    ASSERT_EQ(m_pTrigger->SetPropertyFromText(Brenmor::StringId("Half Extents"), "2 1 3"), 0);
    m_zone.Get()->SetLocalTransform(CarAt({10.f, 0.f, 0.f}, 90.f)); // its X axis along the world's Y
    m_pTrigger->Manage(EditModeScope::Context());
    const struct {
        Vector3 point;
        bool bInside;
    } cases[] = {{{10.f, 1.9f, 0.f}, true},  {{10.f, 2.1f, 0.f}, false}, {{10.9f, 0.f, 0.f}, true},
                 {{11.1f, 0.f, 0.f}, false}, {{10.f, 0.f, -2.9f}, true}, {{10.f, 0.f, 3.1f}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_pTrigger->Contains(c.point), c.bInside) << c.point.x << " " << c.point.y << " " << c.point.z;
}

// A lesson's objective as a level file builds it: the volume's "Reference" child carries the
// engine's spline component, its points in the Reference's frame. A car near the line passes,
// one farther than the bounds fails.
TEST_F(SchoolActionWorld, ASplineDistanceObjectiveFromItsLevelFileIsPassedNearItsLine)
{
    SetFlags(kOneShot);
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    Brenmor::GameServices::RegisterComponent<QorSchoolAction>(pFactory);
    Brenmor::GameServices::RegisterComponent<Brenmor::GameServices::Spline>(pFactory);
    const char* const kLevel = R"(<level>
<actor name="Corner">
  <transform position="100 0 0"/>
  <component type="QorSchoolAction">
    <property name="Test Type" value="SplineDistance"/>
    <property name="Min" value="1"/>
    <property name="Max" value="3"/>
  </component>
  <actor name="Reference">
    <component type="Spline">
      <property name="Points" value="-20 0 0  0 2 0  20 0 0"/>
    </component>
  </actor>
</actor>
</level>
)";
    std::vector<Brenmor::GameServices::ActorDesc> descs;
    Brenmor::Core::LogCapture capture;
    ASSERT_EQ(Brenmor::Game::LevelFile::ParseLevelText(kLevel, "lesson.plm", descs), 0);
    ASSERT_EQ(descs.size(), 1u);
    Brenmor::GameServices::Actor* pCorner = pFactory->CreateActorFromDesc(descs[0]);
    ASSERT_NE(pCorner, nullptr);
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
    auto* pAction = Brenmor::GameServices::GetComponent<QorSchoolAction>(pCorner);
    ASSERT_NE(pAction, nullptr);
    // the line runs through (80, 0), (100, 2), (120, 0) in the world
    struct Case {
        Vector3 car;
        float fResult;
    } const cases[] = {
        {{100.f, 2.5f, 1.f}, 1.f},  // 0.5 m off the line (its height does not count)
        {{100.f, 3.f, 0.f}, 1.f},   // 1 m: at the lower bound
        {{100.f, 4.f, 0.f}, 0.5f},  // 2 m: half way
        {{100.f, 5.1f, 0.f}, 0.f},  // past the upper bound
        {{100.f, -1.f, 0.f}, 0.f},  // 3 m on the other side
    };
    for (const Case& c : cases) {
        pAction->ResetMeasure();
        EditModeScope::Context().BeginFrame(kFrame);
        EXPECT_TRUE(pAction->DoTrigger(Car(0.f, false, false, CarAt(c.car)), m_pTrigger, QorSchoolAction::kEventEnter));
        EXPECT_NEAR(pAction->m_fResult, c.fResult, 2e-2f) << c.car.x << " " << c.car.y;
        EXPECT_EQ(pAction->IsPassed(), c.fResult == 1.f) << c.car.y;
    }
    EXPECT_FALSE(capture.Contains("needs Reference subActor"));
    pFactory->DestroyActor(pCorner);
}

TEST_F(SchoolActionWorld, ReferenceChildrenAreRequired)
{
    SetFlags(kOneShot);
    const struct {
        const char* pType;
        const char* pMessage;
    } cases[] = {{"PointDistance", "SchoolAction PointDistance needs a Reference subActor (Zone)"},
                 {"Orientation", "SchoolAction Orientation needs a Reference subActor (Zone)"},
                 {"SplineDistance", "SchoolAction SplineDistance needs a Reference subActor (Zone)"}};
    for (const auto& c : cases) {
        SetTest(c.pType, 0.f, 10.f);
        Brenmor::Core::LogCapture capture;
        EXPECT_TRUE(m_pAction->DoTrigger(Car(0.f), m_pTrigger, QorSchoolAction::kEventEnter));
        EXPECT_EQ(m_pAction->m_fResult, 0.f) << c.pType;
        EXPECT_TRUE(capture.Contains(c.pMessage, Brenmor::Core::LOG_ERROR)) << c.pType;
    }
    // a Reference without a spline component, even with child actors along a line; then one
    // whose spline has a single point
    ActorScope reference("Reference", m_zone.Get());
    ActorScope pointA("A", reference.Get()), pointB("B", reference.Get());
    pointA.Get()->SetPos({-20.f, 5.f, 0.f});
    pointB.Get()->SetPos({20.f, 5.f, 0.f});
    SetTest("SplineDistance", 0.f, 10.f);
    {
        Brenmor::Core::LogCapture capture;
        m_pAction->DoTrigger(Car(0.f), m_pTrigger, QorSchoolAction::kEventEnter);
        EXPECT_TRUE(
            capture.Contains("SchoolAction SplineDistance needs Reference subActor to have a spline component (Zone)"));
        EXPECT_EQ(m_pAction->m_fResult, 0.f);
    }
    auto* pLine = AddComponent<Brenmor::GameServices::Spline>(*reference);
    ASSERT_EQ(pLine->SetPropertyFromText(Brenmor::StringId("Points"), "0 5 0"), 0);
    Brenmor::Core::LogCapture capture;
    m_pAction->ResetMeasure();
    m_pAction->DoTrigger(Car(0.f), m_pTrigger, QorSchoolAction::kEventEnter);
    EXPECT_TRUE(capture.Contains("SchoolAction SplineDistance needs Reference subActor to have a spline component (Zone)"))
        << "a single point is no line";
}

// The test type comes from the level: a name the game does not know is refused.
TEST_F(SchoolActionWorld, AnUnknownTestTypeIsRefused)
{
    ASSERT_EQ(m_pAction->SetPropertyFromText(Brenmor::StringId("Test Type"), "Brake"), 0);
    EXPECT_NE(m_pAction->SetPropertyFromText(Brenmor::StringId("Test Type"), "Jump"), 0);
    EXPECT_NE(m_pAction->SetPropertyFromText(Brenmor::StringId("Test Type"), "42"), 0);
    EXPECT_EQ(m_pAction->m_testType.GetIntValue(), QorSchoolTestType::Brake);
    // and a type outside the list measures nothing
    m_pAction->m_testType = QorSchoolTestType::FromIndex(8);
    SetFlags(kOneShot);
    EXPECT_TRUE(m_pAction->DoTrigger(Car(100.f, true, true), m_pTrigger, QorSchoolAction::kEventEnter));
    EXPECT_EQ(m_pAction->m_fResult, 0.f);
}
