#include "game/vehicle/anim/QorPilotAnim.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorPilotAnim, "QorPilotAnim", GameServices::Component)

QorPilotAnim::QorPilotAnim(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}
