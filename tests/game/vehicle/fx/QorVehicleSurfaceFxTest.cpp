// Surface particles of the car: finding the wheels, the emitter layout and culling box,
// edit and snapshot modes, one car's reset leaving another's effects alone, the ground
// tests, and the tarmac and loose-ground rules (which slots run, where, and what they are
// sent), all on a hand-built car whose inputs the tests set directly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/ParticleEffects.h"
#include "platform/render/RenderUtils.h"
#include "platform/render/WeatherRenderer.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;
using Graphics::HHParticleEffectInstance;
using Math::Vector3;
using Math::Vector4;

namespace {

// Each test builds an FxCar, starts its effects component, puts surface masks on the physics
// wheels, writes the frame's inputs with Apply and steps a frame. The results are read from
// numbered emitter slots: whether one runs, where it sits and which attributes it was sent. Tarmac
// groups (0-3 brake, 4-7 acceleration, 8-11 drift, 12-15 spray) count FL, FR, RL, RR, while
// loose-ground smoke (19-22) and stones (23-26) count RL, RR, FL, FR. Running instances come from
// one pool shared by the cars, which the fixture rebuilds for each test together with the weather.
constexpr uint32_t kTarmac = 0x400000;
constexpr uint32_t kGravel = 0x800000;
constexpr uint32_t kSnow = 0x1000000;
// Either of the two mud bits is enough for a wheel to count as on mud.
constexpr uint32_t kMud = 0x80000;
constexpr uint32_t kMud2 = 0x200000;
// Grass is off-road ground whatever the level; whether it also counts as gravel, mud or snow
// depends on the level's off-road surface.
constexpr uint32_t kGrass = 0x1000;
// Off-road as well, but it counts as snow only when the level's off-road surface is DEEPSNOW.
constexpr uint32_t kDeepSnow = 0x2000000;

// Same order as kWheelPos and apWheels. Start finds the wheels by these child names when the
// component has no vehicle to ask.
const char* const kWheelNames[4] = {"front_left_wheel", "front_right_wheel", "rear_left_wheel", "rear_right_wheel"};
// Wheel places in the car (x left, forward -y, z up) and their radius.
const Vector3 kWheelPos[4] = {{0.8f, -1.3f, -0.35f}, {-0.8f, -1.3f, -0.35f}, {0.8f, 1.3f, -0.35f}, {-0.8f, 1.3f, -0.35f}};
// Sets the ground height in the expected places: wheel centre -0.35 less radius 0.3 gives -0.65.
constexpr float kRadius = 0.3f;

// A car actor with a scene node, four named wheel children with physics wheels, and the
// surface effects; optionally without one wheel child.
struct FxCar {
    // Brings the component as far as PostObjectInit and leaves Start to the test, so that wheels,
    // drive train, culling box or pool can still be changed before it. With iMissingWheel set,
    // that child is not created and its apWheels entry stays null.
    explicit FxCar(const char* pName, int iMissingWheel = -1)
    {
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        pActor = pFactory->CreateActor(StringId(pName));
        pNode = new Graphics::GraphNode(StringId(pName));
        pActor->SetNode(pNode.Get());
        for (int i = 0; i < 4; ++i) {
            if (i == iMissingWheel)
                continue;
            GameServices::Actor* pChild = pFactory->CreateActor(StringId(kWheelNames[i]), 0, pActor);
            Math::Matrix34 local;
            local.translation = kWheelPos[i];
            pChild->SetLocalTransform(local);
            apWheels[i] = QorTest::AddComponent<Va2PhysicWheel>(*pChild);
            apWheels[i]->GetWheelData().mRadius = kRadius;
            // The wheels begin on the ground; a case lifts one by setting this flag after Start.
            apWheels[i]->m_stepResults.isInAir = false;
        }
        pFx = QorTest::AddComponent<QorVehicleSurfaceFx>(*pActor);
        GameServices::CreationDesc desc;
        // An EXPECT because a constructor cannot use the ASSERT macros, which return from the
        // function on failure.
        EXPECT_EQ(0, pFx->PostObjectInit(desc));
    }
    // The node is taken off the actor before the actor is destroyed; pNode gives up its own
    // reference after this body has run.
    ~FxCar()
    {
        pActor->SetNode(nullptr);
        GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
    }
    // One mask per wheel in the order FL, FR, RL, RR. A wheel left out by the constructor has a
    // null entry and is passed over.
    void SetGround(uint32_t uFL, uint32_t uFR, uint32_t uRL, uint32_t uRR)
    {
        const uint32_t au[4] = {uFL, uFR, uRL, uRR};
        for (int i = 0; i < 4; ++i)
            if (apWheels[i])
                apWheels[i]->m_uSurfaceMask = au[i];
    }
    void SetGround(uint32_t u) { SetGround(u, u, u, u); }

    GameServices::Actor* pActor = nullptr;
    // Holds the scene node for as long as the car lives; emitters report it as their parent, so
    // their places are in car space.
    StrongPtr<Graphics::GraphNode> pNode;
    Va2PhysicWheel* apWheels[4] = {};
    QorVehicleSurfaceFx* pFx = nullptr;
};

// Inputs of one frame, by wheel index FL, FR, RL, RR.
struct Inputs {
    // The defaults describe a car standing on the ground and pointing straight ahead: velocity and
    // forward are the same direction, which rules out a slide until a test changes one of them.
    float fSpeedKmh = 0.f;
    bool bOnGround = true;
    bool bBraking = false;
    // Signed metres per second: the dust trail test uses negative speeds for driving backwards.
    float afGroundSpeed[4] = {};
    float afLat[4] = {};
    float afLon[4] = {};
    Vector3 velocity{0.f, -1.f, 0.f};
    Vector3 forward{0.f, -1.f, 0.f};
    float fAverageSlip = 0.f;
};

// Writes the component's fields directly, with no physics step between. Ground speeds keep the
// wheel index but slips are reordered, so the front right's slip, in.afLat[1], lands in entry 2.
// Fields that Inputs lacks, such as m_fSimulationValue, are left as they are. The inputs stay in
// place over the following frames, so a test may apply once and step several times.
void Apply(QorVehicleSurfaceFx& fx, const Inputs& in)
{
    constexpr int kSlip[4] = {0, 2, 1, 3}; // the component keeps slips FL, RL, FR, RR
    fx.m_fSpeedKmh = in.fSpeedKmh;
    fx.m_bAnyWheelOnGround = in.bOnGround;
    fx.m_bBraking = in.bBraking;
    for (int w = 0; w < 4; ++w) {
        fx.m_afWheelGroundSpeed[w] = in.afGroundSpeed[w];
        fx.m_afLateralSlip[kSlip[w]] = in.afLat[w];
        fx.m_afLongitudinalSlip[kSlip[w]] = in.afLon[w];
    }
    fx.m_vVelocityDir = in.velocity;
    fx.m_vForwardDir = in.forward;
    fx.m_fAverageLateralSlip = in.fAverageSlip;
}

// Goes by GetEmitter, which gives null for a slot whose instance has stopped or now runs for
// another car, so the set holds just what this car runs at the moment.
std::set<int> RunningSlots(const QorVehicleSurfaceFx& fx)
{
    std::set<int> slots;
    for (int i = 0; i < QorVehicleSurfaceFx::kEmitterCount; ++i)
        if (fx.GetEmitter(i))
            slots.insert(i);
    return slots;
}

// Turns a slot set into text for failure messages, for example "{4 5 }".
std::string Describe(const std::set<int>& slots)
{
    std::string s = "{";
    for (int i : slots)
        s += std::to_string(i) + " ";
    return s + "}";
}

// Gives each test fresh effect singletons and cleans them up again, so running instances, rain and
// drawn boxes do not carry over from one test to the next. The level actor is optional and is made
// by the tests that need one.
class QorVehicleSurfaceFxTest : public ::testing::Test {
public:
    QorVehicleSurfaceFxTest()
    {
        Graphics::HHParticlesManager::ResetInstance();
        QorVehicleFxPool::DestroyInstance();
        EXPECT_EQ(QorVehicleFxPool::CreateInstance(), 0);
        // The pool has to be created and loaded before a car starts, as Start fails without it.
        EXPECT_EQ(QorVehicleFxPool::s_pInstance->LoadAll(), 0);
        Graphics::WeatherRenderer::Destroy();
        Graphics::RenderUtils::ClearFrame();
    }
    ~QorVehicleSurfaceFxTest() override
    {
        // Null when the test made no level or has already destroyed it itself.
        if (m_pLevel)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pLevel);
        Graphics::WeatherRenderer::Destroy();
        QorVehicleFxPool::DestroyInstance();
        Graphics::HHParticlesManager::ResetInstance();
    }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    // One step of the component. The time goes into the shared context first and Manage reads it
    // from there; the default of 0.01 s suits tests that do not depend on time, while the fade
    // test passes its own.
    static void Frame(QorVehicleSurfaceFx& fx, float fTime = 0.01f)
    {
        Context().BeginFrame(fTime);
        fx.Manage(Context());
    }
    // A level whose off-road ground is the surface, smoke colour (0.8, 0.5, 0.3), grass
    // colour (0.1, 0.6, 0.2) and the smoke density.
    QorSurfaceLevel* MakeLevel(int iSurface, float fDensity = 1.f)
    {
        // This pointer is the fixture's only hold on the level, so a test that wants another one
        // must destroy the first before calling again.
        m_pLevel = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Level"));
        QorSurfaceLevel* p = QorTest::AddComponent<QorSurfaceLevel>(*m_pLevel);
        p->SetOffRoadSurface(QorSurfaceTypes(iSurface));
        p->m_smokeFxColor = Math::Color(0.8f, 0.5f, 0.3f, 1.f);
        p->m_grassColor = Math::Color(0.1f, 0.6f, 0.2f, 1.f);
        p->m_fSmokeDensity = fDensity;
        return p;
    }

