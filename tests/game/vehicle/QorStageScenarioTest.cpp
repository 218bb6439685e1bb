// The game car on the sample stage (data/levels/fi_stage01) in the running game: a probe
// places the player's car at known places of the stage's centre line, works its pedals
// through the input events and reads the car after every physics step. Dirt grows on
// the gravel and the snow but not on the tarmac; the ford puts the car in the water and
// takes it out; a respawn from the field lands the car on the road facing along it; a car
// on its roof is put back on the road two seconds after it landed there, and sooner when
// the player has tried both directions in vain; one driven down the stream's valley beside
// the ford raises its respawn request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/paths/Va2CentreLine.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
const std::string kLine = kData + "/levels/fi_stage01/fi_stage01.qline";

constexpr float kStep = 0.01f;        // s, the physics step
constexpr uint64_t kReadyStep = 150;  // the level and its effect pool are loaded by then
constexpr float kCarHeight = 0.75f;   // m from the road to the car's origin with its wheels down
constexpr float kPi = 3.14159265f;
constexpr uint32_t kAccelerate = 100; // input events of the driving bindings
constexpr uint32_t kBrake = 101;

// The stage's centre line: positions and headings by distance along it.
struct StageLine {
    std::vector<Va2CentreLine::Point> points;

    // Position (on the road's surface) and unit direction in plan at s metres.
    void At(float fS, Vector3& position, Vector3& direction) const
    {
        size_t i = 1;
        while (i + 1 < points.size() && points[i].m_fDistance < fS)
            ++i;
        const Va2CentreLine::Point &a = points[i - 1], &b = points[i];
        const float t = std::clamp((fS - a.m_fDistance) / (b.m_fDistance - a.m_fDistance), 0.f, 1.f);
        position = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * t;
        direction = b.m_vPosition - a.m_vPosition;
        direction.z = 0.f;
        direction = direction.Normalized();
    }
    // Distance along the line of the point nearest to p in plan, and how far p lies from it.
    void Project(const Vector3& p, float& fS, float& fOff) const
    {
        fOff = 1e30f;
        for (size_t i = 1; i < points.size(); ++i) {
            const Vector3 a = points[i - 1].m_vPosition, b = points[i].m_vPosition;
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
            const float ex = p.x - (a.x + dx * t), ey = p.y - (a.y + dy * t);
            const float d = std::sqrt(ex * ex + ey * ey);
            if (d < fOff) {
                fOff = d;
                fS = points[i - 1].m_fDistance + (points[i].m_fDistance - points[i - 1].m_fDistance) * t;
            }
        }
    }
};

StageLine g_line;
GameServices::CatmullSpline g_racingLine; // what a race on the stage would hand the car

// The pedals a scenario works: from fTime seconds after the car is placed, the event holds
// fValue (a fraction of full travel).
struct Pedal {
    float fTime;
    uint32_t uEvent;
    float fValue;
};

// A car placed on the stage, then driven (or left) for a while.
struct Scenario {
    const char* pName;
    float fS;        // m along the centre line
    float fSide;     // m to the right of it
    float fHeading;  // rad about Z from the road's direction (pi: facing back up the road)
    float fRoll;     // rad about the car's forward axis (pi: on its roof)
    float fDrop;     // m above the wheels-down height
    std::vector<Pedal> pedals;
    float fDuration;        // s
    float fRespawnAt = -1.f; // s: the probe calls the car's respawn then (< 0: never)
};

struct Sample {
    float fTime = 0.f;      // s since the car was placed
    Vector3 position;
    Vector3 up;             // the car's local Z in the world
    Vector3 forward;        // the car's local -Y in the world
    float fDirt = 0.f;
    bool bInWater = false;
    bool bAquaplaning = false;
    bool bReverse = false;
    bool bRespawnRequest = false;
    float fGrace = 0.f;     // s of the collision grace left
    bool bCollisionOff = false;
    int iWheelsDown = 0;
    float fSpeed = 0.f;     // m/s
};

struct Trace {
    std::vector<Sample> samples;
    std::vector<float> respawns; // s after placing: each time the car was put back
};

// Scenario name -> what the probe saw.
std::map<std::string, Trace> g_traces;

