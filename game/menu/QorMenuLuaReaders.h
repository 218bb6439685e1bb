#pragma once
// Readers of the script host's open table used by the menu declarations. Each stores and
// answers true only when the key holds a value of the right Lua type; otherwise the target
// keeps its value.
#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/lua/LuaScript.h"

#include <string>

// An integer (a number without fraction).
bool LuaScriptTryGetInt(Brenmor::Core::LuaScript* pScript, const char* pKey, int& iValue);
// A string, as an interned name.
bool LuaReadStringIdField(Brenmor::Core::LuaScript* pScript, const char* pKey, Brenmor::StringId& value);
// A string of Lua code, turned into a callback that runs it when invoked.
bool LuaScriptTryGetCallback(Brenmor::Core::LuaScript* pScript, const char* pKey, Brenmor::CallbackPtr& callback);

// A callback that runs a text of Lua code in the script host.
class QorLuaCodeCallback : public Brenmor::CallbackBase {
public:
    explicit QorLuaCodeCallback(std::string sCode) : m_sCode(std::move(sCode)) {}
    size_t SizeOf() const override { return sizeof(QorLuaCodeCallback); }
    int Invoke() override;
    const std::string& GetCode() const { return m_sCode; }

private:
    std::string m_sCode;
};
