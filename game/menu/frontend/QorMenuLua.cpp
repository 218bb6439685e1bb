#include "game/menu/frontend/QorMenuLua.h"

#include <lua.hpp>

#include <cxxabi.h>

#include <typeinfo>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/inputs/QorBindingManager.h"
#include "game/menu/settings/QorInputMenu.h"
#include "game/menu/frontend/QorLobby.h"
#include "game/menu/frontend/QorMain.h"
#include "game/network/QorNetworkManager.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUFreeEditableLabel.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/gui/QMUMenuData.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/input/MenuPressQueue.h"
#include "platform/input/QMUInputManager.h"
#include "platform/engine/GameEngine.h"
#include "platform/lua/LuaScript.h"
#include "platform/online/steam/SteamApi.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetNetworkManager.h"

using namespace Brenmor;

namespace {

// The node at a path inside the 3D lists of the item lists anywhere below a node (panels
// shown in front of the camera hang there, outside the node tree).
Graphics::HudNode* FindIn3DLists(const Graphics::HudNode& node, const char* pPath)
{
    if (const auto* pList = dynamic_cast<const Graphics::HudItemList*>(&node))
        for (const Graphics::HudNodePtr& p3D : pList->Get3DLists())
            if (Graphics::HudNode* pFound = p3D ? p3D->GetChild(pPath) : nullptr)
                return pFound;
    for (const Graphics::HudNodePtr& pChild : node.GetChildren())
        if (Graphics::HudNode* pFound = pChild ? FindIn3DLists(*pChild, pPath) : nullptr)
            return pFound;
    return nullptr;
}

Graphics::HudNode* FindNode(const char* pPath)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const Graphics::HudNode* pRoot = pGui ? pGui->GetRootNode() : nullptr;
    if (!pRoot)
        return nullptr;
    Graphics::HudNode* pFound = pRoot->GetChild(pPath);
    return pFound ? pFound : FindIn3DLists(*pRoot, pPath);
}

int Top(lua_State* L)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const QMUMenuBase* pTop = pGui ? pGui->GetTopMenu() : nullptr;
    if (pTop)
        lua_pushstring(L, pTop->GetName().c_str());
    else
        lua_pushnil(L);
    return 1;
}

// The input of the first argument, 0 (logged) when unknown.
uint32_t InputArgument(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const lua_Number dValue = lua_tonumber(L, 1);
        return dValue >= 1 && dValue <= 0x7fffffff ? static_cast<uint32_t>(dValue) : 0;
    }
    const char* pName = luaL_checkstring(L, 1);
    const uint32_t uInput = QorMenuLua::ParseInput(pName);
    if (!uInput)
        QMU_LOG(Core::LOG_ERROR, 0, "QorMenu: unknown menu input \"%s\"", pName);
    return uInput;
}

int Press(lua_State* L)
{
    const uint32_t uInput = InputArgument(L);
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    // A menu input is a press of its own (two on consecutive frames are two presses); the
    // others (Pause, Debug) last one frame.
    if (uInput && pInput && Input::MenuPressQueue::IsMenuInput(uInput))
        Input::MenuPressQueue::Get().Queue(uInput);
    else if (uInput && pInput)
        pInput->PulseEvent(uInput);
    lua_pushboolean(L, uInput && pInput ? 1 : 0);
    return 1;
}

int Hold(lua_State* L)
{
    const uint32_t uInput = InputArgument(L);
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (uInput && pInput)
        pInput->InjectEvent(uInput, lua_toboolean(L, 2) ? Input::kEventScale : 0);
    lua_pushboolean(L, uInput && pInput ? 1 : 0);
    return 1;
}

// Types a text as the player would on a keyboard: its characters go to the handler the
// inputs go to (a name editor takes them) on the next frame; "\b" erases one.
int Type(lua_State* L)
{
    size_t uLength = 0;
    const char* pText = luaL_checklstring(L, 1, &uLength);
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (pInput)
        pInput->TypeText(Core::Utf8ToWide(std::string_view(pText, uLength)));
    lua_pushboolean(L, pInput ? 1 : 0);
    return 1;
}

