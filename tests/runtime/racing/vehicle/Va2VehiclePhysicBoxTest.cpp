// The vehicle's physics box: a sensor copy of the chassis body, named after the car's HUD
// text, that is made when the car starts, rides with the chassis every frame and goes when
// the car stops.
#include <gtest/gtest.h>

#include <memory>

#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// "Rally" then e-acute: the node name keeps the ASCII units and marks the other one.
const char16_t kHudText[] = u"Rally\u00e9";
// The name is a fixed prefix plus one character per UTF-16 unit of the HUD text. U+00E9 is a
// single unit outside ASCII, so it gives one question mark and the six units of kHudText end as
// "Rally?". A change to the HUD text must be carried into this literal by hand.
const char kNodeName[] = "xVa2VehiclePhysicBox_Rally?";

// Searches the scene graph by name instead of asking the vehicle, so it still works once the car
// is gone. The tests count on null when no node has the name.
Graphics::GraphNode* FindBoxNode()
{
    return Graphics::Scene::GetInstance().GetSceneGraph()->FindChildNode(StringId(kNodeName));
}

// Compares each component with an absolute tolerance of 1e-4, since poses built from quaternions
// in float rarely match bit for bit.
void ExpectNear(const Math::Vector3& a, const Math::Vector3& b, const char* pWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << pWhat;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << pWhat;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << pWhat;
}

// Checks the three axes as well as the translation, so a box at the right place with the wrong
// turn fails too.
void ExpectSamePose(const Math::Matrix34& a, const Math::Matrix34& b, const char* pWhat)
{
    ExpectNear(a.xAxis, b.xAxis, pWhat);
    ExpectNear(a.yAxis, b.yAxis, pWhat);
    ExpectNear(a.zAxis, b.zAxis, pWhat);
    ExpectNear(a.translation, b.translation, pWhat);
}

// A built car turned 0.5 rad about Z at (3, -2, 0.75), with its vehicle component
// initialised but not started.
class Va2VehiclePhysicBox : public ::testing::Test {
protected:
    // The scene is emptied first so that no node left by an earlier test can answer FindBoxNode.
    // The vehicle is left unstarted because each test takes its own actor count or breaks the car
    // before calling Start.
    Va2VehiclePhysicBox()
    {
        Graphics::Scene::GetInstance().Reset();
        m_pCar = std::make_unique<Va2Test::BuiltCar>("BoxCar");
        m_pCar->m_pCar->SetLocalTransform(
            Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(0.5f, {0.f, 0.f, 1.f}), {3.f, -2.f, 0.75f}));
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        EXPECT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        // Set before any Start, because the start builds the node's name from this text.
        m_pVehicle->m_sHudText = kHudText;
    }
    ~Va2VehiclePhysicBox() override
    {
        // The car goes before the scene is reset, since its destruction is what takes the box's
        // node out of the graph.
        m_pCar.reset();
        Graphics::Scene::GetInstance().Reset();
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    Physics::PhysicsScene* Scene() const { return Physics::PhysicsManager::GetInstance()->GetScene(); }

    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    // Points into the car held by m_pCar, so whoever rebuilds the car must fetch this pointer
    // again, as the last test does.
    Va2Vehicle* m_pVehicle = nullptr;
};

TEST_F(Va2VehiclePhysicBox, StartMakesTheNamedNodeAndASensorCopyOfTheChassisAtTheOwner)
{
    // Counting first keeps the check independent of how many actors the car itself has put in the
    // scene.
    const uint32_t uActorsBefore = Scene()->GetActorCount();
    ASSERT_EQ(0, m_pVehicle->Start(Context()));

    Graphics::GraphNode* pNode = FindBoxNode();
    ASSERT_NE(nullptr, pNode);
    EXPECT_EQ(pNode, m_pVehicle->m_physicBox.pNode.Get());
    const Math::Matrix34 ownerPose = m_pCar->m_pCar->GetWorldTransform();
    // The node's local matrix is held against the owner's world transform. A node placed relative
    // to the car would show an identity here and fail.
    ExpectSamePose(ownerPose, pNode->GetLocalMatrix(), "node");

    EXPECT_EQ(uActorsBefore + 1, Scene()->GetActorCount());
    Physics::PhysicActor* pBox = m_pVehicle->GetPhysicBoxActor();
    ASSERT_NE(nullptr, pBox);
    EXPECT_EQ(m_pCar->m_pBody, m_pVehicle->m_physicBox.pRigidBody);
    ExpectSamePose(ownerPose, pBox->GetGlobalPose(), "actor");
    EXPECT_EQ(m_pCar->m_pCar, pBox->GetOwner());
    EXPECT_FLOAT_EQ(200.f, pBox->GetMass());

    // the chassis's shape and material, as a sensor that touches nothing
    ASSERT_EQ(1u, pBox->GetShapeCount());
    const Physics::ShapeDesc* pShape = pBox->GetShape(0);
    EXPECT_EQ(Physics::ShapeType::Box, pShape->type);
    // The fixture sets no box size on the vehicle, so the expected dimensions are those of the
    // chassis shape.
    ExpectNear({1.7f, 4.f, 0.6f}, pShape->dimensions, "size of the car's body");
    // This compares pointers: the copy shares the chassis's material object instead of having an
    // equal one of its own.
    EXPECT_EQ(m_pCar->m_pBody->GetMaterial(), pShape->material);
    EXPECT_TRUE(pBox->IsDynamic());
    EXPECT_TRUE(pBox->IsTrigger());
    EXPECT_TRUE(pBox->GetDisableCollision());
    EXPECT_TRUE(pBox->GetDisableGravity());
}

