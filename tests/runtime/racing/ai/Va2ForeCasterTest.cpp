// The forecaster: how the capsules of obstacles, attractors and other cars and the road
// borders push an AI car's aim point sideways, how its values come from the setting tree,
// and how its entities and per-car forecasts are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RenderUtils.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2Attractor.h"
#include "runtime/racing/ai/Va2ForeCaster.h"
#include "runtime/racing/ai/Va2ForecastEntity.h"
#include "runtime/racing/ai/Va2Obstacle.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

using PropertyValues = std::vector<std::pair<const char*, const char*>>;

// The tuning most tests drive with: ranges 1.5 m, weights 2 (obstacles), 4 (attractors),
// 3 (cars and borders), borders pushing from 2 m, a 4 m long, 1 m wide forecast capsule.
const PropertyValues kTuned = {
    {"Forecast time", "0.5"},      {"Borders range", "2"},       {"Borders weight", "3"},
    {"Attractive range", "1.5"},   {"Attractive weight", "4"},   {"Obstacle range", "1.5"},
    {"Obstacle weight", "2"},      {"Vehicle range", "1.5"},     {"Vehicle weight", "3"},
    {"Forecast capsule length", "4"}, {"Forecast capsule width", "1"},
};

// A car driven by an AI driver: the actor, its vehicle and virtual controller.
struct TestCar {
    QorTest::ActorScope actor;
    Va2Vehicle* pVehicle;
    Va2VirtualController* pController;
    Va2AiDriver driver{nullptr, false};

    TestCar(const char* pName, const Vector3& position) : actor(pName)
    {
        actor.Get()->SetPos(position);
        pVehicle = QorTest::AddComponent<Va2Vehicle>(*actor);
        pController = QorTest::AddComponent<Va2VirtualController>(*actor);
        pController->SetVehicle(pVehicle);
        driver.SetController(pController);
    }
    void Aim(const Vector3& point, const Vector3& direction = {0.f, -1.f, 0.f})
    {
        driver.m_vAimPoint = point;
        driver.m_vAimDirection = direction;
    }
};

// An actor marked as an obstacle or an attractor with its capsule.
struct MarkedActor {
    QorTest::ActorScope actor;
    MarkedActor(const char* pName, int iKind, const Vector3& position, float fLength, float fRadius) : actor(pName)
    {
        actor.Get()->SetPos(position);
        if (iKind == Va2ForecastEntity::KIND_ATTRACTOR) {
            auto* p = QorTest::AddComponent<Va2Attractor>(*actor);
            p->m_fCapsuleLength = fLength;
            p->m_fCapsuleRadius = fRadius;
        } else if (iKind == Va2ForecastEntity::KIND_OBSTACLE) {
            auto* p = QorTest::AddComponent<Va2Obstacle>(*actor);
            p->m_fCapsuleLength = fLength;
            p->m_fCapsuleRadius = fRadius;
        }
    }
};

// A straight border running along -Y (the way the test cars drive) at x, from y = 50 to -50.
struct Border {
    QorTest::ActorScope actor;
    std::unique_ptr<Va2FastPath> pPath;
    Border(const char* pName, float x) : actor(pName)
    {
        Va2PathTest::MakePath(*actor, Va2PathTest::StraightAlongY(x, 50.f, -10.f, 11));
        pPath = std::make_unique<Va2FastPath>(*actor);
    }
};

struct Sums {
    float fAvoidanceSide, fAvoidance, fAttractionSide, fAttraction;
};

void ExpectSums(const Va2DriverForecast& forecast, const Sums& expected, const std::string& sWhat)
{
    constexpr float kTolerance = 1e-3f;
    EXPECT_NEAR(forecast.m_fAvoidanceSide, expected.fAvoidanceSide, kTolerance) << sWhat;
    EXPECT_NEAR(forecast.m_fAvoidance, expected.fAvoidance, kTolerance) << sWhat;
    EXPECT_NEAR(forecast.m_fAttractionSide, expected.fAttractionSide, kTolerance) << sWhat;
    EXPECT_NEAR(forecast.m_fAttraction, expected.fAttraction, kTolerance) << sWhat;
}

class Va2ForeCasterTest : public ::testing::Test {
protected:
    // A fresh physics scene that has taken a step: the simulation runs.
    void SetUp() override
    {
        Physics::PhysicsManager::ResetInstance();
        Physics::PhysicsManager::GetInstance()->Step();
    }
    void TearDown() override { Physics::PhysicsManager::ResetInstance(); }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    Va2SettingMgr& Tree() { return QorTest::SettingTreeScope::Tree(); }

    // A forecaster on the manager actor with these level values, declared and started.
    Va2ForeCaster* MakeForeCaster(const PropertyValues& values)
    {
        auto* pForeCaster = QorTest::AddComponent<Va2ForeCaster>(*m_manager);
        for (const auto& [pName, pText] : values)
            QorTest::WriteText(*pForeCaster, pName, pText);
        GameServices::CreationDesc desc;
        EXPECT_EQ(pForeCaster->PostObjectInit(desc), 0);
        EXPECT_EQ(pForeCaster->Start(Context()), 0);
        return pForeCaster;
    }

    // One frame of fDt s: the forecaster's per-frame update.
    static void Frame(Va2ForeCaster& foreCaster, float fDt = 0.1f)
    {
        Context().BeginFrame(fDt);
        foreCaster.Update();
    }

    QorTest::EditModeScope m_editMode;
    QorTest::SettingTreeScope m_settings;
    QorTest::ActorScope m_manager{"AIManager"};
};

} // namespace

TEST(Va2ForeCasterSqrt, HalvesTheExponentOfTheFloatsBits)
{
    // Worked by hand from the bit patterns: exact on even powers of two, a little high between.
    struct Case {
        float fSquare, fRoot;
    };
    const Case kCases[] = {{0.25f, 0.5f}, {1.f, 1.f}, {2.f, 1.5f}, {4.f, 2.f}, {9.f, 3.125f}, {400.f, 20.5f}};
    for (const Case& c : kCases)
        EXPECT_EQ(Va2ForeCaster::ApproxSqrt(c.fSquare), c.fRoot) << c.fSquare;
    EXPECT_GT(Va2ForeCaster::ApproxSqrt(0.f), 0.f) << "zero gives a tiny positive root, never a negative depth";
    EXPECT_LT(Va2ForeCaster::ApproxSqrt(0.f), 1e-18f);
}

