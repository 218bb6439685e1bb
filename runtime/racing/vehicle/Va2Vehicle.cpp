#include "runtime/racing/vehicle/Va2Vehicle.h"

#include "platform/engine/GameContext.h"
#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Vehicle, "Va2Vehicle", GameServices::Component)

Va2Vehicle::Va2Vehicle(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    m_iOrder = 5; // the car runs after the order-0 components of its actor, its sound after it
}

Va2Vehicle::~Va2Vehicle() = default;

void Va2Vehicle::AddListener(int32_t iKind, Va2VehicleListener* pListener)
{
    if (iKind < 0 || iKind >= VA2_VEHICLE_EVENT_KIND_COUNT)
        return;
    for (Va2VehicleListener*& pSlot : m_apListeners[iKind]) {
        if (!pSlot) {
            pSlot = pListener;
            return;
        }
    }
}

void Va2Vehicle::RemoveListener(int32_t iKind, Va2VehicleListener* pListener)
{
    if (iKind < 0 || iKind >= VA2_VEHICLE_EVENT_KIND_COUNT)
        return;
    for (Va2VehicleListener*& pSlot : m_apListeners[iKind]) {
        if (pSlot == pListener) {
            pSlot = nullptr;
            return;
        }
    }
}

void Va2Vehicle::NotifyListeners(const Va2VehicleEvent& event, void* pData)
{
    if (event.iKind < 0 || event.iKind >= VA2_VEHICLE_EVENT_KIND_COUNT)
        return;
    // Slot by slot: a listener that removes itself leaves the later slots to be scanned.
    for (int i = 0; i < kListenerSlots; ++i) {
        if (Va2VehicleListener* pListener = m_apListeners[event.iKind][i])
            pListener->OnVehicleEvent(event, pData);
    }
}

Core::GenericStringEnum Va2Vehicle::GetControlEnum() const
{
    return Core::GenericStringEnum(m_control);
}

void Va2Vehicle::SetControlEnum(const Core::GenericStringEnum& e)
{
    SetControl(Va2ControlKind::FromIndex(e.GetIndex()));
}

void Va2Vehicle::SetControl(const Va2ControlKind& kind)
{
    if (kind == m_control)
        return;
    if (kind.GetIntValue() == Va2ControlKind::Human) {
        m_abState[1] = false; // a human takes over from the AI driver
        Va2VehicleEvent event;
        event.iKind = VA2_VEHICLE_EVENT_CONTROL_CHANGED;
        NotifyListeners(event, this);
    }
    m_control = kind;
}

Core::GenericStringEnum Va2Vehicle::GetDriftStyleEnum() const
{
    return Core::GenericStringEnum(m_driftStyle);
}

void Va2Vehicle::SetDriftStyleEnum(const Core::GenericStringEnum& e)
{
    m_driftStyle = Va2DriftStyle::FromIndex(e.GetIndex());
}

void Va2Vehicle::RegisterMembers()
{
    Core::MemberTable<Va2Vehicle> t;
    if (!t.IsNew())
        return;
    t.Accessor("Usual handicap", &Va2Vehicle::GetUsualHandicap, &Va2Vehicle::SetUsualHandicap);
    t.Accessor("Control", &Va2Vehicle::GetControlEnum, &Va2Vehicle::SetControlEnum);
    t.Accessor("Drift Style", &Va2Vehicle::GetDriftStyleEnum, &Va2Vehicle::SetDriftStyleEnum);
    t.Field("Motor Life", &Va2Vehicle::m_fMotorLife);
    t.Field("PhysicBox Offset", &Va2Vehicle::m_vPhysicBoxOffset);
    t.Field("PhysicBox Dimemsion", &Va2Vehicle::m_vPhysicBoxDimension);
    t.Field("Radius Sphere Respawn", &Va2Vehicle::m_fRadiusSphereRespawn);
    t.Field("Pad steering ref", &Va2Vehicle::m_afPadSteeringRef);
    t.Field("Steering ref", &Va2Vehicle::m_afSteeringRef);
}
