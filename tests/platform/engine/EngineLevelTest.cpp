/*
 * Takes whole levels through the engine and checks the order of its load, frame and unload hooks,
 * the loss of an actor in mid-pass, a missing level file, and that equal seeds give equal runs.
 * The recording object and engine append their hooks to one shared list, g_calls, while the
 * LevelTestMover components keep static records of their own. The fixture empties these lists and
 * resets the engine before a test, then releases it afterwards. Loading is spread over frames, so
 * the tests step FrameLoop first and read the records afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LevelTestComponents.h"
#include "platform/core/Log.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"

using Brenmor::Game::BaseObject;
using Brenmor::Game::GameContext;
using LevelTest::LevelTestMover;

namespace {

std::vector<std::string> g_calls; // hooks in the order they ran

// Stands for a game object registered with the engine. Its hooks only leave a note and do not call
// the base class.
class RecordingObject : public BaseObject {
public:
    int OnBeginLevelLoad(GameContext*) override { return Note("object OnBeginLevelLoad"); }
    int OnLevelLoaded(GameContext*) override { return Note("object OnLevelLoaded"); }
    int OnLevelReady(GameContext*) override { return Note("object OnLevelReady"); }
    int OnBeginLevelUnload(GameContext*) override { return Note("object OnBeginLevelUnload"); }
    int OnLevelUnLoaded(GameContext*) override { return Note("object OnLevelUnLoaded"); }
    int OnManage(GameContext*) override { return Note("object OnManage"); }
    int OnPostUpdate(GameContext*) override { return Note("object OnPostUpdate"); }
    // Static, so that RecordingEngine can write to the same list and the order between object and
    // engine shows. It returns 0 so that a hook can note and return in one statement.
    static int Note(const char* p)
    {
        g_calls.push_back(p);
        return 0;
    }
};

// UpdateLoadPac and RegisterComponents go on to the real engine; the other hooks are replaced by
// their note.
class RecordingEngine : public QMUGameEngine {
public:
    int UpdateLoadPac(float& fProgress) override
    {
        g_calls.push_back("engine UpdateLoadPac");
        // The real step still runs, so the progress and the return value are the engine's own and
        // the load can go on.
        return QMUGameEngine::UpdateLoadPac(fProgress);
    }
    int OnLevelLoaded(GameContext* p) override { return RecordingObject::Note("engine OnLevelLoaded"); }
    int OnLevelReady(GameContext* p) override { return RecordingObject::Note("engine OnLevelReady"); }
    int UpdateLoadDone() override { return RecordingObject::Note("engine UpdateLoadDone"); }
    int OnLevelUnLoaded(GameContext* p) override { return RecordingObject::Note("engine OnLevelUnLoaded"); }
    int OnManage(GameContext* p) override { return RecordingObject::Note("engine OnManage"); }
    // Adds the test's components to the engine's. This has to happen before a level with
    // LevelTestMover components is loaded, so the tests call it ahead of SetNextLevel.
    void RegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory) override
    {
        QMUGameEngine::RegisterComponents(pFactory);
        LevelTest::RegisterLevelTestComponents();
    }
};

class EngineLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These lists outlive a test, so hooks and movers of an earlier one would otherwise show
        // up in the comparisons.
        g_calls.clear();
        LevelTestMover::s_calls.clear();
        LevelTestMover::s_stoppedTransforms.clear();
        LevelTest::ResetEngineForLevelTest();
    }
    void TearDown() override
    {
        LevelTest::ReleaseEngineAfterLevelTest();
    }
};

// Copies the calls without those equal to sSkip and keeps the order of the rest.
std::vector<std::string> Without(const std::vector<std::string>& calls, const std::string& sSkip)
{
    std::vector<std::string> out;
    for (const std::string& s : calls)
        if (s != sSkip)
            out.push_back(s);
    return out;
}

} // namespace

TEST_F(EngineLevelTest, ALevelLoadsRunsAndUnloadsInTheEngineOrder)
{
    RecordingEngine engine;
    engine.RegisterComponents(Brenmor::GameServices::ObjectFactory::GetInstance());
    BaseObject* pObject = new RecordingObject();
    pObject->Create(&engine, nullptr);
    pObject->Register();

    engine.SetNextLevel("DATA:/LEVELS/MOVERS.PLM");
    // The limit of 20 frames makes a load that never finishes fail at the assertion below and not
    // hang the test.
    for (int i = 0; i < 20 && !engine.IsLevelRunning(); ++i)
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    ASSERT_TRUE(engine.IsLevelRunning());
    EXPECT_EQ(engine.GetLevelName(), "MOVERS");
    // For OnLevelLoaded and OnLevelReady the object comes before the engine, and UpdateLoadDone
    // closes the load. The object's OnManage is not in the list: it does not run while the level
    // loads.
    const std::vector<std::string> loading = {"object OnBeginLevelLoad", "engine UpdateLoadPac",  "object OnLevelLoaded",
                                              "engine OnLevelLoaded",    "object OnLevelReady",   "engine OnLevelReady",
                                              "engine UpdateLoadDone"};
    // The engine's OnManage is left out because it may run in the loading frames, and how often
    // depends on how many frames the load takes.
    EXPECT_EQ(Without(g_calls, "engine OnManage"), loading);
    EXPECT_EQ(LevelTestMover::s_calls, (std::vector<std::string>{"Start CarA", "Start CarB", "Start Driver"}));
    EXPECT_EQ(Brenmor::GetComponent<LevelTestMover>(Brenmor::GameServices::ObjectFactory::GetInstance()->GetActorByName(
                                                        Brenmor::StringId("CarA")))
                  ->m_iManaged,
              0)
        << "components run from the frame after the load is done";

    // Emptied so that the next list shows one single frame of the running level.
    g_calls.clear();
    Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"object OnManage", "object OnPostUpdate", "engine OnManage"}));
    EXPECT_EQ(Brenmor::Game::FrameLoop::GetPhysicsStepCount(), 2u);

    g_calls.clear();
    EXPECT_EQ(engine.UnloadLevel(), 0);
    // When unloading, the engine's OnLevelUnLoaded comes before the object's, the reverse of the
    // order in loading.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"object OnBeginLevelUnload", "engine OnLevelUnLoaded",
                                                 "object OnLevelUnLoaded"}));
    // One entry for each mover that was started: CarA, CarB and Driver.
    EXPECT_EQ(LevelTestMover::s_stoppedTransforms.size(), 3u) << "components stop before their actors go";
    EXPECT_EQ(Brenmor::GameServices::ObjectFactory::GetInstance()->GetActorCount(), 0u);
    EXPECT_FALSE(engine.GetContext().IsInLevelTransition());
}

TEST_F(EngineLevelTest, AnActorDestroyedDuringAPassIsNotRunAfterwards)
{
    RecordingEngine engine;
    engine.RegisterComponents(Brenmor::GameServices::ObjectFactory::GetInstance());
    engine.SetNextLevel("DATA:/LEVELS/MOVERS.PLM");
    for (int i = 0; i < 20 && !engine.IsLevelRunning(); ++i)
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    ASSERT_TRUE(engine.IsLevelRunning());
    std::vector<std::string> managed;
    // The callback runs in each mover's manage step. CarA's comes first and destroys CarB together
    // with Driver, so the rest of that pass must skip both and the list ends up with CarA alone.
    LevelTestMover::s_onManage = [&managed](LevelTestMover& mover) {
        managed.push_back(mover.GetOwner()->GetName().c_str());
        Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
        // The lookup guards against a second call, when CarB is already gone.
        if (Brenmor::GameServices::Actor* pCarB = pFactory->GetActorByName(Brenmor::StringId("CarB")))
            pFactory->DestroyActor(pCarB); // takes its child Driver along
    };
    Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    // The callback is static and refers to the local list, so it must be cleared before the test
    // returns.
    LevelTestMover::s_onManage = nullptr;
    EXPECT_EQ(managed, (std::vector<std::string>{"CarA"}));
    engine.UnloadLevel();
}

TEST_F(EngineLevelTest, AMissingLevelFileStopsTheLoadWithALoggedError)
{
    RecordingEngine engine;
    Brenmor::Core::LogCapture capture;
    engine.SetNextLevel("DATA:/LEVELS/NOWHERE.PLM");
    // A fixed number of frames, since waiting for the level to run would never end the loop.
    for (int i = 0; i < 10; ++i)
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
    EXPECT_FALSE(engine.IsLevelRunning());
    EXPECT_TRUE(capture.Contains("NOWHERE.PLM", Brenmor::Core::LOG_ERROR));
    // The transition must end on failure too, or the engine would go on as if a level were still
    // loading.
    EXPECT_FALSE(engine.GetContext().IsInLevelTransition());
}

namespace {

struct RunResult {
    // Starts at -1 so that a result which was never filled in is not taken for the 0 of a good
    // run.
    int iExit = -1;
    std::string sLog;
    std::vector<std::string> transforms;
};

// Plays MOVERS.PLM for 40 frames from a full command line, then gathers the exit status, the log
// text and the transforms the movers recorded when they stopped.
RunResult RunEngine(uint32_t uSeed, const char* pLogName)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qor_engine_level_test";
    std::filesystem::create_directories(dir);
    const std::string sLog = (dir / pLogName).string();
    const std::string sSeed = std::to_string(uSeed);
    std::vector<std::string> args = {"qor",     "--data",   QorTestSourcePath("/tests/fixtures/engine"),
                                     "--user",  dir.string(), "--level", "DATA:/LEVELS/MOVERS.PLM",
                                     "--frames", "40",      "--seed",   sSeed,
                                     "--log",   sLog};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change from here until
    // Run has returned.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The records and the Lua instance are shared by the runs of one test; without these resets
    // the second run would start from what the first one left.
    LevelTestMover::s_stoppedTransforms.clear();
    Brenmor::Core::LuaScript::ResetInstance();
    RunResult result;
    QMUGameEngine::PreRun("", "TEST", "");
    {
        // Run is static and is not handed the engine, so the engine has to exist before the call.
        // PostRun comes while it is still alive, and the closing brace destroys it before the log
        // is read.
        RecordingEngine engine;
        result.iExit = QMUGameEngine::Run(static_cast<int>(argv.size()), argv.data(), nullptr);
        QMUGameEngine::PostRun();
    }
    // Read as binary, so the logs are compared byte for byte with no translation of line ends.
    std::ifstream file(sLog, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    result.sLog = text.str();
    result.transforms = LevelTestMover::s_stoppedTransforms;
    return result;
}

} // namespace

TEST_F(EngineLevelTest, TwoRunsOfTheSameLevelAndSeedAreIdentical)
{
    const RunResult a = RunEngine(7, "a.log");
    const RunResult b = RunEngine(7, "b.log");
    const RunResult c = RunEngine(8, "c.log");
    ASSERT_EQ(a.iExit, 0);
    ASSERT_EQ(b.iExit, 0);
    ASSERT_EQ(a.transforms.size(), 3u);
    EXPECT_NE(a.sLog.find("Level DATA:/LEVELS/MOVERS.PLM ready"), std::string::npos) << a.sLog;
    // The whole text must match, so nothing that differs between runs may be logged, such as the
    // time of day or the log's own name, a.log or b.log.
    EXPECT_EQ(a.sLog, b.sLog);
    EXPECT_EQ(a.transforms, b.transforms);
    // The counterpart to the checks above: if the seed had no effect, two equal runs would prove
    // nothing about it.
    EXPECT_NE(a.transforms, c.transforms) << "the movers draw from the seeded source";
}
