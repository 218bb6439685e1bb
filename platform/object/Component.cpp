/*
 * Implements what components share: an id that outlives the object, a mask of wanted callbacks,
 * and conversion between reflected members and text. The constructor enters the component in a
 * global id map and the destructor takes it out, so a stale id finds nothing. Serialize and
 * Deserialize both work through the member table, so a type becomes loadable and savable by
 * registering its rows.
 */
#include "platform/object/Component.h"

#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/MemberRange.h"

namespace Brenmor::GameServices {
namespace {

std::unordered_map<uint32_t, Component*>& HandleMap()
{
    // Never freed: components destroyed during exit still unregister here.
    static auto* s_pMap = new std::unordered_map<uint32_t, Component*>();
    return *s_pMap;
}
uint32_t s_uNextHandleId = 1; // ids are never reused during a run

} // namespace

QMU_IMPLEMENT_ROOT_TYPE(Component, "Brenmor::GameServices::Component")

Component::Component(Actor& owner, CreationDesc&) : m_pOwner(&owner), m_uHandleId(s_uNextHandleId++)
{
    // The map holds a plain pointer and owns nothing.
    HandleMap()[m_uHandleId] = this;
}

Component::~Component() { HandleMap().erase(m_uHandleId); }

Component* Component::FindByHandleId(uint32_t uHandleId)
{
    auto it = HandleMap().find(uHandleId);
    return it == HandleMap().end() ? nullptr : it->second;
}

void Component::RegisterMembers()
{
    Core::MemberTable<Component> table;
    (void)table; // no rows of its own
}

void Component::RegisterMyStaticMember() const { RegisterMembers(); }

void Component::RegisterCallback(CallbackType type)
{
    // The range test comes first, so the shift is never made with a type beyond the list. Type 3,
    // for example, is mask 8. The actor side is told only when the bit really changes.
    if (type < CALLBACK_COUNT && !IsCallbackRegistered(type)) {
        m_uCallbacks |= 1u << type;
        Actor::OnCallbackListChanged();
    }
}

void Component::UnregisterCallback(CallbackType type)
{
    if (type < CALLBACK_COUNT && IsCallbackRegistered(type)) {
        m_uCallbacks &= ~(1u << type);
        Actor::OnCallbackListChanged();
    }
}

void Component::Serialize(Core::SerializationContext& context, ComponentDesc& out, const ComponentDesc* pBase) const
{
    out.typeName = GetTypeInfo()->GetTypeName();
    out.properties.clear();
    for (const Core::MemberTraitsInterface* pMember : GetMembers()) {
        if (pMember->IsReadOnly())
            continue;
        PropertyDesc property;
        property.sName = pMember->GetName().View();
        if (!pMember->ReadAsText(*this, property.sValue))
            continue;
        // The comparison is between texts, so "1" and "1.0" count as different and the property is
        // written. A property the base does not mention is written too.
        if (pBase) {
            bool bSame = false;
            for (const PropertyDesc& base : pBase->properties) {
                if (base.sName == property.sName)
                    bSame = base.sValue == property.sValue;
            }
            if (bSame)
                continue;
        }
        out.properties.push_back(std::move(property));
    }
}

void Component::SerializeStep(Core::SerializationContext& context, ComponentDesc& out) const
{
    // A null base turns the comparison off, so values equal to a prefab's are written as well.
    Serialize(context, out, nullptr);
}

void Component::Deserialize(Core::SerializationContext& context, const ComponentDesc* pDesc)
{
    if (!pDesc)
        return;
    const char* pType = GetTypeInfo()->GetTypeName().c_str();
    for (const PropertyDesc& property : pDesc->properties) {
        // a prefab's values name the prefab's file, not the level's
        const char* pFile = !property.file.IsEmpty() ? property.file.c_str()
                            : context.sFile.empty()  ? "<code>"
                                                     : context.sFile.c_str();
        // Members that exist but are not values are reported as unknown too.
        const Core::MemberTraitsInterface* pMember = FindMember(StringId(property.sName));
        if (!pMember || !pMember->IsValue()) {
            QMU_LOG(Core::LOG_ERROR, 0, "%s:%d: unknown property \"%s\" on component %s", pFile, property.iLine,
                    property.sName.c_str(), pType);
            ++context.iErrorCount;
            continue;
        }
        std::string sWhy;
        // The text is checked before anything is written, so a refused value leaves the member as
        // it was.
        if (!Core::CheckMemberValueText(*pMember, property.sValue, sWhy)) {
            QMU_LOG(Core::LOG_ERROR, 0,
                    "%s:%d: value \"%s\" of property \"%s\" on component %s of actor \"%s\" refused: %s", pFile,
                    property.iLine, property.sValue.c_str(), property.sName.c_str(), pType,
                    GetOwner() ? GetOwner()->GetName().c_str() : "", sWhy.c_str());
            ++context.iErrorCount;
            // Refused values count in both totals: one unknown property and one refused value give
            // iErrorCount 2 and iRefusedCount 1.
            ++context.iRefusedCount;
            continue;
        }
        // A failure here raises only iErrorCount, and the loop goes on to the next property.
        if (pMember->WriteFromText(*this, property.sValue) != kStatusOk) {
            QMU_LOG(Core::LOG_ERROR, 0, "%s:%d: bad value \"%s\" for property \"%s\" on component %s", pFile,
                    property.iLine, property.sValue.c_str(), property.sName.c_str(), pType);
            ++context.iErrorCount;
        }
    }
}

} // namespace Brenmor::GameServices
