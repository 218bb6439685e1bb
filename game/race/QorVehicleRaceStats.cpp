/*
 * Applies the game's rules to one car's race statistics on top of the racing library's. A crossing
 * comes in through CrossCheckPoint or CrossEndLine, which compare the portal with the count of
 * validated checkpoints and either pass it to the library or first send the car back through
 * RespawnAt and the current race. The wrong-way test reads the car's heading, speed and course
 * direction. Weekly scoring keeps its running state in this object, so StartWeeklyScore has to
 * come before the first UpdateWeeklyScore of a run.
 */
#include "game/race/QorVehicleRaceStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorWeeklyScore.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleRaceStats, "QorVehicleRaceStats", Va2VehicleRaceStats)

namespace {

// The race the rules report to: the race manager's current race, else the current one.
QorRace* CurrentRace()
{
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        if (QorRace* pRace = pRaces->GetCurrentRace())
            return pRace;
    // The cast gives null when there is no current race or it is of another class, so callers must
    // test the result.
    return dynamic_cast<QorRace*>(Va2Race::GetCurrent());
}

} // namespace

QorVehicleRaceStats::QorVehicleRaceStats(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Va2VehicleRaceStats(owner, desc)
{
}

QorVehicleRaceStats::~QorVehicleRaceStats() = default;

void QorVehicleRaceStats::RegisterMembers()
{
    Core::MemberTable<QorVehicleRaceStats> t; // no rows
}

int QorVehicleRaceStats::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = Va2VehicleRaceStats::PostObjectInit(desc))
        return iStatus;
    // Written after the base set-up, so this angle stands whatever the base put there.
    m_fReverseAngle = kReverseAngle;
    return 0;
}

void QorVehicleRaceStats::UpdateWrongWay()
{
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner)
        return;
    // The car drives along its local -Y axis.
    const Math::Vector3 forward = -pOwner->GetWorldTransform().yAxis;
    // Rounding can push the dot product just past 1 or -1, where acos has no value, hence the
    // clamp. At 120 degrees off course d is -0.5 and acos gives 2.09, under the 2.356 limit, so
    // the car is not reversed; at 150 degrees it gives 2.62 and the test goes on.
    const float d = std::clamp(m_projection.m_vDirection.Dot(forward), -1.f, 1.f);
    if (d >= 0.f || std::acos(d) <= m_fReverseAngle) {
        m_bWrongWay = false;
        return;
    }
    // Without a car or its SDK the speed reads 0, so the parked branch below returns before
    // m_pVehicle is dereferenced.
    const VA2VehicleSDK* pSDK = m_pVehicle ? m_pVehicle->m_pVehicleSDK : nullptr;
    const float fSpeedKmh = pSDK ? std::fabs(pSDK->GetForwardSpeed()) * 3.6f : 0.f;
    if (fSpeedKmh < kParkedSpeedKmh) {
        m_bWrongWay = true;
        return;
    }
    // Pointing backwards while moving: only a car that also travels against the course.
    Math::Vector3 velocity = m_pVehicle->GetLinearVelocity();
    const float fLength = velocity.Length();
    // A car with no velocity gets c = 0, which avoids dividing by zero and counts as not wrong
    // way.
    const float c = fLength > 0.f ? std::clamp(m_projection.m_vDirection.Dot(velocity * (1.f / fLength)), -1.f, 1.f)
                                  : 0.f;
    m_bWrongWay = c < 0.f && std::acos(c) > m_fReverseAngle;
}

std::string QorVehicleRaceStats::FormatRaceTime(int iTimeMs)
{
    const int t = iTimeMs > 0 ? iTimeMs : 0;
    char acText[32];
    // 83456 ms gives 1:23.456. Minutes are not folded into hours, so an hour and two minutes
    // starts with 62.
    std::snprintf(acText, sizeof(acText), "%d:%02d.%03d", t / 60000, (t / 1000) % 60, t % 1000);
    return acText;
}

void QorVehicleRaceStats::Reset()
{
    // The weekly score, its accumulators and the damage baseline survive a reset; StartWeeklyScore
    // sets them anew.
    Va2VehicleRaceStats::Reset();
    m_aiGhostHeaderValues[0] = 0;
    m_aiGhostHeaderValues[1] = 0;
}

void QorVehicleRaceStats::UpdateWeeklyScore(float fDeltaSeconds)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces || !m_pVehicle)
        return;
    // Update writes the score, accumulators, idle timers and damage baseline back into this
    // object, so calling it twice in a frame would count the frame twice.
    QorWeeklyScore::Update(*this, pRaces->m_CurrentEvent, QorWeeklyScore::SampleVehicle(*m_pVehicle), fDeltaSeconds,
                           &GetHudWeeklyScoreDisplay());
}

void QorVehicleRaceStats::StartWeeklyScore(int iStartScore)
{
    m_fScore = static_cast<float>(iStartScore);
    for (int i = 0; i < 4; ++i) {
        m_afAccumulators[i] = 0.f;
        m_afIdleTimers[i] = 0.f;
    }
    // Damage already on the car must not score. With 20 of 200 health lost and a baseline of 0,
    // the first update would see a 10 percent increase.
    m_fDamageBaseline = m_pVehicle ? QorWeeklyScore::SampleVehicle(*m_pVehicle).fDamage : 0.f;
}

bool QorVehicleRaceStats::IsGhostVehicle() const
{
    // No car, or a car of another class, counts as not a ghost.
    const auto* pVehicle = dynamic_cast<const QorVehicle*>(m_pVehicle);
    return pVehicle && pVehicle->m_bGhost;
}

