/*
 * Create ignores both arguments and returns 0 without reading a declaration.
 */
#include "game/menu/QorPauseOptionsMenu.h"

int QorPauseOptionsMenu::Create(const char*, const char*) { return 0; }
