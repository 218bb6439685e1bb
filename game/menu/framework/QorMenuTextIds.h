#pragma once
// The menus name their texts by the localisation keys ("MENU_PAUSE_TITLE"); this finds the
// id of a key in the game's fixed id table, whether or not a locale is loaded.

#include <string>

// The id of the key; -1 for a key the table does not hold (a typing mistake shows no text).
int QorMenuTextId(const char* pKey);
// The text of the key in the loaded locale; empty for an unknown key or with no locale.
std::u16string QorMenuText(const char* pKey);
