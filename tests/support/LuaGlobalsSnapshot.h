#pragma once
// The text of global Lua tables as the dumper writes them (keys in a fixed order), so a
// test can tell whether anything in them changed.
#include <initializer_list>
#include <string>

#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"

namespace TestSupport {

inline std::string LuaGlobalsSnapshot(std::initializer_list<const char*> names)
{
    Brenmor::Core::LuaState* pState = Brenmor::Core::LuaScript::GetInstance()->GetLuaState();
    std::string sAll;
    for (const char* pName : names) {
        std::string sText;
        Brenmor::Core::LuaState::DumpObjectToString(pName, pState->GetGlobal(pName), sText);
        sAll += sText;
    }
    return sAll;
}

} // namespace TestSupport
