/*
 * Records a wheel's placement and spin as one sample per physics step in a single track, and on
 * replay hands the sampled placement back to the wheel. Start has to set up that track first,
 * because both step methods return at once without one.
 */
#include "game/vehicle/QorPhysicWheelReplayElement.h"

#include "game/vehicle/QorPhysicWheel.h"
#include "platform/object/Actor.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

int QorPhysicWheelReplayElement::Start()
{
    const Brenmor::GameServices::Actor* pActor = m_wheel.GetOwner();
    Register("QorPhysicWheel", pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false);
    SetTrackCount(1);
    return QorReplayableElement::Start();
}

int QorPhysicWheelReplayElement::GetPriority()
{
    // Wheels 0 to 3 get priorities 7 to 10; a wheel whose index is still -1 gets 6.
    return 7 + m_wheel.m_iWheelIndex;
}

bool QorPhysicWheelReplayElement::IsSkipped() const
{
    const Brenmor::GameServices::Actor* pActor = m_wheel.GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

QorPhysicWheelReplayable QorPhysicWheelReplayElement::MakeSample() const
{
    float fSpinSpeed = 0.f;
    const int32_t i = m_wheel.m_iWheelIndex;
    // The range test comes before the unsigned cast, which would turn -1 into a huge index.
    // Without a drive train the spin stays 0 and the placement is still recorded.
    if (i >= 0 && i < VA2VehicleSDK::kWheelCount && m_wheel.m_pVehicleSDK && m_wheel.m_pVehicleSDK->m_pVehicle)
        fSpinSpeed = m_wheel.m_pVehicleSDK->m_pVehicle->mWheelsDynData.getWheelRotationSpeed(static_cast<uint32_t>(i));
    return QorPhysicWheelReplayable::Make(m_wheel.m_vLastOffset, m_wheel.m_vLastRotation, fSpinSpeed);
}

void QorPhysicWheelReplayElement::RecordPhysicsStep(float fTimeMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    m_Tracks[0].AddPoint(MakeSample(), fTimeMs);
}

void QorPhysicWheelReplayElement::ReplayPhysicsStep(float fTimeMs, float fLengthMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    QorPhysicWheelReplayable r;
    m_Tracks[0].Sample(fLengthMs, fTimeMs, &r);
    m_wheel.ShowPlacement(r.Offset(), r.Rotation());
}
