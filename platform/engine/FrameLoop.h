#pragma once
// One frame of the engine. The order is written down in FrameLoop.cpp and in
// docs/frame-order.md.
#include <cstdint>

namespace Brenmor::Game {

class GameEngine;

// Fixed physics step (seconds).
inline constexpr float kPhysicsStepSeconds = 0.01f;

class FrameLoop {
public:
    // Runs one frame of fUnmodifiedStep seconds. Returns the first non-zero code of a
    // hook that must stop the frame (the game-engine object's manage hook), else 0.
    static int RunFrame(GameEngine& engine, float fUnmodifiedStep);
    // Game time owed to physics from earlier frames (seconds, below one step).
    static double GetPhysicsRemainder();
    // Physics steps run since the last Reset.
    static uint64_t GetPhysicsStepCount();
    // Forgets the owed time and the step count (new run, tests).
    static void Reset();
};

} // namespace Brenmor::Game
