/*
 * Create ignores both arguments and returns 0 without reading a declaration.
 */
#include "game/menu/QorPauseMenu.h"

int QorPauseMenu::Create(const char*, const char*) { return 0; }
