// One engine frame. This is the one place where the order of a frame is decided;
// docs/frame-order.md says the same in prose. Services of other engine groups are
// called at the marked one-line sites, in this order:
//
//   0. The game context starts the frame: frame index, unscaled step, game step
//      (unscaled x time factor, 0 while paused), clocks; the engine clock advances
//      by the game step.
//   1. Input is sampled and dispatched (input manager update; the menus take one press
//      per frame from their queue, oldest first). Then the pause input
//      (INPUT_MENU_PAUSE) opens the GUI manager's pause menu when a level runs and the
//      frame began with no menu on the stack (QMUGuiManager::OpenInGameMenu says when it
//      may): the game context is paused, and this frame's game step becomes 0 (the
//      engine clock advances after this, by the frame's game step); while a network
//      session is active the menu opens and nothing is paused. The pause is lifted
//      at step 0 of the first frame that finds the pause menu off the stack again. The
//      debug-menu input (INPUT_MENU_DEBUG) opens or closes the developer debug menu where
//      the configuration allows it.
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
//      objects. Components run in actor-list order, each actor's in its own order,
//      each hook only on the components subscribed to its callback kind; objects in
//      creation order.
//   6. The game-engine object's manage hook (the game's per-frame manager updates).
//      Then the profile: the save or load task started before is reported (its data
//      applied, a refused save set aside) and the next pending one starts; the HTTP
//      client's update; the platform wrapper's callback pump. Then the cameras: each
//      runs its active mode on the game step; shakes decay.
//   7. GUI animations advance on the unscaled step; end callbacks that became due run.
//   8. Audio update.
//   9. Render, while a level runs: the scene graph's shown nodes prepare the frame's one
//      view (headless nothing is drawn; the render entities fill their buffers).
#include "platform/gui/QMUFadeToColor.h"
#include "platform/gui/QMUMenuData.h"
#include "platform/engine/FrameLoop.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/IAudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/LogFold.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/PACLoader.h"
#include "platform/render/SceneGraph.h"
#include "platform/render/TextureBaker.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/profile/ProfileBase.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/online/NetworkManager.h"
#include "platform/online/SteamWrapper.h"

