// The AI path set: which actors become lines (the AIPath actors when the list is empty,
// else the list's first eight entries), their borders and closing, and the sharing out of
// the lines among drivers by nearest free line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/racing/ai/Va2AiPathSet.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

// A straight open line of three points along +Y at the given x.
struct LineActor {
    QorTest::ActorScope actor;
    Va2FastPathComp* pComp;
    LineActor(const char* pName, float x)
        : actor(pName), pComp(Va2PathTest::MakePath(*actor, Va2PathTest::StraightAlongY(x, 0.f, 10.f, 3)))
    {
    }
};

// x of the first control point of a path: tells which actor it was built from.
float FirstX(const Va2FastPath* pPath)
{
    return pPath && pPath->GetSpline() && pPath->GetCpCount() > 0 ? pPath->GetSpline()->GetCP(0).x : -1000.f;
}

} // namespace

TEST(Va2AiPathSet, EmptyListTakesTheAiPathActorsAndSkipsTheMissingOnes)
{
    LineActor line1("AIPath1", 1.f);
    LineActor line3("AIPath3", 3.f);
    QorTest::ActorScope noComp("AIPath4"); // an actor without a path component is no line
    LineActor left1("AIPath1_Left", 11.f);
    LineActor right3("AIPath3_Right", 33.f);
    LineActor commonLeft("CommonPathBorderLeft", 50.f);

    Va2AiPathSet set;
    set.Build({});
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_FLOAT_EQ(FirstX(set.GetLine(0)), 1.f);
    EXPECT_FLOAT_EQ(FirstX(set.GetLine(1)), 3.f);
    EXPECT_EQ(set.GetLine(2), nullptr);
    EXPECT_EQ(set.GetLine(-1), nullptr);

    struct BorderCase {
        const char* pWhat;
        const Va2FastPath* pPath;
        float fX; // -1000: no border
    };
    const BorderCase kCases[] = {
        {"line 0", set.GetLine(0), 1.f},
        {"line 1", set.GetLine(1), 3.f},
        {"left of line 0", set.GetLeftBorder(0), 11.f},
        {"right of line 0", set.GetRightBorder(0), -1000.f},
        {"left of line 1", set.GetLeftBorder(1), -1000.f},
        {"right of line 1", set.GetRightBorder(1), 33.f},
        {"common left", set.GetCommonLeftBorder(), 50.f},
        {"common right", set.GetCommonRightBorder(), -1000.f},
    };
    for (const BorderCase& c : kCases) {
        EXPECT_FLOAT_EQ(FirstX(c.pPath), c.fX) << c.pWhat;
        if (c.pPath) {
            EXPECT_TRUE(c.pPath->IsClosed()) << c.pWhat << ": every path of the set is closed";
        }
    }
    EXPECT_TRUE(set.IsFree(0));
    EXPECT_TRUE(set.IsFree(1));
    EXPECT_FALSE(set.IsFree(2));
}

TEST(Va2AiPathSet, GivenListKeepsItsFirstEightEntriesAndSkipsTheOnesWithoutActor)
{
    std::vector<std::unique_ptr<LineActor>> actors;
    std::vector<Va2FastPathComp*> list;
    for (int i = 0; i < 9; ++i) {
        const std::string sName = "ListedLine" + std::to_string(i);
        actors.push_back(std::make_unique<LineActor>(sName.c_str(), static_cast<float>(i)));
        list.push_back(actors.back()->pComp);
    }
    list[2] = nullptr; // keeps its turn among the eight
    // Actors named AIPath are not looked at when a list is given.
    LineActor aiPath("AIPath1", 100.f);

    Va2AiPathSet set;
    set.Build(list);
    ASSERT_EQ(set.GetCount(), 7);
    const float kExpectedX[] = {0.f, 1.f, 3.f, 4.f, 5.f, 6.f, 7.f};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(FirstX(set.GetLine(i)), kExpectedX[i]) << "line " << i;

    // A second build starts afresh.
    set.Build({list[0]});
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetLine(1), nullptr);
}

TEST(Va2AiPathSet, EachDriverGetsTheNearestFreeLineThenTheNearestLine)
{
    // Eight parallel lines 10 m apart, x = 0, 10, ..., 70.
    std::vector<std::unique_ptr<LineActor>> actors;
    std::vector<Va2FastPathComp*> list;
    for (int i = 0; i < 8; ++i) {
        const std::string sName = "ParallelLine" + std::to_string(i);
        actors.push_back(std::make_unique<LineActor>(sName.c_str(), 10.f * static_cast<float>(i)));
        list.push_back(actors.back()->pComp);
    }
    Va2AiPathSet set;
    set.Build(list);
    ASSERT_EQ(set.GetCount(), 8);

    struct Case {
        float fCarX;
        int iExpected;
    };
    // Cars arrive in order: the first two next to line 1, then ties go to the first index.
    const Case kCases[] = {
        {11.f, 1}, {11.f, 2}, {5.f, 0}, {5.f, 3}, {69.f, 7}, {69.f, 6}, {40.f, 4}, {40.f, 5},
        {21.f, 2}, // all taken: the nearest line again
        {35.f, 3}, // tie between lines 3 and 4, all taken: the first
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(set.AssignPath(Vector3{c.fCarX, 5.f, 0.f}), c.iExpected) << "car at x " << c.fCarX;
        EXPECT_FALSE(set.IsFree(c.iExpected));
    }
}

TEST(Va2AiPathSet, NoLineGivesNoPath)
{
    Va2AiPathSet set;
    set.Build({});
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.AssignPath(Vector3{0.f, 0.f, 0.f}), -1);
    EXPECT_EQ(set.GetCommonLeftBorder(), nullptr);
}
