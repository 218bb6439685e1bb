// The route a scripted drive reads its line from: the kept list of the actors that have one
// answers what the walk over every actor (FindFirstVa2MultiPath) answers, as routes are made,
// kept out of the stage and back, added to and taken from actors, and destroyed.
#include "game/race/QorRouteLookup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "components/ComponentTestFixture.h"
#include "game/world/QorTunnel.h"
#include "runtime/racing/paths/Va2MultiPath.h"

using namespace QorTest;

TEST(QorRouteLookup, TheKeptListAnswersAsTheWalkOverEveryActor)
{
    EditModeScope context;
    QorRouteLookup lookup;
    ActorScope plain("RouteLookupPlain"); // made first, given a route later
    auto first = std::make_unique<ActorScope>("RouteLookupFirst");
    ActorScope second("RouteLookupSecond");
    Va2MultiPath* pFirst = nullptr;
    Va2MultiPath* pSecond = nullptr;
    Va2MultiPath* pPlain = nullptr;

    Va2MultiPath* pNone = nullptr;
    const struct Case {
        const char* pStep;
        std::function<void()> change;
        Va2MultiPath* const* ppExpected; // the route the walk finds after the step
    } cases[] = {
        {"no route", [] {}, &pNone},
        {"a route", [&] { pFirst = AddComponent<Va2MultiPath>(**first); }, &pFirst},
        {"a later route", [&] { pSecond = AddComponent<Va2MultiPath>(*second); }, &pFirst},
        {"the first out of the stage", [&] { first->Get()->SetFlags(0x10); }, &pSecond},
        {"the first out otherwise", [&] { first->Get()->SetFlags(0x20 | 0x4); }, &pSecond},
        {"the first back", [&] { first->Get()->SetFlags(0x2 | 0x4); }, &pFirst},
        {"an earlier actor given a route", [&] { pPlain = AddComponent<Va2MultiPath>(*plain); }, &pPlain},
        {"its route taken", [&] { EXPECT_TRUE(plain.Get()->RemoveComponent(pPlain)); }, &pFirst},
        {"the second out of the stage", [&] { second.Get()->SetFlags(0x10); }, &pFirst},
        {"the first out, the second back", [&] {
             first->Get()->SetFlags(0x10);
             second.Get()->SetFlags(0);
         }, &pSecond},
        {"the first back, the second out", [&] {
             first->Get()->SetFlags(0);
             second.Get()->SetFlags(0x20);
         }, &pFirst},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(FindFirstVa2MultiPath(), *c.ppExpected) << c.pStep; // the scene is as the step says
        EXPECT_EQ(lookup.Find(), FindFirstVa2MultiPath()) << c.pStep;
        EXPECT_EQ(lookup.Find(), FindFirstVa2MultiPath()) << c.pStep << ", asked again";
    }
    // the first route's actor destroyed: none left in the stage (the second is out of it), then the second back
    first.reset();
    EXPECT_EQ(FindFirstVa2MultiPath(), nullptr);
    EXPECT_EQ(lookup.Find(), nullptr);
    second.Get()->SetFlags(0);
    EXPECT_EQ(FindFirstVa2MultiPath(), pSecond);
    EXPECT_EQ(lookup.Find(), pSecond);
}
