#include "runtime/racing/vehicle/Va2Controller.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Controller, "Va2Controller", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2HumanController, "Va2HumanController", Va2Controller)
QMU_IMPLEMENT_TYPE(Va2NetworkController, "Va2NetworkController", Va2Controller)
QMU_IMPLEMENT_TYPE(Va2VirtualController, "Va2VirtualController", Va2Controller)

// Each controller type has a property table of its own, empty.
void Va2Controller::RegisterMembers()
{
    Core::MemberTable<Va2Controller> t;
}

void Va2HumanController::RegisterMembers()
{
    Core::MemberTable<Va2HumanController> t;
}

void Va2NetworkController::RegisterMembers()
{
    Core::MemberTable<Va2NetworkController> t;
}

void Va2VirtualController::RegisterMembers()
{
    Core::MemberTable<Va2VirtualController> t;
}
