// The level's small vegetation: which plants lie in a turned box, and the level's spawner.
#include "platform/world/GenericInstanceSpawner.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Brenmor;
using Game::GenericInstance;
using Game::GenericInstanceSpawner;

TEST(GenericInstanceSpawner, PlantsInsideATurnedShrunkBoxInPlacementOrder)
{
    GenericInstanceSpawner spawner;
    // a box 2 m wide (x) and 8 m long (y) turned a quarter about Z: it now lies along X
    Game::OrientedBox box;
    box.pose.xAxis = {0.f, 1.f, 0.f};
    box.pose.yAxis = {-1.f, 0.f, 0.f};
    box.pose.translation = {10.f, 0.f, 0.f};
    box.halfExtents = {1.f, 4.f, 1.f};
    struct Case {
        Math::Vector3 position;
        bool bHidden;
        bool bInside;
    };
    const Case kCases[] = {
        {{13.f, 0.f, 0.f}, false, true},   // 3 m along the turned length
        {{10.f, 0.f, 0.f}, false, true},   // the centre
        {{10.f, 3.f, 0.f}, false, false},  // 3 m across: outside a 1 m half width
        {{13.8f, 0.f, 0.f}, false, false}, // inside the box, outside its 0.9 shrink
        {{11.f, 0.f, 0.f}, true, false},   // inside, but already broken
        {{10.f, 0.f, 2.f}, false, false},  // above
    };
    for (const Case& c : kCases) {
        GenericInstance& plant = spawner.AddInstance(c.position, 3);
        if (c.bHidden)
            plant.uDisplay = 0;
    }
    const std::vector<GenericInstance*> inside = spawner.GetInstancesInOBB(box, 0.9f, true);
    size_t uExpected = 0;
    for (const Case& c : kCases)
        uExpected += c.bInside ? 1 : 0;
    ASSERT_EQ(inside.size(), uExpected);
    EXPECT_FLOAT_EQ(inside[0]->position.x, 13.f);
    EXPECT_FLOAT_EQ(inside[1]->position.x, 10.f);
    EXPECT_EQ(spawner.GetInstancesInOBB(box, 0.9f, false).size(), 3u) << "the broken one, when hidden ones count";
}

TEST(GenericInstanceSpawner, TheLevelsSpawnerIsTheLiveOne)
{
    EXPECT_EQ(GenericInstanceSpawner::GetInstance(), nullptr);
    {
        auto pSpawner = std::make_unique<GenericInstanceSpawner>();
        EXPECT_EQ(GenericInstanceSpawner::GetInstance(), pSpawner.get());
    }
    EXPECT_EQ(GenericInstanceSpawner::GetInstance(), nullptr);
}
