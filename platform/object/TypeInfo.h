#pragma once
// Type records: one static record per reflected class or value type, naming the type and
// placing it under its parent. A record is built the first time its getter runs (the
// parent's getter runs first, so ancestors exist before their descendants) and lives until
// the process exits. Every path to a type's record (the class's virtual GetTypeInfo, its
// creator, registration, GetComponent<T>, the property code) ends in the same getter, so
// all of them see one object.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"

namespace Brenmor::Core {

class MemberMap;

struct TYPE_INFO {
    // pParent: the parent class's record (null for a root). pSecond: a second parent for a
    // class (always null here) or, for a template value type, the record of its argument.
    TYPE_INFO(const char* pName, const TYPE_INFO* pParent, const TYPE_INFO* pSecond, uint32_t uFlags);
    ~TYPE_INFO();
    TYPE_INFO(const TYPE_INFO&) = delete;
    TYPE_INFO& operator=(const TYPE_INFO&) = delete;

    // Full name as given ("Brenmor::GameServices::Component").
    StringId GetTypeName() const { return m_name; }
    // Name without its namespace ("Component"); the Lua metatable is named after it.
    StringId GetLiteTypeName() const { return m_liteName; }
    // Numeric id, unique per record for the run; ids follow the order of first use.
    uint32_t GetTypeId() const { return m_uTypeId; }
    uint32_t GetFlags() const { return m_uFlags; }
    const TYPE_INFO* GetParent() const { return m_pParent; }
    const TYPE_INFO* GetSecond() const { return m_pSecond; }

    // True when this record's type is the given type or derives from it.
    bool IsKindOf(uint32_t uTypeId) const;
    bool IsKindOf(const TYPE_INFO* pOther) const { return pOther && IsKindOf(pOther->m_uTypeId); }

    // The type's own property table (its inherited rows live in the ancestors' records).
    // Null until the type's RegisterMembers has created it.
    MemberMap* GetMemberMap() const { return m_pMemberMap.get(); }
    // Creates the table on first call; bCreated tells whether this call created it, so a
    // RegisterMembers adds its rows exactly once.
    MemberMap& CreateMemberMap(bool& bCreated) const;

    // How many records exist right now (for tests of lazy building).
    static int GetLiveRecordCount();

private:
    StringId m_name;
    StringId m_liteName;
    const TYPE_INFO* m_pParent;
    const TYPE_INFO* m_pSecond;
    uint32_t m_uFlags;
    uint32_t m_uTypeId;
    mutable std::unique_ptr<MemberMap> m_pMemberMap; // filled once by RegisterMembers
};

// One getter per type. Classes declare their record with QMU_DECLARE_TYPE in the class body
// and define it with QMU_IMPLEMENT_TYPE in their .cpp; value types get their getters
// (see ValueTypeInfo.h).
template <typename T>
struct TypeInfoTraits {
    static const TYPE_INFO* GetTypeInfo() { return T::GetStaticTypeInfo(); }
};

} // namespace Brenmor::Core

// In the class body of a reflected class (derived from Intrusive): the static getter and the
// overrides of GetTypeInfo and SizeOf.
#define QMU_DECLARE_TYPE(Class)                                                                          \
public:                                                                                                  \
    static const ::Brenmor::Core::TYPE_INFO* GetStaticTypeInfo();                                       \
    const ::Brenmor::Core::TYPE_INFO* GetTypeInfo() const override { return GetStaticTypeInfo(); }      \
    size_t SizeOf() const override { return sizeof(Class); }

// For a root class that is not an Intrusive (no virtual GetTypeInfo to override).
#define QMU_DECLARE_ROOT_TYPE(Class)                                                                     \
public:                                                                                                  \
    static const ::Brenmor::Core::TYPE_INFO* GetStaticTypeInfo();

// In the .cpp: the record, built on first use with the parent's record built before it.
// NameText is the full type name ("Va2Vehicle", "Brenmor::GameServices::Component").
#define QMU_IMPLEMENT_TYPE(Class, NameText, Parent)                                                     \
    const ::Brenmor::Core::TYPE_INFO* Class::GetStaticTypeInfo()                                        \
    {                                                                                                    \
        static const ::Brenmor::Core::TYPE_INFO s_typeInfo(                                             \
            NameText, ::Brenmor::Core::TypeInfoTraits<Parent>::GetTypeInfo(), nullptr, 0);             \
        return &s_typeInfo;                                                                              \
    }

#define QMU_IMPLEMENT_ROOT_TYPE(Class, NameText)                                                         \
    const ::Brenmor::Core::TYPE_INFO* Class::GetStaticTypeInfo()                                        \
    {                                                                                                    \
        static const ::Brenmor::Core::TYPE_INFO s_typeInfo(NameText, nullptr, nullptr, 0);              \
        return &s_typeInfo;                                                                              \
    }
