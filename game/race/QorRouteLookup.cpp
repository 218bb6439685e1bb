#include "game/race/QorRouteLookup.h"

#include "platform/object/Actor.h"
#include "runtime/racing/paths/Va2MultiPath.h"

namespace {

// Actors of the level that are not raced (FindFirstVa2MultiPath skips them).
constexpr uint32_t kActorFlagsOutOfStage = 0x10 | 0x20;

} // namespace

Va2MultiPath* QorRouteLookup::Find()
{
    using Brenmor::GameServices::Actor;
    const uint64_t uVersion = Actor::GetCallbackListVersion();
    if (m_bListed && uVersion == m_uVersion)
        for (const Candidate& candidate : m_candidates)
            if ((candidate.pActor->GetFlags() & kActorFlagsOutOfStage) == 0)
                return candidate.pRoute;
    // A new version, or every kept route is out of the stage now: the walk over every actor,
    // keeping the routes it passes on the way to the first one in the stage.
    m_candidates.clear();
    m_bListed = true;
    m_uVersion = uVersion;
    for (const Actor* pActor : Actor::GetActorList()) {
        Va2MultiPath* pRoute = Brenmor::GameServices::GetComponent<Va2MultiPath>(pActor);
        if (!pRoute)
            continue;
        m_candidates.push_back({pActor, pRoute});
        if ((pActor->GetFlags() & kActorFlagsOutOfStage) == 0)
            return pRoute;
    }
    return nullptr;
}