    QorTest::EditModeScope m_editMode;
    GameServices::Actor* m_pLevel = nullptr;
};

// Compares component by component with non-fatal checks, so one failure shows the axes that are
// off. The tolerance of 1e-4 allows for float sums such as 0.8 + 0.17.
void ExpectVector(const Vector3& actual, const Vector3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

void ExpectColor(const Vector4& actual, const Vector4& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-4f) << what;
}

// ---- Start, wheels, layout ----

TEST_F(QorVehicleSurfaceFxTest, StartFindsTheWheelsByTheirChildNamesOrFails)
{
    struct Case {
        const char* pWhat;
        int iMissingWheel;
        int iExpected;
    };
    const Case kCases[] = {
        {"all four wheel children", -1, 0},
        {"no front_right_wheel child", 1, 0x10000},
        {"no rear_left_wheel child", 2, 0x10000},
    };
    for (const Case& c : kCases) {
        // A new car for each row, so a failed start cannot leave wheels behind for the next.
        FxCar car("Car", c.iMissingWheel);
        EXPECT_EQ(car.pFx->Start(Context()), c.iExpected) << c.pWhat;
        if (c.iExpected == 0) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(car.pFx->m_apWheels[i], car.apWheels[i]) << c.pWhat << " wheel " << i;
            continue;
        }
        // a car whose start failed runs no rule, even on ground that would smoke
        car.SetGround(kTarmac);
        // At 30 km/h on tarmac a car that has started runs its acceleration smoke, slots 4 to 7,
        // so an empty set here really comes from the failed start.
        Inputs in;
        in.fSpeedKmh = 30.f;
        Apply(*car.pFx, in);
        Frame(*car.pFx);
        EXPECT_TRUE(RunningSlots(*car.pFx).empty()) << c.pWhat;
    }
}

// With a vehicle set, the wheels come from the drive train's list, and their place follows from
// the axle and side they report instead of from child names or list order.
TEST_F(QorVehicleSurfaceFxTest, StartWithTheDriveTrainTakesItsWheelsByAxleAndSide)
{
    struct Case {
        const char* pWhat;
        int iBadWheel;      // wheel reporting the bad value, -1 none
        bool bBadAxle;      // axle (else side) 2
        bool bNoDriveTrain; // the car's own drive-train link empty
        int iExpected;
    };
    const Case kCases[] = {
        {"wheels listed in any order land by axle and side", -1, false, false, 0},
        {"one wheel with axle 2 fails though three are fine", 3, true, false, 0x10000},
        {"one wheel with side 2 fails", 0, false, false, 0x10000},
        {"a car without its drive train fails", -1, false, true, 0x10000},
    };
    for (const Case& c : kCases) {
        FxCar car("Car");
        QorVehicle* pVehicle = QorTest::AddComponent<QorVehicle>(*car.pActor);
        VA2VehicleSDK* pSDK = QorTest::AddComponent<VA2VehicleSDK>(*car.pActor);
        // Only the vehicle's own link is emptied in the last case. The component still holds its
        // direct pointer to the drive train, and the start must fail all the same.
        pVehicle->m_pVehicleSDK = c.bNoDriveTrain ? nullptr : pSDK;
        car.pFx->m_pVehicle = pVehicle;
        car.pFx->m_pVehicleSDK = pSDK;
        // listed rear right, front left, rear left, front right
        const int kOrder[4] = {3, 0, 2, 1};
        // The listing is shuffled, but the reported values stay true to the wheel: list entry 0 is
        // wheel 3, which reports axle 1 and side 1 and must end up at index 3.
        for (int i = 0; i < 4; ++i) {
            Va2PhysicWheel* pWheel = car.apWheels[kOrder[i]];
            pSDK->m_apWheels[i] = pWheel;
            pWheel->m_iRearAxle = kOrder[i] >= 2 ? 1 : 0;
            pWheel->m_iRightSide = kOrder[i] % 2;
        }
        // Has to follow the loop, which would overwrite the bad value. The conditional picks the
        // field to assign: wheel 3 with bBadAxle gets axle 2, wheel 0 without it gets side 2, both
        // outside the valid 0 and 1.
        if (c.iBadWheel >= 0)
            (c.bBadAxle ? car.apWheels[c.iBadWheel]->m_iRearAxle : car.apWheels[c.iBadWheel]->m_iRightSide) = 2;
        EXPECT_EQ(car.pFx->Start(Context()), c.iExpected) << c.pWhat;
        if (c.iExpected == 0) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(car.pFx->m_apWheels[i], car.apWheels[i]) << c.pWhat << " wheel " << i;
        }
        // The emitter layout is made only by a start that succeeds, so this also shows that a
        // failure stopped before that step.
        EXPECT_EQ(car.pFx->IsLaidOut(), c.iExpected == 0) << c.pWhat;
    }
}

// The pool goes away after the car has been built, so what fails is Start itself and not the
// construction before it.
TEST_F(QorVehicleSurfaceFxTest, StartWithoutTheEffectPoolFails)
{
    FxCar car("Car");
    QorVehicleFxPool::DestroyInstance();
    EXPECT_EQ(car.pFx->Start(Context()), 0x10000);
    EXPECT_FALSE(car.pFx->IsLaidOut());
}