// The AI car stands at the origin facing -Y (its +X side is its left). Each case puts one
// thing near it and its aim point somewhere; the car's own vehicle entity is always there.
TEST_F(Va2ForeCasterTest, CapsulesPushTheAimPointAwayFromObstaclesAndTowardsAttractors)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar car("AICar", {0.f, 0.f, 0.f});
    ASSERT_GE(pForeCaster->CreateDriverForecast(&car.driver, nullptr, nullptr), 0);
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(Va2ForeCaster::VehicleIndex(*car.pVehicle));
    ASSERT_NE(pForecast, nullptr);
    pForeCaster->AddEntity(car.actor.Get(), Va2ForecastEntity::KIND_VEHICLE);

    struct Case {
        const char* pWhat;
        int iKind;
        Vector3 position;
        Vector3 aim;
        Sums expected;
    };
    // Obstacle capsule 2 m long, 0.5 m radius; the forecast capsule reaches 1 m, so a
    // capsule d m off pushes by (range + 1 - d) x weight.
    const Case kCases[] = {
        {"obstacle on the forward line counts as on the right", 2, {0.f, -10.f, 0.f}, {0.f, -10.f, 0.f}, {-5.f, 5.f, 0.f, 0.f}},
        {"obstacle 1 m to the right", 2, {-1.f, -10.f, 0.f}, {0.f, -10.f, 0.f}, {-3.f, 3.f, 0.f, 0.f}},
        {"obstacle 1 m to the left", 2, {1.f, -10.f, 0.f}, {0.f, -10.f, 0.f}, {3.f, 3.f, 0.f, 0.f}},
        {"obstacle 4 m off the line", 2, {4.f, -10.f, 0.f}, {0.f, -10.f, 0.f}, {0.f, 0.f, 0.f, 0.f}},
        {"obstacle abreast of the car counts as in front", 2, {-1.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {-3.f, 3.f, 0.f, 0.f}},
        {"obstacle behind the car", 2, {0.f, 3.f, 0.f}, {0.f, 3.f, 0.f}, {0.f, 0.f, 0.f, 0.f}},
        {"attractor 1 m to the left", 1, {1.f, -10.f, 0.f}, {0.f, -10.f, 0.f}, {0.f, 0.f, 6.f, 6.f}},
        {"attractor 1 m to the right", 1, {-1.f, -10.f, 0.f}, {0.f, -10.f, 0.f}, {0.f, 0.f, -6.f, 6.f}},
        {"car 1 m to the right", 3, {-1.f, -10.f, 0.f}, {0.f, -10.f, 0.f}, {-4.5f, 4.5f, 0.f, 0.f}},
    };
    for (const Case& c : kCases) {
        MarkedActor thing("Thing", c.iKind, c.position, 2.f, 0.5f);
        pForeCaster->AddEntity(thing.actor.Get(), c.iKind);
        car.Aim(c.aim);
        Frame(*pForeCaster);
        ExpectSums(*pForecast, c.expected, c.pWhat);
        pForeCaster->RemoveEntity(thing.actor.Get());
    }

    // An inactive forecast is pushed by nothing.
    MarkedActor rock("Rock", 2, {0.f, -10.f, 0.f}, 2.f, 0.5f);
    pForeCaster->AddEntity(rock.actor.Get(), Va2ForecastEntity::KIND_OBSTACLE);
    car.Aim({0.f, -10.f, 0.f});
    pForecast->m_bActive = false;
    Frame(*pForeCaster);
    ExpectSums(*pForecast, {0.f, 0.f, 0.f, 0.f}, "inactive");
}

// The same rules in the car's own frame: turned to face +X, its right side is -Y.
TEST_F(Va2ForeCasterTest, SidesFollowTheCarsHeading)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar car("AICar", {0.f, 0.f, 0.f});
    Math::Matrix34 facingX;
    facingX.xAxis = {0.f, 1.f, 0.f};
    facingX.yAxis = {-1.f, 0.f, 0.f};
    car.actor.Get()->SetLocalTransform(facingX);
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, nullptr, nullptr);
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iIndex);
    ASSERT_NE(pForecast, nullptr);
    // The rock lies along world -Y, 1 m from the forecast capsule laid along +X.
    MarkedActor rock("Rock", 2, {10.f, -2.f, 0.f}, 2.f, 0.5f);
    pForeCaster->AddEntity(rock.actor.Get(), Va2ForecastEntity::KIND_OBSTACLE);
    car.Aim({10.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    Frame(*pForeCaster);
    ExpectSums(*pForecast, {-3.f, 3.f, 0.f, 0.f}, "rock on the right of a car facing +X");
}

// Borders 5 m either side of the line (right border at x = -5); the aim point placed
// across the road. R = 2 m, w = 3.
TEST_F(Va2ForeCasterTest, BordersPushBackTowardsTheRoadAndCapFarOutside)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar car("AICar", {0.f, 0.f, 0.f});
    Border left("BorderLeft", 5.f);
    Border right("BorderRight", -5.f);
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, left.pPath.get(), right.pPath.get());
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iIndex);
    ASSERT_NE(pForecast, nullptr);

    struct Case {
        const char* pWhat;
        float fAimX;
        float fSide; // expected avoidance side sum; its size is the magnitude
    };
    const Case kCases[] = {
        {"middle of the road", 0.f, 0.f},
        {"1 m inside the right border", -4.f, -3.f},      // (2 - 1) x 3
        {"0.5 m beyond the right border", -5.5f, -7.5f},  // (0.5 + 2) x 3
        {"20 m beyond the right border", -25.f, -12.f},   // capped at 2 x 2 x 3
        {"1 m inside the left border", 4.f, 3.f},
        {"0.5 m beyond the left border", 5.5f, 7.5f},
        {"20 m beyond the left border", 25.f, 12.f},
    };
    for (const Case& c : kCases) {
        car.Aim({c.fAimX, -10.f, 0.f});
        Frame(*pForeCaster);
        ExpectSums(*pForecast, {c.fSide, std::fabs(c.fSide), 0.f, 0.f}, c.pWhat);
    }

    // A forecast missing one border is left to the capsules.
    pForecast->SetBorders(left.pPath.get(), nullptr);
    car.Aim({-25.f, -10.f, 0.f});
    Frame(*pForeCaster);
    ExpectSums(*pForecast, {0.f, 0.f, 0.f, 0.f}, "no right border");
}

