#include "game/hud/QorHUD.h"

int QorHUD::BuildCarSchematic() { return 0; }
void QorHUD::ShowCarSchematic(QorHUD*, bool) {}
void QorHUD::CheckCriticalDamage(const QorVehicleRaceStats*) {}
void QorHUD::UpdateCarSchematic(Brenmor::Graphics::FlashRenderer*, QorHUD*) {}
void QorHUD::UpdateCarSchematicTimer(float) {}
Brenmor::Math::Color QorHUD::DamageRatioToColor(float) { return {}; }
