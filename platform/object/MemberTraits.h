#pragma once
// Member descriptors: one per property row of a type's property table. A descriptor knows
// the property's exact name, its value type and how to reach the value in an object:
// directly in a data member (field), through a getter and a setter (accessor), through a
// clamping store (clamped accessor), across several selected objects (multi member).
// Callback members name an action; category markers open and close a group of rows.
//
// Descriptors never clamp by themselves: a setter decides what is stored. The clamped
// form is the setter for the common "store within [min, max]" rule; its range is also
// what DeclareClamp reports, so table walkers can test every clamp generically.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/object/MemberRegistry.h"
#include "platform/object/TypeInfo.h"
#include "platform/object/ValueText.h"

struct lua_State;

namespace Brenmor::Core {

// Flag word of a descriptor.
enum MemberFlags : uint32_t {
    MEMBER_FLAG_NONE = 0x00,
    MEMBER_FLAG_CATEGORY = 0x02,     // category begin markers (and a few fields)
    MEMBER_FLAG_CATEGORY_END = 0x20, // with 0x02 on end markers
    MEMBER_FLAG_HAS_MINIMUM = 0x40,  // the minimum is set
    MEMBER_FLAG_MULTI = 0x80,        // a multi-selection copy
    MEMBER_FLAG_MIXED_VALUES = 0x100 // the selected objects hold different values
};

enum class MemberAccess { Field, Accessor, Multi, Callback, Category };
const char* GetMemberAccessName(MemberAccess access);

// Handler tables keyed by the type id of a value type's record. A handler gets the
// value's address (or a GenericMember<T> for accessor members) and the caller's argument.
using MemberHandler = bool (*)(void* pValue, void* pArgument);
class MemberHandlerSet {
public:
    void SetPrimary(uint32_t uTypeId, MemberHandler handler) { m_primary[uTypeId] = handler; }
    void SetSecondary(uint32_t uTypeId, MemberHandler handler) { m_secondary[uTypeId] = handler; }
    MemberHandler FindPrimary(uint32_t uTypeId) const;
    MemberHandler FindSecondary(uint32_t uTypeId) const;

    // Built-in set whose first table writes any property value as text into the
    // std::string the argument points at (filled for each value type as its first
    // descriptor is made).
    static MemberHandlerSet& GetTextWriter();

private:
    std::map<uint32_t, MemberHandler> m_primary;
    std::map<uint32_t, MemberHandler> m_secondary;
};

// A setter's declared range on one coordinate.
struct ClampRange {
    bool bSet = false;
    double dMin = 0.0;
    double dMax = 0.0;
};

class MemberTraitsInterface {
public:
    MemberTraitsInterface(StringId name, uint32_t uFlags) : m_name(name), m_uFlags(uFlags) {}
    MemberTraitsInterface(const MemberTraitsInterface&) = delete;
    MemberTraitsInterface& operator=(const MemberTraitsInterface&) = delete;
    virtual ~MemberTraitsInterface() = default;

    virtual const TYPE_INFO* GetValueTypeInfo() const = 0;
    virtual bool DispatchPrimary(const MemberHandlerSet& handlers, MemberRegistry* pOwner, void* pArgument) const
    {
        return true;
    }
    virtual bool DispatchSecondary(const MemberHandlerSet& handlers, MemberRegistry* pOwner, void* pArgument) const
    {
        return true;
    }
    // Copies this property from pSource (described by pSourceMember, the same row of
    // another object of the type) into pDestination. False, and nothing changes, for the
    // kinds that cannot be copied.
    virtual bool CopyValue(MemberRegistry* pDestination, const MemberRegistry* pSource,
                           const MemberTraitsInterface* pSourceMember) const
    {
        return false;
    }

