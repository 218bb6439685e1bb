#pragma once
// The race manager made the way the game managers make it, over the game data the file
// system's data root holds (the sample data unless a test points it elsewhere).
#include <gtest/gtest.h>

#include "game/race/QorRaceManager.h"
#include "platform/core/Intrusive.h"

namespace TestSupport {

inline Brenmor::StrongPtr<QorRaceManager> MakeRaceManager()
{
    Brenmor::StrongPtr<QorRaceManager> pRaceManager(new QorRaceManager());
    Brenmor::Game::BaseObject::Desc desc;
    desc.name = Brenmor::StringId("QorRaceManager");
    EXPECT_EQ(pRaceManager->Create(nullptr, &desc), 0);
    return pRaceManager;
}

} // namespace TestSupport
