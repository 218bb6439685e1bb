// Racing lines built from path actors: projection (nearest point, distance along,
// segment, ends), moving along (wrap of a loop, extension past the end of an open line),
// the control polygon, the side rule, the editor's reverse button and the values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/math/MathHelpers.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;
using Va2PathTest::ControlPoint;

namespace {

// Tolerance for lengths and coordinates that are computed. Checks on a curve that merely
// approximates a shape, and on large squared distances, pass a looser value of their own.
constexpr float kEps = 1e-3f;

// Compares axis by axis, so fEps bounds each coordinate on its own and not the distance between
// the two points. sWhat names the table row in the failure text, since the tables run many rows
// through one line.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& sWhat, float fEps = kEps)
{
    EXPECT_NEAR(actual.x, expected.x, fEps) << sWhat;
    EXPECT_NEAR(actual.y, expected.y, fEps) << sWhat;
    EXPECT_NEAR(actual.z, expected.z, fEps) << sWhat;
}

// 30 m along +Y through four evenly spaced points: the curve is the straight line itself.
struct StraightPath {
    // Owned by the fixture, so a test declares the fixture before the path it builds from it and
    // the actor outlives that path.
    QorTest::ActorScope actor{"StraightPath"};
    explicit StraightPath(bool bLoop = false)
    {
        // The arguments are x, first y, spacing and count: points at y = 0, 10, 20 and 30, which
        // gives three segments of 10 m and a length of 30.
        Va2PathTest::MakePath(*actor, Va2PathTest::StraightAlongY(0.f, 0.f, 10.f, 4), bLoop);
    }
};

} // namespace

TEST(Va2FastPath, ProjectionOnAStraightLine)
{
    StraightPath straight;
    const Va2FastPath path(*straight.actor);
    ASSERT_EQ(path.GetCpCount(), 4);
    ASSERT_NEAR(path.GetLength(), 30.f, kEps);
    struct Case {
        const char* pName;
        Vector3 position;
        Vector3 nearest;
        float fAlong;
        float fSquared;
        int iSegment;
        float t;
    };
    // Segments are 10 m long, so y = 12 lies in segment 1 at t = (12 - 10) / 10 = 0.2. Places off
    // either end are held to the end point: (-2, -5, 0) is 4 + 25 = 29 from the start, and (0, 40,
    // 1) is 100 + 1 = 101 from the end. A control point shared by two segments is reported as the
    // start of the later one, segment 2 with t = 0, while the end of the line has no later segment
    // and stays at t = 1.
    const Case kCases[] = {
        {"beside the second segment", {3, 12, 0}, {0, 12, 0}, 12.f, 9.f, 1, 0.2f},
        {"above the first point", {0, 0, 2}, {0, 0, 0}, 0.f, 4.f, 0, 0.f},
        {"before the start", {-2, -5, 0}, {0, 0, 0}, 0.f, 29.f, 0, 0.f},
        {"past the end", {0, 40, 1}, {0, 30, 0}, 30.f, 101.f, 2, 1.f},
        {"at a control point", {-1, 20, 0}, {0, 20, 0}, 20.f, 1.f, 2, 0.f},
    };
    for (const Case& c : kCases) {
        Va2PathProjection projection;
        path.Project(c.position, projection);
        EXPECT_TRUE(projection.IsValid()) << c.pName;
        ExpectNear(projection.m_vNearestPoint, c.nearest, c.pName);
        ExpectNear(projection.m_vDirection, {0, 1, 0}, c.pName);
        EXPECT_NEAR(projection.m_fDistanceAlong, c.fAlong, kEps) << c.pName;
        // Squaring multiplies a small error by about twice the distance, so the row at 101 needs
        // more room than kEps.
        EXPECT_NEAR(projection.m_fSquaredDistance, c.fSquared, 1e-2f) << c.pName;
        EXPECT_EQ(projection.m_iSegment, c.iSegment) << c.pName;
        EXPECT_NEAR(projection.m_fT, c.t, kEps) << c.pName;
        // A path projected on directly names no section.
        EXPECT_EQ(projection.m_pSection, nullptr) << c.pName;
    }
}

