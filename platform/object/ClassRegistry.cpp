/*
 * Maps type ids to creators and lets one registered type stand in for another. Both types must be
 * registered before Overload links them; Create then looks up the requested type and follows its
 * link. The table is shared by the whole program and built on first use, so registration can run
 * during static initialisation.
 */
#include "platform/object/ClassRegistry.h"

namespace Brenmor::Core {

std::map<uint32_t, ClassRegistry::Entry>& ClassRegistry::Entries()
{
    static std::map<uint32_t, Entry> s_entries;
    return s_entries;
}

int ClassRegistry::Register(const TYPE_INFO* pType, Creator pCreator)
{
    if (!pType)
        return 0x10000;
    // emplace leaves an existing entry untouched, so neither its creator nor its overload is lost.
    auto [it, bInserted] = Entries().emplace(pType->GetTypeId(), Entry{pType, pCreator, 0});
    return bInserted ? 0 : kAlreadyRegistered;
}

void ClassRegistry::SetCreator(const TYPE_INFO* pType, Creator pCreator)
{
    if (!pType)
        return;
    auto it = Entries().find(pType->GetTypeId());
    if (it != Entries().end())
        it->second.pCreator = pCreator;
}

int ClassRegistry::Overload(uint32_t uBaseTypeId, uint32_t uOverloadTypeId)
{
    auto itBase = Entries().find(uBaseTypeId);
    auto itOverload = Entries().find(uOverloadTypeId);
    if (itBase == Entries().end() || itOverload == Entries().end() ||
        !itOverload->second.pType->IsKindOf(uBaseTypeId))
        return 0x10000;
    if (itBase->second.uOverloadId == uOverloadTypeId)
        return kAlreadyRegistered;
    itBase->second.uOverloadId = uOverloadTypeId;
    return 0;
}

Intrusive* ClassRegistry::Create(const TYPE_INFO* pType)
{
    if (!pType)
        return nullptr;
    auto it = Entries().find(pType->GetTypeId());
    if (it == Entries().end())
        return nullptr;
    const Entry* pEntry = &it->second;
    // Only one link is followed: with A overloaded by B and B by C, asking for A gives B. An
    // overload without a creator falls back to the requested type's own.
    if (pEntry->uOverloadId != 0) {
        auto itOverload = Entries().find(pEntry->uOverloadId);
        if (itOverload != Entries().end() && itOverload->second.pCreator)
            pEntry = &itOverload->second;
    }
    return pEntry->pCreator ? pEntry->pCreator() : nullptr;
}

bool ClassRegistry::IsRegistered(const TYPE_INFO* pType)
{
    return pType && Entries().count(pType->GetTypeId()) != 0;
}

void ClassRegistry::Reset() { Entries().clear(); }

} // namespace Brenmor::Core
