// A downloaded ghost blob (docs/ghost-data.md) as the game reads it: its format told by
// size and leading bytes; a current-format ghost loaded as a replay and as the ghost car of
// the small car of BinReplayCar.h, its replay uncompressed within the manager's bound; a
// legacy ghost's path and sample times read.
// What is checked: a refused load leaves no point on any track (and no recorded length); an
// accepted one holds a length within the recording limit and sound tracks, and as the ghost
// car, with and without a stage's area, a track a car may be put on there; a legacy path
// and its times have the same count, at most 6000; the header's name always ends.
#include "BinReplayCar.h"
#include "FuzzSupport.h"
#include "game/leaderboard/QorGhostData.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    QorGhostData ghost;
    if (ghost.SetData(pData, uSize) != 0) {
        if (uSize <= QorGhostData::kMaxBlobBytes || ghost.GetSize() != 0)
            __builtin_trap();
        return 0;
    }
    (void)ghost.GetGhostTime();
    (void)ghost.GetGhostCarIndex();
    if (ghost.IsCurrentFormat() && ghost.IsLegacyFormat())
        __builtin_trap();
    const QorGhostHeader header = ghost.GetHeader();
    if (std::memchr(header.acPlayerName, 0, sizeof(header.acPlayerName)) == nullptr)
        __builtin_trap();

    if (ghost.IsLegacyFormat()) {
        std::vector<QorGhostTransform> path;
        std::vector<int32_t> times;
        ghost.GetLegacyTransforms(path);
        ghost.GetLegacySampleTimes(times);
        if (path.size() != times.size() || path.size() > static_cast<size_t>(QorGhostData::kLegacyMaxSamples))
            __builtin_trap();
    }
    if (!ghost.IsCurrentFormat())
        return 0;

    BinReplayCar& car = BinReplayCar::FreshForInput();
    QorReplayManager& manager = car.Manager();
    QorGhostHeader out;
    if (ghost.LoadAsReplay(manager, out) != 0) {
        if (car.RecordedPoints() != 0 || manager.GetRecordedLength() != 0.f)
            __builtin_trap();
    } else {
        const float fLength = manager.GetRecordedLength();
        if (!car.RecordedSound() || !(fLength >= 0.f && fLength <= QorReplayManager::MAX_RECORDING_TIME_MS))
            __builtin_trap();
    }

    // as the ghost car, without a stage and on one: a start line at the origin, a route 200 m
    // long; what is accepted on the stage runs there
    QorStageArea stage;
    stage.SetStart(Brenmor::Math::Vector3(0.f, 0.f, 0.f));
    stage.Add(Brenmor::Math::Vector3(200.f, 10.f, 0.f));
    for (const QorStageArea& area : {QorStageArea(), stage}) {
        BinReplayCar& ghostCar = BinReplayCar::FreshForInput();
        ghostCar.Manager().SetStageArea(area);
        const int iStatus = ghost.LoadAsGhost(ghostCar.Manager(), out);
        ghostCar.Manager().SetStageArea(QorStageArea());
        if (iStatus != 0) {
            if (ghostCar.m_ghost.Points() != 0 || ghostCar.Manager().GetGhostLength() != 0.f)
                __builtin_trap();
        } else if (!ghostCar.m_ghost.Sound() || ghostCar.RecordedPoints() != 0 || ghostCar.m_ghost.Points() == 0 ||
                   !ghostCar.m_ghost.Placeable(area) || !(ghostCar.Manager().GetGhostLength() > 0.f)) {
            __builtin_trap();
        }
    }
    return 0;
}
