#pragma once
// The services a menu is built over, afresh on the sample data, and their release after the
// test, in the order the menu tests need them.
#include <string>

#include "game/locale/QorLocalisationIds.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Intrusive.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "support/MakeRaceManager.h"

namespace TestSupport {

// The file system on the sample data, the texts with the game's string ids, empty resource
// caches, no menu, input or message box left from another test; answers the race manager the
// menus read.
inline Brenmor::StrongPtr<QorRaceManager> MakeMenuServicesOnSampleData()
{
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    Brenmor::Core::LocaleManager::ResetInstance();
    Brenmor::Core::LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
    Brenmor::Graphics::ResetResourceManagers();
    QMUGuiManager::ResetInstance();
    Brenmor::Input::InputManager::ResetInstance();
    Brenmor::Game::MessageBoxManager::ResetInstance();
    return MakeRaceManager();
}

// The menus' services first, then the race manager, then the texts.
inline void ReleaseMenuServices(Brenmor::StrongPtr<QorRaceManager>& pRaces)
{
    Brenmor::Game::MessageBoxManager::ResetInstance();
    QMUGuiManager::ResetInstance();
    Brenmor::Input::InputManager::ResetInstance();
    pRaces.Reset();
    Brenmor::Core::LocaleManager::ResetInstance();
}

} // namespace TestSupport