    // The object model's generic access (levels, Lua, the editor, table tests).
    virtual MemberAccess GetAccess() const = 0;
    virtual MemberValueKind GetValueKind() const = 0;
    bool IsValue() const { return GetAccess() != MemberAccess::Callback && GetAccess() != MemberAccess::Category; }
    virtual bool IsReadOnly() const { return !IsValue(); }
    virtual int WriteFromText(MemberRegistry& owner, std::string_view text) const { return MemberRegistry::kStatusFailed; }
    virtual bool ReadAsText(const MemberRegistry& owner, std::string& out) const { return false; }
    virtual int WriteFromLua(MemberRegistry& owner, lua_State* L, int iIndex) const { return MemberRegistry::kStatusFailed; }
    virtual bool PushToLua(const MemberRegistry& owner, lua_State* L) const { return false; }
    virtual bool GetMinimumAsText(std::string& out) const { return false; }
    virtual bool GetMaximumAsText(std::string& out) const { return false; }
    // Runs a callback member's action; nothing for the other forms.
    virtual void Invoke(MemberRegistry& owner) const {}

    StringId GetName() const { return m_name; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t uFlags) { m_uFlags = uFlags; }
    void AddFlags(uint32_t uFlags) { m_uFlags |= uFlags; }
    void ClearFlags(uint32_t uFlags) { m_uFlags &= ~uFlags; }

    // The range the row's setter keeps values in (all coordinates, or one). A clamped
    // member stores within it; for other accessors it documents what the setter does.
    MemberTraitsInterface& DeclareClamp(double dMin, double dMax);
    MemberTraitsInterface& DeclareClamp(int iCoordinate, double dMin, double dMax);
    bool GetDeclaredClamp(int iCoordinate, double& dMin, double& dMax) const;
    bool HasDeclaredClamp() const { return m_clamp[0].bSet || m_clamp[1].bSet || m_clamp[2].bSet || m_clamp[3].bSet; }
    // The racing-setting key format ("%s.BrakingTime") a setter pushes the value to.
    MemberTraitsInterface& DeclareSettingKey(const char* pFormat)
    {
        m_pSettingKey = pFormat;
        return *this;
    }
    const char* GetSettingKey() const { return m_pSettingKey; }
    // What a level or prefab may give the property (see CheckDescribedValue): a value
    // outside is refused where the description is applied, and its actor left out.
    MemberTraitsInterface& Require(ValueRule rule)
    {
        m_eRule = rule;
        return *this;
    }
    ValueRule GetRequiredRule() const { return m_eRule; }

protected:
    StringId m_name;
    mutable uint32_t m_uFlags; // multi members change 0x100 while reading
    uint32_t m_uReserved = 0;
    ClampRange m_clamp[4];
    const char* m_pSettingKey = nullptr;
    ValueRule m_eRule = ValueRule::Finite;
};

template <typename T>
class TypedMemberTraits;

// Byte offset of a data member inside its class (a data member pointer holds exactly
// that on our compilers), and of one element of an array member.
template <typename Owner, typename T>
uint32_t MemberOffset(T Owner::*pMember)
{
    static_assert(sizeof(pMember) == sizeof(std::ptrdiff_t));
    return static_cast<uint32_t>(std::bit_cast<std::ptrdiff_t>(pMember));
}
template <typename Owner, typename T, size_t N>
uint32_t MemberOffset(T (Owner::*pArray)[N], size_t uIndex)
{
    static_assert(sizeof(pArray) == sizeof(std::ptrdiff_t));
    return static_cast<uint32_t>(std::bit_cast<std::ptrdiff_t>(pArray) + uIndex * sizeof(T));
}
template <typename Owner, typename T>
T& ValueAt(MemberRegistry* pOwner, uint32_t uOffset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(static_cast<Owner*>(pOwner)) + uOffset);
}
template <typename Owner, typename T>
const T& ValueAt(const MemberRegistry* pOwner, uint32_t uOffset)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(static_cast<const Owner*>(pOwner)) + uOffset);
}

// One property of one object reached through accessors, handed to handlers.
template <typename T>
struct GenericMember {
    MemberRegistry* m_pOwner = nullptr;
    const TypedMemberTraits<T>* m_pMember = nullptr;
};

