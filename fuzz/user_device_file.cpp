// The user's device file "UserInputDeviceConfig.lua" (Lua text the user can edit): the bytes
// are the file the engine reads at start-up into the input driver's user-defined device
// configurations. What is read is written back by the game's writer and read again: it must
// give the same configurations.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "game/inputs/QorUserInputDeviceFile.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/UserInputDeviceFile.h"
#include "platform/input/InputDeviceConfig.h"

using Brenmor::Game::GameEngine;
using Brenmor::Game::UserInputDeviceFile;
using Brenmor::Input::InputDeviceConfig;
using Brenmor::Input::UserInputDeviceConfigs;

namespace {

GameEngine* s_pEngine = nullptr;

bool Same(const UserInputDeviceConfigs& a, const UserInputDeviceConfigs& b)
{
    if (a.GetUserDefinedInputDeviceConfigCount() != b.GetUserDefinedInputDeviceConfigCount())
        return false;
    for (int i = 0; i < a.GetUserDefinedInputDeviceConfigCount(); ++i) {
        const InputDeviceConfig* pA = a.GetUserDefinedInputDeviceConfigByIndex(i);
        const InputDeviceConfig* pB = b.GetUserDefinedInputDeviceConfigByIndex(i);
        if (pA->GetGuids() != pB->GetGuids() || pA->GetAxes().size() != pB->GetAxes().size())
            return false;
        for (size_t k = 0; k < pA->GetAxes().size(); ++k) {
            const auto& x = pA->GetAxes()[k];
            const auto& y = pB->GetAxes()[k];
            if (x.iControlId != y.iControlId || x.iDIAxis != y.iDIAxis || x.iFilter != y.iFilter)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    s_pEngine = &FuzzSupport::StartEngineWithBuiltInConfig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sPath = UserInputDeviceFile::GetHostPath(*s_pEngine);
    if (sPath.empty())
        std::abort(); // the engine has a user folder in the scratch folder
    const std::string sScratchUser = sPath.substr(FuzzSupport::ScratchDir().size() + 1);
    FuzzSupport::WriteScratchFile(sScratchUser, pData, uSize);

    UserInputDeviceConfigs configs;
    if (UserInputDeviceFile::LoadAtStartUp(*s_pEngine, configs) != 0)
        return 0;
    const std::string sCopy = FuzzSupport::ScratchDir() + "/written/UserInputDeviceConfig.lua";
    if (WriteUserInputDeviceConfig(configs, sCopy) != 0)
        std::abort();
    UserInputDeviceConfigs again;
    if (again.LoadFromFile(sCopy) != 0 || !Same(configs, again))
        std::abort();
    return 0;
}
