#pragma once
// Value objects that component properties hold besides plain numbers, strings and vectors:
// string enumerations bound to a table, ranged slider values, links to other entities,
// model lists and resource references. Each one knows its type record; text and Lua
// conversion live in ValueText.h.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringEnumeration.h"
#include "platform/core/StringId.h"
#include "platform/gui/GuiResources.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/resource/ResourcePtrHolder.h"

namespace Brenmor {
template <typename T>
using vector = std::vector<T>;
}

namespace Brenmor::Graphics {
using Color = Math::Color;
} // namespace Brenmor::Graphics

namespace Brenmor::GameServices {
class Actor;
}

namespace Brenmor::Core {

struct TYPE_INFO;

// Markers for the value type of callback members and category markers.
struct CallbackMemberType {};
struct CategoryMemberType {};

// One entry of a static string-enumeration table, whichever enumeration class owns the
// table. Copies carry the table and the position.
class GenericStringEnum {
public:
    GenericStringEnum() = default;
    GenericStringEnum(const StringEnumerator* pFirst, uint32_t uCount, uint32_t uIndex = 0)
        : m_pEnumerators(pFirst), m_uCount(uCount), m_uIndex(uIndex)
    {
    }
    explicit GenericStringEnum(const StringEnumeration& e)
        : m_pEnumerators(e.GetEnumerators()), m_uCount(e.GetEnumeratorCount()), m_uIndex(e.GetIndex())
    {
    }
    virtual ~GenericStringEnum() = default;
    virtual const TYPE_INFO* GetTypeInfo() const;

    const StringEnumerator* GetEnumerators() const { return m_pEnumerators; }
    uint32_t GetEnumeratorCount() const { return m_uCount; }
    uint32_t GetIndex() const { return m_uIndex; }
    void SetIndex(uint32_t uIndex) { m_uIndex = uIndex; }
    // The current entry's value and name; 0 and "" without a table.
    int GetIntValue() const;
    const char* GetName() const;
    // Moves to the enumerator of that name or, failing that, of that integer value (the
    // closing "The end" entry does not count). False, and nothing changes, otherwise.
    bool SetFromName(std::string_view name);
    bool SetFromValue(int iValue);

    // Back to a typed enumeration of the same table.
    template <typename E>
    E As() const
    {
        E e;
        e.SetIndex(m_uIndex);
        return e;
    }

    bool operator==(const GenericStringEnum& o) const
    {
        return m_pEnumerators == o.m_pEnumerators && m_uCount == o.m_uCount && m_uIndex == o.m_uIndex;
    }

private:
    const StringEnumerator* m_pEnumerators = nullptr;
    uint32_t m_uCount = 0;
    uint32_t m_uIndex = 0;
};

// Choice list built at run time (the cars of the game data, the pace-note sets), shared
// by the components that offer it. Its owner keeps it alive as long as the components.
class DynamicStringEnumeration {
public:
    std::vector<std::string> m_names;
    int Find(std::string_view name) const;
};

// One choice of a run-time list: the list and the chosen position.
class DynamicStringEnum {
public:
    DynamicStringEnum() = default;
    DynamicStringEnum(const DynamicStringEnumeration* pEnum, uint32_t uIndex = 0) : m_pEnum(pEnum), m_uIndex(uIndex) {}
    virtual ~DynamicStringEnum() = default;
    virtual const TYPE_INFO* GetTypeInfo() const;

    const DynamicStringEnumeration* GetEnumeration() const { return m_pEnum; }
    void SetEnumeration(const DynamicStringEnumeration* pEnum) { m_pEnum = pEnum; }
    uint32_t GetIndex() const { return m_uIndex; }
    void SetIndex(uint32_t uIndex) { m_uIndex = uIndex; }
    // The chosen name, "" when the list is missing or the position is outside it.
    const char* GetName() const;
    bool SetFromName(std::string_view name);

    bool operator==(const DynamicStringEnum& o) const { return m_pEnum == o.m_pEnum && m_uIndex == o.m_uIndex; }

private:
    const DynamicStringEnumeration* m_pEnum = nullptr;
    uint32_t m_uIndex = 0;
};

// Slider value of the garage set-up: the value first, then the range it moves in and the
// reference the range is relative to.
class RelativeRangedFloat {
public:
    RelativeRangedFloat() = default;
    RelativeRangedFloat(float fValue, float fMin, float fMax, float fReference)
        : m_fValue(fValue), m_fMin(fMin), m_fMax(fMax), m_fReference(fReference)
    {
    }
    virtual ~RelativeRangedFloat() = default;
    virtual const TYPE_INFO* GetTypeInfo() const;

    bool operator==(const RelativeRangedFloat& o) const
    {
        return m_fValue == o.m_fValue && m_fMin == o.m_fMin && m_fMax == o.m_fMax && m_fReference == o.m_fReference;
    }