template <typename T>
struct TypeInfoTraits<GenericMember<T>> {
    static const TYPE_INFO* GetTypeInfo()
    {
        static const TYPE_INFO s_typeInfo("Brenmor::Core::GenericMember", nullptr, TypeInfoTraits<T>::GetTypeInfo(), 0);
        return &s_typeInfo;
    }
};

template <typename T>
class TypedMemberTraits : public MemberTraitsInterface {
public:
    using MemberTraitsInterface::MemberTraitsInterface;
    ~TypedMemberTraits() override
    {
        delete m_pMinimum;
        delete m_pMaximum;
    }

    const TYPE_INFO* GetValueTypeInfo() const override { return TypeInfoTraits<T>::GetTypeInfo(); }
    virtual void WriteValue(MemberRegistry* pOwner, const T* pValue) const = 0;
    virtual T ReadValue(const MemberRegistry* pOwner) const = 0;
    virtual T* GetValueAddress(MemberRegistry* pOwner) const { return nullptr; }
    virtual const T* GetMinimum() const { return m_pMinimum; }
    virtual const T* GetMaximum() const { return m_pMaximum; }

    void SetMinimum(const T& minimum)
    {
        delete m_pMinimum;
        m_pMinimum = new T(minimum);
        m_uFlags = MEMBER_FLAG_HAS_MINIMUM;
    }

    MemberValueKind GetValueKind() const override { return ValueKindOf<T>::kKind; }
    int WriteFromText(MemberRegistry& owner, std::string_view text) const override
    {
        if (IsReadOnly())
            return MemberRegistry::kStatusFailed;
        T value = ReadValue(&owner); // start from the current value: enumerations keep their table
        if (!ValueFromText(text, value))
            return MemberRegistry::kStatusFailed;
        WriteValue(&owner, &value);
        return MemberRegistry::kStatusOk;
    }
    bool ReadAsText(const MemberRegistry& owner, std::string& out) const override
    {
        ValueToText(ReadValue(&owner), out);
        return true;
    }
    int WriteFromLua(MemberRegistry& owner, lua_State* L, int iIndex) const override
    {
        if (IsReadOnly())
            return MemberRegistry::kStatusFailed;
        T value = ReadValue(&owner);
        if (!ValueFromLua(L, iIndex, value))
            return MemberRegistry::kStatusFailed;
        WriteValue(&owner, &value);
        return MemberRegistry::kStatusOk;
    }
    bool PushToLua(const MemberRegistry& owner, lua_State* L) const override
    {
        ValueToLua(L, ReadValue(&owner));
        return true;
    }
    bool GetMinimumAsText(std::string& out) const override
    {
        const T* p = GetMinimum();
        if (p)
            ValueToText(*p, out);
        return p != nullptr;
    }
    bool GetMaximumAsText(std::string& out) const override
    {
        const T* p = GetMaximum();
        if (p)
            ValueToText(*p, out);
        return p != nullptr;
    }

protected:
    bool DispatchAsGeneric(const MemberHandlerSet& handlers, bool bPrimary, MemberRegistry* pOwner, void* pArgument) const
    {
        const uint32_t uKey = TypeInfoTraits<GenericMember<T>>::GetTypeInfo()->GetTypeId();
        MemberHandler handler = bPrimary ? handlers.FindPrimary(uKey) : handlers.FindSecondary(uKey);
        if (!handler)
            return false;
        GenericMember<T> member{pOwner, this};
        return handler(&member, pArgument);
    }
    bool CopyThroughWrite(MemberRegistry* pDestination, const MemberRegistry* pSource,
                          const MemberTraitsInterface* pSourceMember) const
    {
        if (!ValueCopyRule<T>::kAccessor)
            return false;
        auto pTyped = dynamic_cast<const TypedMemberTraits<T>*>(pSourceMember);
        if (!pTyped)
            return false;
        T value = pTyped->ReadValue(pSource);
        WriteValue(pDestination, &value);
        return true;
    }

