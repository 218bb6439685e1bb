// The surface effects that do not come from the road, on a built car: the ford's splash and
// what the water does to the car, the smoke of a worn engine, and the sparks of impacts and
// scrapes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/PhysicActor.h"
#include "platform/render/ParticleEffects.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "support/ReplayManager.h"

namespace {

using Brenmor::GameServices::CollisionInfo;
using Brenmor::GameServices::ContactPoint;
using Brenmor::Graphics::HHParticleEffectInstance;
using Brenmor::Math::Vector3;
using Fx = QorVehicleSurfaceFx;

// Multiplying by it turns km/h into m/s and dividing turns m/s back into km/h: 100 km/h is about
// 27.8 m/s.
constexpr float kKmh = 1.f / 3.6f; // m/s per km/h

// Builds a whole car around the effects component, then lets each test write the component's
// inputs straight into its members and call one update method. The full per-frame path through
// Manage runs only in the replay and snapshot tests.
class QorVehicleSurfaceFxWaterTest : public ::testing::Test {
protected:
    QorVehicleSurfaceFxWaterTest() : m_car("WaterCar")
    {
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        Brenmor::Graphics::HHParticlesManager::ResetInstance();
        // The pool is a static instance that outlives a single test, so any old one goes first. It
        // has to be loaded before the effects component starts, further down.
        QorVehicleFxPool::DestroyInstance();
        EXPECT_EQ(QorVehicleFxPool::CreateInstance(), 0);
        EXPECT_EQ(QorVehicleFxPool::s_pInstance->LoadAll(), 0);
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pSnd = m_car.AddToCar<QorVehicleSnd>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        for (int i = 0; i < 4; ++i)
            m_apMarks[i] = m_car.AddToWheel<Va2SkidMarks>(i);
        m_pFx = m_car.AddToCar<Fx>();
        // gtest's fatal ASSERT macros return from the function and cannot be used in a
        // constructor, so a failed setup step is recorded here and the test body still runs.
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(Context()));
        EXPECT_EQ(0, m_pFx->PostObjectInit(desc));
        EXPECT_EQ(0, m_pFx->Start(Context()));
        m_pWall = Brenmor::GameServices::ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId("Wall"));
    }
    ~QorVehicleSurfaceFxWaterTest() override
    {
        // m_car is a member, so it is destroyed after this body has run, when the pool is already
        // gone.
        Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pWall);
        QorVehicleFxPool::DestroyInstance();
    }
    static Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    // An empty slot reads as -99, a value that no table here expects, so a missing emitter shows
    // up as a failed comparison instead of a null dereference.
    float Attribute(int iSlot, const char* pName) const
    {
        const HHParticleEffectInstance* p = m_pFx->GetEmitter(iSlot);
        return p ? p->GetAttribute(pName) : -99.f;
    }
    // A contact with the wall at a point of the car's frame.
    void Touch(int iKind, uint32_t uFlags, const Vector3& local = {0.5f, -1.f, 0.1f},
               Brenmor::GameServices::Actor* pOther = nullptr)
    {
        // The point is given in the car's frame, where forward is -Y, and is moved into the world
        // because the contact carries a world position. The default point lies in the front half
        // of the car.
        m_contact.position = m_car.m_pCar->GetWorldTransform().TransformPoint(local);
        CollisionInfo info;
        // Without an explicit other actor the contact is with the wall.
        info.pOtherActor = pOther ? pOther : m_pWall;
        // The collision info only points at the contact, so the contact is a fixture member and
        // stays valid after this call returns.
        info.pContacts = &m_contact;
        info.uContactCount = 1;
        info.iKind = iKind;
        info.uFlags = uFlags;
        m_pFx->OnCollisionGameplay(info);
    }

    // The component pointers below come from this car and the fixture never deletes them; the wall
    // is the one object it hands back itself.
    Va2Test::BuiltCar m_car;
    QorVehicleSnd* m_pSnd = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    Va2SkidMarks* m_apMarks[4] = {};
    Fx* m_pFx = nullptr;
    Brenmor::GameServices::Actor* m_pWall = nullptr;
    ContactPoint m_contact;
};