int Lines(lua_State* L)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const QMUMenuBase* pTop = pGui ? pGui->GetTopMenu() : nullptr;
    const auto* pMenu = dynamic_cast<const QorNavigationMenu*>(pTop);
    lua_newtable(L);
    if (const auto* pDebug = dynamic_cast<const QMUMenuData*>(pTop)) {
        int i = 1;
        for (const std::string& sLine : pDebug->GetLines()) {
            lua_pushstring(L, sLine.c_str());
            lua_rawseti(L, -2, i++);
        }
        return 1;
    }
    if (!pMenu)
        return 1;
    int i = 1;
    for (const std::u16string& sLine : pMenu->GetItemLines()) {
        const std::string sUtf8 = Core::WideToUtf8(sLine);
        lua_pushstring(L, sUtf8.c_str());
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// The lines the top menu's active submenu shows, or nil when it has none.
int Submenu(lua_State* L)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const auto* pMenu = dynamic_cast<const QorNavigationMenu*>(pGui ? pGui->GetTopMenu() : nullptr);
    const QorNavigationSubmenu* pSubmenu = pMenu ? pMenu->GetActiveSubmenu() : nullptr;
    if (!pSubmenu) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    int i = 1;
    for (const std::u16string& sLine : pSubmenu->GetShownLines()) {
        const std::string sUtf8 = Core::WideToUtf8(sLine);
        lua_pushstring(L, sUtf8.c_str());
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

int Text(lua_State* L)
{
    const auto* pLabel = dynamic_cast<const Graphics::HudTextLabel*>(FindNode(luaL_checkstring(L, 1)));
    if (pLabel)
        lua_pushstring(L, pLabel->GetTextUtf8().c_str());
    else
        lua_pushnil(L);
    return 1;
}

int Label(lua_State* L)
{
    const auto* pScene = dynamic_cast<const Graphics::FlashRenderer*>(FindNode(luaL_checkstring(L, 1)));
    if (pScene)
        lua_pushstring(L, pScene->GetCurrentLabel().c_str());
    else
        lua_pushnil(L);
    return 1;
}

// The key of the prompt on top ("CareerFirstWelcome"), or nil while none is shown: a prompt
// takes the inputs before any menu.
int Prompt(lua_State* L)
{
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    const QMUMessageBoxContainer* pTop = pBoxes ? pBoxes->GetTopMessageBox() : nullptr;
    if (pTop)
        lua_pushstring(L, pTop->GetId().c_str());
    else
        lua_pushnil(L);
    return 1;
}

// The class of the input handler the player's inputs go to now (a menu, a submenu, a prompt,
// the driving handler), or nil: what a script checks when its presses seem lost.
int Handler(lua_State* L)
{
    const Input::InputHandler* pHandler = Input::InputHandler::GetCurrentHandler();
    if (!pHandler) {
        lua_pushnil(L);
        return 1;
    }
    int iStatus = 0;
    char* pName = abi::__cxa_demangle(typeid(*pHandler).name(), nullptr, nullptr, &iStatus);
    lua_pushstring(L, iStatus == 0 && pName ? pName : typeid(*pHandler).name());
    std::free(pName);
    return 1;
}

// Adds the texts of the text labels shown at and below a node (3D lists included), in
// depth-first order.
void CollectShownTexts(const Graphics::HudNode& node, std::vector<std::string>& texts)
{
    if (!node.IsDrawn())
        return;
    if (const auto* pLabel = dynamic_cast<const Graphics::HudTextLabel*>(&node)) {
        std::string sText = pLabel->GetTextUtf8();
        if (!sText.empty())
            texts.push_back(std::move(sText));
    }
    if (const auto* pList = dynamic_cast<const Graphics::HudItemList*>(&node))
        for (const Graphics::HudNodePtr& p3D : pList->Get3DLists())
            if (p3D)
                CollectShownTexts(*p3D, texts);
    for (const Graphics::HudNodePtr& pChild : node.GetChildren())
        if (pChild)
            CollectShownTexts(*pChild, texts);
}

// Every text the screen shows now: the texts of the drawn text labels anywhere in the GUI.
int ShownTexts(lua_State* L)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    std::vector<std::string> texts;
    if (const Graphics::HudNode* pRoot = pGui ? pGui->GetRootNode() : nullptr)
        CollectShownTexts(*pRoot, texts);
    lua_newtable(L);
    int i = 1;
    for (const std::string& sText : texts) {
        lua_pushstring(L, sText.c_str());
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// The directory the debug menu shows ("" at its top, "QOR/FX" deeper), or nil while the
// debug menu is not the top menu.
int DebugPath(lua_State* L)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const auto* pDebug = dynamic_cast<const QMUMenuData*>(pGui ? pGui->GetTopMenu() : nullptr);
    if (pDebug)
        lua_pushstring(L, pDebug->GetPathText().c_str());
    else
        lua_pushnil(L);
    return 1;
}

// Opens the front end's gameplay menu; false (logged) while no front end is loaded.
int OpenGameplayMenu(lua_State* L)
{
    QorMain* pMain = QorMain::s_pInstance;
    if (pMain)
        pMain->OpenGameplayMenu();
    else
        QMU_LOG(Core::LOG_ERROR, 0, "QorMenu.OpenGameplayMenu: no front end is loaded");
    lua_pushboolean(L, pMain ? 1 : 0);
    return 1;
}

// How many GUI transitions run now (a submenu animating away, a level change).
int Transitions(lua_State* L)
{
    // the GUI manager's count tells whether any runs, started by the game or not
    const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const size_t uCount = QMUGuiTransitions::GetCount();
    lua_pushinteger(L, static_cast<lua_Integer>(uCount > 0 ? uCount : (pGui && pGui->IsInTransition() ? 1 : 0)));
    return 1;
}

// How many menu presses wait in the queue.
int QueuedPresses(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(Input::MenuPressQueue::Get().GetQueuedCount()));
    return 1;
}

// A control of a device family set to a value (held until set again), as a script line's
// "control" sets it: a keyboard key, a pad button, a wheel's axis. A device of the family is
// connected when there is none. Arguments: family, code, value (event units).
int Control(lua_State* L)
{
    const int iFamily = static_cast<int>(luaL_checkinteger(L, 1));
    const int iCode = static_cast<int>(luaL_checkinteger(L, 2));
    const lua_Number dValue = luaL_checknumber(L, 3);
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    const bool bFamily = iFamily == Input::DEVICE_FAMILY_KEYBOARD || iFamily == Input::DEVICE_FAMILY_PAD ||
                         iFamily == Input::DEVICE_FAMILY_STEERING_WHEEL || iFamily == Input::DEVICE_FAMILY_SHIFTER ||
                         iFamily == Input::DEVICE_FAMILY_ADDON;
    const bool bOk = pInput && bFamily && iCode >= 0 && iCode <= 255 && dValue >= -32768 && dValue <= 32768;
    if (bOk)
        pInput->InjectControl(iFamily, iCode, static_cast<int32_t>(dValue));
    else
        QMU_LOG(Core::LOG_ERROR, 0, "QorMenu.Control: no control %d of family %d takes %g", iCode, iFamily, dValue);
    lua_pushboolean(L, bOk ? 1 : 0);
    return 1;
}

// The binding capture under way: nil when none, else "armed" or "running" (the engine waits
// for a control and keeps every input), and whether the controls screen is on top showing its
// binding list (where a capture belongs).
int Capture(lua_State* L)
{
    const QorBindingManager* pBindings = QorBindingManager::s_pInstance;
    const QMUInputManager* pInput = QMUInputManager::GetInstance();
    const bool bRunning = pInput && pInput->IsCapturing();
    const bool bArmed = pBindings && pBindings->GetCaptureState() == QorBindingManager::eCaptureArmed;
    if (!bRunning && !bArmed) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, bRunning ? "running" : "armed");
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const auto* pControls = dynamic_cast<const QorInputMenu*>(pGui ? pGui->GetTopMenu() : nullptr);
    lua_pushboolean(L, pControls && pControls->GetMode() == QorInputMenu::eModeBindings ? 1 : 0);
    return 2;
}

