#pragma once
// A type's own property table: descriptors in the order they were added (the order the
// editor lists them and levels write them), found by exact name.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/object/MemberTraits.h"

namespace Brenmor::Core {

class MemberMap {
public:
    MemberMap() = default;
    MemberMap(const MemberMap&) = delete;
    MemberMap& operator=(const MemberMap&) = delete;

    // Appends a descriptor and keeps it; a null descriptor (a failed factory) is ignored.
    // A second value member of the same name is kept but never found by name (the first
    // one wins), so a duplicated row shows in the listing rather than silently replacing.
    void Add(MemberTraitsInterface* pMember);

    MemberTraitsInterface* Find(StringId name) const;
    size_t GetCount() const { return m_members.size(); }
    MemberTraitsInterface* Get(size_t i) const { return m_members[i].get(); }

private:
    std::vector<std::unique_ptr<MemberTraitsInterface>> m_members;
    std::unordered_map<StringId, MemberTraitsInterface*> m_byName;
};

// Writing a property table in a type's RegisterMembers, one row per line:
//
//   void Va2Vehicle::RegisterMembers()
//   {
//       MemberTable<Va2Vehicle> t;
//       if (!t.IsNew())
//           return;                                  // rows already added
//       t.Accessor("Usual handicap", &Va2Vehicle::GetUsualHandicap, &Va2Vehicle::SetUsualHandicap);
//       t.Field("Motor Life", &Va2Vehicle::m_fMotorLife);
//       t.Clamped("Wheel Max Steer angle", &Va2PhysicWheel::m_fMaxSteer, -1.57, 1.57, &Va2PhysicWheel::AfterSet);
//       t.NotNegative("LatStiffX", &Va2PhysicWheel::m_fLatStiffX);
//       t.BeginCategory("Tarmac tyre friction");
//       ...
//       t.EndCategory();
//   }
//
// Each row returns its descriptor, so a row can add what a table states about it:
//   t.Accessor(...).DeclareClamp(0, 1).DeclareSettingKey("%s.BrakingTime");
template <typename Owner>
class MemberTable {
public:
    MemberTable() : m_map(TypeInfoTraits<Owner>::GetTypeInfo()->CreateMemberMap(m_bNew)) {}

    // True when this call created the table, so the rows are still to be added.
    bool IsNew() const { return m_bNew; }
    MemberMap& GetMap() { return m_map; }

