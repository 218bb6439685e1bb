#pragma once
// What a peer keeps of a remote car: the last 24 states received, newest first through an
// index ring (receiving a state rotates indices, it copies no snapshot), and the figures of
// the smoothed, slightly delayed replay that places the remote car every frame.
#include <array>
#include <cstdint>

namespace Brenmor::Network {

// One received car state, in the receiver's clock.
struct VehicleSnapshot {
    uint8_t uMarker = 27;      // the timestamp marker byte of the frame
    uint32_t uTime = 0;        // ms, the sender's send time converted to the local clock
    uint8_t uMessage = 134;    // the message byte of the frame
    float afPosition[3] = {};  // m, world
    float afOrientation[4] = {0.f, 0.f, 0.f, 1.f}; // x, y, z, w
    float afLinearVelocity[3] = {};  // m/s
    float afAngularVelocity[3] = {}; // rad/s
    float fSteering = 0.f;     // -1 (left) .. 1
    uint8_t uGear = 0;
    uint8_t uLightMode = 0;
    float fThrottle = 0.f;     // 0..1
    float fBrake = 0.f;        // 0..1
    bool bHandbrake = false;
    float fEngineSpeed = 0.f;  // rad/s, -1500..1500
};

struct VehicleStateHistory {
    static constexpr int kCapacity = 24;

    std::array<VehicleSnapshot, kCapacity> aSnapshots{};
    std::array<int, kCapacity> aOrder{}; // indices into aSnapshots, newest first
    int iCount = 0;                      // valid snapshots, 0..24
    float fSmoothedDelay = 100.f;        // ms
    float fTargetDelay = 100.f;          // ms
    bool bExtrapolating = false;
    float fExtrapolationTime = 0.f;      // s
    uint32_t uRenderTime = 0;            // ms, local clock
    float fBlendFactor = 0.03f;          // 0.03..0.1
    int32_t iExtrapolatedFrames = 0;
    int32_t iFrames = 0;
    float fLargestError = 0.f;           // m
    uint32_t uLastReceived = 0;          // ms, local clock
    uint32_t uReceived = 0;              // states received in the session (a reset keeps it)

    // Empty, order 0..23, the starting delays and blend, counters cleared; now is the last
    // received time.
    void Reset(uint32_t uNow);
    // Rotates the ring by one (wrapping) and returns the snapshot that takes the newest state.
    VehicleSnapshot& PushSnapshot();
    const VehicleSnapshot& Newest() const { return aSnapshots[aOrder[0]]; }
    const VehicleSnapshot& At(int iOrder) const { return aSnapshots[aOrder[iOrder]]; }
};

// ms between received states on average; 0 with fewer than 2.
float AverageInterval(const VehicleStateHistory& history);
// The replay delay to aim for (ms).
float ComputeDelay(float fCurrentDelay, const VehicleStateHistory& history, uint32_t uNow);
// The state at render time t (ms); returns the order index reached (0: t is at or past the newest).
int Sample(const VehicleStateHistory& history, VehicleSnapshot& out, uint32_t uRenderTime);
// Between an older and a newer state, x in 0..1.
void Interpolate(VehicleSnapshot& out, const VehicleSnapshot& newer, const VehicleSnapshot& older, float fX);

// Spherical interpolation from a to b (x, y, z, w) by t in 0..1 along the shorter arc,
// normalised.
void SlerpOrientation(const float afFrom[4], const float afTo[4], float fT, float afOut[4]);
// How firmly the replay pulls the car towards its state for a position error (m) over a
// frame (s): 0.03 for errors up to 2 frames' worth of 1 m/s, 0.1 from 20, steep between.
float ComputeBlendTarget(float fErrorLength, float fFrameTime);

// The car body the replay moves: world pose and velocities.
struct ReplayBody {
    float afPosition[3] = {};                       // m
    float afOrientation[4] = {0.f, 0.f, 0.f, 1.f}; // x, y, z, w
    float afLinearVelocity[3] = {};                 // m/s
    float afAngularVelocity[3] = {};                // rad/s
};
// One frame of the remote car's replay (frame time in s, now in ms of the local clock):
// moves the replay delay and render time on, samples the history and pulls the body
// towards the sample. False, with the body untouched, while fewer than 2 states are kept;
// the sample then holds nothing to apply.
bool StepReplay(VehicleStateHistory& history, float fFrameTime, uint32_t uNow, ReplayBody& body,
                VehicleSnapshot& sample);

// Bounds of the replay delay (ms) and of a frame's time (s).
inline constexpr float kMinReplayDelay = 20.f;
inline constexpr float kMaxReplayDelay = 300.f;
inline constexpr float kMaxReplayFrameTime = 0.5f;

} // namespace Brenmor::Network
