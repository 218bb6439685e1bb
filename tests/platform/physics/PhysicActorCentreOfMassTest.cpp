// Moving a body's centre of mass moves its shapes against it, not in the world: the shapes
// stay where the actor's frame puts them, whatever centre was set before, and setting the
// same centre again leaves them where they are.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <vector>

#include "platform/physics/PhysicsScene.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

ShapeDesc Box(const Math::Vector3& size, const Math::Vector3& at)
{
    ShapeDesc shape;
    shape.type = ShapeType::Box;
    shape.dimensions = size;
    shape.localPose.translation = at;
    shape.simulationFilter.word0 = 1;
    return shape;
}

Math::Matrix34 Pose()
{
    Math::Matrix34 pose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(0.6f, {0.f, 0.f, 1.f}));
    pose.translation = {3.f, -7.f, 12.f};
    return pose;
}

PhysicActor* MakeBody(PhysicsScene& scene, const std::vector<ShapeDesc>& shapes, const Math::Vector3& centre)
{
    BodyDesc body;
    body.mass = 1200.f;
    body.centerOfMass = centre;
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "car";
    desc.globalPose = Pose();
    desc.body = &body;
    desc.shapes = shapes;
    PhysicActor* pActor = scene.CreateActor(desc);
    pActor->SetDisableGravity(true);
    return pActor;
}

void WorldBox(const PhysicActor* pActor, btVector3& vMin, btVector3& vMax)
{
    const btRigidBody* pBody = pActor->GetBtBody();
    pBody->getCollisionShape()->getAabb(pBody->getWorldTransform(), vMin, vMax);
}

} // namespace

TEST(PhysicActorCentreOfMass, ShapesStayInTheActorFrameAsTheCentreComesAndGoes)
{
    const Math::Vector3 a{0.f, 0.3f, -0.2f};
    const Math::Vector3 b{0.1f, -0.5f, 0.25f};
    struct Case {
        const char* pName;
        std::vector<ShapeDesc> shapes;
    } const cases[] = {
        {"one box", {Box({1.8f, 4.2f, 1.1f}, {0.f, 0.f, 0.f})}},
        {"a box off the frame's origin", {Box({1.8f, 4.2f, 1.1f}, {0.f, 0.4f, 0.3f})}},
        {"two boxes", {Box({1.8f, 4.2f, 1.1f}, {0.f, 0.f, 0.f}), Box({1.f, 1.f, 0.5f}, {0.f, -1.f, 0.8f})}},
    };
    // set in turn: the same centre twice, another, the first again, and no offset at all
    const Math::Vector3 sequence[] = {a, a, b, b, a, {0.f, 0.f, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        PhysicsScene scene;
        PhysicActor* pMoved = MakeBody(scene, c.shapes, a);
        ASSERT_TRUE(pMoved);
        for (const Math::Vector3& centre : sequence) {
            Math::Matrix34 cm;
            cm.translation = centre;
            pMoved->SetCMassLocalPose(cm);
            // a body made with that centre from the start, at the same actor pose
            PhysicsScene fresh;
            const PhysicActor* pMade = MakeBody(fresh, c.shapes, centre);
            ASSERT_TRUE(pMade);
            btVector3 vMovedMin, vMovedMax, vMadeMin, vMadeMax;
            WorldBox(pMoved, vMovedMin, vMovedMax);
            WorldBox(pMade, vMadeMin, vMadeMax);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(vMovedMin[i], vMadeMin[i], 1e-4f) << "axis " << i;
                EXPECT_NEAR(vMovedMax[i], vMadeMax[i], 1e-4f) << "axis " << i;
            }
            const Math::Vector3 at = pMoved->GetGlobalPose().translation;
            EXPECT_NEAR(at.x, 3.f, 1e-4f);
            EXPECT_NEAR(at.y, -7.f, 1e-4f);
            EXPECT_NEAR(at.z, 12.f, 1e-4f);
            EXPECT_EQ(pMoved->GetCMassLocalPose().translation.y, centre.y);
        }
    }
}
