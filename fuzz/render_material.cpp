// Render material files (the .pma stand-ins that model node files name, which users may
// edit): parsed as the model loader reads them, then every parameter checked against the
// parser's own bounds.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "platform/render/Material.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    Brenmor::Graphics::Material material;
    if (!Brenmor::Graphics::ParseMaterial(sText, "fuzz.pma", material))
        return 0;
    const auto& parameters = material.GetDefinition().GetParameters();
    if (parameters.size() > Brenmor::Graphics::kMaterialParametersMax)
        __builtin_trap();
    for (const auto& p : parameters) {
        for (float f : {p.value.x, p.value.y, p.value.z, p.value.w})
            if (!std::isfinite(f) || std::fabs(f) > Brenmor::Graphics::kMaterialValueReach)
                __builtin_trap();
    }
    const auto& textures = material.GetTextureSlots();
    if (textures.size() > Brenmor::Graphics::kMaterialTexturesMax)
        __builtin_trap();
    for (const auto& slot : textures)
        if (slot.sPath.empty() || slot.sPath.size() > Brenmor::Graphics::kMaterialTexturePathMax || slot.pTexture)
            __builtin_trap();
    return 0;
}