const std::vector<Scenario>& Scenarios()
{
    // Places (docs/stage.md): tarmac straight before the first kink, gravel straight after
    // the first 1 right, snow straight after the right hairpin, the ford at 2312-2348.
    static const std::vector<Scenario> s_scenarios = {
        {"tarmac", 60.f, 0.f, 0.f, 0.f, 0.f, {{0.2f, kAccelerate, 1.f}}, 3.f},
        {"gravel", 1578.f, 0.f, 0.f, 0.f, 0.f, {{0.2f, kAccelerate, 1.f}}, 3.f},
        {"snow", 3072.f, 0.f, 0.f, 0.f, 0.f, {{0.2f, kAccelerate, 1.f}}, 3.f},
        {"ford", 2262.f, 0.f, 0.f, 0.f, 0.f, {{0.2f, kAccelerate, 0.45f}}, 11.f},
        {"respawn from the field", 900.f, 15.f, 0.6f, 0.f, 0.2f, {}, 2.5f, 0.5f},
        // turned off the road at the ford and driven down the stream's valley
        {"down the stream", 2330.f, 5.f, -0.5f * kPi, 0.f, 0.3f, {{0.2f, kAccelerate, 0.5f}}, 4.f},
        // dropped onto its roof on the tarmac, nobody at the pedals
        {"on its roof", 130.f, 0.f, 0.3f, kPi, 0.8f, {}, 3.5f},
        // on its roof, the player tries forward as it lands, then holds the brake until
        // reverse engages; or keeps trying forward only
        {"stuck on its roof, forward then reverse", 130.f, 0.f, 0.3f, kPi, 0.8f,
         {{0.5f, kAccelerate, 1.f}, {0.7f, kAccelerate, 0.f}, {0.7f, kBrake, 1.f}}, 3.f},
        {"stuck on its roof, forward only", 130.f, 0.f, 0.3f, kPi, 0.8f, {{0.5f, kAccelerate, 1.f}}, 3.f},
    };
    return s_scenarios;
}

void Inject(uint32_t uEvent, float fValue)
{
    Input::InputManager::GetInstance()->InjectEvent(uEvent, static_cast<int32_t>(fValue * Input::kEventScale));
}

// Runs after the managers in every physics step: places the car for each scenario in turn
// and records it.
class StageProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        TestSupport::StartStageRaceNow(); // the car is driven by hand from the grid
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pCar || ++m_uSteps < kReadyStep || m_iScenario >= static_cast<int>(Scenarios().size()))
            return 0;
        const Scenario& scenario = Scenarios()[static_cast<size_t>(m_iScenario)];
        if (!m_bPlaced) {
            // a respawn's second without chassis collisions is over before the next placing
            if (pCar->m_fCollisionGraceTimer > 0.f)
                return 0;
            Place(*pCar, scenario);
            return 0;
        }
        const float fTime = static_cast<float>(++m_uScenarioSteps) * kStep;
        for (const Pedal& pedal : scenario.pedals)
            if (pedal.fTime <= fTime && pedal.fTime > fTime - kStep)
                Inject(pedal.uEvent, pedal.fValue);
        if (scenario.fRespawnAt >= 0.f && scenario.fRespawnAt <= fTime && scenario.fRespawnAt > fTime - kStep)
            pCar->Respawn();
        Record(*pCar, g_traces[scenario.pName], fTime);
        if (fTime >= scenario.fDuration) {
            Inject(kAccelerate, 0.f);
            Inject(kBrake, 0.f);
            m_bPlaced = false;
            ++m_iScenario;
        }
        return 0;
    }

