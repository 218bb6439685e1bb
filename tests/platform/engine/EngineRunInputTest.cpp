// Two runs of the program in one process: whatever input the first run's script left held
// is released when the second one starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/QMUGameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaScript.h"

namespace fs = std::filesystem;
using Brenmor::Input::InputManager;

namespace {

constexpr uint32_t kBrake = 101;
constexpr uint32_t kAccelerate = 100;

// Runs `qor` for 10 frames on the engine fixtures with the given input script (none when
// empty); answers the exit status.
int RunWithInput(const fs::path& dir, const std::string& sInput)
{
    std::vector<std::string> args = {"qor",   "--data", QorTestSourcePath("/tests/fixtures/engine"),
                                     "--user", dir.string(), "--frames", "10",
                                     "--log",  (dir / "run.log").string()};
    if (!sInput.empty()) {
        args.push_back("--input");
        args.push_back(sInput);
    }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    Brenmor::Core::LuaScript::ResetInstance();
    QMUGameEngine::PreRun("", "TEST", "");
    int iResult = -1;
    {
        QMUGameEngine engine;
        iResult = QMUGameEngine::Run(static_cast<int>(argv.size()), argv.data(), nullptr);
        QMUGameEngine::PostRun();
    }
    return iResult;
}

} // namespace

TEST(EngineRunInput, ASecondRunStartsWithNothingTheFirstLeftHeld)
{
    const fs::path dir = fs::temp_directory_path() / "qor_engine_run_input";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string sHoldBrake = (dir / "hold_brake.txt").string();
    const std::string sAccelerate = (dir / "accelerate_late.txt").string();
    std::ofstream(sHoldBrake) << "2 101 32768\n";   // never let go
    std::ofstream(sAccelerate) << "8 100 32768\n";  // a script of its own, from frame 8
    InputManager::ResetInstance();

    struct Case {
        const char* pName;
        const std::string& sSecondInput;
        int32_t iAcceleratorAtEnd;
    } const cases[] = {
        {"second run without an input script", std::string(), 0},
        {"second run with its own script", sAccelerate, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        ASSERT_EQ(RunWithInput(dir, sHoldBrake), 0);
        ASSERT_EQ(InputManager::GetInstance()->GetEventState(kBrake, 0), 32768) << "the first run ends braking";
        ASSERT_EQ(RunWithInput(dir, c.sSecondInput), 0);
        EXPECT_EQ(InputManager::GetInstance()->GetEventState(kBrake, 0), 0) << "nothing in the second run brakes";
        EXPECT_EQ(InputManager::GetInstance()->GetEventState(kAccelerate, 0), c.iAcceleratorAtEnd);
    }
    InputManager::ResetInstance();
    fs::remove_all(dir);
}