    T* m_pMinimum = nullptr;
    T* m_pMaximum = nullptr; // never set by our tables; kept for the editor's readers
};

template <typename Owner, typename T>
class FieldMemberTraits : public TypedMemberTraits<T> {
public:
    FieldMemberTraits(StringId name, uint32_t uOffset, uint32_t uFlags) : TypedMemberTraits<T>(name, uFlags), m_uOffset(uOffset) {}

    // Byte offset of the value inside an Owner.
    uint32_t GetOffset() const { return m_uOffset; }

    MemberAccess GetAccess() const override { return MemberAccess::Field; }
    void WriteValue(MemberRegistry* pOwner, const T* pValue) const override
    {
        ValueAt<Owner, T>(pOwner, m_uOffset) = *pValue;
        pOwner->OnPropertyModified(this->m_name);
    }
    T ReadValue(const MemberRegistry* pOwner) const override { return ValueAt<Owner, T>(pOwner, m_uOffset); }
    T* GetValueAddress(MemberRegistry* pOwner) const override { return &ValueAt<Owner, T>(pOwner, m_uOffset); }
    bool DispatchPrimary(const MemberHandlerSet& handlers, MemberRegistry* pOwner, void* pArgument) const override
    {
        return Dispatch(handlers.FindPrimary(TypeInfoTraits<T>::GetTypeInfo()->GetTypeId()), pOwner, pArgument);
    }
    bool DispatchSecondary(const MemberHandlerSet& handlers, MemberRegistry* pOwner, void* pArgument) const override
    {
        return Dispatch(handlers.FindSecondary(TypeInfoTraits<T>::GetTypeInfo()->GetTypeId()), pOwner, pArgument);
    }
    // Copies the value found at the source descriptor's offset in the source, without
    // notifying the destination.
    bool CopyValue(MemberRegistry* pDestination, const MemberRegistry* pSource,
                   const MemberTraitsInterface* pSourceMember) const override
    {
        if (!ValueCopyRule<T>::kField)
            return false;
        auto pField = dynamic_cast<const FieldMemberTraits*>(pSourceMember);
        const uint32_t uSourceOffset = pField ? pField->m_uOffset : m_uOffset;
        CopyFieldValue(ValueAt<Owner, T>(pDestination, m_uOffset), ValueAt<Owner, T>(pSource, uSourceOffset));
        return true;
    }

private:
    bool Dispatch(MemberHandler handler, MemberRegistry* pOwner, void* pArgument) const
    {
        return handler ? handler(GetValueAddress(pOwner), pArgument) : false;
    }

    uint32_t m_uOffset;
};

// A typed row whose handlers get a GenericMember<T> (the owner and this row) rather than the
// value's address: every row but a plain data member. Copying reads the source row and writes
// through this one, so the destination is notified.
template <typename T>
class GenericDispatchMemberTraits : public TypedMemberTraits<T> {
public:
    using TypedMemberTraits<T>::TypedMemberTraits;

    bool DispatchPrimary(const MemberHandlerSet& handlers, MemberRegistry* pOwner, void* pArgument) const override
    {
        return this->DispatchAsGeneric(handlers, true, pOwner, pArgument);
    }
    bool DispatchSecondary(const MemberHandlerSet& handlers, MemberRegistry* pOwner, void* pArgument) const override
    {
        return this->DispatchAsGeneric(handlers, false, pOwner, pArgument);
    }
    bool CopyValue(MemberRegistry* pDestination, const MemberRegistry* pSource,
                   const MemberTraitsInterface* pSourceMember) const override
    {
        return this->CopyThroughWrite(pDestination, pSource, pSourceMember);
    }
};

template <typename Owner, typename T>
class AccessorMemberTraits : public GenericDispatchMemberTraits<T> {
public:
    using Getter = T (Owner::*)() const;
    using Setter = void (Owner::*)(const T&);

