// Physical material files (.pmc text): the bytes go through the material parser, once as
// text and once as a file loaded by path.
#include <string>

#include "FuzzSupport.h"
#include "platform/physics/PhysicalMaterial.h"

using namespace Brenmor::Physics;

namespace {
std::string s_sFilePath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    PhysicalMaterialManager* pManager = GetPhysicalMaterialManager();
    pManager->Parse(sText, "fuzz.pmc", "FuzzDefault");
    pManager->Clear();
    const std::string sPath = FuzzSupport::WriteScratchFile("MATERIALS/FUZZ.PMC", pData, uSize);
    if (PhysicalMaterial* pMaterial = pManager->Load(sPath))
        pManager->Release(pMaterial);
    pManager->Clear();
    return 0;
}
