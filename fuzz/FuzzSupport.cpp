/*
 * Sets up the process-wide surroundings of a fuzz program: a scratch folder named after the
 * process, the data root, the Lua state and, for programs that need it, an engine. A program
 * starts on the scratch folder or on the sample data, then writes or copies its inputs into
 * scratch as files. Host functions in Lua are replaced by closures that abort, so a script that
 * gets to one ends the run as a crash. That wiring lives in a single Lua state and has to be
 * repeated for each new one.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

#include <lua.hpp>

#include "game/app/QorConfigScript.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"

namespace FuzzSupport {

namespace {

// Stands for a function that acts on the machine: reaching it means a data file ran outside
// the sandbox.
int HostReached(lua_State* L)
{
    const char* pName = lua_tostring(L, lua_upvalueindex(1));
    std::fprintf(stderr, "fuzz: a data file reached %s outside the Lua sandbox\n", pName ? pName : "?");
    std::abort();
}

// A null pTable means a global function: {"os", "execute"} is reported as "os.execute", {nullptr,
// "dofile"} as plain "dofile". When the table does not exist nothing is wired. Both paths leave
// the Lua stack as they found it.
void WireToAbort(lua_State* L, const char* pTable, const char* pFunction)
{
    if (pTable) {
        lua_getfield(L, LUA_GLOBALSINDEX, pTable);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return;
        }
    } else {
        // Copies the globals table onto the stack, so that the setfield at -2 and the last pop
        // serve both cases.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    const std::string sName = pTable ? std::string(pTable) + "." + pFunction : std::string(pFunction);
    lua_pushstring(L, sName.c_str());
    lua_pushcclosure(L, HostReached, 1);
    lua_setfield(L, -2, pFunction);
    lua_pop(L, 1);
}

void RemoveScratch()
{
    // Runs as an exit handler, so it takes the error code form: a failed removal leaves files
    // behind instead of throwing.
    std::error_code error;
    std::filesystem::remove_all(ScratchDir(), error);
}

} // namespace

void QuietLogging() { Brenmor::Core::SetLogEcho(false); }

void StartOnScratchData()
{
    QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(ScratchDir());
    static Brenmor::Game::GameContext s_context;
}

void StartOnSampleData()
{
    QuietLogging();
    Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    pFiles->SetDataRoot(SourceDir() + "/data");
    pFiles->Mount("FUZZ:/", ScratchDir());
}

std::string SourceDir() { return QOR_SOURCE_DIR; }

const std::string& ScratchDir()
{
    // kept for the whole process: the exit handler below still reads it after statics go
    static const std::string& s_sDir = *new std::string([] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("qor_fuzz_" + std::to_string(::getpid()));
        // An aborted process skips its exit handlers, and process ids come round again, so a
        // folder of this name may still hold old files.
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
        // An interrupted try can leave part of the tree, and copy without an overwrite option
        // fails on files already there, so each try starts from nothing.
        std::filesystem::remove_all(to, error);
        std::filesystem::create_directories(to.parent_path(), error);
        std::filesystem::copy(std::filesystem::path(SourceDir()) / sSourceRelative, to,
                              std::filesystem::copy_options::recursive, error);
        if (!error)
            break;
    }
    return to.string();
}

void WireHostFunctionsToAbort(lua_State* L)
{
    static const std::pair<const char*, const char*> kHostFunctions[] = {
        {"os", "execute"}, {"os", "exit"},    {"os", "remove"},  {"os", "rename"},      {"os", "tmpname"},
        {"io", "open"},    {"io", "popen"},   {"io", "lines"},   {"io", "input"},       {"io", "output"},
        {nullptr, "loadfile"}, {nullptr, "dofile"}, {nullptr, "require"}, {"package", "loadlib"},
    };
    for (const auto& [pTable, pFunction] : kHostFunctions)
        WireToAbort(L, pTable, pFunction);
}

lua_State* PrepareGameLua()
{
    Brenmor::Core::LuaScript::ResetInstance();
    lua_State* L = Brenmor::Core::LuaScript::GetInstance()->GetState();
    WireHostFunctionsToAbort(L);
    return L;
}

Brenmor::Game::GameEngine& StartEngineWithBuiltInConfig()
{
    // Constructed before the engine and so destroyed after it, which keeps pUserFolder valid for
    // the engine's whole life.
    static const std::string s_sUserFolder = ScratchDir() + "/user";
    static Brenmor::Game::GameEngine s_engine;
    Brenmor::Game::GameEngine::CoreInitDesc desc;
    desc.pUserFolder = s_sUserFolder.c_str();
    desc.pScriptText = QorGetConfigScript();
    if (s_engine.CreateCoreManagers(desc) != 0)
        __builtin_trap(); // the harness itself is broken
    WireHostFunctionsToAbort(Brenmor::Core::LuaScript::GetInstance()->GetState());
    return s_engine;
}

void ResetToBuiltInConfig()
{
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    // Cleared first, so that settings left by the previous input do not survive under the config
    // script. The Lua state itself is kept.
    pLua->DoString("UserSettings = nil");
    pLua->DoString(QorGetConfigScript(), "=config");
}

} // namespace FuzzSupport
