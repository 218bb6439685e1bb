#include "game/hud/QorHUD.h"

uint32_t QorHUD::GetHudOptions() { return 0x3f; }
bool QorHUD::IsOptionOn(QorHudOptionItem eItem) { return (GetHudOptions() >> eItem) & 1u; }
void QorHUD::ApplyHudOptions(uint32_t) {}