TEST_F(QorVehicleSurfaceFxTest, EmittersStartAtTheirPlacesAroundTheWheels)
{
    // Radius 0.3: ground offset -0.3; lateral offset 0.17 outwards at the anchors.
    struct Case {
        int iSlot;
        const char* pSpawner;
        Vector3 position;
    };
    // The places come out from the wheel by multiples of the 0.17 offset: brake smoke 0.8 + 1.5 x
    // 0.17 = 1.055 at wheel height, acceleration smoke 0.8 + 0.17 = 0.97 and spray 0.8 + 0.5 x
    // 0.17 = 0.885, the latter two at ground height -0.35 - 0.3 = -0.65.
    const Case kCases[] = {
        {0, "PARTICLES/TARMAC/TARMAC_SMOKE_BRAKE.PKFX/Spawner", {1.055f, -1.3f, -0.35f}},
        {1, "PARTICLES/TARMAC/TARMAC_SMOKE_BRAKE.PKFX/Spawner", {-1.055f, -1.3f, -0.35f}},
        {6, "PARTICLES/TARMAC/TARMAC_SMOKE_ACCEL.PKFX/Spawner", {0.97f, 1.3f, -0.65f}},
        {7, "PARTICLES/TARMAC/TARMAC_SMOKE_ACCEL.PKFX/Spawner", {-0.97f, 1.3f, -0.65f}},
        {14, "PARTICLES/WATER/WATER_REAR_WHEEL.PKFX/Spawner", {0.885f, 1.3f, -0.65f}},
        {15, "PARTICLES/WATER/WATER_REAR_WHEEL.PKFX/Spawner", {-0.885f, 1.3f, -0.65f}},
    };
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    // Rain brings in the sprays. Together with braking at 30 km/h, above the 5 km/h brake limit
    // and within the 50 km/h acceleration limit, one frame runs the brake, acceleration and spray
    // slots at once.
    Graphics::WeatherRenderer::Create()->SetRainAmount(1.f);
    car.SetGround(kTarmac);
    Inputs in;
    in.fSpeedKmh = 30.f;
    in.bBraking = true;
    in.afLon[0] = in.afLon[1] = in.afLon[2] = in.afLon[3] = 1.f;
    Apply(*car.pFx, in);
    Frame(*car.pFx);
    for (const Case& c : kCases) {
        const HHParticleEffectInstance* p = car.pFx->GetEmitter(c.iSlot);
        // An ASSERT, because the pointer is used on the following lines.
        ASSERT_NE(p, nullptr) << "slot " << c.iSlot;
        EXPECT_EQ(p->GetSpawnerPath(), c.pSpawner) << "slot " << c.iSlot;
        EXPECT_EQ(p->GetParentNode(), car.pNode.Get()) << "slot " << c.iSlot;
        ExpectVector(p->GetStartMatrix().translation, c.position, "slot " + std::to_string(c.iSlot));
    }
    // the front-left spray is turned 0.05 rad clockwise about z
    const Math::Matrix34& spray = car.pFx->GetEmitter(12)->GetStartMatrix();
    ExpectVector(spray.translation, {0.885f, -1.3f, -0.65f}, "slot 12");
    ExpectVector(spray.xAxis, {std::cos(0.05f), -std::sin(0.05f), 0.f}, "slot 12 x axis");
    // Of the two front sprays only the left one is turned; this one keeps the car's own axes.
    ExpectVector(car.pFx->GetEmitter(13)->GetStartMatrix().xAxis, {1.f, 0.f, 0.f}, "slot 13 x axis");

    // loose ground: trails behind and ahead, wheel smoke, drift burst at the centre
    const Case kLoose[] = {
        {17, "PARTICLES/DIRT_TRAIL.PKFX/Spawner", {0.f, 2.7f, -0.4f}},
        {18, "PARTICLES/DIRT_TRAIL.PKFX/Spawner", {0.f, -3.3f, -0.4f}},
        {22, "PARTICLES/GRAVEL_FRONT_WHEEL_SMOKE.PKFX/Spawner", {-0.885f, -1.3f, -0.65f}},
        {19, "PARTICLES/GRAVEL_REAR_WHEEL_SMOKE.PKFX/Spawner", {0.885f, 1.3f, -0.65f}},
        {23, "PARTICLES/GRAVEL_REAR_ROCKS.PKFX/Spawner", {0.8f, 1.3f, -0.65f}},
        {29, "PARTICLES/DRIFT/DRIFT_TURN_SIDE_SMOKE.PKFX/Spawner", {0.f, 0.f, -0.65f}},
        {27, "PARTICLES/DRIFT/DRIFT_TURN_OPPSIDE_ROCKS.PKFX/Spawner", {0.f, 0.f, -0.65f}},
        {30, "PARTICLES/DRIFT/DRIFT_TURN_WHEEL_ROCKS.PKFX/Spawner", {0.f, -1.3f, -0.35f}},
    };
    // The same car goes on without a new start, so the loose-ground slots have to start on a plain
    // change of surface.
    car.SetGround(kGravel);
    in = Inputs();
    in.fSpeedKmh = 60.f;
    in.velocity = {0.5f, -0.866f, 0.f}; // sliding left
    // Above the 0.4 limit, so together with a velocity 30 degrees off the heading it sets off the
    // drift burst in the slots from 27 up.
    in.fAverageSlip = 0.5f;
    Apply(*car.pFx, in);
    Frame(*car.pFx);
    // The trails lie 1.4 m behind the rear axle (1.3 + 1.4 = 2.7) and 2 m ahead of the front one
    // (-1.3 - 2 = -3.3), both 0.25 m above the ground at -0.4. The stones of slot 23 start right
    // at the wheel's x, without a sideways offset.
    for (const Case& c : kLoose) {
        const HHParticleEffectInstance* p = car.pFx->GetEmitter(c.iSlot);
        ASSERT_NE(p, nullptr) << "slot " << c.iSlot;
        EXPECT_EQ(p->GetSpawnerPath(), c.pSpawner) << "slot " << c.iSlot;
        ExpectVector(p->GetStartMatrix().translation, c.position, "slot " + std::to_string(c.iSlot));
    }
    // front stones turned outwards: FL clockwise, FR anticlockwise
    ExpectVector(car.pFx->GetEmitter(25)->GetStartMatrix().xAxis, {std::cos(0.05f), -std::sin(0.05f), 0.f}, "25");
    ExpectVector(car.pFx->GetEmitter(26)->GetStartMatrix().xAxis, {std::cos(0.05f), std::sin(0.05f), 0.f}, "26");
}

// Start fixes the culling box. Setting a new centre or new dimensions afterwards leaves the
// running effects alone until the next Start or ComputeEmitterLayout, though the debug box already
// shows the new size.
TEST_F(QorVehicleSurfaceFxTest, CullingBoxMovesOnlyAtTheNextStart)
{
    FxCar car("Car");
    Math::Matrix34 world;
    // An actor away from the origin shows that the box is sent in world space: height 2 + 0.3 =
    // 2.3 after the first start, then y 50 + 1 = 51 and height 2.5 after the second.
    world.translation = {100.f, 50.f, 2.f};
    car.pActor->SetLocalTransform(world);
    car.pFx->SetCullingCenter({0.f, 0.f, 0.3f});
    car.pFx->SetCullingDimensions({1.7f, 4.f, 1.3f});
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    car.SetGround(kGravel);
    Inputs in;
    in.fSpeedKmh = 60.f;
    Apply(*car.pFx, in);

    car.pFx->SetCullingCenter({0.f, 1.f, 0.5f});
    car.pFx->SetCullingDimensions({2.f, 5.f, 2.f});
    car.pFx->m_bDrawBox = true;
    // Clears the boxes drawn earlier, so that the count of one below belongs to this frame.
    Graphics::RenderUtils::ClearFrame();
    Frame(*car.pFx);
    // the rear wheel smoke (slot 19) takes the culling box; the front smoke (21) does not
    const HHParticleEffectInstance* pRear = car.pFx->GetEmitter(19);
    ASSERT_NE(pRear, nullptr);
    ExpectVector(pRear->GetShapeTransform("InsideCulling").translation, {100.f, 50.f, 2.3f}, "centre of the last start");
    ExpectVector(pRear->GetShapeDimensions("InsideCulling"), {1.7f, 4.f, 1.3f}, "size of the last start");
    ASSERT_NE(car.pFx->GetEmitter(21), nullptr);
    EXPECT_FALSE(car.pFx->GetEmitter(21)->HasShape("InsideCulling"));
    // the drawn box: the last start's place with the dimensions of now
    ASSERT_EQ(Graphics::RenderUtils::GetBoxes().size(), 1u);
    ExpectVector(Graphics::RenderUtils::GetBoxes()[0].placement.translation, {100.f, 50.f, 2.3f}, "drawn box");
    ExpectVector(Graphics::RenderUtils::GetBoxes()[0].extents, {2.f, 5.f, 2.f}, "drawn box");

    ASSERT_EQ(car.pFx->Start(Context()), 0);
    // Start also resets the component, so the inputs are given again before the frame.
    Apply(*car.pFx, in);
    Frame(*car.pFx);
    ASSERT_NE(car.pFx->GetEmitter(19), nullptr);
    ExpectVector(car.pFx->GetEmitter(19)->GetShapeTransform("InsideCulling").translation, {100.f, 51.f, 2.5f},
                 "after the restart");
    ExpectVector(car.pFx->GetEmitter(19)->GetShapeDimensions("InsideCulling"), {2.f, 5.f, 2.f}, "after the restart");

    // a new layout while the smoke runs on: the running instance takes the new size
    const HHParticleEffectInstance* pRunning = car.pFx->GetEmitter(19);
    car.pFx->SetCullingDimensions({3.f, 6.f, 2.5f});
    // Makes the layout again without a Start and so without a reset. The instance in the slot must
    // stay the same one and take the new size while it runs.
    car.pFx->ComputeEmitterLayout();
    Frame(*car.pFx);
    ASSERT_EQ(car.pFx->GetEmitter(19), pRunning);
    ExpectVector(pRunning->GetShapeDimensions("InsideCulling"), {3.f, 6.f, 2.5f}, "after a new layout");
}