private:
    void Place(QorVehicle& car, const Scenario& scenario)
    {
        Vector3 road, direction;
        g_line.At(scenario.fS, road, direction);
        const Vector3 right{direction.y, -direction.x, 0.f};
        // the car's forward axis is its local -Y: a turn of a about Z points it at (sin a, -cos a)
        const float fHeading = std::atan2(direction.x, -direction.y) + scenario.fHeading;
        const Math::Quaternion orientation =
            Math::Quaternion::FromAngleAxis(fHeading, {0.f, 0.f, 1.f}) *
            Math::Quaternion::FromAngleAxis(scenario.fRoll, {0.f, 1.f, 0.f});
        const Vector3 position = road + right * scenario.fSide + Vector3{0.f, 0.f, kCarHeight + scenario.fDrop};
        car.Teleport(position, orientation);
        car.m_pVehicleSDK->ResetDynamics();
        car.m_fDirtRatio = 0.f;
        car.m_bRespawnRequest = false;
        car.m_pRacingLine = &g_racingLine;
        m_bPlaced = true;
        m_uScenarioSteps = 0;
        m_fLastGrace = 0.f;
    }

    void Record(QorVehicle& car, Trace& trace, float fTime)
    {
        const Math::Matrix34 pose = car.GetOwner()->GetWorldTransform();
        Sample s;
        s.fTime = fTime;
        s.position = pose.translation;
        s.up = pose.zAxis;
        s.forward = pose.yAxis * -1.f;
        s.fDirt = car.m_fDirtRatio;
        s.bInWater = car.m_bInWater;
        s.bAquaplaning = car.m_pVehicleSDK->m_bAquaplaning;
        s.bReverse = car.m_pVehicleSDK->m_driveInputs.m_bReverseEngaged;
        s.bRespawnRequest = car.m_bRespawnRequest;
        s.fGrace = car.m_fCollisionGraceTimer;
        s.bCollisionOff = car.m_pRigidBody && car.m_pRigidBody->GetDisableCollision();
        for (const Va2PhysicWheel* pWheel : car.m_pVehicleSDK->m_apWheels)
            if (pWheel && !pWheel->m_stepResults.isInAir)
                ++s.iWheelsDown;
        s.fSpeed = car.GetLinearVelocity().Length();
        // a respawn starts a fresh second of grace
        if (s.fGrace > m_fLastGrace + 0.5f)
            trace.respawns.push_back(fTime);
        m_fLastGrace = s.fGrace;
        trace.samples.push_back(s);
    }

    uint64_t m_uSteps = 0;
    uint64_t m_uScenarioSteps = 0;
    int m_iScenario = 0;
    bool m_bPlaced = false;
    float m_fLastGrace = 0.f;
};

class ProbedGameEngine : public QorGameEngine {
public:
    int CreateGameManagers() override
    {
        if (int iResult = QorGameEngine::CreateGameManagers())
            return iResult;
        Game::BaseObject::Desc desc;
        desc.name = StringId("StageProbe");
        StrongPtr<Game::BaseObject> pProbe(new StageProbe());
        if (int iResult = pProbe->Create(this, &desc))
            return iResult;
        return pProbe->Register();
    }
};

int FramesNeeded()
{
    float fSeconds = kReadyStep * kStep;
    for (const Scenario& scenario : Scenarios())
        fSeconds += scenario.fDuration + 1.2f; // and a respawn's grace before the next
    return static_cast<int>(fSeconds * 60.f) + 60;
}

void RunScenarios()
{
    g_traces.clear();
    std::ifstream file(kLine, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    Va2CentreLine line;
    ASSERT_EQ(line.Read(text.str(), kLine.c_str()), 0);
    g_line.points = line.GetPoints();
    g_racingLine.Clear();
    for (size_t i = 0; i < g_line.points.size(); i += 5) // a control point every 10 m
        g_racingLine.AddCp(g_line.points[i].m_vPosition);
    g_racingLine.Rebuild();

    const std::filesystem::path user = TestSupport::TempFolder() / "qor_stage_scenario_user";
    std::filesystem::create_directories(user);
    std::vector<std::string> all = {"qor",
                                    "--data",
                                    kData,
                                    "--user",
                                    user.string(),
                                    "--log",
                                    (TestSupport::TempFolder() / "qor_stage_scenario.log").string(),
                                    "--frames",
                                    std::to_string(FramesNeeded()),
                                    "--seed",
                                    "7",
                                    "--level",
                                    "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"};
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    Core::LuaScript::ResetInstance();
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iResult = 0;
    {
        ProbedGameEngine engine;
        iResult = QMUGameEngine::Run(static_cast<int>(argv.size()), argv.data(), nullptr);
        QMUGameEngine::PostRun();
    }
    Input::InputManager::ResetInstance();
    ASSERT_EQ(iResult, 0);
}

// A car on its roof whose suspension rays report the road under its wheels: the recovery
// rules that wait for the wheels to be in the air, or for the car to be still, never count.
bool RoofWheelsFindTheRoad(const Trace& trace)
{
    for (const Sample& sample : trace.samples)
        if (sample.fTime > 1.f && sample.fGrace <= 0.f && sample.up.z < -0.9f && sample.iWheelsDown > 0)
            return true;
    return false;
}

// The first step in which the dropped car stopped falling freely (s after placing; < 0: never).
float LandingTime(const Trace& trace)
{
    const float fGravityStep = 9.81f * kStep; // m/s a free fall gains in a step
    for (size_t i = 2; i < trace.samples.size(); ++i) {
        const float fBefore = (trace.samples[i - 1].position.z - trace.samples[i - 2].position.z) / kStep;
        const float fNow = (trace.samples[i].position.z - trace.samples[i - 1].position.z) / kStep;
        if (fNow > fBefore - fGravityStep + 0.05f)
            return trace.samples[i].fTime;
    }
    return -1.f;
}


class QorStageScenario : public testing::Test {
protected:
    static void SetUpTestSuite() { RunScenarios(); }

    static const Trace& TraceOf(const char* pName)
    {
        static const Trace s_empty;
        const auto it = g_traces.find(pName);
        return it == g_traces.end() ? s_empty : it->second;
    }
};

} // namespace