TEST_F(QorVehicleSurfaceFxWaterTest, TheFordStartsTheSplashOnceKeepsItAndStopsItOnLeaving)
{
    struct Frame {
        bool bInWater;
        bool bSplash; // slot 32 runs after the frame
    };
    // The checks in the loop name frames 1 to 4 by index, so a row added or moved here means
    // changing those numbers too. Frame 4 leaves the water, frame 5 stays dry and frame 6 goes
    // back in.
    const Frame kFrames[] = {{false, false}, {true, true}, {true, true}, {true, true}, {false, false}, {false, false},
                             {true, true}};
    const HHParticleEffectInstance* pFirst = nullptr;
    int iFrame = 0;
    for (const Frame& f : kFrames) {
        SCOPED_TRACE("frame " + std::to_string(iFrame));
        m_pVehicle->m_bInWater = f.bInWater;
        m_pFx->UpdateWaterCrossing(Context());
        const HHParticleEffectInstance* pSplash = m_pFx->GetEmitter(Fx::kSlotWater);
        EXPECT_EQ(pSplash != nullptr, f.bSplash);
        // Frame 6 is left out on purpose: after the car has left the water, a new splash need not
        // be the instance of the first one.
        if (pSplash && iFrame >= 2 && iFrame <= 3) {
            EXPECT_EQ(pSplash, pFirst) << "staying in the water keeps the same splash";
        }
        // Stored after the comparison above, so frames 2 and 3 are checked against the instance
        // that frame 1 started.
        if (iFrame == 1)
            pFirst = pSplash;
        // The slot is already empty on this frame, so the stopped instance can only be reached
        // through the pointer kept from frame 1.
        if (iFrame == 4) {
            ASSERT_NE(pFirst, nullptr);
            EXPECT_FALSE(pFirst->Running()) << "leaving the water stopped the splash";
        }
        // The flag has to reach the sound, the car's physics and the four skid marks in the same
        // frame, on leaving as well as on entering. m_bWasInWater ends equal to this frame's flag,
        // ready for the next frame to compare with.
        EXPECT_EQ(m_pSnd->m_bInWater, f.bInWater);
        EXPECT_EQ(m_car.m_pSDK->m_bAquaplaning, f.bInWater);
        EXPECT_EQ(m_pVehicle->m_bWasInWater, f.bInWater);
        for (const Va2SkidMarks* pMarks : m_apMarks)
            EXPECT_EQ(pMarks->m_bSuppressed, f.bInWater) << "no skid mark under water";
        ++iFrame;
    }
    EXPECT_TRUE(m_pFx->GetEmitter(Fx::kSlotWater)->Running()) << "going back in starts a splash again";
}

// There are two rules. Going straight, both sides get speed / 50, at most 1.25. In a slide the
// speed no longer counts: one side gets twice the slip, at most 1.25, and the other the slip
// itself, at most 0.75.
TEST_F(QorVehicleSurfaceFxWaterTest, TheSplashPowersFollowTheSpeedAndTheSlide)
{
    struct Case {
        const char* pName;
        float fSpeed;        // km/h
        float fAverageSlip;
        Vector3 velocity;    // direction; forward is (0, -1, 0)
        bool bAllDown;
        float fLeft, fRight, fSpeedSimulation;
    };
    const Vector3 kAhead{0.f, -1.f, 0.f};
    // With forward (0, -1, 0) the cross is (-1)(-0.6) - (-0.8)(0) = 0.6, positive, which gives the
    // left side the larger power. The mirrored velocity below gives -0.6 and the right side gets
    // it.
    const Vector3 kSlidingRight{-0.6f, -0.8f, 0.f}; // cross = F.y V.x - V.y F.x > 0
    const Vector3 kSlidingLeft{0.6f, -0.8f, 0.f};
    // SpeedSimulation is speed / 10 held between 1 and 10, so standing still gives 1 and 200 km/h
    // gives 10. For the hard slide, slip 1 would give 2 and 1, which the caps bring down to 1.25
    // and 0.75. Slip counts as a slide from 0.4 on, that value included.
    const Case kCases[] = {
        {"standing", 0.f, 0.f, kAhead, true, 0.f, 0.f, 1.f},
        {"standing, sliding", 0.f, 0.5f, kSlidingRight, true, 1.f, 0.5f, 1.f},
        {"30 km/h straight", 30.f, 0.f, kAhead, true, 0.6f, 0.6f, 3.f},
        {"80 km/h straight: capped", 80.f, 0.f, kAhead, true, 1.25f, 1.25f, 8.f},
        {"200 km/h", 200.f, 0.f, kAhead, true, 1.25f, 1.25f, 10.f},
        {"sliding right", 30.f, 0.5f, kSlidingRight, true, 1.f, 0.5f, 3.f},
        {"sliding left", 30.f, 0.5f, kSlidingLeft, true, 0.5f, 1.f, 3.f},
        {"sliding hard: capped", 30.f, 1.f, kSlidingLeft, true, 0.75f, 1.25f, 3.f},
        {"slip too small", 30.f, 0.3f, kSlidingLeft, true, 0.6f, 0.6f, 3.f},
        {"slip exactly 0.4 slides", 30.f, 0.4f, kSlidingLeft, true, 0.4f, 0.8f, 3.f},
        {"slip just under 0.4", 30.f, 0.39f, kSlidingLeft, true, 0.6f, 0.6f, 3.f},
        {"a wheel in the air", 30.f, 0.5f, kSlidingLeft, false, 0.6f, 0.6f, 3.f},
    };
    // The powers are attributes of a running splash, so one is started before the table. It serves
    // all the rows, and each row has to overwrite what the last one left.
    m_pVehicle->m_bInWater = true;
    m_pFx->UpdateWaterCrossing(Context());
    ASSERT_NE(m_pFx->GetEmitter(Fx::kSlotWater), nullptr);
    for (const Case& c : kCases) {
        m_pFx->m_fSpeedKmh = c.fSpeed;
        m_pFx->m_fAverageLateralSlip = c.fAverageSlip;
        m_pFx->m_vVelocityDir = c.velocity;
        m_pFx->m_vForwardDir = kAhead;
        // One lifted wheel is enough to fall back to the straight rule: slip 0.5 then gives 0.6 on
        // both sides, from 30 / 50, instead of 0.5 and 1. All four flags are written for each row,
        // so no wheel stays up from the row before.
        for (int i = 0; i < 4; ++i)
            m_car.m_apWheels[i]->m_stepResults.isInAir = !c.bAllDown && i == 3;
        m_pFx->UpdateWaterSplash();
        EXPECT_NEAR(Attribute(Fx::kSlotWater, "LeftPower"), c.fLeft, 1e-5f) << c.pName;
        EXPECT_NEAR(Attribute(Fx::kSlotWater, "RightPower"), c.fRight, 1e-5f) << c.pName;
        EXPECT_NEAR(Attribute(Fx::kSlotWater, "SpeedSimulation"), c.fSpeedSimulation, 1e-5f) << c.pName;
    }
}

