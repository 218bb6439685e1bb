#include <gtest/gtest.h>

#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"

#include <functional>
#include <memory>

using Brenmor::Game::FrameLoop;

namespace {

// Counts the frames its Manage hook ran in.
class ManageCounter : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(ManageCounter)
public:
    ManageCounter(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc) : Component(owner, desc)
    {
        RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    }
    int Manage(Brenmor::Game::GameContext&) override
    {
        ++m_iManaged;
        return 0;
    }
    int m_iManaged = 0;
};

// Does something to its own actor in its Manage hook.
class OwnerChanger : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(OwnerChanger)
public:
    OwnerChanger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc) : Component(owner, desc)
    {
        RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    }
    int Manage(Brenmor::Game::GameContext& context) override
    {
        if (m_change)
            m_change(*GetOwner(), context);
        return 0;
    }
    void (*m_change)(Brenmor::GameServices::Actor& owner, Brenmor::Game::GameContext& context) = nullptr;
};

// Lets other actors' components go from its Manage hook; a watched component says when it
// ran and when it went.
struct LetGoLog {
    bool bInLetter = false;   // the letting-go hook is running
    int iWatchedRuns = 0;     // Manage calls of watched components
    int iGone = 0;            // watched components destroyed
    int iGoneInLetter = 0;    // ... of those, while the letting-go hook ran
    int iGoneInPass = 0;      // ... of those, while a Manage pass ran
};
LetGoLog s_letGo;

class LetGoer : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LetGoer)
public:
    LetGoer(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc) : Component(owner, desc)
    {
        RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    }
    int Manage(Brenmor::Game::GameContext&) override
    {
        s_letGo.bInLetter = true;
        if (m_letGo)
            m_letGo();
        m_letGo = nullptr;
        s_letGo.bInLetter = false;
        return 0;
    }
    std::function<void()> m_letGo;
};

class LetGoWatched : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LetGoWatched)
public:
    LetGoWatched(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
        RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    }
    ~LetGoWatched() override
    {
        ++s_letGo.iGone;
        s_letGo.iGoneInLetter += s_letGo.bInLetter ? 1 : 0;
        s_letGo.iGoneInPass += FrameLoop::GetRunningPass(Brenmor::GameServices::CALLBACK_MANAGE).uSerial != 0 ? 1 : 0;
    }
    int Manage(Brenmor::Game::GameContext&) override
    {
        ++s_letGo.iWatchedRuns;
        return 0;
    }
};

// The fixtures' empty level loaded and running, with the frame loop started afresh.
bool RunEmptyLevel(QMUGameEngine& engine)
{
    Brenmor::Core::FileSystemController::ResetInstance();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
    FrameLoop::Reset();
    engine.SetNextLevel("DATA:/LEVELS/EMPTY.PLM");
    for (int i = 0; i < 10 && !engine.IsLevelRunning(); ++i)
        FrameLoop::RunFrame(engine, 0.02f);
    return engine.IsLevelRunning();
}

} // namespace