    AccessorMemberTraits(StringId name, Getter getter, Setter setter, uint32_t uFlags)
        : GenericDispatchMemberTraits<T>(name, uFlags), m_getter(getter), m_setter(setter)
    {
    }

    MemberAccess GetAccess() const override { return MemberAccess::Accessor; }
    bool IsReadOnly() const override { return m_setter == nullptr; }
    void WriteValue(MemberRegistry* pOwner, const T* pValue) const override { CallSetter(pOwner, pValue); }
    T ReadValue(const MemberRegistry* pOwner) const override { return CallGetter(pOwner); }

    virtual void CallSetter(MemberRegistry* pOwner, const T* pValue) const
    {
        if (!m_setter)
            return; // read-only row
        (static_cast<Owner*>(pOwner)->*m_setter)(*pValue);
        pOwner->OnPropertyModified(this->m_name);
    }
    virtual T CallGetter(const MemberRegistry* pOwner) const { return (static_cast<const Owner*>(pOwner)->*m_getter)(); }

private:
    Getter m_getter;
    Setter m_setter;
};

// Clamp of a stored value to a member's declared ranges, per coordinate.
inline void ApplyDeclaredClamp(float& f, const ClampRange* pRanges)
{
    if (pRanges[0].bSet)
        f = ClampPropertyValue(f, static_cast<float>(pRanges[0].dMin), static_cast<float>(pRanges[0].dMax));
}
inline void ApplyDeclaredClamp(int& i, const ClampRange* pRanges)
{
    if (pRanges[0].bSet)
        i = ClampPropertyValue(i, static_cast<int>(pRanges[0].dMin), static_cast<int>(pRanges[0].dMax));
}
// Flags have no range: a stored-with-follow-up bool row stores the value as given.
inline void ApplyDeclaredClamp(bool&, const ClampRange*) {}
inline void ApplyDeclaredClamp(Math::Vector2& v, const ClampRange* pRanges)
{
    ApplyDeclaredClamp(v.x, pRanges);
    ApplyDeclaredClamp(v.y, pRanges + 1);
}
inline void ApplyDeclaredClamp(Math::Vector3& v, const ClampRange* pRanges)
{
    ApplyDeclaredClamp(v.x, pRanges);
    ApplyDeclaredClamp(v.y, pRanges + 1);
    ApplyDeclaredClamp(v.z, pRanges + 2);
}

// An accessor whose setter stores into a data member within the declared ranges (NaN
// stores the low end), then runs the owner's optional follow-up (a setting push, a
// recomputation), then notifies the owner like every accessor.
template <typename Owner, typename T>
class ClampedMemberTraits : public GenericDispatchMemberTraits<T> {
public:
    using AfterStore = void (Owner::*)(const StringId& name);

    ClampedMemberTraits(StringId name, uint32_t uOffset, AfterStore after, uint32_t uFlags)
        : GenericDispatchMemberTraits<T>(name, uFlags), m_uOffset(uOffset), m_after(after)
    {
    }

    MemberAccess GetAccess() const override { return MemberAccess::Accessor; }
    void WriteValue(MemberRegistry* pOwner, const T* pValue) const override
    {
        T value = *pValue;
        ApplyDeclaredClamp(value, this->m_clamp);
        ValueAt<Owner, T>(pOwner, m_uOffset) = value;
        if (m_after)
            (static_cast<Owner*>(pOwner)->*m_after)(this->m_name);
        pOwner->OnPropertyModified(this->m_name);
    }
    T ReadValue(const MemberRegistry* pOwner) const override { return ValueAt<Owner, T>(pOwner, m_uOffset); }

private:
    uint32_t m_uOffset;
    AfterStore m_after;
};

// The objects of an editor selection, for multi members, and the newers: for each value
// type, the function that makes a multi member of that type.
class MultiRegistry {
public:
    using Newer = MemberTraitsInterface* (*)(MultiRegistry* pRegistry, const MemberTraitsInterface* pSource);
    static std::map<uint32_t, Newer> s_mMultiNewers;

