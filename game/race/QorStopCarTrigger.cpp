#include "game/race/QorStopCarTrigger.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorStopCarTrigger, "QorStopCarTrigger", Brenmor::GameServices::TriggerAction)

QorStopCarTrigger::QorStopCarTrigger(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerAction(owner, desc)
{
}

QorStopCarTrigger::~QorStopCarTrigger() = default;

void QorStopCarTrigger::RegisterMembers()
{
    Core::MemberTable<QorStopCarTrigger> t; // no rows
}

bool QorStopCarTrigger::DoTrigger(GameServices::Actor* pActor, GameServices::Component*, int)
{
    // props, the camera and anything else without race statistics drive through untouched
    const Va2VehicleRaceStats* pStats = GameServices::GetComponent<Va2VehicleRaceStats>(pActor);
    Va2Vehicle* pCar = pStats ? pStats->GetVehicle() : nullptr;
    if (!pCar)
        return true;
    // a remote car is stopped on the machine that drives it
    if (pCar->GetControl().GetIntValue() == Va2ControlKind::Network)
        return true;
    pCar->m_abState[1] = false; // controllers drive the car only while this is set
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_CONTROL_CHANGED;
    pCar->NotifyListeners(event, pCar);
    return true;
}

void QorStopCarTrigger::OnTriggered(const GameServices::TriggerInfo& info)
{
    DoTrigger(info.pOtherActor, info.pTriggerComponent, static_cast<int>(info.uStatus));
}

void QorStopCarTrigger::OnTriggerPhysics(const GameServices::TriggerInfo& info)
{
    if (info.pTriggerActor == GetOwner())
        OnTriggered(info);
}