// A path with no points has no spline to search, and one with a single point has no segment. Both,
// and a default-built path, have to answer every query with a defined value instead of reading a
// segment that is not there.
TEST(Va2FastPath, PathsWithoutTwoControlPoints)
{
    QorTest::ActorScope empty("EmptyPath");
    Va2PathTest::MakePath(*empty, {});
    QorTest::ActorScope single("SinglePointPath");
    Va2PathTest::MakePath(*single, {{{4, 5, 6}, std::nullopt}});

    const Va2FastPath none(*empty);
    const Va2FastPath one(*single);
    const Va2FastPath unbuilt;
    EXPECT_EQ(none.GetSpline(), nullptr);
    EXPECT_EQ(unbuilt.GetSpline(), nullptr);
    for (const Va2FastPath* pPath : {&none, &one, &unbuilt}) {
        Va2PathProjection projection;
        // Stale values go in first, so the checks below show that a failed projection resets the
        // caller's object and does not merely leave it untouched.
        projection.m_bValid = true;
        projection.m_iSegment = 3;
        pPath->Project({1, 1, 1}, projection);
        EXPECT_FALSE(projection.IsValid());
        EXPECT_EQ(projection.m_iSegment, -1);
        EXPECT_EQ(projection.m_fT, 0.f);
        // The reset distance is huge but finite, so a caller looking for the smallest distance
        // over several paths passes over this one. It is assigned and not computed, which is why
        // exact comparison works here.
        EXPECT_EQ(projection.m_fDistanceAlong, 1e38f);
        EXPECT_EQ(projection.m_fSquaredDistance, 1e38f);
        EXPECT_EQ(projection.m_vNearestPoint, Vector3(1e38f, 1e38f, 1e38f));
    }
    // With no points the polygon distance is 0 and not the huge value used by the projection. A
    // path without points therefore looks the same as one that runs through the position, and
    // callers must tell the two apart by other means.
    EXPECT_EQ(none.MinSquaredDistanceToPolygon({3, 3, 3}), 0.f);
    EXPECT_EQ(unbuilt.MinSquaredDistanceToPolygon({3, 3, 3}), 0.f);
    EXPECT_EQ(none.GetLength(), 0.f);

    // Whatever the step, a path without a segment returns a fixed place, the origin for no points
    // or the single point itself, and leaves the cursor at 2. The second call reuses the cursor of
    // the first, so it also relies on the first not having moved it.
    for (const float fStep : {0.f, 5.f, -5.f, 1000.f}) {
        Va2PathProjection cursor;
        cursor.m_fDistanceAlong = 2.f;
        EXPECT_EQ(none.MoveOnPath(cursor, fStep), Vector3());
        EXPECT_EQ(cursor.m_fDistanceAlong, 2.f);
        EXPECT_EQ(one.MoveOnPath(cursor, fStep), Vector3(4, 5, 6)) << fStep;
        EXPECT_EQ(cursor.m_fDistanceAlong, 2.f);
    }
}

TEST(Va2FastPath, MovingAlongAnOpenLine)
{
    StraightPath straight;
    const Va2FastPath path(*straight.actor);
    struct Case {
        float fFrom;
        float fStep;
        float fTo;       // cursor afterwards
        Vector3 position;
        bool bLogged;    // past the end
    };
    // The cursor is not held to the length of an open line: 29 + 3 gives 32, and the position
    // continues straight on to y = 32. Landing exactly on the end, 29 + 1 = 30, still counts as on
    // the line and logs nothing.
    const Case kCases[] = {
        {10.f, 5.f, 15.f, {0, 15, 0}, false},
        {10.f, -4.f, 6.f, {0, 6, 0}, false},
        {29.f, 1.f, 30.f, {0, 30, 0}, false},
        {29.f, 3.f, 32.f, {0, 32, 0}, true}, // extended 2 m along the end direction
        {0.f, 45.f, 45.f, {0, 45, 0}, true},
    };
    for (const Case& c : kCases) {
        // A fresh capture per row keeps a message logged by one row from satisfying the next.
        Core::LogCapture log;
        Va2PathProjection cursor;
        cursor.m_fDistanceAlong = c.fFrom;
        const Vector3 position = path.MoveOnPath(cursor, c.fStep);
        const std::string sWhat = std::to_string(c.fFrom) + " + " + std::to_string(c.fStep);
        ExpectNear(position, c.position, sWhat);
        EXPECT_NEAR(cursor.m_fDistanceAlong, c.fTo, kEps) << sWhat;
        char acMessage[64];
        // %f prints six decimals, so a step of 3 reads "3.000000". The text is built the same way
        // for rows that expect no message, to check that it is absent.
        std::snprintf(acMessage, sizeof(acMessage), "%f after spline", static_cast<double>(c.fStep));
        EXPECT_EQ(log.Contains(acMessage, Core::LOG_INFO), c.bLogged) << sWhat;
    }
    // the message names the step as given
    Core::LogCapture log;
    Va2PathProjection cursor;
    cursor.m_fDistanceAlong = 29.f;
    path.MoveOnPath(cursor, 3.f);
    // Stops the test here if the count is wrong, because the lines below index the first record.
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].sMessage, "3.000000 after spline");
    EXPECT_EQ(log.Records()[0].iChannel, 2);
    EXPECT_EQ(log.Records()[0].sFunction, "Va2FastPath::MoveOnPath");
}