void QorVehicleRaceStats::RespawnAt(int iListIndex)
{
    // The race path lists the start line, the checkpoints and the finish: a car's validated
    // count is the list index of the last line it crossed, but a car that has not crossed the
    // start line in this lap holds the whole count, the finish's index. It has validated
    // nothing and goes back to the start line, never onto the finish gate.
    if (iListIndex >= m_iCheckPointCount)
        iListIndex = 0;
    QorRace* pRace = CurrentRace();
    if (!pRace)
        return;
    // The race addresses cars by registration slot, so this object looks for its own. A car that
    // is not registered is not respawned.
    for (int i = 0; i < Va2Race::kMaxVehicles; ++i)
        if (pRace->GetRegisteredStats(i) == this) {
            pRace->RespawnToCheckPoint(i, iListIndex);
            return;
        }
}

void QorVehicleRaceStats::CrossCheckPoint(int iPortalId, int iRaceTime)
{
    // Read before the base call, which may advance the count. With 3 validated, portal 3 is
    // accepted, portal 5 sends the car back to entry 3, and portal 2 triggers neither; a ghost
    // triggers neither whatever the portal.
    const int v = m_iNbCheckPointValidated;
    const bool bGhost = IsGhostVehicle();
    // one line per crossing: what was crossed, what the car had validated, what came of it
    const char* pOutcome = "ignored";
    if (iPortalId == v && !bGhost)
        pOutcome = "OK";
    else if (v < iPortalId && !bGhost)
        pOutcome = "respawn to the last checkpoint, a checkpoint have been skipped !";
    QMU_LOG(Core::LOG_INFO, 1, "QorVehicleRaceStats::CrossCheckPoint( %i,%i ): m_iNbCheckPointValidated %i, ghost %i, %s",
            iPortalId, iRaceTime, v, bGhost ? 1 : 0, pOutcome);
    if (iPortalId == v && !bGhost) {
        // The race is told before the base call, while this car's count still reads v.
        if (QorRace* pRace = CurrentRace())
            pRace->OnCheckPointValidated();
    } else if (v < iPortalId && !bGhost) {
        RespawnAt(v);
    }
    // The base gets every crossing, including ignored ones, ghosts' and those that just caused a
    // respawn.
    Va2VehicleRaceStats::CrossCheckPoint(iPortalId, iRaceTime);
    // Logged only if the base really advanced the count by one. The split runs from the lap's
    // start: a crossing at 95000 in a lap begun at 60000 shows 0:35.000.
    if (iPortalId == v && m_iNbCheckPointValidated == v + 1)
        QMU_LOG(Core::LOG_INFO, 1, "checkpoint %d: %s", iPortalId + 1,
                FormatRaceTime(iRaceTime - m_iLapStart).c_str());
}

void QorVehicleRaceStats::CrossEndLine(int iPortalId, int iRaceTime)
{
    const int v = m_iNbCheckPointValidated;
    const bool bGhost = IsGhostVehicle();
    // The finish needs an exact match: portal 5 with 5 validated passes, with 3 validated the car
    // goes back to entry 3. Unlike at a checkpoint, a refused crossing never reaches the base.
    const bool bOk = iPortalId == v || bGhost;
    QMU_LOG(Core::LOG_INFO, 1, "QorVehicleRaceStats::CrossEndLine( %i, %i ): m_iNbCheckPointValidated %i, ghost %i, %s",
            iPortalId, iRaceTime, v, bGhost ? 1 : 0,
            bOk ? "OK" : "respawn to the last checkpoint, a checkpoint have been skipped !");
    if (bOk)
        Va2VehicleRaceStats::CrossEndLine(iPortalId, iRaceTime);
    else
        RespawnAt(v);
}

// Copies field by field, so a race field added later is carried over only if it is added here too.
void QorVehicleRaceStats::CopyFrom(const QorVehicleRaceStats& other)
{
    if (&other == this)
        return;
    m_iRank = other.m_iRank;
    m_bWrongWay = other.m_bWrongWay;
    m_iCurrentLap = other.m_iCurrentLap;
    m_iLapsCounted = other.m_iLapsCounted;
    m_iRunningTime = other.m_iRunningTime;
    m_iLapStart = other.m_iLapStart;
    m_iElapsed = other.m_iElapsed;
    m_iLastLapIndex = other.m_iLastLapIndex;
    m_fDistanceLeftInLap = other.m_fDistanceLeftInLap;
    m_iLapCount = other.m_iLapCount;
    m_iCheckPointCount = other.m_iCheckPointCount;
    // The next crossing is compared with this count, so the car goes on from the portal the other
    // one was due to cross.
    m_iNbCheckPointValidated = other.m_iNbCheckPointValidated;
    m_bFinished = other.m_bFinished;
    m_bAbandoned = other.m_bAbandoned;
    m_projection = other.m_projection;
    m_pCarAhead = other.m_pCarAhead;
    m_pCarBehind = other.m_pCarBehind;
    m_aiGhostHeaderValues[0] = other.m_aiGhostHeaderValues[0];
    m_aiGhostHeaderValues[1] = other.m_aiGhostHeaderValues[1];
    // Copies every slot up to the fixed limit, not just the laps driven, so none of this car's old
    // laps remain.
    for (int i = 0; i < kMaxLaps; ++i) {
        m_aiLapTimes[i] = other.m_aiLapTimes[i];
        m_aLapRecords[i] = other.m_aLapRecords[i];
    }
    m_viLapTimes = other.m_viLapTimes;
    for (int i = 0; i < kMaxCheckPoints; ++i)
        m_aiCheckPointSplits[i] = other.m_aiCheckPointSplits[i];
}