QMU_IMPLEMENT_TYPE(ManageCounter, "ManageCounter", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(OwnerChanger, "OwnerChanger", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(LetGoer, "LetGoer", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(LetGoWatched, "LetGoWatched", Brenmor::GameServices::Component)

// A component let go during a pass by an earlier hook of it (its actor destroyed, or it taken
// off its actor) is not called at its turn, and lives on until the pass is over: the pass
// must never reach a destroyed component, nor destroy one under the hook that let it go.
TEST(FrameLoop, AComponentLetGoDuringAPassIsSkippedAndGoesWhenThePassEnds)
{
    using namespace Brenmor::GameServices;
    QMUGameEngine engine;
    ASSERT_TRUE(RunEmptyLevel(engine));

    struct Case {
        const char* pName;
        void (*letGo)(std::unique_ptr<Actor>& watchedActor, Component* pWatched);
    };
    const Case cases[] = {
        {"its actor destroyed", [](std::unique_ptr<Actor>& watchedActor, Component*) { watchedActor.reset(); }},
        {"taken off its actor",
         [](std::unique_ptr<Actor>& watchedActor, Component* pWatched) { watchedActor->RemoveComponent(pWatched); }},
    };
    for (const Case& c : cases) {
        CreationDesc desc;
        auto pLetterActor = std::make_unique<Actor>(Brenmor::StringId("FrameLoopLetter"), 0);
        auto* pLetter = new LetGoer(*pLetterActor, desc);
        pLetterActor->AddComponent(pLetter);
        // two watched actors after it, so the pass has one more turn after the one let go
        std::unique_ptr<Actor> apWatched[2];
        Component* apComponents[2] = {};
        for (int i = 0; i < 2; ++i) {
            apWatched[i] = std::make_unique<Actor>(Brenmor::StringId("FrameLoopWatched"), 0);
            apComponents[i] = new LetGoWatched(*apWatched[i], desc);
            apWatched[i]->AddComponent(apComponents[i]); // its actor holds it alone
        }
        s_letGo = LetGoLog();
        FrameLoop::RunFrame(engine, 0.02f);
        EXPECT_EQ(s_letGo.iWatchedRuns, 2) << c.pName << ": both ran before anything was let go";

        s_letGo = LetGoLog();
        pLetter->m_letGo = [&] { c.letGo(apWatched[0], apComponents[0]); };
        FrameLoop::RunFrame(engine, 0.02f);
        EXPECT_EQ(s_letGo.iWatchedRuns, 1) << c.pName << ": only the one kept ran";
        EXPECT_EQ(s_letGo.iGone, 1) << c.pName << ": the one let go is gone by the frame's end";
        EXPECT_EQ(s_letGo.iGoneInLetter, 0) << c.pName << ": not under the hook that let it go";
        EXPECT_EQ(s_letGo.iGoneInPass, 1) << c.pName << ": it went as its pass ended";

        s_letGo = LetGoLog();
        FrameLoop::RunFrame(engine, 0.02f);
        EXPECT_EQ(s_letGo.iWatchedRuns, 1) << c.pName << ": the next frame calls the kept one only";
        apWatched[1].reset();
        apWatched[0].reset();
        pLetterActor.reset();
    }
    engine.UnloadLevel();
    Brenmor::Core::FileSystemController::ResetInstance();
}

TEST(FrameLoop, PhysicsStepsFollowGameTimeAndCarryTheRemainder)
{
    struct Case {
        float fFrame;       // seconds
        float fFactor;
        int iFrames;
        uint64_t uSteps;    // 10 ms steps expected after iFrames
    };
    const Case cases[] = {
        {0.02f, 1.0f, 10, 20},
        {1.0f / 60.0f, 1.0f, 60, 100}, // 16.667 ms frames: 1 or 2 steps, 100 per second
        {0.005f, 1.0f, 3, 1},          // the remainder carries over
        {0.02f, 0.5f, 10, 10},         // slow motion halves the steps
        {0.02f, 0.0f, 10, 0},          // frozen time: no step
    };
    Brenmor::Core::FileSystemController::ResetInstance();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
    for (const Case& c : cases) {
        QMUGameEngine engine;
        FrameLoop::Reset();
        engine.GetContext().PushTimeFactor(c.fFactor);
        engine.SetNextLevel("DATA:/LEVELS/EMPTY.PLM");
        // Let the level load run to its end first: no steps while loading.
        for (int i = 0; i < 10 && !engine.IsLevelRunning(); ++i)
            FrameLoop::RunFrame(engine, c.fFrame);
        ASSERT_TRUE(engine.IsLevelRunning());
        FrameLoop::Reset();
        for (int i = 0; i < c.iFrames; ++i)
            FrameLoop::RunFrame(engine, c.fFrame);
        EXPECT_EQ(FrameLoop::GetPhysicsStepCount(), c.uSteps) << c.fFrame << " x" << c.fFactor;
        engine.UnloadLevel();
    }
    Brenmor::Core::FileSystemController::ResetInstance();
}

TEST(EngineCommandLine, ParsesEveryOptionAndRejectsBadInput)
{
    const char* argv[] = {"qor", "--data", "d", "--user", "u", "--level", "DATA:/L.XML", "--frames", "12",
                          "--script", "s.lua", "--log", "l.txt", "--seed", "7", "--input", "i.txt"};
    Brenmor::Game::EngineCommandLine line;
    std::string sError;
    ASSERT_TRUE(line.Parse(17, argv, sError)) << sError;
    EXPECT_EQ(line.sDataFolder, "d");
    EXPECT_EQ(line.sUserFolder, "u");
    EXPECT_EQ(line.sLevel, "DATA:/L.XML");
    EXPECT_EQ(line.uFrames, 12u);
    EXPECT_EQ(line.sScript, "s.lua");
    EXPECT_EQ(line.sLogFile, "l.txt");
    EXPECT_EQ(line.uSeed, 7u);
    EXPECT_EQ(line.sInputFile, "i.txt");

    struct Bad {
        std::vector<const char*> args;
    };
    const Bad bad[] = {{{"qor", "--frames", "-3"}}, {{"qor", "--frames", "12x"}}, {{"qor", "--seed"}},
                       {{"qor", "--bogus", "1"}}};
    for (const Bad& b : bad) {
        Brenmor::Game::EngineCommandLine other;
        EXPECT_FALSE(other.Parse(static_cast<int>(b.args.size()), b.args.data(), sError)) << b.args[1];
        EXPECT_FALSE(sError.empty());
    }
}

// Every frame's component passes see what changed since the frame before: a callback taken
// or given back, an actor made or destroyed, a component taken off its actor or put back.
TEST(FrameLoop, ComponentHooksFollowTheChangesOfEveryFrame)
{
    using namespace Brenmor::GameServices;
    using Brenmor::StrongPtr;
    QMUGameEngine engine;
    ASSERT_TRUE(RunEmptyLevel(engine));

    CreationDesc desc;
    auto pFirstActor = std::make_unique<Actor>(Brenmor::StringId("FrameLoopFirst"), 0);
    StrongPtr<ManageCounter> pFirst = new ManageCounter(*pFirstActor, desc);
    pFirstActor->AddComponent(pFirst.Get());
    std::unique_ptr<Actor> pSecondActor;
    StrongPtr<ManageCounter> pSecond;

    struct Step {
        const char* pName;
        void (*change)(ManageCounter& first, std::unique_ptr<Actor>& secondActor, StrongPtr<ManageCounter>& second);
        int iFirst;  // frames the first counter has run in after the step's frame
        int iSecond; // the same for the second one
    };
    const Step steps[] = {
        {"one subscriber", [](ManageCounter&, std::unique_ptr<Actor>&, StrongPtr<ManageCounter>&) {}, 1, 0},
        {"it gives its callback back",
         [](ManageCounter& first, std::unique_ptr<Actor>&, StrongPtr<ManageCounter>&) {
             first.UnregisterCallback(CALLBACK_MANAGE);
         },
         1, 0},
        {"it takes it again",
         [](ManageCounter& first, std::unique_ptr<Actor>&, StrongPtr<ManageCounter>&) {
             first.RegisterCallback(CALLBACK_MANAGE);
         },
         2, 0},
        {"a second actor is made",
         [](ManageCounter&, std::unique_ptr<Actor>& secondActor, StrongPtr<ManageCounter>& second) {
             CreationDesc made;
             secondActor = std::make_unique<Actor>(Brenmor::StringId("FrameLoopSecond"), 0);
             second = new ManageCounter(*secondActor, made);
             secondActor->AddComponent(second.Get());
         },
         3, 1},
        {"its component is taken off",
         [](ManageCounter&, std::unique_ptr<Actor>& secondActor, StrongPtr<ManageCounter>& second) {
             secondActor->RemoveComponent(second.Get());
         },
         4, 1},
        {"and put back",
         [](ManageCounter&, std::unique_ptr<Actor>& secondActor, StrongPtr<ManageCounter>& second) {
             secondActor->AddComponent(second.Get());
         },
         5, 2},
        {"the second actor is destroyed",
         [](ManageCounter&, std::unique_ptr<Actor>& secondActor, StrongPtr<ManageCounter>&) { secondActor.reset(); },
         6, 2},
    };
    for (const Step& step : steps) {
        step.change(*pFirst, pSecondActor, pSecond);
        FrameLoop::RunFrame(engine, 0.02f);
        EXPECT_EQ(pFirst->m_iManaged, step.iFirst) << step.pName;
        EXPECT_EQ(pSecond ? pSecond->m_iManaged : 0, step.iSecond) << step.pName;
    }
    pFirstActor.reset();
    engine.UnloadLevel();
    Brenmor::Core::FileSystemController::ResetInstance();
}

TEST(FrameLoop, AComponentThatStopsItsActorKeepsTheActorsNextComponentsFromRunning)
{
    using namespace Brenmor::GameServices;
    using Brenmor::StrongPtr;
    QMUGameEngine engine;
    ASSERT_TRUE(RunEmptyLevel(engine));

    // A stopped actor to move under.
    auto pStopped = std::make_unique<Actor>(Brenmor::StringId("FrameLoopStopped"), 0);
    pStopped->Stop(engine.GetContext());

    struct Case {
        const char* pName;
        void (*change)(Actor& owner, Brenmor::Game::GameContext& context);
        int iNextRuns; // frames the actor's next component ran in
    };
    static Actor* s_pStopped = nullptr;
    s_pStopped = pStopped.get();
    const Case cases[] = {
        {"it leaves the actor alone", [](Actor&, Brenmor::Game::GameContext&) {}, 1},
        {"it stops the actor", [](Actor& owner, Brenmor::Game::GameContext& context) { owner.Stop(context); }, 0},
        {"it marks the actor not started",
         [](Actor& owner, Brenmor::Game::GameContext&) { owner.AddFlags(Actor::ACTOR_FLAG_NOT_STARTED); }, 0},
        {"it moves the actor under a stopped one",
         [](Actor& owner, Brenmor::Game::GameContext&) { owner.SetParent(s_pStopped); }, 0},
    };
    for (const Case& c : cases) {
        CreationDesc desc;
        auto pActor = std::make_unique<Actor>(Brenmor::StringId("FrameLoopChanged"), 0);
        StrongPtr<OwnerChanger> pChanger = new OwnerChanger(*pActor, desc);
        StrongPtr<ManageCounter> pNext = new ManageCounter(*pActor, desc);
        pActor->AddComponent(pChanger.Get());
        pActor->AddComponent(pNext.Get());
        pChanger->m_change = c.change;
        FrameLoop::RunFrame(engine, 0.02f);
        EXPECT_EQ(pNext->m_iManaged, c.iNextRuns) << c.pName;
    }
    pStopped.reset();
    engine.UnloadLevel();
    Brenmor::Core::FileSystemController::ResetInstance();
}

// Whether an actor's components run follows every start, stop, wait flag and parent change,
// made between frames or by an earlier component in the same pass.
TEST(FrameLoop, ComponentsRunExactlyWhileTheirActorIsStartedAndNotUnderAStoppedOne)
{
    using namespace Brenmor::GameServices;
    using Brenmor::StrongPtr;
    QMUGameEngine engine;
    ASSERT_TRUE(RunEmptyLevel(engine));

    // made first, so that its component runs before the counted one
    CreationDesc desc;
    auto pStarterActor = std::make_unique<Actor>(Brenmor::StringId("FrameLoopStarter"), 0);
    StrongPtr<OwnerChanger> pStarter = new OwnerChanger(*pStarterActor, desc);
    pStarterActor->AddComponent(pStarter.Get());
    static Actor* s_pCounted = nullptr;
    auto pActor = std::make_unique<Actor>(Brenmor::StringId("FrameLoopCounted"), 0);
    s_pCounted = pActor.get();
    StrongPtr<ManageCounter> pCounter = new ManageCounter(*pActor, desc);
    pActor->AddComponent(pCounter.Get());
    static std::unique_ptr<Actor> s_pOther;
    s_pOther = std::make_unique<Actor>(Brenmor::StringId("FrameLoopOther"), 0);
    s_pOther->Stop(engine.GetContext());

    struct Step {
        const char* pName;
        void (*change)(Actor& counted, Brenmor::Game::GameContext& context);
        bool bByStarter; // made by the starter's hook in the frame's pass, not before the frame
        int iRuns;       // frames the counter has run in after the step's frame
    };
    const Step steps[] = {
        {"running", [](Actor&, Brenmor::Game::GameContext&) {}, false, 1},
        {"stopped", [](Actor& a, Brenmor::Game::GameContext& c) { a.Stop(c); }, false, 1},
        {"started again", [](Actor& a, Brenmor::Game::GameContext& c) { a.Start(c); }, false, 2},
        {"made to wait",
         [](Actor& a, Brenmor::Game::GameContext&) { a.AddFlags(Actor::ACTOR_FLAG_NOT_STARTED); }, false, 2},
        {"its flags set without the wait", [](Actor& a, Brenmor::Game::GameContext&) { a.SetFlags(0); }, false, 3},
        {"waiting again",
         [](Actor& a, Brenmor::Game::GameContext&) { a.SetFlags(Actor::ACTOR_FLAG_NOT_STARTED); }, false, 3},
        {"the wait lifted by an earlier component",
         [](Actor& a, Brenmor::Game::GameContext&) { a.RemoveFlags(Actor::ACTOR_FLAG_NOT_STARTED); }, true, 4},
        {"stopped", [](Actor& a, Brenmor::Game::GameContext& c) { a.Stop(c); }, false, 4},
        {"started by an earlier component", [](Actor& a, Brenmor::Game::GameContext& c) { a.Start(c); }, true, 5},
        {"moved under a stopped actor",
         [](Actor& a, Brenmor::Game::GameContext&) { a.SetParent(s_pOther.get()); }, false, 5},
        {"that actor destroyed", [](Actor&, Brenmor::Game::GameContext&) { s_pOther.reset(); }, false, 6},
    };
    for (const Step& step : steps) {
        if (step.bByStarter) {
            // the step's change is the starter's for this frame only
            static void (*s_change)(Actor&, Brenmor::Game::GameContext&) = nullptr;
            s_change = step.change;
            pStarter->m_change = [](Actor&, Brenmor::Game::GameContext& c) { s_change(*s_pCounted, c); };
        } else {
            pStarter->m_change = nullptr;
            step.change(*pActor, engine.GetContext());
        }
        FrameLoop::RunFrame(engine, 0.02f);
        EXPECT_EQ(pCounter->m_iManaged, step.iRuns) << step.pName;
    }
    pStarter->m_change = nullptr;
    pActor.reset();
    pStarterActor.reset();
    s_pOther.reset();
    engine.UnloadLevel();
    Brenmor::Core::FileSystemController::ResetInstance();
}

// What a hook sees of the pass that calls it: itself at the index being called, a number new
// for every pass, the callback-list version its components were taken at (the same until an
// actor or component changes), and whether a later component will still be called.
TEST(FrameLoop, AHookSeesThePassThatCallsIt)
{
    using namespace Brenmor::GameServices;
    using Brenmor::StrongPtr;
    QMUGameEngine engine;
    ASSERT_TRUE(RunEmptyLevel(engine));
    struct Seen {
        FrameLoop::PassView pass;
        bool bSelfAtCurrent = false;
        bool bNextWillRun = false;
    };
    static Seen s_seen;
    static OwnerChanger* s_pChanger = nullptr;
    static bool s_bStop = false;
    EXPECT_EQ(FrameLoop::GetRunningPass(CALLBACK_MANAGE).uSerial, 0u) << "no pass runs between frames";

    CreationDesc desc;
    auto pActor = std::make_unique<Actor>(Brenmor::StringId("FrameLoopSeer"), 0);
    StrongPtr<OwnerChanger> pChanger = new OwnerChanger(*pActor, desc);
    StrongPtr<ManageCounter> pNext = new ManageCounter(*pActor, desc);
    pActor->AddComponent(pChanger.Get());
    pActor->AddComponent(pNext.Get());
    s_pChanger = pChanger.Get();
    pChanger->m_change = [](Actor& owner, Brenmor::Game::GameContext& context) {
        s_seen.pass = FrameLoop::GetRunningPass(CALLBACK_MANAGE);
        s_seen.bSelfAtCurrent = FrameLoop::GetPassComponent(CALLBACK_MANAGE, s_seen.pass.uCurrent) == s_pChanger;
        if (s_bStop)
            owner.Stop(context);
        s_seen.bNextWillRun = FrameLoop::WillPassCall(CALLBACK_MANAGE, s_seen.pass.uCurrent + 1);
    };

    FrameLoop::RunFrame(engine, 0.02f);
    const Seen first = s_seen;
    EXPECT_NE(first.pass.uSerial, 0u);
    EXPECT_TRUE(first.bSelfAtCurrent);
    EXPECT_LT(first.pass.uCurrent + 1, first.pass.uCount);
    EXPECT_EQ(FrameLoop::GetPassComponent(CALLBACK_MANAGE, first.pass.uCount), nullptr) << "past the end";
    EXPECT_TRUE(first.bNextWillRun);

    FrameLoop::RunFrame(engine, 0.02f);
    EXPECT_NE(s_seen.pass.uSerial, first.pass.uSerial) << "a new pass, a new number";
    EXPECT_EQ(s_seen.pass.uListVersion, first.pass.uListVersion) << "nothing changed: the same list";

    auto pOther = std::make_unique<Actor>(Brenmor::StringId("FrameLoopOther"), 0);
    StrongPtr<ManageCounter> pOtherCounter = new ManageCounter(*pOther, desc);
    pOther->AddComponent(pOtherCounter.Get());
    FrameLoop::RunFrame(engine, 0.02f);
    EXPECT_NE(s_seen.pass.uListVersion, first.pass.uListVersion) << "a component came: another list";

    s_bStop = true; // the changer stops its actor: its next component will not be called
    FrameLoop::RunFrame(engine, 0.02f);
    EXPECT_TRUE(s_seen.bSelfAtCurrent);
    EXPECT_FALSE(s_seen.bNextWillRun);
    EXPECT_EQ(pNext->m_iManaged, 3);
    s_bStop = false;
    pOther.reset();
    engine.UnloadLevel();
    Brenmor::Core::FileSystemController::ResetInstance();
}