TEST_F(Va2VehiclePhysicBox, ManageGivesTheBoxTheChassisSpeedsAndTheOwnerPose)
{
    ASSERT_EQ(0, m_pVehicle->Start(Context()));
    Physics::PhysicActor* pBox = m_pVehicle->GetPhysicBoxActor();
    ASSERT_NE(nullptr, pBox);

    // The speeds are set after the start, so the box can only have them if Manage passes them on.
    m_pCar->Chassis()->SetLinearVelocity({1.f, -12.f, 0.5f});
    m_pCar->Chassis()->SetAngularVelocity({0.f, 0.2f, 0.3f});
    // Differs from the starting pose in both turn and place, so a box still standing where Start
    // put it fails.
    const Math::Matrix34 moved =
        Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(-1.f, {0.f, 0.f, 1.f}), {20.f, 5.f, 1.f});
    // Only the owner actor is moved here. The speeds are expected from the chassis, the pose from
    // the owner.
    m_pCar->m_pCar->SetLocalTransform(moved);
    Context().BeginFrame(0.01f);
    ASSERT_EQ(0, m_pVehicle->Manage(Context()));

    ExpectNear({1.f, -12.f, 0.5f}, pBox->GetLinearVelocity(), "linear velocity");
    ExpectNear({0.f, 0.2f, 0.3f}, pBox->GetAngularVelocity(), "angular velocity");
    ExpectSamePose(moved, pBox->GetGlobalPose(), "actor");

    // Between frames it coasts with the chassis: one scene step keeps them together.
    Scene()->Simulate(Physics::PhysicsManager::kStepSeconds);
    // Only y is checked because it dominates: -12 m/s over a 0.01 s step gives -0.12 m. A box
    // standing still would give 0, well outside the 0.01 tolerance.
    const Math::Vector3 travelled = pBox->GetGlobalPosition() - moved.translation;
    EXPECT_NEAR(-0.12f, travelled.y, 0.01f) << "the box keeps its speed through the step";
}

TEST_F(Va2VehiclePhysicBox, StopDestroysTheActorAndTheCarTakesTheNodeAway)
{
    ASSERT_EQ(0, m_pVehicle->Start(Context()));
    Physics::PhysicActor* pBox = m_pVehicle->GetPhysicBoxActor();
    ASSERT_NE(nullptr, pBox);
    // The id is taken while the actor is alive. After Stop the pointer may no longer be followed,
    // but the scene can still be asked for the id.
    const uint32_t uBoxId = pBox->GetId();

    ASSERT_EQ(0, m_pVehicle->Stop(Context()));
    EXPECT_EQ(nullptr, Scene()->FindActor(uBoxId));
    EXPECT_EQ(nullptr, m_pVehicle->GetPhysicBoxActor());
    EXPECT_NE(nullptr, FindBoxNode()) << "the node stays while the car lives";

    // a restart makes a new box under the same node
    ASSERT_EQ(0, m_pVehicle->Start(Context()));
    EXPECT_NE(nullptr, m_pVehicle->GetPhysicBoxActor());
    EXPECT_EQ(FindBoxNode(), m_pVehicle->m_physicBox.pNode.Get());
    ASSERT_EQ(0, m_pVehicle->Stop(Context()));

    m_pCar.reset();
    EXPECT_EQ(nullptr, FindBoxNode());
}

TEST_F(Va2VehiclePhysicBox, ABoxWithoutAChassisBodyFailsTheStart)
{
    struct Case {
        const char* pWhat;
        bool bForgetBody;  // the car has no rigid body at all
        bool bStopBody;    // the rigid body has no physics actor to copy
    };
    // Each row breaks one thing only, so a failure points at one cause.
    const Case cases[] = {
        {"no rigid body", true, false},
        {"a rigid body without its physics actor", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // Each row needs a car of its own, because the breakage of the row before would otherwise
        // remain. The old car is released before the scene is reset, as in the destructor.
        m_pCar.reset();
        Graphics::Scene::GetInstance().Reset();
        m_pCar = std::make_unique<Va2Test::BuiltCar>("BoxCar");
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        ASSERT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        ASSERT_EQ(0, m_pVehicle->PostObjectInit(desc));
        // The breakage comes after the car's start and the component's initialisation have
        // succeeded, so the vehicle's own Start is the step that meets it.
        if (c.bForgetBody)
            m_pVehicle->m_pRigidBody = nullptr;
        if (c.bStopBody)
            m_pCar->m_pBody->Stop(Context());
        // Counted after the breakage, because stopping the body can change the count by itself.
        // From here on a refused start must leave nothing behind.
        const uint32_t uActorsBefore = Scene()->GetActorCount();

        EXPECT_EQ(0x10000, m_pVehicle->Start(Context()));
        EXPECT_EQ(nullptr, m_pVehicle->GetPhysicBoxActor());
        EXPECT_EQ(uActorsBefore, Scene()->GetActorCount());
    }
}

} // namespace
