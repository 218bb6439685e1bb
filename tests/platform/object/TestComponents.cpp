/*
 * Supplies the type records, member tables and the remaining method bodies of the test components.
 * Each RegisterMembers ties property names to fields or accessor pairs, which is how the tests set
 * and read values as text. Tyres adds its rows to those of AllKinds, its parent type.
 */
#include "TestComponents.h"

namespace ObjectModelTest {

const Core::StringEnumerator kControlKinds[4] = {{0, "Human"}, {1, "AI"}, {2, "Network"}, {3, "The end"}};
Core::DynamicStringEnumeration g_carNames{{"Car A", "Car B"}};

QMU_IMPLEMENT_TYPE(AllKinds, "AllKinds", Component)
QMU_IMPLEMENT_TYPE(Tyres, "Test::Tyres", AllKinds)
QMU_IMPLEMENT_TYPE(TyresLeaf, "TyresLeaf", Tyres)
QMU_IMPLEMENT_TYPE(NeedsSibling, "NeedsSibling", Component)

AllKinds::AllKinds(Actor& owner, CreationDesc& desc)
    : Component(owner, desc), m_enum(kControlKinds, 4, 1), m_dynamic(&g_carNames), m_accDynamic(&g_carNames)
{
}

// Rows are added on the first call only; later calls find the table already made and return.
void AllKinds::RegisterMembers()
{
    Core::MemberTable<AllKinds> t;
    if (!t.IsNew())
        return;
    t.Field("Float", &AllKinds::m_fFloat);
    t.Field("Int", &AllKinds::m_iInt, 0x08);
    t.Field("ULong", &AllKinds::m_uLong);
    t.Field("Bool", &AllKinds::m_bBool);
    t.Field("String", &AllKinds::m_sString, 0x01);
    t.Field("Vec2", &AllKinds::m_v2);
    t.Field("Vec3", &AllKinds::m_v3);
    t.Field("Color", &AllKinds::m_color);
    t.Field("Control", &AllKinds::m_enum);
    t.Field("Car", &AllKinds::m_dynamic);
    t.Field("Entity", &AllKinds::m_entity);
    t.Field("Entities", &AllKinds::m_entities);
    t.Field("Floats", &AllKinds::m_floats);
    t.Field("Strings", &AllKinds::m_strings);
    t.Field("Models", &AllKinds::m_models);
    t.Field("Music", &AllKinds::m_resourceId);
    t.Field("Map", &AllKinds::m_texture);
    t.FieldWithMinimum("Min Float", &AllKinds::m_fMin, 0.f);
    t.Accessor("Acc Float", &AllKinds::GetAccFloat, &AllKinds::SetAccFloat);
    t.Accessor("Ranged", &AllKinds::GetRanged, &AllKinds::SetRanged);
    t.Accessor("Acc Car", &AllKinds::GetAccDynamic, &AllKinds::SetAccDynamic);
}

void Tyres::RegisterMembers()
{
    Core::MemberTable<Tyres> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Tyre friction");
    // The three names differ only in trailing blanks, and each stands for one element of
    // m_fTarmac.
    t.NotNegative("Tarmac", &Tyres::m_fTarmac, 0);
    t.NotNegative("Tarmac ", &Tyres::m_fTarmac, 1);
    t.NotNegative("Tarmac  ", &Tyres::m_fTarmac, 2, &Tyres::AfterStore);
    t.EndCategory();
    t.Clamped("Steer", &Tyres::m_fSteer, -1.57, 1.57, &Tyres::AfterStore).DeclareSettingKey("%s.Steer");
    // The second coordinate has its own range, so "0.5 2" is kept whole although the first
    // coordinate stops at 1.
    t.Clamped("Grip P1", &Tyres::m_gripPoint, 0.0, 1.0).DeclareClamp(1, 0.0, 2.5);
    t.Callback("Reset", &Tyres::Reset, 0x10);
}

int NeedsSibling::PostObjectInit(CreationDesc& desc)
{
    // A failure in the base class is passed on before the sibling is looked for.
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    m_pSibling = GetComponent<AllKinds>(GetOwner());
    return m_pSibling ? 0 : 0x10000;
}

} // namespace ObjectModelTest
