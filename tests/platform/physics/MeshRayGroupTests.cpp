#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsScene.h"
#include "tests/support/GridMesh.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

constexpr int kCells = 40;        // per side
constexpr float kCellSize = 0.5f; // m: smaller than a car, so a car's wheels stand on many triangles
constexpr float kHalfSize = 0.5f * kCells * kCellSize;

// A rough gravel-like ground: heights of a few centimetres, with a ramp to make its slope vary.
float GroundHeight(int i, int j)
{
    const float x = static_cast<float>(i), y = static_cast<float>(j);
    return 0.04f * std::sin(1.7f * x + 0.3f * y) + 0.03f * std::cos(0.9f * y - 2.1f * x) + 0.02f * x;
}

std::shared_ptr<CollisionMesh> MakeBumpyGround()
{
    return TestSupport::MakeGridMesh(kCells, kCellSize, GroundHeight); // counter-clockwise from above
}

} // namespace

// A car's four wheel rays, cast as one group over a ground of many small triangles, get
// exactly what each ray gets alone, wherever the car stands and however it is turned, its
// rays on triangle edges and corners included; on the flat middle of a cell the hit lies on
// the ground's own height.
TEST(MeshRayGroupTest, WheelRaysOverManyTrianglesGetWhatEachGetsAlone)
{
    PhysicsScene scene;
    auto pMesh = MakeBumpyGround();
    ASSERT_TRUE(pMesh);
    PhysicActor* pGround = PhysicsFactory::CreateStaticMesh(pMesh, Math::Matrix34(), &scene, "ground");
    ASSERT_TRUE(pGround);
    QueryFilter front;
    front.bFrontFacesOnly = true;
    const float kHalfTrack = 0.8f, kHalfBase = 1.3f; // m, a rally car's wheel spacing
    const float kRayLength = 0.7f;                   // m: travel and radius, as a wheel's ray
    int iHits = 0;
    for (int iPlace = 0; iPlace < 200; ++iPlace) {
        const float fYaw = 0.37f * static_cast<float>(iPlace);
        // every fifth place puts the car's centre on a grid corner, where rays meet edges
        const bool bOnCorner = iPlace % 5 == 0;
        const float fX = bOnCorner ? kCellSize * static_cast<float>(iPlace % 17 - 8)
                                   : 0.173f * static_cast<float>(iPlace % 53) - 4.5f;
        const float fY = bOnCorner ? kCellSize * static_cast<float>(iPlace % 13 - 6)
                                   : 0.211f * static_cast<float>(iPlace % 41) - 4.2f;
        // turned by a quarter turn the wheels of a corner place stand on grid lines too
        const float c = bOnCorner ? 1.f : std::cos(fYaw), s = bOnCorner ? 0.f : std::sin(fYaw);
        PhysicsScene::RayQuery rays[4];
        const float afCorner[4][2] = {{kHalfTrack, -kHalfBase}, {-kHalfTrack, -kHalfBase}, {kHalfTrack, kHalfBase},
                                      {-kHalfTrack, kHalfBase}};
        for (int w = 0; w < 4; ++w) {
            const float x = fX + c * afCorner[w][0] - s * afCorner[w][1];
            const float y = fY + s * afCorner[w][0] + c * afCorner[w][1];
            // the wheel sits where its ray ends a little under the ground, some rays too short
            const float z = 0.5f + 0.3f * static_cast<float>((iPlace + w) % 3 == 0 ? 2 : 0);
            rays[w] = {{x, y, z}, {0.05f * s, -0.05f * c, -1.f}, kRayLength, &front};
        }
        RaycastHit hits[4];
        scene.RaycastGroup(rays, 4, hits);
        for (int w = 0; w < 4; ++w) {
            SCOPED_TRACE(testing::Message() << "place " << iPlace << " wheel " << w);
            RaycastHit alone;
            const bool bAlone = scene.Raycast(rays[w].origin, rays[w].dir, rays[w].fMaxDistance, alone, front);
            ASSERT_EQ(hits[w].valid, bAlone);
            if (!bAlone)
                continue;
            ++iHits;
            EXPECT_EQ(hits[w].actor, pGround);
            EXPECT_EQ(hits[w].faceIndex, alone.faceIndex);
            EXPECT_EQ(hits[w].distance, alone.distance);
            EXPECT_TRUE(hits[w].position.Equals(alone.position, 0.f));
            EXPECT_TRUE(hits[w].normal.Equals(alone.normal, 0.f));
        }
    }
    // most wheels reach the ground; the raised ones do not
    EXPECT_GT(iHits, 400);
    EXPECT_LT(iHits, 800);

    // a wheel over the middle of a cell meets the ground at the height the cell's triangle
    // has there
    const Math::Vector3 origin(-kHalfSize + kCellSize * 20.25f, -kHalfSize + kCellSize * 20.5f, 1.f);
    // (0.25, 0.5) of the cell lies in its triangle of corners (20, 20), (21, 21), (20, 21)
    const float fExpected = 0.5f * GroundHeight(20, 20) + 0.25f * GroundHeight(21, 21) + 0.25f * GroundHeight(20, 21);
    PhysicsScene::RayQuery straight[2] = {{origin, {0.f, 0.f, -1.f}, 2.f, &front},
                                          {origin + Math::Vector3(2.6f, 0.f, 0.f), {0.f, 0.f, -1.f}, 2.f, &front}};
    RaycastHit down[2];
    scene.RaycastGroup(straight, 2, down);
    ASSERT_TRUE(down[0].valid);
    EXPECT_NEAR(down[0].position.z, fExpected, 1e-4f);
}
