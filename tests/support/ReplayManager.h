#pragma once
// A replay manager created as the engine creates it among the game managers (it becomes the
// manager's single instance), for tests that record and replay elements without a game.
#include "game/race/QorReplayManager.h"
#include "platform/core/StringId.h"

namespace TestSupport {

// Null when the creation fails.
inline Brenmor::StrongPtr<QorReplayManager> CreateReplayManager()
{
    Brenmor::StrongPtr<QorReplayManager> pManager(new QorReplayManager());
    Brenmor::Game::BaseObject::Desc desc;
    desc.name = Brenmor::StringId("QorReplayManager");
    if (pManager->Create(nullptr, &desc) != 0)
        return Brenmor::StrongPtr<QorReplayManager>();
    return pManager;
}

} // namespace TestSupport
