// The cloth's collision shapes: kept for the frame they were given in, refused (and
// logged) when they are malformed or past the cloth's limits.
#include <gtest/gtest.h>

#include <limits>

#include "components/ComponentTestFixture.h"
#include "platform/core/Log.h"
#include "platform/physics/ClothTemplate.h"

using namespace Brenmor;
using GameServices::ClothTemplate;

namespace {

// Exercises how a cloth takes collision spheres and capsules. Each test opens a frame with
// BeginFrame, adds spheres, joins them into capsules by the indices AddCollisionSphere returned,
// then reads both lists back. A refusal shows as -1 or false plus one logged error, which a
// LogCapture counts. m_scope is declared before m_actor, so the actor is built and destroyed
// inside the edit-mode scope.
class ClothTemplateShapes : public ::testing::Test {
protected:
    ClothTemplateShapes() : m_actor("Cloth") { m_pCloth = QorTest::AddComponent<ClothTemplate>(*m_actor); }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    QorTest::EditModeScope m_scope;
    QorTest::ActorScope m_actor;
    ClothTemplate* m_pCloth = nullptr;
};

TEST_F(ClothTemplateShapes, MalformedSpheresAndCapsulesAreRefusedAndLogged)
{
    Context().BeginFrame(0.01f);
    // These two accepted spheres make 0 and 1 the valid capsule ends, so 2 below is the first
    // index past the list.
    ASSERT_EQ(0, m_pCloth->AddCollisionSphere({1.f, 2.f, 3.f}, 0.5f));
    ASSERT_EQ(1, m_pCloth->AddCollisionSphere({1.f, 2.f, 4.f}, 0.5f));
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    struct SphereCase {
        const char* pWhat;
        Math::Vector3 vCenter;
        float fRadius;
    };
    // NaN needs rows of its own because every ordered comparison with it is false: a check such as
    // radius <= 0 would let it through.
    const SphereCase kSpheres[] = {
        {"zero radius", {0.f, 0.f, 0.f}, 0.f},
        {"negative radius", {0.f, 0.f, 0.f}, -1.f},
        {"NaN radius", {0.f, 0.f, 0.f}, fNaN},
        {"infinite radius", {0.f, 0.f, 0.f}, fInf},
        {"NaN centre", {fNaN, 0.f, 0.f}, 1.f},
        {"infinite centre", {0.f, 0.f, -fInf}, 1.f},
    };
    for (const SphereCase& c : kSpheres) {
        Core::LogCapture log;
        EXPECT_EQ(-1, m_pCloth->AddCollisionSphere(c.vCenter, c.fRadius)) << c.pWhat;
        EXPECT_EQ(1u, log.Count(Core::LOG_ERROR)) << c.pWhat;
    }
    struct CapsuleCase {
        int iFirst, iSecond;
    };
    // Each end is tried out of range while the other is valid, so a check on one end alone would
    // fail here.
    const CapsuleCase kCapsules[] = {{-1, 0}, {0, -1}, {0, 2}, {2, 1}, {std::numeric_limits<int>::max(), 0}};
    for (const CapsuleCase& c : kCapsules) {
        Core::LogCapture log;
        EXPECT_FALSE(m_pCloth->AddCollisionCapsule(c.iFirst, c.iSecond)) << c.iFirst << ", " << c.iSecond;
        EXPECT_EQ(1u, log.Count(Core::LOG_ERROR)) << c.iFirst << ", " << c.iSecond;
    }
    // Nothing refused was kept.
    EXPECT_EQ(2u, m_pCloth->GetCollisionSpheres().size());
    EXPECT_TRUE(m_pCloth->GetCollisionCapsules().empty());
    EXPECT_TRUE(m_pCloth->AddCollisionCapsule(0, 1));
}

TEST_F(ClothTemplateShapes, AFrameHoldsAtMostThirtyTwoSpheresAndThirtyTwoCapsules)
{
    Context().BeginFrame(0.01f);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(i, m_pCloth->AddCollisionSphere({0.f, 0.f, static_cast<float>(i)}, 1.f));
    // The modulo closes the ring: capsule 31 joins spheres 31 and 0, keeping every index valid.
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(m_pCloth->AddCollisionCapsule(i, (i + 1) % 32));
    Core::LogCapture log;
    EXPECT_EQ(-1, m_pCloth->AddCollisionSphere({0.f, 0.f, 0.f}, 1.f));
    // Spheres 0 and 1 both exist, so a bad index cannot be the reason for this refusal.
    EXPECT_FALSE(m_pCloth->AddCollisionCapsule(0, 1));
    EXPECT_EQ(2u, log.Count(Core::LOG_ERROR));
    EXPECT_EQ(32u, m_pCloth->GetCollisionSpheres().size());
    EXPECT_EQ(32u, m_pCloth->GetCollisionCapsules().size());
}

TEST_F(ClothTemplateShapes, ShapesLastOneFrame)
{
    Context().BeginFrame(0.01f);
    m_pCloth->AddCollisionSphere({0.f, 0.f, 0.f}, 1.f);
    m_pCloth->AddCollisionSphere({0.f, 0.f, 1.f}, 1.f);
    m_pCloth->AddCollisionCapsule(0, 1);
    // The cloth's own update later in the same frame keeps them.
    ASSERT_EQ(0, m_pCloth->Manage(Context()));
    EXPECT_EQ(2u, m_pCloth->GetCollisionSpheres().size());
    EXPECT_EQ(1u, m_pCloth->GetCollisionCapsules().size());

    // Next frame, the cloth updated before anyone gave it shapes: none are left.
    Context().BeginFrame(0.01f);
    // The lists are read only after Manage, so the test does not say whether they are already
    // empty between BeginFrame and Manage.
    ASSERT_EQ(0, m_pCloth->Manage(Context()));
    EXPECT_TRUE(m_pCloth->GetCollisionSpheres().empty());
    EXPECT_TRUE(m_pCloth->GetCollisionCapsules().empty());

    // Next frame again, a shape given before the cloth's update starts the frame's list.
    m_pCloth->AddCollisionSphere({0.f, 0.f, 5.f}, 2.f);
    Context().BeginFrame(0.01f);
    // Index 0 shows that the sphere from the frame before is gone; had it stayed, this one would
    // get 1. The radius of 3 rather than 2 confirms which sphere is held.
    ASSERT_EQ(0, m_pCloth->AddCollisionSphere({0.f, 0.f, 7.f}, 3.f));
    ASSERT_EQ(1u, m_pCloth->GetCollisionSpheres().size());
    EXPECT_FLOAT_EQ(3.f, m_pCloth->GetCollisionSpheres()[0].fRadius);
}

} // namespace
