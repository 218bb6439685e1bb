// Level and prefab XML: the bytes are read as a level, then as a prefab that a level
// uses, with the engine's and the game's component types known; what reads is written
// back and read again.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "game/app/QorComponentRegistration.h"
#include "platform/camera/CameraComponents.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/HeightmapComponent.h"

using Brenmor::Game::LevelFile;
using Brenmor::GameServices::ActorDesc;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir());
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    RegisterCameraComponents(pFactory);
    Brenmor::GameServices::RegisterPhysicsComponents(pFactory);
    Brenmor::GameServices::RegisterRenderComponents(pFactory);
    QorRegisterComponents(pFactory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    std::vector<ActorDesc> actors;
    LevelFile::ParseLevelText(sText, "DATA:/LEVELS/FUZZ.PLM", actors);
    if (!actors.empty()) {
        std::vector<ActorDesc> again;
        LevelFile::ParseLevelText(LevelFile::WriteLevelText(actors), "DATA:/LEVELS/WRITTEN.PLM", again);
    }

    FuzzSupport::WriteScratchFile("PREFABS/FUZZ.PPF", pData, uSize);
    std::vector<ActorDesc> prefabUsers;
    LevelFile::ParseLevelText("<level name=\"P\"><actor name=\"A\" prefab=\"DATA:/PREFABS/FUZZ.PPF\"/></level>",
                              "DATA:/LEVELS/PREFAB_USER.PLM", prefabUsers);
    return 0;
}
