#pragma once
// The start of the fuzz programs whose readers look up the sample game data's rallies, cars and
// teams (online events, the event server's replies): the sample data as DATA:/, the game's Lua
// enumerations, and a race manager made from the data, kept for the whole program.
#include "FuzzSupport.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/race/QorRaceManager.h"

namespace FuzzSupport {

// Call once from LLVMFuzzerInitialize; the race manager made.
inline QorRaceManager& StartWithSampleRaces()
{
    StartOnSampleData();
    QorPublishLuaEnumerations(PrepareGameLua());
    static Brenmor::StrongPtr<QorRaceManager> s_pRaces(new QorRaceManager());
    Brenmor::Game::BaseObject::Desc desc;
    desc.name = Brenmor::StringId("QorRaceManager");
    if (s_pRaces->Create(nullptr, &desc) != 0)
        __builtin_trap(); // the sample data must load
    return *s_pRaces;
}

} // namespace FuzzSupport
