/*
 * Records the run through registered elements, plays it back, and moves a ghost's elements along
 * while a new run is being recorded. Recorded elements and ghost elements sit in two lists, and
 * their tracks are reserved from one memory block sized when the level is ready. Playback and
 * recording each keep two clocks, one moved per frame and one per physics step, and hand the time
 * to the elements. m_eState selects the work: STATE_REPLAY drives the recorded list, STATE_RECORD
 * samples that list and also advances the ghost list. Storage has to be released from the elements
 * before the block behind it is cleared or freed.
 */
#include "game/race/QorReplayManager.h"

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/replay/QorReplayableInterface.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSndReplayElement.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

using Brenmor::Game::GameContext;

// Set by Create. Destroy and the destructor clear it only when it still points to the object going
// away, so a second manager's pointer survives the end of the first.
QorReplayManager* QorReplayManager::s_pSingletonInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorReplayManager, "QorReplayManager", Brenmor::Game::BaseObject)

QorReplayManager::QorReplayManager()
{
    // The quotient is cut to a whole number of steps: 2.9 samples every 2 steps, and 0.4 would
    // give 0 without the lower bound of 1.
    const float fSteps = m_fSampleInterval / Brenmor::Physics::PhysicsManager::kStepSeconds;
    // at least one step per sample, so the sampling test never divides by zero
    m_iStepsPerSample = std::max(1, static_cast<int>(fSteps));
}

QorReplayManager::~QorReplayManager()
{
    // elements may outlive the manager (and the pool their tracks point into): leave none
    // holding storage
    ReleaseAllStorage();
    FreeTrackBlock();
    m_RecordedList.clear();
    m_ExtraList.clear();
    m_fGhostLength = 0.f;
    if (QorReplayManager::s_pSingletonInstance == this)
        QorReplayManager::s_pSingletonInstance = nullptr;
}

int QorReplayManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    QorReplayManager::s_pSingletonInstance = this;
    return (m_RecordedList.empty() && m_ExtraList.empty()) ? kOk : kFailure;
}

// Refuses with kFailure while any element is still registered, and then leaves the object and the
// singleton as they were. Elements have to unregister first, or OnLevelUnLoaded has to empty the
// lists.
int QorReplayManager::Destroy()
{
    if (!m_RecordedList.empty() || !m_ExtraList.empty())
        return kFailure;
    const int iResult = BaseObject::Destroy();
    if (iResult == 0 && QorReplayManager::s_pSingletonInstance == this)
        QorReplayManager::s_pSingletonInstance = nullptr;
    return iResult;
}

int QorReplayManager::OnPostManage(GameContext* pContext)
{
    if (pContext && pContext->IsEditMode())
        return kOk;
    if (IsDebugSwitchOn()) {
        DrawDebugOverlay();
        // A non-zero result from the debug keys ends the call here, so playback does not advance
        // in that frame.
        if (const int iResult = HandleDebugKeys(); iResult != 0)
            return iResult;
        ReadDebugReplaySpeed();
    }
    return Replay_PostManage(pContext);
}

int QorReplayManager::OnPostUpdate(GameContext* pContext)
{
    if (pContext && pContext->IsEditMode())
        return kOk;
    return Record_PostUpdate(pContext);
}

int QorReplayManager::OnAfterPhysicsStep(GameContext* pContext)
{
    if (!pContext)
        return kOk;
    // Both halves run whatever the first returns, because the ghost moves in STATE_RECORD too.
    // When both fail, the recording's result is the one reported.
    const int iRecord = Record_AfterPhysicsStep();
    const int iReplay = Replay_AfterPhysicsStep();
    return iRecord != 0 ? iRecord : iReplay;
}

int QorReplayManager::OnLevelReady(GameContext*)
{
    // Clearing comes first: it takes the storage back from the elements and empties the pool, so
    // the reservations that follow start from an unused block.
    ClearRecording();
    AllocateRecordingMemory();
    return kOk;
}

int QorReplayManager::OnLevelUnLoaded(GameContext*)
{
    // The replay is stopped while the lists are still filled, since OnStopReplay reaches the
    // elements through them. The lists are emptied last for the same reason.
    if (IsReplaying())
        StopReplay();
    ClearRecording();
    ReleaseAllStorage();
    FreeTrackBlock();
    m_RecordedList.clear();
    m_ExtraList.clear();
    m_fGhostLength = 0.f;
    return kOk;
}

