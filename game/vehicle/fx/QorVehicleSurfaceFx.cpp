#include "game/vehicle/fx/QorVehicleSurfaceFx.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleSurfaceFx, "QorVehicleSurfaceFx", GameServices::Component)

QorVehicleSurfaceFx::QorVehicleSurfaceFx(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

void QorVehicleSurfaceFx::RegisterMembers()
{
    using C = QorVehicleSurfaceFx;
    Core::MemberTable<C> t;
    if (!t.IsNew())
        return;
    t.Accessor("Culling Box Dimensions", &C::GetCullingDimensions, &C::SetCullingDimensions);
    t.Accessor("Culling Box Center", &C::GetCullingCenter, &C::SetCullingCenter);
    t.Field("Draw Box", &C::m_bDrawBox, Core::MEMBER_FLAG_CATEGORY);
}
