#pragma once
// What every fuzz program shares: quiet logging (a damaged input logs an error per
// iteration, which would drown the fuzzer's own output), the source tree's data, and a
// scratch folder of the process for readers that only take paths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/object/Actor.h"

struct lua_State;

namespace Brenmor::Game {
class GameEngine;
}

namespace FuzzSupport {

// Turns the stderr echo of warnings and errors off; call once from LLVMFuzzerInitialize.
void QuietLogging();

// The set-up of a program whose reader runs as the game runs it, on files of the scratch
// folder: quiet logging, the scratch folder as the data root (DATA:/) and a game context.
// Call once from LLVMFuzzerInitialize, after copying any fixtures into the scratch folder.
void StartOnScratchData();
// The set-up of a program whose reader loads the sample data and takes the input from a
// scratch file: quiet logging, the sample data as DATA:/ and the scratch folder as FUZZ:/.
void StartOnSampleData();

// The source tree (for the sample data and fixtures).
std::string SourceDir();

// A folder of this process under the system's temporary folder, created on first use and
// removed when the process exits normally.
const std::string& ScratchDir();

// Writes the bytes to <scratch>/<sRelative> (parents created) and gives the host path.
std::string WriteScratchFile(const std::string& sRelative, const uint8_t* pData, size_t uSize);

// A fresh Lua host for one input, as the game has it: nothing is taken away, since the
// readers under test run their files in the Lua sandbox, and the sandbox is the bound being
// fuzzed. Only the functions that act on the machine (os.execute, os.exit, os.remove,
// os.rename, os.tmpname, io.open, io.popen, io.lines, io.input, io.output, loadfile, dofile,
// require, package.loadlib) are wired to stop the program, so that an input which gets
// past the sandbox to one of them is reported as a crash instead of acting.
// Returns the host's state for further set-up.
lua_State* PrepareGameLua();
// The same wiring on a Lua state already set up (a program that keeps the engine's state).
void WireHostFunctionsToAbort(lua_State* L);

// The engine's core managers started as the game starts them, with the built-in
// configuration and a user folder in the scratch folder; the functions that act on the
// machine stop the program. Call once from LLVMFuzzerInitialize.
Brenmor::Game::GameEngine& StartEngineWithBuiltInConfig();
// Puts the configuration back to the built-in one alone (no user settings), so that every
// input starts from the same state.
void ResetToBuiltInConfig();

// A new component of type T on the actor, built as a level's reader builds it.
template <class T>
T* AddComponent(Brenmor::GameServices::Actor& actor)
{
    Brenmor::GameServices::CreationDesc desc;
    T* p = new T(actor, desc);
    actor.AddComponent(p);
    return p;
}

// Copies a folder of the source tree into the scratch folder (replacing what is there).
std::string CopyIntoScratch(const std::string& sSourceRelative, const std::string& sScratchRelative);

} // namespace FuzzSupport