// An element is held once, in one list: registering it again moves it to the chosen list and
// enables it. No track storage is reserved here; that happens in AllocateRecordingMemory.
void QorReplayManager::RegisterElement(QorReplayableInterface* pElement, bool bExtraList)
{
    if (!pElement)
        return;
    for (std::vector<ElementEntry>* pList : {&m_RecordedList, &m_ExtraList}) {
        std::erase_if(*pList, [pElement](const ElementEntry& entry) { return entry.pElement == pElement; });
    }
    (bExtraList ? m_ExtraList : m_RecordedList).push_back({pElement, true});
}

void QorReplayManager::UnregisterElement(QorReplayableInterface* pElement)
{
    if (!pElement)
        return;
    for (std::vector<ElementEntry>* pList : {&m_RecordedList, &m_ExtraList}) {
        const auto it = std::find_if(pList->begin(), pList->end(),
                                     [pElement](const ElementEntry& entry) { return entry.pElement == pElement; });
        if (it != pList->end()) {
            // The element gives up its storage before its entry goes, as ReleaseAllStorage could
            // no longer reach it afterwards. The search can stop at the first match because
            // RegisterElement leaves no duplicates.
            pElement->ReleaseStorage();
            pList->erase(it);
            return;
        }
    }
}

// ---- Control ----

void QorReplayManager::StartRecord()
{
    // Starts from empty tracks and a zero step counter, so a previous recording is lost at this
    // point.
    ResetRecordClock();
    m_eState = STATE_RECORD;
    ForEachEnabled(m_RecordedList, [](QorReplayableInterface& e) { e.OnStartRecord(); });
}

// m_fRecordedLength and the tracks are kept, which is what StartReplay then plays.
void QorReplayManager::StopRecord()
{
    ForEachEnabled(m_RecordedList, [](QorReplayableInterface& e) { e.OnStopRecord(); });
    m_eState = STATE_IDLE;
}

void QorReplayManager::StartReplay()
{
    SetRaceInReplay(true);
    m_fReplayTime = 0.f;
    m_fReplayPhysicsTime = 0.f;
    m_bReplayEnded = false;
    m_eState = STATE_REPLAY;
    // Holds both replay clocks at 0 until the first physics step has gone by, so playback shows
    // the sample taken at time 0 before it moves on.
    m_bSkipFirstReplayStep = true;
    m_fTimeFactor = 1.f;
    m_fSavedTimeFactor = 1.f;
    ForEachEnabled(m_RecordedList, [](QorReplayableInterface& e) { e.OnStartReplay(); });
}

void QorReplayManager::StopReplay()
{
    SetRaceInReplay(false);
    m_bReplayEnded = true;
    ForEachEnabled(m_RecordedList, [](QorReplayableInterface& e) { e.OnStopReplay(); });
    m_eState = STATE_IDLE;
    // a replay left while paused gives back the factor its pause pushed
    if (m_bPaused) {
        m_bPaused = false;
        QMUGameContext::PopTimeFactor();
    }
    // Replay_PostManage keeps setting the game's time factor to the replay speed, so it has to
    // return to 1 here. This follows the pop, otherwise the factor restored by the pop would
    // remain in force.
    QMUGameContext::SetTimeFactor(1.f);
    RestoreFollowedCarSoundSpeed();
}

void QorReplayManager::RestoreFollowedCarSoundSpeed()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (pCameras && pCameras->GetTargetVehicle())
        QorVehicleSndReplayElement::SetReplaySpeedAudio(1.f);
}

// Leaves m_eState alone: the ghost's clocks advance only in STATE_RECORD, so a recording must be
// running for the ghost to move.
void QorReplayManager::StartGhostPlayback()
{
    m_fGhostTime = 0.f;
    m_fGhostPhysicsTime = 0.f;
    m_bGhostEnded = false;
    m_bGhostSkipFirstStep = true;
    ForEachEnabled(m_ExtraList, [](QorReplayableInterface& e) { e.OnStartReplay(); });
}

