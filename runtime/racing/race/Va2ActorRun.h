#pragma once
// Starting and stopping a whole level actor from race code (portals, fences, starting
// grids, cars on reset): every component of the actor starts or stops, and the actor's
// stopped flag follows, so that a race path can tell which of its actors are switched off.
#include <cstdint>
#include <vector>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/Component.h"

namespace Va2ActorRun {

// Set while the actor is switched off (the bit the race manager reads as inactive).
constexpr uint32_t kFlagStopped = 0x10;
// Set on an actor the level holds back until a race switches it on.
constexpr uint32_t kFlagHeldBack = 0x20;

// Starts every component (in the actor's order); the first non-zero status is returned and
// the others still start.
inline int Start(Brenmor::GameServices::Actor& actor)
{
    Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    if (!pContext)
        return 0;
    int iFirst = 0;
    const std::vector<Brenmor::StrongPtr<Brenmor::GameServices::Component>> components = actor.GetComponents();
    for (const Brenmor::StrongPtr<Brenmor::GameServices::Component>& pComponent : components)
        if (const int iStatus = pComponent->Start(*pContext); iStatus != 0 && iFirst == 0)
            iFirst = iStatus;
    actor.RemoveFlags(kFlagStopped);
    return iFirst;
}

// Stops every component; the first non-zero status is returned and the others still stop.
inline int Stop(Brenmor::GameServices::Actor& actor)
{
    Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    if (!pContext)
        return 0;
    int iFirst = 0;
    const std::vector<Brenmor::StrongPtr<Brenmor::GameServices::Component>> components = actor.GetComponents();
    for (const Brenmor::StrongPtr<Brenmor::GameServices::Component>& pComponent : components)
        if (const int iStatus = pComponent->Stop(*pContext); iStatus != 0 && iFirst == 0)
            iFirst = iStatus;
    actor.AddFlags(kFlagStopped);
    return iFirst;
}

} // namespace Va2ActorRun
