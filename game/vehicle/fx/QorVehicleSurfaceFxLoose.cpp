// Loose-ground rules of the car's surface effects (gravel, mud, snow, the level's off-road
// ground): wheel smoke and dust trails, thrown stones, and the sideways burst of a slide.
#include <algorithm>
#include <cmath>

#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "game/world/QorSurfaceLevel.h"

using Brenmor::Math::Vector3;
using Brenmor::Math::Vector4;

namespace {

constexpr int kRearTrailSlot = 17;
constexpr int kFrontTrailSlot = 18;
// Wheel smoke and stone slots by wheel index (FL, FR, RL, RR).
constexpr int kSmokeSlot[4] = {21, 22, 19, 20};
// In both tables RL has the lowest slot and FR the highest, 19 to 22 for smoke and 23 to 26 for
// stones. The update methods pass entries of these tables to AnyHeld as the bounds of a range, so
// renumbering has to keep those two wheels at the ends.
constexpr int kRockSlot[4] = {25, 26, 23, 24};
constexpr int kDriftOppRocks = 27;
constexpr int kDriftOppSmoke = 28;
constexpr int kDriftSideSmoke = 29;
constexpr int kDriftWheelRocks = 30;
constexpr int kDriftWheelSmoke = 31;

bool IsFront(int iWheel)
{
    return iWheel == QorVehicleSurfaceFx::FL || iWheel == QorVehicleSurfaceFx::FR;
}

float SmokeDensity()
{
    return QorSurfaceLevel::s_pInstance ? QorSurfaceLevel::s_pInstance->m_fSmokeDensity : 1.f;
}

// The level's grass colour; zero without a surface level.
Vector3 GrassColor()
{
    if (!QorSurfaceLevel::s_pInstance)
        return Vector3();
    const Brenmor::Math::Color& c = QorSurfaceLevel::s_pInstance->m_grassColor;
    return Vector3(c.r, c.g, c.b);
}

// Strengths for one wheel: fw from its ground speed, fl from sideways slip, fo from lengthwise
// slip, fv from the car's speed and ff from the part of that speed above an offset. Each is capped
// at 1. The zero defaults matter, as the trails read them when no wheel smoke slot is held.
struct WheelFactors {
    float fw = 0.f, fl = 0.f, fo = 0.f, fv = 0.f, ff = 0.f;
};

} // namespace

