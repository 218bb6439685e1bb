/*
 * Keeps a component type registered with the object system, although its PostObjectInit ends in an
 * error status even when the base class succeeds.
 */
#include "game/vehicle/QorVehicleReplay.h"

#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleReplay, "QorVehicleReplay", GameServices::Component)

QorVehicleReplay::QorVehicleReplay(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
}

void QorVehicleReplay::RegisterMembers()
{
    Core::MemberTable<QorVehicleReplay> t;
    // Returning here keeps the field from being added again to a table that is already filled.
    if (!t.IsNew())
        return;
    t.Field("Sampling Time", &QorVehicleReplay::m_fSamplingTime);
}

int QorVehicleReplay::PostObjectInit(GameServices::CreationDesc& desc)
{
    // A base class failure is passed on unchanged and skips the log line below.
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleReplay::PostObjectInit",
               "This component is obsolete and should not be used anymore");
    return 0x10000;
}

int QorVehicleReplay::Start(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    return GameServices::GetComponent<QorVehicle>(GetOwner()) ? 0 : 0x10000;
}
