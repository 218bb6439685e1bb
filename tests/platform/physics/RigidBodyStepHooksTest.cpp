// A body's step hooks are in the frame's physics passes only while they have work: a static
// body (scenery) is left out once it exists, a dynamic or kinematic one keeps both, and a
// body not made yet (or taken away) keeps them until it is made.
#include <gtest/gtest.h>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/MakeComponent.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

// Both ends of a test reset the shared physics manager, so no body or hook state carries over from
// one test to the next.
class RigidBodyStepHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Physics::PhysicsManager::ResetInstance();
        RegisterPhysicsComponents(&m_factory);
    }
    void TearDown() override
    {
        // Actors go first, while the manager their bodies were made in still stands; the reset
        // then drops the scene.
        m_factory.DestroyAllActors();
        Physics::PhysicsManager::ResetInstance();
    }
    ObjectFactory m_factory;
    Game::GameContext m_context;
};

// Answers for both hooks with one bool. A mismatch between them fails the test through EXPECT but
// does not stop it, and the before-step answer is the one returned.
bool HasStepHooks(const RigidBody& body)
{
    const bool bBefore = body.IsCallbackRegistered(CALLBACK_BEFORE_PHYSICS_STEP);
    EXPECT_EQ(bBefore, body.IsCallbackRegistered(CALLBACK_AFTER_PHYSICS_STEP)) << "the two hooks go together";
    return bBefore;
}

} // namespace

TEST_F(RigidBodyStepHooksTest, OnlyMovingBodiesKeepTheirStepHooks)
{
    struct Case {
        const char* pWhat;
        const char* pDynamic;
        const char* pKinematic;
        bool bHooks; // once the body exists
    };
    const Case aCases[] = {
        {"static scenery", "false", "false", false},
        {"a dynamic body", "true", "false", true},
        {"a kinematic body", "false", "true", true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pWhat);
        Actor* pActor = m_factory.CreateActor(c.pWhat);
        auto* pBody = TestSupport::MakeComponent<RigidBody>(m_factory, pActor, "RigidBody");
        ASSERT_NE(pBody, nullptr);
        ASSERT_EQ(pBody->SetPropertyFromText("Dynamic", c.pDynamic), 0);
        ASSERT_EQ(pBody->SetPropertyFromText("Kinematic", c.pKinematic), 0);
        ASSERT_EQ(pBody->SetPropertyFromText("Shape Size", "1 1 1"), 0);
        // "Dynamic" and "Kinematic" are already set here, yet even the static case still has its
        // hooks: the choice is made in Start, not when a property changes.
        EXPECT_TRUE(HasStepHooks(*pBody)) << "before the body is made";
        ASSERT_EQ(pBody->Start(m_context), 0);
        ASSERT_NE(pBody->GetPhysicActor(), nullptr);
        EXPECT_EQ(HasStepHooks(*pBody), c.bHooks);
        pBody->Stop(m_context);
        // For the static case this is a change back, from false after Start to true after Stop.
        EXPECT_TRUE(HasStepHooks(*pBody)) << "after the body is taken away";
    }
}

TEST_F(RigidBodyStepHooksTest, KinematicBodyStillFollowsItsActor)
{
    Actor* pActor = m_factory.CreateActor("Lift");
    auto* pBody = TestSupport::MakeComponent<RigidBody>(m_factory, pActor, "RigidBody");
    ASSERT_NE(pBody, nullptr);
    ASSERT_EQ(pBody->SetPropertyFromText("Kinematic", "true"), 0);
    ASSERT_EQ(pBody->SetPropertyFromText("Shape Size", "1 1 1"), 0);
    ASSERT_EQ(pBody->Start(m_context), 0);
    pActor->SetPos({0.f, 0.f, 5.f});
    // The actor moved after Start, so only the before-step hook can carry the new height to the
    // body. The hook is called under the same condition as in a frame: were a kinematic body left
    // out, it would stay at its starting height and miss the 5 checked below.
    for (int i = 0; i < 3; ++i) {
        if (pBody->IsCallbackRegistered(CALLBACK_BEFORE_PHYSICS_STEP))
            pBody->BeforePhysicsStep(m_context);
        Physics::PhysicsManager::GetInstance()->Step();
    }
    EXPECT_NEAR(pBody->GetPhysicActor()->GetGlobalPosition().z, 5.f, 1e-4f);
}
