#include "runtime/racing/wheel/Va2PhysicWheel.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ValueText.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PhysicWheel, "Va2PhysicWheel", GameServices::Component)

namespace {

float NotNegative(float f)
{
    return Core::ClampNotNegative(f); // NaN fails the comparison and gives 0 as well
}

} // namespace

Va2PhysicWheel::Va2PhysicWheel(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2PhysicWheel::~Va2PhysicWheel()
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
}

int Va2PhysicWheel::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    const Math::Vector3 local = GetOwner()->GetLocalTransform().translation;
    m_vRestPosition = local;
    m_iRightSide = local.x > 0.f ? 0 : 1; // the right side lies towards local -X
    m_iRearAxle = local.y > 0.f ? 1 : 0;  // forward is local -Y
    return 0;
}

void Va2PhysicWheel::OnPropertyModified(const StringId& name)
{
    Component::OnPropertyModified(name);
    // The typed tyre name becomes the tyre type through the level's world physics; without
    // one "Wheel Type" stays as it is.
    static const StringId s_wheelTypeName("Wheel Type ");
    if (name == s_wheelTypeName && Va2WorldPhysic::s_pInstance)
        SetTireType(Va2WorldPhysic::s_pInstance->FindTyreType(m_sWheelTypeName.c_str()));
}

VA2VehicleSDK* Va2PhysicWheel::FindVehicleSDK() const
{
    const GameServices::Actor* pOwner = GetOwner();
    return pOwner ? GetComponent<VA2VehicleSDK>(pOwner->GetParent()) : nullptr;
}

template <typename Visit>
void Va2PhysicWheel::ForEachAxlePartner(Visit&& visit)
{
    if (!Va2SettingPush::IsComponentSkip())
        return;
    VA2VehicleSDK* pVehicle = FindVehicleSDK();
    if (!pVehicle)
        return;
    for (Va2PhysicWheel* pWheel : pVehicle->m_apWheels)
        if (pWheel && pWheel != this && pWheel->m_iRearAxle == m_iRearAxle)
            visit(*pWheel);
}

void Va2PhysicWheel::MirrorFloat(void (Va2PhysicWheel::*setter)(const float&), float (Va2PhysicWheel::*getter)() const)
{
    const float fValue = (this->*getter)();
    ForEachAxlePartner([&](Va2PhysicWheel& wheel) {
        if ((wheel.*getter)() != fValue)
            (wheel.*setter)(fValue);
    });
}

void Va2PhysicWheel::RecomputeInertia()
{
    m_wheelData.mMOI = 0.5f * m_wheelData.mMass * m_wheelData.mRadius * m_wheelData.mRadius;
}

void Va2PhysicWheel::SetWheelRadius(const float& f)
{
    m_wheelData.mRadius = NotNegative(f);
    m_wheelData.mWidth = m_wheelData.mRadius; // the block's second copy of the radius
    RecomputeInertia();
    MirrorFloat(&Va2PhysicWheel::SetWheelRadius, &Va2PhysicWheel::GetWheelRadius);
}

void Va2PhysicWheel::SetVisualRadiusOffset(const float& f)
{
    m_fVisualRadiusOffset = f;
    MirrorFloat(&Va2PhysicWheel::SetVisualRadiusOffset, &Va2PhysicWheel::GetVisualRadiusOffset);
}

void Va2PhysicWheel::SetWheelMass(const float& f)
{
    m_wheelData.mMass = NotNegative(f);
    RecomputeInertia();
    MirrorFloat(&Va2PhysicWheel::SetWheelMass, &Va2PhysicWheel::GetWheelMass);
}

void Va2PhysicWheel::SetMaxSteer(const float& f)
{
    m_wheelData.mMaxSteer = Core::ClampPropertyValue(f, -kMaxSteerLimit, kMaxSteerLimit);
    MirrorFloat(&Va2PhysicWheel::SetMaxSteer, &Va2PhysicWheel::GetMaxSteer);
}

