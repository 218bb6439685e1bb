/*
 * Tests the descriptors that expose component members as named rows: reading and writing them as
 * text, clamping, copying, notifying the owner, running callbacks and editing several objects at
 * once. Tests mostly look a row up by name on a freshly made component, act through the descriptor
 * or the component's property calls, then check the raw C++ member. The status 0x10000 means a
 * write or call was refused. Small enumeration and component types near the end cover typed
 * enumerations, and the last test covers choices from a list loaded at run time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestComponents.h"

using namespace ObjectModelTest;

namespace {

class MemberTraitsTest : public ::testing::Test {
protected:
    ObjectFactory m_factory;
    // Initialisers run in declaration order, so m_factory must stay declared above this line.
    Actor* m_pActor = m_factory.CreateActor("Car");
    CreationDesc m_desc;
};

// Gives null for an unknown name; tests that dereference the result directly rely on the row being
// there.
const Core::MemberTraitsInterface* Member(const Core::MemberRegistry& object, const char* pName)
{
    return object.FindMember(StringId(pName));
}

} // namespace

// Every value kind, written from text and read back as text.
TEST_F(MemberTraitsTest, EveryKindRoundTripsThroughText)
{
    struct Case {
        const char* pName;
        Core::MemberValueKind kind;
        const char* pText;
        const char* pExpected; // null: same as pText
    };
    // All cases run in order on one object, so a later write to the same row replaces the earlier
    // one. Where pExpected is set, the input is accepted in a looser form than it is written back:
    // " -2.5 " loses its blanks, "0" becomes "false" for a bool and "Human" for Control. String
    // rows keep their blanks, and an empty text is a valid empty float list.
    const Case cases[] = {
        {"Float", Core::MemberValueKind::Float, "0.1", nullptr},
        {"Float", Core::MemberValueKind::Float, " -2.5 ", "-2.5"},
        {"Int", Core::MemberValueKind::Int, "-42", nullptr},
        {"ULong", Core::MemberValueKind::UnsignedLong, "4294967295", nullptr},
        {"Bool", Core::MemberValueKind::Bool, "true", nullptr},
        {"Bool", Core::MemberValueKind::Bool, "0", "false"},
        {"String", Core::MemberValueKind::String, " spaced text  ", nullptr},
        {"Vec2", Core::MemberValueKind::Vector2, "1 -2.25", nullptr},
        {"Vec3", Core::MemberValueKind::Vector3, "1 2 3", nullptr},
        {"Color", Core::MemberValueKind::Color, "0.9 0.9 0.9 1", nullptr},
        {"Control", Core::MemberValueKind::GenericStringEnum, "Network", nullptr},
        {"Control", Core::MemberValueKind::GenericStringEnum, "0", "Human"},
        {"Car", Core::MemberValueKind::DynamicStringEnum, "Car B", nullptr},
        {"Entity", Core::MemberValueKind::EntityProperty, "Road", nullptr},
        {"Entities", Core::MemberValueKind::EntityPropertyVector, "CP1;CP2;CP3", nullptr},
        {"Floats", Core::MemberValueKind::FloatVector, "0 10 20.5", nullptr},
        {"Floats", Core::MemberValueKind::FloatVector, "", nullptr},
        {"Strings", Core::MemberValueKind::StringVector, "Tarmac;Wet Gravel", nullptr},
        {"Models", Core::MemberValueKind::ModelVector, "a.mdl;b.mdl", nullptr},
        {"Music", Core::MemberValueKind::ResourceId, "DATA:/music/stage.ogg", nullptr},
        {"Map", Core::MemberValueKind::TextureResource, "DATA:/maps/stage1.tex", nullptr},
        {"Acc Float", Core::MemberValueKind::Float, "3.75", nullptr},
        {"Ranged", Core::MemberValueKind::RelativeRangedFloat, "0.5 0 1 0.25", nullptr},
        {"Acc Car", Core::MemberValueKind::DynamicStringEnum, "Car A", nullptr},
    };
    StrongPtr<AllKinds> pObject = new AllKinds(*m_pActor, m_desc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        const Core::MemberTraitsInterface* pMember = Member(*pObject, c.pName);
        ASSERT_NE(pMember, nullptr);
        EXPECT_EQ(pMember->GetValueKind(), c.kind);
        EXPECT_EQ(pObject->SetPropertyFromText(StringId(c.pName), c.pText), 0);
        std::string text;
        EXPECT_TRUE(pObject->GetPropertyAsText(StringId(c.pName), text));
        EXPECT_EQ(text, c.pExpected ? c.pExpected : c.pText);
    }
    // The second Control case wrote "0" after "Network", so the value left is 0.
    EXPECT_EQ(pObject->m_enum.GetIntValue(), 0);
    EXPECT_EQ(pObject->m_v3, Math::Vector3(1.f, 2.f, 3.f));
    // Semicolons separate the entries: "CP1;CP2;CP3" gives three.
    EXPECT_EQ(pObject->m_entities.size(), 3u);
}

TEST_F(MemberTraitsTest, BadTextChangesNothing)
{
    struct Case {
        const char* pName;
        const char* pText;
    };
    // Each text breaks one rule: trailing characters (1.5x), a fraction for an integer, a negative
    // or too large unsigned value (4294967296 is one more than 32 bits hold), too few or too many
    // components, or a name outside the list. The last two rows name nothing that can be written.
    const Case cases[] = {
        {"Float", "abc"},     {"Float", "1.5x"},        {"Int", "1.5"},         {"Int", ""},
        {"ULong", "-1"},      {"ULong", "4294967296"},  {"Bool", "yes"},        {"Vec2", "1"},
        {"Vec3", "1 2 3 4"},  {"Color", "1 2 x 4"},     {"Control", "The end"}, {"Control", "Robot"},
        {"Car", "Car C"},     {"Floats", "1 two"},      {"Ranged", "1 2 3"},    {"No such row", "1"},
        {"Tyre friction", "1"}, // a category marker holds no value
    };
    StrongPtr<Tyres> pObject = new Tyres(*m_pActor, m_desc);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pName) + " <- '" + c.pText + "'");
        std::string before, after;
        // The result is ignored because the last two cases have no readable value; for them the
        // refused status is the real check.
        pObject->GetPropertyAsText(StringId(c.pName), before);
        EXPECT_EQ(pObject->SetPropertyFromText(StringId(c.pName), c.pText), 0x10000);
        pObject->GetPropertyAsText(StringId(c.pName), after);
        EXPECT_EQ(before, after);
    }
}

TEST_F(MemberTraitsTest, FloatsRoundTripExactly)
{
    StrongPtr<AllKinds> pObject = new AllKinds(*m_pActor, m_desc);
    // These need full float precision or an exponent in the text: 0.1 and 1/3 have no exact binary
    // form, and 3.4e38 is close to the largest float. 16777217 can't be held by a float and is
    // already 16777216 when the loop starts.
    for (float f : {0.1f, 1.f / 3.f, -1e-30f, 3.4e38f, 16777217.f}) {
        pObject->m_fFloat = f;
        std::string text;
        pObject->GetPropertyAsText("Float", text);
        // Cleared so that a read that stores nothing can't pass on the old value.
        pObject->m_fFloat = 0.f;
        ASSERT_EQ(pObject->SetPropertyFromText("Float", text), 0);
        EXPECT_EQ(pObject->m_fFloat, f) << text;
    }
}

TEST_F(MemberTraitsTest, NamesDifferingByTrailingBlanksAreDifferentRows)
{
    // The three rows differ only in having zero, one or two trailing blanks, and each has its own
    // slot. Trimming names during lookup would send all three writes to one slot. Three blanks
    // match no row, so that write is refused.
    StrongPtr<Tyres> pObject = new Tyres(*m_pActor, m_desc);
    EXPECT_EQ(pObject->SetPropertyFromText("Tarmac", "0.5"), 0);
    EXPECT_EQ(pObject->SetPropertyFromText("Tarmac ", "0.75"), 0);
    EXPECT_EQ(pObject->SetPropertyFromText("Tarmac  ", "1.25"), 0);
    EXPECT_EQ(pObject->m_fTarmac[0], 0.5f);
    EXPECT_EQ(pObject->m_fTarmac[1], 0.75f);
    EXPECT_EQ(pObject->m_fTarmac[2], 1.25f);
    EXPECT_EQ(pObject->SetPropertyFromText("Tarmac   ", "1"), 0x10000);
}

TEST_F(MemberTraitsTest, ListingWalksAncestorsFirstInTableOrder)
{
    StrongPtr<TyresLeaf> pObject = new TyresLeaf(*m_pActor, m_desc);
    std::vector<const Core::MemberTraitsInterface*> members = pObject->GetMembers();
    // The 21 inherited rows take indices 0 to 20 and the 8 rows of the Tyres table take 21 to 28.
    // Adding, removing or moving a row in either table shifts the indices used below.
    ASSERT_EQ(members.size(), 21u + 8u);
    EXPECT_STREQ(members[0]->GetName().c_str(), "Float");
    EXPECT_STREQ(members[20]->GetName().c_str(), "Acc Car");
    const Core::MemberTraitsInterface* pBegin = members[21];
    EXPECT_EQ(pBegin->GetAccess(), Core::MemberAccess::Category);
    EXPECT_STREQ(pBegin->GetName().c_str(), "Tyre friction");
    EXPECT_EQ(pBegin->GetFlags(), 0x02u);
    EXPECT_STREQ(members[22]->GetName().c_str(), "Tarmac");
    EXPECT_EQ(members[22]->GetAccess(), Core::MemberAccess::Accessor);
    // Category rows come in pairs around the rows they group. The closing one has an empty name
    // and carries 0x20 on top of the 0x02 that both share.
    const Core::MemberTraitsInterface* pEnd = members[25];
    EXPECT_EQ(pEnd->GetAccess(), Core::MemberAccess::Category);
    EXPECT_TRUE(pEnd->GetName().IsEmpty());
    EXPECT_EQ(pEnd->GetFlags(), 0x22u);
    EXPECT_EQ(members[28]->GetAccess(), Core::MemberAccess::Callback);
    EXPECT_EQ(members[28]->GetFlags(), 0x10u);
    EXPECT_EQ(members[1]->GetFlags(), 0x08u);
    // A type without a table of its own has none; its rows come from its ancestors.
    EXPECT_EQ(Core::TypeInfoTraits<TyresLeaf>::GetTypeInfo()->GetMemberMap(), nullptr);
}

TEST_F(MemberTraitsTest, MinimumIsReportedNotEnforced)
{
    StrongPtr<AllKinds> pObject = new AllKinds(*m_pActor, m_desc);
    // The limits are only on the typed descriptor, and the cast gives null if the row holds
    // anything but a float.
    auto pMember = dynamic_cast<const Core::TypedMemberTraits<float>*>(Member(*pObject, "Min Float"));
    ASSERT_NE(pMember, nullptr);
    EXPECT_EQ(pMember->GetFlags(), 0x40u);
    ASSERT_NE(pMember->GetMinimum(), nullptr);
    EXPECT_EQ(*pMember->GetMinimum(), 0.f);
    // A null pointer means no limit was declared, which differs from a limit of 0.
    EXPECT_EQ(pMember->GetMaximum(), nullptr);
    const float f = -1.f;
    // The minimum is 0, yet -1 is stored as it is: this limit only informs, unlike the rows
    // declared with a clamp.
    pMember->WriteValue(pObject.Get(), &f);
    EXPECT_EQ(pObject->m_fMin, -1.f);
}

TEST_F(MemberTraitsTest, WritesNotifyTheOwnerAndAccessorsRunTheirSetter)
{
    StrongPtr<AllKinds> pObject = new AllKinds(*m_pActor, m_desc);
    pObject->SetPropertyFromText("Float", "2");
    pObject->SetPropertyFromText("Acc Float", "3");
    // Two writes but one setter call: the field row stores directly, while the accessor row goes
    // through SetAccFloat. Both are reported to the owner, in the order written.
    EXPECT_EQ(pObject->m_iSetterCalls, 1);
    EXPECT_EQ(pObject->m_modified, (std::vector<std::string>{"Float", "Acc Float"}));
}

TEST_F(MemberTraitsTest, ClampedRowsStoreWithinTheirRange)
{
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* pName;
        float fIn;
        float fStored;
    };
    // NaN compares false with everything, so it needs a rule of its own: it becomes the lower
    // bound, 0 for Tarmac and -1.57 for Steer. Tarmac has no finite upper limit, so infinity
    // passes unchanged.
    const Case cases[] = {
        {"Tarmac", -3.f, 0.f}, {"Tarmac", 0.f, 0.f},      {"Tarmac", 0.25f, 0.25f}, {"Tarmac", kNan, 0.f},
        {"Tarmac", kInf, kInf}, {"Steer", -2.f, -1.57f},  {"Steer", 2.f, 1.57f},    {"Steer", 0.5f, 0.5f},
        {"Steer", kNan, -1.57f},
    };
    StrongPtr<Tyres> pObject = new Tyres(*m_pActor, m_desc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        auto pMember = dynamic_cast<const Core::TypedMemberTraits<float>*>(Member(*pObject, c.pName));
        ASSERT_NE(pMember, nullptr);
        // WriteValue takes a pointer to the value, and the clamp applies on this direct path as
        // well as to writes from text.
        pMember->WriteValue(pObject.Get(), &c.fIn);
        EXPECT_EQ(pMember->ReadValue(pObject.Get()), c.fStored);
        double dMin = 0, dMax = 0;
        // The first argument picks the component; a plain float has only component 0.
        EXPECT_TRUE(pMember->GetDeclaredClamp(0, dMin, dMax));
    }
    // The follow-up runs after storing, before the notification.
    EXPECT_EQ(pObject->m_afterStores.size(), 4u);
    EXPECT_STREQ(Member(*pObject, "Steer")->GetSettingKey(), "%s.Steer");

    struct VecCase {
        Math::Vector2 in, stored;
    };
    // Each component is clamped on its own: x to 0..1 and y to 0..2.5, so (1.5, 3) is stored as
    // (1, 2.5). NaN falls to the lower bound in both.
    for (const VecCase& c : {VecCase{{1.5f, 3.f}, {1.f, 2.5f}}, VecCase{{-1.f, -1.f}, {0.f, 0.f}},
                             VecCase{{0.5f, 2.f}, {0.5f, 2.f}}, VecCase{{kNan, kNan}, {0.f, 0.f}}}) {
        // The input is turned into text first, so this also shows that NaN survives being written
        // and read back before the clamp sees it.
        ASSERT_EQ(pObject->SetPropertyFromText("Grip P1", [&] {
            std::string s;
            Core::ValueToText(c.in, s);
            return s;
        }()), 0);
        EXPECT_EQ(pObject->m_gripPoint, c.stored);
    }
    double dMin = 0, dMax = 0;
    // Component 1 is y, whose upper limit is 2.5.
    ASSERT_TRUE(Member(*pObject, "Grip P1")->GetDeclaredClamp(1, dMin, dMax));
    EXPECT_EQ(dMax, 2.5);
}

TEST_F(MemberTraitsTest, CopyValueFollowsTheKindsRules)
{
    StrongPtr<AllKinds> pSource = new AllKinds(*m_pActor, m_desc);
    StrongPtr<AllKinds> pDestination = new AllKinds(*m_pActor, m_desc);
    pSource->SetPropertyFromText("Float", "7");
    pSource->SetPropertyFromText("Acc Float", "8");
    pSource->SetPropertyFromText("Entity", "Road");
    pSource->SetPropertyFromText("Models", "a.mdl");
    pSource->SetPropertyFromText("Entities", "X");

    // The source's descriptor is passed again as the last argument, so the same row is read from
    // one object and written to the other.
    auto copy = [&](const char* pName) {
        const Core::MemberTraitsInterface* p = Member(*pSource, pName);
        return p->CopyValue(pDestination.Get(), pSource.Get(), p);
    };
    // A field copy does not notify; an accessor copy runs the setter and notifies.
    EXPECT_TRUE(copy("Float"));
    EXPECT_EQ(pDestination->m_fFloat, 7.f);
    EXPECT_TRUE(pDestination->m_modified.empty());
    EXPECT_TRUE(copy("Acc Float"));
    EXPECT_EQ(pDestination->m_fAccFloat, 8.f);
    EXPECT_EQ(pDestination->m_iSetterCalls, 1);
    // Only the accessor copy is listed, although Float was copied first: the field copy stayed
    // silent.
    EXPECT_EQ(pDestination->m_modified, std::vector<std::string>{"Acc Float"});
    // An entity link keeps its own reference object and takes the source's entity.
    EntityReference* pOwnReference = pDestination->m_entity.GetReference();
    EXPECT_TRUE(copy("Entity"));
    EXPECT_EQ(pDestination->m_entity.GetReference(), pOwnReference);
    EXPECT_STREQ(pDestination->m_entity.GetEntityName().c_str(), "Road");
    // Kinds that cannot be copied.
    for (const char* pName : {"Models", "Entities", "Ranged", "Acc Car"}) {
        // A refused copy returns false and must leave the destination alone, which the two
        // emptiness checks below confirm for Models and Entities.
        EXPECT_FALSE(copy(pName)) << pName;
    }
    EXPECT_TRUE(pDestination->m_models.empty());
    EXPECT_EQ(pDestination->m_entities.size(), 0u);
}

TEST_F(MemberTraitsTest, CallbackMembersRunTheirAction)
{
    StrongPtr<Tyres> pObject = new Tyres(*m_pActor, m_desc);
    // Running a callback isn't a change of value, so the owner gets no notification.
    EXPECT_EQ(pObject->InvokeCallbackMember("Reset"), 0);
    EXPECT_EQ(pObject->m_iResets, 1);
    EXPECT_TRUE(pObject->m_modified.empty());
    // Tarmac exists but is a value row, so invoking it is refused.
    EXPECT_EQ(pObject->InvokeCallbackMember("Tarmac"), 0x10000);
    std::string text;
    // A callback row has nothing to read, so it gives no text.
    EXPECT_FALSE(pObject->GetPropertyAsText("Reset", text));
}

TEST_F(MemberTraitsTest, DispatchUsesTheValueOrItsGenericMember)
{
    StrongPtr<AllKinds> pObject = new AllKinds(*m_pActor, m_desc);
    pObject->m_fFloat = 4.f;
    pObject->m_fAccFloat = 5.f;
    const Core::MemberHandlerSet& text = Core::MemberHandlerSet::GetTextWriter();
    std::string out;
    // The handler set supplies the code for the row's value type, and the last argument is handed
    // on to it: the text writer expects a std::string there. For the accessor row below, the value
    // comes from the getter.
    EXPECT_TRUE(Member(*pObject, "Float")->DispatchPrimary(text, pObject.Get(), &out));
    EXPECT_EQ(out, "4");
    EXPECT_TRUE(Member(*pObject, "Acc Float")->DispatchPrimary(text, pObject.Get(), &out));
    EXPECT_EQ(out, "5");
    // No handler for the key: false, value untouched.
    Core::MemberHandlerSet empty;
    // Both dispatch routes must report a missing handler by returning false, so a caller can tell
    // that nothing was written.
    EXPECT_FALSE(Member(*pObject, "Float")->DispatchPrimary(empty, pObject.Get(), &out));
    EXPECT_FALSE(Member(*pObject, "Acc Float")->DispatchSecondary(empty, pObject.Get(), &out));
}

TEST_F(MemberTraitsTest, MultiMembersTrackMixedValues)
{
    StrongPtr<AllKinds> pA = new AllKinds(*m_pActor, m_desc);
    StrongPtr<AllKinds> pB = new AllKinds(*m_pActor, m_desc);
    Core::MultiRegistry registry;
    // The registry holds plain pointers, so pA and pB must outlive its use, and the registry must
    // outlive pMulti, which was given its address.
    registry.m_objects = {pA.Get(), pB.Get()};
    const Core::MemberTraitsInterface* pSource = Member(*pA, "Int");
    // The maker is found by the type of the value, not by the row; at() throws if none is
    // registered for int.
    auto newer = Core::MultiRegistry::s_mMultiNewers.at(pSource->GetValueTypeInfo()->GetTypeId());
    // The maker returns a new descriptor that the caller owns.
    std::unique_ptr<Core::MemberTraitsInterface> pMulti(newer(&registry, pSource));
    auto pTyped = dynamic_cast<Core::TypedMemberTraits<int>*>(pMulti.get());
    ASSERT_NE(pTyped, nullptr);
    // 0x08 is taken over from the Int row and 0x80 is added for a descriptor that spans several
    // objects.
    EXPECT_EQ(pMulti->GetFlags(), 0x08u | 0x80u);
    const Core::MemberHandlerSet& text = Core::MemberHandlerSet::GetTextWriter();

    pA->m_iInt = 1;
    pB->m_iInt = 1;
    // No object is passed because the values come from the registry. These calls are made for the
    // comparison that dispatching triggers, which sets 0x100 when the objects differ.
    pMulti->DispatchSecondary(text, nullptr, nullptr);
    EXPECT_EQ(pMulti->GetFlags() & 0x100u, 0u);
    pB->m_iInt = 2;
    pMulti->DispatchSecondary(text, nullptr, nullptr);
    EXPECT_EQ(pMulti->GetFlags() & 0x100u, 0x100u);
    pB->m_iInt = 1;
    pMulti->DispatchSecondary(text, nullptr, nullptr); // equal again: the flag keeps its state
    EXPECT_EQ(pMulti->GetFlags() & 0x100u, 0x100u);
    const int iNew = 9;
    // A write reaches every selected object, so they agree again and 0x100 is cleared. Merely
    // finding equal values, as above, doesn't clear it.
    pTyped->WriteValue(nullptr, &iNew);
    EXPECT_EQ(pA->m_iInt, 9);
    EXPECT_EQ(pB->m_iInt, 9);
    EXPECT_EQ(pMulti->GetFlags() & 0x100u, 0u);
    EXPECT_EQ(pTyped->ReadValue(nullptr), 9);

    // An emptied selection is read and compared without touching any object.
    registry.m_objects.clear();
    // With nothing selected there is no value to return, so the read gives 0.
    EXPECT_EQ(pTyped->ReadValue(nullptr), 0);
    EXPECT_TRUE(pMulti->DispatchSecondary(text, nullptr, nullptr));
    EXPECT_EQ(pMulti->GetFlags() & 0x100u, 0u);
}

TEST_F(MemberTraitsTest, AbstractMemberGivesTheDescriptor)
{
    StrongPtr<AllKinds> pObject = new AllKinds(*m_pActor, m_desc);
    Core::AbstractMember member = pObject->GetAbstractMember("String");
    ASSERT_NE(member.pMember, nullptr);
    // Flag changes touch only the given bits: 0x01 becomes 0x05 and then goes back to 0x01.
    member.pMember->AddFlags(0x04);
    member.pMember->ClearFlags(0x04);
    EXPECT_EQ(member.pMember->GetFlags(), 0x01u);
    EXPECT_EQ(pObject->GetAbstractMember("Nothing").pMember, nullptr);
}

TEST(MemberFactories, NullActionsAndGettersGiveNoDescriptor)
{
    using Getter = float (AllKinds::*)() const;
    // The getter is what counts here: even with a valid setter, no descriptor is made. The casts
    // give the null pointers an exact member function type, which the templates need.
    EXPECT_EQ((Core::NewAccessorMember<AllKinds, float>(StringId("x"), Getter(nullptr), &AllKinds::SetAccFloat)), nullptr);
    EXPECT_EQ((Core::NewCallbackMember<Tyres>(static_cast<void (Tyres::*)()>(nullptr), "y")), nullptr);
    Core::MemberMap map;
    // A null is skipped, so the result of a factory that made nothing can be added without a
    // check.
    map.Add(nullptr);
    EXPECT_EQ(map.GetCount(), 0u);
}

namespace {

// Pairs of stored value and name. GetEnumeratorCount below must match the number of entries, since
// the array is handed out as a bare pointer.
const Core::StringEnumerator kDriftStyles[] = {{0, "None"}, {1, "Handbrake"}, {2, "Brake"}, {3, "The end"}};
class DriftStyle : public Core::StringEnumeration {
public:
    const Core::StringEnumerator* GetEnumerators() const override { return kDriftStyles; }
    uint32_t GetEnumeratorCount() const override { return 4; }
};

// Holds the same enumeration type twice, once as a plain field and once behind a getter and
// setter, so that one test can run the same checks on both kinds of row.
class EnumHolder : public Component {
    QMU_DECLARE_COMPONENT(EnumHolder, Component)
public:
    using Component::Component;
    DriftStyle GetStyle() const { return m_accessed; }
    void SetStyle(const DriftStyle& s) { m_accessed = s; }
    DriftStyle m_field;
    DriftStyle m_accessed;
};
QMU_IMPLEMENT_TYPE(EnumHolder, "EnumHolder", Component)

void EnumHolder::RegisterMembers()
{
    Core::MemberTable<EnumHolder> t;
    // Rows are added only while the table is new, so calling this again doesn't add them twice.
    if (!t.IsNew())
        return;
    t.Field("Drift Field", &EnumHolder::m_field);
    t.Accessor("Drift Style", &EnumHolder::GetStyle, &EnumHolder::SetStyle);
}

} // namespace

TEST_F(MemberTraitsTest, TypedEnumerationMembersReadAndWriteByName)
{
    StrongPtr<EnumHolder> pObject = new EnumHolder(*m_pActor, m_desc);
    for (const char* pName : {"Drift Field", "Drift Style"}) {
        SCOPED_TRACE(pName);
        const Core::MemberTraitsInterface* pMember = Member(*pObject, pName);
        ASSERT_NE(pMember, nullptr);
        EXPECT_EQ(pMember->GetValueKind(), Core::MemberValueKind::GenericStringEnum);
        std::string text;
        EXPECT_TRUE(pObject->GetPropertyAsText(StringId(pName), text));
        EXPECT_EQ(text, "None");
        EXPECT_EQ(pObject->SetPropertyFromText(StringId(pName), "Brake"), 0);
        // A name outside the list is refused, and the read below shows that the earlier choice,
        // "Brake", is kept.
        EXPECT_EQ(pObject->SetPropertyFromText(StringId(pName), "Sideways"), 0x10000);
        pObject->GetPropertyAsText(StringId(pName), text);
        EXPECT_EQ(text, "Brake");
    }
    // "Brake" has the value 2 in kDriftStyles. The row names alone wouldn't prove that each write
    // reached its own member.
    EXPECT_EQ(pObject->m_field.GetIntValue(), 2);
    EXPECT_EQ(pObject->m_accessed.GetIntValue(), 2);
    EXPECT_EQ(Member(*pObject, "Drift Field")->GetAccess(), Core::MemberAccess::Field);
    EXPECT_EQ(Member(*pObject, "Drift Style")->GetAccess(), Core::MemberAccess::Accessor);
}

TEST(DynamicStringEnumText, EmptyChoiceWithoutAListReadsBackUnchanged)
{
    // With no list there is no name for index 0, so the text is empty, and that same empty text
    // must be accepted again. Otherwise a saved but unset choice would fail to load.
    Core::DynamicStringEnum noList;
    std::string text;
    Core::ValueToText(noList, text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Core::ValueFromText(text, noList));
    EXPECT_EQ(noList.GetIndex(), 0u);

    Core::DynamicStringEnumeration names{{"Car A", "Car B"}};
    // The choice keeps a pointer to the list, so names must outlive it. Index 1 is "Car B".
    Core::DynamicStringEnum chosen(&names, 1);
    EXPECT_FALSE(Core::ValueFromText("", chosen)); // a loaded list has no empty choice
    EXPECT_EQ(chosen.GetIndex(), 1u);
    // An unknown name is refused too; the valid "Car A" then moves the index from 1 to 0.
    EXPECT_FALSE(Core::ValueFromText("Car C", chosen));
    EXPECT_TRUE(Core::ValueFromText("Car A", chosen));
    EXPECT_EQ(chosen.GetIndex(), 0u);
}
