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
#include "platform/math/Vector.h"

#include <cstdint>
#include <string>

// A Lua string.
bool LuaTryGetStringId(Brenmor::Core::LuaObject value, Brenmor::StringId& member);
// A Lua string (a number is not one).
bool LuaTryGetString(Brenmor::Core::LuaObject value, std::string& member);
// A finite Lua number (an infinity or NaN would poison whatever reads it).
bool LuaTryGetNumber(Brenmor::Core::LuaObject value, float& member);
bool LuaTryGetBoolean(Brenmor::Core::LuaObject value, bool& member);
// A table whose first three values (array entries from index 1 first) are finite numbers:
// x, y, z. With fewer, or a value of another kind, the reader answers false after writing
// the components it read.
bool LuaTryGetVector3(Brenmor::Core::LuaObject value, Brenmor::Math::Vector3& member);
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
