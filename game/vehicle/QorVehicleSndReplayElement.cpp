/*
 * Records a car's audio values into one track and, during a replay, writes them back into the
 * sound feed. MakeSample turns the feed and the car's gear into a sample for RecordFrame;
 * ReplayFrame goes the other way through RestoreState, then sets the vehicle bus and playback rate
 * from the replay manager's speed. Start has to run first, because recording and restoring do
 * nothing without the track it makes.
 */
#include "game/vehicle/QorVehicleSndReplayElement.h"

#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/object/Actor.h"

#include <cmath>

using namespace Brenmor;

int QorVehicleSndReplayElement::Start()
{
    const GameServices::Actor* pActor = m_sound.GetOwner();
    // the ghost car's sound is never recorded: a replay holds one block of it, the player's
    const QorVehicle* pCar = GameServices::GetComponent<QorVehicle>(pActor);
    if (pCar && pCar->m_bGhost)
        return 0;
    if (const int iStatus = Register("QorVehicleSnd", pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false))
        return iStatus;
    SetTrackCount(1);
    m_iLastReplayedGear = -1;
    return QorReplayableElement::Start();
}

bool QorVehicleSndReplayElement::IsSkipped() const
{
    const GameServices::Actor* pActor = m_sound.GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

QorVehicleSndReplayable QorVehicleSndReplayElement::MakeSample() const
{
    const QorVehicle* pCar = GameServices::GetComponent<QorVehicle>(m_sound.GetOwner());
    return QorVehicleSndReplayable::Make(m_sound.m_values, pCar ? pCar->GetCurrentGear() : 1);
}

void QorVehicleSndReplayElement::RecordFrame(float fTimeMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    m_Tracks[0].AddPoint(MakeSample(), fTimeMs);
}

void QorVehicleSndReplayElement::RestoreState(float fTimeMs, float fLengthMs)
{
    if (m_Tracks.empty())
        return;
    Track& track = m_Tracks[0];
    Va2VehicleSoundValues& values = m_sound.m_values;
    QorVehicleSndReplayable blended;
    track.Sample(fLengthMs, fTimeMs, &blended);
    blended.ApplyTo(values);
    m_sound.SanitiseSoundValues();
    // hits and gear step at the recorded points: a blend would count hits never made
    QorVehicleSndReplayable point;
    track.GetPointAt(fLengthMs, fTimeMs, &point); // the point at or before the time
    values.iSuspensionHits = point.m_iSuspensionHits;
    values.bGearUp = values.bGearDown = false;
    const int32_t iGear = point.m_uGear;
    // the first replayed frame takes its gear without a shift sound
    if (m_iLastReplayedGear >= 0 && iGear != m_iLastReplayedGear) {
        values.bGearUp = iGear > m_iLastReplayedGear;
        values.bGearDown = iGear < m_iLastReplayedGear;
    }
    // Stored after the comparison, and on the first frame too: gears 3, 3, 4 raise bGearUp only on
    // the third frame, and running back from 4 to 3 raises bGearDown.
    m_iLastReplayedGear = iGear;
}

void QorVehicleSndReplayElement::ReplayFrame(float fTimeMs, float fLengthMs)
{
    if (!IsSkipped())
        RestoreState(fTimeMs, fLengthMs);
    // Runs even for a skipped actor, since the bus and the playback rate are audio driver settings
    // and not this car's values.
    if (const QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance)
        ApplyReplaySpeed(pManager->GetTimeFactor(), pManager->GetSavedTimeFactor());
}

// The sign is dropped, so a backward replay sounds like a forward one. In slow motion 0.5 becomes
// 0.5 * 0.5 + 0.5 = 0.75, and the rate approaches 0.5 without falling below it.
float QorVehicleSndReplayElement::PlaybackRateForSpeed(float s)
{
    float d = std::fabs(s);
    if (d > 1.f)
        d = d * 0.5f * 0.5f + 1.f;
    else if (d < 1.f)
        d = d * 0.5f + 0.5f;
    return d;
}

void QorVehicleSndReplayElement::ApplyReplaySpeed(float s, float e)
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (e == 0.f && s != 0.f) {
        // leaving a pause: the bus comes back at the player's volume, the rate as it was
        if (pDriver) {
            pDriver->SetBusVolume(kBusName, QorVehicleSnd::GetProfileVehicleVolume());
            pDriver->SetPaused(false);
        }
        return;
    }
    // Entering a pause only mutes the bus; the playback rate is left alone, which is why the
    // resume branch above has no rate to restore.
    if (e != 0.f && s == 0.f) {
        if (pDriver)
            pDriver->SetBusVolume(kBusName, 0.f);
        return;
    }
    SetReplaySpeedAudio(PlaybackRateForSpeed(s));
}

void QorVehicleSndReplayElement::SetReplaySpeedAudio(float d)
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pDriver || !pRaces || !pRaces->GetCurrentRace())
        return;
    const float v = QorVehicleSnd::GetProfileVehicleVolume();
    // With a profile volume of 0.8, rate 0.75 plays at 0.4 and rate 2 also at 0.4, while rate 1
    // keeps 0.8.
    const float fVolume = d < 1.f ? v * 0.5f : v / d;
    pDriver->SetPlaybackRate(kVehiclePlaybackGroup, d);
    pDriver->SetBusVolume(kBusName, fVolume);
}
