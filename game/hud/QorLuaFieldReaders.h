#pragma once
// Readers that copy one field of a Lua table into a member of a game record, used by the
// game-data factories, the repair menu and the rally-school lessons. Each takes the Lua
// value by value (normally table["Key"]), releases it on every path, and answers true only
// when it stored something; on false the member keeps its value (the record's default).
// Also the two typed child lookups of HUD scenes.
#include "platform/core/StringEnumeration.h"
#include "platform/core/StringId.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/lua/LuaCustomLoader.h"
#include "platform/lua/LuaObject.h"

#include <cstdint>

// A Lua string.
bool LuaTryGetStringId(Brenmor::Core::LuaObject value, Brenmor::StringId& member);
// A Lua integer (a number without fraction); a string such as "3" is not one.
bool LuaTryGetInteger(Brenmor::Core::LuaObject value, int32_t& member);
// A Lua integer naming an enumerator. The member moves to the integer's entry even when no
// enumerator carries it (it then stands on the closing entry) and the reader answers false.
bool LuaTryGetEnumFromInteger(Brenmor::Core::LuaObject value, Brenmor::Core::StringEnumeration& member);
// Any Lua value, read by the record's own Build (nested records).
bool LuaTryLoadCustomLoader(Brenmor::Core::LuaObject value, Brenmor::Core::LuaCustomLoader& record);

// The child of that name when it is a text label (a Flash scene); null for a null node, a
// missing child or a child of another kind.
Brenmor::Graphics::HudTextLabel* HudFindChildTextLabel(Brenmor::Graphics::HudNode* pNode, const char* pName);
Brenmor::Graphics::FlashRenderer* HudFindChildFlashRenderer(Brenmor::Graphics::HudNode* pNode, const char* pName);
