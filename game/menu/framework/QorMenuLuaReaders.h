#pragma once
// Readers of the script host's open table used by the menu declarations. Each stores and
// answers true only when the key holds a value of the right Lua type; otherwise the target
// keeps its value.
#include "game/menu/framework/QorMenuAction.h"
#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/lua/LuaScript.h"

#include <string>
#include <vector>

// An integer (a number without fraction).
bool LuaScriptTryGetInt(Brenmor::Core::LuaScript* pScript, const char* pKey, int& iValue);
// A string, as an interned name.
bool LuaReadStringIdField(Brenmor::Core::LuaScript* pScript, const char* pKey, Brenmor::StringId& value);
// A string naming an action, turned into a callback that runs it once the menu has
// checked it (QorLuaCodeCallback::Check).
bool LuaScriptTryGetCallback(Brenmor::Core::LuaScript* pScript, const char* pKey, Brenmor::CallbackPtr& callback);

// The action of a menu item as its declaration wrote it. It does nothing until Check has
// accepted it as a call of a published function with literal arguments (QorMenuAction);
// then Invoke calls that function, never running the text as Lua.
class QorLuaCodeCallback : public Brenmor::CallbackBase {
public:
    explicit QorLuaCodeCallback(std::string sCode) : m_sCode(std::move(sCode)) {}
    size_t SizeOf() const override { return sizeof(QorLuaCodeCallback); }
    int Invoke() override;
    const std::string& GetCode() const { return m_sCode; }

    bool Check(const std::vector<std::string>& allowedTables, const std::vector<std::string>& allowedFunctions,
               std::string& sReason);
    bool IsChecked() const { return m_bChecked; }

private:
    std::string m_sCode;
    QorMenuAction m_Action;
    bool m_bChecked = false;
};
