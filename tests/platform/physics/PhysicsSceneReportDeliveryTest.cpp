// Reports handed to the sinks keep the actors they name, and drop an actor once it is
// destroyed: between the step and the delivery, between two steps gathered for one
// delivery, or by a sink in the middle of the delivery.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

std::string StagePath() { return std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh"; }

// Records what it is handed; on its first report it may destroy another actor.
struct Sink : ContactReportSink {
    PhysicsScene* pScene = nullptr;
    PhysicActor* pSelf = nullptr;
    PhysicActor* pVictim = nullptr; // destroyed on the first report, if set
    PhysicActor** ppDestroyed = nullptr;
    std::vector<const PhysicActor*> others;
    std::vector<const PhysicActor*> selves;
    void OnPhysicsCollision(const GameServices::CollisionInfo& info) override
    {
        others.push_back(info.pOtherPhysicActor);
        selves.push_back(info.pPhysicActor);
        if (pVictim && !*ppDestroyed) {
            *ppDestroyed = pVictim;
            pScene->DestroyActor(pVictim);
        }
    }
    void OnPhysicsTrigger(const GameServices::TriggerInfo&) override {}
};

PhysicActor* MakeBox(PhysicsScene& scene, const Math::Vector3& pos, ContactReportSink* pSink)
{
    BodyDesc body;
    body.mass = 5.f;
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "box";
    desc.globalPose.translation = pos;
    desc.body = &body;
    desc.reportSink = pSink;
    ShapeDesc shape;
    shape.type = ShapeType::Box;
    shape.dimensions = {1.f, 1.f, 1.f};
    shape.simulationFilter.word0 = 1;
    shape.queryFilter.word0 = 1;
    desc.shapes.push_back(shape);
    return scene.CreateActor(desc);
}

class ReportDelivery : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh = CollisionMesh::LoadFile(StagePath());
        ASSERT_TRUE(mesh);
        ASSERT_TRUE(PhysicsFactory::CreateStaticMesh(mesh, Math::Matrix34(), &scene, "stage"));
        // a box pressed into the ground, another pressed onto it: both touch from the first step
        low = MakeBox(scene, {0.f, -80.f, 0.49f}, &lowSink);
        high = MakeBox(scene, {0.f, -80.f, 1.48f}, &highSink);
        ASSERT_TRUE(low && high);
    }
    PhysicsScene scene;
    std::shared_ptr<CollisionMesh> mesh;
    Sink lowSink;
    Sink highSink;
    PhysicActor* low = nullptr;
    PhysicActor* high = nullptr;
};

} // namespace

TEST_F(ReportDelivery, BothBoxesHearOfTheirTouchesWithTheActorsNamed)
{
    scene.Simulate(PhysicsManager::kStepSeconds);
    scene.DeliverReports();
    ASSERT_FALSE(lowSink.others.empty());
    ASSERT_FALSE(highSink.others.empty());
    for (const PhysicActor* p : lowSink.selves)
        EXPECT_EQ(p, low);
    for (const PhysicActor* p : highSink.selves)
        EXPECT_EQ(p, high);
    EXPECT_EQ(highSink.others, std::vector<const PhysicActor*>{low});
    EXPECT_NE(std::find(lowSink.others.begin(), lowSink.others.end(), high), lowSink.others.end());
}

TEST_F(ReportDelivery, ABoxDestroyedBetweenTwoGatheredStepsIsNamedInNoReport)
{
    scene.Simulate(PhysicsManager::kStepSeconds);
    const PhysicActor* pGone = high;
    scene.DestroyActor(high);
    scene.Simulate(PhysicsManager::kStepSeconds);
    scene.DeliverReports();
    EXPECT_TRUE(highSink.others.empty()) << "the destroyed box's sink hears nothing";
    ASSERT_FALSE(lowSink.others.empty()) << "the box that stays still hears of the ground";
    for (const PhysicActor* p : lowSink.others)
        EXPECT_NE(p, pGone);
}

// Each sink destroys the other box on the first report it is handed; whichever is handed a
// report first, the box it destroyed is handed nothing and named in nothing after that.
TEST_F(ReportDelivery, ABoxDestroyedByASinkDuringTheDeliveryIsDroppedFromTheRest)
{
    PhysicActor* pDestroyed = nullptr;
    lowSink.pScene = highSink.pScene = &scene;
    lowSink.pVictim = high;
    highSink.pVictim = low;
    lowSink.ppDestroyed = highSink.ppDestroyed = &pDestroyed;
    scene.Simulate(PhysicsManager::kStepSeconds);
    scene.DeliverReports();
    ASSERT_NE(pDestroyed, nullptr);
    const Sink& survivor = pDestroyed == high ? lowSink : highSink;
    const Sink& victim = pDestroyed == high ? highSink : lowSink;
    EXPECT_TRUE(victim.others.empty()) << "the destroyed box's sink is handed nothing after its first report";
    ASSERT_FALSE(survivor.others.empty());
    for (size_t i = 1; i < survivor.others.size(); ++i)
        EXPECT_NE(survivor.others[i], pDestroyed) << "report " << i << " after the destroy";
    EXPECT_EQ(scene.GetActorCount(), 2u);
}