TEST(Va2FastPath, MovingAroundALoopWrapsOnce)
{
    // a circle of radius 20 round the origin, from (20, 0, 0) anticlockwise
    std::vector<ControlPoint> points;
    // Twelve points lie 30 degrees apart. The chords between them add up to about 124.2 against
    // 125.7 for the circle, so the 0.5 tolerance on the length below passes for a curved line and
    // fails for straight joins.
    for (int i = 0; i < 12; ++i) {
        const float a = Math::kTwoPi * static_cast<float>(i) / 12.f;
        points.push_back({{20.f * std::cos(a), 20.f * std::sin(a), 0.f}, std::nullopt});
    }
    QorTest::ActorScope actor("LoopPath");
    Va2PathTest::MakePath(*actor, points, true);
    const Va2FastPath path(*actor);
    ASSERT_TRUE(path.IsClosed());
    // The measured length is used from here on, since the curve is only close to a circle and the
    // wrap works with the path's own length.
    const float L = path.GetLength();
    ASSERT_NEAR(L, Math::kTwoPi * 20.f, 0.5f);

    Core::LogCapture log;
    Va2PathProjection cursor;
    cursor.m_fDistanceAlong = L - 1.f;
    // L - 1 + 3 = L + 2 passes the end by 2, and taking off one length leaves the cursor at 2.
    const Vector3 wrapped = path.MoveOnPath(cursor, 3.f);
    EXPECT_NEAR(cursor.m_fDistanceAlong, 2.f, kEps);
    // 2 m round the circle from its first point
    const float a = 2.f / 20.f;
    // An arc of 2 on a radius of 20 is 0.1 radian, which puts the expected place near (19.90,
    // 2.00, 0).
    ExpectNear(wrapped, {20.f * std::cos(a), 20.f * std::sin(a), 0.f}, "L - 1 + 3", 0.05f);

    cursor.m_fDistanceAlong = 0.f;
    // 2L less one length leaves L, not 0. Both mean the first point of the loop, so the position
    // is right, but code reading the cursor must accept a value equal to the length.
    const Vector3 twice = path.MoveOnPath(cursor, 2.f * L);
    EXPECT_NEAR(cursor.m_fDistanceAlong, L, kEps) << "the wrap takes one length off, once";
    ExpectNear(twice, {20, 0, 0}, "0 + 2L", 0.01f);
    EXPECT_EQ(log.Count(), 0u) << "a loop has no end to run past";

    // the projection of a point of the circle finds its distance along
    Va2PathProjection projection;
    // The position is 5 m outside the circle, straight above its top, a quarter of the way round.
    // Travelling anticlockwise, the line heads towards -X there.
    path.Project({0.f, 25.f, 0.f}, projection);
    EXPECT_NEAR(projection.m_fDistanceAlong, L / 4.f, 0.1f);
    ExpectNear(projection.m_vDirection, {-1, 0, 0}, "direction at the top", 0.01f);
}

// The distance is taken to the straight lines joining the control points, not to the curve, which
// is why whole numbers can be expected for a square whose curve would bulge.
TEST(Va2FastPath, ControlPolygonDistanceIncludesTheClosingSegmentOfALoop)
{
    const std::vector<ControlPoint> square = {
        {{0, 0, 0}, std::nullopt}, {{10, 0, 0}, std::nullopt}, {{10, 10, 0}, std::nullopt}, {{0, 10, 0}, std::nullopt}};
    struct Case {
        const char* pName;
        Vector3 position;
        float fOpen;
        float fClosed;
    };
    // From (-1, 5, 0) the open square's nearest places are the corners at either end of the
    // missing side, 1 + 25 = 26 away, while the closed one has a side just 1 away. From (5, 5, 3)
    // each side is 25 + 9 = 34 away, so closing changes nothing.
    const Case kCases[] = {
        {"beside the closing side", {-1, 5, 0}, 26.f, 1.f},
        {"below the first side", {5, -2, 0}, 4.f, 4.f},
        {"on a corner", {10, 10, 0}, 0.f, 0.f},
        {"above the square", {5, 5, 3}, 34.f, 34.f},
    };
    QorTest::ActorScope open("OpenSquare");
    Va2PathTest::MakePath(*open, square, false);
    QorTest::ActorScope closed("ClosedSquare");
    Va2PathTest::MakePath(*closed, square, true);
    const Va2FastPath openPath(*open);
    const Va2FastPath closedPath(*closed);
    for (const Case& c : kCases) {
        EXPECT_NEAR(openPath.MinSquaredDistanceToPolygon(c.position), c.fOpen, kEps) << c.pName;
        EXPECT_NEAR(closedPath.MinSquaredDistanceToPolygon(c.position), c.fClosed, kEps) << c.pName;
    }
    // the path's own closed flag decides, whatever the spline was built as
    Va2FastPath reopened(*closed);
    reopened.SetClosed(false);
    EXPECT_NEAR(reopened.MinSquaredDistanceToPolygon({-1, 5, 0}), 26.f, kEps);
}

