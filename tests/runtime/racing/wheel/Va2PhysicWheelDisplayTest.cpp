// What a physics wheel shows: the surface mask of its ground hit, its tracked step results
// and the turned wheel and brake nodes of its drawn model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/ValueTracker.h"
#include "platform/engine/GameContext.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/vehicle/Va2CarRig.h"

using namespace Brenmor;

namespace {

void ExpectNear(const Math::Vector3& a, const Math::Vector3& b, const char* pWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << pWhat;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << pWhat;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << pWhat;
}

} // namespace

// The material's flags name the surface; the shape's query flag word stands in only where
// the material has none, it is never mixed in.
TEST(Va2PhysicWheelContact, SurfaceMaskIsTheMaterialsFlagsElseTheShapeWord)
{
    struct Case {
        uint32_t uMaterialFlags;
        uint32_t uShapeWord1;
        uint32_t uExpected;
    };
    const Case cases[] = {{0x80u, 0x04u, 0x80u}, {0u, 0x04u, 0x04u}, {0x03u, 0u, 0x03u}, {0u, 0u, 0u}};
    Va2Test::CarRig rig;
    Va2PhysicWheel* pWheel = rig.m_apWheels[0];
    for (const Case& c : cases) {
        pWheel->m_raycastHit.valid = true;
        pWheel->m_raycastHit.materialFlags = c.uMaterialFlags;
        pWheel->m_raycastHit.queryFilterData.word1 = c.uShapeWord1;
        pWheel->ApplySuspensionHit();
        EXPECT_EQ(pWheel->m_uSurfaceMask, c.uExpected)
            << "material " << c.uMaterialFlags << ", shape " << c.uShapeWord1;
    }
}

// Start tracks five step results in a group named after the wheel actor; Stop, or the
// wheel's end, removes it.
TEST(Va2PhysicWheelTracker, StartTracksTheStepResultsAndStopRemovesThem)
{
    Va2Test::CarRig rig; // makes the game context
    Game::GameContext& context = *Game::GameContext::s_pInstance;
    Va2PhysicWheel* pWheel = rig.m_apWheels[0];
    const size_t uBefore = Core::ValueTracker::FindGroups("front_left_wheel").size();
    ASSERT_EQ(pWheel->Start(context), 0);
    const std::vector<uint32_t> groups = Core::ValueTracker::FindGroups("front_left_wheel");
    ASSERT_EQ(groups.size(), uBefore + 1);
    const uint32_t uGroup = groups.back();
    const Core::ValueTracker::Group* pGroup = Core::ValueTracker::FindGroup(uGroup);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->iFrequency, 2);
    EXPECT_EQ(pGroup->variables.size(), 5u);
    struct Bound {
        const char* pName;
        float* pField;
    };
    const Bound bound[] = {{"SuspJounce", &pWheel->m_stepResults.suspJounce},
                           {"SuspJounceSpeed", &pWheel->m_stepResults.suspJounceSpeed},
                           {"SuspForce", &pWheel->m_stepResults.suspSpringForce},
                           {"Longitudinal Slip", &pWheel->m_stepResults.longitudinalSlip},
                           {"Lateral Slip", &pWheel->m_stepResults.lateralSlip}};
    float fValue = 1.f;
    for (const Bound& b : bound) {
        *b.pField = fValue;
        float fRead = -1.f;
        EXPECT_TRUE(Core::ValueTracker::ReadValue(uGroup, b.pName, fRead)) << b.pName;
        EXPECT_EQ(fRead, fValue) << b.pName << " reads the wheel's live result";
        fValue += 1.f;
    }
    {
        Va2Test::CarRig other;
        ASSERT_EQ(other.m_apWheels[0]->Start(context), 0);
        EXPECT_EQ(Core::ValueTracker::FindGroups("front_left_wheel").size(), uBefore + 2);
    }
    EXPECT_EQ(Core::ValueTracker::FindGroups("front_left_wheel").size(), uBefore + 1)
        << "the other car's wheel took its group when it went";
    EXPECT_NE(Core::ValueTracker::FindGroup(uGroup), nullptr) << "the first car keeps its group";
    pWheel->Stop(context);
    EXPECT_EQ(Core::ValueTracker::FindGroup(uGroup), nullptr);
}

