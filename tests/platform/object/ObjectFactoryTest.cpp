/*
 * Checks how an ObjectFactory turns type names and descriptions into actors with components, and
 * how those actors are then found, cloned, described and destroyed. The fixture gives each test
 * its own factory with four component types registered, and a log capture that tests search for
 * the messages they expect. Descriptions are filled in by hand, handed to the factory, and the
 * built actor is read back through GetComponent. The round-trip test adds the way back, from a
 * live actor to a description, and compares the values as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestComponents.h"
#include "platform/core/Log.h"

using namespace ObjectModelTest;

namespace {

// googletest builds a new fixture object for each test, so registrations, actors and captured
// messages do not carry over from one test to the next.
class ObjectFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of these calls matters: the first test compares GetRegisteredNames with
        // exactly this sequence.
        RegisterComponent<AllKinds>(&m_factory);
        RegisterComponent<Tyres>(&m_factory);
        RegisterComponent<TyresLeaf>(&m_factory);
        RegisterComponent<NeedsSibling>(&m_factory);
    }
    ObjectFactory m_factory;
    Core::LogCapture m_log;
};

// One property as a file gives it: name, value, line.
struct Written {
    const char* pName;
    const char* pValue;
    int iLine;
};

// Builds a component description as a level reader would hand it over. Properties keep the given
// order and repeated names are not merged, which lets a test give one property twice and see which
// value stays. The line numbers come back in the logged errors.
ComponentDesc Describe(const char* pType, std::vector<Written> properties, int iLine = 0)
{
    ComponentDesc desc;
    desc.typeName = StringId(pType);
    for (const Written& property : properties) {
        desc.properties.emplace_back();
        desc.properties.back().sName = property.pName;
        desc.properties.back().sValue = property.pValue;
        desc.properties.back().iLine = property.iLine;
    }
    desc.iLine = iLine;
    return desc;
}

} // namespace

TEST_F(ObjectFactoryTest, RegistersInOrderAndUnregistersByName)
{
    // The second entry is the registered name "Test::Tyres", which differs from the C++ class
    // name; lookups go by the registered one.
    EXPECT_EQ(m_factory.GetRegisteredNames(),
              (std::vector<StringId>{"AllKinds", "Test::Tyres", "TyresLeaf", "NeedsSibling"}));
    EXPECT_EQ(m_factory.FindCreator("Test::Tyres")->GetTypeInfo(), Core::TypeInfoTraits<Tyres>::GetTypeInfo());

    // The first call removes the entry and returns 0. The second finds nothing under that name,
    // returns 0x10000 and leaves the remaining three names as they are.
    EXPECT_EQ(m_factory.UnregisterComponent("TyresLeaf"), 0);
    EXPECT_EQ(m_factory.UnregisterComponent("TyresLeaf"), 0x10000);
    EXPECT_EQ(m_factory.FindCreator("TyresLeaf"), nullptr);
    EXPECT_EQ(m_factory.GetRegisteredNames().size(), 3u);

    // A second registration of a name replaces the creator and keeps its place.
    RegisterComponent<AllKinds>(&m_factory);
    EXPECT_EQ(m_factory.GetRegisteredNames().front(), StringId("AllKinds"));
    EXPECT_EQ(m_factory.GetRegisteredNames().size(), 3u);
    EXPECT_TRUE(m_log.Contains("registered again", Core::LOG_WARNING));
}

TEST_F(ObjectFactoryTest, CreatesComponentsByTypeName)
{
    Actor* pActor = m_factory.CreateActor("Car");
    CreationDesc desc;
    // Creating through the factory also attaches: the new component knows its owner and the
    // actor's list grows to one.
    Component* pComponent = m_factory.CreateComponent(*pActor, "Test::Tyres", desc);
    ASSERT_NE(pComponent, nullptr);
    EXPECT_EQ(pComponent->GetTypeInfo(), Core::TypeInfoTraits<Tyres>::GetTypeInfo());
    EXPECT_EQ(pComponent->GetOwner(), pActor);
    EXPECT_EQ(pActor->GetComponents().size(), 1u);

    // An unknown type name gives null and a logged error, and the actor's component list stays at
    // one entry.
    EXPECT_EQ(m_factory.CreateComponent(*pActor, "Nope", desc), nullptr);
    EXPECT_TRUE(m_log.Contains("unknown component type \"Nope\"", Core::LOG_ERROR));
    EXPECT_EQ(pActor->GetComponents().size(), 1u);
}

TEST_F(ObjectFactoryTest, GetComponentFindsDerivedTypes)
{
    Actor* pActor = m_factory.CreateActor("Car");
    CreationDesc desc;
    EXPECT_EQ(GetComponent<AllKinds>(pActor), nullptr);
    // One TyresLeaf answers for each class in its parent chain, from TyresLeaf up to Component.
    // TriggerBase is outside that chain, so asking for it gives null.
    Component* pLeaf = m_factory.CreateComponent(*pActor, "TyresLeaf", desc);
    EXPECT_EQ(GetComponent<AllKinds>(pActor), pLeaf);
    EXPECT_EQ(GetComponent<Tyres>(pActor), pLeaf);
    EXPECT_EQ(GetComponent<TyresLeaf>(pActor), pLeaf);
    EXPECT_EQ(GetComponent<Component>(pActor), pLeaf);
    EXPECT_EQ(GetComponent<TriggerBase>(pActor), nullptr);
    // An exact match wins over an earlier derived one.
    Component* pAll = m_factory.CreateComponent(*pActor, "AllKinds", desc);
    EXPECT_EQ(GetComponent<AllKinds>(pActor), pAll);
    // A null actor is accepted and gives null, so callers need no check of their own before
    // asking.
    EXPECT_EQ(GetComponent<AllKinds>(nullptr), nullptr);
}

TEST_F(ObjectFactoryTest, MissingSiblingFailsPostInitialisation)
{
    ActorDesc lone;
    lone.name = "Lone";
    lone.components.push_back(Describe("NeedsSibling", {}));
    // The actor and its component are still built when PostObjectInit fails. The status is only
    // reported in the log, so m_pSibling stays null on a live component.
    Actor* pLone = m_factory.CreateActorFromDesc(lone);
    EXPECT_EQ(GetComponent<NeedsSibling>(pLone)->m_pSibling, nullptr);
    EXPECT_TRUE(m_log.Contains("failed with 0x10000", Core::LOG_ERROR));
    CreationDesc desc;
    // Called directly, the method returns the same status, because the actor still has no AllKinds
    // component.
    EXPECT_EQ(GetComponent<NeedsSibling>(pLone)->PostObjectInit(desc), 0x10000);

    // With the sibling declared after it, post-initialisation still finds it.
    ActorDesc pair = lone;
    pair.name = "Pair";
    pair.components.push_back(Describe("TyresLeaf", {}));
    // NeedsSibling comes first in the copied description and TyresLeaf second. Finding the sibling
    // therefore requires that both components exist before NeedsSibling's PostObjectInit runs.
    // TyresLeaf counts as a match because it derives from AllKinds.
    Actor* pPair = m_factory.CreateActorFromDesc(pair);
    EXPECT_EQ(GetComponent<NeedsSibling>(pPair)->m_pSibling, GetComponent<TyresLeaf>(pPair));
}

TEST_F(ObjectFactoryTest, DescriptionWithBadPartsStillBuildsTheRest)
{
    Core::SerializationContext context;
    // The file name goes in front of each message, followed by the line of the property or
    // component, as in "DATA:/levels/test.xml:5:".
    context.sFile = "DATA:/levels/test.xml";
    ActorDesc root;
    root.name = "Stage";
    root.uUID = 50;
    root.components.push_back(Describe("AllKinds", {{"Float", "2.5", 4}, {"Bogus", "1", 5}, {"Int", "x", 6}, {"Int", "7", 7}}, 3));
    root.components.push_back(Describe("Unknown", {{"Float", "1", 9}}, 8));
    // "Tarmac " with one trailing blank is element 1 of m_fTarmac. Its -1 is raised to 0 and the 9
    // for Steer is cut to 1.57. Both are adjusted silently, without adding to the error count.
    root.components.push_back(Describe("Test::Tyres", {{"Tarmac ", "-1", 11}, {"Steer", "9", 12}}, 10));
    ActorDesc child;
    child.name = "Checkpoint";
    child.localTransform.translation = {0.f, 0.f, 2.f};
    root.children.push_back(child);
    root.localTransform.translation = {10.f, 0.f, 0.f};

    Actor* pStage = m_factory.CreateActorFromDesc(root, nullptr, &context);
    ASSERT_NE(pStage, nullptr);
    EXPECT_EQ(pStage->GetUID(), 50u);
    // Two of the three described components exist; the one of unknown type is left out and the
    // third is still built.
    ASSERT_EQ(pStage->GetComponents().size(), 2u);
    auto pAll = GetComponent<AllKinds>(pStage);
    EXPECT_EQ(pAll->m_fFloat, 2.5f);
    EXPECT_EQ(pAll->m_iInt, 7);
    auto pTyres = GetComponent<Tyres>(pStage);
    EXPECT_EQ(pTyres->m_fTarmac[1], 0.f);
    EXPECT_EQ(pTyres->m_fSteer, 1.57f);
    EXPECT_EQ(context.iErrorCount, 3);
    EXPECT_TRUE(m_log.Contains("DATA:/levels/test.xml:5: unknown property \"Bogus\"", Core::LOG_ERROR));
    EXPECT_TRUE(m_log.Contains("DATA:/levels/test.xml:6: bad value \"x\"", Core::LOG_ERROR));
    EXPECT_TRUE(m_log.Contains("DATA:/levels/test.xml:8: unknown component type \"Unknown\"", Core::LOG_ERROR));

    Actor* pChild = m_factory.GetActorByName("Checkpoint");
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->GetParent(), pStage);
    // The stage has no rotation, so the child's position is the plain sum: (10, 0, 0) + (0, 0, 2)
    // = (10, 0, 2).
    EXPECT_EQ(pChild->GetPos(), Math::Vector3(10.f, 0.f, 2.f));
    EXPECT_EQ(m_factory.GetActorByUID(50), pStage);
    EXPECT_NE(pChild->GetUID(), 50u);
}

// An archetype not registered is asked of the loader once; what it loads is kept, what it
// cannot load makes no actor and is asked again next time.
TEST_F(ObjectFactoryTest, AnArchetypeNotRegisteredComesFromTheLoaderOnce)
{
    std::vector<std::string> asked;
    // The loader returns true when it has filled in the description and false when it has nothing
    // for the name. It records each request in a local vector, which it holds by reference.
    m_factory.SetArchetypeLoader([&asked](StringId name, ActorDesc& desc) {
        asked.push_back(name.c_str());
        if (std::string(name.c_str()) != "ARCHETYPES:/CAR.PPF")
            return false;
        desc.name = "CarTemplate";
        desc.components.push_back(Describe("AllKinds", {{"String", "loaded", 0}}));
        return true;
    });
    Actor* pFirst = m_factory.CreateActorFromArchetype("ARCHETYPES:/CAR.PPF", "Car1");
    Actor* pSecond = m_factory.CreateActorFromArchetype("ARCHETYPES:/CAR.PPF", "Car2");
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(GetComponent<AllKinds>(pSecond)->m_sString, "loaded");
    // The actor takes the name passed to the call; "CarTemplate" from the loaded description is
    // not used for it.
    EXPECT_EQ(std::string(pSecond->GetName().c_str()), "Car2");
    EXPECT_EQ(m_factory.CreateActorFromArchetype("ARCHETYPES:/BOAT.PPF", "Boat1"), nullptr);
    EXPECT_EQ(m_factory.CreateActorFromArchetype("ARCHETYPES:/BOAT.PPF", "Boat2"), nullptr);
    // Two actors from CAR.PPF cost one request, since the loaded description is kept. BOAT.PPF is
    // asked for twice because a failure is not remembered.
    EXPECT_EQ(asked, (std::vector<std::string>{"ARCHETYPES:/CAR.PPF", "ARCHETYPES:/BOAT.PPF", "ARCHETYPES:/BOAT.PPF"}));
    // The factory belongs to the fixture and outlives this function, while the loader refers to
    // the local vector, so it is taken out before the vector goes.
    m_factory.SetArchetypeLoader(nullptr);
}

TEST_F(ObjectFactoryTest, ArchetypesClonesAndDestruction)
{
    ActorDesc car;
    car.name = "CarTemplate";
    car.components.push_back(Describe("AllKinds", {{"String", "rally", 0}}));
    // The archetype is found under the key "Car", not under the name inside its description.
    m_factory.RegisterArchetype("Car", car);
    Actor* pCar = m_factory.CreateActorFromArchetype("Car", "Car1");
    ASSERT_NE(pCar, nullptr);
    EXPECT_EQ(GetComponent<AllKinds>(pCar)->m_sString, "rally");
    EXPECT_EQ(m_factory.CreateActorFromArchetype("Boat", "Boat1"), nullptr);

    // These changes are made after the actor was built from its archetype. Finding them in the
    // clone shows that CloneActor copies the current state and not the archetype's.
    GetComponent<AllKinds>(pCar)->SetPropertyFromText("Vec3", "1 2 3");
    Actor* pChild = m_factory.CreateActor("Wheel", 0, pCar);
    CreationDesc desc;
    m_factory.CreateComponent(*pChild, "Test::Tyres", desc)->SetPropertyFromText("Tarmac", "0.5");

    Actor* pClone = m_factory.CloneActor(*pCar, "Car2");
    ASSERT_NE(pClone, nullptr);
    EXPECT_NE(pClone->GetUID(), pCar->GetUID());
    EXPECT_EQ(GetComponent<AllKinds>(pClone)->m_v3, Math::Vector3(1.f, 2.f, 3.f));
    EXPECT_EQ(GetComponent<AllKinds>(pClone)->m_sString, "rally");
    ASSERT_EQ(pClone->GetChildren().size(), 1u);
    EXPECT_EQ(GetComponent<Tyres>(pClone->GetChildren()[0])->m_fTarmac[0], 0.5f);

    // Destroying an actor takes its children with it: the car and its wheel make two fewer.
    const size_t uCount = m_factory.GetActorCount();
    m_factory.DestroyActor(pCar);
    EXPECT_EQ(m_factory.GetActorCount(), uCount - 2);
    EXPECT_EQ(m_factory.GetActorByName("Car1"), nullptr);
    EXPECT_EQ(m_factory.GetActorByName("Wheel"), pClone->GetChildren()[0]); // the clone's wheel is left
}

TEST_F(ObjectFactoryTest, EntityLinksGoDeadWithTheirActor)
{
    Actor* pActor = m_factory.CreateActor("Car");
    Actor* pRoad = m_factory.CreateActor("Road");
    CreationDesc desc;
    auto pAll = static_cast<AllKinds*>(m_factory.CreateComponent(*pActor, "AllKinds", desc));
    pAll->SetPropertyFromText("Entity", "Road");
    // The link was given as the text "Road" and resolves to the actor of that name. Once the road
    // is destroyed it gives null instead of an old pointer.
    EXPECT_EQ(pAll->m_entity.GetEntity(), pRoad);
    m_factory.DestroyActor(pRoad);
    EXPECT_EQ(pAll->m_entity.GetEntity(), nullptr);
}

TEST(Actor, TransformsComposeWithTheParent)
{
    ObjectFactory factory;
    Actor* pParent = factory.CreateActor("Parent");
    Actor* pChild = factory.CreateActor("Child", 0, pParent);
    // Parent turned a quarter turn about Z (up): its local X points along world Y.
    Math::Matrix34 turn;
    turn.xAxis = {0.f, 1.f, 0.f};
    turn.yAxis = {-1.f, 0.f, 0.f};
    turn.translation = {5.f, 0.f, 1.f};
    pParent->SetLocalTransform(turn);
    Math::Matrix34 local;
    local.translation = {2.f, 0.f, 0.f};
    pChild->SetLocalTransform(local);
    // A local point maps to the translation plus its coordinates times the axes: (5, 0, 1) + 2 x
    // (0, 1, 0) = (5, 2, 1).
    EXPECT_EQ(pChild->GetPos(), Math::Vector3(5.f, 2.f, 1.f));

    // SetPos takes a world position and works out the local one. The offset from the parent is
    // (-5, 0, 2); its parts along the parent's axes are 0 on X, 5 on Y and 2 on Z.
    pChild->SetPos({0.f, 0.f, 3.f});
    EXPECT_EQ(pChild->GetWorldTransform().translation, Math::Vector3(0.f, 0.f, 3.f));
    EXPECT_EQ(pChild->GetLocalTransform().translation, Math::Vector3(0.f, 5.f, 2.f));

    EXPECT_FALSE(pParent->SetParent(pChild)); // no cycles
    EXPECT_EQ(pParent->FindChild("Child"), pChild);
    // Held by reference, so the second search sees the list as it is after the destruction. There
    // pChild serves only as a value to compare and is not followed.
    const auto& actors = Actor::GetActorList();
    EXPECT_NE(std::find(actors.begin(), actors.end(), pChild), actors.end());
    factory.DestroyActor(pParent);
    EXPECT_EQ(std::find(actors.begin(), actors.end(), pChild), actors.end());
}

TEST_F(ObjectFactoryTest, ComponentsForACallbackComeByOrderThenCreation)
{
    Actor* pFirst = m_factory.CreateActor("First");
    Actor* pSecond = m_factory.CreateActor("Second");
    CreationDesc desc;
    Component* pA = m_factory.CreateComponent(*pFirst, "AllKinds", desc);
    Component* pB = m_factory.CreateComponent(*pFirst, "Test::Tyres", desc);
    Component* pC = m_factory.CreateComponent(*pSecond, "AllKinds", desc);
    Component* pLate = m_factory.CreateComponent(*pSecond, "TyresLeaf", desc);
    for (Component* p : {pA, pB, pC, pLate})
        p->RegisterCallback(CALLBACK_MANAGE);
    pB->UnregisterCallback(CALLBACK_MANAGE);
    pC->SetOrder(-1);
    pLate->SetOrder(1000);
    pA->RegisterCallback(CALLBACK_POST_UPDATE);
    // pC was created after pA, but its order of -1 puts it first, and pLate with 1000 comes last.
    // pB has unregistered and is absent.
    EXPECT_EQ(m_factory.GetComponentsFor(CALLBACK_MANAGE), (std::vector<Component*>{pC, pA, pLate}));
    EXPECT_EQ(m_factory.GetComponentsFor(CALLBACK_POST_UPDATE), std::vector<Component*>{pA});
}

// Describing an actor and building it again gives every property back, every kind.
TEST_F(ObjectFactoryTest, DescriptionsRoundTripEveryValue)
{
    Actor* pActor = m_factory.CreateActor("Source");
    CreationDesc desc;
    Component* pSource = m_factory.CreateComponent(*pActor, "Test::Tyres", desc);
    // One entry for each value row that AllKinds (21) and Tyres (5) register; the "Reset" callback
    // holds no value and has none. The size check below relies on this, so keep the list in step
    // with both tables. The blank at the end of "a b " must survive as well.
    const std::pair<const char*, const char*> values[] = {
        {"Float", "0.1"}, {"Int", "-3"}, {"ULong", "7"}, {"Bool", "true"}, {"String", "a b "}, {"Vec2", "1 2"},
        {"Vec3", "1 2 3"}, {"Color", "0.5 0.5 0.5 1"}, {"Control", "Human"}, {"Car", "Car B"}, {"Entity", "Road"},
        {"Entities", "A;B"}, {"Floats", "1 2"}, {"Strings", "x;y"}, {"Models", "m"}, {"Music", "DATA:/m.ogg"},
        {"Map", "DATA:/t.tex"}, {"Min Float", "-1"}, {"Acc Float", "2"}, {"Ranged", "1 0 2 1"}, {"Acc Car", "Car B"},
        {"Tarmac", "0.5"}, {"Tarmac ", "0.25"}, {"Tarmac  ", "0.125"}, {"Steer", "1"}, {"Grip P1", "0.5 2"},
    };
    for (const auto& [pName, pText] : values)
        ASSERT_EQ(pSource->SetPropertyFromText(StringId(pName), pText), 0) << pName;

    ActorDesc description = m_factory.DescribeActor(*pActor);
    ASSERT_EQ(description.components.size(), 1u);
    EXPECT_EQ(description.components[0].properties.size(), std::size(values));
    description.name = "Copy";
    Actor* pCopy = m_factory.CreateActorFromDesc(description);
    Component* pRebuilt = GetComponent<Tyres>(pCopy);
    for (const Core::MemberTraitsInterface* pMember : pSource->GetMembers()) {
        std::string a, b;
        // Comparing as text lets one loop cover every kind of value. Members that cannot be read
        // as text are skipped.
        if (!pMember->ReadAsText(*pSource, a))
            continue;
        pMember->ReadAsText(*pRebuilt, b);
        EXPECT_EQ(a, b) << pMember->GetName().c_str();
    }
    // Against its own description as the base, a component writes nothing.
    ComponentDesc differences;
    Core::SerializationContext context;
    // With a base description given, Serialize writes only the properties that differ from it.
    pRebuilt->Serialize(context, differences, &description.components[0]);
    EXPECT_TRUE(differences.properties.empty());
    // The description held -3 for "Int", so this one change is the single difference. The result
    // object can be used again because the first call left it empty.
    pRebuilt->SetPropertyFromText("Int", "5");
    pRebuilt->Serialize(context, differences, &description.components[0]);
    ASSERT_EQ(differences.properties.size(), 1u);
    EXPECT_EQ(differences.properties[0].sName, "Int");
}
