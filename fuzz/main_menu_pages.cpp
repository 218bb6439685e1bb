// The 3D home menu's page file ("DATA:/TUNING/Main3dPages.LUA", which users may edit): the
// bytes run in the Lua sandbox as the menu's page factory runs the file, with the
// enumerations the file may name; then the menu is built over the pages it keeps, opened,
// and walked: every page is turned to and the cursor is moved over its board in all four
// directions. Every tile action is checked as the file is read (a call of a published
// function with literal arguments, never run as Lua); tiles are not validated here, since
// an accepted action calls the menu's own functions (opening a web link among them).
#include <string>

#include "FuzzSupport.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/lua/LuaScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartOnSampleData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("Main3dPages.LUA", pData, uSize);
    QorPublishLuaEnumerations(FuzzSupport::PrepareGameLua());
    QMUGuiManager::ResetInstance();
    Brenmor::Input::InputHandler::ClearHandlers();
    {
        QorMainMenu3d menu;
        if (menu.Create("FUZZ:/Main3dPages.LUA") == 0) {
            QMUGuiManager::GetInstance()->OpenMenu(&menu);
            for (const auto& entry : menu.GetPages().GetElements()) {
                menu.OpenPage(entry.first);
                menu.Manage();
                for (int iMove = 0; iMove < 12; ++iMove) {
                    switch (iMove % 4) {
                    case 0: menu.MoveDown(); break;
                    case 1: menu.MoveRight(); break;
                    case 2: menu.MoveUp(); break;
                    default: menu.MoveLeft(); break;
                    }
                }
                (void)menu.GetWantedCamera();
                menu.Cancel();
                menu.Manage();
            }
            QMUGuiManager::GetInstance()->CloseAllMenus();
        }
    }
    QMUGuiManager::ResetInstance();
    return 0;
}
