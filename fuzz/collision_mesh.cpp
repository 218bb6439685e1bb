// Collision meshes (.qmesh text): the bytes go through the mesh parser; the materials a
// mesh made are forgotten afterwards so the manager does not grow from run to run. A mesh
// that loads holds no vertex a triangle uses beyond the world's bound, and the border
// generator reads it into its triangles (edges, junction grid) without running away.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/engine/LevelFile.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "runtime/racing/paths/Va2BorderGenerator.h"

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
            std::vector<uint32_t> flags;
            for (uint32_t u = 0; u < pMesh->GetTriangleCount(); ++u)
                flags.push_back(pMesh->GetTriangleMaterial(static_cast<int32_t>(u))->GetFlags());
            constexpr float kBound = Brenmor::Game::LevelFile::kMaxCoordinate;
            for (uint32_t uIndex : pMesh->GetIndices()) {
                const Brenmor::Math::Vector3& v = pMesh->GetVertices()[uIndex];
                if (!(std::fabs(v.x) <= kBound && std::fabs(v.y) <= kBound && std::fabs(v.z) <= kBound))
                    std::abort();
            }
            (void)Va2BorderGenerator::BuildTriangles(pMesh->GetVertices(), pMesh->GetIndices(), flags);
        }
    }
    GetPhysicalMaterialManager()->Clear();
    return 0;
}