// The border pass starts from the point the steering will aim at: the aim point already
// moved by the capsules' pushes.
TEST_F(Va2ForeCasterTest, BordersSeeTheAimPointMovedByTheCapsules)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar car("AICar", {0.f, 0.f, 0.f});
    Border left("BorderLeft", 5.f);
    Border right("BorderRight", -5.f);
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, left.pPath.get(), right.pPath.get());
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iIndex);
    ASSERT_NE(pForecast, nullptr);
    // An attractor left of the car's line, 1 m from an aim point in the middle of the road:
    // its pull (1.5 x 4 = 6 m towards +X) carries the point 0.5 m beyond the left border,
    // which pushes back by (0.5 + 2) x 3.
    MarkedActor cut("Cut", 1, {0.5f, -10.f, 0.f}, 2.f, 0.5f);
    pForeCaster->AddEntity(cut.actor.Get(), Va2ForecastEntity::KIND_ATTRACTOR);
    car.Aim({-0.5f, -10.f, 0.f});
    Frame(*pForeCaster);
    ExpectSums(*pForecast, {7.5f, 7.5f, 6.f, 6.f}, "attractor then border");
}

TEST_F(Va2ForeCasterTest, BordersWeightZeroTurnsTheBordersOffButNotTheCapsules)
{
    PropertyValues values = kTuned;
    values.push_back({"Borders weight", "0"});
    Va2ForeCaster* pForeCaster = MakeForeCaster(values);
    ASSERT_EQ(pForeCaster->m_fBordersWeight, 0.f);
    TestCar car("AICar", {0.f, 0.f, 0.f});
    Border left("BorderLeft", 5.f);
    Border right("BorderRight", -5.f);
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, left.pPath.get(), right.pPath.get());
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iIndex);
    ASSERT_NE(pForecast, nullptr);
    MarkedActor rock("Rock", 2, {-25.f, -10.f, 0.f}, 2.f, 0.5f);
    pForeCaster->AddEntity(rock.actor.Get(), Va2ForecastEntity::KIND_OBSTACLE);
    car.Aim({-25.f, -10.f, 0.f}); // far beyond the right border, on the rock
    Frame(*pForeCaster);
    ExpectSums(*pForecast, {-5.f, 5.f, 0.f, 0.f}, "only the rock");
    // A negative weight switches them off as well (it would pull the car off the road).
    Tree().SetFloat(Va2SettingMgr::ComputeId("AIManager.Va2ForeCaster.BordersWeight"), -1.f);
    ASSERT_EQ(pForeCaster->m_fBordersWeight, -1.f);
    Frame(*pForeCaster);
    ExpectSums(*pForecast, {-5.f, 5.f, 0.f, 0.f}, "negative weight: only the rock");
}

TEST_F(Va2ForeCasterTest, AllValuesAtZeroPushNothing)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster({});
    for (const float fValue : {pForeCaster->m_fForecastTime, pForeCaster->m_fBordersRange, pForeCaster->m_fBordersWeight,
                               pForeCaster->m_fAttractiveRange, pForeCaster->m_fAttractiveWeight,
                               pForeCaster->m_fObstacleRange, pForeCaster->m_fObstacleWeight,
                               pForeCaster->m_fVehicleRange, pForeCaster->m_fVehicleWeight, pForeCaster->m_fCapsLength,
                               pForeCaster->m_fCapsRadius})
        EXPECT_EQ(fValue, 0.f);
    EXPECT_FALSE(pForeCaster->m_bDebugDrawForecast);
    TestCar car("AICar", {0.f, 0.f, 0.f});
    TestCar other("OtherCar", {0.f, -10.f, 0.f});
    Border left("BorderLeft", 5.f);
    Border right("BorderRight", -5.f);
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, left.pPath.get(), right.pPath.get());
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iIndex);
    ASSERT_NE(pForecast, nullptr);
    MarkedActor rock("Rock", 2, {-25.f, -10.f, 0.f}, 2.f, 0.5f);
    MarkedActor cut("Cut", 1, {-25.f, -10.f, 0.f}, 2.f, 0.5f);
    pForeCaster->AddEntity(rock.actor.Get(), Va2ForecastEntity::KIND_OBSTACLE);
    pForeCaster->AddEntity(cut.actor.Get(), Va2ForecastEntity::KIND_ATTRACTOR);
    pForeCaster->AddEntity(other.actor.Get(), Va2ForecastEntity::KIND_VEHICLE);
    for (const Vector3& aim : {Vector3(-25.f, -10.f, 0.f), Vector3(0.f, -10.f, 0.f)}) {
        car.Aim(aim);
        Frame(*pForeCaster);
        ExpectSums(*pForecast, {0.f, 0.f, 0.f, 0.f}, "aim x " + std::to_string(aim.x));
    }
}

TEST_F(Va2ForeCasterTest, NothingIsForecastWhilePhysicsHasNotRun)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar car("AICar", {0.f, 0.f, 0.f});
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, nullptr, nullptr);
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iIndex);
    ASSERT_NE(pForecast, nullptr);
    MarkedActor rock("Rock", 2, {0.f, -10.f, 0.f}, 2.f, 0.5f);
    pForeCaster->AddEntity(rock.actor.Get(), Va2ForecastEntity::KIND_OBSTACLE);
    car.Aim({0.f, -10.f, 0.f});

    Physics::PhysicsManager::ResetInstance(); // a new scene, no step taken
    pForecast->m_fAvoidance = 42.f;
    Frame(*pForeCaster);
    EXPECT_EQ(pForecast->m_fAvoidance, 42.f) << "last frame's sums are kept";

    Physics::PhysicsManager::GetInstance()->Step();
    Frame(*pForeCaster);
    EXPECT_NEAR(pForecast->m_fAvoidance, 5.f, 1e-3f);
}

