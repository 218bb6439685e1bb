/*
 * Turns the trees around the road ahead of a car into an echo strength. Update decides when a new
 * sample is due and lets a tunnel override the result. Sample projects the car onto its racing
 * line, takes points along it, gathers the chunks around them, counts the trees near the points by
 * side, and smooths the resulting ratio over a short history. The functions keep no state of their
 * own: counters, history and last sample time are all read from and written to the sound
 * component, so GetRatio is meaningful only after CountTrees has filled the counters.
 */
#include "game/vehicle/QorTreeReverb.h"

#include <algorithm>

#include "game/sound/QorRallySound.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/world/QorTunnel.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/world/GenericInstanceSpawner.h"
#include "runtime/racing/paths/Va2Geometry.h"

using namespace Brenmor;
using Game::GenericInstanceSpawner;

namespace {

constexpr int kRows = GenericInstanceSpawner::kChunkRows;
constexpr int kLastRowStart = GenericInstanceSpawner::kChunkCount - GenericInstanceSpawner::kChunkRows; // 16256

int Column(int iChunk) { return iChunk % kRows; }
int ClampChunk(int iChunk) { return std::clamp(iChunk, 0, kLastRowStart); }

} // namespace

void QorTreeReverb::Update(QorVehicleSnd& snd, float fClock)
{
    if (snd.m_bForceDebugReverb)
        return; // the debug value holds, tunnels included
    // A negative last time means no sample was taken yet, and a full period is assumed so that the
    // first call samples at once.
    const float fElapsed = snd.m_fLastReverbTime < 0.f ? kSamplePeriod : fClock - snd.m_fLastReverbTime;
    if (fElapsed >= kSamplePeriod) {
        snd.m_fReverb = Sample(snd);
        snd.m_fLastReverbTime = fClock;
    }
    // Comes after the sampling so that the tunnel value wins, while the history keeps following
    // the trees. Once the car is out, the value is replaced at the next sample.
    if (snd.m_pTunnel && snd.m_pTunnel->m_iCurrentTunnel >= 0)
        snd.m_fReverb = kTunnelReverb;
}

void QorTreeReverb::GetSamplePoints(const GameServices::CatmullSpline& line, float fDistance,
                                    Math::Vector3 (&aPoints)[kSamplePointCount])
{
    const float afOffsets[kSamplePointCount] = {-3.f, 0.f, 15.f, 30.f, 45.f, 60.f}; // m along the line
    for (int m = 0; m < kSamplePointCount; ++m) {
        Math::Vector3 direction;
        line.GetPosDirAtDistance(fDistance + afOffsets[m], aPoints[m], direction);
        // Flattened so that height differences along the road do not add to the tree distances.
        aPoints[m].z = 0.f;
    }
}

std::set<int> QorTreeReverb::GetSearchChunks(int iCarChunk, const int (&aiPointChunks)[kSamplePointCount - 1])
{
    // A set, because neighbours of successive steps overlap and a chunk visited twice would have
    // its trees counted twice.
    std::set<int> chunks{iCarChunk};
    int a = iCarChunk;
    for (const int c : aiPointChunks) {
        // Neighbours are added per step from one chunk to a different one. If all points lie in
        // the car's chunk, that chunk alone is searched.
        if (c == a)
            continue;
        // The index difference tells the direction: 1 is the next column, kRows the next row, and
        // kRows + 1 or kRows - 1 a diagonal. Any other step, such as a jump over a chunk, adds
        // only the chunk it reaches.
        const int iStep = c - a;
        const int colA = Column(a);
        if (iStep == 1 || iStep == -1) {
            // along a row: the rows either side
            if (c >= kRows)
                chunks.insert({c - kRows, a - kRows});
            if (c < kLastRowStart)
                chunks.insert({c + kRows, a + kRows});
        } else if (iStep == kRows || iStep == -kRows) {
            // along a column: the columns either side
            if (Column(c) != 0)
                chunks.insert({c - 1, a - 1});
            // The column checks stop an index from running over the end of its row: one past the
            // last column would be the first chunk of the next row, far from the road.
            if (Column(c) != kRows - 1)
                chunks.insert({c + 1, a + 1});
        } else if (iStep == kRows + 1 || iStep == -(kRows + 1)) {
            // On this diagonal row and column change the same way, and s is the sign of both. The
            // chunks one and two steps along the column and along the row from a flank the road on
            // its two sides.
            const int s = iStep > 0 ? 1 : -1;
            chunks.insert({ClampChunk(a + kRows * s), ClampChunk(a + 2 * kRows * s)});
            if (!((s == -1 && colA == 0) || (s == 1 && colA == kRows - 1)))
                chunks.insert(a + s);
            // From the last column but one, a + 2 would already be in the next row, and from
            // column 1, a - 2 in the row before.
            if (!((s == -1 && colA == 1) || (s == 1 && colA == kRows - 2)))
                chunks.insert(a + 2 * s);
            if (colA != kRows - 1)
                chunks.insert(std::max(a - kRows, 0) + 1);
            if (colA != 0)
                chunks.insert(std::min(a + kRows, kLastRowStart) - 1);
        } else if (iStep == kRows - 1 || iStep == -(kRows - 1)) {
            const int s = a - c > 0 ? 1 : -1;
            chunks.insert({ClampChunk(a + kRows * s), ClampChunk(a + 2 * kRows * s)});
            if (!((s == 1 && colA == 0) || (s == -1 && colA == kRows - 1)))
                chunks.insert(a - s);
            if (!((s == 1 && colA == 1) || (s == -1 && colA == kRows - 2)))
                chunks.insert(a - 2 * s);
            if (colA != kRows - 1)
                chunks.insert(std::min(a + kRows, kLastRowStart) + 1);
            if (colA != 0)
                chunks.insert(std::max(a - kRows, 0) + 1);
        }
        chunks.insert(c);
        a = c;
    }
    return chunks;
}

