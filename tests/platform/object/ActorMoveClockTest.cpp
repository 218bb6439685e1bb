// Work that follows an actor's world placement (a trigger's volume, a model's root node) is
// done again only when the actor or an ancestor moved or changed parent: each step below
// changes one thing, and the trigger on the child must show the child's placement at once,
// and an actor that did not move must read as unmoved.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/object/Actor.h"
#include "platform/object/ComponentBases.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;

namespace {

Matrix34 At(float x, float y, float z)
{
    Matrix34 m;
    m.translation = {x, y, z};
    return m;
}

} // namespace

TEST(ActorMoveClock, FollowersSeeEveryMoveOnTheWayUp)
{
    auto pGrand = std::make_unique<Actor>(StringId("Grand"), 1);
    auto pParent = std::make_unique<Actor>(StringId("Parent"), 2);
    Actor child(StringId("Child"), 3);
    Actor other(StringId("Other"), 4);
    Actor stranger(StringId("Stranger"), 5); // never moves: never reads as moved
    pGrand->SetLocalTransform(At(100.f, 0.f, 0.f));
    pParent->SetLocalTransform(At(0.f, 10.f, 0.f));
    child.SetLocalTransform(At(0.f, 0.f, 1.f));
    ASSERT_TRUE(pParent->SetParent(pGrand.get()));
    ASSERT_TRUE(child.SetParent(pParent.get()));
    other.SetLocalTransform(At(-50.f, 0.f, 0.f));
    CreationDesc desc;
    StrongPtr<TriggerBase> pTrigger = new TriggerBase(child, desc);

    struct Step {
        const char* pWhat;
        std::function<void()> fnChange;
        bool bChildMoved; // as the clock read before the change says
        Vector3 trigger;  // the trigger's volume centre after it
    };
    const std::vector<Step> kSteps = {
        {"as built", [] {}, false, {100.f, 10.f, 1.f}},
        {"nothing moved", [] {}, false, {100.f, 10.f, 1.f}},
        {"an unrelated actor moved", [&] { other.SetLocalTransform(At(-60.f, 0.f, 0.f)); }, false,
         {100.f, 10.f, 1.f}},
        {"the grandparent moved", [&] { pGrand->SetLocalTransform(At(200.f, 0.f, 0.f)); }, true, {200.f, 10.f, 1.f}},
        {"the parent placed in the world", [&] { pParent->SetWorldTransform(At(0.f, 0.f, 50.f)); }, true,
         {0.f, 0.f, 51.f}},
        {"the child moved", [&] { child.SetPos({3.f, 4.f, 5.f}); }, true, {3.f, 4.f, 5.f}},
        {"the child under another parent", [&] { child.SetParent(&other); }, true, {-57.f, 4.f, -45.f}},
        {"the child back under its parent", [&] { child.SetParent(pParent.get()); }, true, {3.f, 4.f, 5.f}},
        {"the parent taken from the grandparent", [&] { pParent->SetParent(nullptr); }, true, {-197.f, 4.f, 5.f}},
        {"the parent under the grandparent again", [&] { pParent->SetParent(pGrand.get()); }, true, {3.f, 4.f, 5.f}},
        {"the grandparent gone", [&] { pGrand.reset(); }, true, {-197.f, 4.f, 5.f}},
        {"the parent gone", [&] { pParent.reset(); }, true, {3.f, 4.f, -45.f}},
    };
    for (const Step& step : kSteps) {
        const uint64_t uBefore = Actor::GetMoveClock();
        step.fnChange();
        EXPECT_EQ(child.IsUnmovedSince(uBefore), !step.bChildMoved) << step.pWhat;
        EXPECT_TRUE(stranger.IsUnmovedSince(0)) << step.pWhat;
        pTrigger->ComputeTriggerMatrix();
        const Vector3 centre = pTrigger->GetTriggerMatrix().translation;
        EXPECT_EQ(centre.x, step.trigger.x) << step.pWhat;
        EXPECT_EQ(centre.y, step.trigger.y) << step.pWhat;
        EXPECT_EQ(centre.z, step.trigger.z) << step.pWhat;
        EXPECT_EQ(centre.x, child.GetPos().x) << step.pWhat;
        EXPECT_EQ(centre.y, child.GetPos().y) << step.pWhat;
        EXPECT_EQ(centre.z, child.GetPos().z) << step.pWhat;
    }
}
