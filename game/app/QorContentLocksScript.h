#pragma once
// The game's built-in content-availability settings (Lua text assigning ContentLocks).
const char* QorGetContentLocksScript();
