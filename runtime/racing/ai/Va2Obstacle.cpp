/*
 * Registers the obstacle's capsule length and radius as named members, filling the type's member
 * table only while it is new.
 */
#include "runtime/racing/ai/Va2Obstacle.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Obstacle, "Va2Obstacle", GameServices::Component)

void Va2Obstacle::RegisterMembers()
{
    Core::MemberTable<Va2Obstacle> t;
    if (!t.IsNew())
        return;
    t.Field("Capsule length", &Va2Obstacle::m_fCapsuleLength);
    t.Field("Capsule radius", &Va2Obstacle::m_fCapsuleRadius);
}
