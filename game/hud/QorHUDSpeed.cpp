#include "game/hud/QorHUD.h"

int QorHUD::BuildSpeedometer() { return 0; }
void QorHUD::UpdateSpeedGearRpm() {}
void QorHUD::ResetGearLabel() {}
int QorHUD::Build3DSpeedChronoList() { return 0; }
void QorHUD::Release3DSpeedChronoList() {}
void QorHUD::Set3DListVisible(bool) {}
void QorHUD::UpdateInCarDisplay() {}
