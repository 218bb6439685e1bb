#include "game/vehicle/fx/QorSkidMarks.h"

#include <cmath>

#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/object/Actor.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorSkidMarks, "QorSkidMarks", Va2SkidMarks)

QorSkidMarks::QorSkidMarks(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2SkidMarks(owner, desc) {}

int QorSkidMarks::Start(Game::GameContext& context)
{
    if (int iStatus = Va2SkidMarks::Start(context))
        return iStatus;
    const GameServices::Actor* pActor = GetOwner();
    if (!pActor || !pActor->GetParent())
        return 0x10000;
    m_pCar = GameServices::GetComponent<QorVehicle>(pActor->GetParent());
    if (!m_pCar)
        return 0x10000;
    if (m_pWheel) {
        const int32_t iRear = m_pWheel->m_iRearAxle, iRight = m_pWheel->m_iRightSide;
        if ((iRear == 0 || iRear == 1) && (iRight == 0 || iRight == 1))
            m_iWheelIndex = iRear * 2 + iRight;
    }
    // the ghost's wheels lay marks but are never recorded: a replay holds the player's alone
    if (!m_pCar->m_bGhost) {
        if (int iStatus = Start())
            return iStatus;
    }
    return 0;
}

int QorSkidMarks::Stop(Game::GameContext& context)
{
    Va2SkidMarks::Stop(context);
    if (m_pCar && !m_pCar->m_bGhost)
        return Element::Stop();
    return 0;
}

int QorSkidMarks::Start()
{
    const GameServices::Actor* pActor = GetOwner();
    if (int iStatus = Register(kElementName, pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false))
        return iStatus;
    ClearTracks();
    SetTrackCount(1);
    return Element::Start();
}

bool QorSkidMarks::IsReplaying() const
{
    const QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance;
    return pManager && pManager->IsReplaying();
}

bool QorSkidMarks::IsSkipped() const
{
    const GameServices::Actor* pActor = GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0 || m_Tracks.empty();
}

void QorSkidMarks::UpdateWheelData()
{
    if (!IsReplaying())
        Va2SkidMarks::UpdateWheelData();
}

void QorSkidMarks::OnVehicleEvent(const Va2VehicleEvent& event, void* pData)
{
    if (!IsReplaying())
        Va2SkidMarks::OnVehicleEvent(event, pData);
}

QorSkidMarksReplayable QorSkidMarks::MakeSample() const
{
    return QorSkidMarksReplayable::Make(m_fForwardSpeed, m_fDriveInput, m_fAverageLateralSlip, m_fLateralSlip,
                                        m_fLongitudinalSlip, m_vContactNormal, m_vContactPoint);
}

void QorSkidMarks::ApplySample(const QorSkidMarksReplayable& r)
{
    m_fForwardSpeed = r.ForwardSpeed();
    m_fDriveInput = r.DriveInput();
    m_fAverageLateralSlip = r.AverageLateralSlip();
    m_fLateralSlip = r.LateralSlip();
    m_fLongitudinalSlip = r.LongitudinalSlip();
    m_vContactNormal = r.Normal().Normalized();
    m_vContactPoint = r.Point();
}

void QorSkidMarks::RecordFrame(float fTimeMs)
{
    if (IsSkipped())
        return;
    m_Tracks[0].AddPoint(MakeSample(), fTimeMs);
}

void QorSkidMarks::ReplayFrame(float fTimeMs, float fLengthMs)
{
    if (IsSkipped())
        return;
    QorSkidMarksReplayable r;
    m_Tracks[0].Sample(fLengthMs, fTimeMs, &r);
    ApplySample(r);
    // The pedal is on, off or braking, never in between: blended between a braking sample and
    // a released one it would read as braking for the whole gap, and every press of the run
    // would lay a longer, stronger braking mark in the replay. The nearer sample's pedal is
    // taken, so a press starts and ends within half a sample of where it did.
    m_fDriveInput = std::round(m_fDriveInput);
}
