/*
 * Drives RigidBody and TriggeringType components against a live physics scene and checks what the
 * bodies, their actors and the listeners end up with. Most tests make components through the
 * factory, set properties as text, call Start to create the physics body and then run the
 * fixture's Step, which stands in for the frame loop. Contacts and trigger events come back
 * through listener components on the same actor as the body, which record them for the checks. The
 * physics manager is one shared instance, reset before and after every test, so whatever a test
 * builds lives in a scene of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/TriggeringType.h"
#include "tests/support/MakeComponent.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

// A component that writes down the reports its actor's body hands out.
class ReportListener : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(ReportListener)
public:
    ReportListener(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}
    // Kind and other actor are pushed together, so the same index in both lists belongs to the
    // same report. The impulse is only summed, which is enough to tell that some contact carried
    // force.
    void OnCollisionGameplay(const CollisionInfo& info) override
    {
        collisions.push_back(info.iKind);
        otherActors.push_back(info.pOtherActor);
        impulse += info.fTotalImpulse;
    }
    // Status and other actor stay in step by index here too, so triggerOthers[0] is who caused
    // triggers[0].
    void OnTriggerPhysics(const TriggerInfo& info) override
    {
        triggers.push_back(info.uStatus);
        triggerOthers.push_back(info.pOtherActor);
    }
    std::vector<Actor*> triggerOthers;
    std::vector<int> collisions;
    std::vector<Actor*> otherActors;
    std::vector<uint32_t> triggers;
    float impulse = 0.f;
};

// On the first report it hears, takes a listener off its actor and puts a new one on.
class ListChanger : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(ListChanger)
public:
    ListChanger(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}
    // Changes the actor's component list from inside a report, while that report is still being
    // handed round. Only the first report does so; later ones are just counted, which gives the
    // test a number to measure the other listeners against.
    void OnCollisionGameplay(const CollisionInfo&) override
    {
        ++iReports;
        if (iReports != 1)
            return;
        // The test must set pTakenOff before the first physics step, since the first contact uses
        // it.
        GetOwner()->RemoveComponent(pTakenOff);
        CreationDesc desc;
        pPutOn = new ReportListener(*GetOwner(), desc);
        GetOwner()->AddComponent(pPutOn);
    }
    Component* pTakenOff = nullptr;
    ReportListener* pPutOn = nullptr;
    int iReports = 0;
};

} // namespace

QMU_IMPLEMENT_TYPE(ReportListener, "ReportListener", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(ListChanger, "ListChanger", Brenmor::GameServices::Component)

namespace {

class RigidBodyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Physics::PhysicsManager::ResetInstance();
        RegisterPhysicsComponents(&m_factory);
        // ListChanger is not registered, because its test makes it with new rather than by type
        // name.
        RegisterComponent<ReportListener>(&m_factory);
        // The path starts at the source directory, so the mesh is found whatever directory the
        // tests run from.
        auto mesh = Physics::CollisionMesh::LoadFile(std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh");
        // The ground is made straight through the physics factory, with no actor or RigidBody
        // behind it. That is why contacts with it report a null other actor.
        m_pGround = Physics::PhysicsFactory::CreateStaticMesh(mesh, Math::Matrix34());
    }
    void TearDown() override
    {
        // Components are taken down while the scene holding their bodies still exists. The
        // opposite order has a test of its own further down.
        m_factory.DestroyAllActors();
        Physics::PhysicsManager::ResetInstance();
    }
    template <typename T>
    T* Make(Actor* pActor, const char* pType)
    {
        return TestSupport::MakeComponent<T>(m_factory, pActor, pType);
    }
    // What the frame loop does for one physics step.
    void Step(int iSteps = 1)
    {
        for (int i = 0; i < iSteps; ++i) {
            // Registration is asked afresh on every step, so a body that gains or drops its hooks
            // between steps is treated accordingly. This pass comes before the simulation so that
            // a kinematic body gets its actor's new position in time for it.
            for (Actor* pActor : Actor::GetActorList())
                for (const auto& c : pActor->GetComponents())
                    if (c->IsCallbackRegistered(CALLBACK_BEFORE_PHYSICS_STEP))
                        c->BeforePhysicsStep(m_context);
            Physics::PhysicsManager::GetInstance()->Step();
            // Reports are handed out once the simulation step is over and before the after-step
            // hooks, so a listener may change actors and components without doing so in the middle
            // of the simulation.
            Physics::PhysicsManager::GetInstance()->DeliverReports();
            for (Actor* pActor : Actor::GetActorList())
                for (const auto& c : pActor->GetComponents())
                    if (c->IsCallbackRegistered(CALLBACK_AFTER_PHYSICS_STEP))
                        c->AfterPhysicsStep(m_context);
        }
    }

    ObjectFactory m_factory;
    Game::GameContext m_context;
    Physics::PhysicActor* m_pGround = nullptr;
};

} // namespace

TEST_F(RigidBodyTest, PropertiesByNameShapeTheBody)
{
    Actor* pActor = m_factory.CreateActor("Crate");
    pActor->SetPos({0.f, -10.f, 3.f});
    auto* pBody = Make<RigidBody>(pActor, "RigidBody");
    ASSERT_NE(pBody, nullptr);
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"Dynamic", "true"}, Case{"Mass", "250"}, Case{"Shape Size", "1 2 0.5"},
                          Case{"Collision Group", "5"}, Case{"Max Angular Velocity", "3"}, Case{"Material", "Wood"},
                          Case{"Center Of Mass", "0 0 -0.1"}}) {
        EXPECT_EQ(pBody->SetPropertyFromText(c.name, c.value), 0) << c.name;
    }
    // An out-of-range group is not an error: the call still returns 0 and 99 is stored as 31, the
    // highest group.
    EXPECT_EQ(pBody->SetPropertyFromText("Collision Group", "99"), 0);
    EXPECT_EQ(pBody->GetCollisionGroup(), 31) << "clamped to the last group";
    // Puts back a group inside the range, which the checks on the live body below expect.
    pBody->SetCollisionGroup(5);
    // The setter keeps the old value, so the 250 set by text above survives and reaches the body
    // in Start.
    pBody->SetMass(-3.f);
    EXPECT_FLOAT_EQ(pBody->GetMass(), 250.f) << "a negative mass is refused";
    ASSERT_EQ(pBody->Start(m_context), 0);
    Physics::PhysicActor* pPhys = pBody->GetPhysicActor(0);
    ASSERT_NE(pPhys, nullptr);
    EXPECT_EQ(pBody->GetPhysicActorCount(), 1u);
    // An index past the last body gives null; with one body, 1 is already past the end.
    EXPECT_EQ(pBody->GetPhysicActor(1), nullptr);
    EXPECT_TRUE(pPhys->IsDynamic());
    EXPECT_FLOAT_EQ(pPhys->GetMass(), 250.f);
    EXPECT_EQ(pPhys->GetCollisionGroup(), 5u);
    // The filter word holds the group number itself, 5, not a bit mask such as 1 << 5.
    EXPECT_EQ(pPhys->GetShape(0)->queryFilter.word0, 5u);
    EXPECT_EQ(pPhys->GetOwner(), pActor);
    EXPECT_EQ(pPhys->GetComponent(), pBody);
    EXPECT_EQ(pBody->GetMaterial()->GetName(), "Wood");
    // Shape sizes are full lengths, not half extents: the 2 from "1 2 0.5" arrives unchanged.
    EXPECT_FLOAT_EQ(pBody->GetPhysicShape()->dimensions.y, 2.f);
    EXPECT_NEAR(pPhys->GetGlobalPosition().z, 3.f, 1e-5f);
    // it falls and its actor follows, landing on its 0.5 m high side
    Step(200);
    // The ground is at height 0 and the box is 0.5 high, so its middle comes to rest at 0.5 / 2 =
    // 0.25. The tolerance leaves room for contact settling.
    EXPECT_NEAR(pActor->GetPos().z, 0.25f, 0.03f);
    EXPECT_NEAR(pActor->GetPos().y, -10.f, 0.05f);
    pBody->Stop(m_context);
    EXPECT_EQ(pBody->GetPhysicActor(), nullptr);
}

TEST_F(RigidBodyTest, SwitchesReachTheLiveBody)
{
    Actor* pActor = m_factory.CreateActor("Floater");
    pActor->SetPos({5.f, -10.f, 3.f});
    auto* pBody = Make<RigidBody>(pActor, "RigidBody");
    pBody->SetPropertyFromText("Dynamic", "1");
    ASSERT_EQ(pBody->Start(m_context), 0);
    // Each switch in this test is set after Start, so it has to reach the existing body and not
    // just the stored property. Without gravity the body has nothing to move it and stays at
    // height 3.
    pBody->SetDisableGravity(true);
    Step(50);
    EXPECT_NEAR(pActor->GetPos().z, 3.f, 1e-4f);
    pBody->SetDisableGravity(false);
    // With gravity back and collision off, the body drops past the ground at height 0. The limit
    // of -1 is low enough that a box resting or slightly sunk in the ground would not pass.
    pBody->SetDisableCollision(true);
    Step(150);
    EXPECT_LT(pActor->GetPos().z, -1.f) << "fell through the ground";
    // kinematic: the body follows the actor
    pBody->SetDisableCollision(false);
    // Kinematic turns the direction round: until now the actor followed the body, from here the
    // body takes the position set on the actor.
    pBody->SetKinematic(true);
    pActor->SetPos({5.f, -12.f, 2.f});
    Step(2);
    EXPECT_NEAR(pBody->GetPhysicActor()->GetGlobalPosition().y, -12.f, 1e-4f);
    // teleport
    pBody->SetKinematic(false);
    Math::Matrix34 t;
    t.translation = {8.f, -12.f, 1.f};
    // Checked with no Step in between, so Teleport itself must move the body. Kinematic was
    // switched off first, so the before-step hook has no part in it.
    pActor->Teleport(t);
    EXPECT_NEAR(pBody->GetPhysicActor()->GetGlobalPosition().x, 8.f, 1e-4f);
}

TEST_F(RigidBodyTest, ReportsReachEveryComponentOfTheActor)
{
    Actor* pBox = m_factory.CreateActor("Box");
    pBox->SetPos({0.f, -30.f, 1.f});
    auto* pBody = Make<RigidBody>(pBox, "RigidBody");
    auto* pListener = Make<ReportListener>(pBox, "ReportListener");
    pBody->SetPropertyFromText("Dynamic", "1");
    pBody->SetPropertyFromText("Mass", "10");
    ASSERT_EQ(pBody->Start(m_context), 0);

    Actor* pZone = m_factory.CreateActor("Zone");
    pZone->SetPos({10.f, -30.f, 4.f});
    auto* pZoneBody = Make<RigidBody>(pZone, "RigidBody");
    auto* pZoneListener = Make<ReportListener>(pZone, "ReportListener");
    pZoneBody->SetPropertyFromText("Trigger", "true");
    // Centred at height 4 with a side of 3, the zone reaches from 2.5 to 5.5, clear of the ground.
    pZoneBody->SetPropertyFromText("Shape Size", "3 3 3");
    ASSERT_EQ(pZoneBody->Start(m_context), 0);

    Step(100);
    ASSERT_FALSE(pListener->collisions.empty());
    // A contact begins with an impact report and goes on as sustained ones while the box rests, so
    // the first and last entries show both kinds.
    EXPECT_EQ(pListener->collisions.front(), CollisionInfo::kImpact);
    EXPECT_EQ(pListener->collisions.back(), CollisionInfo::kSustained);
    EXPECT_EQ(pListener->otherActors.front(), nullptr) << "the stage has no engine actor";
    EXPECT_GT(pListener->impulse, 0.f);

    // slide the box through the trigger zone
    pBody->GetPhysicActor()->SetGlobalPose(Math::Quaternion(), {10.f, -30.f, 8.f});
    // The box falls from height 8 into the zone at 5.5 and out below 2.5. Exactly two reports are
    // expected: staying inside produces none.
    Step(200);
    ASSERT_EQ(pZoneListener->triggers.size(), 2u);
    EXPECT_EQ(pZoneListener->triggers[0], TriggerInfo::kStatusEnter);
    EXPECT_EQ(pZoneListener->triggers[1], TriggerInfo::kStatusLeave);
}

// A component may take another off its actor, or put one on, while it hears a report: the
// report still reaches every component the actor had when it began, once, and a component
// put on hears only the reports after.
TEST_F(RigidBodyTest, AComponentChangingTheActorsListWhileHearingAReport)
{
    Actor* pBox = m_factory.CreateActor("Box");
    pBox->SetPos({0.f, -30.f, 1.f});
    auto* pBody = Make<RigidBody>(pBox, "RigidBody");
    pBody->SetPropertyFromText("Dynamic", "1");
    pBody->SetPropertyFromText("Mass", "10");
    CreationDesc desc;
    // Put on before the listener it will remove, so that listener is still waiting for the first
    // report when it is taken off.
    auto* pChanger = new ListChanger(*pBox, desc);
    pBox->AddComponent(pChanger);
    auto* pTakenOff = new ReportListener(*pBox, desc);
    pBox->AddComponent(pTakenOff);
    // The strong reference keeps the listener alive after RemoveComponent; without it, the check
    // on its collisions could read a deleted object.
    const StrongPtr<Component> keep(pTakenOff); // read after it has left the actor
    pChanger->pTakenOff = pTakenOff;
    ASSERT_EQ(pBody->Start(m_context), 0);

    Step(100);
    ASSERT_GT(pChanger->iReports, 2) << "the box rests on the ground, reported every step";
    EXPECT_EQ(pTakenOff->collisions.size(), 1u) << "told of the report it was taken off in, then never";
    ASSERT_NE(pChanger->pPutOn, nullptr);
    // The new listener misses only the report during which it was added: if the changer heard 60,
    // it heard 59.
    EXPECT_EQ(pChanger->pPutOn->collisions.size(), static_cast<size_t>(pChanger->iReports - 1));
    // Lookup by type finds the new listener because the old one, though still alive, is no longer
    // on the actor.
    EXPECT_EQ(GetComponent<ReportListener>(pBox), pChanger->pPutOn);
}

// A trigger source (a car's look-ahead marker) passes through a trigger zone and a loose
// crate: the zone reports it entering and leaving, the crate is neither pushed nor told.
TEST_F(RigidBodyTest, ATriggerSourceEntersTriggersAndPushesNothing)
{
    Actor* pZone = m_factory.CreateActor("Zone");
    pZone->SetPos({10.f, -30.f, 2.f});
    auto* pZoneBody = Make<RigidBody>(pZone, "RigidBody");
    auto* pZoneListener = Make<ReportListener>(pZone, "ReportListener");
    pZoneBody->SetPropertyFromText("Trigger", "true");
    // At height 2 and 6 tall, the zone spans -1 to 5 and so covers the marker's path at the
    // crate's resting height. Along x it spans 8.5 to 11.5.
    pZoneBody->SetPropertyFromText("Shape Size", "3 3 6");
    ASSERT_EQ(pZoneBody->Start(m_context), 0);

    Actor* pCrate = m_factory.CreateActor("Crate");
    pCrate->SetPos({20.f, -30.f, 1.f});
    auto* pCrateBody = Make<RigidBody>(pCrate, "RigidBody");
    auto* pCrateListener = Make<ReportListener>(pCrate, "ReportListener");
    pCrateBody->SetPropertyFromText("Dynamic", "1");
    pCrateBody->SetPropertyFromText("Mass", "10");
    ASSERT_EQ(pCrateBody->Start(m_context), 0);
    Step(120); // the crate settles on the ground
    // Taken after settling, so the later comparison measures only what the marker does to the
    // crate, not its landing.
    const Math::Vector3 crateAt = pCrateBody->GetPhysicActor()->GetGlobalPosition();
    // Drops the reports of the landing, so what is checked later comes from the marker's pass
    // alone.
    pCrateListener->collisions.clear();
    pCrateListener->otherActors.clear();

    Actor* pMarker = m_factory.CreateActor("Marker");
    // Uses the crate's own height, so the path runs through its middle and not over it.
    pMarker->SetPos({0.f, -30.f, crateAt.z});
    auto* pSource = Make<TriggeringType>(pMarker, "Brenmor::GameServices::TriggeringType");
    ASSERT_NE(pSource, nullptr) << "the trigger source is known by its engine name";
    Step();
    EXPECT_EQ(pSource->GetPhysicActor(), nullptr) << "type 0 triggers nothing";
    pSource->SetTriggeringType(2);
    // The marker goes from x 0 to 30. It is inside the zone from about i = 85 to 115 and reaches
    // the crate's centre at i = 200.
    for (int i = 0; i <= 300; ++i) { // 0.1 m a step, through the zone and the crate
        pMarker->SetPos({0.1f * static_cast<float>(i), -30.f, crateAt.z});
        Step();
    }
    ASSERT_NE(pSource->GetPhysicActor(), nullptr);
    ASSERT_EQ(pZoneListener->triggers.size(), 2u);
    EXPECT_EQ(pZoneListener->triggers[0], TriggerInfo::kStatusEnter);
    EXPECT_EQ(pZoneListener->triggers[1], TriggerInfo::kStatusLeave);
    EXPECT_EQ(pZoneListener->triggerOthers[0], pMarker);
    const Math::Vector3 crateNow = pCrateBody->GetPhysicActor()->GetGlobalPosition();
    EXPECT_LT((crateNow - crateAt).Length(), 1e-3f) << "the marker went through the crate";
    // The resting crate may go on reporting the ground, so the list need not be empty; it just
    // must not name the marker.
    for (Actor* pOther : pCrateListener->otherActors)
        EXPECT_NE(pOther, pMarker);

    // back through the zone with the source switched off: no body, no report
    pSource->SetTriggeringType(0);
    // Type 0 takes the body away at once, without waiting for a step.
    EXPECT_EQ(pSource->GetPhysicActor(), nullptr);
    // Steps of 1 m are coarse but still put the marker at x 11, 10 and 9, inside the zone, so a
    // source left on would add reports to the two already there.
    for (int i = 30; i >= 0; --i) {
        pMarker->SetPos({static_cast<float>(i), -30.f, crateAt.z});
        Step();
    }
    EXPECT_EQ(pZoneListener->triggers.size(), 2u);
}

TEST_F(RigidBodyTest, StaticMeshBodyFromAFile)
{
    Actor* pActor = m_factory.CreateActor("Road");
    auto* pBody = Make<RigidBody>(pActor, "RigidBody");
    // Shape 3 is the triangle mesh, as the type check below confirms. With "Dynamic" left unset
    // the body comes out static.
    pBody->SetPropertyFromText("Shape", "3");
    pBody->SetPropertyFromText("Mesh File", (std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh").c_str());
    ASSERT_EQ(pBody->Start(m_context), 0);
    EXPECT_TRUE(pBody->GetPhysicActor()->IsStatic());
    EXPECT_EQ(pBody->GetPhysicShape()->type, Physics::ShapeType::TriangleMesh);

    Actor* pBad = m_factory.CreateActor("BadRoad");
    auto* pBadBody = Make<RigidBody>(pBad, "RigidBody");
    pBadBody->SetPropertyFromText("Shape", "3");
    pBadBody->SetPropertyFromText("Mesh File", "/nonexistent/road.qmesh");
    // The capture must exist before Start, which is where the file is loaded. Start then fails
    // with 0x10000 and leaves no body.
    Core::LogCapture log;
    EXPECT_EQ(pBadBody->Start(m_context), 0x10000);
    EXPECT_EQ(pBadBody->GetPhysicActor(), nullptr);
    EXPECT_TRUE(log.Contains("did not load", Core::LOG_ERROR));
}

TEST_F(RigidBodyTest, ASceneResetLeavesTheComponentWithoutABody)
{
    Actor* pActor = m_factory.CreateActor("Crate");
    auto* pBody = Make<RigidBody>(pActor, "RigidBody");
    pBody->SetPropertyFromText("Dynamic", "1");
    ASSERT_EQ(pBody->Start(m_context), 0);
    ASSERT_NE(pBody->GetPhysicActor(), nullptr);
    // The scene goes while the component is still alive, so the component must notice that its
    // body went with it and answer null and 0, not hand out an old pointer.
    Physics::PhysicsManager::ResetInstance(); // a level unload drops the scene first
    EXPECT_EQ(pBody->GetPhysicActor(), nullptr);
    EXPECT_EQ(pBody->GetPhysicActorCount(), 0u);
    // The setter, the step hooks and Stop all run here with no body to act on, and Stop still
    // returns 0.
    pBody->SetMass(5.f);
    Step(2);
    EXPECT_EQ(pBody->Stop(m_context), 0);
    // and it can be made again in the new scene
    EXPECT_EQ(pBody->InstanciatePhysicActor(), 0);
    EXPECT_NE(pBody->GetPhysicActor(), nullptr);
    // Just the remade body: the ground from SetUp belonged to the scene that was dropped.
    EXPECT_EQ(Physics::PhysicsManager::GetInstance()->GetScene()->GetActorCount(), 1u);
}

TEST_F(RigidBodyTest, AnImpossibleValueIsRefusedNamingFileLineAndValueAndTheBodyKeepsItsDefault)
{
    struct Case {
        const char* pProperty;
        const char* pValue;
        const char* pWhy; // null: the body is built
    };
    const Case cases[] = {
        {"Mass", "0", "must be more than 0"},
        {"Mass", "-1200", "must be more than 0"},
        {"Mass", "nan", "not a finite number"},
        {"Mass", "inf", "not a finite number"},
        {"Shape Size", "1.7 -4 0.6", "must not be negative"},
        {"Shape Size", "1.7 inf 0.6", "not a finite number"},
        {"Inertia", "-1 1 1", "must not be negative"},
        {"Center Of Mass", "0 nan 0", "not a finite number"},
        {"Linear Damping", "-0.5", "must not be negative"},
        {"Max Angular Velocity", "-3", "must not be negative"},
        {"Mass", "1200", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pProperty) + " " + c.pValue);
        const std::string sLevel = std::string("<level>\n<actor name=\"Car\">\n<component type=\"RigidBody\">\n"
                                               "<property name=\"Dynamic\" value=\"true\"/>\n<property name=\"") +
                                   c.pProperty + "\" value=\"" + c.pValue +
                                   "\"/>\n</component>\n<actor name=\"Wheel\"/>\n</actor>\n</level>\n";
        std::vector<ActorDesc> descs;
        ASSERT_EQ(Game::LevelFile::ParseLevelText(sLevel, "car.plm", descs), 0);
        ASSERT_EQ(descs.size(), 1u);
        Core::LogCapture log;
        SerializationContext context;
        // The parsed descriptions get the file name for their messages from this context.
        context.sFile = "car.plm";
        Actor* pCar = m_factory.CreateActorFromDesc(descs[0], nullptr, &context);
        if (!c.pWhy) {
            ASSERT_NE(pCar, nullptr);
            EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
            ASSERT_EQ(GetComponent<RigidBody>(pCar)->Start(m_context), 0);
            EXPECT_FLOAT_EQ(GetComponent<RigidBody>(pCar)->GetPhysicActor()->GetMass(), 1200.f);
            // Actors are cleared before the next case, because the count of 2 checked below is for
            // the whole factory.
            m_factory.DestroyAllActors();
            continue;
        }
        // the value is refused, the property keeps its default; the car and its wheel are built
        ASSERT_NE(pCar, nullptr);
        EXPECT_EQ(m_factory.GetActorCount(), 2u) << "the car and its wheel";
        const std::string sRefused = std::string("car.plm:5: value \"") + c.pValue + "\" of property \"" + c.pProperty +
                                     "\" on component RigidBody of actor \"Car\" refused: " + c.pWhy;
        EXPECT_TRUE(log.Contains(sRefused, Core::LOG_ERROR)) << sRefused;
        EXPECT_FALSE(log.Contains("left out")) << "the actor is not left out";
        // A second, untouched RigidBody supplies the default as text, so the test need not spell
        // out default values. It is made after the actor count is checked, since it adds one.
        Actor* pPlain = m_factory.CreateActor(StringId("Plain"));
        CreationDesc creation;
        Component* pDefault = m_factory.CreateComponent(*pPlain, StringId("RigidBody"), creation);
        std::string sKept, sDefault;
        ASSERT_NE(pDefault, nullptr);
        ASSERT_TRUE(GetComponent<RigidBody>(pCar)->GetPropertyAsText(StringId(c.pProperty), sKept));
        ASSERT_TRUE(pDefault->GetPropertyAsText(StringId(c.pProperty), sDefault));
        EXPECT_EQ(sKept, sDefault) << "the refused value left the default";
        m_factory.DestroyAllActors();
    }
}

TEST_F(RigidBodyTest, AShapeWithoutSizeMakesNoBody)
{
    struct Case {
        const char* pShape;
        const char* pSize;
        bool bMade;
    };
    // Shape 0 is a box and needs all three sizes, 1 is a sphere and 2 a capsule. So "1 0 1" fails
    // as a box, while "0.5 0 0" passes as a sphere, which reads only the first number.
    const Case cases[] = {
        {"0", "1 0 1", false},     // a flat box
        {"1", "0 0 0", false},     // a sphere without radius
        {"2", "0 1 0", false},     // a capsule without radius
        {"0", "1 1 1", true},
        {"1", "0.5 0 0", true},    // a sphere uses its radius only
        {"2", "0.3 0 0", true},    // a capsule of length 0 is a sphere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pShape) + ": " + c.pSize);
        Actor* pActor = m_factory.CreateActor("Crate");
        auto* pBody = Make<RigidBody>(pActor, "RigidBody");
        ASSERT_EQ(pBody->SetPropertyFromText("Shape", c.pShape), 0);
        // Zero is accepted as a property value, unlike a negative one; whether it makes a usable
        // shape depends on the shape kind, so that is decided in Start.
        ASSERT_EQ(pBody->SetPropertyFromText("Shape Size", c.pSize), 0);
        Core::LogCapture log;
        EXPECT_EQ(pBody->Start(m_context), c.bMade ? 0 : 0x10000);
        EXPECT_EQ(pBody->GetPhysicActor() != nullptr, c.bMade);
        // The error must appear exactly when no body is made: a good shape that logs it fails as
        // well.
        EXPECT_EQ(log.Contains("RigidBody of 'Crate': Shape Size", Core::LOG_ERROR), !c.bMade);
        // Called for the failed cases too, so Stop also runs on a component that has no body.
        pBody->Stop(m_context);
        m_factory.DestroyAllActors();
    }
}