// Dirt collects where the road is loose or snowy: three runs from rest at full throttle,
// one on each surface of the stage, each past the wheel speed at which dirt starts to count.
TEST_F(QorStageScenario, DirtGrowsOnTheGravelAndTheSnowButNotOnTheTarmac)
{
    struct Case {
        const char* pScenario;
        bool bDirties;
    };
    const Case cases[] = {{"tarmac", false}, {"gravel", true}, {"snow", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pScenario);
        const Trace& trace = TraceOf(c.pScenario);
        ASSERT_GT(trace.samples.size(), 200u);
        const Sample& first = trace.samples.front();
        const Sample& last = trace.samples.back();
        EXPECT_GT(last.fSpeed, 8.f) << "the wheels turned fast enough for dirt to count";
        float fOff = 0.f, fS = 0.f;
        g_line.Project(last.position, fS, fOff);
        EXPECT_LT(fOff, 1.f) << "the car stayed on the road";
        float fPrevious = first.fDirt;
        for (const Sample& sample : trace.samples) {
            EXPECT_GE(sample.fDirt, fPrevious) << "dirt only grows while driving, at " << sample.fTime << " s";
            fPrevious = sample.fDirt;
        }
        if (c.bDirties) {
            // 3 s of a level whose full coat takes 60 s: a few thousandths at least
            EXPECT_GT(last.fDirt - first.fDirt, 0.003f);
            EXPECT_LT(last.fDirt, 0.1f);
        } else {
            EXPECT_EQ(0.f, last.fDirt);
        }
    }
}

