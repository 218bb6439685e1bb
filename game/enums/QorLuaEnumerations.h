#pragma once
// Publishes the enumerations that configuration and data scripts name
// (QorNationality.MC, QorMenuEntryId.eMenuMainSolo, ...) to Lua. The application-creation
// hook calls it once, right after the engine's own application creation.
struct lua_State;

// Publishes into the engine's Lua host (LuaScript::GetInstance()).
void QorPublishLuaEnumerations();
void QorPublishLuaEnumerations(lua_State* pState);