    std::vector<MemberRegistry*> m_objects;
};

template <typename T>
class MultiMemberTraits : public TypedMemberTraits<T> {
public:
    MultiMemberTraits(MultiRegistry* pRegistry, const TypedMemberTraits<T>* pSource)
        : TypedMemberTraits<T>(pSource->GetName(), pSource->GetFlags() | MEMBER_FLAG_MULTI),
          m_pRegistry(pRegistry),
          m_pSource(pSource)
    {
    }

    MemberAccess GetAccess() const override { return MemberAccess::Multi; }
    bool IsReadOnly() const override { return m_pSource->IsReadOnly(); }
    // Writes every selected object in order; the selection then holds one value.
    void WriteValue(MemberRegistry* pOwner, const T* pValue) const override
    {
        for (MemberRegistry* pObject : m_pRegistry->m_objects)
            m_pSource->WriteValue(pObject, pValue);
        this->m_uFlags &= ~MEMBER_FLAG_MIXED_VALUES;
    }
    // The first selected object's value. An empty selection has none: it reads a
    // default value rather than touching an object that is not there.
    T ReadValue(const MemberRegistry* pOwner) const override
    {
        return m_pRegistry->m_objects.empty() ? T() : m_pSource->ReadValue(m_pRegistry->m_objects.front());
    }
    const T* GetMinimum() const override { return m_pSource->GetMinimum(); }
    const T* GetMaximum() const override { return m_pSource->GetMaximum(); }
    // Renders every selected value to text and marks the member when they differ.
    bool DispatchSecondary(const MemberHandlerSet& handlers, MemberRegistry* pOwner, void* pArgument) const override
    {
        if (m_pRegistry->m_objects.empty())
            return true; // nothing selected, nothing to compare
        std::string first;
        m_pSource->DispatchPrimary(handlers, m_pRegistry->m_objects.front(), &first);
        for (MemberRegistry* pObject : m_pRegistry->m_objects) {
            std::string text;
            m_pSource->DispatchPrimary(handlers, pObject, &text);
            if (text != first) {
                this->m_uFlags |= MEMBER_FLAG_MIXED_VALUES;
                break;
            }
        }
        return true;
    }
    bool CopyValue(MemberRegistry*, const MemberRegistry*, const MemberTraitsInterface*) const override { return true; }

    const TypedMemberTraits<T>* GetSource() const { return m_pSource; }

private:
    MultiRegistry* m_pRegistry;
    const TypedMemberTraits<T>* m_pSource;
};

// A typed string enumeration (a class derived from StringEnumeration) held in a data member
// or reached through a getter and setter of that class: seen from outside as a
// GenericStringEnum of the class's table, so text and Lua use the enumerator names.
template <typename Owner, typename E>
class StringEnumFieldMemberTraits : public GenericDispatchMemberTraits<GenericStringEnum> {
public:
    StringEnumFieldMemberTraits(StringId name, uint32_t uOffset, uint32_t uFlags)
        : GenericDispatchMemberTraits<GenericStringEnum>(name, uFlags), m_uOffset(uOffset)
    {
    }
    MemberAccess GetAccess() const override { return MemberAccess::Field; }
    void WriteValue(MemberRegistry* pOwner, const GenericStringEnum* pValue) const override
    {
        ValueAt<Owner, E>(pOwner, m_uOffset).SetIndex(pValue->GetIndex());
        pOwner->OnPropertyModified(this->m_name);
    }
    GenericStringEnum ReadValue(const MemberRegistry* pOwner) const override
    {
        return GenericStringEnum(ValueAt<Owner, E>(pOwner, m_uOffset));
    }
    // Copies the position, without notifying the destination.
    bool CopyValue(MemberRegistry* pDestination, const MemberRegistry* pSource,
                   const MemberTraitsInterface* pSourceMember) const override
    {
        auto pField = dynamic_cast<const StringEnumFieldMemberTraits*>(pSourceMember);
        const uint32_t uSourceOffset = pField ? pField->m_uOffset : m_uOffset;
        ValueAt<Owner, E>(pDestination, m_uOffset) = ValueAt<Owner, E>(pSource, uSourceOffset);
        return true;
    }

private:
    uint32_t m_uOffset;
};

