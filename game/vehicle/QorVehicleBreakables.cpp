/*
 * Records which element each breakable part of a car shows and where its loose body is, then plays
 * that back onto the same parts. Post-initialisation registers the element and sizes the tracks,
 * the engine start clears them for a new run, and each physics step then either records or
 * replays. Nothing in a record names its part: recording and replay both walk m_parts and match by
 * position, so the two walks must take and skip parts by the same tests. Parts with a Physic
 * element advance the track index k, and the others share the state list on track 0.
 */
#include "game/vehicle/QorVehicleBreakables.h"

#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicActor.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleBreakables, "QorVehicleBreakables", Va2VehicleBreakables)

QorVehicleBreakables::QorVehicleBreakables(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Va2VehicleBreakables(owner, desc)
{
}

QorVehicleBreakables::~QorVehicleBreakables() = default;

void QorVehicleBreakables::RegisterMembers()
{
    Core::MemberTable<QorVehicleBreakables> t; // an empty table of its own
}

int QorVehicleBreakables::PostObjectInit(GameServices::CreationDesc& desc)
{
    // A non-zero result is handed back at once, so the element registers only after the base has
    // initialised.
    if (const int iResult = Va2VehicleBreakables::PostObjectInit(desc))
        return iResult;
    return Start();
}

int QorVehicleBreakables::Start(Game::GameContext& context)
{
    if (const int iResult = Va2VehicleBreakables::Start(context))
        return iResult;
    // The same tracks serve again for a new run, so the pending rings are emptied too; otherwise
    // samples of the previous run could be written as the lead-up to a breakage in this one.
    ClearTracks();
    const int iTracks = static_cast<int>(m_Tracks.size());
    CountParts();
    ResetPending(iTracks);
    return 0;
}

int QorVehicleBreakables::Manage(Game::GameContext& context)
{
    // The base's breakable handling does not run in edit mode or while this context flag is set.
    if (context.IsEditMode() || context.HasFlag(Game::GC_FLAG_5))
        return 0;
    return Va2VehicleBreakables::Manage(context);
}

int QorVehicleBreakables::Start()
{
    // Returning before SetTrackCount makes no tracks here, and recording, replay and reservation
    // all return early when there are none.
    if (Game::g_pGameEngine && Game::g_pGameEngine->GetLevelName() == kUnrecordedLevel)
        return 0; // the rally school keeps no replay of the parts
    const GameServices::Actor* pActor = GetOwner();
    if (const int iResult = Register("QorVehicleBreakables", pActor ? static_cast<int32_t>(pActor->GetUID()) : 0,
                                     false))
        return iResult;
    const int iTransformTracks = CountParts();
    // Track 0 is the state track, hence the extra one: five parts of which two have a Physic
    // element give 3 tracks and 9 pending entries.
    SetTrackCount(1 + iTransformTracks);
    ResetPending(1 + iTransformTracks);
    m_LastStateRecord = QorVehicleBreakablesReplayable();
    m_bActive = true;
    return 0;
}

int QorVehicleBreakables::CountParts()
{
    int iTransformTracks = 0;
    // Zeroed first because the parts are counted again at each start.
    m_iNbStateParts = 0;
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        if (FindPhysicState(*pPart))
            ++iTransformTracks;
        else
            ++m_iNbStateParts;
    }
    return iTransformTracks;
}

void QorVehicleBreakables::ResetPending(int iTracks)
{
    // Every track gets a ring, the state track included, so that uTrack indexes the arrays
    // directly; the first three entries stay unused. A negative count is taken as zero.
    m_aPendingTransforms.assign(static_cast<size_t>(std::max(iTracks, 0)) * kPendingPerTrack, PendingTransform());
    m_aRingPositions.assign(static_cast<size_t>(std::max(iTracks, 0)), 0);
}

BreakableState* QorVehicleBreakables::FindPhysicState(BreakableData& part)
{
    for (BreakableState& state : part.states)
        if (state.eType == BreakableType::Physic)
            return &state;
    return nullptr;
}

