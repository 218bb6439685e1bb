/*
 * Records the HUD's speed, engine speed and gear into one track and writes them back into the HUD
 * on replay. Start has to create that track first; where it does not, recording and replaying do
 * nothing. Both also skip a HUD whose owner is missing or flagged.
 */
#include "game/hud/QorHUDReplayableElement.h"

#include "game/hud/QorHUD.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"

#include <algorithm>

using namespace Brenmor;

int QorHUDReplayableElement::Start()
{
    if (Game::g_pGameEngine && Game::g_pGameEngine->GetLevelName() == kUnrecordedLevel)
        return 0;
    const GameServices::Actor* pActor = m_hud.GetOwner();
    // A HUD without an owner registers with id 0, yet IsSkipped still keeps it from being
    // recorded.
    if (const int iStatus = Register("QorHUD", pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false))
        return iStatus;
    SetTrackCount(1);
    return QorReplayableElement::Start();
}

bool QorHUDReplayableElement::IsSkipped() const
{
    const GameServices::Actor* pActor = m_hud.GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

QorHUDReplayable QorHUDReplayableElement::MakeSample() const
{
    return QorHUDReplayable::Make(m_hud.m_fSpeed, m_hud.m_fEngineSpeed, m_hud.m_iGear);
}

void QorHUDReplayableElement::RecordFrame(float fTimeMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    m_Tracks[0].AddPoint(MakeSample(), fTimeMs);
}

void QorHUDReplayableElement::ReplayFrame(float fTimeMs, float fLengthMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    Track& track = m_Tracks[0];
    // the gear steps at the recorded points; blending it would show gears never engaged
    QorHUDReplayable point;
    track.GetPointAt(fLengthMs, fTimeMs, &point); // the point at or before the time
    QorHUDReplayable blended;
    track.Sample(fLengthMs, fTimeMs, &blended);
    m_hud.m_iGear = point.m_uGear;
    m_hud.m_fSpeed = blended.Speed();
    // The sample operators can yield a negative engine speed, so the blend is held at 0 before the
    // HUD gets it.
    m_hud.m_fEngineSpeed = std::max(blended.EngineSpeed(), 0.f);
}
