/*
 * Registers three components with the type system; Va2StartPos alone exposes a field, its place on
 * the grid.
 */
#include "runtime/racing/race/Va2StartPos.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2StartPos, "Va2StartPos", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2StartRace, "Va2StartRace", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2ActorPath, "Va2ActorPath", GameServices::Component)

Va2StartPos::Va2StartPos(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

void Va2StartPos::RegisterMembers()
{
    Core::MemberTable<Va2StartPos> t;
    // The row is added only while the table is new, so a repeated call does not register "Id"
    // twice.
    if (!t.IsNew())
        return;
    t.Field("Id", &Va2StartPos::m_iId);
}

void Va2StartRace::RegisterMembers()
{
    Core::MemberTable<Va2StartRace> t; // no rows of its own
}

void Va2ActorPath::RegisterMembers()
{
    Core::MemberTable<Va2ActorPath> t; // no rows of its own
}
