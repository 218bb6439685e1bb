// Wheel ray groups cast from several threads at once (while nothing steps or changes the
// scene) get exactly the hits the same groups get one after another.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsScene.h"
#include "tests/support/GridMesh.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

constexpr int kCells = 30;        // per side
constexpr float kCellSize = 0.7f; // m

std::shared_ptr<CollisionMesh> MakeWavyGround()
{
    return TestSupport::MakeGridMesh(kCells, kCellSize, [](int i, int j) {
        return 0.1f * std::sin(0.8f * static_cast<float>(i)) * std::cos(0.6f * static_cast<float>(j));
    });
}

// The four wheel rays of a car standing at place p (a different place and heading each time).
void WheelRays(int p, PhysicsScene::RayQuery rays[4])
{
    const float fYaw = 0.41f * static_cast<float>(p);
    const float fX = 0.137f * static_cast<float>(p % 61) - 4.f, fY = 0.173f * static_cast<float>(p % 47) - 4.f;
    const float c = std::cos(fYaw), s = std::sin(fYaw);
    const float afCorner[4][2] = {{0.8f, -1.3f}, {-0.8f, -1.3f}, {0.8f, 1.3f}, {-0.8f, 1.3f}};
    for (int w = 0; w < 4; ++w)
        rays[w] = {{fX + c * afCorner[w][0] - s * afCorner[w][1], fY + s * afCorner[w][0] + c * afCorner[w][1], 0.5f},
                   {0.f, 0.f, -1.f},
                   0.8f,
                   nullptr};
}

} // namespace

TEST(PhysicsSceneThreadedRays, GroupsCastFromSeveralThreadsGetTheHitsOfOneThread)
{
    PhysicsScene scene;
    auto pMesh = MakeWavyGround();
    ASSERT_TRUE(pMesh);
    ASSERT_TRUE(PhysicsFactory::CreateStaticMesh(pMesh, Math::Matrix34(), &scene, "ground"));
    // a box on the ground that some rays meet before the ground
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "crate";
    desc.globalPose.translation = {0.f, 0.f, 0.2f};
    ShapeDesc shape;
    shape.dimensions = {2.f, 2.f, 0.4f};
    desc.shapes.push_back(shape);
    ASSERT_TRUE(scene.CreateActor(desc));

    constexpr int kPlaces = 400;
    std::vector<RaycastHit> expected(kPlaces * 4);
    for (int p = 0; p < kPlaces; ++p) {
        PhysicsScene::RayQuery rays[4];
        WheelRays(p, rays);
        scene.RaycastGroup(rays, 4, &expected[static_cast<size_t>(p) * 4]);
    }
    int iHits = 0;
    for (const RaycastHit& hit : expected)
        iHits += hit.valid ? 1 : 0;
    ASSERT_GT(iHits, kPlaces * 2); // the rays reach the ground or the crate mostly

    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    scene.LockRead();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r)
                for (int p = (t * 97) % kPlaces, n = 0; n < kPlaces; ++n, p = (p + 1) % kPlaces) {
                    PhysicsScene::RayQuery rays[4];
                    WheelRays(p, rays);
                    RaycastHit hits[4];
                    scene.RaycastGroup(rays, 4, hits);
                    for (int w = 0; w < 4; ++w) {
                        const RaycastHit& want = expected[static_cast<size_t>(p) * 4 + static_cast<size_t>(w)];
                        if (hits[w].valid != want.valid || hits[w].actor != want.actor ||
                            hits[w].faceIndex != want.faceIndex || hits[w].distance != want.distance)
                            ++mismatches[static_cast<size_t>(t)];
                    }
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    scene.UnlockRead();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}