// Starts or stops wheel smoke by each wheel's own ground, then chooses the trails from the two
// rear wheels together. It only places the effects; UpdateOffroadSmoke sets their strength and
// colour. Being in water overrides the ground and clears slots 16 to 26, the stones included.
void QorVehicleSurfaceFx::StartOffroadSmoke()
{
    auto stopLoose = [this] {
        for (int i = 16; i <= 26; ++i)
            StopEmitter(i);
    };
    if (m_pVehicle && m_pVehicle->m_bWasInWater) {
        stopLoose();
        return;
    }
    for (int w = 0; w < 4; ++w) {
        // Mud alone raises smoke at the rear wheels only. A front wheel in mud needs gravel, snow
        // or off-road ground as well, otherwise its slot is stopped.
        const bool bLoose = OnGravel(w) || OnSnow(w) || OnOffroad(w) || (!IsFront(w) && OnMud(w));
        if (IsWheelInAir(w) || !bLoose) {
            StopEmitter(kSmokeSlot[w]);
            continue;
        }
        const bool bLeft = w == FL || w == RL;
        const Vector3 position = m_avWheelPos[w] + (bLeft ? m_vLeftSprayOffset : m_vRightSprayOffset);
        const int iEffect =
            IsFront(w) ? QorVehicleFxPoolEffect::GRAVEL_FRONT_WHEEL_SMOKE : QorVehicleFxPoolEffect::GRAVEL_REAR_WHEEL_SMOKE;
        StartEmitter(kSmokeSlot[w], position, 0.f, 0.f, w == FL ? -m_fSprayYaw : 0.f, iEffect);
    }
    const bool bRearGroundOffroad =
        OnOffroad(RL) && OnOffroad(RR) && OnGrass(RL) && OnGrass(RR);
    // Both rear wheels must share a ground: RL on gravel with RR on snow gives no dust trail.
    // Off-road ground counts here only where both wheels are on grass too.
    const bool bDustyRear =
        (OnGravel(RL) && OnGravel(RR)) || (OnSnow(RL) && OnSnow(RR)) || bRearGroundOffroad;
    const bool bMuddyRear = OnMud(RL) && OnMud(RR);
    if (!IsWheelInAir(RL) && !IsWheelInAir(RR)) {
        if (bMuddyRear) {
            StartEmitter(kRearTrailSlot, m_vRearMid + m_vMudTrailOffset, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DIRT_TRAIL);
        } else if (bDustyRear && !m_bSnapshotMode) {
            // the trail is started again below: a trail already running there goes on rather
            // than being cut off and restarted every frame
            const Vector3 place = m_vRearMid + m_vRearTrailOffset;
            const Brenmor::Graphics::HHParticleEffectInstance* p = GetEmitter(kRearTrailSlot);
            // A trail left at another spot, such as the mud offset, is stopped so that the start
            // below can put it at the dust offset. The tolerance keeps rounding from counting as a
            // move.
            if (p && !p->GetLocalMatrix().translation.Equals(place, 1e-4f))
                StopEmitter(kRearTrailSlot);
        } else {
            StopEmitter(kRearTrailSlot);
        }
    }
    if (m_bSnapshotMode) {
        stopLoose();
        return;
    }
    if (bDustyRear) {
        StartEmitter(kRearTrailSlot, m_vRearMid + m_vRearTrailOffset, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DIRT_TRAIL);
        StartEmitter(kFrontTrailSlot, m_vFrontMid + m_vFrontTrailOffset, 0.f, 0.f, 0.f,
                     QorVehicleFxPoolEffect::DIRT_TRAIL);
    } else if (bMuddyRear && !OnOffroad(RL) && !OnOffroad(RR)) {
        StartEmitter(kRearTrailSlot, m_vRearMid + m_vMudTrailOffset, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DIRT_TRAIL);
    }
}

