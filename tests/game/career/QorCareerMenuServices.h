#pragma once
// The services the career's screens need in a test: the English text ids, a fresh GUI manager
// and input layer, and no timed event left from an earlier test.
#include "game/locale/QorLocalisationIds.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"

namespace CareerTest {

inline void StartMenuServices()
{
    Brenmor::Core::LocaleManager::ResetInstance();
    Brenmor::Core::LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
    QMUGuiManager::ResetInstance();
    Brenmor::Input::InputManager::ResetInstance();
    QMUScriptEventManager::GetInstance().Clear();
}

} // namespace CareerTest
