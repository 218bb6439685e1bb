// Livery declarations ("DATA:/TUNING/LIVERIES.LUA", which users edit): the bytes run in
// the Lua sandbox as the game runs the file, then the livery manager reads the Liveries
// table they leave and builds every layout's sticker list with all rally textures
// present, so that each sticker type is reached.
#include <string>

#include "FuzzSupport.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "game/vehicle/QorLiveryManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/TextureBaker.h"

namespace {

Brenmor::Graphics::TexturePtr Texture(const char* pName)
{
    return Brenmor::Graphics::TexturePtr(new Brenmor::Core::ResourcePtrHolder<Brenmor::Graphics::BaseTexture>(
        new Brenmor::Graphics::BaseTexture(), pName));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::SourceDir() + "/data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Brenmor::Core::LuaScript::ResetInstance();
    Brenmor::Core::LuaObject result;
    Brenmor::StrongPtr<QorLiveryManager> pLiveries(new QorLiveryManager());
    if (Brenmor::Core::LuaSandbox::Run(reinterpret_cast<const char*>(pData), uSize, "=LIVERIES.LUA", result) != 0)
        return 0;
    pLiveries->ReadLiveries(result.GetByName("Liveries"));
    QorRallyStickerTextures rally;
    rally.pFront = Texture("FRONT");
    rally.pLeft = Texture("LEFT");
    rally.pRight = Texture("RIGHT");
    rally.pTop = Texture("TOP");
    rally.pBack = Texture("BACK");
    pLiveries->SetRallyStickerTextures(rally);
    QorLiveryInfo info;
    info.sDriverFirstName = u"a";
    info.sDriverLastName = u"b";
    info.sDriverNationality = "FI";
    info.sCopilotNationality = "NO_SUCH_FLAG";
    info.iNumber = -1;
    info.pBodyTexture = Texture("BODY");
    const std::vector<QorLivery>& liveries = pLiveries->GetLiveries();
    for (const QorLivery& livery : liveries) {
        const QorLivery* pAny = &liveries.front();
        std::vector<Brenmor::Graphics::TextureLayer> layers;
        Brenmor::Graphics::TextureBaker::ComposeLayers(*pLiveries->BuildStickerList(info, livery, pAny, pAny, pAny),
                                                       layers);
        (void)pLiveries->FindLivery(livery.sName);
    }
    return 0;
}
