/*
 * Looks up and edits the values behind component properties. An enumeration holds a pointer to its
 * table or list plus a position, so reading checks the position and setting searches for a match
 * before moving it. An entity link stores a name and searches the actor list on request. A list of
 * links makes its reference objects in Resize, which SetNames runs before writing any name.
 */
#include "platform/object/ValueTypes.h"

#include <charconv>

#include "platform/object/Actor.h"

namespace Brenmor::Core {
namespace {

// Both pointers stay null until a setter installs a function, so users of the getters have to test
// for null.
TextureResolveFn s_pfnTextureResolver = nullptr;
ResourceIdResolveFn s_pfnResourceIdResolver = nullptr;

} // namespace

const TYPE_INFO* GenericStringEnum::GetTypeInfo() const { return TypeInfoTraits<GenericStringEnum>::GetTypeInfo(); }

int GenericStringEnum::GetIntValue() const
{
    // The bound is the whole count, so a position on the closing entry still answers with that
    // entry's data, although SetFromName and SetFromValue never move there.
    return (m_pEnumerators && m_uIndex < m_uCount) ? m_pEnumerators[m_uIndex].iValue : 0;
}

const char* GenericStringEnum::GetName() const
{
    return (m_pEnumerators && m_uIndex < m_uCount) ? m_pEnumerators[m_uIndex].firstName.c_str() : "";
}

bool GenericStringEnum::SetFromName(std::string_view name)
{
    // The last entry closes the table and is no enumerator.
    for (uint32_t i = 0; m_pEnumerators && i + 1 < m_uCount; ++i) {
        if (m_pEnumerators[i].firstName.View() == name) {
            m_uIndex = i;
            return true;
        }
    }
    // Text is tried as a number only after no name matched, so an enumerator named "2" wins over
    // the value 2.
    int iValue = 0;
    const char* pEnd = name.data() + name.size();
    auto result = std::from_chars(name.data(), pEnd, iValue);
    // The number must use up the whole text: "12" goes on to SetFromValue, while "12a" stops at
    // the letter and fails.
    if (!name.empty() && result.ec == std::errc() && result.ptr == pEnd)
        return SetFromValue(iValue);
    return false;
}

bool GenericStringEnum::SetFromValue(int iValue)
{
    // Comparing i + 1 keeps the test right for a count of 0, where m_uCount - 1 would wrap to a
    // huge number.
    for (uint32_t i = 0; m_pEnumerators && i + 1 < m_uCount; ++i) {
        if (m_pEnumerators[i].iValue == iValue) {
            m_uIndex = i;
            return true;
        }
    }
    return false;
}

int DynamicStringEnumeration::Find(std::string_view name) const
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

const TYPE_INFO* DynamicStringEnum::GetTypeInfo() const { return TypeInfoTraits<DynamicStringEnum>::GetTypeInfo(); }

const char* DynamicStringEnum::GetName() const
{
    return (m_pEnum && m_uIndex < m_pEnum->m_names.size()) ? m_pEnum->m_names[m_uIndex].c_str() : "";
}

bool DynamicStringEnum::SetFromName(std::string_view name)
{
    // With no list loaded (or a position outside it) the value writes as "": reading that
    // back is the same value, not an error.
    if (name.empty() && GetName()[0] == '\0')
        return true;
    const int i = m_pEnum ? m_pEnum->Find(name) : -1;
    if (i < 0)
        return false;
    m_uIndex = static_cast<uint32_t>(i);
    return true;
}

const TYPE_INFO* RelativeRangedFloat::GetTypeInfo() const { return TypeInfoTraits<RelativeRangedFloat>::GetTypeInfo(); }

void SetTextureResolver(TextureResolveFn pfn) { s_pfnTextureResolver = pfn; }
void SetResourceIdResolver(ResourceIdResolveFn pfn) { s_pfnResourceIdResolver = pfn; }
TextureResolveFn GetTextureResolver() { return s_pfnTextureResolver; }
ResourceIdResolveFn GetResourceIdResolver() { return s_pfnResourceIdResolver; }

} // namespace Brenmor::Core

namespace Brenmor::GameServices {

Actor* EntityReference::GetEntity() const
{
    // Leaving early keeps an empty link from matching an actor whose own name is empty.
    if (m_entityName.IsEmpty())
        return nullptr;
    for (Actor* pActor : Actor::GetActorList()) {
        if (pActor->GetName() == m_entityName)
            return pActor;
    }
    return nullptr;
}

EntityProperty::EntityProperty() : m_pReference(new EntityReference()) {}

const Core::TYPE_INFO* EntityProperty::GetTypeInfo() const
{
    return Core::TypeInfoTraits<EntityProperty>::GetTypeInfo();
}

void EntityProperty::SetEntityName(StringId name)
{
    if (!m_pReference)
        m_pReference = new EntityReference();
    // The name goes in before Refresh, where a subclass that caches its target re-reads it.
    m_pReference->SetEntityName(name);
    m_pReference->Refresh();
}

EntityPropertyVector::EntityPropertyVector(const EntityPropertyVector& o)
    : m_elements(o.m_elements), m_pfnCreate(o.m_pfnCreate), m_pArgument(o.m_pArgument), m_bOwner(false)
{
}

EntityPropertyVector& EntityPropertyVector::operator=(const EntityPropertyVector& o)
{
    if (this != &o) {
        // Assignment keeps this list's creation function: only the links change.
        m_elements = o.m_elements;
    }
    return *this;
}

EntityPropertyVector::~EntityPropertyVector()
{
    if (m_bOwner)
        Resize(0);
}

const Core::TYPE_INFO* EntityPropertyVector::GetTypeInfo() const
{
    return Core::TypeInfoTraits<EntityPropertyVector>::GetTypeInfo();
}

void EntityPropertyVector::Resize(size_t uCount)
{
    while (m_elements.size() > uCount)
        m_elements.pop_back();
    while (m_elements.size() < uCount) {
        // The constructor supplies a plain EntityReference; the creation function's object
        // replaces it only when it is not null.
        EntityProperty element;
        if (m_pfnCreate) {
            if (EntityReference* pReference = m_pfnCreate(m_pArgument))
                element.SetReference(pReference);
        }
        m_elements.push_back(std::move(element));
    }
}

void EntityPropertyVector::SetNames(const std::vector<StringId>& names)
{
    // Elements that stay keep their reference objects and are renamed in place: with three links
    // and two names, the third is dropped and the first two renamed.
    Resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        m_elements[i].SetEntityName(names[i]);
}

std::vector<StringId> EntityPropertyVector::GetNames() const
{
    std::vector<StringId> names;
    names.reserve(m_elements.size());
    for (const EntityProperty& element : m_elements)
        names.push_back(element.GetEntityName());
    return names;
}

} // namespace Brenmor::GameServices
