#pragma once
// The game's component types, made known to the object factory once at start-up (after the
// engine's own types) in a fixed order: levels, the editor and Lua create them by name.

namespace Brenmor::GameServices {
class ObjectFactory;
}

// Registers every component type of the racing library and of the game, each with its
// creator and its Lua metatable "<Type>_mt".
void QorRegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory);