// Drops the recording without calling OnStopRecord or OnStopReplay. The memory block and
// m_fGhostLength are kept, so AllocateRecordingMemory can reuse the block and still size the
// ghost's tracks.
void QorReplayManager::ClearRecording()
{
    SetRaceInReplay(false);
    m_eState = STATE_IDLE;
    ResetRecordClock();
    ResetGhostClock();
    ReleaseAllStorage();
    m_TrackMemory.Clear();
}

void QorReplayManager::ResetRecordClock()
{
    m_bReplayEnded = false;
    m_fRecordedLength = 0.f;
    // Any value but -1 asks Record_PostUpdate for a frame sample, so 0 gets the first one taken
    // without waiting for a later physics sample.
    m_iLastSampleStep = 0;
    m_fReplayTime = 0.f;
    m_uStepCounter = 0;
    m_fReplayPhysicsTime = 0.f;
    // This clock counts seconds, while the recorded length and the replay and ghost clocks count
    // milliseconds; hence the factors of 1000 where they meet.
    m_fRecordTime = 0.f;
    ForEachEnabled(m_RecordedList, [](QorReplayableInterface& e) { e.ClearTracks(); });
}

void QorReplayManager::ResetGhostClock()
{
    m_bGhostEnded = false;
    m_fGhostTime = 0.f;
    m_fGhostPhysicsTime = 0.f;
    ForEachEnabled(m_ExtraList, [](QorReplayableInterface& e) { e.ClearTracks(); });
}

void QorReplayManager::SetTimeFactor(float fFactor)
{
    // Only one earlier factor is remembered: going from 1 to 2 and then to 0.5 leaves 2 saved.
    m_fSavedTimeFactor = m_fTimeFactor;
    m_fTimeFactor = fFactor;
}

// Places the elements at the end at once instead of waiting for the next frame or physics step.
// The ended flag is not touched here; the playback methods work it out from the clocks.
void QorReplayManager::SeekReplayToEnd()
{
    m_fReplayTime = m_fRecordedLength;
    m_fReplayPhysicsTime = m_fRecordedLength;
    const float fLength = m_fRecordedLength;
    ForEachEnabled(m_RecordedList, [fLength](QorReplayableInterface& e) {
        e.ReplayFrame(fLength, fLength);
        e.ReplayPhysicsStep(fLength, fLength);
    });
}

void QorReplayManager::SaveCheckpointState()
{
    m_fSavedRecordTime = m_fRecordTime;
    m_uSavedStepCounter = m_uStepCounter;
    // A result of -1 means there is no ghost car to read, and the count saved earlier is then
    // kept.
    if (const int iGhostCheckpoint = ReadGhostCarCheckpoint(); iGhostCheckpoint >= 0)
        m_iSavedGhostCheckpoint = iGhostCheckpoint;
}

void QorReplayManager::RewindToCheckpoint()
{
    m_uStepCounter = m_uSavedStepCounter;
    m_fRecordTime = m_fSavedRecordTime;
    // The frame clock and the step counter rarely agree exactly, so the cut is made at the earlier
    // one. With 12340 ms on the first and 12320 ms on the second, the tracks are cut at 12320 ms,
    // and no sample lies ahead of either restored clock.
    const float fCut = std::min(m_fRecordTime * 1000.f, static_cast<float>(m_uStepCounter) * kPhysicsStepMs);
    ForEachEnabled(m_RecordedList, [fCut](QorReplayableInterface& e) { e.CutAt(fCut); });
    if (m_eState == STATE_RECORD) {
        // The ghost's clocks are derived from the restored record clocks rather than saved
        // themselves. At 12340 ms with a ghost factor of 0.5, the ghost goes back to 6170 ms.
        m_fGhostTime = m_fRecordTime * 1000.f * m_fGhostTimeFactor;
        m_fGhostPhysicsTime = static_cast<float>(m_uStepCounter) * kPhysicsStepMs * m_fGhostTimeFactor;
        RestoreGhostCarCheckpoint(m_iSavedGhostCheckpoint);
    }
}

namespace {
Va2VehicleRaceStats* GhostCarStats()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces && pRaces->m_pGhostCar ? pRaces->m_pGhostCar->m_pRaceStats : nullptr;
}
} // namespace