// Slot 4, acceleration smoke on tarmac, stands for the rest. It is a slot that snapshot mode does
// run, whereas the wheel smoke and trails of loose ground stay off there.
TEST_F(QorVehicleSurfaceFxTest, EditModeRunsNothingExceptInSnapshotMode)
{
    struct Case {
        const char* pWhat;
        bool bEdit;
        bool bSnapshot;
        bool bRuns;
    };
    const Case kCases[] = {
        {"playing", false, false, true},
        {"editing", true, false, false},
        {"editing a snapshot", true, true, true},
    };
    for (const Case& c : kCases) {
        FxCar car("Car");
        ASSERT_EQ(car.pFx->Start(Context()), 0);
        car.SetGround(kTarmac);
        Inputs in;
        in.fSpeedKmh = 30.f;
        Apply(*car.pFx, in);
        car.pFx->m_bSnapshotMode = c.bSnapshot;
        QorTest::EditModeScope::Set(c.bEdit);
        Frame(*car.pFx);
        // Edit mode is shared by the whole process, so it is switched off right after the frame
        // and the next row's Start runs in play mode again.
        QorTest::EditModeScope::Set(false);
        EXPECT_EQ(car.pFx->GetEmitter(4) != nullptr, c.bRuns) << c.pWhat;
    }
}

// Both cars take instances from the same pool, so a reset may stop only what the car's own slots
// hold and must not clear the whole pool.
TEST_F(QorVehicleSurfaceFxTest, OneCarsResetLeavesTheOtherCarsEffectsRunning)
{
    FxCar first("First");
    FxCar second("Second");
    ASSERT_EQ(first.pFx->Start(Context()), 0);
    first.SetGround(kTarmac, 0, 0, 0); // one smoke each: the pool holds four of them
    Inputs in;
    in.fSpeedKmh = 30.f;
    Apply(*first.pFx, in);
    Frame(*first.pFx);
    HHParticleEffectInstance* pFirstSmoke = first.pFx->GetEmitter(4);
    ASSERT_NE(pFirstSmoke, nullptr);

    // the second car starts (a reset): the first car's smoke keeps running
    ASSERT_EQ(second.pFx->Start(Context()), 0);
    EXPECT_TRUE(pFirstSmoke->Running());
    EXPECT_EQ(first.pFx->GetEmitter(4), pFirstSmoke);

    second.SetGround(kTarmac, 0, 0, 0);
    Apply(*second.pFx, in);
    Frame(*second.pFx);
    HHParticleEffectInstance* pSecondSmoke = second.pFx->GetEmitter(4);
    ASSERT_NE(pSecondSmoke, nullptr);
    // the first car's own reset stops its smoke and not the second car's
    first.pFx->ResetState();
    // The pool owns the instance, so the pointer saved earlier can still be asked after the slot
    // has let go of it.
    EXPECT_FALSE(pFirstSmoke->Running());
    EXPECT_TRUE(pSecondSmoke->Running());
    EXPECT_EQ(second.pFx->GetEmitter(4), pSecondSmoke);
}

// A slot that remembered nothing but a pointer would go wrong here: after StopAll the second car
// is handed the very instance the first one had. The first car must notice that its run is over,
// even though the instance is running again.
TEST_F(QorVehicleSurfaceFxTest, AnInstanceStoppedFromOutsideIsNotTheSlotsAnyMore)
{
    FxCar first("First");
    FxCar second("Second");
    ASSERT_EQ(first.pFx->Start(Context()), 0);
    ASSERT_EQ(second.pFx->Start(Context()), 0);
    first.SetGround(kTarmac, 0, 0, 0);
    second.SetGround(kTarmac, 0, 0, 0);
    Inputs in;
    in.fSpeedKmh = 30.f;
    Apply(*first.pFx, in);
    Apply(*second.pFx, in);
    Frame(*first.pFx);
    HHParticleEffectInstance* pTaken = first.pFx->GetEmitter(4);
    ASSERT_NE(pTaken, nullptr);
    QorVehicleFxPool::s_pInstance->StopAll(); // a level change stops every effect
    Frame(*second.pFx);                       // the second car may now take the same instances
    ASSERT_EQ(second.pFx->GetEmitter(4), pTaken) << "the first free instance is the one the first car had";
    // the first car does not see, steer or stop what the second one runs now
    EXPECT_EQ(first.pFx->GetEmitter(4), nullptr);
    // Stopping through the stale slot has to do nothing, or the first car would cut off the second
    // car's smoke.
    first.pFx->StopEmitter(4);
    EXPECT_TRUE(pTaken->Running());
    Frame(*first.pFx);
    EXPECT_NE(first.pFx->GetEmitter(4), nullptr) << "the first car takes a free instance again";
}

// ---- Ground tests ----

TEST_F(QorVehicleSurfaceFxTest, GroundTestsReadTheContactBitsAndTheLevelsOffroadSurface)
{
    // Sits beside the QorSurfaceTypes values and marks the rows that run without a level.
    enum Level { NONE = -1 };
    struct Case {
        uint32_t uFlags;
        int iLevel; // QorSurfaceTypes value of the level's off-road ground, NONE: no level
        bool bTarmac, bGravel, bMud, bSnow, bOffroad, bGrass;
    };
    // Without a level the mask alone decides. With one, grass takes on the level's surface while
    // staying off-road and grass. Deep snow turns into snow on a DEEPSNOW level but not into
    // gravel on a GRAVEL level, and tarmac is not affected by the level.
    const Case kCases[] = {
        {kTarmac, NONE, true, false, false, false, false, false},
        {kGravel, NONE, false, true, false, false, false, false},
        {kMud, NONE, false, false, true, false, false, false},
        {kMud2, NONE, false, false, true, false, false, false},
        {kSnow, NONE, false, false, false, true, false, false},
        {kGrass, NONE, false, false, false, false, true, true},
        {kDeepSnow, NONE, false, false, false, false, true, false},
        {kGrass, QorSurfaceTypes::GRAVEL, false, true, false, false, true, true},
        {kGrass, QorSurfaceTypes::MUD, false, false, true, false, true, true},
        {kGrass, QorSurfaceTypes::DEEPSNOW, false, false, false, true, true, true},
        {kDeepSnow, QorSurfaceTypes::DEEPSNOW, false, false, false, true, true, false},
        {kDeepSnow, QorSurfaceTypes::GRAVEL, false, false, false, false, true, false},
        {kTarmac, QorSurfaceTypes::GRAVEL, true, false, false, false, false, false},
    };
    for (const Case& c : kCases) {
        // The previous row's level goes first, since MakeLevel overwrites the pointer and a row
        // marked NONE must find no level at all.
        if (m_pLevel) {
            GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pLevel);
            m_pLevel = nullptr;
        }
        if (c.iLevel != NONE)
            MakeLevel(c.iLevel);
        FxCar car("Car");
        ASSERT_EQ(car.pFx->Start(Context()), 0);
        car.SetGround(c.uFlags);
        const std::string what = "flags " + std::to_string(c.uFlags) + " level " + std::to_string(c.iLevel);
        // One wheel is enough, because SetGround gave the four of them the same mask. The tests
        // read that mask directly, so no frame is stepped.
        EXPECT_EQ(car.pFx->IsTarmacContact(QorVehicleSurfaceFx::RL), c.bTarmac) << what;
        EXPECT_EQ(car.pFx->IsGravelContact(QorVehicleSurfaceFx::RL), c.bGravel) << what;
        EXPECT_EQ(car.pFx->IsMudContact(QorVehicleSurfaceFx::RL), c.bMud) << what;
        EXPECT_EQ(car.pFx->IsSnowContact(QorVehicleSurfaceFx::RL), c.bSnow) << what;
        EXPECT_EQ(car.pFx->IsOffroadContact(QorVehicleSurfaceFx::RL), c.bOffroad) << what;
        EXPECT_EQ(car.pFx->IsGrassContact(QorVehicleSurfaceFx::RL), c.bGrass) << what;
        EXPECT_EQ(QorVehicleSurfaceFx::IsDeepSnowLevel(), c.iLevel == QorSurfaceTypes::DEEPSNOW) << what;
    }
}

