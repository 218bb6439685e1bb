/*
 * Turns the user-defined input device configurations into a Lua table and dumps that table as text
 * to a host path. The two-argument function does the work and reports a status; the one without
 * arguments hands it the input manager's driver and the standard path. The table is built as a
 * global in the engine's shared Lua state, so scripts can see it as soon as it is filled, before
 * the file exists.
 */
#include "game/inputs/QorUserInputDeviceFile.h"

#include "platform/core/Log.h"
#include "platform/engine/UserInputDeviceFile.h"
#include "platform/input/InputDeviceConfig.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"

namespace {

constexpr const char* kSource = "WriteUserInputDeviceConfig";

} // namespace

int WriteUserInputDeviceConfig(const Brenmor::Input::UserInputDeviceConfigs& configs, const std::string& sHostPath)
{
    using Brenmor::Game::UserInputDeviceFile;
    // Both early returns come before the global table is touched, so a missing path or Lua state
    // leaves the old table in place.
    if (sHostPath.empty()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kSource, "No user folder to write %s to", UserInputDeviceFile::kFileName);
        return 0x10000;
    }
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    Brenmor::Core::LuaState* pState = pLua ? pLua->GetLuaState() : nullptr;
    if (!pState) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kSource, "No Lua state to build %s in", UserInputDeviceFile::kFileName);
        return 0x10000;
    }
    Brenmor::Core::LuaObject globals = pState->GetGlobals();
    Brenmor::Core::LuaObject table = globals.CreateTable(UserInputDeviceFile::kTableName);
    const int iCount = configs.GetUserDefinedInputDeviceConfigCount();
    for (int i = 0; i < iCount; ++i) {
        const Brenmor::Input::InputDeviceConfig* pConfig = configs.GetUserDefinedInputDeviceConfigByIndex(i);
        if (!pConfig)
            continue; // a hole stays a hole: the reader skips it
        // Lua arrays count from 1, so index 0 goes to key 1; with a hole at index 1, index 2 still
        // goes to key 3.
        Brenmor::Core::LuaObject entry = table.CreateTable(i + 1);
        Brenmor::Core::LuaObject guids = entry.CreateTable("GUID");
        const std::vector<uint32_t>& aGuids = pConfig->GetGuids();
        // A double holds every 32-bit unsigned id exactly, even 4294967295, which a signed 32-bit
        // integer cannot.
        for (size_t j = 0; j < aGuids.size(); ++j)
            guids.SetNumber(static_cast<int>(j) + 1, static_cast<double>(aGuids[j]));
        Brenmor::Core::LuaObject axes = entry.CreateTable("Axis");
        const std::vector<Brenmor::Input::InputDeviceAxis>& aAxes = pConfig->GetAxes();
        for (size_t k = 0; k < aAxes.size(); ++k) {
            Brenmor::Core::LuaObject axis = axes.CreateTable(static_cast<int>(k) + 1);
            axis.SetInteger("ControlId", aAxes[k].iControlId);
            axis.SetInteger("DIAxis", aAxes[k].iDIAxis);
            axis.SetInteger("Filter", aAxes[k].iFilter);
        }
    }
    if (pState->DumpObject(sHostPath.c_str(), UserInputDeviceFile::kTableName, table, 1, 0, -1) != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kSource, "Cannot write the user device file %s; the previous one stands",
                   sHostPath.c_str());
        return 0x10000;
    }
    return 0;
}

void WriteUserInputDeviceConfig()
{
    // The input manager must already exist here, and the status is dropped, so a failure shows
    // only in the log.
    WriteUserInputDeviceConfig(Brenmor::Input::InputManager::GetInstance()->GetDriver(),
                               Brenmor::Game::UserInputDeviceFile::GetHostPath());
}
