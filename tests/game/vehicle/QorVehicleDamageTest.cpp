// The game car's dirt and damage and its reactions to contacts, on a car built on the test
// stage: the drive's ground state is set by hand so each rule sees exactly its case.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorCollisionSpinLimiter.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/audio/AudioDriver.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTrigger.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/render/ParticleEffects.h"
#include "platform/world/GenericInstanceSpawner.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::Audio::AudioDriver;
using Brenmor::GameServices::CollisionInfo;
using Brenmor::GameServices::ContactPoint;
using Brenmor::Math::Vector3;

constexpr float kKmh = 1.f / 3.6f; // m/s per km/h

// Fixture for rules that run without stepping the physics scene. The helpers write the drive's
// state or a made-up contact straight into the car, a test calls one update by hand, and the
// results are read back from the ratios, the audio driver's call log and the running effects.
// State carries over between the cases of one test, so a loop has to reset what its previous round
// changed.
class QorVehicleDamageTest : public ::testing::Test {
protected:
    // The audio driver and the particle manager are reset before the components are added, so a
    // test starts with a fresh call log. Setup steps use EXPECT because gtest's ASSERT macros
    // return from the function and can't be used in a constructor. A failed step is therefore
    // recorded, but the test body still runs.
    QorVehicleDamageTest() : m_car("DamageCar")
    {
        AudioDriver::ResetInstance(true);
        Brenmor::Graphics::HHParticlesManager::ResetInstance();
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pSnd = m_car.AddToCar<QorVehicleSnd>();
        m_pSnd->ResolveEvents(); // as once the car's bank has loaded
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(Context()));
        m_pWall = Brenmor::GameServices::ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId("Wall"));
    }
    // The replay test points the singleton at a manager on its own stack, which is gone by the
    // time this runs, so the pointer is cleared before a later test can read it. The effect pool
    // is destroyed here even for tests that did not create one. The wall is held by a raw pointer
    // and goes back to the factory that made it.
    ~QorVehicleDamageTest() override
    {
        QorReplayManager::s_pSingletonInstance = nullptr;
        QorVehicleFxPool::DestroyInstance();
        Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pWall);
    }

    static Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    static AudioDriver& Audio() { return *AudioDriver::GetInstance(); }

    // The drive as the last step left it: ground bits, each wheel's contact and slip, rims
    // and chassis moving forward.
    void SetGround(uint32_t uMask, bool bGrounded, float fCarSpeed, float fRimSpeed, float fSlip = 0.f)
    {
        m_car.m_pSDK->m_groundContact.uMaterialMask = uMask;
        for (int i = 0; i < 4; ++i) {
            m_car.m_apWheels[i]->m_stepResults.isInAir = !bGrounded;
            m_car.m_apWheels[i]->m_stepResults.lateralSlip = fSlip;
            // The wheel data takes an angular speed, so the rim speed in m/s is divided by the
            // wheel radius. Rim and car speed are separate arguments, which lets a case spin the
            // wheels of a standing car.
            m_car.Vehicle()->mWheelsDynData.setWheelRotationSpeed(i, fRimSpeed / Va2Test::BuiltCar::kWheelRadius);
        }
        // The car's forward axis is -Y, so a speed of 25 becomes a velocity of -25 along Y.
        m_car.Chassis()->SetLinearVelocity({0.f, -fCarSpeed, 0.f});
    }
    // A hit on the wall that took fImpact m/s out of the car along the normal.
    void Hit(int iKind, float fImpact, bool bDynamic = false, float fMass = 0.f, uint32_t uFlags = 0,
             Brenmor::GameServices::Actor* pOther = nullptr)
    {
        // The contact is a member because CollisionInfo takes a pointer to it. Its normal points
        // along +Y, against the car's forward direction, as from an obstacle ahead.
        m_contact.position = {1.f, 2.f, 0.5f};
        m_contact.normal = {0.f, 1.f, 0.f};
        CollisionInfo info;
        // A null pOther means the wall here, so this helper can't produce a contact with nothing
        // on the other side; a test that needs one fills in its own CollisionInfo.
        info.pOtherActor = pOther ? pOther : m_pWall;
        info.pPhysicActor = m_car.Chassis();
        info.pContacts = &m_contact;
        info.uContactCount = 1;
        // Impulse is mass times change of speed, so scaling by the car's mass lets the cases be
        // written in m/s: a 5 m/s hit carries 5 * kMass.
        info.fTotalImpulse = fImpact * Va2Test::BuiltCar::kMass;
        info.iKind = iKind;
        info.bOtherIsDynamic = bDynamic;
        info.fOtherMass = fMass;
        info.uFlags = uFlags;
        m_pVehicle->OnCollisionGameplay(info);
    }
    // The value of the latest parameter of that name the car sent to an instance.
    static float LastParameter(const char* pName)
    {
        // The loop runs through the whole log without stopping, so a later call overwrites an
        // earlier one. The result stays at -1 if the parameter was not sent, which tests use to
        // tell silence from a real value. Clear the calls first, or a value from an earlier case
        // is returned.
        float fValue = -1.f;
        for (const Brenmor::Audio::AudioCall& call : Audio().GetCalls())
            if (call.sOperation == "ControlInstance" && call.iCode == Brenmor::Audio::AUDIO_CMD_SET_PARAMETER &&
                call.sText == pName)
                fValue = call.fValue;
        return fValue;
    }
    static std::string LastStarted()
    {
        const std::vector<std::string> started = Audio().GetStartedEvents();
        return started.empty() ? std::string() : started.back();
    }
    // A failing ASSERT leaves this helper but not the test that called it, so the failure is
    // recorded and the caller carries on.
    void MakeLoadedPool()
    {
        ASSERT_EQ(QorVehicleFxPool::CreateInstance(), 0);
        ASSERT_EQ(QorVehicleFxPool::s_pInstance->LoadAll(), 0);
    }
    static int RunningCount(int iEffect)
    {
        int iRunning = 0;
        // A slot of the pool may hold a null pointer, so the pointer is tested before the effect
        // is asked whether it runs.
        for (const QorVehicleFxPool::InstancePtr& p : QorVehicleFxPool::s_pInstance->GetInstances(iEffect))
            iRunning += p && p->Running() ? 1 : 0;
        return iRunning;
    }

    Va2Test::BuiltCar m_car;
    QorVehicleSnd* m_pSnd = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    Brenmor::GameServices::Actor* m_pWall = nullptr;
    ContactPoint m_contact;
};