// ---- Which slots run ----

struct SlotCase {
    const char* pWhat;
    // Surface masks in the order FL, FR, RL, RR.
    uint32_t auGround[4];
    int iInAir; // wheel in the air, -1 none
    Inputs in;
    float fRain;
    bool bSnapshot;
    // The complete set of slots after one frame, so a slot that runs without being listed fails
    // the row just like one that is absent.
    std::set<int> expected;
};

Inputs Speed(float fKmh)
{
    Inputs in;
    in.fSpeedKmh = fKmh;
    return in;
}
// Takes longitudinal slips in wheel order. bOnGround sets only the component's summary flag; the
// wheels' own contact state is not changed by it.
Inputs Braking(float fKmh, float fFL, float fFR, float fRL, float fRR, bool bOnGround = true)
{
    Inputs in = Speed(fKmh);
    in.bBraking = true;
    in.bOnGround = bOnGround;
    in.afLon[0] = fFL;
    in.afLon[1] = fFR;
    in.afLon[2] = fRL;
    in.afLon[3] = fRR;
    return in;
}
// Forward is -y; a velocity turned towards +x (the car's left) slides left.
Inputs Sliding(float fKmh, Vector3 velocity, float fLat = 0.4f, float fAverage = 0.5f)
{
    Inputs in = Speed(fKmh);
    // The default slips clear the drift limits, lateral 0.4 against 0.3 and average 0.5 against
    // 0.4, so a row can break one condition while the others still hold.
    in.velocity = velocity;
    in.fAverageSlip = fAverage;
    for (float& f : in.afLat)
        f = fLat;
    return in;
}
// Works on its own copy of the inputs, so it can wrap another helper's result and change a single
// wheel.
Inputs WithLat(Inputs in, int iWheel, float fLat)
{
    in.afLat[iWheel] = fLat;
    return in;
}

// Runs one frame per row on a car of its own, so neither running slots nor a drift in progress
// reach the next row. The frame function comes in as a pointer, which lets this stay a free
// function shared by the tarmac and the loose-ground table.
void RunSlotCases(QorVehicleSurfaceFxTest& test, const std::vector<SlotCase>& cases,
                  void (*frame)(QorVehicleSurfaceFx&, float))
{
    for (const SlotCase& c : cases) {
        FxCar car("Car");
        ASSERT_EQ(car.pFx->Start(QorTest::EditModeScope::Context()), 0) << c.pWhat;
        // Rain from the row before must go; with fRain 0 the row runs with no weather renderer at
        // all, not with one set to zero.
        Graphics::WeatherRenderer::Destroy();
        if (c.fRain > 0.f)
            Graphics::WeatherRenderer::Create()->SetRainAmount(c.fRain);
        car.SetGround(c.auGround[0], c.auGround[1], c.auGround[2], c.auGround[3]);
        if (c.iInAir >= 0)
            car.apWheels[c.iInAir]->m_stepResults.isInAir = true;
        Apply(*car.pFx, c.in);
        car.pFx->m_bSnapshotMode = c.bSnapshot;
        frame(*car.pFx, 0.01f);
        const std::set<int> running = RunningSlots(*car.pFx);
        EXPECT_EQ(running, c.expected) << c.pWhat << ": running " << Describe(running) << ", expected "
                                       << Describe(c.expected);
    }
    (void)test;
}

constexpr uint32_t T = kTarmac;
constexpr uint32_t G = kGravel;

// Tarmac smoke and spray are decided wheel by wheel, but drift smoke needs the whole car: all four
// wheels on tarmac, more than 10 km/h, an average slip of at least 0.4, a clear side and a
// velocity turned far enough from the heading. Within that, a wheel on the sliding side smokes
// only from a lateral slip of 0.3.
TEST_F(QorVehicleSurfaceFxTest, TarmacRulesStartTheirSlots)
{
    // Rows at 60 km/h keep acceleration smoke, which ends at 50, out of the set. In the brake row
    // FL 0.49 and RR 0.14 fall just short while FR -0.5 and RL 0.15 pass, so the size of the slip
    // counts and not its sign. The velocity (0.19, -0.981) is too near the heading (0, -1), while
    // (0.5, -0.866) is far enough away.
    const std::vector<SlotCase> kCases = {
        {"slow on tarmac: acceleration smoke at every wheel", {T, T, T, T}, -1, Speed(30.f), 0.f, false, {4, 5, 6, 7}},
        {"exactly 50 km/h still smokes", {T, T, T, T}, -1, Speed(50.f), 0.f, false, {4, 5, 6, 7}},
        {"above 50 km/h no acceleration smoke", {T, T, T, T}, -1, Speed(50.5f), 0.f, false, {}},
        {"a wheel in the air smokes not", {T, T, T, T}, QorVehicleSurfaceFx::RL, Speed(30.f), 0.f, false, {4, 5, 7}},
        {"gravel under a wheel: no tarmac smoke there", {T, G, T, T}, -1, Speed(30.f), 0.f, false,
         {4, 6, 7, 22, 26}},
        {"braking: a front wheel needs slip 0.5, a rear one 0.15", {T, T, T, T}, -1,
         Braking(60.f, 0.49f, -0.5f, 0.15f, 0.14f), 0.f, false, {1, 2}},
        {"braking below 5 km/h: no brake smoke", {T, T, T, T}, -1, Braking(4.9f, 1.f, 1.f, 1.f, 1.f), 0.f, false,
         {4, 5, 6, 7}},
        {"braking at exactly 5 km/h smokes", {T, T, T, T}, -1, Braking(5.f, 1.f, 1.f, 1.f, 1.f), 0.f, false,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"braking with no wheel on the ground", {T, T, T, T}, -1, Braking(60.f, 1.f, 1.f, 1.f, 1.f, false), 0.f,
         false, {}},
        {"slide left: the left wheels smoke", {T, T, T, T}, -1, Sliding(60.f, {0.5f, -0.866f, 0.f}), 0.f, false,
         {8, 10}},
        {"slide right: the right wheels smoke", {T, T, T, T}, -1, Sliding(60.f, {-0.5f, -0.866f, 0.f}), 0.f, false,
         {9, 11}},
        {"side value exactly 0.01 picks no side", {T, T, T, T}, -1, Sliding(60.f, {-0.01f, -0.5f, 0.f}), 0.f, false,
         {}},
        {"heading too close to the velocity", {T, T, T, T}, -1, Sliding(60.f, {0.19f, -0.981f, 0.f}), 0.f, false,
         {}},
        {"average slip below 0.4", {T, T, T, T}, -1, Sliding(60.f, {0.5f, -0.866f, 0.f}, 0.4f, 0.39f), 0.f, false, {}},
        {"exactly 10 km/h starts no drift smoke", {T, T, T, T}, -1, Sliding(10.f, {0.5f, -0.866f, 0.f}), 0.f, false,
         {4, 5, 6, 7}},
        {"a wheel with lateral slip under 0.3 does not smoke", {T, T, T, T}, -1,
         WithLat(Sliding(60.f, {0.5f, -0.866f, 0.f}), QorVehicleSurfaceFx::FL, 0.29f), 0.f, false, {10}},
        {"drift smoke needs all four wheels on tarmac", {T, T, T, G}, -1, Sliding(60.f, {-0.5f, -0.866f, 0.f}), 0.f,
         false, {20, 24}},
        {"rain: spray behind every wheel on tarmac", {T, T, T, T}, -1, Speed(60.f), 0.5f, false, {12, 13, 14, 15}},
        {"rain: no spray off the tarmac or in the air", {T, G, T, T}, QorVehicleSurfaceFx::RR, Speed(60.f), 0.5f,
         false, {12, 14, 22, 26}},
    };
    RunSlotCases(*this, kCases, &QorVehicleSurfaceFxTest::Frame);
}

constexpr uint32_t M = kMud;
constexpr uint32_t S = kSnow;
constexpr uint32_t O = kGrass;

