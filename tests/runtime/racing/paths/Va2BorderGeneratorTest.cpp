// The border generator: road edges found around a racing line on a hand-made road mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/paths/Va2BorderGenerator.h"
#include "runtime/racing/paths/Va2FastPathComp.h"

namespace {

using Brenmor::Math::Vector3;
namespace GS = Brenmor::GameServices;

constexpr uint32_t kRoadBit = 0x40;

struct Va2BorderGeneratorTest : ::testing::Test {
    void SetUp() override
    {
        Brenmor::Physics::GetPhysicalMaterialManager()->GetOrCreate("$BORDERTEST_ROAD", 1.f, 0.f, kRoadBit);
        m_pActor = GS::ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId("BorderPath"));
        GS::CreationDesc desc;
        m_pGenerator = new Va2BorderGenerator(*m_pActor, desc);
        m_pActor->AddComponent(m_pGenerator);
        m_pGenerator->SetRoadSurfaceIds({"$BORDERTEST_ROAD"});
    }
    void TearDown() override { GS::ObjectFactory::GetInstance()->DestroyActor(m_pActor); }

    GS::Actor* m_pActor = nullptr;
    Va2BorderGenerator* m_pGenerator = nullptr;
};

// A road strip: one left and one right vertex per cross-section, two triangles per quad.
std::vector<Va2BorderTriangle> RoadStrip(const std::vector<Vector3>& left, const std::vector<Vector3>& right,
                                         uint32_t uFlags = kRoadBit)
{
    std::vector<Vector3> vertices;
    for (size_t i = 0; i < left.size(); ++i) {
        vertices.push_back(left[i]);
        vertices.push_back(right[i]);
    }
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i + 1 < left.size(); ++i) {
        const uint32_t l0 = 2 * i, r0 = 2 * i + 1, l1 = 2 * i + 2, r1 = 2 * i + 3;
        indices.insert(indices.end(), {l0, r0, r1, l0, r1, l1});
    }
    return Va2BorderGenerator::BuildTriangles(vertices, indices, std::vector<uint32_t>(indices.size() / 3, uFlags));
}

void ExpectPoints(const std::vector<Vector3>& got, const std::vector<Vector3>& want, const char* pWhat)
{
    ASSERT_EQ(got.size(), want.size()) << pWhat;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(got[i].Equals(want[i], 1e-3f))
            << pWhat << " point " << i << ": (" << got[i].x << ", " << got[i].y << ", " << got[i].z << ")";
}

// Straight line along +y over an 8 m wide road: each border gets its own side's corners,
// in order along the line.
TEST_F(Va2BorderGeneratorTest, StraightRoadBordersAreItsSideCorners)
{
    const std::vector<Vector3> left{{-4.f, 0.f, 0.f}, {-4.f, 10.f, 0.f}};
    const std::vector<Vector3> right{{4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}};
    ASSERT_EQ(m_pGenerator->GenerateOnTriangles(RoadStrip(left, right), {{0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}}, false),
              0);
    ExpectPoints(m_pGenerator->GetLeftBorder(), left, "left");
    ExpectPoints(m_pGenerator->GetRightBorder(), right, "right");
}

// A plate lying 0.5 m above the road beside the line's start: the point is past the plate's
// long edge (its corners at 1.2 m and 0.3 m), so the ray down finds the road under the point,
// not the plate, and the borders are the road's.
TEST_F(Va2BorderGeneratorTest, TheRayDownFindsTheRoadUnderThePointNotAPlateBesideIt)
{
    const std::vector<Vector3> left{{-4.f, 0.f, 0.f}, {-4.f, 10.f, 0.f}};
    const std::vector<Vector3> right{{4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}};
    const std::vector<Vector3> vertices{{-4.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}, {-4.f, 10.f, 0.f},
                                        {-1.2f, -1.2f, 0.5f}, {0.3f, -1.2f, 0.5f}, {-1.2f, 0.3f, 0.5f}};
    const auto triangles = Va2BorderGenerator::BuildTriangles(vertices, {0, 1, 2, 0, 2, 3, 4, 5, 6},
                                                              {kRoadBit, kRoadBit, 0x1u});
    ASSERT_EQ(m_pGenerator->GenerateOnTriangles(triangles, {{0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}}, false), 0);
    ExpectPoints(m_pGenerator->GetLeftBorder(), left, "left");
    ExpectPoints(m_pGenerator->GetRightBorder(), right, "right");
}