int QorReplayManager::ReadGhostCarCheckpoint() const
{
    const Va2VehicleRaceStats* pStats = GhostCarStats();
    return pStats ? pStats->m_iNbCheckPointValidated : -1;
}

void QorReplayManager::RestoreGhostCarCheckpoint(int iCheckpoint)
{
    // a count saved in another run, or before the ghost's checkpoints were known, is not put back
    Va2VehicleRaceStats* pStats = GhostCarStats();
    // The count has to be below the number of checkpoints: with 5 of them, 0 to 4 are put back,
    // while -1 and 5 change nothing.
    if (pStats && iCheckpoint >= 0 && iCheckpoint < pStats->m_iCheckPointCount)
        pStats->m_iNbCheckPointValidated = iCheckpoint;
}

// ---- Memory ----

namespace {

// Seconds a ghost's tracks are sized for: its length plus one second. A ghost longer than
// any recording we write comes from elsewhere: it is sized as the longest recording.
float GhostStorageSeconds(float fGhostLengthMs)
{
    // A ghost of 95000 ms gets 96 seconds of storage, and a length of 0 still gives one second.
    const float fLength = std::min(fGhostLengthMs, static_cast<float>(QorReplayManager::MAX_RECORDING_TIME_MS));
    return fLength / 1000.f + 1.f;
}

} // namespace

// Adds up in 64 bits and caps the result, so a huge total cannot wrap round to a small block.
// Negative sizes count as 0. Disabled elements are included, as AllocateRecordingMemory reserves
// for them as well.
uint32_t QorReplayManager::ComputeRequiredMemory()
{
    uint64_t uBytes = 0;
    for (const ElementEntry& entry : m_RecordedList)
        uBytes += static_cast<uint64_t>(
            std::max(0, entry.pElement->GetStorageSize(m_fSampleInterval, kRecordedStorageSeconds)));
    const float fGhostSeconds = GhostStorageSeconds(m_fGhostLength);
    for (const ElementEntry& entry : m_ExtraList)
        uBytes += static_cast<uint64_t>(std::max(0, entry.pElement->GetStorageSize(m_fSampleInterval, fGhostSeconds)));
    return static_cast<uint32_t>(std::min<uint64_t>(uBytes, std::numeric_limits<uint32_t>::max()));
}

// The pool is not emptied here when the block is reused, so the caller clears the recording first,
// as OnLevelReady does.
void QorReplayManager::AllocateRecordingMemory()
{
    const uint32_t uRequired = ComputeRequiredMemory();
    if (uRequired == 0)
        return;
    if (!m_pTrackBlock || m_TrackMemory.GetCapacity() < uRequired) {
        // The old block goes before the new one is requested, so the two never take up memory
        // together.
        FreeTrackBlock();
        m_pTrackBlock.reset(new (std::nothrow) uint8_t[uRequired]);
        if (!m_pTrackBlock) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorReplayManager::AllocateRecordingMemory",
                       "QorReplayManager::AllocateRecordingMemory : Can't allocate %u bytes for the tracks",
                       uRequired);
            return;
        }
        m_TrackMemory.SetBuffer(m_pTrackBlock.get(), uRequired);
    }
    // Durations and interval must match those in ComputeRequiredMemory, because the block was
    // sized from them.
    for (const ElementEntry& entry : m_RecordedList)
        entry.pElement->ReserveStorageForDuration(&m_TrackMemory, m_fSampleInterval, kRecordedStorageSeconds);
    // Without a ghost length the ghost elements get no tracks, although the block has counted one
    // second for each of them.
    if (m_fGhostLength > 0.f) {
        const float fGhostSeconds = GhostStorageSeconds(m_fGhostLength);
        for (const ElementEntry& entry : m_ExtraList)
            entry.pElement->ReserveStorageForDuration(&m_TrackMemory, m_fSampleInterval, fGhostSeconds);
    }
}

void QorReplayManager::ReleaseAllStorage()
{
    for (const std::vector<ElementEntry>* pList : {&m_RecordedList, &m_ExtraList})
        for (const ElementEntry& entry : *pList)
            if (entry.pElement)
                entry.pElement->ReleaseStorage();
}

