/*
 * Replays a remote car slightly in the past, so that unevenly spaced states still give smooth
 * motion. PushSnapshot hands out the slot for a received state; StepReplay then eases the delay
 * towards ComputeDelay's target, samples the history at now minus that delay and pulls the body
 * part of the way to the sample carried forward to now. Reset has to run before the first push,
 * because it gives each ring position its own index. Times sit on a wrapping clock and are
 * compared through signed differences.
 */
#include "runtime/online/VehicleStateHistory.h"

#include <algorithm>
#include <cmath>

namespace Brenmor::Network {

namespace {

// ms from b to a on the wrapping 32-bit clock (negative when a is before b).
int32_t Since(uint32_t uA, uint32_t uB)
{
    // The signed reading of the wrapped difference holds while the two times are less than 2^31 ms
    // (about 24 days) apart: 5 and 4294967291 give 10.
    return static_cast<int32_t>(uA - uB);
}

float Lerp(float fFrom, float fTo, float fX)
{
    return fFrom + (fTo - fFrom) * fX;
}

void Lerp3(const float afFrom[3], const float afTo[3], float fX, float afOut[3])
{
    for (int i = 0; i < 3; ++i)
        afOut[i] = Lerp(afFrom[i], afTo[i], fX);
}

float Length3(const float afV[3])
{
    return std::sqrt(afV[0] * afV[0] + afV[1] * afV[1] + afV[2] * afV[2]);
}

constexpr float kPi = 3.14159265358979f;

} // namespace

void VehicleStateHistory::Reset(uint32_t uNow)
{
    VehicleSnapshot blank;
    blank.uTime = uNow;
    aSnapshots.fill(blank);
    for (int i = 0; i < kCapacity; ++i)
        aOrder[i] = i;
    iCount = 0;
    fSmoothedDelay = 100.f;
    fTargetDelay = 100.f;
    bExtrapolating = false;
    fExtrapolationTime = 0.f;
    uRenderTime = 0;
    fBlendFactor = 0.03f;
    iExtrapolatedFrames = 0;
    iFrames = 0;
    fLargestError = 0.f;
    uLastReceived = uNow;
}

// The returned slot still holds its previous values and already counts as the newest, so the
// caller has to fill every field before the history is sampled. From order 0, 1 .. 23 a push gives
// 23, 0 .. 22.
VehicleSnapshot& VehicleStateHistory::PushSnapshot()
{
    // The oldest entry's slot becomes the newest: the ring turns by one index, no snapshot moves.
    for (int& iIndex : aOrder)
        iIndex = iIndex == 0 ? kCapacity - 1 : iIndex - 1;
    iCount = std::min(iCount + 1, kCapacity);
    ++uReceived;
    return aSnapshots[aOrder[0]];
}

float AverageInterval(const VehicleStateHistory& history)
{
    if (history.iCount < 2)
        return 0.f;
    // The states enclose one gap fewer than their number: times 1000, 1050 and 1100 give 100 / 2 =
    // 50 ms.
    const int32_t iSpan = Since(history.Newest().uTime, history.At(history.iCount - 1).uTime);
    return static_cast<float>(iSpan) / static_cast<float>(history.iCount - 1);
}

float ComputeDelay(float fCurrentDelay, const VehicleStateHistory& history, uint32_t uNow)
{
    if (history.iCount < 2)
        return fCurrentDelay;
    // States 50 ms apart give a target of 35. With a current delay of 100, a newest age of 30 and
    // a second age of 80 the result is 35; a newest age of 120 gives 35 + 120 = 155.
    const float fTarget = 0.7f * AverageInterval(history);
    const float fNewestAge = static_cast<float>(Since(uNow, history.Newest().uTime));
    // The replay has caught up with the newest state: hold back behind it again.
    if (fNewestAge >= fCurrentDelay)
        return std::clamp(fTarget, kMinReplayDelay, kMaxReplayDelay) + fNewestAge;
    const float fSecondAge = static_cast<float>(Since(uNow, history.At(1).uTime));
    return std::min({fCurrentDelay, fTarget, fSecondAge});
}

int Sample(const VehicleStateHistory& history, VehicleSnapshot& out, uint32_t uRenderTime)
{
    if (history.iCount <= 0) {
        out = history.Newest();
        return 0;
    }
    int iIndex = 0;
    // Stops at the newest state that is not after the render time. With 1100, 1050 and 1000 kept
    // and 1065 asked for, that is index 1, and the fraction below is 15 / 50 = 0.3.
    while (iIndex < history.iCount && Since(uRenderTime, history.At(iIndex).uTime) < 0)
        ++iIndex;
    if (iIndex == history.iCount)
        iIndex = history.iCount - 1; // before every state kept: the oldest
    const VehicleSnapshot& older = history.At(iIndex);
    if (iIndex != 0 && Since(uRenderTime, older.uTime) > 0) {
        // the newer one lies strictly after the render time, so the span is never 0
        const VehicleSnapshot& newer = history.At(iIndex - 1);
        const float fX = static_cast<float>(Since(uRenderTime, older.uTime)) /
                         static_cast<float>(Since(newer.uTime, older.uTime));
        Interpolate(out, newer, older, fX);
    } else {
        out = older;
    }
    return iIndex;
}

void Interpolate(VehicleSnapshot& out, const VehicleSnapshot& newer, const VehicleSnapshot& older, float fX)
{
    VehicleSnapshot result;
    result.uMarker = older.uMarker;
    result.uMessage = older.uMessage;
    const float fSpan = static_cast<float>(Since(newer.uTime, older.uTime));
    result.uTime = older.uTime + static_cast<uint32_t>(static_cast<int32_t>(fSpan * fX));
    Lerp3(older.afPosition, newer.afPosition, fX, result.afPosition);
    Lerp3(older.afLinearVelocity, newer.afLinearVelocity, fX, result.afLinearVelocity);
    Lerp3(older.afAngularVelocity, newer.afAngularVelocity, fX, result.afAngularVelocity);
    SlerpOrientation(older.afOrientation, newer.afOrientation, fX, result.afOrientation);
    result.fSteering = Lerp(older.fSteering, newer.fSteering, fX);
    result.fThrottle = Lerp(older.fThrottle, newer.fThrottle, fX);
    result.fBrake = Lerp(older.fBrake, newer.fBrake, fX);
    result.fEngineSpeed = Lerp(older.fEngineSpeed, newer.fEngineSpeed, fX);
    // These have no in-between values, so they switch to the newer state at once while the
    // continuous ones blend.
    result.uGear = newer.uGear;
    result.uLightMode = newer.uLightMode;
    result.bHandbrake = newer.bHandbrake;
    out = result; // out may be one of the two
}

void SlerpOrientation(const float afFrom[4], const float afTo[4], float fT, float afOut[4])
{
    float afB[4] = {afTo[0], afTo[1], afTo[2], afTo[3]};
    float fDot = afFrom[0] * afB[0] + afFrom[1] * afB[1] + afFrom[2] * afB[2] + afFrom[3] * afB[3];
    if (fDot < 0.f) { // q and -q are one rotation: take the shorter way round
        for (float& f : afB)
            f = -f;
        fDot = -fDot;
    }
    float fWeightFrom = 1.f - fT;
    float fWeightTo = fT;
    // Close to 1 the sine below would approach 0 as a divisor; there the linear weights are near
    // enough once the result is normalised.
    if (fDot < 0.9995f) {
        const float fAngle = std::acos(std::min(fDot, 1.f));
        const float fSin = std::sin(fAngle);
        fWeightFrom = std::sin((1.f - fT) * fAngle) / fSin;
        fWeightTo = std::sin(fT * fAngle) / fSin;
    }
    // Collected in a local because StepReplay passes the body's orientation as both start and
    // output.
    float afResult[4];
    float fLengthSquared = 0.f;
    for (int i = 0; i < 4; ++i) {
        afResult[i] = afFrom[i] * fWeightFrom + afB[i] * fWeightTo;
        fLengthSquared += afResult[i] * afResult[i];
    }
    const float fLength = std::sqrt(fLengthSquared);
    // Written as a negated test so that a NaN length also ends in the identity rotation.
    if (!(fLength > 0.f)) {
        afOut[0] = afOut[1] = afOut[2] = 0.f;
        afOut[3] = 1.f;
        return;
    }
    for (int i = 0; i < 4; ++i)
        afOut[i] = afResult[i] / fLength;
}

float ComputeBlendTarget(float fErrorLength, float fFrameTime)
{
    const float fRange = 20.f * fFrameTime - 2.f * fFrameTime;
    float fU = 0.f;
    if (fRange > 0.f && std::isfinite(fErrorLength))
        fU = std::clamp((fErrorLength - 2.f * fFrameTime) / fRange, 0.f, 1.f);
    else
        fU = fErrorLength > 0.f ? 1.f : 0.f; // no frame time: any error is a large one
    // An arctangent S-curve. At 0.02 s a frame, errors of 0.04, 0.22 and 0.4 m give u = 0, 0.5 and
    // 1, and a blend of about 0.0315, 0.065 and 0.0985.
    const float fF = (std::atan(30.f * fU - 15.f) + kPi * 0.5f) / kPi * 0.07f + 0.03f;
    return std::clamp(fF, 0.03f, 0.1f);
}

bool StepReplay(VehicleStateHistory& history, float fFrameTime, uint32_t uNow, ReplayBody& body,
                VehicleSnapshot& sample)
{
    // a frame time that is not a positive number moves nothing in time
    const float fDt = fFrameTime > 0.f ? std::min(fFrameTime, kMaxReplayFrameTime) : 0.f;
    history.bExtrapolating = false;
    if (history.iCount < 2)
        return false;

    history.fTargetDelay = ComputeDelay(history.fSmoothedDelay, history, uNow);
    // A 0.03 s frame closes 5 % of the gap, so a delay of 100 heading for 35 becomes 96.75. Taking
    // the target at once would make the render time jump.
    const float fK = std::clamp(fDt / 0.6f, 0.f, 1.f);
    history.fSmoothedDelay += (history.fTargetDelay - history.fSmoothedDelay) * fK;
    history.fSmoothedDelay = std::clamp(history.fSmoothedDelay, kMinReplayDelay, kMaxReplayDelay);

    // replay time never stands still or goes back
    uint32_t uRender = uNow - static_cast<uint32_t>(static_cast<int32_t>(history.fSmoothedDelay));
    const uint32_t uEarliest = history.uRenderTime + 5u;
    if (Since(uRender, uEarliest) < 0)
        uRender = uEarliest;
    ++history.iFrames;
    history.uRenderTime = uRender;

    if (Sample(history, sample, uRender) == 0) {
        ++history.iExtrapolatedFrames;
        history.bExtrapolating = true;
        history.fExtrapolationTime += fDt;
    }

    for (int i = 0; i < 3; ++i) {
        body.afLinearVelocity[i] = sample.afLinearVelocity[i];
        body.afAngularVelocity[i] = sample.afAngularVelocity[i];
    }
    // The sample lies in the past, so its position is carried forward along its velocity: 100 ms
    // at 20 m/s adds 2 m. The cap limits the lead to one second when no new states arrive.
    const float fAhead = std::clamp(static_cast<float>(Since(uNow, sample.uTime)) / 1000.f, 0.f, 1.f); // s
    float afError[3];
    for (int i = 0; i < 3; ++i)
        afError[i] = sample.afPosition[i] - body.afPosition[i] + sample.afLinearVelocity[i] * fAhead;
    const float fTargetBlend = ComputeBlendTarget(Length3(afError), fDt);

    history.fExtrapolationTime = 0.f;
    history.fBlendFactor += (fTargetBlend - history.fBlendFactor) * std::clamp(fDt, 0.f, 1.f);

    SlerpOrientation(body.afOrientation, sample.afOrientation, history.fBlendFactor, body.afOrientation);
    // Just the blend's share of the error is taken in a call: 2 m at 0.03 moves the car 0.06 m.
    for (int i = 0; i < 3; ++i)
        body.afPosition[i] += afError[i] * history.fBlendFactor;

    const VehicleSnapshot& newest = history.Newest();
    float afMiss[3];
    for (int i = 0; i < 3; ++i)
        afMiss[i] = newest.afPosition[i] + newest.afLinearVelocity[i] * fAhead - body.afPosition[i];
    history.fLargestError = std::max(history.fLargestError, Length3(afMiss));
    return true;
}

} // namespace Brenmor::Network
