#include "platform/engine/EngineLuaBindings.h"

#include <cstdio>
#include <string>

#include <lua.hpp>

#include "platform/core/Callback.h"
#include "platform/core/Log.h"
#include "platform/core/RunOutcome.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/GuiText.h"
#include "platform/lua/LuaScript.h"

namespace Brenmor::Game {

namespace {

// A Lua function run once by the timed-event manager. It keeps the function in the Lua
// registry; a state closed in between leaves nothing to call.
class LuaFunctionCallback : public CallbackBase {
public:
    LuaFunctionCallback(lua_State* L, int iRef) : m_pState(L), m_iRef(iRef) {}
    ~LuaFunctionCallback() override
    {
        if (Core::LuaScript::GetInstance()->GetState() == m_pState)
            luaL_unref(m_pState, LUA_REGISTRYINDEX, m_iRef);
    }
    size_t SizeOf() const override { return sizeof(LuaFunctionCallback); }
    int Invoke() override
    {
        if (Core::LuaScript::GetInstance()->GetState() != m_pState)
            return 0x10000;
        lua_rawgeti(m_pState, LUA_REGISTRYINDEX, m_iRef);
        if (lua_pcall(m_pState, 0, 0, 0) != 0) {
            const std::string sMessage = Core::LuaScript::ErrorText(m_pState, -1);
            lua_pop(m_pState, 1);
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QMUEngine.AddTimedEvent", "Timed Lua function failed: %s",
                       sMessage.c_str());
            // the script stopped halfway through what it was playing: the run ends and fails
            // with the error on the terminal, as a script that gives up does
            Core::NoteRunFailure("the script failed in a timed callback: " + sMessage);
            if (GameEngine::s_pInstance)
                GameEngine::s_pInstance->RequestQuit();
            return 0x10000;
        }
        return 0;
    }

private:
    lua_State* m_pState;
    int m_iRef;
};

int SetNextLevel(lua_State* L)
{
    const char* pPath = luaL_checkstring(L, 1);
    if (GameEngine::s_pInstance)
        GameEngine::s_pInstance->SetNextLevel(pPath);
    return 0;
}

int ReturnMain(lua_State* L)
{
    if (GameEngine::s_pInstance)
        GameEngine::s_pInstance->ReturnMain();
    return 0;
}

int AddTimedEvent(lua_State* L)
{
    const double dDelay = luaL_checknumber(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // a third argument true counts frame time, which runs on while the game is paused
    const bool bRealTime = lua_toboolean(L, 3) != 0;
    lua_pushvalue(L, 2);
    const int iRef = luaL_ref(L, LUA_REGISTRYINDEX);
    QMUScriptEventManager::AddTimedEvent(static_cast<float>(dDelay), CallbackPtr(new LuaFunctionCallback(L, iRef)),
                                         bRealTime, true);
    return 0;
}

int GetLevelPath(lua_State* L)
{
    lua_pushstring(L, GameEngine::s_pInstance ? GameEngine::s_pInstance->GetLevelPath().c_str() : "");
    return 1;
}

int Quit(lua_State* L)
{
    if (GameEngine::s_pInstance)
        GameEngine::s_pInstance->RequestQuit();
    return 0;
}

// A script that cannot go on (a screen that never came, a step that failed): the run ends,
// and fails with the script's reason on the terminal rather than passing as a success.
int GiveUp(lua_State* L)
{
    std::string sReason = luaL_optstring(L, 1, "no reason given");
    for (char& c : sReason)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QMUEngine.GiveUp", "The script gave up: %s", sReason.c_str());
    Core::NoteRunFailure("the script gave up: " + sReason);
    if (GameEngine::s_pInstance)
        GameEngine::s_pInstance->RequestQuit();
    return 0;
}

// A line for the player on the terminal, kept in the log too: what a run shows as it goes.
int Tell(lua_State* L)
{
    // the terminal draws no button picture: a token is told by the button's name
    std::string sLine = Graphics::GuiPicturesAsNames(luaL_checkstring(L, 1));
    for (char& c : sLine)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' '; // a script's text never moves the terminal's cursor or clears it
    QMU_LOG_FN(Core::LOG_INFO, 0, "QMUEngine.Tell", "%s", sLine.c_str());
    std::fputs(sLine.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

void BindEngineLuaFunctions(Core::LuaScript* pLua)
{
    if (!pLua)
        return;
    static const luaL_Reg kFunctions[] = {
        {"SetNextLevel", &SetNextLevel}, {"ReturnMain", &ReturnMain}, {"AddTimedEvent", &AddTimedEvent},
        {"GetLevelPath", &GetLevelPath}, {"Quit", &Quit},             {"Tell", &Tell},
        {"GiveUp", &GiveUp},
        {nullptr, nullptr},
    };
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    lua_setglobal(L, "QMUEngine");
}

} // namespace Brenmor::Game
