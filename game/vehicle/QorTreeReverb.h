#pragma once
// Roadside tree reverberation: the camera wind of the followed car echoes when tall trees
// stand close to the road on both sides over the next 60 m. The trees are the level's
// vegetation instances with a model, searched in the spawner's chunks along the car's stage
// line; the count becomes a value between the level's minimum and maximum, averaged over the
// last five samples. Inside a tunnel the echo is the tunnel's (2) whatever the trees say.
// The counters, thresholds and history live on the car's sound component.
#include <set>

#include "platform/math/Vector.h"

class QorVehicleSnd;

namespace Brenmor::GameServices {
class CatmullSpline;
}
namespace Brenmor::Game {
class GenericInstanceSpawner;
}

class QorTreeReverb {
public:
    static constexpr float kSamplePeriod = 0.2f;  // s of the engine clock between two samples
    static constexpr float kTunnelReverb = 2.f;   // the value inside a tunnel
    static constexpr int kHistoryLength = 5;
    static constexpr int kSamplePointCount = 6;   // P0 3 m behind the car, P1..P5 every 15 m from it
    static constexpr int kMaxChunkInstances = 16384;

    // One reverberation update of the followed car at engine clock fClock (s): a new tree
    // sample when 0.2 s have passed since the last (at once the first time), then the tunnel
    // value while the car is inside a tunnel. Nothing while the debug value is forced.
    static void Update(QorVehicleSnd& snd, float fClock);
    // One sample: counts the trees (on the level's terrain, along the car's stage line, in
    // the level's vegetation), turns them into a ratio clamped to the level's rally-sound
    // limits, adds it to the history and returns the history's mean. Without terrain or
    // stage line the counters keep their values and the ratio is 0.
    static float Sample(QorVehicleSnd& snd);

    // The sample points along the line from the car's distance d: P0 at d - 3 and P1..P5 at
    // d, d + 15, .., d + 60, each with its height set to 0.
    static void GetSamplePoints(const Brenmor::GameServices::CatmullSpline& line, float fDistance,
                                Brenmor::Math::Vector3 (&aPoints)[kSamplePointCount]);
    // The chunks searched for a car in chunk iCarChunk with its sample points' chunks
    // aiPointChunks (P1..P5): each chunk the road passes and its neighbours across the road.
    static std::set<int> GetSearchChunks(int iCarChunk, const int (&aiPointChunks)[kSamplePointCount - 1]);
    // Counts the trees of the chunks into the sound's four counters (which it sets to 0 first).
    static void CountTrees(QorVehicleSnd& snd, const Brenmor::Game::GenericInstanceSpawner& spawner,
                           const std::set<int>& chunks, const Brenmor::Math::Vector3 (&aPoints)[kSamplePointCount]);
    // The ratio of the counters as the sound's thresholds read them (0 unless both sides
    // pass the side threshold).
    static float GetRatio(const QorVehicleSnd& snd);
};