// Feeds the running smoke and trails for this frame. The wheels go first because the trails are
// built from their sums and from the factors of the last wheel fed.
void QorVehicleSurfaceFx::UpdateOffroadSmoke()
{
    if (!AnyHeld(kRearTrailSlot, kSmokeSlot[FR])) // the trails and the wheel smoke, 17 to 22
        return;
    const Tuning& t = m_tuning;
    const bool bWet = IsWetWeather();
    const bool bDeep = IsDeepSnowLevel();
    const float fDensity = SmokeDensity();
    auto factors = [&](int w, float s) {
        WheelFactors f;
        f.fw = std::min(std::fabs(GetGroundSpeed(w)) / s, 1.f);
        f.fl = std::min(std::fabs(GetLateralSlip(w) * t.fLateralSlipGain), 1.f);
        f.fo = std::min(GetLongitudinalSlip(w) * t.fLongitudinalSlipGain, 1.f);
        f.fv = std::min(std::fabs(m_fSpeedKmh) / t.fSpeedScale, 1.f);
        f.ff = std::min(std::max(m_fSpeedKmh - t.fFastSpeedOffset, 0.f) / t.fSpeedScale, 1.f);
        return f;
    };
    // Wet weather gives 0 except on a deep snow level. Otherwise gravel, or snow on off-road
    // ground, gives 0.75 to 1 and plain snow 0 to 0.25: at fv 0.5 that is 0.75 and 0.25, at fv 0.1
    // it is 0.75 and 0.1. The gravel test must come first, or off-road snow would get the low
    // range.
    auto wetDry = [&](int w, float fv) {
        if (bWet && !bDeep)
            return 0.f;
        if (OnGravel(w) || (OnSnow(w) && OnOffroad(w)))
            return std::max(0.75f, fv);
        if (OnSnow(w))
            return std::min(fv, 0.25f);
        return 0.f;
    };

    float fSnowFactor = 1.f;
    float fFrontP = 0.f, fRearP = 0.f, fFrontQ = 0.f, fRearQ = 0.f;
    // Ends as the factors of the last wheel that holds a smoke slot, RR when all four do. With
    // none held it stays zero, and the rear trail's amount, which is multiplied by last.fw, is
    // then 0.
    WheelFactors last;
    for (int w : {FL, FR, RL, RR}) {
        const int iSlot = kSmokeSlot[w];
        const EmitterFeed feed = GetFeed(iSlot);
        if (!feed)
            continue;
        const bool bFront = IsFront(w);
        const WheelFactors f = factors(w, bFront ? t.fFrontWheelSpeedScale : t.fRearWheelSpeedScale);
        last = f;
        if (OnSnow(w) && !OnOffroad(w))
            fSnowFactor = 0.8f; // and for every wheel after it this frame
        // The largest cause wins rather than the sum, so a slide at low speed can reach full
        // strength by itself. fQ swaps fv for ff, which leaves the colour weaker than the power
        // while only a moderate car speed drives both.
        const float fP = std::max({f.fl, f.fv, f.fw, f.fo});
        const float fQ = std::max({f.fl, f.ff, f.fw, f.fo});
        float fWetDry = wetDry(w, f.fv);
        if (bFront) {
            fFrontP += fP;
            fFrontQ += fQ;
            feed.Float(ATTR_POWER, fP);
            feed.Float(ATTR_SPEED_EDITOR, fP * 10.f);
            feed.Float(ATTR_DIRECTION, GetGroundSpeed(w));
            feed.Float(ATTR_AMOUNT, fSnowFactor * m_fAmountFactor);
            feed.Float(ATTR_WET_AND_DRY, fWetDry * f.fw * m_fAmountFactor);
            feed.Color(ATTR_CUSTOM_COLOR, WheelSmokeColor(w, true, fDensity * fQ));
            continue;
        }
        fRearP += fP;
        fRearQ += fQ;
        float fColorBase = fQ;
        if (OnMud(w)) {
            fWetDry = 0.f;
            fColorBase = 0.3f;
        } else if (bWet && OnGravel(w)) {
            fColorBase = 0.05f;
        }
        // Rear smoke on grass gets amount 0, but its slot is still fed. The rear amount is also
        // scaled by fw, so a rear wheel at rest gives none, unlike a front one.
        const float fAmountBase = OnGrass(w) ? 0.f : m_fAmountFactor;
        feed.Float(ATTR_POWER, fP);
        feed.Float(ATTR_SPEED_EDITOR, 0.f);
        feed.Float(ATTR_DIRECTION, GetGroundSpeed(w));
        feed.Float(ATTR_AMOUNT, fSnowFactor * fAmountBase * f.fw);
        feed.Float(ATTR_WET_AND_DRY, fWetDry * f.fw * m_fAmountFactor);
        feed.Color(ATTR_CUSTOM_COLOR, WheelSmokeColor(w, true, fDensity * fColorBase));
        feed.Float(ATTR_LEFT_RIGHT, w == RL ? -1.f : 1.f);
        SendCullingTransform(iSlot);
    }

    // The dust trails follow the wheels' mean (an empty wheel slot still counts in the four).
    const float fMeanP = (fFrontP + fRearP) * 0.25f;
    const float fMeanQ = (fFrontQ + fRearQ) * 0.25f;
    const float fMeanWheelSpeed = (GetGroundSpeed(FL) + GetGroundSpeed(FR) + GetGroundSpeed(RL) + GetGroundSpeed(RR)) * 0.25f;
    auto trailWetDry = [&]() {
        if (bWet && !bDeep)
            return 0.f;
        if (OnGravel(RL) && OnGravel(RR))
            return std::max(0.75f, last.fv);
        if (OnSnow(RL) && OnSnow(RR))
            return OnOffroad(RL) && OnOffroad(RR) ? std::max(last.fv, 0.75f) : std::min(last.fv, 0.25f);
        return 0.f;
    };
    const float fSpeedTerm = std::max(0.25f, std::fabs(m_fSpeedKmh) / t.fSpeedScale);
    if (const EmitterFeed feed = GetFeed(kRearTrailSlot)) {
        float fWetDry = trailWetDry();
        // Outside the mud case below, dust comes from the rear trail while the mean wheel speed is
        // 0 or more and from the front trail below 0, so the two do not raise it together. The
        // threshold is held against fFrontP, a sum over the two front wheels that can reach 2.
        float fAmountBase = fMeanWheelSpeed >= 0.f && fFrontP >= t.fDustTrailGain
                                ? fSpeedTerm * fMeanP * 0.75f * m_fAmountFactor
                                : 0.f;
        float fPower = 0.f;
        float fColorBase = 1.f;
        // In mud the trail runs by other rules: power comes from the last wheel's factors, and the
        // amount ignores the rolling direction and the fDustTrailGain threshold. Grass or off-road
        // ground under either rear wheel keeps the dust rules.
        if (!OnGrass(RL) && !OnGrass(RR) && !OnOffroad(RL) && !OnOffroad(RR) &&
            OnMud(RL) && OnMud(RR)) {
            fPower = std::max({last.fl, last.fv, last.fw, last.fo});
            fWetDry = 0.f;
            fAmountBase = m_fAmountFactor;
            fColorBase = 0.3f;
        }
        feed.Float(ATTR_POWER, fPower);
        feed.Float(ATTR_SPEED_EDITOR, 0.f);
        feed.Float(ATTR_AMOUNT, fAmountBase * last.fw);
        feed.Float(ATTR_WET_AND_DRY, fWetDry);
        feed.Color(ATTR_CUSTOM_COLOR, AxleSmokeColor(RL, RR, fSnowFactor * fDensity * fColorBase));
        SendCullingTransform(kRearTrailSlot);
    }
    if (const EmitterFeed feed = GetFeed(kFrontTrailSlot)) {
        float fAmountBase = 0.f;
        float fColorBase = 0.f;
        if (fMeanWheelSpeed < 0.f) { // rolling backwards: the dust rises ahead of the car
            fAmountBase = fFrontP >= t.fDustTrailGain ? fSpeedTerm * fMeanP * 0.75f * m_fAmountFactor : 0.f;
            fColorBase = std::max(0.5f, std::fabs(m_fSpeedKmh) / t.fSpeedScale) * fMeanQ;
        }
        feed.Float(ATTR_POWER, 0.f);
        feed.Float(ATTR_SPEED_EDITOR, 0.f);
        feed.Float(ATTR_AMOUNT, fAmountBase);
        feed.Float(ATTR_WET_AND_DRY, trailWetDry());
        feed.Color(ATTR_CUSTOM_COLOR, AxleSmokeColor(RL, FR, fSnowFactor * fDensity * fColorBase));
    }
}

