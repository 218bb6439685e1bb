#include "game/vehicle/lights/QorVehicleOpticsController.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;
using Brenmor::Core::MemberTable;

QMU_IMPLEMENT_TYPE(QorVehicleOpticsController, "QorVehicleOpticsController", GameServices::Component)
QMU_IMPLEMENT_TYPE(QorVehicleOpticsControllerShowroom, "QorVehicleOpticsControllerShowroom", QorVehicleOpticsController)
QMU_IMPLEMENT_TYPE(QorVehicleOpticsControllerGarage, "QorVehicleOpticsControllerGarage",
                   QorVehicleOpticsControllerShowroom)

QorVehicleOpticsController::QorVehicleOpticsController(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

void QorVehicleOpticsController::SetTransitionSpeed(const float& fSpeed)
{
    m_fTransitionSpeed = fSpeed > 0.f ? fSpeed : 0.f; // NaN stores 0 as well
}

void QorVehicleOpticsController::RegisterMembers()
{
    using C = QorVehicleOpticsController;
    MemberTable<C> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Lights Configuration");
    t.Accessor("Transition speed - Rear optics", &C::GetTransitionSpeed, &C::SetTransitionSpeed)
        .DeclareClamp(0.0, MemberTable<C>::kNoUpperBound);
    t.Field("Coupled Spot - Rear left", &C::m_sCoupledSpotRearLeft);
    t.Field("Coupled Spot - Rear right", &C::m_sCoupledSpotRearRight);
    t.Field("Coupled Omni - Front right", &C::m_sCoupledOmniFrontRight);
    t.Field("Coupled Omni - Front left", &C::m_sCoupledOmniFrontLeft);
    t.Field("Coupled Spot - Front right High", &C::m_sCoupledSpotFrontRightHigh);
    t.Field("Coupled Spot - Front right Low", &C::m_sCoupledSpotFrontRightLow);
    t.Field("Coupled Spot - Front left High", &C::m_sCoupledSpotFrontLeftHigh);
    t.Field("Coupled Spot - Front left Low", &C::m_sCoupledSpotFrontLeftLow);
    t.Field("Coupled LensFlare - Front right", &C::m_sCoupledFlareFrontRight);
    t.Field("Coupled LensFlare - Front left", &C::m_sCoupledFlareFrontLeft);
    t.Field("Coupled LensFlare - Low right", &C::m_sCoupledFlareLowRight);
    t.Field("Coupled LensFlare - Low left", &C::m_sCoupledFlareLowLeft);
    t.EndCategory();
}

QorVehicleOpticsControllerShowroom::QorVehicleOpticsControllerShowroom(GameServices::Actor& owner,
                                                                       GameServices::CreationDesc& desc)
    : QorVehicleOpticsController(owner, desc)
{
}

void QorVehicleOpticsControllerShowroom::RegisterMembers()
{
    MemberTable<QorVehicleOpticsControllerShowroom> t; // no rows of its own
}

QorVehicleOpticsControllerGarage::QorVehicleOpticsControllerGarage(GameServices::Actor& owner,
                                                                   GameServices::CreationDesc& desc)
    : QorVehicleOpticsControllerShowroom(owner, desc)
{
}

void QorVehicleOpticsControllerGarage::RegisterMembers()
{
    MemberTable<QorVehicleOpticsControllerGarage> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Beam Level Configuration");
    t.Field("Beam Level", &QorVehicleOpticsControllerGarage::m_uBeamLevel);
    t.EndCategory();
}
