#include "game/menu/framework/QorMenuLuaReaders.h"

#include "platform/core/Log.h"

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
    callback = new QorLuaCodeCallback(std::move(sCode));
    return true;
}

bool QorLuaCodeCallback::Check(const std::vector<std::string>& allowedTables,
                               const std::vector<std::string>& allowedFunctions, std::string& sReason)
{
    m_bChecked = QorMenuAction::Parse(m_sCode, allowedTables, allowedFunctions, m_Action, sReason);
    return m_bChecked;
}

int QorLuaCodeCallback::Invoke()
{
    if (!m_bChecked) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Menu action '%s' was not checked by its menu; nothing is done",
                m_sCode.c_str());
        return Brenmor::Core::LuaScript::kFailure;
    }
    return m_Action.Run("menu action");
}
