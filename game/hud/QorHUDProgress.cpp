#include "game/hud/QorHUD.h"

int QorHUD::BuildProgressBar() { return 0; }
int QorHUD::BuildHotSeatPlayer() { return 0; }
void QorHUD::ShowSectorArrow(int, int) {}
void QorHUD::UpdateProgress() {}
void QorHUD::PlaySnapshotUsed() {}
void QorHUD::MirrorProgressBar(Brenmor::Graphics::FlashRenderer*, Brenmor::Graphics::FlashRenderer* const*) {}
void QorHUD::ShowProgressForVehicle(const QorVehicleRaceStats*) {}
