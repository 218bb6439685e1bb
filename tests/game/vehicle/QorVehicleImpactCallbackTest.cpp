// The car's impact callbacks: every hard hit tells each of them the impact speed; removal
// takes the first entry of that object and function, also while the callbacks run.
#include <gtest/gtest.h>

#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/audio/AudioDriver.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/render/ParticleEffects.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::GameServices::CollisionInfo;

// Records what the car reports. Both handlers write to the same list, and OnOther stores the value
// negated, so the sign and position of an entry tell which function ran and in what order.
struct Listener {
    std::vector<float> heard;
    QorVehicle* pCar = nullptr;
    bool bLeaveWhenCalled = false;
    void OnImpact(float fStrength)
    {
        // Stored before the removal below, so the call in which a listener leaves still counts as
        // heard.
        heard.push_back(fStrength);
        // pCar must be set before this flag is turned on, because the removal goes through it
        // while the car is still calling its callbacks.
        if (bLeaveWhenCalled)
            pCar->RemoveImpactCallback(this, &Listener::OnImpact);
    }
    void OnOther(float fStrength) { heard.push_back(-fStrength); }
};

class QorVehicleImpactCallbackTest : public ::testing::Test {
protected:
    QorVehicleImpactCallbackTest() : m_car("ImpactCar")
    {
        // m_car is already constructed here, as a member; the resets still come before any
        // component is added to it.
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        Brenmor::Graphics::HHParticlesManager::ResetInstance();
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_car.AddToCar<QorVehicleSnd>()->ResolveEvents();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(QorTest::EditModeScope::Context()));
        m_pWall = Brenmor::GameServices::ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId("Wall"));
    }
    ~QorVehicleImpactCallbackTest() override
    {
        // Members are destroyed after this body, so m_car still exists while the pool and the wall
        // go.
        QorReplayManager::s_pSingletonInstance = nullptr;
        QorVehicleFxPool::DestroyInstance();
        Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pWall);
    }
    // A hit that took fImpact m/s out of the car along the contact normal.
    void Hit(int iKind, float fImpact)
    {
        // info only points at this local contact, so both are valid just for the length of the
        // call below.
        Brenmor::GameServices::ContactPoint contact;
        contact.position = {1.f, 2.f, 0.5f};
        contact.normal = {0.f, 1.f, 0.f};
        CollisionInfo info;
        info.pOtherActor = m_pWall;
        info.pPhysicActor = m_car.Chassis();
        info.pContacts = &contact;
        info.uContactCount = 1;
        // Impulse is mass times speed change: an fImpact of 12 gives 12 * kMass, which the car
        // must turn back into 12 m/s for its callbacks.
        info.fTotalImpulse = fImpact * Va2Test::BuiltCar::kMass;
        info.iKind = iKind;
        m_pVehicle->OnCollisionGameplay(info);
        m_pVehicle->m_bContact = false; // one reaction per frame: the next hit is a new frame
    }

    Va2Test::BuiltCar m_car;
    QorVehicle* m_pVehicle = nullptr;
    Brenmor::GameServices::Actor* m_pWall = nullptr;
};

TEST_F(QorVehicleImpactCallbackTest, HardHitsReachEveryCallbackWithTheImpactSpeed)
{
    Listener a, b;
    m_pVehicle->AddImpactCallback(&a, &Listener::OnImpact);
    m_pVehicle->AddImpactCallback(&b, &Listener::OnImpact);
    Hit(CollisionInfo::kImpact, 12.f);
    Hit(CollisionInfo::kSustained, 7.f); // a scrape is no impact
    Hit(CollisionInfo::kImpact, 3.f);
    // Three hits but two entries: the sustained one at 7 must leave no trace.
    ASSERT_EQ(a.heard.size(), 2u);
    EXPECT_NEAR(a.heard[0], 12.f, 1e-3f);
    EXPECT_NEAR(a.heard[1], 3.f, 1e-3f);
    // Exact equality holds because both listeners should get the same float, whatever rounding the
    // impulse went through.
    EXPECT_EQ(b.heard, a.heard);
}

TEST_F(QorVehicleImpactCallbackTest, RemovalTakesTheFirstMatchingEntryOnly)
{
    Listener a, b;
    m_pVehicle->AddImpactCallback(&a, &Listener::OnImpact);
    m_pVehicle->AddImpactCallback(&a, &Listener::OnOther);
    m_pVehicle->AddImpactCallback(&a, &Listener::OnImpact);
    m_pVehicle->AddImpactCallback(&b, &Listener::OnImpact);
    EXPECT_TRUE(m_pVehicle->RemoveImpactCallback(&a, &Listener::OnImpact));
    EXPECT_EQ(m_pVehicle->GetImpactCallbackCount(), 3u);
    m_pVehicle->InvokeImpactCallbacks(2.f);
    // The order shows which entry went. With the first gone, OnOther runs before the remaining
    // OnImpact, giving -2 then 2; losing the third entry instead would give 2 then -2.
    EXPECT_EQ(a.heard, (std::vector<float>{-2.f, 2.f})) << "the other function stays, the second entry stays";
    EXPECT_EQ(b.heard, (std::vector<float>{2.f}));
    EXPECT_TRUE(m_pVehicle->RemoveImpactCallback(&a, &Listener::OnImpact));
    // Both OnImpact entries of a are gone by now, so nothing matches and the count stays at 2: a's
    // OnOther and b's OnImpact.
    EXPECT_FALSE(m_pVehicle->RemoveImpactCallback(&a, &Listener::OnImpact));
    EXPECT_EQ(m_pVehicle->GetImpactCallbackCount(), 2u);
}

TEST_F(QorVehicleImpactCallbackTest, ACallbackThatLeavesWhileCalledSkipsNoOther)
{
    Listener leaving, staying;
    leaving.pCar = m_pVehicle;
    leaving.bLeaveWhenCalled = true;
    // The leaving listener is registered first, so its removal shifts the entry that is due next.
    m_pVehicle->AddImpactCallback(&leaving, &Listener::OnImpact);
    m_pVehicle->AddImpactCallback(&staying, &Listener::OnImpact);
    m_pVehicle->InvokeImpactCallbacks(5.f);
    m_pVehicle->InvokeImpactCallbacks(6.f);
    EXPECT_EQ(leaving.heard, (std::vector<float>{5.f}));
    // The 5 is the point here: a loop that stepped past the shifted entry would leave only 6.
    EXPECT_EQ(staying.heard, (std::vector<float>{5.f, 6.f}));
}

} // namespace
