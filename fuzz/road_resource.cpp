// Road resource files (.PRO: the rally school's saved guide ribbons, the pieces' geometry).
// A refused file leaves what it was read into untouched; a taken one keeps every index below
// its geometry's vertex count and every range within its indices, and writes back to the
// same bytes.
#include <string>

#include "FuzzSupport.h"
#include "platform/render/RoadResource.h"

using namespace Brenmor::Graphics;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sBytes(reinterpret_cast<const char*>(pData), uSize);
    RoadResource read;
    read.materials = {"untouched"};
    if (!ReadRoadResource(sBytes, "fuzz.PRO", read)) {
        if (read.materials.size() != 1 || !read.mesh.subsets.empty() || !read.physicsActors.empty())
            __builtin_trap(); // a refused file changed what it was read into
        return 0;
    }
    for (const MeshSubset& subset : read.mesh.subsets) {
        if (subset.uMaterial >= read.materials.size())
            __builtin_trap();
        for (const MeshGeometry& geometry : subset.geometries) {
            if (geometry.vertices.size() != size_t(geometry.uVertexCount) * subset.declaration.uStride)
                __builtin_trap();
            for (uint32_t uIndex : geometry.indices)
                if (uIndex >= geometry.uVertexCount)
                    __builtin_trap();
            for (const DrawRange& range : geometry.ranges)
                if (size_t(range.uFirstIndex) + range.uIndexCount > geometry.indices.size())
                    __builtin_trap();
        }
    }
    if (WriteRoadResource(read) != sBytes)
        __builtin_trap();
    return 0;
}