// A car moving 1 m per 0.1 s frame towards -Y while turning 0.02 rad per frame to its left.
TEST_F(Va2ForeCasterTest, MovingCarsAreForecastAheadAlongTheirMotion)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    QorTest::ActorScope car("MovingCar");
    GameServices::RigidBody* pBody = QorTest::AddComponent<GameServices::RigidBody>(*car);
    QorTest::WriteText(*pBody, "Shape Size", "1.8 4 1.2");
    ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
    pForeCaster->AddEntity(car.Get(), Va2ForecastEntity::KIND_VEHICLE);
    ASSERT_EQ(pForeCaster->GetEntityCount(), 1);
    const Va2ForecastEntity& entity = *pForeCaster->GetEntity(0);
    EXPECT_FLOAT_EQ(entity.m_fLength, 4.f);
    EXPECT_FLOAT_EQ(entity.m_fRadius, 0.9f);

    const auto Place = [&](int iFrame) {
        const float fYaw = 0.02f * static_cast<float>(iFrame);
        Math::Matrix34 pose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(fYaw, {0.f, 0.f, 1.f}));
        pose.translation = {0.f, -1.f * static_cast<float>(iFrame), 0.f};
        car.Get()->SetLocalTransform(pose);
    };
    for (int i = 0; i <= 3; ++i) {
        Place(i);
        Frame(*pForeCaster, 0.1f);
    }
    // Velocity (0, -10, 0) m/s over the forecast time 0.5 s.
    EXPECT_NEAR(entity.m_vForecastCentre.x, 0.f, 1e-4f);
    EXPECT_NEAR(entity.m_vForecastCentre.y, -3.f - 5.f, 1e-4f);
    // Heading turned at 0.2 rad/s: the prediction is last frame's yaw (0.04) plus 0.2 rad.
    const float fYaw = 0.04f + 0.2f;
    const Vector3 axis(std::sin(fYaw), -std::cos(fYaw), 0.f); // the capsule's -Y axis turned
    for (int iEnd = 0; iEnd < 2; ++iEnd) {
        const Vector3 expected = entity.m_vForecastCentre + axis * (iEnd == 0 ? -2.f : 2.f);
        EXPECT_NEAR(entity.m_avEnds[iEnd].x, expected.x, 1e-3f) << iEnd;
        EXPECT_NEAR(entity.m_avEnds[iEnd].y, expected.y, 1e-3f) << iEnd;
        EXPECT_EQ(entity.m_avEnds[iEnd].z, 0.f);
    }
    // A frame of 0 s (paused) keeps the velocity.
    Frame(*pForeCaster, 0.f);
    EXPECT_NEAR(entity.m_vForecastCentre.y, -3.f - 5.f, 1e-4f);
    pBody->DestroyPhysicActor();
}

TEST_F(Va2ForeCasterTest, CapsulesComeFromTheShapesOrTheMarker)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    struct Case {
        const char* pWhat;
        const char* pShapeSize; // box, x y z
        int iKind;
        float fMarkerLength, fMarkerRadius;
        Vector3 axis;
        float fLength, fRadius;
    };
    const Case kCases[] = {
        {"car-like box: along -Y", "1.8 4 1.2", 3, 0.f, 0.f, {0.f, -1.f, 0.f}, 4.f, 0.9f},
        {"wide box: along +X", "6 2 1", 3, 0.f, 0.f, {1.f, 0.f, 0.f}, 6.f, 1.f},
        {"square box: along -Y", "2 2 3", 3, 0.f, 0.f, {0.f, -1.f, 0.f}, 2.f, 1.f},
        {"obstacle: the marker's size on the shape's axis", "6 2 1", 2, 3.f, 0.25f, {1.f, 0.f, 0.f}, 3.f, 0.25f},
        {"attractor: the marker's size", "1 5 1", 1, 7.f, 2.f, {0.f, -1.f, 0.f}, 7.f, 2.f},
        {"negative marker length: the shape's size", "1 5 1", 2, -1.f, 2.f, {0.f, -1.f, 0.f}, 5.f, 0.5f},
    };
    for (const Case& c : kCases) {
        MarkedActor thing("Shaped", c.iKind, {10.f, 20.f, 0.f}, c.fMarkerLength, c.fMarkerRadius);
        GameServices::RigidBody* pBody = QorTest::AddComponent<GameServices::RigidBody>(*thing.actor);
        QorTest::WriteText(*pBody, "Shape Size", c.pShapeSize);
        ASSERT_EQ(pBody->InstanciatePhysicActor(), 0) << c.pWhat;
        pForeCaster->AddEntity(thing.actor.Get(), c.iKind);
        ASSERT_EQ(pForeCaster->GetEntityCount(), 1) << c.pWhat;
        const Va2ForecastEntity& entity = *pForeCaster->GetEntity(0);
        EXPECT_EQ(entity.m_iKind, c.iKind) << c.pWhat;
        EXPECT_EQ(entity.m_vAxis, c.axis) << c.pWhat;
        EXPECT_FLOAT_EQ(entity.m_fLength, c.fLength) << c.pWhat;
        EXPECT_FLOAT_EQ(entity.m_fRadius, c.fRadius) << c.pWhat;
        pForeCaster->RemoveEntity(thing.actor.Get());
        EXPECT_EQ(pForeCaster->GetEntityCount(), 0) << c.pWhat;
        pBody->DestroyPhysicActor();
    }
}

