/*
 * Holds the lookup side of the property tables: a MemberMap owns its descriptors and indexes them
 * by name, descriptors carry their declared clamp ranges, and handler sets find a function by type
 * id. Lookups that miss answer null or false.
 */
#include "platform/object/MemberMap.h"

namespace Brenmor::Core {

std::map<uint32_t, MultiRegistry::Newer> MultiRegistry::s_mMultiNewers;

const char* GetMemberAccessName(MemberAccess access)
{
    switch (access) {
    case MemberAccess::Field: return "field";
    case MemberAccess::Accessor: return "accessor";
    case MemberAccess::Multi: return "multi";
    case MemberAccess::Callback: return "callback";
    case MemberAccess::Category: return "category";
    }
    return "?";
}

MemberHandler MemberHandlerSet::FindPrimary(uint32_t uTypeId) const
{
    auto it = m_primary.find(uTypeId);
    return it == m_primary.end() ? nullptr : it->second;
}

MemberHandler MemberHandlerSet::FindSecondary(uint32_t uTypeId) const
{
    auto it = m_secondary.find(uTypeId);
    return it == m_secondary.end() ? nullptr : it->second;
}

MemberHandlerSet& MemberHandlerSet::GetTextWriter()
{
    static MemberHandlerSet s_textWriter;
    return s_textWriter;
}

MemberTraitsInterface& MemberTraitsInterface::DeclareClamp(double dMin, double dMax)
{
    // One range fills all four coordinate slots, replacing ranges set for single coordinates
    // earlier in the chain.
    for (ClampRange& range : m_clamp)
        range = {true, dMin, dMax};
    return *this;
}

MemberTraitsInterface& MemberTraitsInterface::DeclareClamp(int iCoordinate, double dMin, double dMax)
{
    // An index outside 0 to 3 is ignored, and the chain of declarations goes on.
    if (iCoordinate >= 0 && iCoordinate < 4)
        m_clamp[iCoordinate] = {true, dMin, dMax};
    return *this;
}

// On false, dMin and dMax keep the caller's values.
bool MemberTraitsInterface::GetDeclaredClamp(int iCoordinate, double& dMin, double& dMax) const
{
    if (iCoordinate < 0 || iCoordinate >= 4 || !m_clamp[iCoordinate].bSet)
        return false;
    dMin = m_clamp[iCoordinate].dMin;
    dMax = m_clamp[iCoordinate].dMax;
    return true;
}

void MemberMap::Add(MemberTraitsInterface* pMember)
{
    if (!pMember)
        return;
    // Ownership is taken first. The index keeps raw pointers, which stay valid when the vector
    // grows because only the unique_ptrs move. Unnamed descriptors are reachable by position only.
    m_members.emplace_back(pMember);
    if (!pMember->GetName().IsEmpty())
        m_byName.emplace(pMember->GetName(), pMember);
}

MemberTraitsInterface* MemberMap::Find(StringId name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

} // namespace Brenmor::Core