namespace Brenmor::Game {

namespace {

// Physics time is counted in whole microseconds so that the number of steps per frame
// never depends on float rounding.
constexpr int64_t kPhysicsStepMicros = 10000;
int64_t s_iOwedMicros = 0;
uint64_t s_uPhysicsSteps = 0;
bool s_bPausedByMenu = false; // the pause flag is the in-game menu's

int64_t ToMicros(float fSeconds) { return static_cast<int64_t>(std::llround(static_cast<double>(fSeconds) * 1e6)); }

using ComponentHook = int (GameServices::Component::*)(GameContext&);

// The components a running pass has not let go of yet. The pass walks plain pointers: while
// no actor lets a component go, each one is held by its actor. The first time one is about to
// go (Actor's components-going hook, called while all are still alive), every running pass
// takes a reference to each of its components, so one let go by its actor stays alive until
// its pass ends and is skipped at its turn.
struct PassHold {
    const std::vector<GameServices::Component*>* pComponents = nullptr;
    std::vector<StrongPtr<GameServices::Component>> held; // empty until a component may go
    bool bHeld = false;
};
std::vector<PassHold*> s_apHolds; // every running pass, outermost first

void HoldRunningPasses()
{
    for (PassHold* pHold : s_apHolds) {
        if (pHold->bHeld)
            continue;
        pHold->held.assign(pHold->pComponents->begin(), pHold->pComponents->end());
        pHold->bHeld = true;
    }
}

// Lists a pass's hold among the running ones for the pass's lifetime (however it ends).
class HoldScope {
public:
    explicit HoldScope(PassHold& hold)
    {
        if (s_apHolds.empty())
            GameServices::Actor::SetComponentsGoingHook(&HoldRunningPasses);
        s_apHolds.push_back(&hold);
    }
    ~HoldScope() { s_apHolds.pop_back(); }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;
};

// The pass of each kind now running (the innermost one when passes nest).
struct RunningPass {
    uint64_t uSerial = 0; // 0: none runs
    const std::vector<GameServices::Component*>* pComponents = nullptr;
    const std::vector<char>* pUpdated = nullptr; // whether each one's actor was updated at uRunVersion
    const PassHold* pHold = nullptr;
    uint64_t uRunVersion = 0;
    size_t uCurrent = 0;
    uint64_t uListVersion = 0; // the callback-list version the components were taken at
};
RunningPass s_aRunning[GameServices::CALLBACK_COUNT];
uint64_t s_uPassSerial = 0;

// Whether the pass calls its component u when its turn comes, as things stand now.
bool WillCall(const RunningPass& pass, size_t u)
{
    const GameServices::Component* pComponent = (*pass.pComponents)[u];
    // Only the pass still holds a component whose actor was destroyed (or that was taken off
    // its actor) by an earlier hook of the pass: it is skipped. Before any component went,
    // every one is still its actor's.
    if (pass.pHold->bHeld && pComponent->GetRefCount() <= 1)
        return false;
    // an actor stopped in place (or made and not started yet) stays built but idle; asked
    // again once a hook of the pass may have started or stopped one
    if (GameServices::Actor::GetRunStateVersion() == pass.uRunVersion)
        return (*pass.pUpdated)[u] != 0;
    const GameServices::Actor* pOwner = pComponent->GetOwner();
    return !pOwner || pOwner->IsUpdated();
}

// Runs a hook on every component subscribed to its callback kind, in actor-list order.
// The components are taken first, so an actor made during the pass waits for the next
// one; a failing component is logged and the others still run.
void RunComponents(GameContext& context, GameServices::CallbackType eKind, ComponentHook hook, const char* pHook)
{
    // The subscribers of each kind, as the last walk over every actor found them: walked
    // again only once an actor, a component or a callback has changed since. Beside each,
    // whether its actor was updated at run-state version uRunVersion.
    struct Subscribers {
        uint64_t uVersion = UINT64_MAX;
        uint64_t uRunVersion = UINT64_MAX;
        std::vector<GameServices::Component*> apComponents;
        std::vector<char> abUpdated;
    };
    static Subscribers s_aSubscribers[GameServices::CALLBACK_COUNT];
    Subscribers& subscribers = s_aSubscribers[eKind];
    if (subscribers.uVersion != GameServices::Actor::GetCallbackListVersion()) {
        subscribers.apComponents.clear();
        for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
            for (const StrongPtr<GameServices::Component>& pComponent : pActor->GetComponents())
                if (pComponent->IsCallbackRegistered(eKind))
                    subscribers.apComponents.push_back(pComponent.Get());
        subscribers.uVersion = GameServices::Actor::GetCallbackListVersion();
        subscribers.uRunVersion = UINT64_MAX;
    }
    const uint64_t uRunVersion = GameServices::Actor::GetRunStateVersion();
    if (subscribers.uRunVersion != uRunVersion) {
        subscribers.abUpdated.clear();
        for (const GameServices::Component* pComponent : subscribers.apComponents) {
            const GameServices::Actor* pOwner = pComponent->GetOwner();
            subscribers.abUpdated.push_back(!pOwner || pOwner->IsUpdated());
        }
        subscribers.uRunVersion = uRunVersion;
    }
    // The pass's own copy of the components it will call, and whether each one's actor was
    // updated when the pass began. The lists are kept from pass to pass (cleared, not freed);
    // a pass started from inside a hook of the same kind takes lists of its own.
    static std::vector<GameServices::Component*> s_aPassLists[GameServices::CALLBACK_COUNT];
    static std::vector<char> s_aPassUpdated[GameServices::CALLBACK_COUNT];
    static bool s_abPassRunning[GameServices::CALLBACK_COUNT] = {};
    std::vector<GameServices::Component*> nested;
    std::vector<char> nestedUpdated;
    const bool bNested = s_abPassRunning[eKind];
    std::vector<GameServices::Component*>& components = bNested ? nested : s_aPassLists[eKind];
    std::vector<char>& abUpdated = bNested ? nestedUpdated : s_aPassUpdated[eKind];
    components.assign(subscribers.apComponents.begin(), subscribers.apComponents.end());
    abUpdated.assign(subscribers.abUpdated.begin(), subscribers.abUpdated.end());
    s_abPassRunning[eKind] = true;
    PassHold hold; // (declared before its scope: it outlives its place in the running list)
    hold.pComponents = &components;
    std::optional<HoldScope> scope(std::in_place, hold);
    RunningPass& running = s_aRunning[eKind];
    const RunningPass outer = running;
    running = RunningPass{++s_uPassSerial, &components, &abUpdated, &hold, uRunVersion, 0, subscribers.uVersion};
    for (size_t u = 0; u < components.size(); ++u) {
        running.uCurrent = u;
        if (!WillCall(running, u))
            continue;
        GameServices::Component* pComponent = components[u];
        const int iResult = (pComponent->*hook)(context);
        if (iResult != 0)
            QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::FrameLoop", "%s of %s on actor %s returned 0x%x", pHook,
                       pComponent->GetTypeInfo()->GetTypeName().c_str(),
                       pComponent->GetOwner() ? pComponent->GetOwner()->GetName().c_str() : "?",
                       static_cast<unsigned>(iResult));
    }
    components.clear();
    scope.reset();
    hold.held.clear(); // the components let go during the pass go now, in the pass's order
    s_abPassRunning[eKind] = bNested;
    running = outer;
}

void RunObjects(GameContext& context, int (BaseObject::*hook)(GameContext*))
{
    BaseObjectStack::GetInstance()->CallAll(hook, &context);
}

void RunPhysicsSteps(GameContext& context)
{
    s_iOwedMicros += ToMicros(context.GetTime());
    while (s_iOwedMicros >= kPhysicsStepMicros) {
        s_iOwedMicros -= kPhysicsStepMicros;
        ++s_uPhysicsSteps;
        RunComponents(context, GameServices::CALLBACK_BEFORE_PHYSICS_STEP, &GameServices::Component::BeforePhysicsStep,
                      "BeforePhysicsStep");
        Brenmor::Physics::PhysicsManager::GetInstance()->Step();
        Brenmor::Physics::PhysicsManager::GetInstance()->DeliverReports();
        RunComponents(context, GameServices::CALLBACK_AFTER_PHYSICS_STEP, &GameServices::Component::AfterPhysicsStep,
                      "AfterPhysicsStep");
        RunObjects(context, &BaseObject::OnAfterPhysicsStep);
    }
}

void RunUpdates(GameContext& context)
{
    RunComponents(context, GameServices::CALLBACK_MANAGE, &GameServices::Component::Manage, "Manage");
    RunObjects(context, &BaseObject::OnManage);
    RunComponents(context, GameServices::CALLBACK_POST_MANAGE, &GameServices::Component::PostManage, "PostManage");
    RunObjects(context, &BaseObject::OnPostManage);
    RunObjects(context, &BaseObject::OnUpdate);
    RunComponents(context, GameServices::CALLBACK_POST_UPDATE, &GameServices::Component::PostUpdate, "PostUpdate");
    RunObjects(context, &BaseObject::OnPostUpdate);
}

} // namespace

