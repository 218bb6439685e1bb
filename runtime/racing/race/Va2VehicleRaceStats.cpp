/*
 * Keeps one car's race progress and reports it to the vehicle's listeners. Line and checkpoint
 * crossings drive the counters: checkpoints must be validated in order, a full set lets the next
 * line crossing count a lap, and the last counted lap finishes the car. Manage separately
 * refreshes distance, direction and speed from the car's projection on the racing line and its
 * rigid body. Lap times and splits are measured from m_iLapStart, which moves forward at each
 * recorded lap. Once m_bFinished is set, further crossings of a start or end line no longer change
 * the result.
 */
#include "runtime/racing/race/Va2VehicleRaceStats.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleRaceStats, "Va2VehicleRaceStats", GameServices::Component)

namespace {

bool IsLapIndex(int i) { return i >= 0 && i < Va2VehicleRaceStats::kMaxLaps; }
bool IsCheckPointIndex(int i) { return i >= 0 && i < Va2VehicleRaceStats::kMaxCheckPoints; }

} // namespace

Va2VehicleRaceStats::Va2VehicleRaceStats(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    // Matches the cap in AppendLapTime, so appending there never reallocates.
    m_viLapTimes.reserve(kMaxLaps);
}

Va2VehicleRaceStats::~Va2VehicleRaceStats() = default;

void Va2VehicleRaceStats::RegisterMembers()
{
    Core::MemberTable<Va2VehicleRaceStats> t;
}

int Va2VehicleRaceStats::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    m_pVehicle = GameServices::GetComponent<Va2Vehicle>(GetOwner());
    if (!m_pVehicle) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: race statistics need a Va2Vehicle on the same actor",
                GetOwner() ? GetOwner()->GetName().c_str() : "?");
        return kStatusFailed;
    }
    // Registered last: a car without a Va2Vehicle fails above and gets no Manage callback from
    // here.
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int Va2VehicleRaceStats::Start(Game::GameContext& context)
{
    if (!context.IsComponentSkip())
        Reset();
    return 0;
}

int Va2VehicleRaceStats::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    // Without a racing line the last distance is kept, not cleared.
    if (const Va2MultiPath* pMultiPath = FindRaceMultiPath())
        m_fDistanceLeftInLap = pMultiPath->GetDistanceToStart(m_projection);
    if (m_projection.IsValid())
        UpdateWrongWay();
    const auto* pBody = GameServices::GetComponent<GameServices::RigidBody>(GetOwner());
    m_fSpeed = pBody ? pBody->GetLinearVelocity().Length() : 0.f;
    m_fTopSpeed = std::max(m_fTopSpeed, m_fSpeed);
    return 0;
}

// The race's own totals, m_iLapCount and m_iCheckPointCount, are kept. A running time of -1 also
// stops crossings from recording lap times until it becomes 0 or more, or the car finishes.
void Va2VehicleRaceStats::Reset()
{
    m_projection.SetInvalid();
    m_iRunningTime = -1;
    m_iLastLapIndex = -1;
    m_iRank = 0;
    m_bWrongWay = false;
    m_iCurrentLap = 0;
    m_iLapsCounted = 0;
    m_iLapStart = 0;
    m_iNbCheckPointValidated = 0;
    m_bFinished = false;
    m_bAbandoned = false;
    std::fill(std::begin(m_aiLapTimes), std::end(m_aiLapTimes), 0);
    std::fill(std::begin(m_aLapRecords), std::end(m_aLapRecords), LapRecord());
    std::fill(std::begin(m_aiCheckPointSplits), std::end(m_aiCheckPointSplits), 0);
    m_viLapTimes.clear();
    m_fSpeed = 0.f;
    m_fTopSpeed = 0.f;
    m_iPenalty = 0;
}

void Va2VehicleRaceStats::UpdateWrongWay()
{
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner)
        return;
    // The car drives along its local -Y axis.
    const Math::Vector3 forward = -pOwner->GetWorldTransform().yAxis;
    // The cosine of the angle between course and car, as long as both vectors have unit length.
    // Rounding can take it just below -1, where acos gives NaN and the comparison would call a
    // fully reversed car right. The upper end needs no clamp, as acos is not reached from 0 up.
    // For example, -0.5 is 2.09 rad: wrong way at the default 1.57, but not at 3/4 pi (2.36).
    float d = m_projection.m_vDirection.Dot(forward);
    if (d <= -1.f)
        d = -1.f;
    if (d >= 0.f)
        m_bWrongWay = false;
    else
        m_bWrongWay = std::acos(d) > m_fReverseAngle;
}

