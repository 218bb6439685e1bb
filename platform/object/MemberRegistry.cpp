/*
 * Turns a property name into its descriptor and hands reads, writes and actions on this object to
 * that descriptor. Each by-name operation starts with FindMember, which has the tables built and
 * then walks the type chain. Writes take one further step through the range check in
 * WriteMemberFromText or WriteMemberFromLua.
 */
#include "platform/object/MemberRegistry.h"

#include <algorithm>

#include "platform/object/MemberMap.h"
#include "platform/object/MemberRange.h"

namespace Brenmor::Core {

int MemberRegistry::DeserializeProperties(SerializationContext&, TiXmlNode*) { return kStatusFailed; }
int MemberRegistry::SerializeProperties(SerializationContext&, TiXmlNode*) const { return kStatusFailed; }

const MemberTraitsInterface* MemberRegistry::FindMember(StringId name) const
{
    // Must precede the walk, which sees only the tables that exist by then.
    RegisterMyStaticMember();
    for (const TYPE_INFO* pType = GetTypeInfo(); pType; pType = pType->GetParent()) {
        if (const MemberMap* pMap = pType->GetMemberMap()) {
            // The first match wins, so a derived row hides an ancestor's row of the same name.
            if (const MemberTraitsInterface* pMember = pMap->Find(name))
                return pMember;
        }
    }
    return nullptr;
}

std::vector<const MemberTraitsInterface*> MemberRegistry::GetMembers() const
{
    RegisterMyStaticMember();
    std::vector<const TYPE_INFO*> chain;
    for (const TYPE_INFO* pType = GetTypeInfo(); pType; pType = pType->GetParent())
        chain.push_back(pType);
    // The walk gives C, B, A for C derived from B derived from A; reversed, A's rows lead. Hidden
    // rows are listed too.
    std::reverse(chain.begin(), chain.end());
    std::vector<const MemberTraitsInterface*> members;
    for (const TYPE_INFO* pType : chain) {
        if (const MemberMap* pMap = pType->GetMemberMap()) {
            for (size_t i = 0; i < pMap->GetCount(); ++i)
                members.push_back(pMap->Get(i));
        }
    }
    return members;
}

AbstractMember MemberRegistry::GetAbstractMember(StringId name)
{
    // For an unknown name pMember is null though pOwner is set.
    return {this, const_cast<MemberTraitsInterface*>(FindMember(name))};
}

int MemberRegistry::SetPropertyFromText(StringId name, std::string_view text)
{
    const MemberTraitsInterface* pMember = FindMember(name);
    // An out-of-range value returns kMemberStatusRefused (0x10001), not kStatusFailed (0x10000),
    // so test success against kStatusOk.
    return pMember ? WriteMemberFromText(*pMember, *this, text) : kStatusFailed;
}

bool MemberRegistry::GetPropertyAsText(StringId name, std::string& out) const
{
    const MemberTraitsInterface* pMember = FindMember(name);
    return pMember && pMember->ReadAsText(*this, out);
}

bool MemberRegistry::PushPropertyToLua(StringId name, lua_State* L) const
{
    const MemberTraitsInterface* pMember = FindMember(name);
    return pMember && pMember->PushToLua(*this, L);
}

int MemberRegistry::SetPropertyFromLua(StringId name, lua_State* L, int iIndex)
{
    const MemberTraitsInterface* pMember = FindMember(name);
    return pMember ? WriteMemberFromLua(*pMember, *this, L, iIndex) : kStatusFailed;
}

int MemberRegistry::InvokeCallbackMember(StringId name)
{
    const MemberTraitsInterface* pMember = FindMember(name);
    // Invoke does nothing on other kinds, which would otherwise report kStatusOk.
    if (!pMember || pMember->GetAccess() != MemberAccess::Callback)
        return kStatusFailed;
    pMember->Invoke(*this);
    return kStatusOk;
}

} // namespace Brenmor::Core