FrameLoop::PassView FrameLoop::GetRunningPass(GameServices::CallbackType eKind)
{
    if (eKind >= GameServices::CALLBACK_COUNT || s_aRunning[eKind].uSerial == 0)
        return {};
    const RunningPass& pass = s_aRunning[eKind];
    return {pass.uSerial, pass.uCurrent, pass.pComponents->size(), pass.uListVersion};
}

GameServices::Component* FrameLoop::GetPassComponent(GameServices::CallbackType eKind, size_t u)
{
    if (eKind >= GameServices::CALLBACK_COUNT || s_aRunning[eKind].uSerial == 0)
        return nullptr;
    const RunningPass& pass = s_aRunning[eKind];
    return u < pass.pComponents->size() ? (*pass.pComponents)[u] : nullptr;
}

bool FrameLoop::WillPassCall(GameServices::CallbackType eKind, size_t u)
{
    if (eKind >= GameServices::CALLBACK_COUNT || s_aRunning[eKind].uSerial == 0)
        return false;
    const RunningPass& pass = s_aRunning[eKind];
    return u < pass.pComponents->size() && WillCall(pass, u);
}

double FrameLoop::GetPhysicsRemainder() { return static_cast<double>(s_iOwedMicros) * 1e-6; }

uint64_t FrameLoop::GetPhysicsStepCount() { return s_uPhysicsSteps; }

