#pragma once
// One frame of the engine. The order is written down in FrameLoop.cpp and in
// docs/frame-order.md.
#include <cstddef>
#include <cstdint>

#include "platform/object/EngineTypes.h"

namespace Brenmor::GameServices {
class Component;
}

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

    // The component pass of one hook kind now running, as a hook called by it sees it: a
    // number that differs for every pass (0 when none of that kind runs), the index of the
    // component being called, the pass's length, and the version of the callback lists its
    // components were taken at (two passes of a kind taken at the same version hold the same
    // components in the same order). Lets a hook do the work of later components of its own
    // kind at once when that gives the same result.
    struct PassView {
        uint64_t uSerial = 0;
        size_t uCurrent = 0;
        size_t uCount = 0;
        uint64_t uListVersion = 0;
    };
    static PassView GetRunningPass(GameServices::CallbackType eKind);
    // The component at index u of that pass (null past its end or when none runs), and
    // whether the pass, as things stand now, will call it at its turn (it is still on its
    // actor and its actor is updated).
    static GameServices::Component* GetPassComponent(GameServices::CallbackType eKind, size_t u);
    static bool WillPassCall(GameServices::CallbackType eKind, size_t u);
};

} // namespace Brenmor::Game
