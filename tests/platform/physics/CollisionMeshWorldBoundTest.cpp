// A mesh vertex farther than 1000 km from the origin on any axis is refused with its file
// and line, and the triangles using it are left out; the rest of the mesh loads. The
// bound is the one a level places actors within.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

// Two triangles, the first (0 1 2) using the third vertex, the second (1 3 4) not; the
// third vertex's line is given.
std::string TwoTriangles(const std::string& sThirdVertex, const char* pSecond = "1 3 4 0")
{
    return "qormesh 1\nmaterials 1\nmaterial MeshBoundTest 1 0\nvertices 5\n0 0 0\n1 0 0\n" + sThirdVertex +
           "\n1 1 0\n2 1 0\ntriangles 2\n0 1 2 0\n" + pSecond + "\n";
}

} // namespace

TEST(CollisionMeshWorldBound, IsTheLevelsBound)
{
    EXPECT_EQ(Game::LevelFile::kMaxCoordinate, 1.0e6f);
}

TEST(CollisionMeshWorldBound, AVertexOutOfTheWorldIsRefusedWithItsTrianglesAlone)
{
    struct Case {
        const char* pVertex; // the third vertex, line 7 of the file
        bool bRefused;
    };
    const Case cases[] = {
        {"0 1 0", false},
        {"1000000 1 0", false},      // on the bound
        {"-1000000 1 -1000000", false},
        {"1000000.1 1 0", true},     // the next float past it
        {"0 -1000001 0", true},
        {"0 1 1e7", true},
        {"-1e10 1 0", true},
        {"-3e38 1 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pVertex);
        Core::LogCapture log;
        const auto pMesh = CollisionMesh::Parse(TwoTriangles(c.pVertex), "DATA:/LEVELS/T/FAR.QMESH");
        ASSERT_NE(pMesh, nullptr) << "the rest of the mesh loads";
        ASSERT_EQ(pMesh->GetTriangleCount(), c.bRefused ? 1u : 2u);
        EXPECT_EQ(pMesh->GetIndices()[0], c.bRefused ? 1u : 0u) << "the other triangle stays";
        EXPECT_EQ(log.Contains("collision mesh DATA:/LEVELS/T/FAR.QMESH line 7: vertex 2 refused: farther than 1000 km",
                               Core::LOG_ERROR),
                  c.bRefused);
        for (const Math::Vector3& v : pMesh->GetVertices()) {
            EXPECT_LE(std::fabs(v.x), 1.0e6f);
            EXPECT_LE(std::fabs(v.y), 1.0e6f);
            EXPECT_LE(std::fabs(v.z), 1.0e6f);
        }
    }
}

// A mesh whose every triangle uses a refused vertex is refused whole, named with its file.
TEST(CollisionMeshWorldBound, NoTriangleLeftRefusesTheMesh)
{
    Core::LogCapture log;
    EXPECT_EQ(CollisionMesh::Parse(TwoTriangles("-3e38 1 0", "1 2 4 0"), "ALLFAR.QMESH"), nullptr);
    EXPECT_TRUE(log.Contains("collision mesh ALLFAR.QMESH line", Core::LOG_ERROR));
    EXPECT_TRUE(log.Contains("no triangle left", Core::LOG_ERROR));
}

// Arrays built in code are held to the same bound.
TEST(CollisionMeshWorldBound, ArraysOutOfTheWorldAreRefused)
{
    PhysicalMaterial* pMaterial = GetPhysicalMaterialManager()->GetOrCreate("MeshBoundTest", 1.f, 0.f, 0u);
    const auto make = [&](float fX) {
        return CollisionMesh::Create({{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {fX, 1.f, 0.f}}, {0, 1, 2}, {0}, {pMaterial});
    };
    Core::LogCapture log;
    EXPECT_NE(make(1.0e6f), nullptr);
    EXPECT_EQ(make(-3.0e38f), nullptr);
}