TEST_F(Va2ForeCasterTest, EntitiesAreKeptPackedAndUnknownKindsMakeNone)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    QorTest::ActorScope a("A"), b("B"), c("C");
    pForeCaster->AddEntity(a.Get(), 0);
    pForeCaster->AddEntity(a.Get(), 4);
    pForeCaster->AddEntity(nullptr, Va2ForecastEntity::KIND_OBSTACLE);
    EXPECT_EQ(pForeCaster->GetEntityCount(), 0);
    pForeCaster->AddEntity(a.Get(), Va2ForecastEntity::KIND_VEHICLE);
    pForeCaster->AddEntity(b.Get(), Va2ForecastEntity::KIND_OBSTACLE);
    pForeCaster->AddEntity(c.Get(), Va2ForecastEntity::KIND_ATTRACTOR);
    ASSERT_EQ(pForeCaster->GetEntityCount(), 3);
    // Range and weight come with the kind.
    EXPECT_FLOAT_EQ(pForeCaster->GetEntity(0)->GetWeight(), 3.f);
    EXPECT_FLOAT_EQ(pForeCaster->GetEntity(1)->GetWeight(), 2.f);
    EXPECT_FLOAT_EQ(pForeCaster->GetEntity(2)->GetWeight(), 4.f);
    EXPECT_FLOAT_EQ(pForeCaster->GetEntity(2)->m_fRange, 1.5f);
    EXPECT_TRUE(pForeCaster->GetEntity(2)->IsAttractor());
    EXPECT_FALSE(pForeCaster->GetEntity(1)->IsAttractor());

    pForeCaster->RemoveEntity(a.Get()); // the last one fills the hole
    ASSERT_EQ(pForeCaster->GetEntityCount(), 2);
    EXPECT_EQ(pForeCaster->GetEntity(0)->m_pActor, c.Get());
    EXPECT_EQ(pForeCaster->GetEntity(1)->m_pActor, b.Get());
    pForeCaster->RemoveEntity(a.Get());
    EXPECT_EQ(pForeCaster->GetEntityCount(), 2);
    EXPECT_EQ(pForeCaster->GetEntity(2), nullptr);
    EXPECT_EQ(pForeCaster->GetEntity(-1), nullptr);

    // A level with more things than the table holds keeps the first ones.
    for (int i = 0; i < Va2ForeCaster::kMaxEntities; ++i)
        pForeCaster->AddEntity(a.Get(), Va2ForecastEntity::KIND_OBSTACLE);
    EXPECT_EQ(pForeCaster->GetEntityCount(), Va2ForeCaster::kMaxEntities);
    EXPECT_EQ(pForeCaster->GetEntity(1)->m_pActor, b.Get());
}

