#include "game/vehicle/fx/QorSkidMarks.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorSkidMarks, "QorSkidMarks", Va2SkidMarks)

QorSkidMarks::QorSkidMarks(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2SkidMarks(owner, desc) {}