// With "Wheel" and "Brake" nodes under the wheel actor's node, the turn goes to the nodes
// and the actor keeps its pose; the brake only steers. Right-side wheels are turned half
// round; the right-front and left-rear brakes sit a quarter turn round the axle.
TEST(Va2PhysicWheelNodes, RotationTurnsTheWheelAndBrakeNodes)
{
    constexpr float kPi = 3.14159265f;
    struct Case {
        int iWheel;                  // front left, front right, rear left, rear right
        Math::Vector3 euler;         // rotation about the axle, 0, steer
        Math::Vector3 wheelAxle;     // where the wheel node takes its local x axis
        Math::Vector3 wheelUp;       // and its local z axis
        Math::Vector3 brakeUp;       // where the brake node takes its local z axis
    };
    const Case cases[] = {
        {0, {0.f, 0.f, kPi / 2.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
        {0, {kPi / 2.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, -1.f, 0.f}, {0.f, 0.f, 1.f}},
        {1, {0.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}},
        {1, {kPi / 2.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, {0.f, -1.f, 0.f}, {0.f, 1.f, 0.f}},
        {2, {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, -1.f, 0.f}},
        {3, {0.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
    };
    for (const Case& c : cases) {
        Va2Test::CarRig rig;
        GameServices::Actor& actor = *rig.m_apWheelActors[c.iWheel];
        StrongPtr<Graphics::GraphNode> pNode(new Graphics::GraphNode(StringId("WheelModel")));
        StrongPtr<Graphics::GraphNode> pWheelNode(new Graphics::GraphNode(StringId("Wheel")));
        StrongPtr<Graphics::GraphNode> pBrakeNode(new Graphics::GraphNode(StringId("Brake")));
        pNode->AddChild(pWheelNode.Get());
        pNode->AddChild(pBrakeNode.Get());
        actor.SetNode(pNode.Get());
        Va2PhysicWheel* pWheel = rig.m_apWheels[c.iWheel];
        ASSERT_EQ(pWheel->Start(*Game::GameContext::s_pInstance), 0);
        const Math::Matrix34 before = actor.GetLocalTransform();
        pWheel->SetVisualRotation(c.euler);
        EXPECT_TRUE(actor.GetLocalTransform() == before) << "wheel " << c.iWheel << ": the actor keeps its pose";
        const Math::Matrix34& w = pWheelNode->GetLocalMatrix();
        ExpectNear(w.xAxis, c.wheelAxle, "wheel axle");
        ExpectNear(w.zAxis, c.wheelUp, "wheel up");
        ExpectNear(w.translation, Math::Vector3(), "wheel translation");
        ExpectNear(pBrakeNode->GetLocalMatrix().zAxis, c.brakeUp, "brake up");
        pWheel->Stop(*Game::GameContext::s_pInstance);
        actor.SetNode(nullptr);
    }
}

// Without the nodes the actor itself turns.
TEST(Va2PhysicWheelNodes, WithoutNodesTheActorTurns)
{
    Va2Test::CarRig rig;
    Va2PhysicWheel* pWheel = rig.m_apWheels[0];
    ASSERT_EQ(pWheel->Start(*Game::GameContext::s_pInstance), 0);
    pWheel->SetVisualRotation({0.f, 0.f, 3.14159265f / 2.f});
    ExpectNear(rig.m_apWheelActors[0]->GetLocalTransform().xAxis, {0.f, 1.f, 0.f}, "actor axle");
    // a rotation that is not a number on any one axis leaves the wheel as it was
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const Math::Vector3& bad : {Math::Vector3(kNaN, 0.f, 0.f), Math::Vector3(0.f, kNaN, 0.f),
                                     Math::Vector3(0.f, 0.f, kNaN)}) {
        const Math::Matrix34 before = rig.m_apWheelActors[0]->GetLocalTransform();
        pWheel->SetVisualRotation(bad);
        EXPECT_TRUE(rig.m_apWheelActors[0]->GetLocalTransform() == before);
    }
    pWheel->Stop(*Game::GameContext::s_pInstance);
}
