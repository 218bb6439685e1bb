// Model node files (the named nodes beside a model, which users may edit): parsed as the
// Mesh component reads them, then built into a node tree when they parse.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/render/ModelNodes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    std::vector<Brenmor::Graphics::ModelNodeDesc> nodes;
    if (!Brenmor::Graphics::ParseModelNodes(sText, "fuzz.nodes", nodes))
        return 0;
    for (const Brenmor::Graphics::ModelNodeDesc& node : nodes) {
        if (node.sName.empty() || node.sName.size() > Brenmor::Graphics::kModelNodeNameMax)
            __builtin_trap(); // the parser's own bounds
        if (node.materials.size() > Brenmor::Graphics::kModelNodeMaterialsMax)
            __builtin_trap();
        if (node.iLods < 1 || node.iLods > Brenmor::Graphics::kModelNodeLodsMax ||
            (node.iLods > 1 && node.materials.empty()))
            __builtin_trap();
    }
    return 0;
}
