// A list menu's declaration file (the service park's "DATA:/TUNING/SERVICEPARK.LUA", the
// headquarters' and the other list menus' files, which users may edit): the bytes are read
// by the menus' own loader (the Lua sandbox, then the check of every item action against
// the service park's published functions), and a menu that loads is opened, walked item by
// item, and each item's action that was accepted is picked. The host functions that act on
// the machine stop the program, so a declaration or action reaching them is a crash.
#include "FuzzSupport.h"
#include "game/career/QorMotorHome.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartOnSampleData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("SERVICEPARK.LUA", pData, uSize);
    QorPublishLuaEnumerations(FuzzSupport::PrepareGameLua());
    QMUGuiManager::ResetInstance();
    Brenmor::Game::MessageBoxManager::ResetInstance();
    Brenmor::Input::InputHandler::ClearHandlers();
    {
        QorNavigationMenu menu;
        if (menu.Create(QorMotorHome::kMenuTable, "FUZZ:/SERVICEPARK.LUA") == 0) {
            QorMotorHome::RefuseUnknownCallbacks(menu, "FUZZ:/SERVICEPARK.LUA");
            QMUGuiManager::GetInstance()->OpenMenu(&menu);
            for (int i = 0; i <= menu.GetItemCount(); ++i) {
                menu.MoveRight();
                (void)menu.GetWantedCamera();
            }
            // the park's table is not published here: an accepted action finds nothing to call
            for (int i = 0; i < menu.GetItemCount(); ++i)
                if (QorNavigationMenuItem* pItem = menu.GetItem(i); pItem && pItem->m_pCallback)
                    pItem->m_pCallback->Invoke();
            for (int i = 0; i < 4; ++i)
                QMUGuiManager::GetInstance()->Update(0.5f);
            QMUGuiManager::GetInstance()->CloseAllMenus();
        }
    }
    Brenmor::Game::MessageBoxManager::ResetInstance();
    QMUGuiManager::ResetInstance();
    return 0;
}
