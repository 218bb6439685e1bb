// Collision meshes (.qmesh text): the bytes go through the mesh parser; the materials a
// mesh made are forgotten afterwards so the manager does not grow from run to run.
#include <string>

#include "FuzzSupport.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"

using namespace Brenmor::Physics;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    {
        const auto pMesh = CollisionMesh::Parse(sText, "fuzz.qmesh");
        if (pMesh) {
            for (uint32_t u = 0; u < pMesh->GetTriangleCount(); ++u)
                (void)pMesh->GetTriangleMaterial(static_cast<int32_t>(u))->GetFlags();
        }
    }
    GetPhysicalMaterialManager()->Clear();
    return 0;
}
