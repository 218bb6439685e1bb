/*
 * Checks the type records that components and property values carry: the parent chain, full and
 * short names, template arguments, and object sizes. A record can be reached through
 * TypeInfoTraits, a ComponentCreator, GetComponent or an object's own GetTypeInfo, and all these
 * paths must lead to one object. The tests compare record pointers for that, and count live
 * records to see when one is built.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"

using namespace ObjectModelTest;

namespace {

// Types whose records no other test touches, each reached first by another path.
class LazyA : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LazyA)
public:
    using Component::Component;
};
// Derives from LazyA, so its record has a parent that is itself built lazily.
class LazyB : public LazyA {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LazyB)
public:
    using LazyA::LazyA;
};
class LazyC : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LazyC)
public:
    using Component::Component;
};
// The third name is qualified with a namespace that does not exist in C++; the text given here is
// what GetTypeName returns.
QMU_IMPLEMENT_TYPE(LazyA, "LazyA", Component)
QMU_IMPLEMENT_TYPE(LazyB, "LazyB", LazyA)
QMU_IMPLEMENT_TYPE(LazyC, "Some::Space::LazyC", Component)

} // namespace

TEST(TypeInfo, IsKindOfFollowsTheParentChain)
{
    const Core::TYPE_INFO* pLeaf = Core::TypeInfoTraits<TyresLeaf>::GetTypeInfo();
    const Core::TYPE_INFO* pTyres = Core::TypeInfoTraits<Tyres>::GetTypeInfo();
    const Core::TYPE_INFO* pAll = Core::TypeInfoTraits<AllKinds>::GetTypeInfo();
    const Core::TYPE_INFO* pComponent = Core::TypeInfoTraits<Component>::GetTypeInfo();
    const Core::TYPE_INFO* pTrigger = Core::TypeInfoTraits<TriggerBase>::GetTypeInfo();

    // The list starts with the leaf itself: a type counts as a kind of itself.
    for (const Core::TYPE_INFO* pAncestor : {pLeaf, pTyres, pAll, pComponent})
        EXPECT_TRUE(pLeaf->IsKindOf(pAncestor->GetTypeId())) << pAncestor->GetTypeName().c_str();
    EXPECT_FALSE(pLeaf->IsKindOf(pTrigger));
    EXPECT_FALSE(pAll->IsKindOf(pTyres)); // not downwards
    EXPECT_TRUE(pTrigger->IsKindOf(pComponent));
    EXPECT_EQ(pLeaf->GetParent(), pTyres);
    // Component is the root, and its null parent ends the chain.
    EXPECT_EQ(pComponent->GetParent(), nullptr);
}

TEST(TypeInfo, NamesAndLiteNames)
{
    const Core::TYPE_INFO* pComponent = Core::TypeInfoTraits<Component>::GetTypeInfo();
    EXPECT_STREQ(pComponent->GetTypeName().c_str(), "Brenmor::GameServices::Component");
    // The short name is what follows the last "::". "Test::Tyres" gives "Tyres", and "AllKinds",
    // which has no qualifier, stays whole.
    EXPECT_STREQ(pComponent->GetLiteTypeName().c_str(), "Component");
    EXPECT_STREQ(Core::TypeInfoTraits<Tyres>::GetTypeInfo()->GetLiteTypeName().c_str(), "Tyres");
    EXPECT_STREQ(Core::TypeInfoTraits<AllKinds>::GetTypeInfo()->GetLiteTypeName().c_str(), "AllKinds");
    EXPECT_NE(pComponent->GetTypeId(), Core::TypeInfoTraits<AllKinds>::GetTypeInfo()->GetTypeId());
}

TEST(TypeInfo, TemplateValueRecordsCarryTheirArgument)
{
    const Core::TYPE_INFO* pFloats = Core::TypeInfoTraits<std::vector<float>>::GetTypeInfo();
    const Core::TYPE_INFO* pStrings = Core::TypeInfoTraits<std::vector<std::string>>::GetTypeInfo();
    EXPECT_STREQ(pFloats->GetTypeName().c_str(), "Brenmor::vector");
    // The type name says only "vector"; the element type is found through GetSecond.
    EXPECT_EQ(pFloats->GetSecond(), Core::TypeInfoTraits<float>::GetTypeInfo());
    EXPECT_NE(pFloats, pStrings);
    const Core::TYPE_INFO* pTexture = Core::TypeInfoTraits<Core::TextureResource>::GetTypeInfo();
    EXPECT_STREQ(pTexture->GetTypeName().c_str(), "Brenmor::Core::ComponentResourceWrapper");
    // Nested templates form a chain, followed with one GetSecond per level: wrapper, then
    // StrongPtr, then ResourcePtrHolder.
    EXPECT_STREQ(pTexture->GetSecond()->GetTypeName().c_str(), "Brenmor::Core::StrongPtr");
    EXPECT_STREQ(pTexture->GetSecond()->GetSecond()->GetTypeName().c_str(), "Brenmor::Core::ResourcePtrHolder");
    const Core::TYPE_INFO* pGeneric = Core::TypeInfoTraits<Core::GenericMember<float>>::GetTypeInfo();
    EXPECT_STREQ(pGeneric->GetTypeName().c_str(), "Brenmor::Core::GenericMember");
    EXPECT_EQ(pGeneric->GetSecond(), Core::TypeInfoTraits<float>::GetTypeInfo());
}

// Whichever path comes first builds the record once; every path sees the same object.
TEST(TypeInfo, OneLazilyBuiltRecordOnEveryPath)
{
    // Component's record is built before any counting, so that it does not add to the differences
    // measured below.
    Core::TypeInfoTraits<Component>::GetTypeInfo();
    ObjectFactory factory;
    Actor* pActor = factory.CreateActor("Lazy");

    // LazyA: first through its creator.
    int iBefore = Core::TYPE_INFO::GetLiveRecordCount();
    ComponentCreator<LazyA> creatorA;
    const Core::TYPE_INFO* pA = creatorA.GetTypeInfo();
    EXPECT_EQ(Core::TYPE_INFO::GetLiveRecordCount(), iBefore + 1);
    EXPECT_EQ(pA, Core::TypeInfoTraits<LazyA>::GetTypeInfo());
    EXPECT_EQ(Core::TYPE_INFO::GetLiveRecordCount(), iBefore + 1);

    // LazyB: first through GetComponent (which builds it, and finds nothing yet).
    iBefore = Core::TYPE_INFO::GetLiveRecordCount();
    // LazyA's record exists by now, so LazyB adds one record and not two. This block therefore has
    // to stay after the LazyA block.
    EXPECT_EQ(GetComponent<LazyB>(pActor), nullptr);
    EXPECT_EQ(Core::TYPE_INFO::GetLiveRecordCount(), iBefore + 1);
    CreationDesc desc;
    Component* pB = ComponentCreator<LazyB>().Create(*pActor, desc);
    // The creator is used here without the factory, so the component is put on the actor by hand
    // before GetComponent can find it.
    pActor->AddComponent(pB);
    EXPECT_EQ(pB->GetTypeInfo(), Core::TypeInfoTraits<LazyB>::GetTypeInfo());
    EXPECT_EQ(GetComponent<LazyB>(pActor), pB);
    EXPECT_EQ(Core::TYPE_INFO::GetLiveRecordCount(), iBefore + 1);

    // LazyC: first through the object's virtual GetTypeInfo.
    iBefore = Core::TYPE_INFO::GetLiveRecordCount();
    // A plain local that is not added to the actor. Declared after the factory, it is destroyed
    // before the actor it was built with.
    LazyC c(*pActor, desc);
    const Core::TYPE_INFO* pC = c.GetTypeInfo();
    EXPECT_EQ(Core::TYPE_INFO::GetLiveRecordCount(), iBefore + 1);
    EXPECT_EQ(pC, ComponentCreator<LazyC>().GetTypeInfo());
    EXPECT_STREQ(ComponentCreator<LazyC>().GetTypeName().c_str(), "Some::Space::LazyC");
    EXPECT_EQ(Core::TYPE_INFO::GetLiveRecordCount(), iBefore + 1);
}

TEST(TypeInfo, SizeOfIsTheCreatedObjectsSize)
{
    ObjectFactory factory;
    Actor* pActor = factory.CreateActor("Sizes");
    CreationDesc desc;
    // These components are not added to the actor; the StrongPtr holds them instead. SizeOf is
    // called through a Component pointer and must still give the size of the class that was
    // created.
    StrongPtr<Component> pLeaf = ComponentCreator<TyresLeaf>().Create(*pActor, desc);
    EXPECT_EQ(pLeaf->SizeOf(), sizeof(TyresLeaf));
    StrongPtr<Component> pAll = ComponentCreator<AllKinds>().Create(*pActor, desc);
    EXPECT_EQ(pAll->SizeOf(), sizeof(AllKinds));
}
