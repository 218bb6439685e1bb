#pragma once
// The race manager made the way the game managers make it, over the game data the file
// system's data root holds (the sample data unless a test points it elsewhere).
#include <gtest/gtest.h>

#include <string>

#include "game/race/QorRaceManager.h"
#include "platform/core/Intrusive.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"

namespace TestSupport {

// A fresh Lua host, the file system on the sample data and empty resource caches: the ground a
// race manager is made on.
inline void ResetOnSampleData()
{
    Brenmor::Core::LuaScript::ResetInstance();
    Brenmor::Core::FileSystemController::ResetInstance();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    Brenmor::Graphics::ResetResourceManagers();
}

inline Brenmor::StrongPtr<QorRaceManager> MakeRaceManager()
{
    Brenmor::StrongPtr<QorRaceManager> pRaceManager(new QorRaceManager());
    Brenmor::Game::BaseObject::Desc desc;
    desc.name = Brenmor::StringId("QorRaceManager");
    EXPECT_EQ(pRaceManager->Create(nullptr, &desc), 0);
    return pRaceManager;
}

} // namespace TestSupport
