#include "game/vehicle/QorPhysicWheel.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorPhysicWheel, "QorPhysicWheel", Va2PhysicWheel)

QorPhysicWheel::QorPhysicWheel(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Va2PhysicWheel(owner, desc)
{
}

void QorPhysicWheel::RegisterMembers()
{
    Core::MemberTable<QorPhysicWheel> t; // an empty table of its own
}
