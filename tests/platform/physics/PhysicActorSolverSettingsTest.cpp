// A body's sleep threshold and solver passes: a body resting on the ground falls asleep
// under the library's own thresholds, never with a threshold of 0; the scene solves with
// the most passes any moving body asks for.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <limits>
#include <string>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsScene.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

PhysicActor* MakeBox(PhysicsScene& scene, const Math::Vector3& pos, bool bDynamic = true)
{
    BodyDesc body;
    body.mass = 100.f;
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "box";
    desc.globalPose.translation = pos;
    desc.body = bDynamic ? &body : nullptr;
    ShapeDesc shape;
    shape.dimensions = {1.f, 1.f, 1.f};
    shape.simulationFilter.word0 = 1;
    desc.shapes.push_back(shape);
    return scene.CreateActor(desc);
}

} // namespace

TEST(PhysicActorSleepThreshold, RestingBodySleepsUnlessItsThresholdIsZero)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* pName;
        bool bSet;
        float fThreshold;
        float fExpectedRead;
        bool bAsleep; // after 5 s at rest
    } const cases[] = {
        {"library thresholds", false, 0.f, -1.f, true},
        {"zero keeps it awake", true, 0.f, 0.f, false},
        {"negative is ignored", true, -1.f, -1.f, true},
        {"NaN is ignored", true, kNaN, -1.f, true},
        {"a generous threshold", true, 0.5f, 0.5f, true},
    };
    auto mesh = CollisionMesh::LoadFile(std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh");
    ASSERT_TRUE(mesh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        PhysicsScene scene;
        PhysicsFactory::CreateStaticMesh(mesh, Math::Matrix34(), &scene, "stage");
        PhysicActor* pBox = MakeBox(scene, {0.f, 0.f, 0.6f});
        ASSERT_NE(pBox, nullptr);
        if (c.bSet)
            pBox->SetSleepThreshold(c.fThreshold);
        EXPECT_FLOAT_EQ(pBox->GetSleepThreshold(), c.fExpectedRead);
        for (int i = 0; i < 500; ++i)
            scene.Simulate(0.01f);
        EXPECT_EQ(pBox->IsSleeping(), c.bAsleep);
    }
}

// A body that asks for more passes gets them on the joints that hold it (the most either
// body asks for); the scene's own count stays, whatever its bodies ask for.
TEST(PhysicActorSolverIterations, ABodysPassesGoToItsJointsNotTheScene)
{
    struct Case {
        const char* pName;
        uint32_t uFirst, uSecond; // 0: not set
        int iExpectedOnJoint;     // -1: the scene's count
    } const cases[] = {
        {"default", 0, 0, -1},
        {"one body asks for 15", 15, 0, 15},
        {"fewer than the default keeps the default", 4, 0, -1},
        {"the larger of two", 15, 40, 40},
        {"at most 255", 1000, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        PhysicsScene scene;
        PhysicActor* pFirst = MakeBox(scene, {0.f, 0.f, 5.f});
        PhysicActor* pSecond = MakeBox(scene, {1.f, 0.f, 5.f});
        JointDesc d;
        d.scene = &scene;
        d.type = JointType::Hinge;
        d.actors[0] = pFirst;
        d.actors[1] = pSecond;
        Joint* pJoint = scene.CreateJoint(d);
        ASSERT_NE(nullptr, pJoint);
        if (c.uFirst)
            pFirst->SetSolverIterationCount(c.uFirst);
        if (c.uSecond)
            pSecond->SetSolverIterationCount(c.uSecond);
        scene.Simulate(0.01f);
        EXPECT_EQ(c.iExpectedOnJoint, pJoint->GetBtConstraint()->getOverrideNumSolverIterations());
        EXPECT_EQ(scene.GetSolverIterationCount(), PhysicsScene::kDefaultSolverIterations);
        EXPECT_EQ(static_cast<int>(PhysicsScene::kDefaultSolverIterations),
                  scene.GetBtWorld()->getSolverInfo().m_numIterations);
    }
}