// The online side as a player would notice it: the session's state ("NS_None", "NS_CreatingRoom",
// ...), whether its room request was cancelled, whether the platform's overlay is open, whether
// the game is paused, and whether the lobby is the screen on top.
int Online(lua_State* L)
{
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const auto* pNetwork =
        dynamic_cast<const Network::RaknetNetworkManager*>(pEngine ? pEngine->GetNetworkManager() : nullptr);
    ISteamFriends* pFriends = SteamAPI_IsRunning() ? SteamFriends() : nullptr;
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    lua_newtable(L);
    lua_pushstring(L, Network::NetworkStateName(pNetwork ? pNetwork->GetState() : Network::NS_None));
    lua_setfield(L, -2, "state");
    // on its way: sent or about to be (the initialised session alone waits for none)
    const int iState = pNetwork ? pNetwork->GetState() : Network::NS_None;
    const bool bRequest =
        Network::RaknetNetworkManager::IsRoomRequestState(iState) && iState != Network::NS_RaknetInitialized;
    lua_pushboolean(L, bRequest ? 1 : 0);
    lua_setfield(L, -2, "request");
    lua_pushboolean(L, pNetwork && pNetwork->IsRoomRequestCancelled() ? 1 : 0);
    lua_setfield(L, -2, "cancelled");
    lua_pushboolean(L, pFriends && pFriends->IsOverlayActive() ? 1 : 0);
    lua_setfield(L, -2, "overlay");
    lua_pushboolean(L, pEngine && pEngine->GetContext().IsPaused() ? 1 : 0);
    lua_setfield(L, -2, "paused");
    lua_pushboolean(L, dynamic_cast<const QorLobby*>(pGui ? pGui->GetTopMenu() : nullptr) ? 1 : 0);
    lua_setfield(L, -2, "lobby");
    // the lobby kept on the stack under another screen: its work would come back to life
    // when that screen goes
    const QorLobby* pLobby = QorLobby::s_pInstance;
    lua_pushboolean(L, pGui && pLobby && pGui->IsMenuInStack(pLobby) && pGui->GetTopMenu() != pLobby ? 1 : 0);
    lua_setfield(L, -2, "lobbyStacked");
    return 1;
}

