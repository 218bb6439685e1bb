/*
 * Decides whether a loaded car track is plausible for a stage. A QorStageArea is filled first,
 * through Add for points and SetStart for the line; CheckChassisTrack then reads it unchanged,
 * takes the track's points in order and stops at the first fault. CheckRunTime stands apart and
 * needs no area.
 */
#include "game/replay/QorReplayCheck.h"

#include <algorithm>
#include <cmath>

#include "game/race/QorReplayManager.h"
#include "platform/core/Log.h"

using Brenmor::Core::LOG_ERROR;
using Brenmor::Math::Vector3;

namespace {

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Squaring 1e20 gives 1e40, past a float's limit of about 3.4e38 but well within a double.
float DistanceBetween(const Vector3& a, const Vector3& b)
{
    // in double: two far values would overflow a float's squares
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

} // namespace

void QorStageArea::Add(const Vector3& v)
{
    // A NaN taken as the first point would stay in both corners through min and max, and
    // CheckChassisTrack would then refuse every position.
    if (!IsFinite(v))
        return;
    if (!bHasExtent) {
        vMin = vMax = v;
        bHasExtent = true;
        return;
    }
    vMin = Vector3(std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z));
    vMax = Vector3(std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z));
}

void QorStageArea::SetStart(const Vector3& v)
{
    if (!IsFinite(v))
        return;
    vStart = v;
    bHasStart = true;
    // Widens the box so that a car standing on the line passes the area test even when the other
    // points lie far off. A second call moves vStart, but the old point stays in the box.
    Add(v);
}

int QorReplayCheck::CheckRunTime(float fTimeMs, const char* pFunction)
{
    // A run of 0 ms is refused although a track point may lie at 0 ms; the limit itself passes in
    // both checks.
    if (std::isfinite(fTimeMs) && fTimeMs > 0.f && fTimeMs <= static_cast<float>(QorReplayManager::MAX_RECORDING_TIME_MS))
        return 0;
    QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The run's time %g ms is not between 0 and %d ms", pFunction,
               static_cast<double>(fTimeMs), QorReplayManager::MAX_RECORDING_TIME_MS);
    return kFailure;
}

int QorReplayCheck::CheckChassisTrack(const ChassisTrack& track, const QorStageArea& area, bool bNeedsPoints,
                                      const char* pFunction)
{
    const int iCount = track.GetNbPoints();
    if (iCount <= 0) {
        // An empty track leaves the function in this block either way, so point 0 exists for the
        // start test at the end.
        if (!bNeedsPoints)
            return 0;
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The car's track holds no point", pFunction);
        return kFailure;
    }
    // An extent from 0 to 1200 on x accepts -500 to 1700; with no extent, each axis runs from
    // -100000 to 100000.
    const Vector3 vMin = area.bHasExtent ? area.vMin - Vector3(kAreaMargin, kAreaMargin, kAreaMargin)
                                         : Vector3(-kFarthest, -kFarthest, -kFarthest);
    const Vector3 vMax = area.bHasExtent ? area.vMax + Vector3(kAreaMargin, kAreaMargin, kAreaMargin)
                                         : Vector3(kFarthest, kFarthest, kFarthest);
    const float fLimitMs = static_cast<float>(QorReplayManager::MAX_RECORDING_TIME_MS);
    for (int i = 0; i < iCount; ++i) {
        const float fTime = track.GetTime(i);
        const QorVehicleReplayable& point = track.GetPoint(i);
        const Vector3& v = point.m_vPosition;
        const Brenmor::Math::Quaternion& q = point.m_qRotation;
        if (!(fTime >= 0.f && fTime <= fLimitMs)) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : Point %d of %d is at %g ms, not between 0 and %d ms", pFunction, i,
                       iCount, static_cast<double>(fTime), QorReplayManager::MAX_RECORDING_TIME_MS);
            return kFailure;
        }
        // the comparisons fail for a value that is not a number, so it is refused here too
        if (!(v.x >= vMin.x && v.x <= vMax.x && v.y >= vMin.y && v.y <= vMax.y && v.z >= vMin.z && v.z <= vMax.z)) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction,
                       "%s : Point %d of %d puts the car at (%g, %g, %g), outside the stage's area (%g, %g, %g) to "
                       "(%g, %g, %g)",
                       pFunction, i, iCount, static_cast<double>(v.x), static_cast<double>(v.y),
                       static_cast<double>(v.z), static_cast<double>(vMin.x), static_cast<double>(vMin.y),
                       static_cast<double>(vMin.z), static_cast<double>(vMax.x), static_cast<double>(vMax.y),
                       static_cast<double>(vMax.z));
            return kFailure;
        }
        // Summed in double so that large components do not overflow before the length is judged. A
        // rotation (0, 0, 0, 2) passes with length 2; all zeros gives 0 and is refused.
        const double dLength = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        if (!(dLength >= kMinRotationLength && dLength <= kMaxRotationLength)) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : Point %d of %d has a rotation of length %g, not near 1", pFunction,
                       i, iCount, dLength);
            return kFailure;
        }
        const float fDirt = point.Dirt(), fDamage = point.Damage();
        if (!(fDirt >= 0.f && fDirt <= 1.f && fDamage >= 0.f && fDamage <= 1.f)) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : Point %d of %d has dirt %g and damage %g, not between 0 and 1",
                       pFunction, i, iCount, static_cast<double>(fDirt), static_cast<double>(fDamage));
            return kFailure;
        }
    }
    // Comes last, when every position is known to be finite. A first point off by (60, 0, 80) lies
    // 100 m away and just passes.
    if (area.bHasStart) {
        const float fDistance = DistanceBetween(track.GetPoint(0).m_vPosition, area.vStart);
        if (!(fDistance <= kStartRadius)) {
            QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The run starts %.0f m from the stage's start line (at most %.0f m)",
                       pFunction, static_cast<double>(fDistance), static_cast<double>(kStartRadius));
            return kFailure;
        }
    }
    return 0;
}