bool QorVehicleBreakables::IsSkipped() const
{
    const GameServices::Actor* pActor = GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

// The part must have a current state, as it is dereferenced unchecked. The pose comes from the
// Physic element's body even while another element is shown, whereas the type and joint flags come
// from the current one. Bit i stands for anchor i: joints 0 and 2 broken give 1 + 4 = 5.
QorVehicleBreakablesReplayable QorVehicleBreakables::MakeTransformSample(const BreakableData& part,
                                                                         BreakableState& physic)
{
    Math::Matrix34 world;
    if (Physics::PhysicActor* pBody = physic.LiveBody())
        world = pBody->GetGlobalPose();
    const BreakableState& current = *part.pCurrentState;
    uint8_t uJointFlags = 0;
    for (int i = 0; i < kBreakableMaxAnchors; ++i)
        if (const Physics::Joint* pJoint = current.LiveJoint(i); pJoint && pJoint->IsBroken())
            uJointFlags = static_cast<uint8_t>(uJointFlags | (1u << i));
    return QorVehicleBreakablesReplayable::MakeTransform(world.translation,
                                                         Math::PackQuaternion16(Math::QuaternionRotationMatrix(world)),
                                                         static_cast<uint8_t>(current.eType), uJointFlags);
}

void QorVehicleBreakables::RecordPhysicsStep(float fTimeMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    QorVehicleBreakablesReplayable stateList = QorVehicleBreakablesReplayable::MakeStateList();
    size_t k = 1;
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        BreakableData& part = *pPart;
        BreakableState* pPhysic = FindPhysicState(part);
        if (!part.pCurrentState) {
            k += pPhysic ? 1 : 0; // the part keeps its track
            continue;
        }
        if (!pPhysic) {
            // Only parts with a current state add a byte, and replay makes the same test before it
            // reads one; if the two differed, every later part would take its neighbour's state.
            stateList.AddState(static_cast<uint8_t>(part.pCurrentState->eType));
            continue;
        }
        const size_t uTrack = k++;
        if (uTrack >= m_Tracks.size() || uTrack >= m_aRingPositions.size())
            continue; // parts read after the tracks were made
        Track& track = m_Tracks[uTrack];
        const QorVehicleBreakablesReplayable sample = MakeTransformSample(part, *pPhysic);
        // The sample at time zero is written whatever the part shows, which gives the track its
        // starting point and makes the single-point test below work.
        if (fTimeMs == 0.f) {
            track.AddPoint(sample, fTimeMs);
            continue;
        }
        PendingTransform* pRing = &m_aPendingTransforms[uTrack * kPendingPerTrack];
        int32_t& iRing = m_aRingPositions[uTrack];
        if (part.pCurrentState->eType != BreakableType::Clean) {
            // One point means that only the starting sample was written, so the lead-up goes in at
            // the first departure from Clean and is not repeated once the track has grown.
            if (track.GetNbPoints() == 1) {
                // the lead-up to the change, oldest first so that times never go back
                for (int j = 0; j < kPendingPerTrack; ++j) {
                    // iRing is the next entry to overwrite, hence the oldest of a full ring: with
                    // iRing 1 the entries are read 1, 2, 0. Entries never filled have time 0 and
                    // are passed over.
                    const PendingTransform& pending = pRing[(iRing + j) % kPendingPerTrack];
                    if (pending.fTimeMs > 0.f)
                        track.AddPoint(pending.record, pending.fTimeMs);
                }
            }
            const Physics::PhysicActor* pBody = pPhysic->LiveBody();
            const bool bResting =
                pBody && (pBody->GetLinearVelocity() == Math::Vector3() || pBody->GetAngularVelocity() == Math::Vector3());
            if (!bResting)
                track.AddPoint(sample, fTimeMs);
        } else {
            pRing[iRing] = {fTimeMs, sample};
            iRing = (iRing + 1) % kPendingPerTrack;
        }
    }
    // Time zero forces a list even when it equals the last record, which may be left from an
    // earlier run.
    if (fTimeMs == 0.f || stateList != m_LastStateRecord) {
        m_Tracks[0].AddPoint(stateList, fTimeMs);
        m_LastStateRecord = stateList;
    }
}

bool QorVehicleBreakables::ShowRecordedState(BreakableData& part, uint8_t uType)
{
    for (BreakableState& state : part.states) {
        if (static_cast<int>(state.eType) != uType)
            continue;
        // An element already shown is not switched again, so replaying the same state step after
        // step toggles nothing. The old element is turned off before the new one is turned on.
        if (&state != part.pCurrentState && part.bEnabled) {
            if (part.pCurrentState)
                SetStateActive(*part.pCurrentState, false, false);
            part.pCurrentState = &state;
            SetStateActive(state, true, false);
        }
        return true;
    }
    return false; // a recorded state the part does not have leaves it as it is
}

