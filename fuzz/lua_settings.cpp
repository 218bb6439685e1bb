// The user's settings file (Lua text run in the configuration sandbox): the bytes are the
// UserSettings.cfg the game runs at start-up over its built-in configuration, and the text
// a settings rewrite parses into a table tree (QMULuaArray) and writes back.
#include <string>

#include "FuzzSupport.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/lua/QMULuaArray.h"

using Brenmor::Game::GameEngine;
using Brenmor::Game::UserSettingsFile;

namespace {
GameEngine* s_pEngine = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    s_pEngine = &FuzzSupport::StartEngineWithBuiltInConfig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::ResetToBuiltInConfig();

    FuzzSupport::WriteScratchFile("user/UserSettings.cfg", pData, uSize);
    UserSettingsFile::RunAtStartUp(*s_pEngine);

    QMULuaArray settings;
    if (settings.Build(reinterpret_cast<const char*>(pData), uSize)) {
        settings.SetValue("Engine.Device.PC.Width", "1280");
        std::string sWritten;
        for (const char* pRoot : {"Engine", "UserSettings"})
            if (const QMULuaArray* pBranch = settings.GetBranch(pRoot))
                sWritten += pBranch->LineDump(pRoot) + pBranch->Dump(pRoot);
        QMULuaArray again;
        again.Build(sWritten);
    }
    return 0;
}