void Va2VehicleRaceStats::CrossCheckPoint(int iPortalId, int iRaceTime)
{
    const int v = m_iNbCheckPointValidated;
    // Portal ids count from 0, so the number already validated is also the id expected next.
    if (iPortalId != v) {
        QMU_LOG(Core::LOG_INFO, 2, "Va2VehicleRaceStats::CrossCheckPoint :  _Cross = %d / m_iNbCheckPointValidated = %d",
                iPortalId, v);
        return;
    }
    const int iSplit = iRaceTime - m_iLapStart;
    // On a circuit m_iCurrentLap starts at 1 with the first counted crossing; before that the
    // index is -1 and IsLapIndex rejects it. Without a lap count slot 0 is used.
    const int iLap = m_iLapCount != 0 ? m_iCurrentLap - 1 : 0;
    // a level may declare more checkpoints or laps than the tables hold: those go uncounted in time
    if (IsCheckPointIndex(v)) {
        // The split is relative and the record absolute: with a lap start of 60000, a crossing at
        // 75000 stores 15000 here and 75000 in the record.
        m_aiCheckPointSplits[v] = iSplit;
        if (IsLapIndex(iLap))
            m_aLapRecords[iLap].m_aiCheckPointTimes[v] = iRaceTime;
    }
    // Advances even when the tables have no slot, otherwise the lap could never reach
    // m_iCheckPointCount.
    m_iNbCheckPointValidated = v + 1;
    // The event lives on this stack frame, so a listener may use the pointer only during the call.
    CheckPointEvent data{m_pVehicle, iPortalId, iSplit};
    Notify(VA2_VEHICLE_EVENT_CHECKPOINT, &data);
}

// The first counted crossing only opens lap 1. With m_iLapCount 3, the second and third each end a
// lap, and the fourth makes m_iLapsCounted 4 and finishes the car.
void Va2VehicleRaceStats::CrossStartLine(bool bReverse, int iRaceTime)
{
    if (m_bFinished) {
        Notify(VA2_VEHICLE_EVENT_FINISH_CROSSED_AGAIN);
        return;
    }
    const int iLapTime = iRaceTime - m_iLapStart;
    // A reverse crossing takes the lap back and leaves every checkpoint validated, so
    // that crossing forward again counts it once more.
    if (bReverse) {
        --m_iLapsCounted;
        m_iNbCheckPointValidated = m_iCheckPointCount;
    } else if (m_iNbCheckPointValidated == m_iCheckPointCount) {
        ++m_iLapsCounted;
        m_iNbCheckPointValidated = 0;
    }

    // Set only when m_iLapsCounted passes m_iCurrentLap. After a reverse crossing the count goes
    // from 2 to 1 and back to 2 while the current lap stays 2, so the same lap is not timed twice.
    bool bLapEnded = false;
    // No lap limit: this branch never finishes the car, and slot 0 holds just the latest lap time.
    if (m_iLapCount == 0) {
        if (m_iCurrentLap < m_iLapsCounted) {
            ++m_iCurrentLap;
            bLapEnded = true;
        }
        Notify(VA2_VEHICLE_EVENT_LAP_LINE);
        if (m_iRunningTime >= 0 && m_iLapsCounted > 1 && bLapEnded) {
            m_iLastLapIndex = 0;
            m_aiLapTimes[0] = iLapTime;
            m_iElapsed = 0;
            m_iLapStart = iRaceTime;
            Notify(VA2_VEHICLE_EVENT_TIME_RECORDED);
            AppendLapTime(iLapTime);
        }
        return;
    }

    Notify(VA2_VEHICLE_EVENT_LAP_LINE);
    if (m_iCurrentLap <= m_iLapCount && m_iCurrentLap < m_iLapsCounted) {
        bLapEnded = true;
        // The current lap stops at m_iLapCount, so a three-lap race never shows lap 4, yet the
        // finishing crossing still counts as a lap end.
        if (m_iCurrentLap < m_iLapCount)
            ++m_iCurrentLap;
    }
    bool bFinishedNow = false;
    // Must come before the lap is recorded: the finish time makes m_iRunningTime valid for the
    // test below, and m_bFinished keeps m_iElapsed from being cleared.
    if (m_iLapsCounted > m_iLapCount && !m_bFinished) {
        m_bFinished = true;
        m_iRunningTime = iRaceTime;
        bFinishedNow = true;
    }
    if (m_iRunningTime >= 0 && m_iLapsCounted > 1 && bLapEnded) {
        ++m_iLastLapIndex;
        if (IsLapIndex(m_iLastLapIndex)) {
            m_aiLapTimes[m_iLastLapIndex] = iLapTime;
            m_aLapRecords[m_iLastLapIndex].m_iLapTime = iLapTime;
        }
        AppendLapTime(iLapTime);
        if (!m_bFinished)
            m_iElapsed = 0;
        m_iLapStart = iRaceTime;
        Notify(VA2_VEHICLE_EVENT_TIME_RECORDED);
    }
    // Sent last, so listeners have the final lap time before they hear of the finish.
    if (bFinishedNow)
        NotifyFinished(true);
}

