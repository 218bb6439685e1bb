#pragma once
// The program run inside a test's process, as app/main.cpp runs it, on the sample data (with
// or without a test's probe among the game managers), and the whole text of a file it wrote.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/app/QorGameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/PhysicsManager.h"

namespace TestSupport {

// Runs `qor --data <sample data> <args...>` with the game-engine object Engine and answers
// its exit status. The Lua host and the input layer start afresh, so one run's globals never
// reach the next.
template <class Engine>
int RunGameInProcessWith(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"qor", "--data", std::string(QOR_SOURCE_DIR) + "/data"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    Brenmor::Core::LuaScript::ResetInstance();
    // and the input layer afresh: a run that ended with the player's car in its AI driver's
    // hands must not leave the next run its device and handler state, as a new process would not
    Brenmor::Input::InputManager::ResetInstance();
    // and a fresh physics world: the ids and the pair order a world built up over the runs
    // before it changed how a crowded race came out
    Brenmor::Physics::PhysicsManager::ResetInstance();
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iResult = 0;
    {
        Engine engine;
        iResult = QMUGameEngine::Run(static_cast<int>(argv.size()), argv.data(), nullptr);
        QMUGameEngine::PostRun();
    }
    return iResult;
}

// As app/main.cpp runs the program.
inline int RunGameInProcess(const std::vector<std::string>& args)
{
    return RunGameInProcessWith<QorGameEngine>(args);
}

// The game-engine object with one more engine-managed object, a test's Probe, created after
// the game's managers: it runs after them in every hook (after the replay manager's physics
// step, for one), and can read or steer the running game.
template <class Probe>
class ProbedGameEngine : public QorGameEngine {
public:
    int CreateGameManagers() override
    {
        if (int iResult = QorGameEngine::CreateGameManagers())
            return iResult;
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("TestProbe");
        Brenmor::StrongPtr<Brenmor::Game::BaseObject> pProbe(new Probe());
        if (int iResult = pProbe->Create(this, &desc))
            return iResult;
        return pProbe->Register();
    }
};

// A folder of this test process's own under the temporary folder: the cases of one suite run
// as separate processes at the same time, and their game runs must not share a user folder,
// a log or a saved file. It goes when the process ends, unless QOR_KEEP_TEST_DIR is set (to
// read a failed case's logs).
inline std::filesystem::path TempFolder()
{
    struct Owned {
        std::filesystem::path path;
        ~Owned()
        {
            if (std::getenv("QOR_KEEP_TEST_DIR"))
                return;
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const Owned folder = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("qor_tests_" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(path);
        return Owned{path};
    }();
    return folder.path;
}

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the sample data with Probe among the game managers and the Lua script text sScript, for
// iFrames frames with seed 7. The user folder, script and log are named after sName under
// TempFolder(); the log's whole text goes to *pLog when asked. Answers the exit status.
template <class Probe>
int RunProbedScript(const std::string& sName, const std::string& sScript, int iFrames, std::string* pLog = nullptr)
{
    const std::filesystem::path tmp = TempFolder();
    const std::filesystem::path user = tmp / (sName + "_user");
    std::filesystem::create_directories(user);
    const std::filesystem::path script = tmp / (sName + ".lua");
    std::ofstream(script) << sScript;
    const std::string sLog = (tmp / (sName + ".log")).string();
    const int iResult = RunGameInProcessWith<ProbedGameEngine<Probe>>(
        {"--user", user.string(), "--log", sLog, "--frames", std::to_string(iFrames), "--seed", "7", "--script",
         script.string()});
    if (pLog)
        *pLog = ReadWholeFile(sLog);
    return iResult;
}

} // namespace TestSupport
