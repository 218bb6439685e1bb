#include "game/vehicle/fx/QorVehicleMuzzle.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleMuzzle, "QorVehicleMuzzle", GameServices::Component)

QorVehicleMuzzle::QorVehicleMuzzle(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    // The flame mesh points along its local Y; at rest it is turned -pi/2 about X.
    m_mFlameRest.yAxis = Math::Vector3(0.f, 0.f, -1.f);
    m_mFlameRest.zAxis = Math::Vector3(0.f, 1.f, 0.f);
}

void QorVehicleMuzzle::RegisterMembers()
{
    using C = QorVehicleMuzzle;
    Core::MemberTable<C> t;
    if (!t.IsNew())
        return;
    t.Field("Slave", &C::m_bSlave);
    t.Field("Master Name", &C::m_sMasterName);
    t.Field("Clone Vibration", &C::m_bCloneVibration);
    t.Field("Clone Flash", &C::m_bCloneFlash);
    t.BeginCategory("Exhaust Vibration");
    t.Field("Dummy Exhaust Name", &C::m_sDummyExhaustName);
    t.Field("Vibration Frequency (Hz)", &C::m_fVibrationFrequency);
    t.Field("Offset Rotation X", &C::m_fOffsetRotationX);
    t.Field("Offset Rotation Z", &C::m_fOffsetRotationZ);
    t.Field("RPM Min", &C::m_fRpmMin);
    t.Field("RPM Max", &C::m_fRpmMax);
    t.Field("Inverse Vibration", &C::m_bInverseVibration);
    t.EndCategory();
    t.BeginCategory("Flash");
    t.Field("[Debug] Trigger with Pad [UP/DOWN]", &C::m_bDebugTriggerWithPad);
    t.Field("Dummy Light Name", &C::m_sDummyLightName);
    t.Field("Flash Visible Time", &C::m_fFlashVisibleTime);
    t.Field("Flash Visible Random Percentage", &C::m_uFlashVisibleRandomPercentage);
    t.Field("Flash Min Y Scale", &C::m_fFlashMinYScale);
    t.Field("Flash Max Y Scale", &C::m_fFlashMaxYScale);
    t.Field("Flash Max Occurence", &C::m_uFlashMaxOccurence);
    t.Field("Minimum Vehicle Speed", &C::m_fMinimumVehicleSpeed);
    t.Field("Trigger When Gear Increase", &C::m_bTriggerWhenGearIncrease);
    t.Field("Trigger When Gear Decrease", &C::m_bTriggerWhenGearDecrease);
    t.EndCategory();
}
