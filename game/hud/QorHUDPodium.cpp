#include "game/hud/QorHUD.h"

void QorHUD::ShowRallyPodium() {}
void QorHUD::ShowSeasonPodium() {}
void QorHUD::HidePodium() {}
void QorHUD::ScrollSeasonRallies(float) {}