// The lobby menu as its player reads it, or nil while the front end has none: whether it is
// on top, the team it chose (position in the race manager's teams) and the team its slot
// announces, whether the player is ready, which of its lists is open ("team", "stage",
// "setup", "players", "ready"), the stage and host shown, and its eight lines (name, car
// name, ready tick; a free line has an empty name).
int Lobby(lua_State* L)
{
    const QorLobby* pLobby = QorLobby::s_pInstance;
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    if (!pLobby) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    lua_pushboolean(L, pGui && pGui->GetTopMenu() == pLobby ? 1 : 0);
    lua_setfield(L, -2, "top");
    lua_pushinteger(L, static_cast<lua_Integer>(pLobby->GetTeamIndex()));
    lua_setfield(L, -2, "team");
    const QorNetworkManager* pNetwork = pLobby->GetNetworkManager();
    const Network::NetworkSlot* pSlot = pNetwork ? pNetwork->FindSlot(pNetwork->FindLocalSlot()) : nullptr;
    if (pSlot) {
        lua_pushinteger(L, static_cast<lua_Integer>(pSlot->uTeam));
        lua_setfield(L, -2, "slotTeam");
    }
    lua_pushboolean(L, pLobby->IsReady() ? 1 : 0);
    lua_setfield(L, -2, "ready");
    const QorNavigationSubmenu* pSubmenu = pLobby->GetActiveSubmenu();
    QorLobby& lobby = const_cast<QorLobby&>(*pLobby);
    const char* pList = !pSubmenu                                   ? nullptr
                        : pSubmenu == &lobby.GetTeamSelection()     ? "team"
                        : pSubmenu == &lobby.GetRaceSelection()     ? "stage"
                        : pSubmenu == &lobby.GetSetupSubmenu()      ? "setup"
                        : pSubmenu == &lobby.GetPlayerListSubmenu() ? "players"
                        : pSubmenu == &lobby.GetReadySubmenu()      ? "ready"
                                                                    : "other";
    if (pList) {
        lua_pushstring(L, pList);
        lua_setfield(L, -2, "list");
    }
    const QorLobby::StageShown shown = pLobby->GetShownStage();
    lua_pushstring(L, Core::WideToUtf8(shown.sRally + u", " + shown.sStage).c_str());
    lua_setfield(L, -2, "stage");
    lua_pushstring(L, Core::WideToUtf8(shown.sHost).c_str());
    lua_setfield(L, -2, "host");
    lua_newtable(L);
    for (int i = 0; i < QorLobbyPanel::kLineCount; ++i) {
        lua_newtable(L);
        lua_pushstring(L, Core::WideToUtf8(pLobby->GetShownName(i)).c_str());
        lua_setfield(L, -2, "name");
        lua_pushstring(L, Core::WideToUtf8(lobby.GetPanel().GetLineText(i, "TXT_Car")).c_str());
        lua_setfield(L, -2, "car");
        lua_pushboolean(L, pLobby->IsShownReady(i) ? 1 : 0);
        lua_setfield(L, -2, "ready");
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "lines");
    return 1;
}

} // namespace