void FrameLoop::Reset()
{
    s_iOwedMicros = 0;
    s_uPhysicsSteps = 0;
    s_bPausedByMenu = false;
}

int FrameLoop::RunFrame(GameEngine& engine, float fUnmodifiedStep)
{
    GameContext& context = engine.GetContext();

    // 0. Frame start. Resuming (the pause menu left the stack) lifts the menu's pause.
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (s_bPausedByMenu && !pGui->IsInGameMenuInStack()) {
        context.SetFlag(GC_FLAG_PAUSED, false);
        s_bPausedByMenu = false;
    }
    context.BeginFrame(fUnmodifiedStep);
    QMUScriptEventManager& events = QMUScriptEventManager::GetInstance();
    events.SetCurrentFrame(context.GetFrameIndex()); // events added from here wait for the next frame

    // 1. Input. The pause input of a frame that began in a menu belongs to that menu (its
    // Escape may have just closed it), never to a new pause.
    const bool bMenuBefore = pGui->GetTopMenu() != nullptr;
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    pInput->Update(static_cast<uint32_t>(context.GetFrameIndex()));
    if (!bMenuBefore && engine.IsLevelRunning() && pInput->IsEventPressed(Input::INPUT_MENU_PAUSE) &&
        pGui->OpenInGameMenu()) {
        // the game stands still from this frame on: no physics step runs behind the menu.
        // A network session's race goes on for the others, so it goes on here too: the menu
        // opens over the running race.
        const NetworkManager* pNetwork = engine.GetNetworkManager();
        if (!pNetwork || !pNetwork->IsSessionActive()) {
            context.SetFlag(GC_FLAG_PAUSED, true);
            context.HoldFrameStep();
            s_bPausedByMenu = true;
        }
    }
    // The developer's debug-menu input opens or closes the debug menu (where allowed).
    QMUMenuData::OnFrameInputs(*pInput);
    Core::AdvanceClock(context.GetTime()); // the engine clock runs on game time
    Core::SetLogClock(Core::GetClock()->GetCurrentClockPrecise()); // the log's repeat fold counts in it too

    // 2. Timed events.
    events.Update(context.GetFrameIndex(), context.GetTime(), context.GetUnmodifiedTime());

    // 3. Archives and level loading. A level runs from the frame after its load is done.
    const bool bLevelWasRunning = engine.IsLevelRunning();
    PACLoader::Update();
    Graphics::TextureBaker::GetInstance()->Update(); // bakes asked for by archive callbacks land this frame
    engine.UpdateLevelLoading();

    // 4. Physics and 5. component and object updates, while a level runs.
    if (bLevelWasRunning && engine.IsLevelRunning()) {
        RunPhysicsSteps(context);
        RunUpdates(context);
    }

    // 6. The game-engine object's manage hook.
    const int iResult = engine.OnManage(&context);
    if (iResult != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::FrameLoop::RunFrame", "OnManage returned 0x%x",
                   static_cast<unsigned>(iResult));
    // Every frame, loading or not: a save's end is reported even while a level loads.
    if (ProfileBase* pProfile = engine.GetProfile())
        pProfile->Update();
    if (Core::TaskManager* pHttp = engine.GetHttpClient())
        pHttp->Update();
    if (SteamWrapper* pPlatform = engine.GetSteamWrapper()) {
        pPlatform->RunCallbacks(); // the platform's answers and overlay changes, on this thread
        // the profile's player is online exactly while the platform has him signed in
        if (ProfileBase* pProfile = engine.GetProfile(); pProfile && pProfile->IsUserSignedIn(0))
            pProfile->SetUserOnline(0, pPlatform->IsStarted() && pPlatform->IsLoggedOn());
    }
    QMUCamera::UpdateAll(context.GetTime());

    // 7. GUI and fades.
    pGui->Update(context.GetUnmodifiedTime());
    QMUFadeToColor::Update(context.GetUnmodifiedTime());

    // 8. Audio.
    if (Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver())
        pAudio->Update(context.GetUnmodifiedTime());

    // 9. Render.
    if (engine.IsLevelRunning())
        Graphics::Scene::GetInstance().PrepareRender(context.GetFrameIndex());

    return iResult;
}

} // namespace Brenmor::Game
