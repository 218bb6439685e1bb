// Graphics quality presets ("COMMON:/Tuning/GraphicPresets.cfg", which users edit): the
// bytes are the file, read as the game creates its graphics settings (the file runs once, in
// the Lua sandbox, from the game's own Lua state with its built-in configuration; the
// functions that act on the machine stop the program, see FuzzSupport.h). Every
// preset is then chosen in turn and applied to the engine, and the settings are written
// back into the live configuration. No list may hold more than its bound, and the preset
// index found must lie within the quality list.
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "game/app/QorConfigScript.h"
#include "game/app/QorGraphicsSettings.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"

using Brenmor::Game::GameEngine;

namespace {
std::unique_ptr<GameEngine> s_pEngine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    static const std::string s_sUserFolder = FuzzSupport::ScratchDir() + "/user";
    s_pEngine = std::make_unique<GameEngine>();
    GameEngine::CoreInitDesc desc;
    desc.pUserFolder = s_sUserFolder.c_str();
    desc.pScriptText = QorGetConfigScript();
    if (s_pEngine->CreateCoreManagers(desc) != 0)
        __builtin_trap(); // the harness itself is broken
    Brenmor::Core::FileSystemController::GetInstance()->Mount("COMMON:/", FuzzSupport::ScratchDir() + "/common");
    FuzzSupport::WireHostFunctionsToAbort(Brenmor::Core::LuaScript::GetInstance()->GetState());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // every run starts from the built-in configuration alone
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    pLua->DoString("UserSettings = nil");
    pLua->DoString(QorGetConfigScript(), "=config");
    FuzzSupport::WriteScratchFile("common/Tuning/GraphicPresets.cfg", pData, uSize);

    QorGraphicsSettings::Destroy();
    if (QorGraphicsSettings::Create() != 0)
        return 0;
    QorGraphicsSettings& settings = *QorGraphicsSettings::s_pInstance;
    const QorGraphicsPresets& presets = settings.GetPresets();
    const size_t uMax = QorGraphicsPresets::kMaxPresetsPerList;
    if (presets.quality.size() > uMax || presets.shadow.size() > uMax || presets.filtering.size() > uMax ||
        presets.scene.size() > uMax)
        std::abort();
    for (int iPreset = 0; iPreset <= static_cast<int>(presets.quality.size()) + 1; ++iPreset) {
        settings.ApplyPreset(iPreset);
        const int iFound = settings.GetPresetIndex();
        if (iFound < 0 || iFound > static_cast<int>(presets.quality.size()))
            std::abort();
        uint8_t uResult = 0;
        settings.Apply(uResult, settings.GetCurrentValues(), false);
    }
    settings.SaveUserSettings(false);
    QorGraphicsSettings::Destroy();
    return 0;
}
