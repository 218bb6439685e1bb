#pragma once
// The program run inside a test's process, as app/main.cpp runs it, on the sample data, and
// the whole text of a file it wrote.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "platform/lua/LuaScript.h"

namespace TestSupport {

// Runs `qor --data <sample data> <args...>` and answers its exit status. The Lua host
// starts afresh, so one run's globals never reach the next.
inline int RunGameInProcess(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"qor", "--data", std::string(QOR_SOURCE_DIR) + "/data"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    Brenmor::Core::LuaScript::ResetInstance();
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iResult = 0;
    {
        QorGameEngine engine;
        iResult = QMUGameEngine::Run(static_cast<int>(argv.size()), argv.data(), nullptr);
        QMUGameEngine::PostRun();
    }
    return iResult;
}

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace TestSupport