// Stones fly at any grounded wheel on loose ground, mud included, where the smoke leaves the front
// wheels out. UpdateRocks feeds the slots held here.
void QorVehicleSurfaceFx::StartRocks()
{
    if (m_pVehicle && m_pVehicle->m_bWasInWater) {
        for (int i = 16; i <= 26; ++i)
            StopEmitter(i);
        return;
    }
    for (int w = 0; w < 4; ++w) {
        const int iSlot = kRockSlot[w];
        if (IsWheelInAir(w) ||
            !(OnGravel(w) || OnMud(w) || OnSnow(w) || OnOffroad(w))) {
            StopEmitter(iSlot);
            continue;
        }
        const float fYaw = w == FL ? -m_fSprayYaw : w == FR ? m_fSprayYaw : 0.f;
        const int iEffect = IsFront(w) ? QorVehicleFxPoolEffect::GRAVEL_FRONT_ROCKS : QorVehicleFxPoolEffect::GRAVEL_REAR_ROCKS;
        StartEmitter(iSlot, m_avWheelPos[w] + m_vGroundDrop, 0.f, 0.f, fYaw, iEffect);
    }
}

void QorVehicleSurfaceFx::UpdateRocks()
{
    if (!AnyHeld(kRockSlot[RL], kRockSlot[FR])) // 23 to 26
        return;
    const Tuning& t = m_tuning;
    const bool bWet = IsWetWeather();
    const bool bDeep = IsDeepSnowLevel();
    const Vector3 grass = GrassColor();
    for (int w : {FL, FR, RL, RR}) {
        const int iSlot = kRockSlot[w];
        const EmitterFeed feed = GetFeed(iSlot);
        if (!feed)
            continue;
        const bool bFront = IsFront(w);
        const float s = bFront ? t.fFrontWheelSpeedScale : t.fRearStoneWheelSpeedScale;
        const float fFastOffset = bFront ? t.fFrontStoneFastOffset : t.fRearStoneFastOffset;
        const float fLat = GetLateralSlip(w);
        const float fw = std::min(std::fabs(GetGroundSpeed(w)) / s, 1.f);
        const float fv = std::min(std::fabs(m_fSpeedKmh) / t.fSpeedScale, 1.f);
        // Power takes a fixed lateral gain, so a slip of 2 gives 0.5 and a slip of 4 reaches the
        // cap, while the colour takes the tuned gain in f2.
        const float f1 = std::min(std::fabs(fLat * 0.25f), 1.f);
        const float f2 = std::min(std::fabs(fLat * t.fLateralSlipGain), 1.f);
        const float fo = std::min(std::fabs(GetLongitudinalSlip(w) * t.fLongitudinalSlipGain), 1.f);
        const float ff = std::min(std::max(m_fSpeedKmh - fFastOffset, 0.f) / t.fSpeedScale, 1.f);
        const float fP = std::max({f1, fv, fw, fo});
        const float fQ = std::max({f2, ff, fw, fo});

        float fWetDry = 0.f;
        if (!(bWet && !bDeep)) {
            if (OnGravel(w) || (OnSnow(w) && OnOffroad(w)))
                fWetDry = std::max(0.75f, fv);
            else if (OnSnow(w))
                fWetDry = std::min(fv, 0.25f);
        }
        float fPower = fP;
        float fAlpha = fQ;
        if (OnMud(w)) {
            // In mud sideways slip weakens the stones instead of driving them: at slip 0 the power
            // is fw, at 0.25 it is half of fw, and from 0.5 on it is 0.
            fPower = (1.f - std::min(std::fabs(2.f * fLat), 1.f)) * fw;
            fAlpha = 1.f;
            fWetDry = 0.f;
        }
        feed.Float(ATTR_POWER, fPower);
        feed.Float(ATTR_SPEED_EDITOR, bFront ? fP * 10.f : std::min(fP * 10.f, 5.f));
        feed.Float(ATTR_DIRECTION, GetGroundSpeed(w));
        feed.Float(ATTR_AMOUNT, std::min(fP, 0.5f) * m_fAmountFactor);
        feed.Float(ATTR_WET_AND_DRY, fWetDry);
        feed.Color(ATTR_CUSTOM_COLOR, WheelSmokeColor(w, false, fAlpha));
        feed.Float(ATTR_IS_GRASS, OnGrass(w) ? 1.f : 0.f);
        feed.Color(ATTR_GRASS_COLOR, Vector4(grass.x, grass.y, grass.z, fAlpha));
    }
}