void Va2PhysicWheel::SetMaxHandBrakeTorque(const float& f)
{
    m_wheelData.mMaxHandBrakeTorque = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetMaxHandBrakeTorque, &Va2PhysicWheel::GetMaxHandBrakeTorque);
}

void Va2PhysicWheel::SetMaxBrakeTorque(const float& f)
{
    m_wheelData.mMaxBrakeTorque = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetMaxBrakeTorque, &Va2PhysicWheel::GetMaxBrakeTorque);
}

void Va2PhysicWheel::SetLatStiffX(const float& f)
{
    m_tireData.mLatStiffX = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetLatStiffX, &Va2PhysicWheel::GetLatStiffX);
}

void Va2PhysicWheel::SetLatStiffY(const float& f)
{
    m_tireData.mLatStiffY = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetLatStiffY, &Va2PhysicWheel::GetLatStiffY);
}

void Va2PhysicWheel::SetLongitudinalStiffness(const float& f)
{
    m_tireData.mLongitudinalStiffnessPerUnitGravity = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetLongitudinalStiffness, &Va2PhysicWheel::GetLongitudinalStiffness);
}

void Va2PhysicWheel::SetCamberStiffness(const float& f)
{
    m_tireData.mCamberStiffnessPerUnitGravity = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetCamberStiffness, &Va2PhysicWheel::GetCamberStiffness);
}

void Va2PhysicWheel::SetSpringStrength(const float& f)
{
    m_suspension.mSpringStrength = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetSpringStrength, &Va2PhysicWheel::GetSpringStrength);
}

void Va2PhysicWheel::SetCompressionDamping(const float& f)
{
    m_suspension.mSpringDamperRateCompression = f;
    MirrorFloat(&Va2PhysicWheel::SetCompressionDamping, &Va2PhysicWheel::GetCompressionDamping);
}

void Va2PhysicWheel::SetHugeCompressionDamping(const float& f)
{
    m_suspension.mHugeCompressionDamperRate = f;
    MirrorFloat(&Va2PhysicWheel::SetHugeCompressionDamping, &Va2PhysicWheel::GetHugeCompressionDamping);
}

void Va2PhysicWheel::SetExtensionDamping(const float& f)
{
    m_suspension.mExtensionDamperRate = f;
    MirrorFloat(&Va2PhysicWheel::SetExtensionDamping, &Va2PhysicWheel::GetExtensionDamping);
}

void Va2PhysicWheel::SetMaxDroop(const float& f)
{
    m_suspension.mMaxDroop = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetMaxDroop, &Va2PhysicWheel::GetMaxDroop);
}

Math::Vector2 Va2PhysicWheel::GetGripCurvePoint(int iPoint) const
{
    if (iPoint < 0 || iPoint > 2)
        return {};
    return {m_tireData.mFrictionVsSlipGraph[iPoint][0], m_tireData.mFrictionVsSlipGraph[iPoint][1]};
}

void Va2PhysicWheel::SetGripCurvePoint(int iPoint, const Math::Vector2& v)
{
    if (iPoint < 0 || iPoint > 2)
        return;
    m_tireData.mFrictionVsSlipGraph[iPoint][0] = Core::ClampPropertyValue(v.x, 0.f, 1.f);
    ShareGripCurvePoint(iPoint, 0);
    m_tireData.mFrictionVsSlipGraph[iPoint][1] = Core::ClampPropertyValue(v.y, 0.f, 2.5f);
    ShareGripCurvePoint(iPoint, 1);
}

void Va2PhysicWheel::ShareGripCurvePoint(int iPoint, int iCoordinate)
{
    if (iPoint < 0 || iPoint > 2 || iCoordinate < 0 || iCoordinate > 1)
        return;
    const float fValue = m_tireData.mFrictionVsSlipGraph[iPoint][iCoordinate];
    ForEachAxlePartner([&](Va2PhysicWheel& wheel) {
        float& fOther = wheel.m_tireData.mFrictionVsSlipGraph[iPoint][iCoordinate];
        if (fOther != fValue) {
            fOther = fValue;
            wheel.ShareGripCurvePoint(iPoint, iCoordinate);
        }
    });
}

