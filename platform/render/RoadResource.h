#pragma once
// A mesh built while the game runs (road ribbons laid along a path) and kept in a ".PRO"
// file: its geometry grouped by vertex layout, its materials, its bounds and the physics
// actors that go with it. Headless nothing is drawn; the data stays readable so callers and
// tests can look at what was built. File layout: docs/road-resource.md.
//
// Models used as pieces of such a road keep their geometry in the same format, beside the
// model's node file (same path, extension ".PRO"), since headless models carry no mesh.
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/math/Vector.h"
#include "platform/render/ModelNodes.h"
#include "platform/render/SceneGraph.h"
#include "platform/resource/GenericResourceManager.h"

namespace Brenmor::Graphics {

// What a vertex element holds.
enum VertexUsage : uint8_t { VU_POSITION = 0, VU_NORMAL = 1, VU_TANGENT = 2, VU_TEXCOORD = 3 };
// How it is stored.
enum VertexType : uint8_t {
    VT_FLOAT3 = 0, // 3 x 32-bit float
    VT_HALF4 = 1,  // 4 x binary16
    VT_UBYTE4 = 2, // 4 x unsigned byte
    VT_SHORT2 = 3, // 2 x signed 16-bit
    VT_SHORT4 = 4, // 4 x signed 16-bit
};
// Bytes of one value of the type; 0 for a type that does not exist.
uint32_t VertexTypeSize(uint8_t uType);

struct VertexElement {
    uint8_t uUsage = VU_POSITION;
    uint8_t uType = VT_FLOAT3;
    uint16_t uOffset = 0; // bytes from the start of the vertex
    bool operator==(const VertexElement&) const = default;
};

struct VertexDeclaration {
    std::vector<VertexElement> elements;
    uint16_t uStride = 0; // bytes of one vertex
    // The first element of that usage; null when none.
    const VertexElement* Find(uint8_t uUsage) const;
    bool operator==(const VertexDeclaration&) const = default;
};

// A run of the index buffer drawn as a triangle list.
struct DrawRange {
    uint32_t uFirstIndex = 0;
    uint32_t uIndexCount = 0;
    bool operator==(const DrawRange&) const = default;
};

// One vertex buffer and one index buffer.
struct MeshGeometry {
    static constexpr uint32_t k16BitVertexLimit = 65536; // a 16-bit index buffer reaches no further

    std::vector<uint8_t> vertices; // uVertexCount x the subset's stride
    uint32_t uVertexCount = 0;
    bool b32BitIndices = false;
    std::vector<uint32_t> indices; // values; a 16-bit buffer only holds values below 65536
    std::vector<DrawRange> ranges;
    bool operator==(const MeshGeometry&) const = default;
};

// The geometries sharing one vertex layout and one material.
struct MeshSubset {
    static constexpr size_t kMaxGeometries = 256;

    VertexDeclaration declaration;
    uint32_t uMaterial = 0; // index in the resource's materials
    std::vector<MeshGeometry> geometries;
    // False, and nothing added, when the subset is full.
    bool AddGeometry(MeshGeometry geometry);
    bool operator==(const MeshSubset&) const = default;
};

struct MeshRscData {
    static constexpr size_t kMaxSubsets = 256;

    std::vector<MeshSubset> subsets;
    // Axis box of the vertices; empty (min above max) until something is added.
    Math::Vector3 vBoxMin{FLT_MAX, FLT_MAX, FLT_MAX};
    Math::Vector3 vBoxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // Oriented box built from the axis box (axes are the world's) and the sphere around it.
    Math::Vector3 vObbCentre;
    Math::Vector3 vObbHalfExtents;
    Math::Vector3 vSphereCentre;
    float fSphereRadius = 0.f; // m
    float fLength = 0.f;       // m along y: the mesh's own length, for pieces laid end to end

    void GrowBox(const Math::Vector3& v);
    // The oriented box and the sphere from the axis box.
    void BuildBoundsFromBox();
    bool operator==(const MeshRscData&) const = default;
};

class RoadResource : public Core::Intrusive {
public:
    size_t SizeOf() const override { return sizeof(RoadResource); }

    MeshRscData mesh;
    std::vector<std::string> materials;     // material file paths, referred to by subsets
    std::vector<std::string> physicsActors; // names of the physics actors built with the road
};

// Limits of the file; a file beyond them is refused.
constexpr size_t kRoadMaxMaterials = 256;
constexpr size_t kRoadMaxPathLength = 256;
constexpr size_t kRoadMaxPhysicsActors = 1024;
constexpr size_t kRoadMaxNameLength = 64;
constexpr size_t kRoadMaxElements = 8;
constexpr uint32_t kRoadMaxVertices = 1u << 20;  // per geometry
constexpr uint32_t kRoadMaxIndices = 3u << 20;   // per geometry
constexpr size_t kRoadMaxRanges = 64;            // per geometry

// The file's bytes.
std::string WriteRoadResource(const RoadResource& resource);
// Reads a whole file. False, with one error naming the source and the reason logged and
// `out` untouched, when the bytes break any rule of the format.
bool ReadRoadResource(const std::string& sBytes, const std::string& sSourceName, RoadResource& out);

class RoadResourceManager : public Core::GenericResourceManager<RoadResource> {
public:
    static RoadResourceManager& GetInstance();
    // Writes the file (its folders created). 0, or 0x10000 with the path logged.
    int Save(const std::string& sPath, const RoadResource& resource);

protected:
    RoadResource* CreateResource(const std::string& sPath, const std::string& sContents) override;
    const char* GetLoadFunctionName() const override { return "GenericResourceManager<RoadResource>::Load"; }
};

// A model used as a road piece: its named nodes and its geometry.
struct MeshModel {
    StrongPtr<GraphNode> pNodes;     // null when the model has no node file
    StrongPtr<RoadResource> pMesh;   // null when its geometry did not load
    bool IsValid() const { return pMesh.Get() != nullptr; }
};
// The geometry file of a model: its path with the extension (text after the last '.' of
// the file name) replaced by "PRO", or ".PRO" added.
std::string GetModelGeometryPath(const std::string& sModelPath);
// Nodes and geometry of the model at that path (relative paths are under DATA:).
MeshModel LoadMeshModel(const std::string& sModelPath);

} // namespace Brenmor::Graphics
