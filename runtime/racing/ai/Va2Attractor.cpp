/*
 * Publishes an attractor's two capsule dimensions as named fields of its member table, which is
 * filled only while new.
 */
#include "runtime/racing/ai/Va2Attractor.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Attractor, "Va2Attractor", GameServices::Component)

void Va2Attractor::RegisterMembers()
{
    Core::MemberTable<Va2Attractor> t;
    if (!t.IsNew())
        return;
    t.Field("Capsule length", &Va2Attractor::m_fCapsuleLength);
    t.Field("Capsule radius", &Va2Attractor::m_fCapsuleRadius);
}