TEST_F(Va2ForeCasterTest, DriverForecastsLiveAtTheirCarsListIndex)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar first("FirstCar", {0.f, 0.f, 0.f});
    TestCar second("SecondCar", {0.f, 20.f, 0.f});
    const std::vector<Va2Vehicle*>& list = Va2Vehicle::GetVehicleList();
    const int iSecond = static_cast<int>(std::find(list.begin(), list.end(), second.pVehicle) - list.begin());
    ASSERT_LT(iSecond, static_cast<int>(list.size()));

    Border left("BorderLeft", 5.f);
    Border right("BorderRight", -5.f);
    EXPECT_EQ(pForeCaster->CreateDriverForecast(&second.driver, left.pPath.get(), right.pPath.get()), iSecond);
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iSecond);
    ASSERT_NE(pForecast, nullptr);
    EXPECT_TRUE(pForecast->m_bActive);
    EXPECT_FLOAT_EQ(pForecast->m_fCapsLength, 4.f);
    EXPECT_FLOAT_EQ(pForecast->m_fCapsRadius, 1.f);
    EXPECT_FLOAT_EQ(pForecast->m_fRange, 1.5f);
    EXPECT_FLOAT_EQ(pForecast->GetWeight(), 3.f);
    EXPECT_EQ(pForecast->m_pLeftBorder, left.pPath.get());

    // A teleport of the car re-projects it onto its borders.
    EXPECT_FALSE(pForecast->m_rightProjection.IsValid());
    second.actor.Get()->SetPos({-3.f, -20.f, 0.f});
    Va2VehicleEvent teleported;
    teleported.iKind = VA2_VEHICLE_EVENT_TELEPORTED;
    second.pVehicle->NotifyListeners(teleported, second.pVehicle);
    ASSERT_TRUE(pForecast->m_rightProjection.IsValid());
    EXPECT_NEAR(pForecast->m_rightProjection.m_fSquaredDistance, 4.f, 1e-3f);
    EXPECT_NEAR(pForecast->m_leftProjection.m_fSquaredDistance, 64.f, 1e-2f);
    // So does the race putting the cars back.
    second.actor.Get()->SetPos({1.f, -20.f, 0.f});
    pForeCaster->ResetDriverForecasts();
    EXPECT_NEAR(pForecast->m_rightProjection.m_fSquaredDistance, 36.f, 1e-2f);

    // Without a car, or out of range: nothing.
    Va2AiDriver carless(nullptr, false);
    EXPECT_EQ(pForeCaster->CreateDriverForecast(&carless, nullptr, nullptr), -1);
    EXPECT_EQ(pForeCaster->CreateDriverForecast(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(pForeCaster->GetDriverForecast(-1), nullptr);
    EXPECT_EQ(pForeCaster->GetDriverForecast(Va2ForeCaster::kMaxDrivers), nullptr);
    pForeCaster->DeleteDriverForecast(Va2ForeCaster::kMaxDrivers);

    pForeCaster->DeleteDriverForecast(iSecond);
    EXPECT_EQ(pForeCaster->GetDriverForecast(iSecond), nullptr);
    // A deleted forecast no longer hears its car.
    second.pVehicle->NotifyListeners(teleported, second.pVehicle);
}

TEST_F(Va2ForeCasterTest, SettingsAreDeclaredFromTheLevelAndFollowTheTree)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    ASSERT_TRUE(pForeCaster->AreSettingsDeclared());
    struct Declared {
        const char* pKey;
        float fDefault, fStep, fMin, fMax;
    };
    const Declared kDeclared[] = {
        {"DebugDrawForecast", 0.f, 1.f, 0.f, 1.f},  {"ForecastTime", 0.5f, 0.05f, 0.1f, 2.f},
        {"BordersRange", 2.f, 0.1f, 0.1f, 20.f},    {"BordersWeight", 3.f, 0.1f, 0.1f, 20.f},
        {"AttractiveRange", 1.5f, 0.1f, 0.1f, 20.f}, {"AttractiveWeight", 4.f, 0.1f, 0.1f, 20.f},
        {"ObstacleRange", 1.5f, 0.1f, 0.1f, 20.f},  {"ObstacleWeight", 2.f, 0.1f, 0.1f, 20.f},
        {"VehicleRange", 1.5f, 0.1f, 0.1f, 20.f},   {"VehicleWeight", 3.f, 0.1f, 0.1f, 20.f},
        {"CapsLength", 4.f, 0.1f, 0.1f, 20.f},      {"CapsRadius", 1.f, 0.1f, 0.1f, 20.f},
    };
    for (const Declared& d : kDeclared) {
        const std::string sPath = std::string("AIManager.Va2ForeCaster.") + d.pKey;
        const Va2SettingValue* pValue = Tree().FindSetting(Va2SettingMgr::ComputeId(sPath));
        ASSERT_NE(pValue, nullptr) << sPath;
        EXPECT_FLOAT_EQ(Tree().GetFloat(Va2SettingMgr::ComputeId(sPath)), d.fDefault) << sPath;
        EXPECT_FLOAT_EQ(pValue->GetStep(), d.fStep) << sPath;
        EXPECT_FLOAT_EQ(pValue->GetMin(), d.fMin) << sPath;
        EXPECT_FLOAT_EQ(pValue->GetMax(), d.fMax) << sPath;
    }

    // A tuned value reaches the component, its entities and its forecasts.
    TestCar car("AICar", {0.f, 0.f, 0.f});
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, nullptr, nullptr);
    pForeCaster->AddEntity(car.actor.Get(), Va2ForecastEntity::KIND_VEHICLE);
    Tree().SetFloat(Va2SettingMgr::ComputeId("AIManager.Va2ForeCaster.CapsLength"), 6.f);
    Tree().SetFloat(Va2SettingMgr::ComputeId("AIManager.Va2ForeCaster.VehicleWeight"), 7.f);
    Tree().SetInt(Va2SettingMgr::ComputeId("AIManager.Va2ForeCaster.DebugDrawForecast"), 1);
    EXPECT_FLOAT_EQ(pForeCaster->m_fCapsLength, 6.f);
    EXPECT_FLOAT_EQ(pForeCaster->m_fVehicleWeight, 7.f);
    EXPECT_TRUE(pForeCaster->m_bDebugDrawForecast);
    EXPECT_FLOAT_EQ(pForeCaster->GetDriverForecast(iIndex)->m_fCapsLength, 6.f);
    EXPECT_FLOAT_EQ(pForeCaster->GetDriverForecast(iIndex)->GetWeight(), 7.f);
    EXPECT_FLOAT_EQ(pForeCaster->GetEntity(0)->GetWeight(), 7.f);

    // Stopped, it no longer listens.
    EXPECT_EQ(pForeCaster->Stop(Context()), 0);
    Tree().SetFloat(Va2SettingMgr::ComputeId("AIManager.Va2ForeCaster.CapsLength"), 9.f);
    EXPECT_FLOAT_EQ(pForeCaster->m_fCapsLength, 6.f);

    // An edit while the level is edited goes to the tree.
    QorTest::EditModeScope::Set(true);
    QorTest::WriteText(*pForeCaster, "Borders range", "5");
    EXPECT_FLOAT_EQ(Tree().GetFloat(Va2SettingMgr::ComputeId("AIManager.Va2ForeCaster.BordersRange")), 5.f);
}

TEST_F(Va2ForeCasterTest, AnActorWithoutSettingsReadsZeros)
{
    m_manager.Get()->AddFlags(Va2SettingPush::kActorFlagNoSettings);
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    EXPECT_FALSE(pForeCaster->AreSettingsDeclared());
    EXPECT_EQ(Tree().FindSetting(Va2SettingMgr::ComputeId("AIManager.Va2ForeCaster.CapsLength")), nullptr);
    EXPECT_EQ(pForeCaster->m_fCapsLength, 0.f);
    EXPECT_EQ(pForeCaster->m_fForecastTime, 0.f);
    EXPECT_EQ(pForeCaster->m_fBordersWeight, 0.f);
}

// With "Display forecast" on, each car's border positions are printed in its own corner
// of the screen: odd list indices on the right, indices from 2 lower down.
TEST_F(Va2ForeCasterTest, DisplayedForecastPrintsEachCarsBorderPositions)
{
    PropertyValues values = kTuned;
    values.push_back({"Display forecast", "true"});
    Va2ForeCaster* pForeCaster = MakeForeCaster(values);
    Border left("BorderLeft", 5.f);
    Border right("BorderRight", -5.f);
    std::vector<std::unique_ptr<TestCar>> cars;
    for (int i = 0; i < 4; ++i) {
        const std::string sName = "Car" + std::to_string(i);
        cars.push_back(std::make_unique<TestCar>(sName.c_str(), Vector3(0.f, 10.f * static_cast<float>(i), 0.f)));
        cars.back()->Aim({0.f, 10.f * static_cast<float>(i) - 10.f, 0.f});
        pForeCaster->CreateDriverForecast(&cars.back()->driver, left.pPath.get(), right.pPath.get());
    }
    Graphics::RenderUtils::ClearFrame();
    Frame(*pForeCaster);
    const auto FindText = [](float fX, float fY, const char* pStart) {
        for (const Graphics::RenderUtils::DrawnText& text : Graphics::RenderUtils::GetTexts())
            if (text.position.x == fX && text.position.y == fY && text.sText.rfind(pStart, 0) == 0)
                return text.sText;
        return std::string();
    };
    int iChecked = 0;
    for (const std::unique_ptr<TestCar>& pCar : cars) {
        const int iIndex = Va2ForeCaster::VehicleIndex(*pCar->pVehicle);
        if (iIndex < 0 || iIndex > 3)
            continue; // cars left over by other tests may hold the low indices
        ++iChecked;
        const float fX = iIndex % 2 == 1 ? 600.f : 350.f;
        const float fY = iIndex >= 2 ? 450.f : 0.f;
        const std::string sLeft = FindText(fX, 80.f + fY, "left pos: ");
        const std::string sRight = FindText(fX, 180.f + fY, "right pos: ");
        EXPECT_FALSE(sLeft.empty()) << "car " << iIndex;
        EXPECT_FALSE(sRight.empty()) << "car " << iIndex;
        // The aim point is 60 - 10 i m down both borders from their start at y = 50.
        const float fAlong = 50.f - (10.f * static_cast<float>(iIndex) - 10.f);
        if (!sLeft.empty()) {
            EXPECT_NEAR(std::stof(sLeft.substr(10)), fAlong, 0.05f) << sLeft;
        }
        if (!sRight.empty()) {
            EXPECT_NEAR(std::stof(sRight.substr(11)), fAlong, 0.05f) << sRight;
        }
    }
    EXPECT_GT(iChecked, 0);
    Graphics::RenderUtils::ClearFrame();
}

