// The vegetation inside a car's box: only the chunks under the box are searched, and the
// answer is every instance whose place, seen from the box, lies within its (scaled) half
// extents, in placement order: plants on chunk edges, off the grid, added after a search,
// hidden, and boxes turned, lying across chunks, larger than the search covers, or damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/world/GenericInstanceSpawner.h"

using namespace Brenmor;
using Game::GenericInstance;
using Game::GenericInstanceSpawner;
using Game::OrientedBox;
using Math::Vector3;

namespace {

// The box's own test, instance by instance, in placement order.
std::vector<const GenericInstance*> InsideByHand(const std::vector<const GenericInstance*>& all, const OrientedBox& box,
                                                 float fScale, bool bVisibleOnly)
{
    std::vector<const GenericInstance*> inside;
    const Math::Matrix34 toBox = box.pose.InverseRigid();
    for (const GenericInstance* p : all) {
        if (bVisibleOnly && p->uDisplay == 0)
            continue;
        const Vector3 q = toBox.TransformPoint(p->position);
        if (std::fabs(q.x) <= box.halfExtents.x * fScale && std::fabs(q.y) <= box.halfExtents.y * fScale &&
            std::fabs(q.z) <= box.halfExtents.z * fScale)
            inside.push_back(p);
    }
    return inside;
}

OrientedBox Box(const Vector3& centre, float fHeadingDegrees, const Vector3& halfExtents)
{
    const float a = fHeadingDegrees * 3.14159265f / 180.f;
    OrientedBox box;
    box.pose.xAxis = Vector3(std::cos(a), std::sin(a), 0.f);
    box.pose.yAxis = Vector3(-std::sin(a), std::cos(a), 0.f);
    box.pose.translation = centre;
    box.halfExtents = halfExtents;
    return box;
}

} // namespace

TEST(GenericInstanceBoxSearch, TheChunksUnderTheBoxGiveWhatEveryInstanceTestedGives)
{
    GenericInstanceSpawner spawner;
    spawner.SetChunkGrid(-100.f, -100.f, 10.f); // the grid covers -100..1180 m
    std::vector<const GenericInstance*> all;
    // a plant every 2.5 m (so on every chunk edge) around the grid's lowest corner and its
    // centre, some hidden; a few far off the grid
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            for (const float fOrigin : {-130.f, 500.f}) {
                GenericInstance& plant =
                    spawner.AddInstance(Vector3(fOrigin + 2.5f * static_cast<float>(i), fOrigin + 2.5f * static_cast<float>(j), 0.5f), 1);
                if ((i * 7 + j) % 11 == 0)
                    plant.uDisplay = 0;
                all.push_back(&plant);
            }
        }
    for (const Vector3& far : {Vector3(-5000.f, -5000.f, 0.f), Vector3(5000.f, 507.5f, 0.f), Vector3(-5000.f, -97.5f, 0.f)})
        all.push_back(&spawner.AddInstance(far, 1));

    struct Case {
        const char* pWhat;
        OrientedBox box;
        float fScale;
        bool bVisibleOnly;
        size_t uAtLeast; // how many it must find, so that a search finding nothing cannot pass
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a car on a chunk corner", Box({510.f, 510.f, 0.5f}, 0.f, {2.6f, 1.3f, 0.8f}), 1.f, false, 3},
        {"edges exactly on plants", Box({505.f, 505.f, 0.5f}, 0.f, {5.f, 5.f, 1.f}), 1.f, false, 25},
        {"turned across four chunks", Box({520.f, 530.f, 0.f}, 37.f, {6.f, 2.f, 1.f}), 0.9f, true, 3},
        {"only the visible ones", Box({505.f, 505.f, 0.5f}, 90.f, {5.f, 5.f, 1.f}), 1.f, true, 20},
        {"hanging over the grid's lowest edge", Box({-100.f, -97.5f, 0.5f}, 10.f, {8.f, 4.f, 1.f}), 1.f, false, 5},
        {"wholly off the grid", Box({-120.f, -120.f, 0.5f}, 0.f, {4.f, 4.f, 1.f}), 1.f, false, 9},
        {"the far plant out there", Box({-5000.f, -5000.f, 0.f}, 45.f, {1.f, 1.f, 1.f}), 1.f, false, 1},
        {"larger than the search covers", Box({500.f, 500.f, 0.f}, 20.f, {300.f, 300.f, 10.f}), 1.f, false, 1000},
        {"too low to touch the plants", Box({510.f, 510.f, 5.f}, 0.f, {3.f, 3.f, 1.f}), 1.f, false, 0},
        {"a damaged box", Box({kNaN, 510.f, 0.5f}, 0.f, {3.f, 3.f, 1.f}), 1.f, false, 0},
        {"an endless box", Box({510.f, 510.f, 0.5f}, 0.f, {INFINITY, 1.f, 1.f}), 1.f, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const std::vector<GenericInstance*> found = spawner.GetInstancesInOBB(c.box, c.fScale, c.bVisibleOnly);
        const std::vector<const GenericInstance*> expected = InsideByHand(all, c.box, c.fScale, c.bVisibleOnly);
        EXPECT_GE(expected.size(), c.uAtLeast);
        EXPECT_EQ(std::vector<const GenericInstance*>(found.begin(), found.end()), expected);
    }

    // A plant added after a search is found by the next one.
    const OrientedBox box = Box({510.f, 510.f, 0.5f}, 0.f, {2.f, 1.f, 0.8f});
    const size_t uBefore = spawner.GetInstancesInOBB(box, 1.f, false).size();
    GenericInstance& added = spawner.AddInstance(Vector3(510.3f, 510.2f, 0.5f), 1);
    const std::vector<GenericInstance*> after = spawner.GetInstancesInOBB(box, 1.f, false);
    ASSERT_EQ(after.size(), uBefore + 1);
    EXPECT_EQ(after.back(), &added) << "the last one placed comes last";
}