namespace QorMenuLua {

unsigned ParseInput(const char* pName)
{
    struct Named {
        const char* pName;
        uint32_t uInput;
    };
    static const Named kInputs[] = {
        {"Up", Input::INPUT_MENU_UP},
        {"Down", Input::INPUT_MENU_DOWN},
        {"Left", Input::INPUT_MENU_LEFT},
        {"Right", Input::INPUT_MENU_RIGHT},
        {"Validate", Input::INPUT_MENU_VALIDATE},
        {"Cancel", Input::INPUT_MENU_CANCEL},
        {"Secondary", Input::INPUT_MENU_SECONDARY},
        {"Pause", Input::INPUT_MENU_PAUSE},
        {"Y", Input::INPUT_MENU_Y},
        {"Exit", Input::INPUT_MENU_EXIT},
        {"Debug", Input::INPUT_MENU_DEBUG},
    };
    for (const Named& named : kInputs)
        if (pName && std::strcmp(pName, named.pName) == 0)
            return named.uInput;
    return 0;
}

void Bind(Core::LuaScript* pLua)
{
    if (!pLua)
        return;
    static const luaL_Reg kFunctions[] = {
        {"Top", &Top},     {"Press", &Press}, {"Hold", &Hold},       {"Lines", &Lines}, {"Type", &Type},
        {"Text", &Text},   {"Label", &Label}, {"Submenu", &Submenu}, {"OpenGameplayMenu", &OpenGameplayMenu},
        {"Prompt", &Prompt}, {"Handler", &Handler}, {"DebugPath", &DebugPath},
        {"ShownTexts", &ShownTexts}, {"Transitions", &Transitions}, {"QueuedPresses", &QueuedPresses},
        {"Control", &Control}, {"Capture", &Capture}, {"Online", &Online}, {"Lobby", &Lobby},
        {nullptr, nullptr},
    };
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "QorMenu");
}

} // namespace QorMenuLua