// The ford's trigger hands the car the water as it drives into the stream and takes it out
// as it climbs away; the drive train aquaplanes exactly while the car is in the water, and
// the stream's bed adds no dirt.
TEST_F(QorStageScenario, TheFordPutsTheCarInTheWaterAndTakesItOut)
{
    const Trace& trace = TraceOf("ford");
    ASSERT_GT(trace.samples.size(), 1000u);
    float fFirstWet = -1.f, fLastWet = -1.f;
    float fBedIn = -1.f, fBedOut = -1.f; // dirt with all four wheels over the bed (2324-2336 m)
    float fWetDirt = -1.f;               // dirt as the water reached the car
    for (const Sample& sample : trace.samples) {
        float fS = 0.f, fOff = 0.f;
        g_line.Project(sample.position, fS, fOff);
        // nobody steers: the car keeps well inside the 7 m road
        ASSERT_LT(fOff, 2.5f) << "the car stayed on the road, at " << sample.fTime << " s";
        EXPECT_EQ(sample.bInWater, sample.bAquaplaning) << "at " << fS << " m";
        if (sample.bInWater) {
            if (fFirstWet < 0.f) {
                fFirstWet = fS;
                fWetDirt = sample.fDirt;
            }
            fLastWet = fS;
        }
        if (fS >= 2327.f && fS <= 2333.f) {
            if (fBedIn < 0.f)
                fBedIn = sample.fDirt;
            fBedOut = sample.fDirt;
        }
    }
    const Sample& last = trace.samples.back();
    float fEnd = 0.f, fOff = 0.f;
    g_line.Project(last.position, fEnd, fOff);
    ASSERT_GT(fEnd, 2352.f) << "the car crossed the ford (it ends at 2348 m), slowed by the water";
    // the water lies over the ford's flat bed (2324-2336 m); the front wheels reach it first
    EXPECT_GT(fFirstWet, 2312.f);
    EXPECT_LT(fFirstWet, 2330.f);
    EXPECT_GT(fLastWet, 2330.f);
    EXPECT_LT(fLastWet, 2350.f);
    EXPECT_FALSE(last.bInWater) << "out of the water past the ford";
    EXPECT_GT(fWetDirt, 0.02f) << "the gravel run-up dirtied the car";
    EXPECT_LT(fBedIn, fWetDirt) << "the water washes the car";
    EXPECT_LE(fBedOut, fBedIn) << "the stream's bed is no dirtying ground";
    EXPECT_GT(last.fDirt, fBedOut) << "the gravel beyond the ford dirties again";
    std::printf("ford: in the water from %.1f m to %.1f m; dirt %.4f over the bed, %.4f at %.1f m\n", fFirstWet,
                fLastWet, fBedIn, last.fDirt, fEnd);
}

// A respawn asked for in the field, 15 m off the road and turned away from it: the car
// lands on the road's centre line, upright, facing down the road, on its four wheels; its
// chassis passes through things for one second and collides again after it. The line is
// the one a race would hand the car; the sample stage has no race of its own.
TEST_F(QorStageScenario, ARespawnFromTheFieldPutsTheCarBackOnTheRoadFacingAlongIt)
{
    const Trace& trace = TraceOf("respawn from the field");
    ASSERT_GT(trace.samples.size(), 200u);
    ASSERT_EQ(trace.respawns.size(), 1u);
    EXPECT_NEAR(trace.respawns[0], 0.5f, kStep * 1.5f);
    float fS = 0.f, fOff = 0.f;
    g_line.Project(trace.samples.front().position, fS, fOff);
    EXPECT_GT(fOff, 14.f) << "placed in the field";

    Vector3 road, direction;
    for (const Sample& sample : trace.samples) {
        if (sample.fTime < 0.55f)
            continue;
        SCOPED_TRACE(testing::Message() << "at " << sample.fTime << " s");
        g_line.Project(sample.position, fS, fOff);
        EXPECT_LT(fOff, 0.5f) << "on the road";
        EXPECT_GT(sample.up.z, 0.95f) << "upright";
        g_line.At(fS, road, direction);
        EXPECT_GT(sample.forward.Dot(direction), 0.97f) << "facing down the road";
        EXPECT_NEAR(sample.position.z - road.z, kCarHeight, 0.25f) << "on the road's surface";
        EXPECT_FALSE(sample.bRespawnRequest);
        if (sample.fTime < 1.45f) {
            EXPECT_TRUE(sample.bCollisionOff) << "within the second after the respawn";
        }
        if (sample.fTime > 1.55f) {
            EXPECT_FALSE(sample.bCollisionOff) << "the second is over";
            EXPECT_EQ(sample.iWheelsDown, 4);
        }
    }
}


// Dropped onto its roof in the middle of the road: the car lies still, its wheels in the
// air, and two seconds after it came to rest there it is put back on its wheels on the road.
TEST_F(QorStageScenario, ACarOnItsRoofIsPutBackOnTheRoadTwoSecondsAfterItLandsThere)
{
    const Trace& trace = TraceOf("on its roof");
    ASSERT_GT(trace.samples.size(), 300u);
    ASSERT_FALSE(RoofWheelsFindTheRoad(trace)) << "the wheels of a car on its roof find no road under them";
    ASSERT_EQ(trace.respawns.size(), 1u);
    const float fLanded = LandingTime(trace);
    ASSERT_GT(fLanded, 0.2f) << "it fell first";
    std::printf("on its roof: landed %.2f s, put back %.2f s\n", fLanded, trace.respawns[0]);
    EXPECT_GE(trace.respawns[0] - fLanded, 1.98f);
    // the two seconds count from when it lies still: it may rock on its roof for a moment
    EXPECT_LE(trace.respawns[0] - fLanded, 2.25f);
    const Sample& last = trace.samples.back();
    float fS = 0.f, fOff = 0.f;
    g_line.Project(last.position, fS, fOff);
    EXPECT_LT(fOff, 0.5f);
    EXPECT_GT(last.up.z, 0.95f);
    EXPECT_EQ(last.iWheelsDown, 4);
}