// Both effects grow with speed. At top speed the water takes off 0.5 of the dirt ratio per second,
// so a 0.1 s frame turns 0.5 into 0.45; a ratio of 0.01 would fall to -0.04 and is held at 0.
TEST_F(QorVehicleSurfaceFxWaterTest, TheWaterSlowsTheCarAndWashesItInProportionToItsSpeed)
{
    struct Case {
        const char* pName;
        float fSpeedKmh;
        float fDirt;
        float fDirtAfter; // one frame of 0.1 s
    };
    const float fTop = m_pVehicle->GetTopSpeedKmh();
    // Keeps the 100 km/h row below top speed, so that it tests a partial wash and not the full
    // rate.
    ASSERT_GT(fTop, 100.f);
    const Case kCases[] = {
        {"standing", 0.f, 0.5f, 0.5f},
        {"at 100 km/h", 100.f, 0.5f, 0.5f - 0.1f * 0.5f * 100.f / fTop},
        {"at top speed", fTop, 0.5f, 0.45f},
        {"clean stays clean", fTop, 0.01f, 0.f},
    };
    for (const Case& c : kCases) {
        m_car.m_pSDK->ResetDynamics();
        m_car.Chassis()->SetLinearVelocity({0.f, -c.fSpeedKmh * kKmh, 0.f}); // forward is -Y
        m_pVehicle->m_fDirtRatio = c.fDirt;
        m_pVehicle->m_bInWater = true;
        // Sets the 0.1 s frame length on which the dirt figures in the table depend.
        Context().BeginFrame(0.1f);
        m_pFx->UpdateWaterCrossing(Context());
        EXPECT_NEAR(m_pVehicle->m_fDirtRatio, c.fDirtAfter, 1e-5f) << c.pName;
        // the water takes s / 500 m/s off the car's speed, s its speed in km/h
        const float fAfter = -m_car.Chassis()->GetLinearVelocity().y / kKmh;
        // At 100 km/h the loss is 100 / 500 = 0.2 m/s, which is 0.72 km/h, leaving 99.28. The
        // tolerance of 0.01 km/h is small beside that loss.
        EXPECT_NEAR(fAfter, c.fSpeedKmh - c.fSpeedKmh / 500.f / kKmh, 1e-2f) << c.pName;
    }
}

