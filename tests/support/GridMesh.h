#pragma once
// A ground of iCells x iCells square cells of fCellSize m centred on the origin, each cell two
// triangles counter-clockwise from above, the height of vertex (i, j) given by height(i, j).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"

namespace TestSupport {

template <class Height>
std::shared_ptr<Brenmor::Physics::CollisionMesh> MakeGridMesh(int iCells, float fCellSize, Height height)
{
    using namespace Brenmor;
    const float fHalf = 0.5f * static_cast<float>(iCells) * fCellSize;
    std::vector<Math::Vector3> vertices;
    std::vector<uint32_t> indices;
    for (int j = 0; j <= iCells; ++j)
        for (int i = 0; i <= iCells; ++i)
            vertices.push_back({-fHalf + fCellSize * static_cast<float>(i), -fHalf + fCellSize * static_cast<float>(j),
                                height(i, j)});
    const auto uRow = static_cast<uint32_t>(iCells + 1);
    for (int j = 0; j < iCells; ++j)
        for (int i = 0; i < iCells; ++i) {
            const uint32_t a = static_cast<uint32_t>(j) * uRow + static_cast<uint32_t>(i), b = a + 1, c = a + uRow + 1,
                           d = a + uRow;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    std::vector<uint16_t> triangleMaterials(indices.size() / 3, 0);
    return Physics::CollisionMesh::Create(std::move(vertices), std::move(indices), std::move(triangleMaterials),
                                          std::vector<Physics::PhysicalMaterial*>{
                                              Physics::PxSceneWrapper::GetDefaultMaterial()});
}

} // namespace TestSupport