// Keeps the state of the slide (left, right, ending) and starts its effects; UpdateDriftTurn fades
// them and clears the state. All four wheels have to share one kind of ground, so two on gravel
// only and two on mud only do not count as loose.
void QorVehicleSurfaceFx::StartDriftTurn()
{
    const Tuning& t = m_tuning;
    const Vector3& V = m_vVelocityDir;
    const Vector3& F = m_vForwardDir;
    // The z part of V cross F, whose sign picks the side of the slide, while fAlign tells how
    // closely the car points along its path, forwards or backwards. F (0, 1, 0) with V (0.6, 0.8,
    // 0) gives fCross 0.6 and fAlign 0.8.
    const float fCross = F.y * V.x - V.y * F.x;
    const float fAlign = std::fabs(V.Dot(F));
    bool bGravel = true, bMud = true, bSnow = true;
    for (int w = 0; w < 4; ++w) {
        bGravel = bGravel && OnGravel(w);
        bMud = bMud && OnMud(w);
        bSnow = bSnow && OnSnow(w);
    }
    const bool bLoose = bGravel || bMud || bSnow;

    if (m_bAnyWheelOnGround && bLoose && m_fSpeedKmh > t.fDriftMinSpeedKmh && fAlign <= t.fDriftMaxAlignment &&
        m_fAverageLateralSlip >= t.fDriftMinAverageSlip) {
        // Between the two thresholds no side is chosen and a running state stays as it is. A clear
        // side also cancels a fade under way, which brings the burst back to full strength.
        if (fCross > t.fDriftSideThreshold || fCross < -t.fDriftSideThreshold) {
            m_bDriftTurnRight = fCross > t.fDriftSideThreshold;
            m_bDriftTurnLeft = !m_bDriftTurnRight;
            m_bDriftTurnEnding = false;
            m_fDriftTurnFadeTime = 0.f;
        }
    }
    // Ending has its own conditions, so a slide whose speed merely drops below fDriftMinSpeedKmh
    // runs on. Once the state is ending the timer is left alone; setting it to 0 on each call
    // would keep the fade from finishing.
    if (fAlign >= 1.f || m_fAverageLateralSlip <= 0.1f || !m_bAnyWheelOnGround || !bLoose)
        if ((m_bDriftTurnLeft || m_bDriftTurnRight) && !m_bDriftTurnEnding) {
            m_fDriftTurnFadeTime = 0.f;
            m_bDriftTurnEnding = true;
        }
    if (m_pVehicle && m_pVehicle->m_bWasInWater)
        return;

    const bool bLeftGrounded = !IsWheelInAir(FL) || !IsWheelInAir(RL);
    const bool bRightGrounded = !IsWheelInAir(FR) || !IsWheelInAir(RR);
    if (!m_bDriftTurnLeft && !m_bDriftTurnRight)
        return;
    // The burst rises on the side the car slides towards; the far side throws its own.
    const bool bNear = m_bDriftTurnLeft ? bLeftGrounded : bRightGrounded;
    const bool bFar = m_bDriftTurnLeft ? bRightGrounded : bLeftGrounded;
    if (bNear) {
        StartEmitter(kDriftWheelRocks, m_vFrontWheelsMid, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DRIFT_TURN_WHEEL_ROCKS);
        StartEmitter(kDriftSideSmoke, m_vCentre, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DRIFT_TURN_SIDE_SMOKE);
        StartEmitter(kDriftWheelSmoke, m_vFrontWheelsMid, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DRIFT_TURN_WHEEL_SMOKE);
    }
    if (bFar) {
        StartEmitter(kDriftOppRocks, m_vCentre, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DRIFT_TURN_OPPSIDE_ROCKS);
        StartEmitter(kDriftOppSmoke, m_vCentre, 0.f, 0.f, 0.f, QorVehicleFxPoolEffect::DRIFT_TURN_OPPSIDE_SMOKE);
    }
}

