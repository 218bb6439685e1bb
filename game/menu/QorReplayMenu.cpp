/*
 * Init does no work of its own and returns 0.
 */
#include "game/menu/QorReplayMenu.h"

int QorReplayMenu::Init() { return 0; }
