#include "game/hud/QorHUD.h"

int QorHUD::BuildChrono() { return 0; }
int QorHUD::BuildNetworkChrono() { return 0; }
void QorHUD::UpdateChrono() {}
void QorHUD::CrossCheckpoint() {}
void QorHUD::PlaySplitResult(bool) {}
void QorHUD::RefreshPenaltyDisplay() {}
void QorHUD::UpdatePenaltyDisplay() {}
void QorHUD::ShowRespawnPenalty() {}
void QorHUD::UpdateNetworkCountdowns() {}