void QorReplayManager::FreeTrackBlock()
{
    // The pool is cleared while the bytes it was given still exist; only then are they freed.
    m_TrackMemory.ForceClear();
    m_pTrackBlock.reset();
}

// ---- Clocks ----

int QorReplayManager::Record_AfterPhysicsStep()
{
    if (m_eState != STATE_RECORD)
        return kOk;
    // The counter is tested before it is incremented, so the first sample falls at time 0. With 5
    // steps per sample, steps 0, 5 and 10 are recorded.
    if (m_uStepCounter % static_cast<unsigned>(m_iStepsPerSample) == 0) {
        m_fRecordedLength = static_cast<float>(m_uStepCounter) * kPhysicsStepMs;
        if (m_uStepCounter != 0)
            m_iLastSampleStep = static_cast<int>(m_uStepCounter);
        const float fTime = m_fRecordedLength;
        ForEachEnabled(m_RecordedList, [fTime](QorReplayableInterface& e) { e.RecordPhysicsStep(fTime); });
    }
    ++m_uStepCounter;
    return kOk;
}

int QorReplayManager::Record_PostUpdate(GameContext* pContext)
{
    if (m_eState != STATE_RECORD || !pContext)
        return kOk;
    const float fStep = pContext->GetTime();
    // A frame in which no game time passes adds nothing to the clock and takes no sample.
    if (fStep == 0.f)
        return kOk;
    // the record clock starts with the first physics step
    if (m_uStepCounter > 0)
        m_fRecordTime += fStep;
    // Ties frame samples to physics samples: the first update after a physics sample records one
    // frame, and -1 marks it as done. Several physics samples between two updates still give a
    // single frame sample.
    if (m_iLastSampleStep != -1) {
        m_iLastSampleStep = -1;
        const float fTime = m_fRecordTime * 1000.f;
        ForEachEnabled(m_RecordedList, [fTime](QorReplayableInterface& e) { e.RecordFrame(fTime); });
    }
    // A run longer than the tracks hold stops recording there and keeps what it has: its first
    // ten minutes can still be watched, saved and raced against (throwing the whole recording
    // away would lose the run's replay and ghost).
    if (m_fRecordedLength >= static_cast<float>(MAX_RECORDING_TIME_MS)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorReplayManager::Record_PostUpdate",
                   "QorReplayManager::Record_PostUpdate : MAX_RECORDING_TIME_MS (%d) reached - record stopped, "
                   "the first %d ms kept",
                   MAX_RECORDING_TIME_MS, MAX_RECORDING_TIME_MS);
        // Leaving STATE_RECORD also halts the ghost, whose clocks move only in that state.
        StopRecord();
    }
    return kOk;
}

int QorReplayManager::Replay_PostManage(GameContext* pContext)
{
    if (!pContext)
        return kOk;
    // Nothing to do while both the game and the replay stand still. A replay factor other than 0
    // still gets through when game time is 0.
    if (pContext->GetTime() == 0.f && m_fTimeFactor == 0.f)
        return kOk;
    if (m_eState == STATE_REPLAY) {
        if (!m_bSkipFirstReplayStep && !IsGameEnginePaused()) {
            // the unscaled step: the replay clock runs at its own speed, backwards included
            m_fReplayTime += pContext->GetUnmodifiedTime() * 1000.f * m_fTimeFactor;
            // Rewinding stops at the start: from 20 ms, a 16 ms frame at factor -2 would give -12
            // ms and is held at 0.
            m_fReplayTime = std::clamp(m_fReplayTime, 0.f, m_fRecordedLength);
        }
        m_bReplayEnded = m_fReplayTime >= m_fRecordedLength;
        if (m_bReplayEnded) {
            // A replay that reaches its end is held there with factor 0, and the speed it was
            // playing at is kept in m_fSavedTimeFactor.
            m_fSavedTimeFactor = m_fTimeFactor;
            m_fTimeFactor = 0.f;
        }
        m_bReplayAtStart = m_fReplayTime == 0.f;
        const float fTime = m_fReplayTime;
        const float fLength = m_fRecordedLength;
        ForEachEnabled(m_RecordedList, [fTime, fLength](QorReplayableInterface& e) { e.ReplayFrame(fTime, fLength); });
        // effects and animations follow the replay speed, whatever its direction
        QMUGameContext::SetTimeFactor(std::fabs(m_fTimeFactor));
    } else if (m_eState == STATE_RECORD) {
        if (!m_bGhostSkipFirstStep) {
            // The ghost uses the scaled game time, unlike the replay clock above, so it slows down
            // and stops together with the race it accompanies.
            m_fGhostTime += pContext->GetTime() * 1000.f * m_fGhostTimeFactor;
            // std::clamp needs a lower bound no greater than the upper one, hence the max for a
            // negative ghost length.
            m_fGhostTime = std::clamp(m_fGhostTime, 0.f, std::max(m_fGhostLength, 0.f));
        }
        m_bGhostEnded = m_fGhostTime >= m_fGhostLength;
        const float fTime = m_fGhostTime;
        const float fLength = m_fGhostLength;
        ForEachEnabled(m_ExtraList, [fTime, fLength](QorReplayableInterface& e) { e.ReplayFrame(fTime, fLength); });
    }
    return kOk;
}