void QorTreeReverb::CountTrees(QorVehicleSnd& snd, const GenericInstanceSpawner& spawner, const std::set<int>& chunks,
                               const Math::Vector3 (&aPoints)[kSamplePointCount])
{
    snd.m_iTreeCount = 0;
    snd.m_iNearTreeCount = 0;
    snd.m_iRightTreeCount = 0;
    snd.m_iLeftTreeCount = 0;
    const float fNear2 = snd.m_fTreesDistanceFromRoad * snd.m_fTreesDistanceFromRoad;
    for (const int iChunk : chunks) {
        // Groups lie one after another in a chunk, so the running sum gives each start: counts of
        // 10, 4 and 7 start at 0, 10 and 14. It has to advance for skipped groups as well, or all
        // later groups would read the wrong instances.
        size_t uFirst = 0; // the group's first instance within the chunk
        for (const GenericInstanceSpawner::ChunkGroup& group : spawner.GetChunkGroups(iChunk)) {
            const size_t uStart = uFirst;
            uFirst += group.uCount;
            const Game::GenericInstanceType* pType = spawner.GetGenericInstanceType(group.uType);
            if (!pType || !pType->bHasModel)
                continue; // no model: not a tree
            // Counts each instance with a model, whatever its height or distance. GetRatio does
            // not use this total.
            snd.m_iTreeCount += group.uCount;
            const Game::GenericInstance* pFirst = spawner.GetChunkInstance(iChunk, uStart);
            if (!pFirst)
                continue;
            // The 16-bit scale maps to 0 to 50 times the model height: 13107 is 0.2 of the range,
            // so a model of height 1.5 stands 15 m tall. The group's first instance decides for
            // the whole group.
            const float fHeight = static_cast<float>(pFirst->uScale) / 65535.f * 50.f * pType->fModelHeight; // m
            if (!(fHeight > snd.m_fTreesHeightThreshold))
                continue;
            for (size_t j = 0; j < group.uCount; ++j) {
                const size_t uIndex = uStart + j;
                if (uIndex >= static_cast<size_t>(kMaxChunkInstances))
                    break;
                const Game::GenericInstance* pTree = spawner.GetChunkInstance(iChunk, uIndex);
                if (!pTree)
                    break;
                Math::Vector3 t;
                pTree->FillPosition(t, 0.f);
                // Starts at 1 because P0 is not a place to be near; it only gives the first
                // stretch its direction.
                for (int m = 1; m < kSamplePointCount; ++m) {
                    const float dx = t.x - aPoints[m].x;
                    const float dy = t.y - aPoints[m].y;
                    const float dz = t.z - aPoints[m].z;
                    if (dx * dx + dy * dy + dz * dz > fNear2)
                        continue;
                    ++snd.m_iNearTreeCount;
                    // which side of the stretch from the point before: the sign of the cross product
                    const Math::Vector3 d = aPoints[m - 1] - t;
                    const Math::Vector3 w = aPoints[m - 1] - aPoints[m];
                    // With P0 at (0, 0), P1 at (0, 15) and a tree at (5, 10), w is (0, -15) and d
                    // is (-5, -10), which gives 75: right. A tree exactly on the line gives 0 and
                    // counts as left.
                    if (w.x * (-d.y) + w.y * d.x > 0.f)
                        ++snd.m_iRightTreeCount;
                    else
                        ++snd.m_iLeftTreeCount;
                    // A tree counts once, for the first point in reach, so the near count is
                    // always the sum of left and right.
                    break;
                }
            }
        }
    }
}