template <typename Owner, typename E>
class StringEnumAccessorMemberTraits : public GenericDispatchMemberTraits<GenericStringEnum> {
public:
    using Getter = E (Owner::*)() const;
    using Setter = void (Owner::*)(const E&);
    StringEnumAccessorMemberTraits(StringId name, Getter getter, Setter setter, uint32_t uFlags)
        : GenericDispatchMemberTraits<GenericStringEnum>(name, uFlags), m_getter(getter), m_setter(setter)
    {
    }
    MemberAccess GetAccess() const override { return MemberAccess::Accessor; }
    bool IsReadOnly() const override { return m_setter == nullptr; }
    void WriteValue(MemberRegistry* pOwner, const GenericStringEnum* pValue) const override
    {
        if (!m_setter)
            return;
        E value;
        value.SetIndex(pValue->GetIndex());
        (static_cast<Owner*>(pOwner)->*m_setter)(value);
        pOwner->OnPropertyModified(this->m_name);
    }
    GenericStringEnum ReadValue(const MemberRegistry* pOwner) const override
    {
        return GenericStringEnum((static_cast<const Owner*>(pOwner)->*m_getter)());
    }

private:
    Getter m_getter;
    Setter m_setter;
};

template <typename T>
inline constexpr bool kIsTypedStringEnum = std::is_base_of_v<StringEnumeration, T>;

template <typename Owner>
class CallbackMemberTraits : public MemberTraitsInterface {
public:
    using Action = void (Owner::*)();
    CallbackMemberTraits(StringId name, Action action, uint32_t uFlags) : MemberTraitsInterface(name, uFlags), m_action(action) {}

    const TYPE_INFO* GetValueTypeInfo() const override { return TypeInfoTraits<CallbackMemberType>::GetTypeInfo(); }
    MemberAccess GetAccess() const override { return MemberAccess::Callback; }
    MemberValueKind GetValueKind() const override { return MemberValueKind::Callback; }
    // Runs the action; the owner is not notified.
    void Invoke(MemberRegistry& owner) const override { (static_cast<Owner&>(owner).*m_action)(); }

private:
    Action m_action;
};

class CategoryMemberTraits : public MemberTraitsInterface {
public:
    using MemberTraitsInterface::MemberTraitsInterface;
    const TYPE_INFO* GetValueTypeInfo() const override { return TypeInfoTraits<CategoryMemberType>::GetTypeInfo(); }
    MemberAccess GetAccess() const override { return MemberAccess::Category; }
    MemberValueKind GetValueKind() const override { return MemberValueKind::Category; }
    bool IsBegin() const { return (m_uFlags & MEMBER_FLAG_CATEGORY_END) == 0; }
};

// Factories ---------------------------------------------------------------------------

template <typename T>
MemberTraitsInterface* NewMultiMember(MultiRegistry* pRegistry, const MemberTraitsInterface* pSource)
{
    auto pTyped = dynamic_cast<const TypedMemberTraits<T>*>(pSource);
    return pTyped ? new MultiMemberTraits<T>(pRegistry, pTyped) : nullptr;
}