// The car finishes here whatever its lap count. With all checkpoints validated the lap is counted;
// if the next expected id is iPortalId, it finishes without counting one; otherwise it is
// abandoned.
void Va2VehicleRaceStats::CrossEndLine(int iPortalId, int iRaceTime)
{
    if (m_bFinished)
        return;
    const int iLapTime = iRaceTime - m_iLapStart;
    bool bFinishedNow = false;
    if (m_iNbCheckPointValidated == m_iCheckPointCount) {
        ++m_iLapsCounted;
        m_aiCheckPointSplits[0] = iLapTime;
        m_iNbCheckPointValidated = 0;
    } else if (m_iNbCheckPointValidated != iPortalId) {
        // a checkpoint was skipped: the car is out of the results
        m_bFinished = true;
        m_bAbandoned = true;
        m_iRunningTime = iRaceTime;
        bFinishedNow = true;
    }
    bool bLapEnded = false;
    if (m_iCurrentLap <= m_iLapCount && m_iCurrentLap < m_iLapsCounted) {
        bLapEnded = true;
        if (m_iCurrentLap < m_iLapCount)
            ++m_iCurrentLap;
    }
    // An abandoned car is already finished at this point, so its m_bAbandoned flag survives.
    if (!m_bFinished) {
        m_bFinished = true;
        m_bAbandoned = false;
        m_iRunningTime = iRaceTime;
        bFinishedNow = true;
    }
    if (m_iRunningTime >= 0 && m_iLapsCounted > 1 && bLapEnded) {
        int k = 0;
        if (m_iLapCount != 0)
            k = ++m_iLastLapIndex;
        if (IsLapIndex(k))
            m_aiLapTimes[k] = iLapTime;
        m_iLapStart = iRaceTime;
        Notify(VA2_VEHICLE_EVENT_TIME_RECORDED);
    }
    if (bFinishedNow)
        NotifyFinished(true);
}

void Va2VehicleRaceStats::NotifyFinished(bool bSend)
{
    // A car under network control is not sent back to the network, only reported to local
    // listeners. IsNetworkGameActive has to be tested first: it proves that the engine and its
    // network manager exist before they are dereferenced.
    if (bSend && m_pVehicle && IsNetworkGameActive() && m_pVehicle->GetControl().GetIntValue() != Va2ControlKind::Network)
        Game::GameEngine::s_pInstance->GetNetworkManager()->Network_RaceRPC_RaceFinished_Send(m_pVehicle->m_iNetworkIndex,
                                                                                             GetTotalTime());
    Notify(VA2_VEHICLE_EVENT_RACE_FINISHED);
}

void Va2VehicleRaceStats::SetPenaltyTime(int iPenalty, bool bSend)
{
    if (m_bFinished)
        return; // a finished car's time is final
    m_iPenalty = iPenalty;
    if (bSend && m_pVehicle && IsNetworkGameActive())
        Game::GameEngine::s_pInstance->GetNetworkManager()->Network_RaceRPC_PenaltyTime_Send(m_pVehicle->m_iNetworkIndex,
                                                                                            iPenalty);
}

// A finish at 90000 with a penalty of 5000 gives 95000. The initial -1 gives 0, whatever the
// penalty.
int Va2VehicleRaceStats::GetTotalTime() const
{
    return m_iRunningTime > 0 ? m_iRunningTime + m_iPenalty : 0;
}

// m_iLapsCounted already includes the lap being driven. In lap 1 of 3, with 2000 m laps and 500 m
// left, the result is (3 - 1) * 2000 + 500 = 4500. The current race's lap count takes precedence
// over the car's own.
float Va2VehicleRaceStats::GetRemainingDistance() const
{
    const Va2Race* pRace = Va2Race::GetCurrent();
    const int iLaps = pRace ? pRace->GetNbLaps() : m_iLapCount;
    const Va2MultiPath* pMultiPath = FindRaceMultiPath();
    const float fLapLength = pMultiPath ? pMultiPath->GetLapLength() : 0.f;
    return static_cast<float>(iLaps - m_iLapsCounted) * fLapLength + m_fDistanceLeftInLap;
}

Va2MultiPath* Va2VehicleRaceStats::FindRaceMultiPath()
{
    const Va2Race* pRace = Va2Race::GetCurrent();
    return pRace ? pRace->GetMultiPath() : nullptr;
}

void Va2VehicleRaceStats::AppendLapTime(int iLapTime)
{
    // bounded: a level may claim more laps, or a car cross the line more often, than a race keeps
    if (m_viLapTimes.size() < static_cast<size_t>(kMaxLaps))
        m_viLapTimes.push_back(iLapTime);
}

// Without pData the listener gets the vehicle itself, so the type behind the pointer depends on
// the event kind.
void Va2VehicleRaceStats::Notify(int iKind, void* pData)
{
    if (!m_pVehicle)
        return;
    Va2VehicleEvent event;
    event.iKind = iKind;
    m_pVehicle->NotifyListeners(event, pData ? pData : m_pVehicle);
}

bool Va2VehicleRaceStats::IsNetworkGameActive()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive();
}
