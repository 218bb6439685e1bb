/*
 * Create ignores its arguments and returns 0; Dismiss changes nothing.
 */
#include "game/menu/QorStageInfoMenu.h"

int QorStageInfoMenu::Create(const char*, const char*) { return 0; }
void QorStageInfoMenu::Dismiss() {}
