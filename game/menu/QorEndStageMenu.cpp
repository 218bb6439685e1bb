/*
 * Preloading loads nothing and returns 0; handling the result does nothing.
 */
#include "game/menu/QorEndStageMenu.h"

int QorEndStageMenu::PreloadResources() { return 0; }
void QorEndStageMenu::ProcessStageResult() {}