    // The value at a ratio (clamped to 0..1) whose middle (0.5) is the reference: below it
    // the range from the minimum to the reference, above it from the reference to the maximum.
    void SetRatioUsingMid(float fRatio)
    {
        fRatio = fRatio < 0.f ? 0.f : fRatio > 1.f ? 1.f : fRatio;
        m_fValue = fRatio < 0.5f ? m_fMin + (m_fReference - m_fMin) * (fRatio * 2.f)
                                 : m_fReference + (m_fMax - m_fReference) * (fRatio * 2.f - 1.f);
    }

    float m_fValue = 0.f;
    float m_fMin = 0.f;
    float m_fMax = 0.f;
    float m_fReference = 0.f;
};

} // namespace Brenmor::Core

namespace Brenmor::GameServices {

// A link to another entity (actor) by its name. The entity is looked up each time it is
// asked for, so a link to a destroyed actor answers null instead of dangling.
class EntityReference : public Core::Intrusive {
public:
    size_t SizeOf() const override { return sizeof(EntityReference); }
    StringId GetEntityName() const { return m_entityName; }
    void SetEntityName(StringId name) { m_entityName = name; }
    Actor* GetEntity() const;
    // Called after the link was changed by a copy; a subclass caching what it found
    // re-reads it here.
    virtual void Refresh() {}

private:
    StringId m_entityName;
};

class EntityProperty {
public:
    EntityProperty();
    virtual ~EntityProperty() = default;
    virtual const Core::TYPE_INFO* GetTypeInfo() const;

    EntityReference* GetReference() const { return m_pReference.Get(); }
    void SetReference(EntityReference* pReference) { m_pReference = pReference; }
    StringId GetEntityName() const { return m_pReference ? m_pReference->GetEntityName() : StringId(); }
    // Points the link at another entity; an empty name clears it.
    void SetEntityName(StringId name);
    Actor* GetEntity() const { return m_pReference ? m_pReference->GetEntity() : nullptr; }

    bool operator==(const EntityProperty& o) const { return GetEntityName() == o.GetEntityName(); }

private:
    StrongPtr<EntityReference> m_pReference;
};

// A list of entity links. New elements get their reference object from the creation
// function with the stored argument (a plain EntityReference without one).
class EntityPropertyVector {
public:
    using CreateFn = EntityReference* (*)(void* pArgument);

    EntityPropertyVector() = default;
    EntityPropertyVector(CreateFn pfnCreate, void* pArgument) : m_pfnCreate(pfnCreate), m_pArgument(pArgument) {}
    EntityPropertyVector(const EntityPropertyVector& o);
    EntityPropertyVector& operator=(const EntityPropertyVector& o);
    virtual ~EntityPropertyVector();
    virtual const Core::TYPE_INFO* GetTypeInfo() const;

    size_t size() const { return m_elements.size(); }
    const EntityProperty& operator[](size_t i) const { return m_elements[i]; }
    EntityProperty& operator[](size_t i) { return m_elements[i]; }
    // Grows with new reference objects or shrinks from the end.
    void Resize(size_t uCount);
    void SetNames(const std::vector<StringId>& names);
    std::vector<StringId> GetNames() const;
    bool OwnsElements() const { return m_bOwner; }

    bool operator==(const EntityPropertyVector& o) const { return GetNames() == o.GetNames(); }

private:
    std::vector<EntityProperty> m_elements;
    CreateFn m_pfnCreate = nullptr;
    void* m_pArgument = nullptr;
    bool m_bOwner = true; // copies handed out by readers do not own their elements
};

// A model placed by a component (trail pieces and the like), named by its file.
struct Model {
    std::string m_sPath;
    bool operator==(const Model& o) const { return m_sPath == o.m_sPath; }
};

} // namespace Brenmor::GameServices

namespace Brenmor::Core {

// A resource a component refers to: the handle and the path it was named by. The path is
// the text a level stores; a resource manager that can load it fills the handle.
template <typename H>
class ComponentResourceWrapper {
public:
    ComponentResourceWrapper() = default;
    virtual ~ComponentResourceWrapper() = default;
    virtual const TYPE_INFO* GetTypeInfo() const;
    virtual size_t SizeOf() const { return sizeof(ComponentResourceWrapper); }

    bool operator==(const ComponentResourceWrapper& o) const { return m_resource == o.m_resource && m_sPath == o.m_sPath; }

    H m_resource{};
    std::string m_sPath;
};

using TextureResource = ComponentResourceWrapper<StrongPtr<ResourcePtrHolder<Graphics::BaseTexture>>>;
using ResourceIdWrapper = ComponentResourceWrapper<unsigned long>;

// Resolvers a resource manager may install so that setting a path from text also loads
// the resource; without one only the path changes (the handle is cleared).
using TextureResolveFn = StrongPtr<ResourcePtrHolder<Graphics::BaseTexture>> (*)(const std::string& sPath);
using ResourceIdResolveFn = unsigned long (*)(const std::string& sPath);
void SetTextureResolver(TextureResolveFn pfn);
void SetResourceIdResolver(ResourceIdResolveFn pfn);
TextureResolveFn GetTextureResolver();
ResourceIdResolveFn GetResourceIdResolver();

} // namespace Brenmor::Core

#include "platform/object/ValueTypeInfo.h"
