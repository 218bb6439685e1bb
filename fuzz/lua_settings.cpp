// The user's settings file (Lua text run in the configuration sandbox): the bytes are the
// UserSettings.cfg the game runs at start-up over its built-in configuration, and the text
// a settings rewrite parses into a table tree (QMULuaArray) and writes back.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "game/app/QorConfigScript.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/lua/LuaScript.h"
#include "platform/lua/QMULuaArray.h"

using Brenmor::Game::GameEngine;
using Brenmor::Game::UserSettingsFile;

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    // every run starts from the built-in configuration alone
    pLua->DoString("UserSettings = nil");
    pLua->DoString(QorGetConfigScript(), "=config");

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