void QorVehicleSurfaceFx::UpdateDriftTurn(float fFrameTime)
{
    const Tuning& t = m_tuning;
    if (m_bDriftTurnEnding) {
        // The timer is tested before it is advanced, so the slots are stopped on the call after it
        // reaches 1. With steps of 0.4 it goes to 0.4, 0.8 and 1.2, and the fourth call clears
        // everything; until then the clamp below holds fFade at 0.
        if (m_fDriftTurnFadeTime >= 1.f) {
            for (int i = kDriftOppRocks; i <= kDriftWheelSmoke; ++i)
                StopEmitter(i);
            m_bDriftTurnLeft = m_bDriftTurnRight = m_bDriftTurnEnding = false;
            m_fDriftTurnFadeTime = 0.f;
        } else {
            m_fDriftTurnFadeTime += fFrameTime;
        }
    }
    if (!AnyHeld(kDriftOppRocks, kDriftWheelSmoke))
        return;
    const bool bLeftState = m_bDriftTurnLeft;
    const float fFade = std::clamp(1.f - m_fDriftTurnFadeTime, 0.f, 1.f);
    const float f50 = std::min(std::fabs(m_fSpeedKmh) / t.fDriftTurnSpeedScale, 1.f);
    const float f15 = std::min(std::fabs(m_fSpeedKmh) / t.fDriftTurnFastSpeedScale, 1.f);
    const float fa = std::min(m_fAverageLateralSlip, 1.f);
    const float fLeft = std::min((GetGroundSpeed(FL) + GetGroundSpeed(RL)) * 0.5f, 1.f);
    const float fRight = std::min((GetGroundSpeed(FR) + GetGroundSpeed(RR)) * 0.5f, 1.f);
    bool bAnyGrass = false, bAllSnow = true, bAllGrass = true;
    for (int w = 0; w < 4; ++w) {
        bAnyGrass = bAnyGrass || OnGrass(w);
        bAllGrass = bAllGrass && OnGrass(w);
        bAllSnow = bAllSnow && OnSnow(w);
    }
    const float fGrass = bAnyGrass ? 1.f : 0.f;
    const float fSnowFactor = bAllSnow && !bAllGrass ? 0.2f : 1.f;
    const float fSide = bLeftState ? fRight : fLeft;

    float b = 0.f;
    // One side's pair of wheels is enough to choose the value, with gravel before snow. The smoke
    // loop multiplies its amount by b, so on plain mud, or in wet weather outside deep snow
    // levels, the smoke amount is 0 while the stones go on.
    if (!(IsWetWeather() && !IsDeepSnowLevel())) {
        if ((OnGravel(FL) && OnGravel(RL)) || (OnGravel(FR) && OnGravel(RR)))
            b = 1.f;
        else if ((OnSnow(FL) && OnSnow(RL)) || (OnSnow(FR) && OnSnow(RR)))
            b = (OnOffroad(FL) && OnOffroad(RL)) || (OnOffroad(FR) && OnOffroad(RR)) ? 0.75f
                                                                                                                    : 0.25f;
    }
    const float fDensity = SmokeDensity();
    const Vector3 grass = GrassColor();
    const Vector4 plainColor = CarSmokeColor(false, fFade * f15);

    if (const EmitterFeed feed = GetFeed(kDriftOppRocks)) {
        feed.Float(ATTR_POWER, fSide * fFade);
        feed.Float(ATTR_SPEED_EDITOR, fa * 10.f * fFade * fSnowFactor);
        feed.Float(ATTR_AMOUNT, fFade * f50 * m_fAmountFactor * fSnowFactor);
        feed.Float(ATTR_WET_AND_DRY, b);
        feed.Color(ATTR_CUSTOM_COLOR, plainColor);
        feed.Float(ATTR_IS_GRASS, fGrass);
        feed.Color(ATTR_GRASS_COLOR, Vector4(grass.x, grass.y, grass.z, fFade * f15));
        feed.Int(ATTR_LEFT_RIGHT, bLeftState ? 1 : 0);
        SendCullingTransform(kDriftOppRocks);
    }
    if (const EmitterFeed feed = GetFeed(kDriftWheelRocks)) {
        feed.Float(ATTR_POWER, (bLeftState ? GetGroundSpeed(FL) : GetGroundSpeed(FR)) * fFade);
        feed.Float(ATTR_SPEED_EDITOR, 0.f);
        feed.Float(ATTR_AMOUNT, fa * f50 * fFade * m_fAmountFactor);
        feed.Float(ATTR_WET_AND_DRY, b);
        feed.Color(ATTR_CUSTOM_COLOR, plainColor);
        feed.Int(ATTR_LEFT_RIGHT, bLeftState ? 0 : 1);
    }
    for (int iSlot : {kDriftSideSmoke, kDriftOppSmoke, kDriftWheelSmoke}) {
        const EmitterFeed feed = GetFeed(iSlot);
        if (!feed)
            continue;
        feed.Float(ATTR_POWER, fSide * fFade);
        feed.Float(ATTR_SPEED_EDITOR, fa * 10.f * fFade);
        feed.Float(ATTR_AMOUNT, fFade * f50 * m_fAmountFactor * b);
        feed.Float(ATTR_WET_AND_DRY, b);
        feed.Color(ATTR_CUSTOM_COLOR, CarSmokeColor(true, fFade * f15 * fDensity));
        // The wheel smoke takes the opposite value from the other two, just as the wheel stones do
        // against the far-side stones.
        const bool bOne = iSlot == kDriftWheelSmoke ? !bLeftState : bLeftState;
        feed.Int(ATTR_LEFT_RIGHT, bOne ? 1 : 0);
        if (iSlot == kDriftOppSmoke)
            SendCullingTransform(iSlot);
    }
}
