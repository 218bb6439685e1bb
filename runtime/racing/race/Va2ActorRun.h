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

// Runs one hook on every component (in the actor's order); the first non-zero status is
// returned and the others still run.
inline int RunAll(Brenmor::GameServices::Actor& actor,
                  int (Brenmor::GameServices::Component::*hook)(Brenmor::Game::GameContext&))
{
    Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    if (!pContext)
        return 0;
    int iFirst = 0;
    const std::vector<Brenmor::StrongPtr<Brenmor::GameServices::Component>> components = actor.GetComponents();
    for (const Brenmor::StrongPtr<Brenmor::GameServices::Component>& pComponent : components)
        if (const int iStatus = ((*pComponent).*hook)(*pContext); iStatus != 0 && iFirst == 0)
            iFirst = iStatus;
    return iFirst;
}

// Starts every component and clears the stopped flag (without a game context: nothing).
inline int Start(Brenmor::GameServices::Actor& actor)
{
    if (!Brenmor::Game::GameContext::s_pInstance)
        return 0;
    const int iFirst = RunAll(actor, &Brenmor::GameServices::Component::Start);
    actor.RemoveFlags(kFlagStopped);
    return iFirst;
}

// Stops every component and sets the stopped flag (without a game context: nothing).
inline int Stop(Brenmor::GameServices::Actor& actor)
{
    if (!Brenmor::Game::GameContext::s_pInstance)
        return 0;
    const int iFirst = RunAll(actor, &Brenmor::GameServices::Component::Stop);
    actor.AddFlags(kFlagStopped);
    return iFirst;
}

} // namespace Va2ActorRun