void QorVehicleBreakables::ReplayPhysicsStep(float fTimeMs, float fLengthMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    QorVehicleBreakablesReplayable stateList;
    m_Tracks[0].GetPointAt(fLengthMs, fTimeMs, &stateList);
    // the bytes are read in part order whatever the record's kind; a damaged count cannot
    // reach past the list
    uint32_t uNextState = 0;
    size_t k = 1;
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        BreakableData& part = *pPart;
        // With parts A and C lacking a Physic element and B having one, A reads byte 0, C reads
        // byte 1 and B reads track 1.
        if (!FindPhysicState(part)) {
            // a part without a current state (a disabled one) was given no value on record
            if (part.pCurrentState && uNextState < QorVehicleBreakablesReplayable::kMaxStates)
                ShowRecordedState(part, stateList.m_StateList.m_aStates[uNextState++]);
            continue;
        }
        const size_t uTrack = k++;
        if (uTrack >= m_Tracks.size())
            continue;
        Track& track = m_Tracks[uTrack];
        QorVehicleBreakablesReplayable recorded;
        track.GetPointAt(fLengthMs, fTimeMs, &recorded);
        // A state list holds no transform to apply, so the part is left alone.
        if (recorded.IsStateList() || !ShowRecordedState(part, recorded.m_Transform.m_uState))
            continue;
        // Taken after ShowRecordedState, which may have changed the current state.
        BreakableState& current = *part.pCurrentState;
        if (current.eType == BreakableType::Physic || current.eType == BreakableType::Break) {
            const int n = static_cast<int>(current.anchorNodes.size());
            // A part's life is shared among its anchors unless it is arcade or has none: a life of
            // 100 over 4 anchors gives 25 per joint, otherwise each gets the full 100.
            const float fJointLife = (part.bArcade || n == 0) ? current.fMaxLife : current.fMaxLife / float(n);
            for (int j = 0; j < kBreakableMaxAnchors; ++j) {
                if (recorded.m_Transform.m_uJointFlags & (1u << j)) {
                    current.afJointLives[j] = -1.f;
                    // The recorded flag stays set on later steps, so only a joint still live is
                    // broken, and its pointer is then cleared.
                    if (current.LiveJoint(j)) {
                        current.BreakJoint(j); // as a joint whose life ran out
                        current.apJoints[j] = nullptr;
                    }
                } else {
                    current.afJointLives[j] = fJointLife;
                }
            }
        }
        if (Physics::PhysicActor* pBody = current.LiveBody()) {
            QorVehicleBreakablesReplayable placed;
            // The element and joint flags came from GetPointAt; the pose is read separately
            // through Sample and set on the body of the element now shown.
            track.Sample(fLengthMs, fTimeMs, &placed);
            if (!placed.IsStateList()) {
                Math::Quaternion q;
                q = placed.m_Transform.m_Rotation;
                pBody->SetGlobalPose(q, placed.m_Transform.m_vPosition);
            }
        }
    }
}

// Track 0 gets room for three points per state part, so 4 such parts reserve 12; the transform
// tracks are sized by the duration instead.
void QorVehicleBreakables::ReserveStorageForDuration(Memory::LinearAllocator* pPool, float fPeriodSeconds,
                                                     float fDurationSeconds)
{
    if (m_Tracks.empty())
        return;
    // a car whose parts all come off keeps no state storage: its state lists are dropped
    if (m_iNbStateParts > 0)
        m_Tracks[0].Reserve(pPool, 3 * m_iNbStateParts);
    const int iPoints = PointsForDuration(fPeriodSeconds, fDurationSeconds);
    for (size_t k = 1; k < m_Tracks.size(); ++k)
        m_Tracks[k].Reserve(pPool, iPoints);
}

int QorVehicleBreakables::GetStorageSize(float fPeriodSeconds, float fDurationSeconds)
{
    // The sum is made in 64 bits and capped at INT32_MAX, so a long duration cannot overflow the
    // int result. With 4 state parts, 6 transform tracks and 100 points it is (12 + 600) times
    // kBytesPerPoint.
    const int64_t iPoints = PointsForDuration(fPeriodSeconds, fDurationSeconds);
    const int64_t iBytes = int64_t(m_iNbStateParts) * 3 * kBytesPerPoint +
                           int64_t(TransformTrackCount()) * iPoints * kBytesPerPoint;
    return iBytes >= INT32_MAX ? INT32_MAX : static_cast<int>(iBytes);
}