// The wear level picks the grey, the amount and the base alpha of 0.25, 0.5 or 0.75. Speed only
// fades the alpha, by 1 - speed / 40: level 3 at 20 km/h gives 0.75 * 0.5 = 0.375.
TEST_F(QorVehicleSurfaceFxWaterTest, AWornEngineSmokesBelow40KmhByItsWearLevel)
{
    struct Case {
        int iLevel;
        float fSpeed;
        bool bRunning;
        float fColor, fAlpha, fAmount;
    };
    // From 40 km/h on the alpha stays at 0 and does not go negative, but the emitter keeps
    // running. The last row drops to level 0 right after a running one, so it also checks that the
    // smoke is stopped.
    const Case kCases[] = {
        {0, 0.f, false, 0.f, 0.f, 0.f},     {1, 0.f, true, 0.8f, 0.25f, 0.3f}, {2, 0.f, true, 0.2f, 0.5f, 0.5f},
        {3, 0.f, true, 0.f, 0.75f, 1.f},    {3, 20.f, true, 0.f, 0.375f, 1.f}, {3, 40.f, true, 0.f, 0.f, 1.f},
        {2, 120.f, true, 0.2f, 0.f, 0.5f},  {0, 20.f, false, 0.f, 0.f, 0.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("level " + std::to_string(c.iLevel) + " at " + std::to_string(c.fSpeed) + " km/h");
        m_pFx->m_iEngineWearLevel = c.iLevel;
        m_pFx->m_fSpeedKmh = c.fSpeed;
        m_pFx->UpdateEngineSmoke();
        const HHParticleEffectInstance* p = m_pFx->GetEmitter(Fx::kSlotEngineSmoke);
        // Fatal, because the lines below read the emitter through this pointer.
        ASSERT_EQ(p != nullptr, c.bRunning);
        if (!p)
            continue;
        const Brenmor::Math::Vector4 color = p->GetAttributeVector("CustomColor");
        EXPECT_NEAR(color.x, c.fColor, 1e-5f);
        EXPECT_NEAR(color.z, c.fColor, 1e-5f);
        EXPECT_NEAR(color.w, c.fAlpha, 1e-5f);
        EXPECT_NEAR(p->GetAttribute("AmountOfParticles"), c.fAmount, 1e-5f);
        // in the engine bay: between the front wheels, 0.6 m further forward, 0.3 m up
        const Vector3 at = p->GetStartMatrix().translation;
        EXPECT_NEAR(at.x, 0.f, 1e-4f);
        // The front wheels sit at y = -1.3 and forward is -Y, so 0.6 m further forward is -1.9.
        EXPECT_NEAR(at.y, -1.3f - 0.6f, 1e-4f);
        EXPECT_NEAR(at.z, Va2Test::BuiltCar::kWheelZ + 0.3f, 1e-4f);
    }
}

// The engine part's used share of its life sets the wear level: each quarter passed is one
// level more, and a share exactly on a quarter still counts as the level below.
TEST(QorVehicleSurfaceFxEngineWear, EachQuarterOfTheEnginesLifeUsedIsOneLevelOfSmoke)
{
    // The level comes from a static function of the used share alone, so this test needs neither a
    // car nor the fixture.
    struct Case {
        float fUsed;
        int iLevel;
    };
    // The rows sit on each quarter and just above it: 0.25 is still level 0, 0.2501 is level 1.
    // Shares outside 0 to 1 are held to the end levels, so 1.5 gives 3 and -0.1 gives 0.
    const Case kCases[] = {
        {0.f, 0},     {0.25f, 0}, {0.2501f, 1}, {0.5f, 1},  {0.5001f, 2},
        {0.75f, 2},   {0.7501f, 3}, {1.f, 3},     {1.5f, 3}, {-0.1f, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QorVehicleSurfaceFx::EngineWearLevel(c.fUsed), c.iLevel) << c.fUsed;
}

// The flags choose the material: 0x40 is rock, 0x80 wood and 0x100 metal. With both wood and rock
// set, as in 0xC0, wood is taken, and a flag that matches none of them starts no emitter at all.
TEST_F(QorVehicleSurfaceFxWaterTest, ImpactsAndScrapesShowTheMaterialTheyHit)
{
    struct Case {
        const char* pName;
        int iKind;        // CollisionInfo kind
        uint32_t uFlags;  // the other object's material
        float fSpeed;     // km/h
        int iSlot;        // -1: nothing starts
        float fPower, fWood, fRock, fMetal;
    };
    // The material's share is speed / 50, at most 1, and 0 up to and including 5 km/h: 8 km/h
    // gives 0.16 and 60 gives 1. A scrape's power follows the same slope but is 0 below 10 km/h,
    // so at 9.9 the power is 0 while the share is already 0.198. An impact's power is 0.5 at 1
    // km/h and already 1 at 5.
    const Case kCases[] = {
        {"scrape along metal at 60", CollisionInfo::kSustained, 0x100, 60.f, Fx::kSlotScrape, 1.f, 0.f, 0.f, 1.f},
        {"scrape along metal at 8", CollisionInfo::kSustained, 0x100, 8.f, Fx::kSlotScrape, 0.f, 0.f, 0.f, 0.16f},
        {"scrape along rock at 30", CollisionInfo::kSustained, 0x40, 30.f, Fx::kSlotScrape, 0.6f, 0.f, 0.6f, 0.f},
        {"impact on wood at 1", CollisionInfo::kImpact, 0x80, 1.f, Fx::kSlotImpact, 0.5f, 0.f, 0.f, 0.f},
        {"impact on wood at 40", CollisionInfo::kImpact, 0x80, 40.f, Fx::kSlotImpact, 1.f, 0.8f, 0.f, 0.f},
        {"wood wins over rock", CollisionInfo::kImpact, 0xC0, 40.f, Fx::kSlotImpact, 1.f, 0.8f, 0.f, 0.f},
        {"an unknown material", CollisionInfo::kImpact, 0x4, 40.f, -1, 0.f, 0.f, 0.f, 0.f},
        // the scrape's power starts at 10 km/h, the material's share above 5 km/h
        {"scrape along metal at exactly 10", CollisionInfo::kSustained, 0x100, 10.f, Fx::kSlotScrape, 0.2f, 0.f, 0.f,
         0.2f},
        {"scrape along metal just under 10", CollisionInfo::kSustained, 0x100, 9.9f, Fx::kSlotScrape, 0.f, 0.f, 0.f,
         0.198f},
        {"impact on rock at exactly 5", CollisionInfo::kImpact, 0x40, 5.f, Fx::kSlotImpact, 1.f, 0.f, 0.f, 0.f},
        {"impact on rock just over 5", CollisionInfo::kImpact, 0x40, 5.1f, Fx::kSlotImpact, 1.f, 0.f, 0.102f, 0.f},
    };
    for (const Case& c : kCases) {
        m_pFx->StopEmitter(Fx::kSlotScrape);
        // This only empties the slot; the burst itself plays on and keeps its pool instance. The
        // clock step after it frees that instance, without which the next impact row would find
        // none.
        m_pFx->m_apEmitters[Fx::kSlotImpact] = nullptr;
        Brenmor::Core::AdvanceClock(1.5f); // the last impact burst has played out
        m_pFx->m_fSpeedKmh = c.fSpeed;
        // Direction is expected to be this speed with its sign turned, so 3 here gives -3 in each
        // row that starts an emitter.
        m_pFx->m_afWheelGroundSpeed[Fx::FL] = 3.f;
        Touch(c.iKind, c.uFlags);
        const bool bScrape = m_pFx->GetEmitter(Fx::kSlotScrape) != nullptr;
        const bool bImpact = m_pFx->GetEmitter(Fx::kSlotImpact) != nullptr;
        EXPECT_EQ(bScrape, c.iSlot == Fx::kSlotScrape) << c.pName;
        EXPECT_EQ(bImpact, c.iSlot == Fx::kSlotImpact) << c.pName;
        // With no emitter started there are no attributes to compare.
        if (c.iSlot < 0)
            continue;
        EXPECT_NEAR(Attribute(c.iSlot, "Power"), c.fPower, 1e-5f) << c.pName;
        EXPECT_NEAR(Attribute(c.iSlot, "IsWood"), c.fWood, 1e-5f) << c.pName;
        EXPECT_NEAR(Attribute(c.iSlot, "IsRock"), c.fRock, 1e-5f) << c.pName;
        EXPECT_NEAR(Attribute(c.iSlot, "IsMetal"), c.fMetal, 1e-5f) << c.pName;
        EXPECT_NEAR(Attribute(c.iSlot, "Direction"), -3.f, 1e-5f) << c.pName;
    }
    // the car's own body and a contact without a point raise nothing
    m_pFx->m_apEmitters[Fx::kSlotImpact] = nullptr;
    Touch(CollisionInfo::kImpact, 0x100, {0.5f, -1.f, 0.1f}, m_car.m_pCar);
    EXPECT_EQ(m_pFx->GetEmitter(Fx::kSlotImpact), nullptr);
}

// A burst lasts longer than 0.5 s and is over by 1.1 s. The contacts are placed at the front (y =
// -2) and at the rear (y = 2), so the start position tells which impact an instance was started
// for.
TEST_F(QorVehicleSurfaceFxWaterTest, AnImpactBurstPlaysOutAndFreesItsInstanceForTheNextImpact)
{
    m_pFx->m_fSpeedKmh = 50.f;
    Touch(CollisionInfo::kImpact, 0x100, {0.5f, -2.f, 0.1f});
    HHParticleEffectInstance* pFirst = m_pFx->GetEmitter(Fx::kSlotImpact);
    ASSERT_NE(pFirst, nullptr);
    // a second impact while the first burst plays: the pool's one instance is taken, the
    // slot is left empty and the first burst plays on
    Brenmor::Core::AdvanceClock(0.5f);
    Touch(CollisionInfo::kImpact, 0x100, {-0.5f, 2.f, 0.1f});
    EXPECT_EQ(m_pFx->GetEmitter(Fx::kSlotImpact), nullptr);
    EXPECT_TRUE(pFirst->Running());
    // once it has played out, the next impact takes it again at its own place in the car
    Brenmor::Core::AdvanceClock(0.6f);
    // 0.5 s and 0.6 s of clock have passed since the first contact, 1.1 s in all.
    EXPECT_FALSE(pFirst->Running());
    Touch(CollisionInfo::kImpact, 0x100, {-0.5f, 2.f, 0.1f});
    HHParticleEffectInstance* pSecond = m_pFx->GetEmitter(Fx::kSlotImpact);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_TRUE(pSecond->Running());
    EXPECT_NEAR(pSecond->GetStartMatrix().translation.y, 2.f, 1e-4f);
    // a contact above the body's half height (0.3 m of its 0.6 m) comes down by half
    Brenmor::Core::AdvanceClock(1.1f);
    // The point's height of 0.5 is above the 0.3 limit, so the effect starts at 0.25. The clock
    // was moved on first because this impact needs the same single instance.
    Touch(CollisionInfo::kImpact, 0x100, {0.f, 0.f, 0.5f});
    ASSERT_NE(m_pFx->GetEmitter(Fx::kSlotImpact), nullptr);
    EXPECT_NEAR(m_pFx->GetEmitter(Fx::kSlotImpact)->GetStartMatrix().translation.z, 0.25f, 1e-4f);
}

TEST_F(QorVehicleSurfaceFxWaterTest, TheScrapeSoundOutlivesTheLastScrapingContactBy015s)
{
    // The sound is timed by the global clock, not by the frame's own time, so the test moves that
    // clock and never begins a frame.
    Brenmor::Core::Clock* pClock = Brenmor::Core::GetClock();
    m_pFx->m_fSpeedKmh = 40.f;
    struct Step {
        float fAdvance; // s of the clock before the frame
        bool bScrape;   // a scraping contact this frame
        bool bSparks, bSound;
    };
    // the sound's time counts from the contact that raised it: later contacts keep it
    const Step kSteps[] = {{0.f, true, true, true},     {0.05f, true, true, true},  {0.05f, false, false, true},
                           {0.1f, false, false, false}, {0.5f, true, true, true},   {0.14f, false, false, true},
                           {0.02f, false, false, false}};
    int i = 0;
    for (const Step& s : kSteps) {
        pClock->Advance(s.fAdvance);
        if (s.bScrape)
            Touch(CollisionInfo::kSustained, 0x40);
        // Closes the frame, so it has to come after the frame's contacts: it ends the sparks if
        // none came in, and the sound once its time is up.
        m_pFx->EndScrapeFrame();
        EXPECT_EQ(m_pFx->m_bScrapeLastFrame, s.bScrape) << i;
        EXPECT_EQ(m_pFx->GetEmitter(Fx::kSlotScrape) != nullptr, s.bSparks) << i;
        EXPECT_EQ(m_pSnd->m_bScraping, s.bSound) << i;
        ++i;
    }
}

// A drive recorded live and played back: the replayed inputs are the live ones (to a half's
// precision, the flags exactly) and the same slots run in every frame.
TEST_F(QorVehicleSurfaceFxWaterTest, AReplayedDriveRaisesTheEffectsOfTheLiveOne)
{
    Brenmor::StrongPtr<QorReplayManager> pReplay = TestSupport::CreateReplayManager();
    ASSERT_TRUE(pReplay);
    ASSERT_EQ(0, m_pFx->Start()); // registers now that a replay manager exists
    pReplay->AllocateRecordingMemory();
    // What one live frame used, kept at full float precision, so the replayed values can be
    // compared with more than what was recorded.
    struct Live {
        float fTime;
        float fSpeed, fRim, fLateral, fReserved;
        bool bBraking, bOnGround;
        int iWear;
        std::vector<int> slots;
    };
    // Collects the occupied slots in rising order, so that two frames can be compared as plain
    // vectors.
    auto running = [&] {
        std::vector<int> slots;
        for (int i = 0; i < Fx::kEmitterCount; ++i)
            if (m_pFx->GetEmitter(i))
                slots.push_back(i);
        return slots;
    };
    std::vector<Live> live;
    m_car.Launch(15.f);
    pReplay->SetState(QorReplayManager::STATE_RECORD);
    for (int iFrame = 0; iFrame < 90; ++iFrame) {
        const float fTime = static_cast<float>(iFrame) * 1000.f / 60.f;
        m_car.Run(2, iFrame < 50 ? 1.f : 0.f, iFrame < 50 ? 0.f : 1.f, 0.f, iFrame < 30 ? 0.f : 0.4f);
        // In water for the 20 frames from 20 to 39. The replay loop sets this flag again by hand
        // with the same frame numbers, so both conditions have to change together.
        m_pVehicle->m_bInWater = iFrame >= 20 && iFrame < 40;
        m_pFx->m_fReservedValue = 0.01f * static_cast<float>(iFrame - 45); // as the body tilt writes it
        m_pFx->m_iEngineWearLevel = iFrame < 60 ? 0 : 3;                  // as the wear manager would say
        Context().BeginFrame(1.f / 60.f);
        // Manage comes before RecordFrame, so the recording and the live copy below both hold the
        // inputs that this frame's effects were made from.
        m_pFx->Manage(Context());
        m_pFx->RecordFrame(fTime);
        live.push_back({fTime, m_pFx->m_fSpeedKmh, m_pFx->m_afWheelGroundSpeed[Fx::RL], m_pFx->m_afLateralSlip[0],
                        m_pFx->m_fReservedValue, m_pFx->m_bBraking, m_pFx->m_bAnyWheelOnGround,
                        m_pFx->m_iEngineWearLevel, running()});
    }
    const float fLength = live.back().fTime;
    pReplay->SetState(QorReplayManager::STATE_REPLAY);
    // The live drive ends with the engine smoke on. Resetting here makes sure that whatever runs
    // in the loop below was started by replayed inputs; the wheels and the emitter layout are then
    // set up again by hand.
    m_pFx->ResetState();
    ASSERT_EQ(0, m_pFx->FindWheels());
    m_pFx->ComputeEmitterLayout();
    int iSplashFrames = 0, iSmokeFrames = 0;
    for (size_t iFrame = 0; iFrame < live.size(); ++iFrame) {
        const Live& l = live[iFrame];
        SCOPED_TRACE("frame " + std::to_string(iFrame));
        m_pVehicle->m_bInWater = iFrame >= 20 && iFrame < 40; // the replayed car crosses the same water
        m_pFx->m_fSpeedKmh = -1.f; // whatever the replay does not put back shows
        // The inputs are put back before Manage uses them. The end time passed is 1 ms past the
        // last frame, because a time equal to the end counts as the end of the recording, as the
        // call after the loop shows.
        m_pFx->ReplayFrame(l.fTime, fLength + 1.f);
        Context().BeginFrame(1.f / 60.f);
        // The car is not driven in this loop, so inputs refreshed from it here would not match the
        // live ones.
        m_pFx->Manage(Context());
        // A half keeps 11 significant bits, a relative error of about 0.0005, so 0.001 leaves room
        // for it. The fixed 0.001 covers values near zero, where a relative limit alone would be
        // too tight.
        auto near = [](float a, float b) { return std::fabs(a - b) <= std::fabs(b) * 1e-3f + 1e-3f; };
        EXPECT_PRED2(near, m_pFx->m_fSpeedKmh, l.fSpeed);
        EXPECT_PRED2(near, m_pFx->m_afWheelGroundSpeed[Fx::RL], l.fRim);
        EXPECT_PRED2(near, m_pFx->m_afLateralSlip[0], l.fLateral);
        EXPECT_PRED2(near, m_pFx->m_fReservedValue, l.fReserved);
        EXPECT_EQ(m_pFx->m_bBraking, l.bBraking);
        EXPECT_EQ(m_pFx->m_bAnyWheelOnGround, l.bOnGround);
        EXPECT_EQ(m_pFx->m_iEngineWearLevel, l.iWear);
        EXPECT_EQ(running(), l.slots);
        iSplashFrames += m_pFx->GetEmitter(Fx::kSlotWater) ? 1 : 0;
        iSmokeFrames += m_pFx->GetEmitter(Fx::kSlotEngineSmoke) ? 1 : 0;
    }
    // Comparing slot lists would also pass if neither run had raised anything; these counts prove
    // that the splash ran in frames 20 to 39 and the smoke in frames 60 to 89.
    EXPECT_EQ(iSplashFrames, 20);
    EXPECT_EQ(iSmokeFrames, 30);
    // the end of the recording stops the road effects; water, engine and collisions play out
    m_pFx->ReplayFrame(fLength + 1.f, fLength + 1.f);
    // The road effects fill the slots below kSlotWater, which is why the loop stops there.
    for (int i = 0; i < Fx::kSlotWater; ++i)
        EXPECT_EQ(m_pFx->GetEmitter(i), nullptr) << i;
    EXPECT_NE(m_pFx->GetEmitter(Fx::kSlotEngineSmoke), nullptr);
    pReplay->SetState(QorReplayManager::STATE_IDLE);
}

// A snapshot written from a car and read back into it: the read resets the effects and lays
// them out again, keeps the file's inputs every frame, even in the editor, and a file it
// cannot use leaves the effects reset and live.
TEST_F(QorVehicleSurfaceFxWaterTest, ASnapshotReadBackKeepsItsInputsAndABadOneLeavesTheEffectsReset)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "qor_fx_snapshot_car";
    // The folder has a fixed name, so files left by a run that was cut short are cleared before it
    // is used.
    fs::remove_all(root);
    fs::create_directories(root);
    Brenmor::Core::FileSystemController::GetInstance()->Mount("COMMON:/", root.string());
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before anything reads it.
    std::ofstream(root / "Damaged.BIN") << std::string(100, 'z');

    // 33.5 and 9.25 are exact in binary, which lets the checks below compare floats for equality.
    m_pFx->m_fSpeedKmh = 33.5f;
    m_pFx->m_afWheelGroundSpeed[Fx::RR] = 9.25f;
    m_pFx->m_bBraking = true;
    // false writes the snapshot and true reads it. The wear level has not been raised yet, so a
    // good read gives level 0 just as a reset does.
    ASSERT_EQ(0, m_pFx->SerializeSnapshot(false, "COMMON:/Snaps/One.BIN"));
    struct Case {
        const char* pFile;
        bool bRead;
    };
    // Good and bad files alternate: the third row shows that a failed read does not spoil the next
    // one, and the fourth that a missing file ends the snapshot mode the third had turned on.
    const Case kCases[] = {{"COMMON:/Snaps/One.BIN", true}, {"COMMON:/Damaged.BIN", false},
                           {"COMMON:/Snaps/One.BIN", true}, {"COMMON:/Snaps/Missing.BIN", false}};
    for (const Case& c : kCases) {
        // 80 is neither the file's 33.5 nor the reset's 0, so a read that left the speed alone
        // would be caught in both cases. The wear level is raised to start the smoke, which gives
        // the reset something to stop.
        m_pFx->m_fSpeedKmh = 80.f;
        m_pFx->m_bBraking = false;
        m_pFx->m_iEngineWearLevel = 2;
        m_pFx->m_iEngineWearLevel = 2;
        m_pFx->UpdateEngineSmoke();
        ASSERT_NE(m_pFx->GetEmitter(Fx::kSlotEngineSmoke), nullptr);
        int iStatus = 0;
        {
            Brenmor::Core::LogCapture quiet;
            iStatus = m_pFx->SerializeSnapshot(true, c.pFile);
        }
        EXPECT_EQ(iStatus == 0, c.bRead) << c.pFile;
        EXPECT_EQ(m_pFx->m_bSnapshotMode, c.bRead) << c.pFile;
        EXPECT_EQ(m_pFx->m_fSpeedKmh, c.bRead ? 33.5f : 0.f) << c.pFile;
        EXPECT_EQ(m_pFx->m_afWheelGroundSpeed[Fx::RR], c.bRead ? 9.25f : 0.f) << c.pFile;
        EXPECT_EQ(m_pFx->m_bBraking, c.bRead) << c.pFile;
        EXPECT_EQ(m_pFx->m_iEngineWearLevel, 0) << c.pFile;
        EXPECT_EQ(m_pFx->GetEmitter(Fx::kSlotEngineSmoke), nullptr) << "the reset stopped the smoke: " << c.pFile;
        EXPECT_TRUE(m_pFx->IsLaidOut()) << c.pFile;
    }
    // The last row of the table failed and left snapshot mode off, so the good file is read once
    // more.
    ASSERT_EQ(0, m_pFx->SerializeSnapshot(true, "COMMON:/Snaps/One.BIN"));
    QorTest::EditModeScope::Set(true);
    Context().BeginFrame(1.f / 60.f);
    m_pFx->Manage(Context());
    // Edit mode is shared state, so it is switched back before the check below and does not carry
    // over into later tests.
    QorTest::EditModeScope::Set(false);
    EXPECT_EQ(m_pFx->m_fSpeedKmh, 33.5f) << "not refreshed from the car";
    // The file system, and the mount with it, is reset before the folder it points to is deleted.
    Brenmor::Core::FileSystemController::ResetInstance();
    fs::remove_all(root);
}

} // namespace
