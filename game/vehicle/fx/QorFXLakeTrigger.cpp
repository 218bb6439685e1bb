/*
 * Tells a car when it enters or leaves water and what that water is like. The trigger supplies the
 * matrix points are tested with, by inverting its owner's reshaped world transform. The action
 * gets notifications by two routes, OnTriggered directly and OnTriggerPhysics after a filter; both
 * end in DoTrigger, which updates the car and then its drive train.
 */
#include "game/vehicle/fx/QorFXLakeTrigger.h"

#include <cmath>

#include "game/vehicle/QorVehicle.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

// Inverse of a matrix whose axes may be scaled; a degenerate one (a zero-size box) maps
// every point far outside, so nothing is ever inside it.
Math::Matrix34 AffineInverse(const Math::Matrix34& m)
{
    const Math::Vector3 &a = m.xAxis, &b = m.yAxis, &c = m.zAxis;
    const Math::Vector3 bc = b.Cross(c), ca = c.Cross(a), ab = a.Cross(b);
    const float fDet = a.Dot(bc);
    Math::Matrix34 r;
    // Tested before the division below; a NaN or infinite determinant takes this way out too.
    if (fDet == 0.f || !std::isfinite(fDet)) {
        r.xAxis = r.yAxis = r.zAxis = Math::Vector3();
        r.translation = {1e30f, 1e30f, 1e30f};
        return r;
    }
    const float k = 1.f / fDet;
    // rows of the inverse are the cross products; stored here as columns
    r.xAxis = {bc.x * k, ca.x * k, ab.x * k};
    r.yAxis = {bc.y * k, ca.y * k, ab.y * k};
    r.zAxis = {bc.z * k, ca.z * k, ab.z * k};
    const Math::Vector3 t = m.translation;
    // The inverted axes applied to -t, so that a point at t maps to the origin.
    r.translation = {-(bc.Dot(t)) * k, -(ca.Dot(t)) * k, -(ab.Dot(t)) * k};
    return r;
}

} // namespace

QMU_IMPLEMENT_TYPE(QorFXLakeTrigger, "QorFXLakeTrigger", Brenmor::GameServices::TriggerBase)
QMU_IMPLEMENT_TYPE(QorFXLakeTriggerAction, "QorFXLakeTriggerAction", Brenmor::GameServices::TriggerAction)

QorFXLakeTrigger::QorFXLakeTrigger(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerBase(owner, desc)
{
}

QorFXLakeTrigger::~QorFXLakeTrigger() = default;

void QorFXLakeTrigger::ComputeTriggerMatrix()
{
    if (!GetOwner())
        return;
    // The inverse divides by the axis length, so a shorter axis narrows the volume and a longer
    // one extends it. With axes 10 long, a point 5 out along x maps to 5 / 5 = 1, but one 5 up z
    // to 5 / 20 = 0.25.
    Math::Matrix34 m = GetOwner()->GetWorldTransform();
    m.xAxis = m.xAxis * 0.5f;
    m.yAxis = m.yAxis * 0.5f;
    m.zAxis = m.zAxis * 2.f;
    m_triggerMatrix = AffineInverse(m);
}

QorFXLakeTriggerAction::QorFXLakeTriggerAction(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerAction(owner, desc)
{
}

QorFXLakeTriggerAction::~QorFXLakeTriggerAction() = default;

void QorFXLakeTriggerAction::RegisterMembers()
{
    Core::MemberTable<QorFXLakeTriggerAction> t;
    if (!t.IsNew())
        return;
    t.Field("Water Color", &QorFXLakeTriggerAction::m_waterColor);
}

bool QorFXLakeTriggerAction::DoTrigger(GameServices::Actor* pActor, GameServices::Component*, int iEvent)
{
    QorVehicle* pCar = pActor ? GameServices::GetComponent<QorVehicle>(pActor) : nullptr;
    if (!pCar)
        return true;
    if (iEvent == kEventEnter) {
        // The plane z - surface = 0: an actor at height 12 gives (0, 0, 1, -12).
        const float fSurface = GetOwner() ? GetOwner()->GetPos().z : 0.f;
        pCar->EnterWater({m_waterColor.r, m_waterColor.g, m_waterColor.b, m_waterColor.a},
                         {0.f, 0.f, 1.f, -fSurface});
    } else if (iEvent == kEventLeave) {
        pCar->m_bInWater = false;
    } else {
        return true;
    }
    // Runs after either branch, so the drive train gets m_bInWater as the event left it.
    if (pCar->m_pVehicleSDK)
        pCar->m_pVehicleSDK->m_bAquaplaning = pCar->m_bInWater;
    return true;
}

void QorFXLakeTriggerAction::OnTriggered(const GameServices::TriggerInfo& info)
{
    DoTrigger(info.pOtherActor, info.pTriggerComponent, static_cast<int>(info.uStatus));
}

void QorFXLakeTriggerAction::OnTriggerPhysics(const GameServices::TriggerInfo& info)
{
    // Reports about volumes on other actors are dropped.
    if (info.pTriggerActor == GetOwner())
        OnTriggered(info);
}
