#include "game/race/QorWeeklyScore.h"

#include "game/hud/QorHUD.h"
#include "game/online/QorEvent.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/object/Actor.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

namespace {

// The shared rule of an action: while it lasts (and the event rates it) the points grow by
// fGain and show; otherwise its idle time grows and, past the limit, its points commit.
// Returns true when the action was under way this frame.
bool Track(QorVehicleRaceStats& stats, QorWeeklyScore::Slot eSlot, QorHudEvent eKind, bool bActive, int iRate,
           float fGain, float fDeltaSeconds, QorWeeklyScoreDisplay* pDisplay)
{
    float& fAccumulator = stats.m_afAccumulators[eSlot];
    float& fIdle = stats.m_afIdleTimers[eSlot];
    if (bActive && iRate != 0) {
        fAccumulator += fGain;
        if (pDisplay)
            pDisplay->UpdatePoints(fAccumulator, eKind);
        fIdle = 0.f;
        return true;
    }
    fIdle += fDeltaSeconds;
    if (fIdle > QorWeeklyScore::kIdleCommitTime && fAccumulator != 0.f)
        QorWeeklyScore::Commit(stats, eSlot, eKind, pDisplay);
    return false;
}

// Reaches the HUD of the moment at each call: the HUD may come and go between stages.
class HudDisplay : public QorWeeklyScoreDisplay {
public:
    void UpdatePoints(float fPoints, QorHudEvent eKind) override
    {
        if (QorHUD* pHud = QorHUD::GetInstance())
            pHud->UpdateBonusMalusPoints(fPoints, eKind);
    }
    void CommitPoints(float fScore, bool bBonus, QorHudEvent eKind) override
    {
        if (QorHUD* pHud = QorHUD::GetInstance())
            pHud->CommitBonusMalusPoints(fScore, bBonus, eKind);
    }
    void SetScore(float fScore) override
    {
        if (QorHUD* pHud = QorHUD::GetInstance())
            pHud->SetScorePoints(fScore);
    }
};

} // namespace

QorWeeklyScoreDisplay& GetHudWeeklyScoreDisplay()
{
    static HudDisplay s_display;
    return s_display;
}

QorWeeklyScoreSample QorWeeklyScore::SampleVehicle(const Va2Vehicle& vehicle)
{
    QorWeeklyScoreSample sample;
    if (const VA2VehicleSDK* pSDK = vehicle.m_pVehicleSDK) {
        const bool bOnGround = vehicle.IsAnyWheelOnGround();
        sample.bDrifting = bOnGround && pSDK->GetAverageLateralSlip() > kDriftSlipAngle;
        sample.bAirborne = !bOnGround;
        sample.bOffRoad = (pSDK->m_groundContact.uMaterialMask & kOffRoadSurfaceBits) != 0u;
        sample.fDistance = pSDK->GetLastUpdateDistance();
    }
    if (const auto* pBreakables = Brenmor::GameServices::GetComponent<Va2VehicleBreakables>(vehicle.GetOwner())) {
        float fRemaining = 0.f;
        for (uint32_t i = 0; i < pBreakables->m_parts.GetCount(); ++i) {
            float fPartRemaining = 0.f;
            float fPartFull = 0.f;
            Va2VehicleBreakables::GetPartLifeSums(*pBreakables->m_parts.GetElementAt(i), fPartRemaining, fPartFull);
            fRemaining += fPartRemaining;
            sample.fFullHealth += fPartFull;
        }
        sample.fDamage = sample.fFullHealth - fRemaining;
    }
    return sample;
}

void QorWeeklyScore::Commit(QorVehicleRaceStats& stats, Slot eSlot, QorHudEvent eKind, QorWeeklyScoreDisplay* pDisplay)
{
    float& fAccumulator = stats.m_afAccumulators[eSlot];
    if (pDisplay)
        pDisplay->CommitPoints(stats.m_fScore, fAccumulator > 0.f, eKind);
    stats.m_fScore += fAccumulator;
    fAccumulator = 0.f;
}

void QorWeeklyScore::Update(QorVehicleRaceStats& stats, const QorEvent& event, const QorWeeklyScoreSample& sample,
                            float fDeltaSeconds, QorWeeklyScoreDisplay* pDisplay)
{
    stats.m_fScore -= static_cast<float>(event.m_iMalusPerSeconde) * fDeltaSeconds;
    const float s = sample.fDistance;

    Track(stats, SLOT_DRIFT, E_DRIFT, sample.bDrifting, event.m_iDriftDistancePoints,
          static_cast<float>(event.m_iDriftDistancePoints) * s, fDeltaSeconds, pDisplay);
    Track(stats, SLOT_JUMP, E_JUMP, sample.bAirborne, event.m_iJumpDistancePoints,
          static_cast<float>(event.m_iJumpDistancePoints) * s, fDeltaSeconds, pDisplay);

    // Damage counts in percent of the car's whole health lost since the last damage points.
    float fIncrease = 0.f;
    if (sample.fFullHealth > 0.f)
        fIncrease = (sample.fDamage - stats.m_fDamageBaseline) * 100.f / sample.fFullHealth;
    if (Track(stats, SLOT_DAMAGE, E_DAMAGE, fIncrease > 0.f, event.m_iDamagePoints,
              fIncrease * static_cast<float>(event.m_iDamagePoints), fDeltaSeconds, pDisplay))
        stats.m_fDamageBaseline = sample.fDamage;
    else if (sample.fDamage < stats.m_fDamageBaseline)
        stats.m_fDamageBaseline = sample.fDamage; // repaired: new damage counts from the repaired car

    // Off the road the frame ends on the score: that frame's off-road commit check is skipped.
    Track(stats, SLOT_OFF_ROAD, E_OFF_ROAD, sample.bOffRoad, event.m_iOffRoadDistancePoints,
          static_cast<float>(event.m_iOffRoadDistancePoints) * s, fDeltaSeconds, pDisplay);
    if (pDisplay)
        pDisplay->SetScore(stats.m_fScore);
}
