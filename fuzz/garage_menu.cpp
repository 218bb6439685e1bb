// The garage's declaration file ("DATA:/TUNING/GarageMenu.LUA", which users may edit): the
// bytes run in the Lua sandbox as the garage reads them; a declaration the garage keeps is
// then opened over a stage and walked: every category page, the tyres, the save and load
// lists, the reset prompt answered yes, the part bubbles of every item. Item callbacks are menu code the file hands the game,
// run as every menu's callbacks are, and are not validated here.
#include "FuzzSupport.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/garage/QorGarageMenu.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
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
    FuzzSupport::WriteScratchFile("GarageMenu.LUA", pData, uSize);
    QorPublishLuaEnumerations(FuzzSupport::PrepareGameLua());
    QMUGuiManager::ResetInstance();
    Brenmor::Game::MessageBoxManager::ResetInstance();
    Brenmor::Input::InputHandler::ClearHandlers();
    {
        QorGarageMenu garage;
        if (garage.Create("GarageMenu", "FUZZ:/GarageMenu.LUA") == 0) {
            SpecialData stage;
            stage.m_aAllowedTyres = {0, 1};
            CarData car;
            garage.InitFromSetup(QorCarSetup::Neutral(0), &stage, &car);
            QMUGuiManager::GetInstance()->OpenMenu(&garage);
            for (int i = 0; i < garage.GetItemCount(); ++i) {
                garage.ChangeSelection(i);
                (void)garage.GetWantedCamera();
                garage.RefreshPartsIcons(); // bubbles and tails of the item's meshes
            }
            garage.EditFrontSuspension();
            garage.GetPage(0).MoveRight();
            garage.GetPage(0).Validate();
            garage.EditTyres();
            garage.GetTyres().MoveRight();
            garage.GetTyres().Validate();
            garage.OpenSave();
            garage.GetSaveList().Cancel();
            garage.Secondary();
            Brenmor::Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
            for (int i = 0; i < 10; ++i)
                QMUGuiManager::GetInstance()->Update(0.5f);
            QMUGuiManager::GetInstance()->CloseAllMenus();
        }
    }
    Brenmor::Game::MessageBoxManager::ResetInstance();
    QMUGuiManager::ResetInstance();
    return 0;
}