TEST_F(Va2ForeCasterTest, AnAiCarsEntityMovesAsItsOwnUpdateWouldMoveIt)
{
    // An AI car is an entity of the forecaster and has its driver's forecast. Frame after frame
    // of turning, braking and a pause, and after its forecast is made anew (a fresh motion
    // history), the car's entity moves bit for bit as an entity updated on its own.
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar car("TwinCar", {0.f, 0.f, 0.f});
    GameServices::RigidBody* pBody = QorTest::AddComponent<GameServices::RigidBody>(*car.actor);
    QorTest::WriteText(*pBody, "Shape Size", "1.8 4 1.2");
    ASSERT_EQ(pBody->InstanciatePhysicActor(), 0);
    pForeCaster->AddEntity(car.actor.Get(), Va2ForecastEntity::KIND_VEHICLE);
    ASSERT_EQ(pForeCaster->GetEntityCount(), 1);
    const Va2ForecastEntity& entity = *pForeCaster->GetEntity(0);
    ASSERT_GE(pForeCaster->CreateDriverForecast(&car.driver, nullptr, nullptr), 0);
    Va2ForecastEntity alone(car.actor.Get(), Va2ForecastEntity::KIND_VEHICLE, 0, 0);

    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    float fYaw = 0.f, fSpeed = 20.f;
    Vector3 position;
    for (int iFrame = 0; iFrame < 60; ++iFrame) {
        const float fDt = iFrame == 40 ? 0.f : (iFrame % 4 == 0 ? 1.f / 50.f : 1.f / 60.f);
        fYaw += fDt * 0.6f * std::sin(0.2f * static_cast<float>(iFrame));
        fSpeed = std::max(fSpeed - 0.3f, 5.f);
        position += Vector3(std::sin(fYaw), -std::cos(fYaw), 0.f) * (fSpeed * fDt);
        Math::Matrix34 pose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(fYaw, {0.f, 0.f, 1.f}));
        pose.translation = position;
        car.actor.Get()->SetLocalTransform(pose);
        if (iFrame == 25) { // the forecast made again where the car is now: its motion starts from scratch
            ASSERT_GE(pForeCaster->CreateDriverForecast(&car.driver, nullptr, nullptr), 0);
        }
        Frame(*pForeCaster, fDt);
        alone.Update(pForeCaster->m_fForecastTime);
        SCOPED_TRACE(iFrame);
        EXPECT_TRUE(same(entity.m_vForecastCentre, alone.m_vForecastCentre));
        EXPECT_TRUE(same(entity.m_avEnds, alone.m_avEnds));
        EXPECT_TRUE(same(entity.m_vVelocity, alone.m_vVelocity));
        EXPECT_TRUE(same(entity.m_qRotation, alone.m_qRotation));
        EXPECT_TRUE(same(entity.m_qPreviousRotation, alone.m_qPreviousRotation));
        EXPECT_TRUE(same(entity.m_qPredictedRotation, alone.m_qPredictedRotation));
        EXPECT_TRUE(same(entity.m_vCentre, alone.m_vCentre));
    }
    pBody->DestroyPhysicActor();
}

