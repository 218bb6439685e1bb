#include "runtime/racing/wheel/Va2TyreGrip.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2TyreGrip, "Va2TyreGrip", GameServices::Component)

// No rows: the table exists so that subclasses chain onto it.
void Va2TyreGrip::RegisterMembers()
{
    Core::MemberTable<Va2TyreGrip> t;
}
