// GUI manifests: the bytes are read as a scene, a skin set, a font, a texture and an
// effect manifest; a scene that reads has its labels looked up.
#include <string>

#include "FuzzSupport.h"
#include "platform/gui/GuiResources.h"

using namespace Brenmor::Graphics;

namespace {

void LookUpLabels(const FlashSceneNode& node, int iDepth)
{
    for (const FlashLabel& label : node.labels)
        (void)node.FindLabel(label.sName);
    if (iDepth < 64)
        for (const FlashSceneNode& child : node.children)
            LookUpLabels(child, iDepth + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    FlashSceneNode root;
    if (ParseSceneManifest("DATA:/GUI/FUZZ.FLS", sText, root))
        LookUpLabels(root, 0);
    Skinset skinset;
    if (ParseSkinsetManifest("DATA:/GUI/FUZZ.PSK", sText, skinset) && !skinset.m_skins.empty())
        (void)skinset.FindSkin(skinset.m_skins.back().sName);
    Font font;
    ParseFontManifest("DATA:/GUI/FUZZ.FNT", sText, font);
    BaseTexture texture;
    ParseTextureManifest("DATA:/GUI/FUZZ.PTX", sText, texture);
    Effect effect;
    ParseEffectManifest("DATA:/GUI/FUZZ.FX", sText, effect);
    return 0;
}