// Two surfaces of one road, each with its own copy of the vertices on their seam: the seam
// joins them, it is no road edge.
TEST_F(Va2BorderGeneratorTest, SeamBetweenSurfacesIsNoBorder)
{
    const std::vector<Vector3> vertices{{-4.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {4.f, 5.f, 0.f}, {-4.f, 5.f, 0.f},
                                        {-4.f, 5.f, 0.f}, {4.f, 5.f, 0.f}, {4.f, 10.f, 0.f}, {-4.f, 10.f, 0.f}};
    const std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    const auto triangles = Va2BorderGenerator::BuildTriangles(vertices, indices, {kRoadBit, kRoadBit, kRoadBit, kRoadBit});
    ASSERT_EQ(m_pGenerator->GenerateOnTriangles(triangles, {{0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}}, false), 0);
    ExpectPoints(m_pGenerator->GetLeftBorder(), {{-4.f, 0.f, 0.f}, {-4.f, 5.f, 0.f}, {-4.f, 10.f, 0.f}}, "left");
    ExpectPoints(m_pGenerator->GetRightBorder(), {{4.f, 0.f, 0.f}, {4.f, 5.f, 0.f}, {4.f, 10.f, 0.f}}, "right");
}

// A right-hand bend in 30 degree steps, the road 8 m wide around the line. The inner (right)
// edge is found at every cross-section, each corner once although two segments see it; on
// the outer edge the corners of the bend project past the ends of both their segments,
// so only the road's two ends remain.
TEST_F(Va2BorderGeneratorTest, BendKeepsInnerCornersOnceAndOuterEnds)
{
    const std::vector<Vector3> line{{0.f, 0.f, 0.f},
                                    {0.f, 10.f, 0.f},
                                    {5.f, 18.660254f, 0.f},
                                    {13.660254f, 23.660254f, 0.f},
                                    {23.660254f, 23.660254f, 0.f}};
    // Unit left normals of the cross-sections: square to the line at the ends, along the
    // bisector of the turn (15, 45, 75 degrees) between.
    const std::vector<Vector3> leftNormal{{-1.f, 0.f, 0.f},
                                          {-0.9659258f, 0.2588190f, 0.f},
                                          {-0.7071068f, 0.7071068f, 0.f},
                                          {-0.2588190f, 0.9659258f, 0.f},
                                          {0.f, 1.f, 0.f}};
    std::vector<Vector3> left, right;
    for (size_t i = 0; i < line.size(); ++i) {
        left.push_back(line[i] + leftNormal[i] * 4.f);
        right.push_back(line[i] - leftNormal[i] * 4.f);
    }
    ASSERT_EQ(m_pGenerator->GenerateOnTriangles(RoadStrip(left, right), line, false), 0);
    ExpectPoints(m_pGenerator->GetRightBorder(), right, "right");
    ExpectPoints(m_pGenerator->GetLeftBorder(), {left.front(), left.back()}, "left");
}

// Distances: a corner higher than "Point max distance above path" is no border point, and
// a corner within "Min distance between points" of the previous one is not added.
TEST_F(Va2BorderGeneratorTest, HeightAndSpacingLimits)
{
    struct Case {
        const char* pName;
        float fFarLeftZ;   // m, height of the far left corner
        float fFarLeftY;   // m
        size_t expectedLeft;
    };
    const Case kCases[] = {
        {"low corner kept", 4.9f, 10.f, 2},
        {"high corner dropped", 5.2f, 10.f, 1},
        {"corner near the previous one merged", 0.f, 0.4f, 1},
        {"corner just beyond the spacing kept", 0.f, 0.6f, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        GS::CreationDesc desc;
        auto* pGenerator = new Va2BorderGenerator(*m_pActor, desc);
        m_pActor->AddComponent(pGenerator);
        pGenerator->SetRoadSurfaceIds({"$BORDERTEST_ROAD"});
        const std::vector<Vector3> left{{-4.f, 0.f, 0.f}, {-4.f, c.fFarLeftY, c.fFarLeftZ}};
        const std::vector<Vector3> right{{4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}};
        ASSERT_EQ(pGenerator->GenerateOnTriangles(RoadStrip(left, right), {{0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}},
                                                  false),
                  0);
        EXPECT_EQ(pGenerator->GetLeftBorder().size(), c.expectedLeft);
        EXPECT_EQ(pGenerator->GetRightBorder().size(), 2u);
    }
}

bool HasPoint(const std::vector<Vector3>& points, const Vector3& p)
{
    for (const Vector3& q : points)
        if (q.Equals(p, 1e-3f))
            return true;
    return false;
}

// A pothole (a patch of non-road surface) in the left half of a straight road: its rim is
// border, and the road's outer edge behind it is hidden from the line; the outer edge
// beside it is not.
TEST_F(Va2BorderGeneratorTest, PotholeRimIsBorderAndHidesTheEdgeBehindIt)
{
    const float kX[] = {-8.f, -5.f, -3.f, 0.f, 4.f};
    const float kOuterY[] = {0.f, 5.f, 8.f, 10.f};
    const float kInnerY[] = {0.f, 3.f, 7.f, 10.f};
    std::vector<Vector3> vertices;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            vertices.push_back({kX[i], i == 0 ? kOuterY[j] : kInnerY[j], 0.f});
    std::vector<uint32_t> indices;
    std::vector<uint32_t> flags;
    auto v = [](int i, int j) { return static_cast<uint32_t>(i * 4 + j); };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            indices.insert(indices.end(), {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
            const uint32_t uFlags = (i == 1 && j == 1) ? 0x1u : kRoadBit; // the pothole: x -5..-3, y 3..7
            flags.insert(flags.end(), {uFlags, uFlags});
        }
    }
    const auto triangles = Va2BorderGenerator::BuildTriangles(vertices, indices, flags);
    ASSERT_EQ(triangles.size(), 24u);
    ASSERT_EQ(m_pGenerator->GenerateOnTriangles(triangles, {{0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}}, false), 0);
    const std::vector<Vector3>& left = m_pGenerator->GetLeftBorder();
    for (const Vector3& rim : {Vector3(-5.f, 3.f, 0.f), Vector3(-3.f, 3.f, 0.f), Vector3(-5.f, 7.f, 0.f),
                               Vector3(-3.f, 7.f, 0.f)})
        EXPECT_TRUE(HasPoint(left, rim)) << "rim corner " << rim.x << ", " << rim.y;
    EXPECT_FALSE(HasPoint(left, {-8.f, 5.f, 0.f})) << "outer edge behind the pothole";
    EXPECT_TRUE(HasPoint(left, {-8.f, 8.f, 0.f})) << "outer edge beside the pothole";
    for (const Vector3& p : left)
        EXPECT_LT(p.x, 0.f);
}

// With no road surface named, "$GROUND" is the road: the surfaces the game names so count,
// the others do not.
TEST_F(Va2BorderGeneratorTest, EmptySurfaceListFallsBackToGround)
{
    Brenmor::Physics::PhysicalMaterialManager* pMaterials = Brenmor::Physics::GetPhysicalMaterialManager();
    pMaterials->RegisterFlagName("$GROUND", kRoadBit | 0x100);
    const std::vector<Vector3> left{{-4.f, 0.f, 0.f}, {-4.f, 10.f, 0.f}};
    const std::vector<Vector3> right{{4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}};
    // a road strip with a land strip beside it on the right (its far edge at x = 9)
    const std::vector<Vector3> vertices{{-4.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}, {-4.f, 10.f, 0.f},
                                        {9.f, 0.f, 0.f},  {9.f, 10.f, 0.f}};
    const std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2};
    struct Case {
        const char* pName;
        uint32_t uRoad, uLand; // surface bits of the road's and of the land's triangles
        bool bRoad, bLand;     // each is ground, so walked
    };
    const Case cases[] = {
        {"the road's bits are the ground's", kRoadBit, 0x2, true, false},
        {"another of the ground's bits", 0x100, 0x2, true, false},
        {"the land is ground too", kRoadBit, 0x100, true, true},
        {"no bit of the ground: nothing is road", 0x2, 0x2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        GS::CreationDesc desc;
        auto* pGenerator = new Va2BorderGenerator(*m_pActor, desc);
        m_pActor->AddComponent(pGenerator);
        pGenerator->SetRoadSurfaceIds({});
        const auto triangles =
            Va2BorderGenerator::BuildTriangles(vertices, indices, {c.uRoad, c.uRoad, c.uLand, c.uLand});
        ASSERT_EQ(pGenerator->GenerateOnTriangles(triangles, {{0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}}, false), 0);
        EXPECT_EQ(pGenerator->GetRoadSurfaceIds(), std::vector<std::string>{"$GROUND"});
        // the road's far left corner is reached only by walking the road
        EXPECT_EQ(HasPoint(pGenerator->GetLeftBorder(), {-4.f, 10.f, 0.f}), c.bRoad);
        EXPECT_EQ(HasPoint(pGenerator->GetRightBorder(), {9.f, 10.f, 0.f}), c.bLand);
        if (c.bRoad && !c.bLand) {
            ExpectPoints(pGenerator->GetLeftBorder(), left, "left");
            ExpectPoints(pGenerator->GetRightBorder(), right, "right");
        }
        m_pActor->RemoveComponent(pGenerator);
    }
    pMaterials->RegisterFlagName("$GROUND", 0);
}

// A T-junction: the road's left half is one long quad (x -4..0, y 0..10), its right half two
// quads one after the other (y 0..5 and 5..10), so the long edge at x = 0 meets two shorter
// ones and shares no edge whole. The triangles join all the same: the walk crosses the T, its
// vertex (0, 5) is no border point, and the far side's edge is found.
TEST_F(Va2BorderGeneratorTest, TJunctionJoinsItsTriangles)
{
    const std::vector<Vector3> vertices{{-4.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}, {-4.f, 10.f, 0.f},
                                        {4.f, 0.f, 0.f},  {4.f, 5.f, 0.f}, {0.f, 5.f, 0.f},  {4.f, 10.f, 0.f}};
    const std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3,   // the long left quad
                                        1, 4, 5, 1, 5, 6,   // the right quad before the T
                                        6, 5, 7, 6, 7, 2};  // the right quad after it
    const auto triangles = Va2BorderGenerator::BuildTriangles(vertices, indices, std::vector<uint32_t>(6, kRoadBit));
    ASSERT_EQ(triangles.size(), 6u);
    // the long edge (0,0)-(0,10) of triangle 0 is joined over the T to triangles 3 and 5
    EXPECT_FALSE(triangles[0].m_abFreeEdges[1]) << "the long edge is covered end to end";
    ASSERT_EQ(triangles[0].m_iOtherNeighbourCount, 2);
    EXPECT_EQ(triangles[0].m_aiOtherNeighbours[0] + triangles[0].m_aiOtherNeighbours[1], 3 + 5);
    EXPECT_FALSE(triangles[3].m_abFreeEdges[2]) << "the short edges lie along the long one";
    EXPECT_FALSE(triangles[5].m_abFreeEdges[2]);
    EXPECT_EQ(triangles[3].m_iOtherNeighbourCount, 1);
    EXPECT_TRUE(triangles[0].m_abFreeEdges[0]) << "the road's end is still an edge";

    const Vector3 tVertex{0.f, 5.f, 0.f};
    struct Case {
        const char* pName;
        float fLineX;      // the racing line runs along +y at this x
        bool bRight;       // the border across the T from the line's start triangle
        Vector3 farEdge;   // a point of that border only the walk over the T reaches
    };
    const Case cases[] = {
        {"from the long quad, the right side over the T", -1.f, true, {4.f, 5.f, 0.f}},
        {"from the short quads, the left side over the T", 2.f, false, {-4.f, 10.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        GS::CreationDesc desc;
        auto* pGenerator = new Va2BorderGenerator(*m_pActor, desc);
        m_pActor->AddComponent(pGenerator);
        pGenerator->SetRoadSurfaceIds({"$BORDERTEST_ROAD"});
        ASSERT_EQ(pGenerator->GenerateOnTriangles(triangles, {{c.fLineX, 0.f, 0.f}, {c.fLineX, 10.f, 0.f}}, false), 0);
        const std::vector<Vector3>& across = c.bRight ? pGenerator->GetRightBorder() : pGenerator->GetLeftBorder();
        EXPECT_TRUE(HasPoint(across, c.farEdge)) << "the far edge is found";
        EXPECT_FALSE(HasPoint(across, tVertex)) << "the T's vertex is inside the road";
        for (const Vector3& p : across)
            EXPECT_TRUE(std::fabs(p.x) == 4.f || p.y == 0.f || p.y == 10.f)
                << "(" << p.x << ", " << p.y << ") is neither a side nor an end of the road";
        m_pActor->RemoveComponent(pGenerator);
    }
}

// An edge over more than 4096 of the 4 m grid's cells is no road's: it is left as it is,
// neither joined to the edges along it nor found by them (a hostile mesh must not make the
// grid huge). One over 4096 cells still joins the short edge lying along its start.
TEST_F(Va2BorderGeneratorTest, AnEdgeOverMoreThan4096CellsIsLeftAsItIs)
{
    struct Case {
        float fLength; // m along x from 0: cells 0 to floor(length / 4)
        bool bJoined;
    };
    const Case cases[] = {{4095.f * 4.f + 3.f, true}, {4096.f * 4.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLength);
        // triangle 0 below y = 0 along the long edge, triangle 1 above it along its first 4 m
        const std::vector<Vector3> vertices{{0.f, 0.f, 0.f}, {c.fLength, 0.f, 0.f}, {0.f, -4.f, 0.f},
                                            {0.f, 0.f, 0.f}, {2.f, 4.f, 0.f},       {4.f, 0.f, 0.f}};
        const auto triangles = Va2BorderGenerator::BuildTriangles(vertices, {0, 1, 2, 3, 4, 5}, {kRoadBit, kRoadBit});
        ASSERT_EQ(triangles.size(), 2u);
        EXPECT_EQ(triangles[0].m_iOtherNeighbourCount, c.bJoined ? 1 : 0);
        EXPECT_EQ(triangles[1].m_iOtherNeighbourCount, c.bJoined ? 1 : 0);
    }
}

// An edge reaching out of any world (a vertex at -3e38 or 1e20) is
// left as it is: the grid's cell arithmetic neither overflows nor walks from the far end,
// and the short edges near the origin still join each other.
TEST_F(Va2BorderGeneratorTest, AnEdgeOutOfReachIsLeftAsItIs)
{
    const float kFar[] = {-3.0e38f, 3.0e38f, 1.0e20f, -1.0e16f};
    for (float fFar : kFar) {
        SCOPED_TRACE(fFar);
        // two triangles sharing the edge 0..4 m along x, and a third reaching the far vertex
        const std::vector<Vector3> vertices{{0.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {0.f, -4.f, 0.f},
                                            {0.f, 0.f, 0.f}, {2.f, 4.f, 0.f}, {4.f, 0.f, 0.f},
                                            {0.f, 8.f, 0.f}, {fFar, 8.f, 0.f}, {0.f, 12.f, 0.f}};
        const auto triangles = Va2BorderGenerator::BuildTriangles(vertices, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                                  {kRoadBit, kRoadBit, kRoadBit});
        ASSERT_EQ(triangles.size(), 3u);
        EXPECT_EQ(triangles[2].m_iOtherNeighbourCount, 0);
    }
}

// A line of fewer than two points has no segment: refused with an error, nothing found.
TEST_F(Va2BorderGeneratorTest, TooFewPointsRefused)
{
    const std::vector<std::vector<Vector3>> kLines{{}, {{0.f, 0.f, 0.f}}};
    const auto triangles = RoadStrip({{-4.f, 0.f, 0.f}, {-4.f, 10.f, 0.f}}, {{4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}});
    for (const auto& line : kLines) {
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(m_pGenerator->GenerateOnTriangles(triangles, line, true), 0x10000);
        EXPECT_TRUE(log.Contains("at least 2 needed", Brenmor::Core::LOG_ERROR));
        EXPECT_TRUE(m_pGenerator->GetLeftBorder().empty());
        EXPECT_TRUE(m_pGenerator->GetRightBorder().empty());
    }
}

// The borders become path actors beside the line: one child per point, looped, without
// the control points' value component; a path actor without a parent writes nothing.
TEST(Va2BorderActors, WrittenBesideThePath)
{
    GS::ObjectFactory* pFactory = GS::ObjectFactory::GetInstance();
    if (!pFactory->FindCreator(Brenmor::StringId("Va2FastPathComp")))
        GS::RegisterComponent<Va2FastPathComp>(pFactory);
    if (!pFactory->FindCreator(Brenmor::StringId("Va2FastValuePathComp")))
        GS::RegisterComponent<Va2FastValuePathComp>(pFactory);
    Brenmor::Physics::GetPhysicalMaterialManager()->GetOrCreate("$BORDERTEST_ROAD", 1.f, 0.f, kRoadBit);

    GS::Actor* pStage = pFactory->CreateActor(Brenmor::StringId("BorderStage"));
    GS::Actor* pPath = pFactory->CreateActor(Brenmor::StringId("Line"), 0, pStage);
    pFactory->CreateActor(Brenmor::StringId("Line_CP0"), 0, pPath);
    GS::Actor* pLast = pFactory->CreateActor(Brenmor::StringId("Line_CP1"), 0, pPath);
    GS::CreationDesc desc;
    ASSERT_NE(pFactory->CreateComponent(*pLast, Brenmor::StringId("Va2FastValuePathComp"), desc), nullptr);
    auto* pGenerator = new Va2BorderGenerator(*pPath, desc);
    pPath->AddComponent(pGenerator);
    pGenerator->SetRoadSurfaceIds({"$BORDERTEST_ROAD"});
    const std::vector<Vector3> left{{-4.f, 0.f, 0.f}, {-4.f, 10.f, 0.f}};
    const std::vector<Vector3> right{{4.f, 0.f, 0.f}, {4.f, 10.f, 0.f}};
    ASSERT_EQ(pGenerator->GenerateOnTriangles(RoadStrip(left, right), {{0.f, 0.f, 0.f}, {0.f, 10.f, 0.f}}, false), 0);
    ASSERT_EQ(pGenerator->WriteBorderActors(), 0);

    const struct {
        const char* pName;
        const std::vector<Vector3>* pPoints;
    } kBorders[] = {{"Line_Right", &right}, {"Line_Left", &left}};
    for (const auto& border : kBorders) {
        SCOPED_TRACE(border.pName);
        GS::Actor* pBorder = pStage->FindChild(Brenmor::StringId(border.pName));
        ASSERT_NE(pBorder, nullptr);
        EXPECT_TRUE(pBorder->HasFlags(0x1));
        const auto* pComp = static_cast<const Va2FastPathComp*>(
            pBorder->GetComponentIntern(Va2FastPathComp::GetStaticTypeInfo()));
        ASSERT_NE(pComp, nullptr);
        EXPECT_TRUE(pComp->m_bLoop);
        EXPECT_EQ(pBorder->GetComponentIntern(Va2FastValuePathComp::GetStaticTypeInfo()), nullptr);
        ASSERT_EQ(pBorder->GetChildren().size(), border.pPoints->size());
        for (size_t k = 0; k < border.pPoints->size(); ++k) {
            const GS::Actor* pPoint = pBorder->GetChildren()[k];
            EXPECT_EQ(std::string(pPoint->GetName().c_str()), std::string(border.pName) + "_" + std::to_string(k));
            EXPECT_TRUE(pPoint->GetPos().Equals((*border.pPoints)[k], 1e-4f));
            EXPECT_FALSE(pPoint->HasFlags(0x1));
            EXPECT_TRUE(pPoint->HasFlags(0x2 | 0x4 | 0x8));
        }
    }

    pPath->SetParent(nullptr);
    {
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(pGenerator->WriteBorderActors(), 0x10000);
        EXPECT_TRUE(log.Contains("no parent", Brenmor::Core::LOG_ERROR));
    }
    pFactory->DestroyActor(pPath);
    pFactory->DestroyActor(pStage);
}

// From the level: the control points are the path actor's children and the road is the
// triangle mesh of the linked actor's rigid body, where that actor stands. Anything else the
// down-ray meets first ends the generation.
TEST(Va2BorderLevel, GeneratesFromTheLinkedRigidBody)
{
    struct Case {
        const char* pName;
        bool bObstacle; // a box lying on the line's start: the second segment is not walked either
        size_t expectedPoints;
    };
    const Case kCases[] = {{"clear road", false, 2}, {"box on the road", true, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Physics::PhysicsManager::ResetInstance();
        GS::ObjectFactory* pFactory = GS::ObjectFactory::GetInstance();
        if (!pFactory->FindCreator(Brenmor::StringId("RigidBody")))
            GS::RegisterPhysicsComponents(pFactory);
        Brenmor::Physics::GetPhysicalMaterialManager()->GetOrCreate("$BORDERTEST_ROAD", 1.f, 0.f, kRoadBit);
        Brenmor::Game::GameContext context;
        GS::CreationDesc desc;

        // The road stands 100 m along x, so its mesh must be placed before it is walked.
        GS::Actor* pRoad = pFactory->CreateActor(Brenmor::StringId("BorderRoad"));
        pRoad->SetPos({100.f, 0.f, 0.f});
        auto* pBody =
            static_cast<GS::RigidBody*>(pFactory->CreateComponent(*pRoad, Brenmor::StringId("RigidBody"), desc));
        ASSERT_NE(pBody, nullptr);
        pBody->SetPropertyFromText(Brenmor::StringId("Shape"), "3");
        pBody->SetPropertyFromText(Brenmor::StringId("Mesh File"),
                                   std::string(QOR_SOURCE_DIR) + "/tests/fixtures/racing/border_straight_road.qmesh");
        ASSERT_EQ(pBody->Start(context), 0);
        GS::Actor* pBox = nullptr;
        GS::RigidBody* pBoxBody = nullptr;
        if (c.bObstacle) {
            pBox = pFactory->CreateActor(Brenmor::StringId("BorderBox"));
            pBox->SetPos({100.f, 0.f, 0.25f});
            pBoxBody =
                static_cast<GS::RigidBody*>(pFactory->CreateComponent(*pBox, Brenmor::StringId("RigidBody"), desc));
            ASSERT_NE(pBoxBody, nullptr);
            ASSERT_EQ(pBoxBody->Start(context), 0);
        }

        GS::Actor* pPath = pFactory->CreateActor(Brenmor::StringId("LevelLine"));
        pFactory->CreateActor(Brenmor::StringId("LevelLine_CP0"), 0, pPath)->SetPos({100.f, 0.f, 0.f});
        pFactory->CreateActor(Brenmor::StringId("LevelLine_CP1"), 0, pPath)->SetPos({100.f, 5.f, 0.f});
        pFactory->CreateActor(Brenmor::StringId("LevelLine_CP2"), 0, pPath)->SetPos({100.f, 10.f, 0.f});
        auto* pGenerator = new Va2BorderGenerator(*pPath, desc);
        pPath->AddComponent(pGenerator);
        pGenerator->SetRoadSurfaceIds({"$BORDERTEST_ROAD"});

        // Unlinked: nothing to walk, nothing found.
        EXPECT_EQ(pGenerator->Generate(), 0);
        EXPECT_TRUE(pGenerator->GetLeftBorder().empty());

        ASSERT_EQ(pGenerator->SetPropertyFromText(Brenmor::StringId("Collisions mesh"), "BorderRoad"), 0);
        EXPECT_EQ(pGenerator->Generate(), 0);
        const std::vector<Vector3> left{{96.f, 0.f, 0.f}, {96.f, 10.f, 0.f}};
        const std::vector<Vector3> right{{104.f, 0.f, 0.f}, {104.f, 10.f, 0.f}};
        ExpectPoints(pGenerator->GetLeftBorder(),
                     std::vector<Vector3>(left.begin(), left.begin() + static_cast<long>(c.expectedPoints)), "left");
        ExpectPoints(pGenerator->GetRightBorder(),
                     std::vector<Vector3>(right.begin(), right.begin() + static_cast<long>(c.expectedPoints)), "right");

        if (pBoxBody)
            pBoxBody->Stop(context);
        pBody->Stop(context);
        pFactory->DestroyActor(pPath);
        if (pBox)
            pFactory->DestroyActor(pBox);
        pFactory->DestroyActor(pRoad);
        Brenmor::Physics::PhysicsManager::ResetInstance();
    }
}

// A damaged mesh gives no triangles, with an error.
TEST(Va2BorderTriangles, DamagedMeshRefused)
{
    struct Case {
        const char* pName;
        std::vector<Vector3> vertices;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> flags;
        const char* pError;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> kCases{
        {"index past the vertices", {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}}, {0, 1, 3}, {kRoadBit}, "past the"},
        {"vertex not a number", {{0.f, 0.f, 0.f}, {kNaN, 0.f, 0.f}, {0.f, 1.f, 0.f}}, {0, 1, 2}, {kRoadBit}, "finite"},
        {"surface words missing", {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}}, {0, 1, 2}, {}, "surface words"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture log;
        EXPECT_TRUE(Va2BorderGenerator::BuildTriangles(c.vertices, c.indices, c.flags).empty());
        EXPECT_TRUE(log.Contains(c.pError, Brenmor::Core::LOG_ERROR));
    }
}

// The generation is an editor tool: a played level leaves the request pending.
TEST_F(Va2BorderGeneratorTest, RegeneratesOnlyInEditMode)
{
    Brenmor::Game::GameContext context;
    m_pGenerator->m_bRegenerate = true;
    context.SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, false);
    {
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(m_pGenerator->Manage(context), 0);
        EXPECT_TRUE(m_pGenerator->m_bRegenerate);
        EXPECT_FALSE(log.Contains("at least 2 needed"));
    }
    context.SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, true);
    {
        // The path actor has no control points: the attempt is logged and the request cleared.
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(m_pGenerator->Manage(context), 0);
        EXPECT_FALSE(m_pGenerator->m_bRegenerate);
        EXPECT_TRUE(log.Contains("at least 2 needed", Brenmor::Core::LOG_ERROR));
    }
}

} // namespace