TEST(Va2FastPath, RightSideOfTheLine)
{
    // Filled by hand, because the side rule needs just a nearest point and a direction and no path
    // has to be built.
    Va2PathProjection projection;
    projection.m_vNearestPoint = {0, 0, 0};
    projection.m_vDirection = {0, 1, 0}; // heading north
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* pName;
        Vector3 position;
        Vector3 up;
        bool bRight;
    };
    // The results agree with the sign of the offset along direction x up: north x up is (1, 0, 0),
    // so east is positive and turning up over flips the answer. Zero counts as right, so a car on
    // the line has a side, while a NaN position fails the comparison and comes out as not right.
    const Case kCases[] = {
        {"east is right", {1, 0, 0}, {0, 0, 1}, true},
        {"west is left", {-1, 0, 0}, {0, 0, 1}, false},
        {"on the line", {0, 5, 0}, {0, 0, 1}, true},
        {"upside down", {1, 0, 0}, {0, 0, -1}, false},
        {"east and ahead", {2, 7, 3}, {0, 0, 1}, true},
        {"not a number", {kNaN, 0, 0}, {0, 0, 1}, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Va2FastPath::IsOnRightSide(c.position, projection, c.up), c.bRight) << c.pName;
}

// The third point carries no value and leaves no gap: the 7 of the fourth moves up to index 2 and
// the tail is filled with 0. The count still equals the number of control points, so value i
// belongs to control point i only as long as no earlier child lacks a value.
TEST(Va2FastPath, ValuePathPacksTheValuesInChildOrder)
{
    QorTest::ActorScope actor("ValuePath");
    Va2PathTest::MakePath(*actor, {{{0, 0, 0}, 5.f}, {{0, 10, 0}, -1.f}, {{0, 20, 0}, std::nullopt}, {{0, 30, 0}, 7.f}});
    const Va2FastValuePath path(*actor);
    ASSERT_EQ(path.GetCpCount(), 4);
    ASSERT_EQ(path.GetValueCount(), 4);
    const float kExpected[] = {5.f, -1.f, 7.f, 0.f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(path.GetValue(i), kExpected[i]) << i;
    // An index outside the range gives 0 and is not an error, which makes it indistinguishable
    // from a stored 0.
    EXPECT_EQ(path.GetValue(-1), 0.f);
    EXPECT_EQ(path.GetValue(4), 0.f);

    QorTest::ActorScope empty("EmptyValuePath");
    Va2PathTest::MakePath(*empty, {});
    const Va2FastValuePath none(*empty);
    EXPECT_EQ(none.GetValueCount(), 0);
    EXPECT_EQ(none.GetValue(0), 0.f);
}

TEST(Va2FastPath, LoopComesFromThePathComponent)
{
    QorTest::ActorScope loop("LoopFlagPath");
    Va2PathTest::MakePath(*loop, Va2PathTest::StraightAlongY(0.f, 0.f, 10.f, 3), true);
    EXPECT_TRUE(Va2FastPath(*loop).IsClosed());
    // The temporary path lives until the end of the full expression, so the spline pointer is
    // still good when the flag is read. Keeping that pointer in a variable would need a named
    // path.
    EXPECT_TRUE(Va2FastPath(*loop).GetSpline()->m_bClosed);

    // an actor without the component: an open path, and a warning
    QorTest::ActorScope bare("BarePath");
    auto* pFactory = GameServices::ObjectFactory::GetInstance();
    // Children are created directly, without the helper that adds the path component, so the path
    // has points but nothing to tell it whether it loops.
    pFactory->CreateActor(StringId("BarePath_0"), 0, bare.Get())->SetPos({0, 0, 0});
    pFactory->CreateActor(StringId("BarePath_1"), 0, bare.Get())->SetPos({0, 8, 0});
    // Capturing starts after the children are made, so what it holds comes from building the path.
    Core::LogCapture log;
    const Va2FastPath path(*bare);
    EXPECT_FALSE(path.IsClosed());
    EXPECT_NEAR(path.GetLength(), 8.f, kEps);
    EXPECT_TRUE(log.Contains("BarePath", Core::LOG_WARNING));
}

TEST(Va2FastPath, ControlPointsAreWhereTheChildrenAreInTheWorld)
{
    QorTest::ActorScope actor("MovedPath");
    Va2PathTest::MakePath(*actor, Va2PathTest::StraightAlongY(0.f, 0.f, 10.f, 3));
    // Moved before the path is built. The last child, placed at y = 20 under its parent, must then
    // be read as (100, 20, 5), which fails if the spline takes positions relative to the actor.
    actor.Get()->SetPos({100.f, 0.f, 5.f}); // the children move with their parent
    const Va2FastPath path(*actor);
    ASSERT_EQ(path.GetCpCount(), 3);
    EXPECT_EQ(path.GetSpline()->GetCP(2), Vector3(100.f, 20.f, 5.f));
    Va2PathProjection projection;
    path.Project({101.f, 7.f, 5.f}, projection);
    EXPECT_NEAR(projection.m_fDistanceAlong, 7.f, kEps);
    EXPECT_NEAR(projection.m_fSquaredDistance, 1.f, kEps);
}

TEST(Va2FastPathComp, ReverseTwiceGivesBackTheOrderAndLeavesThePlaces)
{
    QorTest::ActorScope actor("ReversedPath");
    Va2FastPathComp* pComp = Va2PathTest::MakePath(*actor, Va2PathTest::StraightAlongY(1.f, 0.f, 5.f, 3));
    // A copy, taken before the reversal. The list held below is a reference to the live children,
    // so without the copy both would show the new order.
    const std::vector<GameServices::Actor*> before = actor.Get()->GetChildren();
    pComp->Reverse();
    const std::vector<GameServices::Actor*>& after = actor.Get()->GetChildren();
    ASSERT_EQ(after.size(), 3u);
    // The order of the children is reversed and their positions stay: the child at y = 10 is now
    // first. Driving direction follows from child order alone.
    EXPECT_EQ(after[0], before[2]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[0]);
    EXPECT_EQ(after[0]->GetPos(), Vector3(1, 10, 0));
    EXPECT_EQ(after[2]->GetPos(), Vector3(1, 0, 0));
    // a path built now runs the other way
    Va2PathProjection projection;
    // The line now starts at y = 10, so a car at y = 9 is 1 m along it, where the original order
    // would give 9.
    Va2FastPath(*actor).Project({1, 9, 0}, projection);
    EXPECT_NEAR(projection.m_fDistanceAlong, 1.f, kEps);
    pComp->Reverse();
    EXPECT_EQ(actor.Get()->GetChildren(), before);
}

TEST(Va2FastPathComp, TheFirstPathAddsTheDrawSwitchToTheDebugMenu)
{
    QorTest::ActorScope actor("MenuPath");
    Va2FastPathComp* pComp = Va2PathTest::MakePath(*actor, {});
    GameServices::CreationDesc desc;
    EXPECT_EQ(pComp->PostObjectInit(desc), 0);
    // present after the first path of the run, whichever test made it
    EXPECT_NE(Core::MenuDebug::FindEntry({"Pathfind", "Racing", "Draw AI paths"}), nullptr);
}

TEST(Va2FastValuePathComp, GroundSnapPutsShownPointsOnTheGround)
{
    QorTest::EditModeScope scope;
    // ground: a static slab whose top is at z = 0, 100 m square round the origin
    Physics::PhysicsManager::ResetInstance();
    Physics::ActorDesc ground;
    ground.scene = Physics::PhysicsManager::GetInstance()->GetScene();
    ground.name = "SnapGround";
    // The slab is 1 m thick and centred at -0.5, so it spans z = -1 to 0. Its 100 m sides reach 50
    // m from the origin, which leaves the row at x = 80 with no ground under it.
    ground.globalPose.translation = {0.f, 0.f, -0.5f};
    Physics::ShapeDesc slab;
    slab.dimensions = {100.f, 100.f, 1.f};
    slab.queryFilter.word0 = 1;
    ground.shapes.push_back(slab);
    ASSERT_NE(ground.scene->CreateActor(ground), nullptr);

    struct Case {
        const char* pName;
        Vector3 start;
        bool bSnap;
        bool bShown; // has a scene node
        Vector3 end;
    };
    // A point snaps when it is allowed to, has a scene node, and ground lies within reach but more
    // than 0.1 m away. The point at -0.5 starts inside the slab and is lifted to its top, so
    // snapping also works upwards. At 0.05 it is near enough to be left alone, and at 3 the ground
    // is out of reach.
    const Case kCases[] = {
        {"above the ground", {3, 4, 1.5f}, true, true, {3, 4, 0}},
        {"just under the surface", {-2, 1, -0.5f}, true, true, {-2, 1, 0}},
        {"within 0.1 m: left alone", {1, 1, 0.05f}, true, true, {1, 1, 0.05f}},
        {"more than 2 m up: nothing below reach", {1, 1, 3.f}, true, true, {1, 1, 3.f}},
        {"snapping off", {3, 4, 1.5f}, false, true, {3, 4, 1.5f}},
        {"not shown", {3, 4, 1.5f}, true, false, {3, 4, 1.5f}},
        {"off the ground's edge", {80, 0, 1.f}, true, true, {80, 0, 1.f}},
    };
    for (const Case& c : kCases) {
        QorTest::ActorScope point("SnapPoint");
        point.Get()->SetPos(c.start);
        auto* pComp = QorTest::AddComponent<Va2FastValuePathComp>(*point);
        // Set for each row because a new component starts with snapping on.
        pComp->m_bGroundSnap = c.bSnap;
        StrongPtr<Graphics::GraphNode> pNode(new Graphics::GraphNode(StringId("SnapPointNode")));
        if (c.bShown)
            point.Get()->SetNode(pNode.Get());
        // Called directly with the edit context, so these rows do not depend on the callback
        // having been registered.
        EXPECT_EQ(pComp->PostManage(QorTest::EditModeScope::Context()), 0) << c.pName;
        ExpectNear(point.Get()->GetPos(), c.end, c.pName);
        // Detached by hand because pNode is destroyed before point at the end of the iteration,
        // and the actor should not still refer to it then.
        point.Get()->SetNode(nullptr);
    }
    Physics::PhysicsManager::ResetInstance();
}

TEST(Va2FastValuePathComp, GroundSnapRunsOnlyWhileTheLevelIsEdited)
{
    QorTest::EditModeScope scope;
    for (const bool bEdit : {false, true}) {
        // The mode has to be set before PostObjectInit, which is where the component decides
        // whether to register. Changing it afterwards would not exercise that choice.
        QorTest::EditModeScope::Set(bEdit);
        QorTest::ActorScope point("SnapModePoint");
        auto* pComp = QorTest::AddComponent<Va2FastValuePathComp>(*point);
        EXPECT_TRUE(pComp->m_bGroundSnap) << "a new point snaps";
        GameServices::CreationDesc desc;
        EXPECT_EQ(pComp->PostObjectInit(desc), 0);
        EXPECT_EQ(pComp->IsCallbackRegistered(GameServices::CALLBACK_POST_MANAGE), bEdit);
    }
}

namespace {

// Exposes the fill of a projection from a place on the curve, as the searches hand it over.
class FillablePath : public Va2FastPath {
public:
    using Va2FastPath::Va2FastPath;
    using Va2FastPath::Fill;
};

// Stricter than ==: it tells 0 from -0, and it accepts two NaNs with the same bits, which == would
// call different.
bool SameBits(const Vector3& a, const Vector3& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

// A winding, climbing line of 14 points, open or closed.
std::vector<ControlPoint> WindingLine()
{
    std::vector<ControlPoint> points;
    for (int i = 0; i < 14; ++i) {
        const float f = static_cast<float>(i);
        // y climbs 25 per point up to 325 while x sways and z stays within 2. When closed, the
        // last segment has to run all the way back from there to the start.
        points.push_back({{40.f * std::sin(0.45f * f) + 3.f * f, 25.f * f, 2.f * std::cos(0.7f * f)}, std::nullopt});
    }
    return points;
}

} // namespace

// The projection's point and direction are the curve's own at the segment and parameter the
// search found (what GetPosDirAtProjectedDistance gives there), bit for bit: for cars all
// along and around an open and a closed line, through a tracker and without, and for places
// handed over outside the curve's segments and parameter range.
TEST(Va2FastPath, ProjectionPointAndDirectionAreTheCurvesOwn)
{
    for (const bool bLoop : {false, true}) {
        QorTest::ActorScope actor(bLoop ? "WindingLoop" : "WindingLine");
        Va2PathTest::MakePath(*actor, WindingLine(), bLoop);
        const FillablePath path(*actor);
        const GameServices::CatmullSpline* pSpline = path.GetSpline();
        ASSERT_NE(pSpline, nullptr);
        // The curve is evaluated at the segment and parameter that the projection itself reports.
        // This shows that the fields agree with each other, not that the search found the nearest
        // place.
        const auto expectCurves = [&](const Va2PathProjection& p, const std::string& sWhat) {
            Vector3 position, direction;
            pSpline->GetPosDirAtProjectedDistance(p.m_iSegment, p.m_fT, position, direction);
            EXPECT_TRUE(SameBits(p.m_vNearestPoint, position)) << sWhat;
            EXPECT_TRUE(SameBits(p.m_vDirection, direction)) << sWhat;
        };
        // Shared by all the cars of one line, so each tracked search starts from the state left by
        // the car before.
        GameServices::SplineTracker tracker;
        int iCases = 0;
        for (int i = 0; i <= 400; ++i) {
            // a car weaving along the line and off it
            const float f = static_cast<float>(i) * 0.035f;
            // f runs from 0 to 14, so y goes from -20, short of the first point, to about 330,
            // past the last at 325. The i % 7 term advances the car by about 1.2 a step and drops
            // it back by about 0.9 on each seventh, so the tracker also meets backward moves.
            const Vector3 car{40.f * std::sin(0.45f * f) + 3.f * f + 9.f * std::sin(1.3f * f),
                              25.f * f - 20.f + 0.3f * static_cast<float>(i % 7), 4.f * std::cos(0.9f * f)};
            const std::string sWhat = std::string(bLoop ? "loop" : "line") + " car " + std::to_string(i);
            Va2PathProjection plain, tracked;
            path.Project(car, plain);
            path.Project(car, tracked, tracker);
            ASSERT_TRUE(plain.IsValid() && tracked.IsValid()) << sWhat;
            expectCurves(plain, sWhat);
            expectCurves(tracked, sWhat + " (tracked)");
            ++iCases;
        }
        const int iSegments = pSpline->GetSegmentCount();
        // Seven segments, among them negative ones and ones past the last, are crossed with six
        // parameters, two of them outside 0 to 1.
        for (const int iSegment : {-3, -1, 0, 5, iSegments - 1, iSegments, iSegments + 4}) {
            for (const float t : {-0.5f, 0.f, 0.3f, 0.77f, 1.f, 1.6f}) {
                GameServices::SplinePosition where;
                where.iSegment = iSegment;
                where.fT = t;
                where.fDistance = 1.f;
                Va2PathProjection p;
                path.Fill({0.f, 0.f, 0.f}, where, p);
                const std::string sWhat = "segment " + std::to_string(iSegment) + " t " + std::to_string(t);
                // The segment and parameter are stored as handed over, even at -3 or 1.6. Any
                // limiting happens when the curve is evaluated, and the point and direction must
                // match that evaluation.
                EXPECT_EQ(p.m_iSegment, iSegment) << sWhat;
                EXPECT_EQ(p.m_fT, t) << sWhat;
                expectCurves(p, sWhat);
                ++iCases;
            }
        }
        // 401 cars plus 7 x 6 = 42 places, so a loop that stops running its cases fails here and
        // does not pass unnoticed.
        EXPECT_EQ(iCases, 401 + 42);
    }
}

namespace {

// The projection as it was made before the search handed its last point over: the place
// alone, then the curve's point and direction worked out again there.
Va2PathProjection ProjectedTheOldWay(const GameServices::CatmullSpline& spline, const Vector3& position,
                                     const GameServices::SplinePosition& where)
{
    // The reference for the comparison below. It sets the fields that SameProjection looks at;
    // m_pSection is left at its default and not compared.
    Va2PathProjection out;
    out.m_iSegment = where.iSegment;
    out.m_fT = where.fT;
    out.m_fDistanceAlong = where.fDistance;
    spline.GetPosDirAtProjectedDistance(where.iSegment, where.fT, out.m_vNearestPoint, out.m_vDirection);
    // Depends on the nearest point written by the call above, so the two cannot change places.
    out.m_fSquaredDistance = Math::VectorDistanceSquare(position, out.m_vNearestPoint);
    out.m_bValid = true;
    return out;
}

// Needed for the NaN car, whose squared distance is NaN: == would reject it even when both sides
// carry the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

::testing::AssertionResult SameProjection(const Va2PathProjection& actual, const Va2PathProjection& expected)
{
    if (actual.m_iSegment == expected.m_iSegment && SameBits(actual.m_fT, expected.m_fT) &&
        SameBits(actual.m_fDistanceAlong, expected.m_fDistanceAlong) &&
        SameBits(actual.m_vNearestPoint, expected.m_vNearestPoint) &&
        SameBits(actual.m_vDirection, expected.m_vDirection) &&
        SameBits(actual.m_fSquaredDistance, expected.m_fSquaredDistance) && actual.m_bValid == expected.m_bValid)
        return ::testing::AssertionSuccess();
    // The numbers are printed at the stream's default precision and without z or the distance
    // along, so a failure can show values that look equal. The bits decide, not this text.
    return ::testing::AssertionFailure()
           << "segment " << actual.m_iSegment << " / " << expected.m_iSegment << ", t " << actual.m_fT << " / "
           << expected.m_fT << ", point " << actual.m_vNearestPoint.x << " " << actual.m_vNearestPoint.y << " / "
           << expected.m_vNearestPoint.x << " " << expected.m_vNearestPoint.y << ", direction "
           << actual.m_vDirection.x << " " << actual.m_vDirection.y << " / " << expected.m_vDirection.x << " "
           << expected.m_vDirection.y << ", squared distance " << actual.m_fSquaredDistance << " / "
           << expected.m_fSquaredDistance;
}

} // namespace

// The projection's place, point, direction and squared distance are bit for bit what the old
// way gives (the place searched, then the point and direction worked out again there), over
// random curves, open and closed, with repeated points and straight runs, and random cars near
// them, on them at their control points, far off and nowhere (NaN); through a tracker (fresh,
// after a reader of the place alone, and again at the same place) and without.
TEST(Va2FastPath, ProjectionWithTheSearchsLastPointIsTheOldOneBitForBit)
{
    // A fixed seed makes a failing curve come back on the next run. All values draw on this one
    // state, so an added or removed call changes every curve and car after it.
    uint32_t uState = 12345u;
    const auto random = [&uState](float fLow, float fHigh) {
        // Unsigned arithmetic wraps by definition, so the overflow here is well defined.
        uState = uState * 1664525u + 1013904223u;
        // Dropping 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 then gives a
        // fraction from 0 up to but not including 1.
        return fLow + (fHigh - fLow) * static_cast<float>(uState >> 8) / 16777216.f;
    };
    int iCases = 0;
    int iAtEnds = 0; // places handed over as the start of the next segment
    for (int iCurve = 0; iCurve < 60; ++iCurve) {
        const bool bLoop = iCurve % 2 == 1;
        // The cast drops the fraction, so a curve has 2 to 15 points. Two is the least that gives
        // a segment, and the spline is asserted to exist below.
        const int iPoints = 2 + static_cast<int>(random(0.f, 14.f));
        std::vector<ControlPoint> points;
        Vector3 at{random(-500.f, 500.f), random(-500.f, 500.f), random(-20.f, 20.f)};
        for (int i = 0; i < iPoints; ++i) {
            points.push_back({at, std::nullopt});
            // One of 0 to 7, so about one point in eight is repeated, giving a segment of no
            // length, and about one in eight is followed by a straight 20 m step.
            const int iKind = static_cast<int>(random(0.f, 8.f));
            if (iKind == 0)
                continue; // the same point again
            if (iKind == 1)
                at += Vector3(0.f, 20.f, 0.f); // a straight run
            else
                at += Vector3(random(-60.f, 60.f), random(-60.f, 60.f), random(-5.f, 5.f));
        }
        const std::string sName = "RandomLine" + std::to_string(iCurve);
        QorTest::ActorScope actor(sName.c_str());
        Va2PathTest::MakePath(*actor, points, bLoop);
        const Va2FastPath path(*actor);
        const GameServices::CatmullSpline* pSpline = path.GetSpline();
        ASSERT_NE(pSpline, nullptr);
        // Three trackers per curve, because a search leaves state behind in the one it uses.
        // Sharing one between the new and the reference calls would let either influence the
        // other.
        GameServices::SplineTracker tracker, oldTracker, placeFirstTracker;
        std::vector<Vector3> cars;
        for (int i = 0; i < 150; ++i) {
            // Reaches a tenth of the length beyond both ends: on a 1000 m curve, from -100 to
            // 1100.
            const float fAlong = random(-0.1f, 1.1f) * pSpline->GetLength();
            Vector3 onLine, direction;
            pSpline->GetPosDirAtDistance(fAlong, onLine, direction);
            cars.push_back(onLine + Vector3(random(-15.f, 15.f), random(-15.f, 15.f), random(-3.f, 3.f)));
        }
        // Cars exactly on the control points make the search land where two segments meet, the
        // case that iAtEnds counts.
        for (const ControlPoint& point : points)
            cars.push_back(point.position);
        cars.push_back(Vector3(random(-1e4f, 1e4f), random(-1e4f, 1e4f), 300.f));
        cars.push_back(Vector3(std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f));
        for (const Vector3& car : cars) {
            const std::string sWhat = "curve " + std::to_string(iCurve) + " car " + std::to_string(iCases);
            // The search without a tracker, which is the reference for the plain projection. The
            // tracked ones are compared with a tracker that has followed the same cars.
            const GameServices::SplinePosition whole = pSpline->GetPositionOnSpline(car);
            const Va2PathProjection expected = ProjectedTheOldWay(*pSpline, car, whole);
            Va2PathProjection plain, tracked, again, placeFirst;
            path.Project(car, plain);
            EXPECT_TRUE(SameProjection(plain, expected)) << sWhat;
            path.Project(car, tracked, tracker);
            // oldTracker sees each car once and tracker twice, so this also requires the repeated
            // call below to leave later searches unchanged.
            EXPECT_TRUE(SameProjection(tracked, ProjectedTheOldWay(*pSpline, car, oldTracker.Project(*pSpline, car))))
                << sWhat << " (tracked)";
            path.Project(car, again, tracker);
            EXPECT_TRUE(SameProjection(again, tracked)) << sWhat << " (tracked, same place again)";
            // The place is asked for first, then the projection through the same tracker at the
            // same car. The second call must still deliver the full point and direction after a
            // search that returned just the place.
            const GameServices::SplinePosition placeAlone = placeFirstTracker.Project(*pSpline, car);
            path.Project(car, placeFirst, placeFirstTracker);
            EXPECT_TRUE(SameProjection(placeFirst, ProjectedTheOldWay(*pSpline, car, placeAlone)))
                << sWhat << " (tracked after a reader of the place alone)";
            // A NaN vector is not equal to itself, so car == car keeps the NaN car out of the
            // count.
            if (whole.fT == 0.f && car == car)
                ++iAtEnds;
            ++iCases;
        }
    }
    // Shows that the random curves really produced places at the start of a segment. Without it
    // the test could pass with that case never met.
    EXPECT_GT(iAtEnds, 20);
    // Each curve has at least 150 + 2 + 2 = 154 cars, so 60 curves give no fewer than 9240.
    EXPECT_GT(iCases, 9000);
}