void Va2PhysicWheel::SetTireType(int32_t iTireType)
{
    if (!Va2WorldPhysic::s_pInstance) {
        QMU_LOG_FN(Core::LOG_ERROR, Va2SettingMgr::kLogChannel, "Va2PhysicWheel::SetTireType",
                   "Va2WorldPhysic instance should exist in the level to define tire types");
        return;
    }
    m_tireData.mType = static_cast<uint32_t>(iTireType);
    m_iWheelType = iTireType;
    ForEachAxlePartner([&](Va2PhysicWheel& wheel) {
        if (wheel.m_iWheelType != iTireType)
            wheel.SetTireType(iTireType);
    });
}

void Va2PhysicWheel::RegisterMembers()
{
    Core::MemberTable<Va2PhysicWheel> t;
    if (!t.IsNew())
        return;
    using W = Va2PhysicWheel;
    constexpr double kNoMax = Core::MemberTable<W>::kNoUpperBound;
    t.Field("Wheel Type ", &W::m_sWheelTypeName, 0x02);
    t.Field("Wheel Type", &W::m_iWheelType, 0x08);
    t.Accessor("Wheel Radius", &W::GetWheelRadius, &W::SetWheelRadius).DeclareClamp(0, kNoMax);
    t.Accessor("Wheel Visual Radius Offset", &W::GetVisualRadiusOffset, &W::SetVisualRadiusOffset);
    t.Accessor("Wheel Mass", &W::GetWheelMass, &W::SetWheelMass).DeclareClamp(0, kNoMax);
    t.Accessor("Wheel Max Steer angle", &W::GetMaxSteer, &W::SetMaxSteer).DeclareClamp(-1.57, 1.57);
    t.Accessor("Wheel Max Handbrake Torque", &W::GetMaxHandBrakeTorque, &W::SetMaxHandBrakeTorque)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Wheel Max Brake Torque", &W::GetMaxBrakeTorque, &W::SetMaxBrakeTorque).DeclareClamp(0, kNoMax);
    t.Accessor("Wheel Grip Curve P1", &W::GetGripCurveP1, &W::SetGripCurveP1)
        .DeclareClamp(0, 0, 1)
        .DeclareClamp(1, 0, 2.5);
    t.Accessor("Wheel Grip Curve P2", &W::GetGripCurveP2, &W::SetGripCurveP2)
        .DeclareClamp(0, 0, 1)
        .DeclareClamp(1, 0, 2.5);
    t.Accessor("Wheel Grip Curve P3", &W::GetGripCurveP3, &W::SetGripCurveP3)
        .DeclareClamp(0, 0, 1)
        .DeclareClamp(1, 0, 2.5);
    t.Accessor("LatStiffX", &W::GetLatStiffX, &W::SetLatStiffX).DeclareClamp(0, kNoMax);
    t.Accessor("LatStiffY", &W::GetLatStiffY, &W::SetLatStiffY).DeclareClamp(0, kNoMax);
    t.Accessor("LongitudinalStiffnessPerUnitGravity", &W::GetLongitudinalStiffness, &W::SetLongitudinalStiffness)
        .DeclareClamp(0, kNoMax);
    t.Accessor("CamberStiffnessPerUnitGravity", &W::GetCamberStiffness, &W::SetCamberStiffness).DeclareClamp(0, kNoMax);
    t.Accessor("Suspension Spring Strength", &W::GetSpringStrength, &W::SetSpringStrength).DeclareClamp(0, kNoMax);
    t.Accessor("Suspension compression Damping", &W::GetCompressionDamping, &W::SetCompressionDamping);
    t.Accessor("Suspension huge compression Damping", &W::GetHugeCompressionDamping, &W::SetHugeCompressionDamping);
    t.Accessor("Suspension extension Damping", &W::GetExtensionDamping, &W::SetExtensionDamping);
    t.Accessor("Suspension MaxDroop", &W::GetMaxDroop, &W::SetMaxDroop).DeclareClamp(0, kNoMax);
}
