// The surface effects as a recorded element: the inputs of the rules are recorded every frame
// and put back during a replay, so that the rules raise the same effects at the same places.
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/object/Actor.h"

using namespace Brenmor;

namespace {

constexpr uint32_t kActorFlagNotReplayed = 0x10;

} // namespace

bool QorVehicleSurfaceFx::IsReplaySkipped() const
{
    const GameServices::Actor* pActor = GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

int QorVehicleSurfaceFx::Start()
{
    const GameServices::Actor* pActor = GetOwner();
    // the ghost car's effects are not recorded: a replay holds one block of them, the player's
    const QorVehicle* pCar = GameServices::GetComponent<QorVehicle>(pActor);
    if (pCar && pCar->m_bGhost)
        return 0;
    if (const int iStatus = Register("QorVehicleSurfaceFx", pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false))
        return iStatus;
    ClearTracks();
    SetTrackCount(1);
    return QorReplayableElement::Start();
}

void QorVehicleSurfaceFx::RecordFrame(float fTimeMs)
{
    if (IsReplaySkipped() || m_Tracks.empty())
        return;
    m_Tracks[0].AddPoint(QorVehicleSurfaceFxReplayable::Make(*this), fTimeMs);
}

void QorVehicleSurfaceFx::ReplayFrame(float fTimeMs, float fLengthMs)
{
    if (IsReplaySkipped() || m_Tracks.empty())
        return;
    if (fLengthMs > 0.f && fTimeMs >= fLengthMs) {
        StopAllEmitters(); // the water, engine and collision slots play out
        return;
    }
    Track& track = m_Tracks[0];
    QorVehicleSurfaceFxReplayable blended;
    track.Sample(fLengthMs, fTimeMs, &blended);
    blended.ApplyValuesTo(*this);
    // the flags step at the recorded points: the point at or before the time
    QorVehicleSurfaceFxReplayable point;
    track.GetPointAt(fLengthMs, fTimeMs, &point); // the point at or before the time
    point.ApplyFlagsTo(*this);
}