// Growth per second is the sum of the terms divided by the coat time: the level's where it has
// settings, 61 s where it has none. A slip of 0.2 adds 0.6, which takes the mud case from 1.1 to
// 1.7. Rims turning slower than 5 m/s add nothing, and neither do wheels in the air.
TEST_F(QorVehicleDamageTest, DirtBuildsUpOverTheCoatTimeOnDirtyGroundOnly)
{
    // The off-road bit 0x1000 hands the decision to the level's surface: mud and deep snow dirty
    // the car, grass does not. It also outranks the gravel bit, as the row with both bits on a
    // grass level stays at zero.
    struct Case {
        const char* pName;
        uint32_t uMask;
        int iLevelSurface; // -1: the level has no surface settings
        float fCoatTime;   // s, the level's
        bool bGrounded;
        float fCarSpeed;   // m/s
        float fRimSpeed;   // m/s
        float fSlip;
        float fPerSecond;  // expected growth of the dirt ratio
    };
    // At 90 km/h with rolling rims the speed term is 1 and the spin term 0.1.
    const Case kCases[] = {
        {"gravel, no level settings", 0x800000, -1, 0.f, true, 25.f, 25.f, 0.f, 1.1f / 61.f},
        {"gravel, the level's coat time", 0x800000, QorSurfaceTypes::GRASS, 30.f, true, 25.f, 25.f, 0.f, 1.1f / 30.f},
        {"mud, sliding", 0x80000, -1, 0.f, true, 25.f, 25.f, 0.2f, 1.7f / 61.f},
        {"snow", 0x1000000, -1, 0.f, true, 25.f, 25.f, 0.f, 1.1f / 61.f},
        {"the other dirtying bit", 0x200000, -1, 0.f, true, 25.f, 25.f, 0.f, 1.1f / 61.f},
        {"tarmac", 0x400000, -1, 0.f, true, 25.f, 25.f, 0.5f, 0.f},
        {"off-road on a mud level", 0x1000, QorSurfaceTypes::MUD, 40.f, true, 25.f, 25.f, 0.f, 1.1f / 40.f},
        {"off-road on a deep snow level", 0x1000, QorSurfaceTypes::DEEPSNOW, 40.f, true, 25.f, 25.f, 0.f, 1.1f / 40.f},
        {"off-road on a grass level", 0x1000, QorSurfaceTypes::GRASS, 40.f, true, 25.f, 25.f, 0.f, 0.f},
        {"gravel bit on off-road grass", 0x1000 | 0x800000, QorSurfaceTypes::GRASS, 40.f, true, 25.f, 25.f, 0.f, 0.f},
        {"gravel, wheels in the air", 0x800000, -1, 0.f, false, 25.f, 25.f, 0.f, 0.f},
        {"gravel, standing, wheels spinning at 36 km/h", 0x800000, -1, 0.f, true, 0.f, 10.f, 0.f, 1.4f / 61.f},
        {"gravel, rims below 5 m/s count as still", 0x800000, -1, 0.f, true, 4.f, 4.f, 0.f, 0.f},
        {"gravel, rims just below 5 m/s", 0x800000, -1, 0.f, true, 4.9f, 4.9f, 0.f, 0.f},
        {"gravel, rims at 5 m/s", 0x800000, -1, 0.f, true, 5.f, 5.f, 0.f, 0.3f / 61.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        // The actor lives for one round of the loop, so its surface settings go away before the
        // next case.
        QorTest::ActorScope levelActor("SurfaceSettings");
        if (c.iLevelSurface >= 0) {
            QorSurfaceLevel* pLevel = QorTest::AddComponent<QorSurfaceLevel>(*levelActor);
            pLevel->SetOffRoadSurface(QorSurfaceTypes(c.iLevelSurface));
            pLevel->m_fMaxCoatDirtTime = c.fCoatTime;
        }
        // Checks that the level singleton exists exactly when this case made one. Settings left
        // over from the previous round would change the coat time and the off-road answer.
        ASSERT_EQ(QorSurfaceLevel::s_pInstance != nullptr, c.iLevelSurface >= 0);
        SetGround(c.uMask, c.bGrounded, c.fCarSpeed, c.fRimSpeed, c.fSlip);
        // Starting above zero shows that clean ground leaves existing dirt where it is, not just
        // that it adds none.
        m_pVehicle->m_fDirtRatio = 0.2f;
        Context().BeginFrame(0.5f);
        m_pVehicle->UpdateDirtRatio(Context());
        // Half a second passes per case. On gravel without level settings that gives 0.2 + 0.5 *
        // 1.1 / 61, about 0.2090.
        EXPECT_NEAR(m_pVehicle->m_fDirtRatio, 0.2f + 0.5f * c.fPerSecond, 1e-5f);
    }
}

// One second on gravel would take the dirt from 0.999 to about 1.017, so the top is really
// reached. UpdateDirtRatio caps the damage ratio as well, although no hit takes place here.
TEST_F(QorVehicleDamageTest, RatiosStopAtOneAndTheDebugKeyClearsThem)
{
    SetGround(0x800000, true, 25.f, 25.f);
    m_pVehicle->m_fDirtRatio = 0.999f;
    m_pVehicle->m_fDamageRatio = 1.5f; // set past the top through a setting
    Context().BeginFrame(1.f);
    m_pVehicle->UpdateDirtRatio(Context());
    EXPECT_FLOAT_EQ(m_pVehicle->m_fDirtRatio, 1.f);
    EXPECT_FLOAT_EQ(m_pVehicle->m_fDamageRatio, 1.f);

    // the debug key clears both, for a human driver with "Debug Vehicle" on only
    struct Case {
        bool bDebug;
        bool bHuman;
        bool bCleared;
    };
    const Case kCases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    // the reset key: event 10 on the debug layer 4
    Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance();
    ASSERT_EQ(pInput->BindEvent(10, &Brenmor::Input::g_oTriggerButtonDown, Brenmor::Input::DEVICE_FAMILY_PAD, 5, 4), 0);
    pInput->InjectControl(Brenmor::Input::DEVICE_FAMILY_PAD, 5, 32768);
    // The injected press reaches the bound event through this update. The loop below does not
    // update the input again, so the same press serves all three cases.
    pInput->Update(1);
    SetGround(0x400000, true, 0.f, 0.f); // clean ground: no new dirt
    for (const Case& c : kCases) {
        m_pVehicle->m_fDirtRatio = 0.5f;
        m_pVehicle->m_fDamageRatio = 0.5f;
        m_pVehicle->m_bDebugVehicle = c.bDebug;
        m_pVehicle->SetControl(Va2ControlKind(c.bHuman ? Va2ControlKind::Human : Va2ControlKind::AI));
        m_pVehicle->UpdateDirtRatio(Context());
        EXPECT_FLOAT_EQ(m_pVehicle->m_fDirtRatio, c.bCleared ? 0.f : 0.5f) << c.bDebug << c.bHuman;
        EXPECT_FLOAT_EQ(m_pVehicle->m_fDamageRatio, c.bCleared ? 0.f : 0.5f) << c.bDebug << c.bHuman;
    }
    // Drops the binding and the held button, which would otherwise clear the ratios in later
    // tests.
    Brenmor::Input::InputManager::ResetInstance();
}

// Damage is 0.01 per m/s of impact, up to 0.1 for one hit, and nothing at 1 m/s. Sound intensity
// is the impact over 35 m/s, up to 1, so it keeps rising after the damage has reached its limit. A
// dynamic object of up to 20 kg sounds like a stake. The flag 0x1000 halves the intensity but not
// the damage: 5 m/s sounds like 2.5.
TEST_F(QorVehicleDamageTest, HardImpactsDamageByTheirSpeedAndSoundByWhatWasHit)
{
    struct Case {
        const char* pName;
        float fImpact; // m/s
        bool bDynamic;
        float fMass;   // kg
        uint32_t uFlags;
        float fDamage;
        const char* pSound;
        float fIntensity;
    };
    const Case kCases[] = {
        {"a touch", 1.f, false, 0.f, 0, 0.f, "FX/Common/Impact/ImpactHard", 1.f / 35.f},
        {"just above a touch", 1.5f, false, 0.f, 0, 0.015f, "FX/Common/Impact/ImpactHard", 1.5f / 35.f},
        {"5 m/s on a wall", 5.f, false, 0.f, 0, 0.05f, "FX/Common/Impact/ImpactHard", 5.f / 35.f},
        {"10 m/s: the most one impact does", 10.f, false, 0.f, 0, 0.1f, "FX/Common/Impact/ImpactHard", 10.f / 35.f},
        {"11 m/s: no more", 11.f, false, 0.f, 0, 0.1f, "FX/Common/Impact/ImpactHard", 11.f / 35.f},
        {"30 m/s on a wall", 30.f, false, 0.f, 0, 0.1f, "FX/Common/Impact/ImpactHard", 30.f / 35.f},
        {"50 m/s on a wall", 50.f, false, 0.f, 0, 0.1f, "FX/Common/Impact/ImpactHard", 1.f},
        {"a 20 kg stake", 5.f, true, 20.f, 0, 0.05f, "FX/Common/Impact/ImpactStake", 5.f / 35.f},
        {"a 21 kg bale", 5.f, true, 21.f, 0, 0.05f, "FX/Common/Impact/ImpactHard", 5.f / 35.f},
        {"a soft-sounding wall", 5.f, false, 0.f, 0x1000, 0.05f, "FX/Common/Impact/ImpactHard", 2.5f / 35.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        m_pVehicle->m_fDamageRatio = 0.f;
        m_pVehicle->m_fLastDamageTime = -1.f;
        // The flag marks that this frame's contact has been handled. Left up from the previous
        // case, it would make the hit below be ignored.
        m_pVehicle->m_bContact = false;
        Audio().ClearCalls();
        Context().BeginFrame(0.01f);
        Hit(CollisionInfo::kImpact, c.fImpact, c.bDynamic, c.fMass, c.uFlags);
        EXPECT_NEAR(m_pVehicle->m_fDamageRatio, c.fDamage, 1e-5f);
        EXPECT_TRUE(m_pVehicle->m_bContact);
        // The damage time is stamped when damage is done. A touch leaves it at -1, though it still
        // raises the contact flag and plays a sound.
        EXPECT_FLOAT_EQ(m_pVehicle->m_fLastDamageTime,
                        c.fDamage > 0.f ? static_cast<float>(Context().GetClock()) : -1.f);
        EXPECT_EQ(LastStarted(), c.pSound);
        EXPECT_NEAR(LastParameter("Intensity"), c.fIntensity, 1e-5f);
    }
}

// From 5 km/h up, wear is 0.05 per second whatever the speed: two seconds cost 0.1 at 5 km/h and
// at 50 km/h alike.
TEST_F(QorVehicleDamageTest, ScrapingWearsTheBodyOnlyAtSpeed)
{
    struct Case {
        float fSpeedKmh;
        float fSeconds;
        float fDamage;
    };
    const Case kCases[] = {{4.f, 2.f, 0.f}, {4.9f, 2.f, 0.f}, {5.f, 2.f, 0.1f}, {50.f, 2.f, 0.1f}, {50.f, 1.f, 0.05f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fSpeedKmh);
        m_pVehicle->m_fDamageRatio = 0.f;
        Audio().ClearCalls();
        // Adding 0.5 rounds to the nearest frame count, so 2 s gives 200 frames even if the float
        // product lands just under 200.
        for (int i = 0; i < static_cast<int>(c.fSeconds * 100.f + 0.5f); ++i) {
            Context().BeginFrame(0.01f);
            m_pVehicle->m_bContact = false; // a new frame
            SetGround(0x400000, true, c.fSpeedKmh * kKmh, c.fSpeedKmh * kKmh);
            Hit(CollisionInfo::kSustained, 0.f);
        }
        // The total is built from up to 200 small additions, each rounded, so the tolerance is
        // wider than for a single hit.
        EXPECT_NEAR(m_pVehicle->m_fDamageRatio, c.fDamage, 1e-4f);
        EXPECT_EQ(Audio().CountCalls("CreateInstance"), 0u) << "a scrape plays no impact";
    }
}

// Two full hits would add up to 0.2 damage; the result of 0.1 and a single started sound show that
// the second was dropped because m_bContact was already up.
TEST_F(QorVehicleDamageTest, OnlyTheFirstContactOfAFrameCountsAndSomeAreIgnored)
{
    Context().BeginFrame(0.01f);
    Hit(CollisionInfo::kImpact, 30.f);
    Hit(CollisionInfo::kImpact, 30.f);
    EXPECT_NEAR(m_pVehicle->m_fDamageRatio, 0.1f, 1e-5f);
    EXPECT_EQ(Audio().GetStartedEvents().size(), 1u);

    // All three rows do no damage and make no sound, but they differ in the flag: a contact with
    // nothing or with the car itself still uses up the frame, while a kinematic chassis leaves
    // m_bContact down.
    struct Case {
        const char* pName;
        bool bNoOther;
        bool bOwnActor;
        bool bKinematic;
        bool bContactRaised;
    };
    const Case kCases[] = {
        {"nothing on the other side", true, false, false, true},
        {"the car's own body", false, true, false, true},
        {"a chassis moved by hand", false, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        m_pVehicle->m_fDamageRatio = 0.f;
        m_pVehicle->m_bContact = false;
        Audio().ClearCalls();
        m_car.m_pBody->SetKinematic(c.bKinematic);
        if (c.bNoOther) {
            CollisionInfo info;
            info.pContacts = &m_contact;
            info.uContactCount = 1;
            info.fTotalImpulse = 30.f * Va2Test::BuiltCar::kMass;
            info.iKind = CollisionInfo::kImpact;
            m_pVehicle->OnCollisionGameplay(info);
        } else {
            Hit(CollisionInfo::kImpact, 30.f, false, 0.f, 0, c.bOwnActor ? m_car.m_pCar : nullptr);
        }
        // Undone at once, because a chassis left kinematic would make later contacts be ignored
        // too.
        m_car.m_pBody->SetKinematic(false);
        EXPECT_FLOAT_EQ(m_pVehicle->m_fDamageRatio, 0.f);
        EXPECT_EQ(m_pVehicle->m_bContact, c.bContactRaised);
        EXPECT_EQ(Audio().CountCalls("CreateInstance"), 0u);
    }
}

// The limit lasts one second per 7.5 m/s of impact, at most two: 3.75 m/s gives 0.5 s, and 30 m/s
// gives 2 s, not 4.
TEST_F(QorVehicleDamageTest, AnImpactLimitsTheSpinForATimeThatGrowsWithItsSpeed)
{
    // Read before the first hit, since an impact lowers this value. The check below makes sure it
    // is far enough from the limit of 1.5 for the two to be told apart.
    const float fNormal = m_car.Chassis()->GetMaxAngularVelocity();
    ASSERT_GT(fNormal, 10.f);
    struct Case {
        float fImpact;
        float fSeconds;
    };
    const Case kCases[] = {{7.5f, 1.f}, {15.f, 2.f}, {30.f, 2.f}, {3.75f, 0.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fImpact);
        m_pVehicle->m_bContact = false;
        Hit(CollisionInfo::kImpact, c.fImpact);
        EXPECT_FLOAT_EQ(m_car.Chassis()->GetMaxAngularVelocity(), 1.5f);
        // For 1 s this is 100 frames: 99 updates reach 0.99 s, still limited, and the last one of
        // 0.02 s goes to 1.01 s. Staying 0.01 s away from the exact end on both sides keeps float
        // rounding from deciding the result.
        const int iFrames = static_cast<int>(c.fSeconds * 100.f + 0.5f);
        for (int i = 0; i < iFrames - 1; ++i)
            m_pVehicle->m_pSpinLimiter->Update(0.01f);
        EXPECT_FLOAT_EQ(m_car.Chassis()->GetMaxAngularVelocity(), 1.5f) << "just before the end";
        m_pVehicle->m_pSpinLimiter->Update(0.02f);
        EXPECT_FLOAT_EQ(m_car.Chassis()->GetMaxAngularVelocity(), fNormal) << "just after";
    }
    // stopping the car gives the spin back at once
    m_pVehicle->m_bContact = false;
    // This hit would limit the spin for 2 s, and the limiter is not updated before Stop, so the
    // normal value can come back through Stop alone.
    Hit(CollisionInfo::kImpact, 15.f);
    EXPECT_EQ(0, m_pVehicle->Stop(Context()));
    EXPECT_FLOAT_EQ(m_car.Chassis()->GetMaxAngularVelocity(), fNormal);
}

TEST_F(QorVehicleDamageTest, WhileAReplayPlaysTheRatiosAreTheRecordingsOnly)
{
    QorReplayManager replay;
    QorReplayManager::s_pSingletonInstance = &replay;
    replay.SetState(QorReplayManager::STATE_REPLAY);
    m_pVehicle->m_fDamageRatio = 0.3f;
    m_pVehicle->m_fDirtRatio = 0.4f;
    SetGround(0x800000, true, 25.f, 25.f);
    Context().BeginFrame(0.5f);
    m_pVehicle->UpdateDirtRatio(Context());
    Hit(CollisionInfo::kImpact, 30.f);
    // Cleared so that the scrape is tested on its own and can't be dropped merely as the second
    // contact of the frame.
    m_pVehicle->m_bContact = false;
    Hit(CollisionInfo::kSustained, 0.f);
    EXPECT_FLOAT_EQ(m_pVehicle->m_fDamageRatio, 0.3f);
    EXPECT_FLOAT_EQ(m_pVehicle->m_fDirtRatio, 0.4f);

    // m_bContact is not cleared before the next hit, so that hit counts only if the contacts
    // during the replay left the flag down. It then adds the full 0.1 to the 0.3 held through the
    // replay.
    replay.SetState(QorReplayManager::STATE_RECORD); // recording a drive: the rules run
    m_pVehicle->UpdateDirtRatio(Context());
    Hit(CollisionInfo::kImpact, 30.f);
    EXPECT_GT(m_pVehicle->m_fDirtRatio, 0.4f);
    EXPECT_NEAR(m_pVehicle->m_fDamageRatio, 0.4f, 1e-5f);
}

// A plate hit plays when more wheels are on the ground than at the previous update: 0 to 4, 2 to 3
// and 0 to 1 do it, while an unchanged or falling count does not.
TEST_F(QorVehicleDamageTest, ALandingPlaysThePlateHitAndCountsAsAContact)
{
    m_pSnd->m_auEventDescriptions[QorVehicleSnd::kPlateHitSlot] = Audio().GetEvent("FX/Car/PlateHit");
    struct Frame {
        int iGrounded; // wheels on the ground, the first ones
        bool bPlateHit;
    };
    const Frame kFrames[] = {{0, false}, {4, true}, {4, false}, {2, false}, {3, true}, {0, false}, {1, true}};
    m_pVehicle->UpdateLanding(); // settle on whatever the start left
    int iFrame = 0;
    for (const Frame& f : kFrames) {
        // The counter goes up here, so it is already 1 during the first frame.
        SCOPED_TRACE(iFrame++);
        for (int i = 0; i < 4; ++i)
            m_car.m_apWheels[i]->m_stepResults.isInAir = i >= f.iGrounded;
        // The falling speed differs in each frame, so a value left from an earlier landing would
        // not match. In the second frame the car falls at 5 m/s and the expected intensity is 3 +
        // 2 = 5.
        m_car.Chassis()->SetLinearVelocity({0.f, 0.f, -3.f - iFrame});
        Audio().ClearCalls();
        Audio().Update(5.f); // the last plate hit has ended
        m_pVehicle->m_bContact = false;
        m_pVehicle->UpdateLanding();
        EXPECT_EQ(m_pVehicle->m_bContact, f.bPlateHit);
        EXPECT_EQ(LastParameter("PlateHitIntensity"), f.bPlateHit ? 3.f + iFrame : -1.f);
    }
}

// Sparks need all three together: tarmac, a speed above a limit that lies between 14 and 20 km/h,
// and a scrape amount above zero. The three failing rows each take away one of them.
TEST_F(QorVehicleDamageTest, ScrapingOnTarmacAtSpeedThrowsSparksFromTwoSlots)
{
    MakeLoadedPool();
    struct Case {
        const char* pName;
        uint32_t uMask;
        float fSpeedKmh;
        float fScrape; // m
        bool bSparks;
    };
    const Case kCases[] = {
        {"tarmac at 20 km/h", 0x400000, 20.f, 0.01f, true},
        {"tarmac at 14 km/h", 0x400000, 14.f, 0.01f, false},
        {"gravel at 20 km/h", 0x800000, 20.f, 0.01f, false},
        {"no scrape", 0x400000, 20.f, 0.f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        // Effects still running from the previous case would be counted in this one, so the pool
        // and the scraping flag are both reset.
        QorVehicleFxPool::s_pInstance->StopAll();
        m_pSnd->m_bScraping = false;
        SetGround(c.uMask, true, c.fSpeedKmh * kKmh, c.fSpeedKmh * kKmh);
        m_car.m_pSDK->m_fGroundScrapeAmount = c.fScrape;
        // The scrape point is given relative to the car. The car is not turned here, so the world
        // position checked below is simply the car's position plus this offset.
        m_car.m_pSDK->m_vGroundScrapePoint = {0.2f, -1.5f, -0.3f};
        Context().BeginFrame(0.01f);
        for (int i = 0; i < 5; ++i)
            m_pVehicle->UpdateScrapeSparks();
        EXPECT_EQ(RunningCount(QorVehicleFxPoolEffect::IMPACT_SPARKS), c.bSparks ? 2 : 0) << "two slots take turns";
        EXPECT_EQ(m_pSnd->m_bScraping, c.bSparks);
        if (!c.bSparks)
            continue;
        // The clock does not move during the five updates, so the start time must equal the time
        // of this frame.
        EXPECT_FLOAT_EQ(m_pSnd->m_fScrapeStartTime, static_cast<float>(Context().GetClock()));
        const Brenmor::Math::Vector3 car = m_car.m_pCar->GetWorldTransform().translation;
        for (const QorVehicleFxPool::InstancePtr& p :
             QorVehicleFxPool::s_pInstance->GetInstances(QorVehicleFxPoolEffect::IMPACT_SPARKS))
            if (p->Running()) {
                EXPECT_NEAR(p->GetStartMatrix().translation.x, car.x + 0.2f, 1e-4f);
                EXPECT_NEAR(p->GetStartMatrix().translation.y, car.y - 1.5f, 1e-4f);
                EXPECT_NEAR(p->GetStartMatrix().translation.z, car.z - 0.3f, 1e-4f);
            }
    }
}

// The bush and the grass stand within the car's box and the third plant 5 m to the side. The ghost
// pass has to come first, because a broken plant stays hidden and could no longer show that a
// ghost leaves it alone.
TEST_F(QorVehicleDamageTest, PlantsTheCarDrivesThroughBreakSlowItAndRustle)
{
    MakeLoadedPool();
    Brenmor::Game::GenericInstanceSpawner spawner;
    const Vector3 car = m_car.m_pCar->GetWorldTransform().translation;
    Brenmor::Game::GenericInstance& bush = spawner.AddInstance(car + Vector3{0.3f, -1.f, 0.f}, 3);
    Brenmor::Game::GenericInstance& grass = spawner.AddInstance(car + Vector3{-0.3f, 1.f, 0.f}, 0);
    Brenmor::Game::GenericInstance& away = spawner.AddInstance(car + Vector3{5.f, 0.f, 0.f}, 3);
    const float fSpeed = 30.f * kKmh;
    SetGround(0x800000, true, fSpeed, fSpeed);

    m_pVehicle->m_bGhost = true; // a ghost passes through
    m_pVehicle->UpdateVegetationImpacts();
    EXPECT_NE(bush.uDisplay, 0);
    m_pVehicle->m_bGhost = false;
    m_pVehicle->UpdateVegetationImpacts();
    EXPECT_EQ(bush.uDisplay, 0);
    EXPECT_EQ(grass.uDisplay, 0);
    EXPECT_NE(away.uDisplay, 0) << "outside the car's box";
    ASSERT_EQ(RunningCount(QorVehicleFxPoolEffect::IMPACT_BUSH), 1) << "a plant type without an effect shows none";
    const QorVehicleFxPool::InstancePtr& pEffect =
        QorVehicleFxPool::s_pInstance->GetInstances(QorVehicleFxPoolEffect::IMPACT_BUSH)[0];
    EXPECT_NEAR(pEffect->GetAttribute("Power"), 0.75f, 1e-4f) << "a quarter of full power per 10 km/h";
    EXPECT_FLOAT_EQ(pEffect->GetAttribute("Amount"), 1.f);
    EXPECT_NEAR(pEffect->GetStartMatrix().translation.y, bush.position.y, 1e-4f);
    // each plant takes speed km/h / 100 off the car, m/s
    const float fAfterOne = fSpeed - 30.f / 100.f;
    // The second plant works on the speed the first one left: 8.333 m/s drops by 0.3 to 8.033,
    // which is 28.92 km/h, and then by 0.289 to about 7.744.
    EXPECT_NEAR(-m_car.Chassis()->GetLinearVelocity().y, fAfterOne - fAfterOne * 3.6f / 100.f, 1e-3f);
    // Two sounds but one effect: the grass has no effect of its own and still rustles.
    EXPECT_EQ(Audio().CountCalls("CreateInstance"), 2u);
    EXPECT_EQ(LastStarted(), "FX/Common/Impact/ImpactFoliage");

    // broken plants stay broken
    Audio().ClearCalls();
    m_pVehicle->UpdateVegetationImpacts();
    EXPECT_EQ(Audio().CountCalls("CreateInstance"), 0u);
}

} // namespace

namespace {

// The whole chain on the physics scene: a car driven into a wall is reported by its body,
// and the hit damages it and plays the hard impact.
TEST(QorVehicleDamageScene, DrivingIntoAWallDamagesTheCarOnce)
{
    AudioDriver::ResetInstance(true);
    Va2Test::BuiltCar car("WallCar");
    // The body has to report its contacts for the hit to reach the vehicle, so this is set before
    // the car starts.
    QorTest::WriteText(*car.m_pBody, "Contact Report", "true");
    car.AddToCar<Va2VehicleRaceStats>();
    car.AddToCar<QorVehicleSnd>()->ResolveEvents();
    QorVehicle* pVehicle = car.AddToCar<QorVehicle>();
    ASSERT_EQ(0, car.Start());
    Brenmor::GameServices::CreationDesc desc;
    ASSERT_EQ(0, pVehicle->PostObjectInit(desc));
    ASSERT_EQ(0, pVehicle->Start(QorTest::EditModeScope::Context()));

    QorTest::ActorScope wall("Wall");
    Brenmor::Math::Matrix34 pose;
    pose.translation = {0.f, -6.f, 1.f}; // across the road ahead (forward is -Y)
    wall.Get()->SetLocalTransform(pose);
    auto* pWallBody = QorTest::AddComponent<Brenmor::GameServices::RigidBody>(*wall);
    // The size is written before the body is initialised and started. The wall is 6 wide across
    // the road and 0.5 deep along it.
    QorTest::WriteText(*pWallBody, "Shape Size", "6 0.5 2");
    pWallBody->PostObjectInit(desc);
    pWallBody->Start(QorTest::EditModeScope::Context());

    car.Run(20, 0.f); // settle on the wheels
    car.Launch(12.f);
    // At 12 m/s the 6 m to the wall take about half a second, so 1.5 s covers the approach, the
    // hit and what follows it.
    for (int i = 0; i < 150; ++i) {
        QorTest::EditModeScope::Context().BeginFrame(0.01f);
        pVehicle->m_bContact = false; // each step is a frame here
        car.Step(0.f);
        // Contacts found by the step reach the vehicle when the reports are delivered, so this
        // comes after the step and the flag is cleared before it.
        Brenmor::Physics::PhysicsManager::GetInstance()->DeliverReports();
    }
    EXPECT_GT(pVehicle->m_fDamageRatio, 0.f);
    // The bound is one full hit of 0.1 plus scraping for the whole 1.5 s at 0.05 per second, 0.175
    // in all. A second full hit on top of a long scrape would go past it.
    EXPECT_LE(pVehicle->m_fDamageRatio, 0.1f + 0.05f * 1.5f) << "one hit, then at most a scrape";
    EXPECT_GT(AudioDriver::GetInstance()->CountCalls("CreateInstance"), 0u);
    const std::vector<std::string> started = AudioDriver::GetInstance()->GetStartedEvents();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front(), "FX/Common/Impact/ImpactHard");
    // Forward is -Y, so a car that had gone through would have a Y below the wall's -6.
    EXPECT_GT(car.m_pCar->GetWorldTransform().translation.y, -6.f) << "the wall stopped the car";
    pWallBody->Stop(QorTest::EditModeScope::Context());
}

} // namespace