// Stuck on its roof: the player tries forward, then reverse. The car is put back once both
// directions have been tried and it has been still under a pedal for a second and a half,
// before the roof's own two seconds are up; trying forward only, it waits for those.
TEST_F(QorStageScenario, ACarStuckWhereBothDirectionsFailIsPutBackOnTheRoad)
{
    const Trace& both = TraceOf("stuck on its roof, forward then reverse");
    const Trace& forward = TraceOf("stuck on its roof, forward only");
    ASSERT_GT(both.samples.size(), 250u);
    ASSERT_GT(forward.samples.size(), 250u);
    ASSERT_FALSE(RoofWheelsFindTheRoad(both)) << "the wheels of a car on its roof find no road under them";

    ASSERT_EQ(both.respawns.size(), 1u);
    // still: from the start of the last stretch under 0.15 m/s before the car was put back
    // (a car rocking on its roof is not still until its last bounce); reverse engaged
    float fStill = -1.f, fReverse = -1.f;
    for (const Sample& sample : both.samples) {
        if (sample.fTime > both.respawns[0])
            break;
        if (sample.fTime > 0.5f && sample.fSpeed < 0.15f) {
            if (fStill < 0.f)
                fStill = sample.fTime;
        } else {
            fStill = -1.f;
        }
        if (fReverse < 0.f && sample.bReverse)
            fReverse = sample.fTime;
    }
    ASSERT_GT(fStill, 0.f);
    ASSERT_GT(fReverse, fStill) << "reverse engaged while the car lay still";
    const float fDue = std::max(fStill + 1.5f, fReverse);
    std::printf("stuck: still %.2f s, reverse %.2f s, put back %.2f s; landed %.2f s\n", fStill, fReverse,
                both.respawns[0], LandingTime(both));
    EXPECT_GE(both.respawns[0], fDue - 0.02f);
    // the rule times the whole velocity once a frame, the trace samples the forward speed each
    // step: the car settles a few frames later by the rule's measure
    EXPECT_LE(both.respawns[0], fDue + 0.15f);
    EXPECT_LT(both.respawns[0], LandingTime(both) + 2.f) << "the stuck rule, before the roof's two seconds";
    const Sample& last = both.samples.back();
    float fS = 0.f, fOff = 0.f;
    g_line.Project(last.position, fS, fOff);
    EXPECT_LT(fOff, 0.5f);
    EXPECT_GT(last.up.z, 0.95f);

    ASSERT_EQ(forward.respawns.size(), 1u);
    EXPECT_GE(forward.respawns[0] - LandingTime(forward), 1.98f) << "forward only is not stuck";
}

// Driven off the road at the ford and down the stream's valley: the respawn volume there
// (from 12 m beside the road outwards) asks for the car to be put back as soon as the car's
// nose reaches it, and not before. Nothing on the sample stage answers the request yet: a
// race does that.
TEST_F(QorStageScenario, DrivingDownTheStreamRaisesTheRespawnRequest)
{
    const Trace& trace = TraceOf("down the stream");
    ASSERT_GT(trace.samples.size(), 300u);
    float fRaisedAt = -1.f, fFarthest = 0.f;
    for (const Sample& sample : trace.samples) {
        float fS = 0.f, fOff = 0.f;
        g_line.Project(sample.position, fS, fOff);
        fFarthest = std::max(fFarthest, fOff);
        if (sample.bRespawnRequest && fRaisedAt < 0.f)
            fRaisedAt = fOff;
    }
    ASSERT_GT(fFarthest, 14.f) << "the car went well into the valley";
    // the car's centre is 2 m behind its nose
    EXPECT_GT(fRaisedAt, 9.5f);
    EXPECT_LT(fRaisedAt, 11.f);
}
