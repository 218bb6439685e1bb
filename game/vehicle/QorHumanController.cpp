#include "game/vehicle/QorHumanController.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorHumanController, "QorHumanController", Va2HumanController)

QorHumanController::QorHumanController(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Va2HumanController(owner, desc)
{
}

void QorHumanController::RegisterMembers()
{
    Core::MemberTable<QorHumanController> t;
    if (!t.IsNew())
        return;
    t.Field("Is a Controller Menu", &QorHumanController::m_bIsAControllerMenu);
}
