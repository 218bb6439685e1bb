// The co-driver's reaction on a built car: calm values at the start, and the collision score a
// hard hit adds: the car's speed in km/h times the speed factor, held to 2.5..5 against a moving
// body and 5..10 against a fixed one; touches, slow cars, glancing blows and the car's own
// bodies add nothing.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/copilot/QorCopilotDrivingReaction.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

using namespace Brenmor;

namespace {

// Builds a car with its race statistics, drive and reaction, then a separate wall actor to collide
// with. The three components are added before the car starts, and the vehicle is initialised and
// started before the reaction, whose Start fails when it has no car to work with.
class QorCopilotDrivingReactionTest : public ::testing::Test {
protected:
    QorCopilotDrivingReactionTest() : m_car("ReactionCar"), m_wall("Wall")
    {
        m_car.AddToCar<QorVehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        m_pReaction = m_car.AddToCar<QorCopilotDrivingReaction>();
        EXPECT_EQ(0, m_car.Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(QorTest::EditModeScope::Context()));
        EXPECT_EQ(0, m_pReaction->PostObjectInit(desc));
        EXPECT_EQ(0, m_pReaction->Start(QorTest::EditModeScope::Context()));
    }
    // This body runs before the members are destroyed, so the vehicle still exists when it is
    // stopped.
    ~QorCopilotDrivingReactionTest() override { m_pVehicle->Stop(QorTest::EditModeScope::Context()); }

    Va2Test::BuiltCar m_car;
    QorTest::ActorScope m_wall;
    QorVehicle* m_pVehicle = nullptr;
    QorCopilotDrivingReaction* m_pReaction = nullptr;
};

} // namespace

TEST_F(QorCopilotDrivingReactionTest, StartsCalm)
{
    EXPECT_TRUE(m_pReaction->IsCallbackRegistered(GameServices::CALLBACK_MANAGE));
    EXPECT_TRUE(m_pReaction->m_bActive);
    EXPECT_EQ(m_pReaction->m_fCollisionScore, 0.f);
    // Fits the default properties at three levels: 10 + 3 * 2.5 = 17.5 s of coolness, and 1 + 3 *
    // 0.25 = 1.75 s of cooldown below.
    EXPECT_EQ(m_pReaction->m_fCoolnessTime, 17.5f);
    EXPECT_EQ(m_pReaction->m_fCooldownTime, 1.75f);
    EXPECT_EQ(m_pReaction->m_fErraticTime, 0.f);
    // a restart calms the co-driver again
    m_pReaction->m_fCollisionScore = 12.f;
    m_pReaction->m_fCoolnessTime = 3.f;
    EXPECT_EQ(0, m_pReaction->Start(QorTest::EditModeScope::Context()));
    EXPECT_EQ(m_pReaction->m_fCollisionScore, 0.f);
    EXPECT_EQ(m_pReaction->m_fCoolnessTime, 17.5f);
}

TEST_F(QorCopilotDrivingReactionTest, HardHitsRaiseTheCollisionScore)
{
    enum Other { WALL, OWN, NONE };
    struct Case {
        const char* pWhat;
        float fSpeed;      // m/s, straight forward (-Y)
        Math::Vector3 normal;
        int32_t iKind;
        bool bDynamic;
        Other eOther;
        bool bContact;
        float fAdded;
    };
    // The car drives along -Y, so head opposes its motion fully and side not at all. The cases
    // with short normals scale the closing speed: 20 * 0.05 = 1 m/s adds nothing, while 20 *
    // 0.0625 = 1.25 m/s adds the full 7.2. Closing speed therefore decides whether a hit counts,
    // not how much it adds.
    const Math::Vector3 head{0.f, 1.f, 0.f}, side{1.f, 0.f, 0.f};
    constexpr int32_t kHit = GameServices::CollisionInfo::kImpact, kTouch = GameServices::CollisionInfo::kSustained;
    // Worked values: 20 m/s is 72 km/h, times 0.1 gives 7.2, which fits the fixed range but is cut
    // to 5 for a moving body. 5 m/s gives 1.8, raised to 5 or 2.5. The cases just under 5 km/h
    // still close at more than 1.25 m/s, so only the car's speed can rule them out.
    const Case cases[] = {
        {"72 km/h into a wall", 20.f, head, kHit, false, WALL, true, 7.2f},
        {"72 km/h into a moving body", 20.f, head, kHit, true, WALL, true, 5.f},
        {"18 km/h into a wall", 5.f, head, kHit, false, WALL, true, 5.f},
        {"18 km/h into a moving body", 5.f, head, kHit, true, WALL, true, 2.5f},
        {"180 km/h into a wall", 50.f, head, kHit, false, WALL, true, 10.f},
        {"36 km/h into a moving body", 10.f, head, kHit, true, WALL, true, 3.6f},
        {"a sustained touch", 20.f, head, kTouch, false, WALL, true, 0.f},
        {"a glancing blow", 20.f, side, kHit, false, WALL, true, 0.f},
        {"1 m/s against the contact's normal", 20.f, {0.f, 0.05f, 0.f}, kHit, false, WALL, true, 0.f},
        {"1.25 m/s against the contact's normal", 20.f, {0.f, 0.0625f, 0.f}, kHit, false, WALL, true, 7.2f},
        {"under 5 km/h", 1.3f, head, kHit, false, WALL, true, 0.f},
        {"at 5 km/h", 5.f / 3.6f, head, kHit, false, WALL, true, 5.f},
        {"just under 5 km/h", 4.9f / 3.6f, head, kHit, false, WALL, true, 0.f},
        {"its own body", 20.f, head, kHit, false, OWN, true, 0.f},
        {"nothing on the other side", 20.f, head, kHit, false, NONE, true, 0.f},
        {"no contact point", 20.f, head, kHit, false, WALL, false, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_car.Launch(c.fSpeed);
        ASSERT_NEAR(m_pVehicle->GetForwardSpeedKmh(), c.fSpeed * 3.6f, 0.05f);
        // Starting from 1 instead of 0 tells a score that is added to from one that is
        // overwritten.
        m_pReaction->m_fCollisionScore = 1.f;
        GameServices::ContactPoint contact;
        contact.normal = c.normal;
        GameServices::CollisionInfo info;
        info.pOtherActor = c.eOther == WALL ? &*m_wall : c.eOther == OWN ? m_car.m_pCar : nullptr;
        info.pContacts = c.bContact ? &contact : nullptr;
        info.uContactCount = c.bContact ? 1u : 0u;
        info.iKind = c.iKind;
        // The same wall actor also plays the moving body; this flag alone selects the range.
        info.bOtherIsDynamic = c.bDynamic;
        m_pReaction->OnCollisionGameplay(info);
        // The speed may be off by 0.05 km/h, which moves the score by only 0.005, well within this
        // tolerance.
        EXPECT_NEAR(m_pReaction->m_fCollisionScore, 1.f + c.fAdded, 0.02f);
    }
}

// Without its car's drive the reaction does not start.
TEST(QorCopilotDrivingReactionAlone, NeedsTheCar)
{
    QorTest::EditModeScope playing; // a game context, out of edit mode
    QorTest::ActorScope actor("Alone");
    auto* pReaction = QorTest::AddComponent<QorCopilotDrivingReaction>(*actor);
    // The exact code matters here: the actor carries nothing but the reaction, so Start has no car
    // to find.
    EXPECT_EQ(pReaction->Start(QorTest::EditModeScope::Context()), 0x10000);
    EXPECT_FALSE(pReaction->m_bActive) << "a reaction that did not start judges nothing";
}
