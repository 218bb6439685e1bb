#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <lua.hpp>

#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"

namespace FuzzSupport {

namespace {

int s_iBudget = 0;
constexpr int kHookStep = 1000;         // instructions between budget checks
constexpr int kInstructionSteps = 2000; // 2 million instructions per run

void BudgetHook(lua_State* L, lua_Debug*)
{
    if (--s_iBudget <= 0)
        luaL_error(L, "instruction budget of the fuzz run used up");
}

void RemoveScratch()
{
    std::error_code error;
    std::filesystem::remove_all(ScratchDir(), error);
}

} // namespace

void QuietLogging() { Brenmor::Core::SetLogEcho(false); }

std::string SourceDir() { return QOR_SOURCE_DIR; }

const std::string& ScratchDir()
{
    // kept for the whole process: the exit handler below still reads it after statics go
    static const std::string& s_sDir = *new std::string([] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("qor_fuzz_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::atexit(RemoveScratch);
        return dir.string();
    }());
    return s_sDir;
}

std::string WriteScratchFile(const std::string& sRelative, const uint8_t* pData, size_t uSize)
{
    const std::filesystem::path path = std::filesystem::path(ScratchDir()) / sRelative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(uSize));
    return path.string();
}

std::string CopyIntoScratch(const std::string& sSourceRelative, const std::string& sScratchRelative)
{
    const std::filesystem::path to = std::filesystem::path(ScratchDir()) / sScratchRelative;
    // libFuzzer's timer signals can interrupt a copy (EINTR): try again rather than let the
    // harness's own file copy end the run as if the program under test had crashed
    for (int iTry = 0; iTry < 5; ++iTry) {
        std::error_code error;
        std::filesystem::remove_all(to, error);
        std::filesystem::create_directories(to.parent_path(), error);
        std::filesystem::copy(std::filesystem::path(SourceDir()) / sSourceRelative, to,
                              std::filesystem::copy_options::recursive, error);
        if (!error)
            break;
    }
    return to.string();
}

lua_State* PrepareBudgetedLua()
{
    Brenmor::Core::LuaScript::ResetInstance();
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    pLua->DoString("os = nil io = nil dofile = nil loadfile = nil require = nil package = nil "
                   "debug = nil string.rep = nil collectgarbage = nil",
                   "=fuzz");
    s_iBudget = kInstructionSteps;
    lua_sethook(pLua->GetState(), BudgetHook, LUA_MASKCOUNT, kHookStep);
    return pLua->GetState();
}

} // namespace FuzzSupport
