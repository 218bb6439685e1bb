/*
 * Wraps the script host's typed reads so that a null script answers false, and supplies the
 * callback that holds Lua source.
 */
#include "game/menu/QorMenuLuaReaders.h"

bool LuaScriptTryGetInt(Brenmor::Core::LuaScript* pScript, const char* pKey, int& iValue)
{
    return pScript && pScript->ReadInt(pKey, iValue);
}

bool LuaReadStringIdField(Brenmor::Core::LuaScript* pScript, const char* pKey, Brenmor::StringId& value)
{
    return pScript && pScript->ReadStringId(pKey, value);
}

bool LuaScriptTryGetCallback(Brenmor::Core::LuaScript* pScript, const char* pKey, Brenmor::CallbackPtr& callback)
{
    std::string sCode;
    if (!pScript || !pScript->ReadString(pKey, sCode))
        return false;
    // The code is only stored here; it reaches the script host when Invoke runs, not while the
    // declaration is read.
    callback = new QorLuaCodeCallback(std::move(sCode));
    return true;
}

int QorLuaCodeCallback::Invoke()
{
    return Brenmor::Core::LuaScript::GetInstance()->DoString(m_sCode.c_str(), "=menu callback");
}