namespace {

// One physics step of a playback clock: 0 when the result is not above 0, the length when
// it reaches it.
float AdvancePhysicsClock(float fTime, float fFactor, float fLength)
{
    fTime += Brenmor::Physics::PhysicsManager::kStepSeconds * 1000.f * fFactor;
    // Written as a negated test so that a NaN also ends up as 0.
    if (!(fTime > 0.f))
        return 0.f;
    return fTime >= fLength ? fLength : fTime;
}

} // namespace

int QorReplayManager::Replay_AfterPhysicsStep()
{
    if (m_eState == STATE_REPLAY) {
        // The skipped step still shows the elements at time 0. Clearing the flag here is also what
        // lets Replay_PostManage start its frame clock.
        if (m_bSkipFirstReplayStep)
            m_bSkipFirstReplayStep = false;
        else
            // the game runs |factor| times as fast during a replay, so its physics steps already
            // come |factor| times as often: each one moves the clock one step in the play direction
            m_fReplayPhysicsTime = AdvancePhysicsClock(
                m_fReplayPhysicsTime, m_fTimeFactor > 0.f ? 1.f : (m_fTimeFactor < 0.f ? -1.f : 0.f), m_fRecordedLength);
        // Replay_PostManage writes these two flags from the frame clock, so they reflect whichever
        // clock ran last.
        m_bReplayEnded = m_fReplayPhysicsTime >= m_fRecordedLength;
        m_bReplayAtStart = m_fReplayPhysicsTime == 0.f;
        const float fTime = m_fReplayPhysicsTime;
        const float fLength = m_fRecordedLength;
        ForEachEnabled(m_RecordedList,
                       [fTime, fLength](QorReplayableInterface& e) { e.ReplayPhysicsStep(fTime, fLength); });
    } else if (m_eState == STATE_RECORD) {
        if (m_bGhostSkipFirstStep)
            m_bGhostSkipFirstStep = false;
        else
            m_fGhostPhysicsTime = AdvancePhysicsClock(m_fGhostPhysicsTime, m_fGhostTimeFactor, m_fGhostLength);
        m_bGhostEnded = m_fGhostPhysicsTime >= m_fGhostLength;
        const float fTime = m_fGhostPhysicsTime;
        const float fLength = m_fGhostLength;
        ForEachEnabled(m_ExtraList, [fTime, fLength](QorReplayableInterface& e) { e.ReplayPhysicsStep(fTime, fLength); });
    }
    return kOk;
}

// ---- Links to the race ----

QorRace* QorReplayManager::FindCurrentRace()
{
    // When a race manager exists its answer is final, even if it is null. The cast is used only
    // without one, and gives null if the current race is not a QorRace.
    if (const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
        return pRaceManager->GetCurrentRace();
    return dynamic_cast<QorRace*>(Va2Race::GetCurrent());
}

void QorReplayManager::SetRaceInReplay(bool bInReplay)
{
    if (QorRace* pRace = FindCurrentRace())
        pRace->SetInReplay(bInReplay);
}

// The game engine object has no pause state of its own: the developer pause key is the
// one that holds the replay clock.
bool QorReplayManager::IsGameEnginePaused() const { return m_bPaused; }