// Smoke and stones follow each wheel's own ground and contact, while the trails and the drift
// burst depend on the ground under the whole car. A wheel in the air therefore loses its smoke and
// stones, yet the trails run on because its surface mask has not changed.
TEST_F(QorVehicleSurfaceFxTest, LooseGroundRulesStartTheirSlots)
{
    // Mud lacks the front smoke (21, 22) and the front trail (18) that gravel has. The drift
    // limits differ at their edges: 10 km/h exactly is not enough, but an average slip of exactly
    // 0.4 is. A failed drift condition removes slots 27 to 31 and leaves the rest of the row's set
    // as it was.
    const std::vector<SlotCase> kCases = {
        {"gravel: wheel smoke, both dust trails and stones", {G, G, G, G}, -1, Speed(60.f), 0.f, false,
         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {"snow: the same", {S, S, S, S}, -1, Speed(60.f), 0.f, false, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {"mud: rear smoke only, the mud trail behind, stones", {M, M, M, M}, -1, Speed(60.f), 0.f, false,
         {17, 19, 20, 23, 24, 25, 26}},
        {"grass: off-road smoke, trails and stones", {O, O, O, O}, -1, Speed(60.f), 0.f, false,
         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {"gravel under the left wheels only: no trails", {G, T, G, T}, -1, Speed(60.f), 0.f, false,
         {19, 21, 23, 25}},
        {"a rear wheel in the air: its smoke and stones stop", {G, G, G, G}, QorVehicleSurfaceFx::RL, Speed(60.f),
         0.f, false, {17, 18, 20, 21, 22, 24, 25, 26}},
        {"snapshot mode: only the stones run", {G, G, G, G}, -1, Speed(60.f), 0.f, true, {23, 24, 25, 26}},
        {"a left slide on gravel adds the drift burst", {G, G, G, G}, -1, Sliding(60.f, {0.5f, -0.866f, 0.f}), 0.f,
         false, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {"no drift burst unless all four wheels are loose", {G, G, G, T}, -1, Sliding(60.f, {0.5f, -0.866f, 0.f}),
         0.f, false, {19, 21, 22, 23, 25, 26}},
        {"exactly 10 km/h starts no drift burst", {G, G, G, G}, -1, Sliding(10.f, {0.5f, -0.866f, 0.f}), 0.f, false,
         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {"just over 10 km/h starts it", {G, G, G, G}, -1, Sliding(10.5f, {0.5f, -0.866f, 0.f}), 0.f, false,
         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {"an average slip exactly 0.4 starts it", {G, G, G, G}, -1, Sliding(60.f, {0.5f, -0.866f, 0.f}, 0.4f, 0.4f),
         0.f, false, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {"an average slip just under 0.4 does not", {G, G, G, G}, -1,
         Sliding(60.f, {0.5f, -0.866f, 0.f}, 0.4f, 0.39f), 0.f, false, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
    };
    RunSlotCases(*this, kCases, &QorVehicleSurfaceFxTest::Frame);
}

// ---- What the running slots are sent ----

TEST_F(QorVehicleSurfaceFxTest, TarmacAttributes)
{
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    // Half rain serves both parts of the test: it thins the smoke colour, whose alpha is 0.15 here
    // and 0 in full rain, and it makes the sprays run for the second part.
    Graphics::WeatherRenderer::Create()->SetRainAmount(0.5f);
    car.SetGround(kTarmac);
    Inputs in = Speed(30.f);
    in.afGroundSpeed[0] = 10.f; // m/s
    in.afLon[0] = 0.8f;
    Apply(*car.pFx, in);
    Frame(*car.pFx);
    const HHParticleEffectInstance* pAccel = car.pFx->GetEmitter(4);
    ASSERT_NE(pAccel, nullptr);
    EXPECT_NEAR(pAccel->GetAttribute("Power"), 0.4f, 1e-5f);
    ExpectColor(pAccel->GetAttributeVector("CustomColor"), {0.3f, 0.3f, 0.3f, 0.15f}, "acceleration smoke colour");
    EXPECT_EQ(pAccel->GetAttributeBaseType("CustomColor"), 31);
    EXPECT_EQ(pAccel->GetAttributeBaseType("Power"), 28);
    EXPECT_EQ(pAccel->GetShapeTransformCount("InsideCulling"), 1);

    // a right slide at 60 km/h with rain; the front-right wheel's spray and drift smoke
    in = Sliding(60.f, {-0.5f, -0.866f, 0.f});
    in.afGroundSpeed[1] = 10.f;
    in.afLat[1] = 0.5f;
    in.afLon[1] = -0.2f;
    Apply(*car.pFx, in);
    // Apply does not write this field, so it is set by hand; the sprays must pass it on unchanged
    // as WorldSimulation.
    car.pFx->m_fSimulationValue = 0.7f;
    Frame(*car.pFx);
    const HHParticleEffectInstance* pDrift = car.pFx->GetEmitter(9);
    ASSERT_NE(pDrift, nullptr);
    EXPECT_NEAR(pDrift->GetAttribute("Power"), 0.3f, 1e-5f); // slip 0.5 x 60/100
    ExpectColor(pDrift->GetAttributeVector("CustomColor"), {0.75f, 0.75f, 0.75f, 0.125f}, "drift smoke colour");

    struct SprayCase {
        int iSlot;
        float fPower, fDirection, fAmount, fLeftRight;
        bool bLeftRight;
    };
    // FR: fw 0.5, fl 0.25, fo -0.15, fv 0.6 -> power 0.6, amount fw x rain = 0.25
    // RL: wheel speed 0 -> fw 0, fl 0.2, fv 0.6 -> power 0.6, amount 0
    const SprayCase kSprays[] = {
        {13, 0.6f, 10.f, 0.25f, 1.f, true},
        {14, 0.6f, 0.f, 0.f, 0.f, false},
    };
    // Direction carries the wheel's ground speed, 10 m/s for the front right and 0 for the rear
    // left. With that wheel speed of 0 the rear spray still has power from the car's speed, but
    // its amount of particles is 0.
    for (const SprayCase& c : kSprays) {
        const HHParticleEffectInstance* p = car.pFx->GetEmitter(c.iSlot);
        ASSERT_NE(p, nullptr) << c.iSlot;
        EXPECT_NEAR(p->GetAttribute("Power"), c.fPower, 1e-5f) << c.iSlot;
        EXPECT_NEAR(p->GetAttribute("Direction"), c.fDirection, 1e-5f) << c.iSlot;
        EXPECT_NEAR(p->GetAttribute("AmountOfParticles"), c.fAmount, 1e-5f) << c.iSlot;
        // GetAttribute gives 0 for the rear spray although nothing was sent, so this check is what
        // tells an attribute never sent from one sent as zero.
        EXPECT_EQ(p->HasAttribute("LeftRightAttribute"), c.bLeftRight) << c.iSlot;
        EXPECT_NEAR(p->GetAttribute("LeftRightAttribute"), c.fLeftRight, 1e-5f) << c.iSlot;
        EXPECT_NEAR(p->GetAttribute("WorldSimulation"), 0.7f, 1e-5f) << c.iSlot;
        // plain tarmac is none of gravel, mud or snow: the spray gets no colour
        ExpectColor(p->GetAttributeVector("CustomColor"), {0.f, 0.f, 0.f, 0.f}, "spray colour");
        // The sprays are not given the culling box, whereas the acceleration smoke above received
        // it once.
        EXPECT_EQ(p->GetShapeTransformCount("InsideCulling"), 0) << c.iSlot;
    }
}

TEST_F(QorVehicleSurfaceFxTest, HeavyRainTakesTheColourOutOfTheTarmacSmoke)
{
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    Graphics::WeatherRenderer::Create()->SetRainAmount(1.f);
    car.SetGround(kTarmac);
    // Slip 1 while braking at 30 km/h runs brake and acceleration smoke together, so one frame
    // checks slots 0 and 4.
    Apply(*car.pFx, Braking(30.f, 1.f, 1.f, 1.f, 1.f));
    Frame(*car.pFx);
    for (int iSlot : {0, 4}) {
        ASSERT_NE(car.pFx->GetEmitter(iSlot), nullptr) << iSlot;
        EXPECT_NEAR(car.pFx->GetEmitter(iSlot)->GetAttributeVector("CustomColor").w, 0.f, 1e-6f) << iSlot;
    }
    // Full rain acts through the alpha alone: the emitter keeps running with its full amount of
    // particles and just becomes invisible.
    EXPECT_NEAR(car.pFx->GetEmitter(0)->GetAttribute("AmountOfParticles"), 1.f, 1e-6f);
    EXPECT_FALSE(car.pFx->GetEmitter(0)->HasAttribute("Power"));
}

TEST_F(QorVehicleSurfaceFxTest, LooseGroundAttributes)
{
    // Made before the car starts. The density of 0.5 halves the alpha of the level's smoke colour,
    // which gives the 0.25 = 0.5 x 0.5 expected below.
    MakeLevel(QorSurfaceTypes::GRAVEL, 0.5f);
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    // Three gravel wheels and one on mud let a single frame show both sets of rules; the rear
    // right's slots 20 and 24 are the mud ones.
    car.SetGround(kGravel, kGravel, kGravel, kMud);
    Inputs in = Speed(60.f);
    // The speeds are picked so that the wheel speed factor comes out at 0.5 under different
    // scales: 10 / 20 for the front-right stones, 12.5 / 25 for the rear-left smoke and 17.5 / 35
    // for the mud stones.
    in.afGroundSpeed[1] = 10.f;   // FR
    in.afGroundSpeed[2] = 12.5f;  // RL
    in.afGroundSpeed[3] = 17.5f;  // RR
    in.afLat[1] = 0.4f;
    in.afLat[2] = 0.4f;
    in.afLat[3] = 0.2f;
    in.afLon[1] = 0.2f;
    in.afLon[2] = 0.2f;
    Apply(*car.pFx, in);
    Frame(*car.pFx);

    // Rear-left smoke (gravel, scale 25): fw 0.5, fl 0.2, fo 0.15, fv 0.6, ff 0.5:
    // power 0.6, amount fw, wet-dry max(0.75, fv) x fw, colour the level's smoke at
    // density x 0.5.
    const HHParticleEffectInstance* pSmoke = car.pFx->GetEmitter(19);
    ASSERT_NE(pSmoke, nullptr);
    EXPECT_NEAR(pSmoke->GetAttribute("Power"), 0.6f, 1e-5f);
    EXPECT_NEAR(pSmoke->GetAttribute("SpeedEditor"), 0.f, 1e-5f);
    EXPECT_NEAR(pSmoke->GetAttribute("Direction"), 12.5f, 1e-5f);
    EXPECT_NEAR(pSmoke->GetAttribute("AmountOfParticles"), 0.5f, 1e-5f);
    EXPECT_NEAR(pSmoke->GetAttribute("WetAndDryBalance"), 0.375f, 1e-5f);
    ExpectColor(pSmoke->GetAttributeVector("CustomColor"), {0.8f, 0.5f, 0.3f, 0.25f}, "rear smoke colour");
    // The sign tells the sides apart: -1 here for a left wheel, where the front-right spray of the
    // tarmac test gets 1.
    EXPECT_NEAR(pSmoke->GetAttribute("LeftRightAttribute"), -1.f, 1e-5f);
    EXPECT_EQ(pSmoke->GetShapeTransformCount("InsideCulling"), 1);

    // Front-right smoke: power 0.6, speed editor 6, amount 1, colour alpha density x Q.
    const HHParticleEffectInstance* pFront = car.pFx->GetEmitter(22);
    ASSERT_NE(pFront, nullptr);
    EXPECT_NEAR(pFront->GetAttribute("SpeedEditor"), 6.f, 1e-5f);
    EXPECT_NEAR(pFront->GetAttribute("AmountOfParticles"), 1.f, 1e-5f);
    ExpectColor(pFront->GetAttributeVector("CustomColor"), {0.8f, 0.5f, 0.3f, 0.25f}, "front smoke colour");

    // Rear-right smoke on mud: no wet-dry balance, colour base 0.3, the mud colour.
    const HHParticleEffectInstance* pMud = car.pFx->GetEmitter(20);
    ASSERT_NE(pMud, nullptr);
    EXPECT_NEAR(pMud->GetAttribute("WetAndDryBalance"), 0.f, 1e-5f);
    ExpectColor(pMud->GetAttributeVector("CustomColor"), {0.11f, 0.1f, 0.08f, 0.15f}, "mud smoke colour");

    // Stones, front right (gravel, scale 20, fast offset 15): P = max(0.1, 0.6, 0.5, 0.15),
    // Q = max(0.2, 0.45, 0.5, 0.15); the dust colour (level colour off); the grass colour.
    const HHParticleEffectInstance* pStones = car.pFx->GetEmitter(26);
    ASSERT_NE(pStones, nullptr);
    EXPECT_NEAR(pStones->GetAttribute("Power"), 0.6f, 1e-5f);
    EXPECT_NEAR(pStones->GetAttribute("SpeedEditor"), 6.f, 1e-5f);
    EXPECT_NEAR(pStones->GetAttribute("AmountOfParticles"), 0.5f, 1e-5f);
    EXPECT_NEAR(pStones->GetAttribute("WetAndDryBalance"), 0.75f, 1e-5f);
    ExpectColor(pStones->GetAttributeVector("CustomColor"), {0.27f, 0.23f, 0.19f, 0.5f}, "stone colour");
    // The stones get the level's grass colour even on gravel; this attribute, 0 here, is what says
    // that the ground is not grass.
    EXPECT_NEAR(pStones->GetAttribute("IsGrass"), 0.f, 1e-5f);
    ExpectColor(pStones->GetAttributeVector("GrassColor"), {0.1f, 0.6f, 0.2f, 0.5f}, "grass colour");

    // Stones, rear right on mud (scale 35): fw 0.5, power (1 - min(2 x 0.2, 1)) x fw = 0.3,
    // alpha 1, speed editor capped at 5.
    const HHParticleEffectInstance* pMudStones = car.pFx->GetEmitter(24);
    ASSERT_NE(pMudStones, nullptr);
    EXPECT_NEAR(pMudStones->GetAttribute("Power"), 0.3f, 1e-5f);
    EXPECT_NEAR(pMudStones->GetAttribute("SpeedEditor"), 5.f, 1e-5f);
    EXPECT_NEAR(pMudStones->GetAttribute("WetAndDryBalance"), 0.f, 1e-5f);
    ExpectColor(pMudStones->GetAttributeVector("CustomColor"), {0.27f, 0.23f, 0.19f, 1.f}, "mud stone colour");
}

// Both trails run in all three cases. The direction of travel shows only in their amounts and in
// the front trail's alpha, so a trail that is not wanted keeps its instance and is sent an amount
// of 0.
TEST_F(QorVehicleSurfaceFxTest, DustTrailsFollowTheWheelsAndTheDirection)
{
    MakeLevel(QorSurfaceTypes::GRAVEL);
    struct Case {
        const char* pWhat;
        float fWheelSpeed; // m/s, all four
        float fRearAmount, fFrontAmount, fFrontAlpha;
    };
    // At 60 km/h on gravel with no slip: per wheel P = max(fv 0.6, fw) and Q = max(ff 0.5, fw).
    // Forwards, wheel speed 30 m/s: fw 1 on every wheel: front P sum 2 >= 1.4, mean P 1:
    // rear amount max(0.25, 0.6) x 1 x 0.75 x fw(RR) 1 = 0.45; the front trail gets nothing.
    // Backwards (-30 m/s): the rear trail's amount is 0 (mean wheel speed < 0); the front
    // trail's amount 0.45 and colour alpha max(0.5, 0.6) x mean Q 1 = 0.6.
    // Slowly forwards (5 m/s): front P sum 1.2 < 1.4: no rear amount.
    const Case kCases[] = {
        {"forwards", 30.f, 0.45f, 0.f, 0.f},
        {"backwards", -30.f, 0.f, 0.45f, 0.6f},
        {"wheels slow", 5.f, 0.f, 0.f, 0.f},
    };
    for (const Case& c : kCases) {
        FxCar car("Car");
        ASSERT_EQ(car.pFx->Start(Context()), 0);
        car.SetGround(kGravel);
        Inputs in = Speed(60.f);
        // The sign of the wheel speeds alone makes a case backwards; the car's speed stays 60 km/h
        // and the velocity keeps pointing ahead.
        for (float& f : in.afGroundSpeed)
            f = c.fWheelSpeed;
        Apply(*car.pFx, in);
        Frame(*car.pFx);
        const HHParticleEffectInstance* pRear = car.pFx->GetEmitter(17);
        const HHParticleEffectInstance* pFront = car.pFx->GetEmitter(18);
        ASSERT_NE(pRear, nullptr) << c.pWhat;
        ASSERT_NE(pFront, nullptr) << c.pWhat;
        EXPECT_NEAR(pRear->GetAttribute("AmountOfParticles"), c.fRearAmount, 1e-5f) << c.pWhat;
        EXPECT_NEAR(pRear->GetAttribute("WetAndDryBalance"), 0.75f, 1e-5f) << c.pWhat;
        EXPECT_NEAR(pFront->GetAttribute("AmountOfParticles"), c.fFrontAmount, 1e-5f) << c.pWhat;
        EXPECT_NEAR(pFront->GetAttributeVector("CustomColor").w, c.fFrontAlpha, 1e-5f) << c.pWhat;
        EXPECT_EQ(pFront->GetShapeTransformCount("InsideCulling"), 0) << c.pWhat;
    }
}

// Starting a trail again on every frame would break it up, so a restart is allowed only when its
// place changes. The start count shows this: it goes from 1 to 2 on the move from mud to gravel
// and then stays at 2.
TEST_F(QorVehicleSurfaceFxTest, DustTrailRunsOnWithoutRestartsAndMovesWithTheGround)
{
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    Apply(*car.pFx, Speed(60.f));
    struct Step {
        const char* pWhat;
        uint32_t uRearGround;
        Vector3 place; // of the rear trail, car space
        int iStarts;   // of its instance so far (the pool hands the freed instance out again)
    };
    // behind the rear axle on gravel (rear midpoint + (0, 1.4, 0.25)); just above it on mud
    const Step kSteps[] = {
        {"mud", kMud, {0.f, 1.3f, -0.5f}, 1},
        {"gravel after mud: moved behind", kGravel, {0.f, 2.7f, -0.4f}, 2},
        {"gravel again", kGravel, {0.f, 2.7f, -0.4f}, 2},
        {"gravel a third time", kGravel, {0.f, 2.7f, -0.4f}, 2},
    };
    for (const Step& s : kSteps) {
        // The front wheels stay on gravel, so the rear ground is the one thing that changes
        // between the steps.
        car.SetGround(kGravel, kGravel, s.uRearGround, s.uRearGround);
        Frame(*car.pFx);
        const HHParticleEffectInstance* p = car.pFx->GetEmitter(17);
        ASSERT_NE(p, nullptr) << s.pWhat;
        ExpectVector(p->GetLocalMatrix().translation, s.place, s.pWhat);
        EXPECT_EQ(p->GetStartCount(), s.iStarts) << s.pWhat;
    }
}

// The outcome depends on the order in which the wheels are handled, FL, FR, RL, RR: once a snow
// wheel has been met, the lower amount also holds for the wheels after it.
TEST_F(QorVehicleSurfaceFxTest, SnowFactorHoldsForTheWheelsAfterTheFirstSnowWheel)
{
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    // FL gravel, FR snow, RL snow, RR gravel: FL is processed before any snow wheel
    car.SetGround(kGravel, kSnow, kSnow, kGravel);
    Inputs in = Speed(60.f);
    // Fast enough to bring the plain amount to its full 1, so the snow factor of 0.8 can be read
    // straight from the result.
    for (float& f : in.afGroundSpeed)
        f = 30.f;
    Apply(*car.pFx, in);
    Frame(*car.pFx);
    struct Case {
        int iSlot;
        float fAmount;
    };
    // Slot 21 (FL, gravel) comes before any snow and keeps 1, while slots 22 and 19 are the snow
    // wheels. Slot 20 (RR) stands on gravel too but is handled last, so it gets 0.8 as well.
    const Case kCases[] = {{21, 1.f}, {22, 0.8f}, {19, 0.8f}, {20, 0.8f}};
    for (const Case& c : kCases) {
        ASSERT_NE(car.pFx->GetEmitter(c.iSlot), nullptr) << c.iSlot;
        EXPECT_NEAR(car.pFx->GetEmitter(c.iSlot)->GetAttribute("AmountOfParticles"), c.fAmount, 1e-5f) << c.iSlot;
    }
}

// A burst that has begun is not cut off when the slide ends: it enters an ending state, its power
// drops in a straight line over one second, and only then are slots 27 to 31 stopped and the drift
// flags cleared.
TEST_F(QorVehicleSurfaceFxTest, DriftTurnFadesOutOverOneSecondThenStops)
{
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    car.SetGround(kGravel);
    Inputs in = Sliding(60.f, {0.5f, -0.866f, 0.f});
    // Only the right side gets wheel speeds, so the expected power (0.8 + 0.4) / 2 = 0.6 can come
    // from nowhere else in a left slide.
    in.afGroundSpeed[1] = 0.8f; // FR
    in.afGroundSpeed[3] = 0.4f; // RR
    Apply(*car.pFx, in);
    Frame(*car.pFx, 0.25f);
    ASSERT_TRUE(car.pFx->m_bDriftTurnLeft);
    ASSERT_NE(car.pFx->GetEmitter(29), nullptr);
    // left state: power = the right side's mean wheel speed 0.6
    EXPECT_NEAR(car.pFx->GetEmitter(29)->GetAttribute("Power"), 0.6f, 1e-5f);
    EXPECT_EQ(car.pFx->GetEmitter(29)->GetAttributeBaseType("LeftRightAttribute"), 22);
    EXPECT_NEAR(car.pFx->GetEmitter(29)->GetAttribute("LeftRightAttribute"), 1.f, 1e-5f);
    EXPECT_NEAR(car.pFx->GetEmitter(31)->GetAttribute("LeftRightAttribute"), 0.f, 1e-5f);

    // the slide ends (average slip 0.1): power fades with the time since
    in.fAverageSlip = 0.1f;
    Apply(*car.pFx, in);
    struct Step {
        float fPower; // of slot 29 after the frame
        bool bRunning;
    };
    // each frame adds its 0.25 s to the fade before the powers are sent; at a full second
    // the next frame stops the burst
    const Step kSteps[] = {{0.45f, true}, {0.3f, true}, {0.15f, true}, {0.f, true}, {0.f, false}};
    int iFrame = 0;
    for (const Step& s : kSteps) {
        Frame(*car.pFx, 0.25f);
        ++iFrame;
        const HHParticleEffectInstance* p = car.pFx->GetEmitter(29);
        EXPECT_EQ(p != nullptr, s.bRunning) << "frame " << iFrame;
        // The last step expects no instance, so its power is not looked at.
        if (p) {
            EXPECT_NEAR(p->GetAttribute("Power"), s.fPower, 1e-5f) << "frame " << iFrame;
        }
    }
    EXPECT_FALSE(car.pFx->m_bDriftTurnLeft);
    EXPECT_FALSE(car.pFx->m_bDriftTurnEnding);
    for (int i = 27; i <= 31; ++i)
        EXPECT_EQ(car.pFx->GetEmitter(i), nullptr) << i;
}

// Slots are started directly through StartEmitter, without ground, inputs or a frame, so what runs
// depends on these calls alone.
TEST_F(QorVehicleSurfaceFxTest, StopAllEmittersKeepsWaterEngineAndCollisionSlots)
{
    FxCar car("Car");
    ASSERT_EQ(car.pFx->Start(Context()), 0);
    car.pFx->StartEmitter(4, {0.f, 0.f, 0.f}, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::TARMAC_SMOKE_ACCEL);
    car.pFx->StartEmitter(29, {0.f, 0.f, 0.f}, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DRIFT_TURN_SIDE_SMOKE);
    car.pFx->StartEmitter(33, {0.f, 0.f, 0.f}, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::MOTOR_SMOKE);
    // an invalid place or effect value starts nothing
    car.pFx->StartEmitter(5, {NAN, 0.f, 0.f}, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::TARMAC_SMOKE_ACCEL);
    car.pFx->StartEmitter(6, {0.f, 0.f, 0.f}, 0.f, 0.f, 0.f, 30);
    EXPECT_EQ(RunningSlots(*car.pFx), (std::set<int>{4, 29, 33}));
    // Set by hand to stand for a drift in progress. StopAllEmitters has to clear it along with the
    // slots, or the state would claim a burst whose emitters are gone.
    car.pFx->m_bDriftTurnRight = true;
    car.pFx->StopAllEmitters();
    EXPECT_EQ(RunningSlots(*car.pFx), (std::set<int>{33}));
    EXPECT_FALSE(car.pFx->m_bDriftTurnRight);
}

} // namespace
