#pragma once
// One check for a recording that comes from another machine (a downloaded ghost, a replay
// file), run once when it is loaded rather than on every frame it plays: the car's chassis
// track must be a drive a car could have made on the stage it is loaded on. A value that is
// not a number, lies far outside the stage or starts away from its start line would otherwise
// reach the physics at every step (a log line per frame, a car nowhere), or let a run from
// another stage stand for this one.
#include "game/vehicle/QorVehicleReplayable.h"
#include "platform/math/Vector.h"

// Where a loaded recording may put the car: the stage's extent (its route, from end to end,
// and its start) and its start line. An area that knows neither still bounds every position
// by kFarthest from the world's origin.
struct QorStageArea {
    bool bHasExtent = false;
    Brenmor::Math::Vector3 vMin, vMax; // m, the box around every point added
    bool bHasStart = false;
    Brenmor::Math::Vector3 vStart; // m, where the stage's cars stand at the start

    // Grows the extent to hold the point (a point that is not finite is left out).
    void Add(const Brenmor::Math::Vector3& v);
    // The start line, which the extent then holds too.
    void SetStart(const Brenmor::Math::Vector3& v);
};

class QorReplayCheck {
public:
    using ChassisTrack = Va2ScenePath<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>;

    // m beyond the stage's extent a recorded car may stand: a car that leaves the road is put
    // back on it tens of metres away, so this is many times what a real run shows, and far less
    // than the distance between two stages of one rally.
    static constexpr float kAreaMargin = 500.f;
    // m from the start line the first point may lie: the car stands on the line when the
    // recording begins; the grid of a quick race is a few metres across.
    static constexpr float kStartRadius = 100.f;
    // m from the world's origin, on any axis, when the stage's extent is unknown: no stage
    // reaches that far, and every value below it blends without overflow.
    static constexpr float kFarthest = 100000.f;
    // The lengths a recorded rotation may have. The physics records it of unit length to a
    // millionth; an older ghost's path holds it as it was written, and every pose is normalised
    // when applied, exactly for any length in this range. Beyond it the squares lose their
    // precision or overflow, and the normalised pose is no rotation at all.
    static constexpr float kMinRotationLength = 0.001f;
    static constexpr float kMaxRotationLength = 1000.f;
    static constexpr int kFailure = 0x10000;

    // The chassis track as loaded: every point's time within 0 and the recording limit
    // (600,000 ms), its position finite and inside the area's extent grown by kAreaMargin (or
    // within kFarthest), its rotation's length within 0.001 and 1000, its dirt and damage between 0 and 1, the
    // first point within kStartRadius of the start line when the area has one; at least one
    // point when bNeedsPoints. 0, or kFailure with the first fault logged once under pFunction.
    static int CheckChassisTrack(const ChassisTrack& track, const QorStageArea& area, bool bNeedsPoints,
                                 const char* pFunction);
    // A run's own clock in a ghost's header (ms): finite, above 0 and at most the recording
    // limit. 0, or kFailure logged once under pFunction.
    static int CheckRunTime(float fTimeMs, const char* pFunction);
};
