// One engine frame. This is the one place where the order of a frame is decided;
// docs/frame-order.md says the same in prose. Services of other engine groups are
// called at the marked one-line sites, in this order:
//
//   0. The game context starts the frame: frame index, unscaled step, game step
//      (unscaled x time factor, 0 while paused), clocks; the engine clock advances
//      by the game step.
//   1. Input is sampled and dispatched (input manager update).
//   2. Timed events that are due run, in the order they were added. An event added
//      during a frame (delay 0 included) runs at the start of a later frame, never
//      inside the update that added it.
//   3. Archives queued for loading are mounted; the level-loading state machine
//      advances one step (begin, archive steps, loaded, ready, done).
//   4. Physics, only while a level runs: as many fixed 10 ms steps as the game time
//      owed allows (the remainder carries to the next frame). Each step:
//      BeforePhysicsStep on the components, the world step, collision and trigger
//      reports delivered, AfterPhysicsStep on the components, then OnAfterPhysicsStep
//      on the engine-managed objects.
//   5. While a level runs: Manage on the components, OnManage on the engine-managed
//      objects; PostManage on the components, OnPostManage on the objects;
//      OnUpdate on the objects; PostUpdate on the components, OnPostUpdate on the
//      objects. Components run in actor-list order, each actor's in its own order.
//   6. The game-engine object's manage hook (the game's per-frame manager updates).
//      Then the cameras: each runs its active mode on the game step; shakes decay.
//   7. GUI animations advance on the unscaled step; end callbacks that became due run.
//   8. Audio update.
#include "platform/engine/FrameLoop.h"

#include <cmath>

#include "platform/audio/IAudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/PACLoader.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"

namespace Brenmor::Game {

namespace {

// Physics time is counted in whole microseconds so that the number of steps per frame
// never depends on float rounding.
constexpr int64_t kPhysicsStepMicros = 10000;
int64_t s_iOwedMicros = 0;
uint64_t s_uPhysicsSteps = 0;

int64_t ToMicros(float fSeconds) { return static_cast<int64_t>(std::llround(static_cast<double>(fSeconds) * 1e6)); }

void RunPhysicsSteps(GameEngine& engine, GameContext& context)
{
    s_iOwedMicros += ToMicros(context.GetTime());
    while (s_iOwedMicros >= kPhysicsStepMicros) {
        s_iOwedMicros -= kPhysicsStepMicros;
        ++s_uPhysicsSteps;
        // [components] BeforePhysicsStep on every started component.
        Brenmor::Physics::PhysicsManager::GetInstance()->Step();
        Brenmor::Physics::PhysicsManager::GetInstance()->DeliverReports();
        // [components] AfterPhysicsStep on every started component.
        // [objects] OnAfterPhysicsStep on every engine-managed object.
        (void)engine;
    }
}

void RunUpdates(GameEngine& engine, GameContext& context)
{
    // [components] Manage;      [objects] OnManage
    // [components] PostManage;  [objects] OnPostManage
    // [objects] OnUpdate
    // [components] PostUpdate;  [objects] OnPostUpdate
    (void)engine;
    (void)context;
}

} // namespace

double FrameLoop::GetPhysicsRemainder() { return static_cast<double>(s_iOwedMicros) * 1e-6; }

uint64_t FrameLoop::GetPhysicsStepCount() { return s_uPhysicsSteps; }

void FrameLoop::Reset()
{
    s_iOwedMicros = 0;
    s_uPhysicsSteps = 0;
}

int FrameLoop::RunFrame(GameEngine& engine, float fUnmodifiedStep)
{
    GameContext& context = engine.GetContext();

    // 0. Frame start.
    context.BeginFrame(fUnmodifiedStep);
    QMUScriptEventManager& events = QMUScriptEventManager::GetInstance();
    events.SetCurrentFrame(context.GetFrameIndex()); // events added from here wait for the next frame
    Core::AdvanceClock(context.GetTime()); // the engine clock runs on game time

    // 1. Input.
    Input::InputManager::GetInstance()->Update(static_cast<uint32_t>(context.GetFrameIndex()));

    // 2. Timed events.
    events.Update(context.GetFrameIndex(), context.GetTime(), context.GetUnmodifiedTime());

    // 3. Archives and level loading.
    PACLoader::Update();
    engine.UpdateLevelLoading();

    // 4. Physics and 5. component and object updates, while a level runs.
    if (engine.IsLevelRunning()) {
        RunPhysicsSteps(engine, context);
        RunUpdates(engine, context);
    }

    // 6. The game-engine object's manage hook.
    const int iResult = engine.OnManage(context);
    if (iResult != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::FrameLoop::RunFrame", "OnManage returned 0x%x",
                   static_cast<unsigned>(iResult));
    QMUCamera::UpdateAll(context.GetTime());

    // 7. GUI.
    QMUGuiManager::GetInstance()->Update(context.GetUnmodifiedTime());

    // 8. Audio.
    if (Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver())
        pAudio->Update(context.GetUnmodifiedTime());

    return iResult;
}

} // namespace Brenmor::Game
