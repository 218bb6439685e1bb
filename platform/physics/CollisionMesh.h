#pragma once
// Static triangle mesh for level geometry, with one physical material per triangle.
// Loaded from the text format described in docs/mesh.md.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;

namespace Brenmor::Physics {

class CollisionMesh {
public:
    CollisionMesh();
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    // Parses the text of a mesh file. On any fault logs one error naming the source and
    // the line, and returns null.
    static std::shared_ptr<CollisionMesh> Parse(const std::string& sText, const std::string& sSourceName);
    // Reads and parses a file from a real path; null (logged) when it cannot be read.
    static std::shared_ptr<CollisionMesh> LoadFile(const std::string& sPath);
    // Builds a mesh from arrays (tests, generated geometry). Indices must be in range and
    // every triangle's material index below the material count; null (logged) otherwise.
    static std::shared_ptr<CollisionMesh> Create(std::vector<Math::Vector3> vertices, std::vector<uint32_t> indices,
                                                 std::vector<uint16_t> triangleMaterials,
                                                 std::vector<PhysicalMaterial*> materials);

    uint32_t GetTriangleCount() const { return static_cast<uint32_t>(m_triangleMaterials.size()); }
    uint32_t GetVertexCount() const { return static_cast<uint32_t>(m_vertices.size()); }
    const PhysicalMaterial* GetTriangleMaterial(int32_t iTriangle) const;
    const std::vector<PhysicalMaterial*>& GetMaterials() const { return m_materials; }
    const std::vector<Math::Vector3>& GetVertices() const { return m_vertices; }
    const std::vector<uint32_t>& GetIndices() const { return m_indices; }

    btBvhTriangleMeshShape* GetBtShape() const { return m_pShape.get(); }

private:
    bool Build();

    std::vector<Math::Vector3> m_vertices;      // m
    std::vector<uint32_t> m_indices;            // three per triangle
    std::vector<uint16_t> m_triangleMaterials;  // index into m_materials, one per triangle
    std::vector<PhysicalMaterial*> m_materials; // owned by the material manager
    std::vector<float> m_btVertices;            // packed copy Bullet reads
    std::vector<int> m_btIndices;
    std::unique_ptr<btTriangleIndexVertexArray> m_pArray;
    std::unique_ptr<btBvhTriangleMeshShape> m_pShape;
};

} // namespace Brenmor::Physics