    template <typename T, typename C>
        requires(!kIsTypedStringEnum<T>)
    MemberTraitsInterface& Field(const char* pName, T C::*pMember, uint32_t uFlags = 0)
    {
        return Add(NewFieldMember<Owner, T>(StringId(pName), pMember, uFlags));
    }
    // A member of a string-enumeration class: a GenericStringEnum row over the class's table.
    template <typename E, typename C>
        requires kIsTypedStringEnum<E>
    MemberTraitsInterface& Field(const char* pName, E C::*pMember, uint32_t uFlags = 0)
    {
        RegisterMemberValueType<GenericStringEnum>();
        return Add(new StringEnumFieldMemberTraits<Owner, E>(StringId(pName), MemberOffset(static_cast<E Owner::*>(pMember)),
                                                             uFlags));
    }
    // One element of an array member: t.Field("Tarmac ", &QorTyreGrip::m_afGrip, 10).
    template <typename T, typename C, size_t N>
    MemberTraitsInterface& Field(const char* pName, T (C::*pArray)[N], size_t uIndex, uint32_t uFlags = 0)
    {
        return Add(NewFieldMemberAt<Owner, T>(StringId(pName), MemberOffset(static_cast<T (Owner::*)[N]>(pArray), uIndex),
                                              uFlags));
    }
    template <typename T, typename C>
    MemberTraitsInterface& FieldWithMinimum(const char* pName, T C::*pMember, const T& minimum, uint32_t uFlags = 0)
    {
        return Add(NewFieldMemberWithMinimum<Owner, T>(StringId(pName), pMember, minimum, uFlags));
    }
    template <typename T, typename CG, typename CS>
        requires(!kIsTypedStringEnum<T>)
    MemberTraitsInterface& Accessor(const char* pName, T (CG::*getter)() const, void (CS::*setter)(const T&),
                                    uint32_t uFlags = 0)
    {
        return Add(NewAccessorMember<Owner, T>(StringId(pName), getter, setter, uFlags));
    }
    template <typename E, typename CG, typename CS>
        requires kIsTypedStringEnum<E>
    MemberTraitsInterface& Accessor(const char* pName, E (CG::*getter)() const, void (CS::*setter)(const E&),
                                    uint32_t uFlags = 0)
    {
        if (!getter)
            return Add(nullptr);
        RegisterMemberValueType<GenericStringEnum>();
        return Add(new StringEnumAccessorMemberTraits<Owner, E>(StringId(pName), static_cast<E (Owner::*)() const>(getter),
                                                                static_cast<void (Owner::*)(const E&)>(setter), uFlags));
    }
    template <typename T, typename CG, typename CS>
    MemberTraitsInterface& AccessorWithMinimum(const char* pName, T (CG::*getter)() const, void (CS::*setter)(const T&),
                                               const T& minimum, uint32_t uFlags = 0)
    {
        return Add(NewAccessorMemberWithMinimum<Owner, T>(StringId(pName), getter, setter, minimum, uFlags));
    }
    // Stores within [dMin, dMax] (each coordinate of a vector), NaN as dMin; then calls
    // after(name) when given.
    template <typename T, typename C>
    MemberTraitsInterface& Clamped(const char* pName, T C::*pMember, double dMin, double dMax,
                                   typename ClampedMemberTraits<Owner, T>::AfterStore after = nullptr, uint32_t uFlags = 0)
    {
        return Add(NewClampedMemberAt<Owner, T>(StringId(pName), MemberOffset(static_cast<T Owner::*>(pMember)), dMin,
                                                dMax, after, uFlags));
    }
    // The same for one element of an array member.
    template <typename T, typename C, size_t N>
    MemberTraitsInterface& Clamped(const char* pName, T (C::*pArray)[N], size_t uIndex, double dMin, double dMax,
                                   typename ClampedMemberTraits<Owner, T>::AfterStore after = nullptr, uint32_t uFlags = 0)
    {
        return Add(NewClampedMemberAt<Owner, T>(StringId(pName), MemberOffset(static_cast<T (Owner::*)[N]>(pArray), uIndex),
                                                dMin, dMax, after, uFlags));
    }
    // A value at or below 0, or NaN, is stored as 0.
    template <typename C>
    MemberTraitsInterface& NotNegative(const char* pName, float C::*pMember,
                                       typename ClampedMemberTraits<Owner, float>::AfterStore after = nullptr,
                                       uint32_t uFlags = 0)
    {
        return Clamped(pName, pMember, 0.0, kNoUpperBound, after, uFlags);
    }
    template <typename C, size_t N>
    MemberTraitsInterface& NotNegative(const char* pName, float (C::*pArray)[N], size_t uIndex,
                                       typename ClampedMemberTraits<Owner, float>::AfterStore after = nullptr,
                                       uint32_t uFlags = 0)
    {
        return Clamped(pName, pArray, uIndex, 0.0, kNoUpperBound, after, uFlags);
    }
    static constexpr double kNoUpperBound = std::numeric_limits<float>::infinity();
    template <typename C>
    MemberTraitsInterface& Callback(const char* pName, void (C::*action)(), uint32_t uFlags = 0)
    {
        return Add(NewCallbackMember<Owner>(action, pName, uFlags));
    }
    MemberTraitsInterface& BeginCategory(const char* pName) { return Add(NewCategoryBegin(StringId(pName))); }
    MemberTraitsInterface& EndCategory() { return Add(NewCategoryEnd()); }

private:
    MemberTraitsInterface& Add(MemberTraitsInterface* pMember)
    {
        m_map.Add(pMember);
        // A failed factory (null getter or action) leaves the row out; the returned stand-in
        // only absorbs the declarations chained onto it.
        static CategoryMemberTraits s_absent(StringId::s_empty, 0);
        return pMember ? *pMember : s_absent;
    }

    bool m_bNew = false;
    MemberMap& m_map;
};

} // namespace Brenmor::Core