float QorTreeReverb::GetRatio(const QorVehicleSnd& snd)
{
    // Both sides must exceed the threshold, since a dense wood on one side alone gives no echo.
    if (snd.m_iRightTreeCount <= snd.m_iSideTreesThreshold || snd.m_iLeftTreeCount <= snd.m_iSideTreesThreshold)
        return 0.f;
    const int iRange = snd.m_iTotalTreesThreshold - snd.m_iSideTreesThreshold;
    // both thresholds set alike (debug entries): the sides already passed the total, full echo
    if (iRange <= 0)
        return 1.f;
    // With a side threshold of 5 and a total of 25, 6 trees right and 9 left give (15 - 5) / 20 =
    // 0.5. More than 25 near trees give a ratio above 1, which is left to the limits in Sample.
    return static_cast<float>(snd.m_iNearTreeCount - snd.m_iSideTreesThreshold) / static_cast<float>(iRange);
}

float QorTreeReverb::Sample(QorVehicleSnd& snd)
{
    float fRatio = 0.f;
    const QorVehicle* pCar = snd.GetOwner() ? GameServices::GetComponent<QorVehicle>(snd.GetOwner()) : nullptr;
    const GameServices::CatmullSpline* pLine = pCar ? pCar->m_pRacingLine : nullptr;
    if (FindFirstHeightmapComponent() && pLine && pLine->GetSegmentCount() > 0) {
        const Math::Vector3 carPosition = snd.GetOwner()->GetPos();
        const float fDistance = pCar->GetLineTracker().Project(*pLine, carPosition).fDistance;
        Math::Vector3 aPoints[kSamplePointCount];
        GetSamplePoints(*pLine, fDistance, aPoints);
        if (const GenericInstanceSpawner* pSpawner = GenericInstanceSpawner::GetInstance()) {
            int aiChunks[kSamplePointCount - 1];
            for (int m = 1; m < kSamplePointCount; ++m)
                aiChunks[m - 1] = pSpawner->GetInstanceChunkIndex(aPoints[m]);
            CountTrees(snd, *pSpawner, GetSearchChunks(pSpawner->GetInstanceChunkIndex(carPosition), aiChunks),
                       aPoints);
        } else {
            snd.m_iTreeCount = snd.m_iNearTreeCount = snd.m_iRightTreeCount = snd.m_iLeftTreeCount = 0;
        }
        fRatio = GetRatio(snd);
    }
    // The lower limit also lifts a ratio of 0, so a level with a positive minimum echoes a little
    // without any trees. With no rally sound the ratio stays as it is.
    if (const QorRallySound* pRallySound = QorRallySound::s_pInstance) {
        if (fRatio <= pRallySound->m_fMinTreesReverb)
            fRatio = pRallySound->m_fMinTreesReverb;
        else if (fRatio >= pRallySound->m_fMaxTreesReverb)
            fRatio = pRallySound->m_fMaxTreesReverb;
    }
    // the history holds five values from the sound's start; a sound never started begins at 0
    snd.m_reverbHistory.resize(kHistoryLength, 0.f);
    // Oldest out, newest in, so the length stays at kHistoryLength and the fixed divisor below is
    // right. From five zeros, a steady ratio of 0.5 yields 0.1, then 0.2, and reaches 0.5 at the
    // fifth sample.
    snd.m_reverbHistory.erase(snd.m_reverbHistory.begin());
    snd.m_reverbHistory.push_back(fRatio);
    float fSum = 0.f;
    for (const float f : snd.m_reverbHistory)
        fSum += f;
    return fSum / static_cast<float>(kHistoryLength);
}
