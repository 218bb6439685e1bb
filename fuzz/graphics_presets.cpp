// Graphics quality presets ("COMMON:/Tuning/GraphicPresets.cfg", which users edit): the
// bytes are the file, read as the game creates its graphics settings (the file runs once, in
// the Lua sandbox, from the game's own Lua state with its built-in configuration; the
// functions that act on the machine stop the program, see FuzzSupport.h). Every
// preset is then chosen in turn and applied to the engine, and the settings are written
// back into the live configuration. No list may hold more than its bound, and the preset
// index found must lie within the quality list.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "game/app/QorGraphicsSettings.h"
#include "platform/files/FileSystemController.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    FuzzSupport::StartEngineWithBuiltInConfig();
    Brenmor::Core::FileSystemController::GetInstance()->Mount("COMMON:/", FuzzSupport::ScratchDir() + "/common");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::ResetToBuiltInConfig();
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
