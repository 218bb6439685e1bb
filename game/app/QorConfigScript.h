#pragma once
// The game's built-in configuration script (Lua text defining the tables Engine and
// Game), handed to the engine when it creates its core managers.
#include <cstddef>

const char* QorGetConfigScript();
size_t QorGetConfigScriptSize(); // bytes, without the terminating NUL