// Entered the first time a descriptor of value type T is made: its newer and its text
// handlers (for the value itself and for GenericMember<T>).
template <typename T>
void RegisterMemberValueType()
{
    MultiRegistry::s_mMultiNewers[TypeInfoTraits<T>::GetTypeInfo()->GetTypeId()] = &NewMultiMember<T>;
    MemberHandlerSet& text = MemberHandlerSet::GetTextWriter();
    text.SetPrimary(TypeInfoTraits<T>::GetTypeInfo()->GetTypeId(), [](void* pValue, void* pArgument) {
        ValueToText(*static_cast<const T*>(pValue), *static_cast<std::string*>(pArgument));
        return true;
    });
    text.SetPrimary(TypeInfoTraits<GenericMember<T>>::GetTypeInfo()->GetTypeId(), [](void* pValue, void* pArgument) {
        auto pMember = static_cast<const GenericMember<T>*>(pValue);
        ValueToText(pMember->m_pMember->ReadValue(pMember->m_pOwner), *static_cast<std::string*>(pArgument));
        return true;
    });
}

template <typename Owner, typename T>
FieldMemberTraits<Owner, T>* NewFieldMemberAt(StringId name, uint32_t uOffset, uint32_t uFlags = 0)
{
    RegisterMemberValueType<T>();
    return new FieldMemberTraits<Owner, T>(name, uOffset, uFlags);
}
template <typename Owner, typename T, typename C>
FieldMemberTraits<Owner, T>* NewFieldMember(StringId name, T C::*pMember, uint32_t uFlags = 0)
{
    return NewFieldMemberAt<Owner, T>(name, MemberOffset(static_cast<T Owner::*>(pMember)), uFlags);
}

template <typename Owner, typename T, typename C>
FieldMemberTraits<Owner, T>* NewFieldMemberWithMinimum(StringId name, T C::*pMember, const T& minimum, uint32_t uFlags = 0)
{
    auto p = NewFieldMember<Owner, T>(name, pMember, uFlags);
    p->SetMinimum(minimum);
    return p;
}

template <typename Owner, typename T, typename CG, typename CS>
AccessorMemberTraits<Owner, T>* NewAccessorMember(StringId name, T (CG::*getter)() const, void (CS::*setter)(const T&),
                                                  uint32_t uFlags = 0)
{
    if (!getter)
        return nullptr;
    RegisterMemberValueType<T>();
    return new AccessorMemberTraits<Owner, T>(name, static_cast<T (Owner::*)() const>(getter),
                                              static_cast<void (Owner::*)(const T&)>(setter), uFlags);
}

template <typename Owner, typename T, typename CG, typename CS>
AccessorMemberTraits<Owner, T>* NewAccessorMemberWithMinimum(StringId name, T (CG::*getter)() const,
                                                             void (CS::*setter)(const T&), const T& minimum,
                                                             uint32_t uFlags = 0)
{
    auto p = NewAccessorMember<Owner, T>(name, getter, setter, uFlags);
    if (p)
        p->SetMinimum(minimum);
    return p;
}

template <typename Owner, typename T>
ClampedMemberTraits<Owner, T>* NewClampedMemberAt(StringId name, uint32_t uOffset, double dMin, double dMax,
                                                  typename ClampedMemberTraits<Owner, T>::AfterStore after = nullptr,
                                                  uint32_t uFlags = 0)
{
    RegisterMemberValueType<T>();
    auto p = new ClampedMemberTraits<Owner, T>(name, uOffset, after, uFlags);
    p->DeclareClamp(dMin, dMax);
    return p;
}

template <typename Owner, typename C>
CallbackMemberTraits<Owner>* NewCallbackMember(void (C::*action)(), const char* pName, uint32_t uFlags = 0)
{
    if (!action)
        return nullptr;
    return new CallbackMemberTraits<Owner>(StringId(pName), static_cast<void (Owner::*)()>(action), uFlags);
}

inline CategoryMemberTraits* NewCategoryBegin(StringId name)
{
    return new CategoryMemberTraits(name, MEMBER_FLAG_CATEGORY);
}
inline CategoryMemberTraits* NewCategoryEnd()
{
    return new CategoryMemberTraits(StringId::s_empty, MEMBER_FLAG_CATEGORY | MEMBER_FLAG_CATEGORY_END);
}

} // namespace Brenmor::Core
