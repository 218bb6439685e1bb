#include "game/vehicle/anim/QorCopilotAnim.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorCopilotAnim, "QorCopilotAnim", GameServices::Component)

QorCopilotAnim::QorCopilotAnim(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
}
