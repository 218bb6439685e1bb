// Game-data factory files (Lua under TUNING:/FACTORIES/): the first byte chooses which of
// the race manager's files the rest replaces in a small, sound data set, then the race
// manager is created over it as the game creates it: each file runs once, in the Lua
// sandbox, from the game's own Lua state with the enumerations the game publishes.
#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/race/QorRaceManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"

namespace {

const std::array<const char*, 7> kFiles = {
    "tuning/factories/RALLIES.CFG", "tuning/factories/CONSTRUCTORS.CFG",   "tuning/factories/CARS.CFG",
    "tuning/factories/TEAMS.CFG",   "tuning/factories/CARPARAMETERS.CFG", "tuning/factories/PACENOTES.CFG",
    "tuning/Dev_PlayerRaceProfile.cfg",
};
std::array<std::string, kFiles.size()> s_asSound;
int s_iReplaced = -1;

void PrepareLua() { QorPublishLuaEnumerations(FuzzSupport::PrepareGameLua()); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    const std::string sData = FuzzSupport::CopyIntoScratch("tests/fixtures/race/minimal", "data");
    for (size_t u = 0; u < kFiles.size(); ++u) {
        std::ifstream file(sData + "/" + kFiles[u], std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        s_asSound[u] = text.str();
    }
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(sData);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    if (s_iReplaced >= 0) {
        const std::string& sSound = s_asSound[s_iReplaced];
        FuzzSupport::WriteScratchFile(std::string("data/") + kFiles[s_iReplaced],
                                      reinterpret_cast<const uint8_t*>(sSound.data()), sSound.size());
    }
    s_iReplaced = pData[0] % kFiles.size();
    FuzzSupport::WriteScratchFile(std::string("data/") + kFiles[s_iReplaced], pData + 1, uSize - 1);

    PrepareLua();
    {
        Brenmor::StrongPtr<QorRaceManager> pRaceManager(new QorRaceManager());
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorRaceManager");
        if (pRaceManager->Create(nullptr, &desc) == 0) {
            for (uint32_t u = 0; u < pRaceManager->GetTeamCount(); ++u)
                (void)pRaceManager->GetTeamDataByIndex(u);
        }
    }
    QorRaceManager::s_pSingletonInstance = nullptr;
    return 0;
}