// The border pass searches the left border only when the right one does not settle the push.
// Along a winding road, with the aim point wandering from far beyond one border to far beyond
// the other and jumping about, every frame's pushes are bit for bit those of searching both
// borders from scratch every frame and taking the cases in their order.
TEST_F(Va2ForeCasterTest, BordersPushAsSearchingBothBordersEveryFrameAlongAWindingRoad)
{
    Va2ForeCaster* pForeCaster = MakeForeCaster(kTuned);
    TestCar car("WindingCar", {0.f, 150.f, 0.f});
    const auto centreX = [](float fY) { return 8.f * std::sin(fY / 20.f); };
    struct WindingBorder {
        QorTest::ActorScope actor;
        std::unique_ptr<Va2FastPath> pPath;
        WindingBorder(const char* pName, float fOffset, const std::function<float(float)>& centre) : actor(pName)
        {
            std::vector<Va2PathTest::ControlPoint> points;
            for (int i = 0; i <= 50; ++i) {
                const float fY = 150.f - 6.f * static_cast<float>(i);
                points.push_back({{centre(fY) + fOffset, fY, 0.f}, std::nullopt});
            }
            Va2PathTest::MakePath(*actor, points);
            pPath = std::make_unique<Va2FastPath>(*actor);
        }
    };
    WindingBorder left("WindingLeft", 5.f, centreX);
    WindingBorder right("WindingRight", -5.f, centreX);
    const int iIndex = pForeCaster->CreateDriverForecast(&car.driver, left.pPath.get(), right.pPath.get());
    Va2DriverForecast* pForecast = pForeCaster->GetDriverForecast(iIndex);
    ASSERT_NE(pForecast, nullptr);

    // The pushes as both borders searched every frame give them (the cases in the pass's order).
    const float fRange = pForeCaster->m_fBordersRange;
    const float fWeight = pForeCaster->m_fBordersWeight;
    int aiCases[5] = {};
    const auto reference = [&](const Vector3& point, const Vector3& up, float& fSide, float& fSize) {
        Va2PathProjection l, r;
        left.pPath->Project(point, l);
        right.pPath->Project(point, r);
        const float fRight2 = r.m_fSquaredDistance, fLeft2 = l.m_fSquaredDistance;
        const float fRight = Va2ForeCaster::ApproxSqrt(fRight2), fLeft = Va2ForeCaster::ApproxSqrt(fLeft2);
        float fPush = 0.f;
        int iCase = 4;
        if (Va2FastPath::IsOnRightSide(point, r, up)) {
            fPush = -std::min(fRight + fRange, 2.f * fRange) * fWeight;
            iCase = 0;
        } else if (fRight2 < fRange * fRange) {
            fPush = -(fRange - fRight) * fWeight;
            iCase = 1;
        } else if (Va2FastPath::IsOnRightSide(point, l, up)) {
            if (fLeft2 < fRange * fRange) {
                fPush = (fRange - fLeft) * fWeight;
                iCase = 2;
            }
        } else {
            fPush = std::min(fLeft + fRange, 2.f * fRange) * fWeight;
            iCase = 3;
        }
        ++aiCases[iCase];
        fSide = 0.f + fPush;
        fSize = 0.f + std::fabs(fPush);
    };

    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (int iFrame = 0; iFrame < 700; ++iFrame) {
        const float f = static_cast<float>(iFrame);
        const float fY = 145.f - 0.4f * f;
        // the car drives down the road's centre, turned along it
        const float fSlope = (centreX(fY - 0.5f) - centreX(fY + 0.5f));
        const float fYaw = std::atan2(fSlope, 1.f);
        Math::Matrix34 pose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(fYaw, {0.f, 0.f, 1.f}));
        pose.translation = {centreX(fY + 6.f), fY + 6.f, 0.f};
        car.actor.Get()->SetLocalTransform(pose);
        float fOffset = 9.f * std::sin(0.05f * f) + 3.f * std::sin(0.23f * f);
        if (iFrame % 97 == 13)
            fOffset = iFrame % 2 ? 30.f : -30.f; // a jump far beyond a border
        car.Aim({centreX(fY) + fOffset, fY, 0.f}, {fSlope, -1.f, 0.f});
        Frame(*pForeCaster, 1.f / 60.f);
        float fSide = 0.f, fSize = 0.f;
        reference(car.driver.m_vAimPoint, pForecast->GetUpAxis(), fSide, fSize);
        SCOPED_TRACE(iFrame);
        EXPECT_TRUE(same(pForecast->m_fAvoidanceSide, fSide)) << pForecast->m_fAvoidanceSide << " " << fSide;
        EXPECT_TRUE(same(pForecast->m_fAvoidance, fSize)) << pForecast->m_fAvoidance << " " << fSize;
    }
    // every case of the pass was met, the left border's ones after frames that skipped it
    for (int iCase = 0; iCase < 5; ++iCase)
        EXPECT_GE(aiCases[iCase], 20) << "case " << iCase;
}

// A car's forward axis is worked out once per rotation and kept. Frame after frame of turning,
// a pause, a rotation set from outside and a fresh entity, the predicted turn and the forward
// axis are bit for bit those of turning the forward axis by every rotation afresh.
TEST_F(Va2ForeCasterTest, ForwardAxesKeptPerRotationGiveTheFreshlyTurnedOnes)
{
    TestCar car("TurningCar", {0.f, 0.f, 0.f});
    auto pEntity = std::make_unique<Va2ForecastEntity>(car.actor.Get(), Va2ForecastEntity::KIND_VEHICLE, 0, 0);
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    const Vector3 kForward(0.f, -1.f, 0.f);
    float fYaw = 0.f;
    Vector3 position;
    for (int iFrame = 0; iFrame < 120; ++iFrame) {
        const float fDt = iFrame % 30 == 17 ? 0.f : (iFrame % 4 == 0 ? 1.f / 50.f : 1.f / 60.f);
        fYaw += fDt * 1.3f * std::sin(0.15f * static_cast<float>(iFrame));
        position += Vector3(std::sin(fYaw), -std::cos(fYaw), 0.f) * (25.f * fDt);
        Math::Matrix34 pose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(fYaw, {0.f, 0.f, 1.f}));
        pose.translation = position;
        car.actor.Get()->SetLocalTransform(pose);
        if (iFrame == 60) // a fresh entity where the car is now
            pEntity = std::make_unique<Va2ForecastEntity>(car.actor.Get(), Va2ForecastEntity::KIND_VEHICLE, 0, 0);
        if (iFrame % 25 == 9) // a rotation set from outside between updates
            pEntity->m_qRotation = Math::Quaternion::FromAngleAxis(fYaw + 0.3f, {0.f, 0.f, 1.f});
        SCOPED_TRACE(iFrame);
        EXPECT_TRUE(same(pEntity->GetForwardAxis(), pEntity->m_qRotation.Rotate(kForward)));
        // the prediction as turning both rotations afresh gives it
        const Math::Quaternion previous = pEntity->m_qRotation;
        const Math::Quaternion predictedBefore = pEntity->m_qPredictedRotation;
        Context().BeginFrame(fDt);
        pEntity->Update(0.5f);
        Math::Quaternion expected = predictedBefore;
        if (fDt != 0.f) {
            const Vector3 before = previous.Rotate(kForward);
            const Vector3 after = pEntity->m_qRotation.Rotate(kForward);
            const float fTurn =
                std::atan2(before.x * after.y - before.y * after.x, before.x * after.x + before.y * after.y);
            expected = Math::Quaternion::FromAngleAxis(fTurn / fDt, {0.f, 0.f, 1.f}) * previous;
        }
        EXPECT_TRUE(same(pEntity->m_qPredictedRotation, expected));
        EXPECT_TRUE(same(pEntity->GetForwardAxis(), pEntity->m_qRotation.Rotate(kForward)));
    }
}
