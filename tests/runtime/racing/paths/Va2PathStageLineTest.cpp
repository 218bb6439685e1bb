// The sample stage's centre line as a racing line and a route: the level's own line read,
// built into a path actor, and the positions of the sample drive projected on it, each
// against the nearest point of the line's polyline found by brute force. Damaged centre
// lines are refused with a log, line by line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "runtime/racing/paths/Va2CentreLine.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

const std::string kLinePath = std::string(QOR_SOURCE_DIR) + "/data/levels/fi_stage01/fi_stage01.qline";

// Binary mode passes the bytes on as they stand, line ends included. A file that cannot be opened
// gives an empty string, which the reader refuses, so the suite's set-up reports it.
std::string ReadFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where the car was, once a second, on the sample drive (its monitor's log lines): up the
// start straight, off the road into the fields at the first bend, round and back north.
struct DrivePosition {
    int iSecond;
    // World position in metres, in the same frame as the centre line's points, so the two can be
    // compared directly.
    Vector3 position;
};
// The entries must stay in order of time: the projection test checks that the distance along the
// line does not fall from one entry to the next while the car is on the road.
const DrivePosition kDrive[] = {
    {0, {0.00f, 30.00f, 11.81f}}, {1, {0.00f, 30.03f, 11.74f}}, {2, {0.00f, 32.19f, 11.72f}}, {3, {0.00f, 38.23f, 11.65f}},
    {4, {0.00f, 48.06f, 11.52f}}, {5, {0.00f, 63.10f, 11.25f}}, {6, {0.00f, 82.31f, 10.78f}}, {7, {0.00f, 105.91f, 10.07f}},
    {8, {0.00f, 133.49f, 9.14f}}, {9, {0.00f, 164.67f, 8.13f}}, {10, {0.00f, 193.20f, 7.38f}}, {11, {0.00f, 210.75f, 7.04f}},
    {12, {-0.89f, 219.51f, 6.90f}}, {13, {-5.48f, 223.63f, 6.84f}}, {14, {-7.72f, 223.54f, 6.82f}}, {15, {-11.11f, 222.65f, 6.74f}},
    {16, {-17.86f, 221.12f, 6.34f}}, {17, {-27.26f, 218.97f, 5.79f}}, {18, {-40.14f, 216.03f, 5.34f}}, {19, {-52.24f, 213.26f, 4.84f}},
    {20, {-55.88f, 212.43f, 4.69f}}, {21, {-56.21f, 212.35f, 4.68f}}, {22, {-56.78f, 212.22f, 4.65f}}, {23, {-60.55f, 211.36f, 4.50f}},
    {24, {-68.24f, 209.60f, 4.19f}}, {25, {-80.65f, 206.77f, 3.66f}}, {26, {-97.63f, 202.88f, 2.91f}}, {27, {-118.33f, 198.14f, 1.95f}},
    {28, {-143.75f, 192.34f, 0.77f}}, {29, {-172.56f, 185.75f, -0.58f}}, {30, {-204.04f, 178.53f, -1.99f}}, {31, {-226.79f, 173.16f, -2.94f}},
    {32, {-239.28f, 170.19f, -3.46f}}, {33, {-245.85f, 171.56f, -3.52f}}, {34, {-249.29f, 178.20f, -3.16f}}, {35, {-246.82f, 186.57f, -2.55f}},
    {36, {-242.77f, 197.48f, -1.73f}}, {37, {-237.59f, 211.45f, -0.67f}}, {38, {-231.14f, 228.86f, 0.63f}}, {39, {-223.50f, 249.47f, 2.13f}},
    {40, {-214.96f, 272.56f, 3.70f}}, {41, {-205.52f, 298.06f, 5.22f}}, {42, {-197.29f, 320.31f, 6.35f}}, {43, {-192.19f, 334.15f, 6.93f}},
    {44, {-187.39f, 347.18f, 7.42f}}, {45, {-186.74f, 362.13f, 7.76f}}, {46, {-192.07f, 378.40f, 7.87f}}, {47, {-186.21f, 394.50f, 8.13f}},
    {48, {-176.48f, 399.79f, 8.34f}}, {49, {-174.75f, 399.04f, 8.37f}}, {50, {-177.77f, 397.05f, 8.30f}}, {51, {-183.43f, 393.34f, 8.18f}},
    {52, {-187.17f, 390.90f, 8.09f}}, {53, {-186.88f, 391.09f, 8.10f}},
};
// At 11 s the car is still on the straight at x = 0. From the next entry on it drifts left and
// leaves the road, so the checks on road width and forward progress stop here.
constexpr int kLastSecondOnTheRoad = 11;

// The nearest point of the polyline through the points, the 3D length along it to there,
// and the direction of its segment.
struct PolylineHit {
    Vector3 point;
    // Measured in 3D from the first point, so it also counts climbs and drops. It is not the
    // m_fDistance written in the file.
    float fAlong = 0.f;
    Vector3 direction;
};

// Projects p on each segment in turn, clamps the foot to the segment's ends and keeps the closest.
// For a segment from (0, 0, 0) to (0, 2, 0) and p = (1, 1.5, 0), len2 is 4 and u is 1.5 * 2 / 4 =
// 0.75, so the nearest point is (0, 1.5, 0), 1 m away and 1.5 m along.
PolylineHit NearestOnPolyline(const std::vector<Va2CentreLine::Point>& points, const Vector3& p)
{
    PolylineHit best;
    // The running length is a double because it adds up some two thousand short segments; in float
    // the rounding would build up towards the far end.
    double dBest = 1e300, dAlong = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 a = points[i].m_vPosition, b = points[i + 1].m_vPosition;
        const double abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
        const double len2 = abx * abx + aby * aby + abz * abz;
        // Consecutive points must differ in position, since the squared segment length divides
        // here.
        double u = ((p.x - a.x) * abx + (p.y - a.y) * aby + (p.z - a.z) * abz) / len2;
        // Without the clamp a segment's extension past its ends could win over the segment that is
        // really nearest.
        u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
        const double qx = a.x + abx * u, qy = a.y + aby * u, qz = a.z + abz * u;
        const double d2 = (p.x - qx) * (p.x - qx) + (p.y - qy) * (p.y - qy) + (p.z - qz) * (p.z - qz);
        const double len = std::sqrt(len2);
        // The strict comparison keeps the earlier segment on a tie, as when the nearest point is a
        // corner shared by two segments.
        if (d2 < dBest) {
            dBest = d2;
            best.point = Vector3(float(qx), float(qy), float(qz));
            best.fAlong = float(dAlong + len * u);
            best.direction = Vector3(float(abx / len), float(aby / len), float(abz / len));
        }
        // Added after the comparison, so that dAlong is the length up to the start of the segment
        // being tested.
        dAlong += len;
    }
    return best;
}

float PolylineLength(const std::vector<Va2CentreLine::Point>& points)
{
    double d = 0.0;
    // Writing i + 1 < size() rather than i < size() - 1 keeps the unsigned arithmetic right for an
    // empty list. Fewer than two points give a length of 0.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        d += Math::VectorDistance(points[i].m_vPosition, points[i + 1].m_vPosition);
    return float(d);
}

// The sample stage's line, read once for the suite.
class Va2PathStageLine : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share this one line and only read
    // from it, so their order does not matter.
    static void SetUpTestSuite()
    {
        s_pLine = new Va2CentreLine();
        ASSERT_EQ(s_pLine->Read(ReadFile(kLinePath), "fi_stage01.qline"), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_pLine;
        // Cleared so that no dangling pointer stays behind; a repeated run of the suite sets it
        // afresh.
        s_pLine = nullptr;
    }
    // Keeps the order of the line, because MakePath names the child actors by their index. The
    // empty optional means that no point gets a value component.
    static std::vector<Va2PathTest::ControlPoint> ControlPoints()
    {
        std::vector<Va2PathTest::ControlPoint> points;
        for (const Va2CentreLine::Point& p : s_pLine->GetPoints())
            points.push_back({p.m_vPosition, std::nullopt});
        return points;
    }
    static Va2CentreLine* s_pLine;
};
Va2CentreLine* Va2PathStageLine::s_pLine = nullptr;

} // namespace

TEST_F(Va2PathStageLine, TheLevelsLineReadsWhole)
{
    const Va2CentreLine& line = *s_pLine;
    EXPECT_EQ(line.GetWidth(), 7.f);
    // The projection test relies on this count too: 2004 points make 2003 segments.
    ASSERT_EQ(line.GetPoints().size(), 2004u);
    EXPECT_EQ(line.GetPoints()[1].m_fDistance, 2.f);
    // Compared exactly, so the number read from the text has to round to the same float as the
    // literal.
    EXPECT_EQ(line.GetPoints()[1].m_vPosition, Vector3(0.f, 2.f, 11.183f));
    ASSERT_TRUE(line.HasStart());
    EXPECT_EQ(line.GetStart().m_fDistance, 30.f);
    ASSERT_EQ(line.GetCheckpoints().size(), 10u);
    EXPECT_EQ(line.GetCheckpoints()[0].m_vPosition, Vector3(-26.802f, 378.247f, 7.616f));
    ASSERT_TRUE(line.HasFinish());
    EXPECT_EQ(line.GetFinish().m_fDistance, 3885.044f);
}

TEST_F(Va2PathStageLine, TheDrivesPositionsProjectOntoTheStagesRacingLine)
{
    QorTest::ActorScope actor("StageLine");
    // The control point actors must be in place before the Va2FastPath is made from their parent.
    Va2PathTest::MakePath(*actor, ControlPoints());
    const Va2FastPath path(*actor);
    const std::vector<Va2CentreLine::Point>& points = s_pLine->GetPoints();
    ASSERT_EQ(path.GetCpCount(), 2004);
    EXPECT_NEAR(path.GetLength(), PolylineLength(points), 1.f);

    // Below any distance on the line, so the first position passes the check on forward progress.
    float fPrevious = -1.f;
    for (const DrivePosition& d : kDrive) {
        const std::string sWhat = "at " + std::to_string(d.iSecond) + " s";
        Va2PathProjection projection;
        path.Project(d.position, projection);
        const PolylineHit expected = NearestOnPolyline(points, d.position);
        ASSERT_TRUE(projection.IsValid()) << sWhat;
        // The curve bends a little between its points where the polyline does not; far from
        // the line that small turn moves the foot of the perpendicular along it.
        const float fTolerance = 0.1f + 0.005f * Math::VectorDistance(d.position, expected.point);
        // The allowance grows with the distance from the line: 0.1 m for a car on it, 0.6 m for
        // one 100 m away.
        EXPECT_NEAR(projection.m_vNearestPoint.x, expected.point.x, fTolerance) << sWhat;
        EXPECT_NEAR(projection.m_vNearestPoint.y, expected.point.y, fTolerance) << sWhat;
        EXPECT_NEAR(projection.m_vNearestPoint.z, expected.point.z, fTolerance) << sWhat;
        EXPECT_NEAR(projection.m_fDistanceAlong, expected.fAlong, 0.1f + fTolerance) << sWhat;
        // For unit vectors a dot product of 0.99 is an angle of about 8 degrees, so a direction
        // pointing backwards along the line (-1) fails clearly.
        EXPECT_NEAR(projection.m_vDirection.Dot(expected.direction), 1.f, 0.01f) << sWhat;
        // A small error in the distance grows by twice the distance when squared, so the allowance
        // grows with the distance as well: at 10 m it is 2.2, which stands for about 0.11 m.
        EXPECT_NEAR(projection.m_fSquaredDistance, Math::VectorDistanceSquare(d.position, expected.point),
                    0.2f * (1.f + std::sqrt(projection.m_fSquaredDistance)))
            << sWhat;
        ASSERT_GE(projection.m_iSegment, 0) << sWhat;
        // The last segment is 2002, between points 2002 and 2003. Both bounds are fatal because
        // the index is used below to reach into the points.
        ASSERT_LT(projection.m_iSegment, 2003) << sWhat;
        // the segment holds the nearest point: between its two control points
        const std::vector<Va2CentreLine::Point> upToSegment(points.begin(), points.begin() + projection.m_iSegment + 1);
        // The copy ends with the segment's first point, so this is the length up to its start. For
        // segment 0 it holds a single point and the length is 0.
        const float fSegmentStart = PolylineLength(upToSegment);
        const float fSegmentLength = Math::VectorDistance(points[static_cast<size_t>(projection.m_iSegment)].m_vPosition,
                                                          points[static_cast<size_t>(projection.m_iSegment) + 1].m_vPosition);
        // m_fT is checked as a fraction of the segment: with a start at 210 m, a length of 2 m and
        // m_fT at 0.4, the distance along must be near 210.8 m.
        EXPECT_NEAR(projection.m_fDistanceAlong, fSegmentStart + projection.m_fT * fSegmentLength, 0.2f) << sWhat;
        if (d.iSecond <= kLastSecondOnTheRoad) {
            // on the road, going forwards up the line
            const float dx = d.position.x - projection.m_vNearestPoint.x;
            const float dy = d.position.y - projection.m_vNearestPoint.y;
            // Measured in plan, without height, against half the road's width: 3.5 m for the 7 m
            // road.
            EXPECT_LT(std::sqrt(dx * dx + dy * dy), 0.5f * s_pLine->GetWidth()) << sWhat;
            EXPECT_GE(projection.m_fDistanceAlong, fPrevious) << sWhat;
            fPrevious = projection.m_fDistanceAlong;
        }
    }
}

TEST_F(Va2PathStageLine, MovingAlongTheStageFollowsTheLine)
{
    QorTest::ActorScope actor("StageMoveLine");
    Va2PathTest::MakePath(*actor, ControlPoints());
    const Va2FastPath path(*actor);
    const std::vector<Va2CentreLine::Point>& points = s_pLine->GetPoints();
    // from the start mark to each checkpoint in turn, by the 3D length between them
    Va2PathProjection cursor;
    // Only the start is projected. From here on the cursor is carried from one move to the next.
    path.Project(s_pLine->GetStart().m_vPosition, cursor);
    ASSERT_TRUE(cursor.IsValid());
    float fAt = NearestOnPolyline(points, s_pLine->GetStart().m_vPosition).fAlong;
    for (const Va2CentreLine::Point& mark : s_pLine->GetCheckpoints()) {
        const float fNext = NearestOnPolyline(points, mark.m_vPosition).fAlong;
        // The step is the difference between two marks, not the distance from the start: from 30 m
        // to a mark at 400 m it is 370 m. As the cursor is never projected again, errors would add
        // up, and the last checkpoint still has to be met within 0.3 m.
        const Vector3 reached = path.MoveOnPath(cursor, fNext - fAt);
        EXPECT_LT(Math::VectorDistance(reached, mark.m_vPosition), 0.3f) << mark.m_fDistance;
        fAt = fNext;
    }
}

TEST_F(Va2PathStageLine, TheStageAsARouteOfOneSection)
{
    QorTest::EditModeScope scope;
    QorTest::ActorScope route("StageRoute");
    Va2MultiPath* pRoute = QorTest::AddComponent<Va2MultiPath>(*route);
    // A route loops by default, but the stage is open, so its lap length must not include a way
    // back from the finish to the start.
    pRoute->m_bLoop = false;
    auto* pSectionActor =
        GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("StageRouteSection"), 0, route.Get());
    Va2PathTest::MakePath(*pSectionActor, ControlPoints());
    QorTest::AddComponent<Va2MultiPathSection>(*pSectionActor);
    // The route refers to its first section by the actor's name, so this must match the name given
    // above and be set before Start.
    pRoute->m_firstSection.SetEntityName(StringId("StageRouteSection"));
    ASSERT_EQ(pRoute->Start(QorTest::EditModeScope::Context()), 0);

    const std::vector<Va2CentreLine::Point>& points = s_pLine->GetPoints();
    EXPECT_NEAR(pRoute->GetLapLength(), PolylineLength(points), 1.f);
    // Takes a position, not a distance; the next check reads back the distance along the route
    // that it gave.
    pRoute->SetStartDistance(s_pLine->GetStart().m_vPosition);
    EXPECT_NEAR(pRoute->GetStartDistance(), NearestOnPolyline(points, s_pLine->GetStart().m_vPosition).fAlong, 0.2f);

    // cars short of the start line are ranked by what they still have to drive to it
    const Vector3 kBefore[] = {{0.f, 2.f, 11.2f}, {1.f, 12.f, 11.2f}, {-2.f, 29.f, 11.1f}};
    for (const Vector3& car : kBefore) {
        Va2PathProjection projection;
        pRoute->Project(projection, car);
        ASSERT_EQ(projection.m_pSection, pRoute->GetSection(0));
        // With the start about 30 m along, the three cars have roughly 28, 18 and 1 m to go. Their
        // offsets to the side do not count.
        const float fExpected = pRoute->GetStartDistance() - NearestOnPolyline(points, car).fAlong;
        EXPECT_NEAR(pRoute->GetDistanceToStart(projection), fExpected, 0.2f) << car.y;
    }
}

TEST(Va2PathCentreLineRead, DamagedLinesAreRefusedWithTheirLine)
{
    const std::string kGood = "qorline 1\nwidth 7\npoints 2\n0 0 0 1\n2 0 2 1\nstart 1 0 1 1\n";
    struct Case {
        const char* pName;
        std::string text;
        const char* pLogged; // part of the error
    };
    const Case kCases[] = {
        {"empty", "", "line 1"},
        {"no header", "width 7\npoints 2\n", "line 1: not a centre line"},
        {"other version", "qorline 2\n", "not a centre line of version 1"},
        {"no width", "qorline 1\npoints 2\n", "line 2: expected 'width W'"},
        {"negative width", "qorline 1\nwidth -7\n", "line 2"},
        {"width not a number", "qorline 1\nwidth seven\n", "line 2"},
        {"width with junk", "qorline 1\nwidth 7m\n", "line 2"},
        {"too many points announced", "qorline 1\nwidth 7\npoints 1000000000\n", "line 3: expected 'points N'"},
        {"negative points", "qorline 1\nwidth 7\npoints -3\n", "line 3"},
        {"fractional points", "qorline 1\nwidth 7\npoints 2.5\n", "line 3"},
        {"one point", "qorline 1\nwidth 7\npoints 1\n0 0 0 0\n", "line 3"},
        {"fewer points", "qorline 1\nwidth 7\npoints 3\n0 0 0 1\n2 0 2 1\n", "fewer points than announced"},
        {"more points", "qorline 1\nwidth 7\npoints 2\n0 0 0 1\n2 0 2 1\n4 0 4 1\n", "line 6: unknown record"},
        {"short point", "qorline 1\nwidth 7\npoints 2\n0 0 0\n", "line 4: expected a point"},
        {"long point", "qorline 1\nwidth 7\npoints 2\n0 0 0 1 9\n", "line 4: expected a point"},
        {"point not finite", "qorline 1\nwidth 7\npoints 2\n0 0 0 1\n2 nan 2 1\n", "line 5"},
        {"point overflowing", "qorline 1\nwidth 7\npoints 2\n0 0 0 1\n2 1e99 2 1\n", "line 5"},
        {"distances going back", "qorline 1\nwidth 7\npoints 2\n4 0 0 1\n2 0 2 1\n", "line 5: point distances must increase"},
        {"bad mark", kGood + "checkpoint 1 0 1\n", "line 7: expected a mark"},
        {"bad corner", kGood + "corner 0 1 up 3 20\n", "line 7: expected 'corner"},
        {"backward surface", kGood + "surface 2 1 Tarmac\n", "line 7"},
        {"unknown record", kGood + "bridge 0 1\n", "line 7: unknown record"},
        {"binary junk", std::string("qorline 1\nwidth 7\npoints 2\n\x01\xff\x00 0 0\n", 35), "line 4"},
    };
    for (const Case& c : kCases) {
        // A new line for each case, filled with the good text first, so that what is left after
        // the failure can only come from that text.
        Va2CentreLine line;
        ASSERT_EQ(line.Read(kGood, "good"), 0);
        // Made after the good read, so that only messages from the damaged read are counted.
        Core::LogCapture log;
        EXPECT_EQ(line.Read(c.text, "damaged.qline"), Va2CentreLine::kStatusFailed) << c.pName;
        // Exactly one error: reading has to stop at the first fault and not go on to report others
        // that follow from it.
        EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u) << c.pName;
        EXPECT_TRUE(log.Contains("damaged.qline", Core::LOG_ERROR)) << c.pName;
        EXPECT_TRUE(log.Contains(c.pLogged, Core::LOG_ERROR)) << c.pName << ": " << (log.Records().empty() ? "" : log.Records()[0].sMessage);
        // the line read before is kept
        ASSERT_EQ(line.GetPoints().size(), 2u) << c.pName;
        // This is the second point of the good text, "2 0 2 1". A reader that filled its lists
        // before the whole text was accepted would show up here.
        EXPECT_EQ(line.GetPoints()[1].m_vPosition, Vector3(0, 2, 1)) << c.pName;
        EXPECT_TRUE(line.HasStart()) << c.pName;
    }
}

TEST(Va2PathCentreLineRead, CommentsBlankLinesAndOtherRecords)
{
    // Mixes what the format allows: comments on their own and after a record, blank lines among
    // the points, a leading space, a tab, a CRLF line end, and marks in any order, with the start
    // last and the finish before the checkpoints.
    const char* kText = "# a stage\n\nqorline 1   # version\n  width\t6.5\npoints 3\n"
                        "0 0 0 0\n\n2 0 2 0.5 # a point\n4 0 4 1\r\n"
                        "finish 3 0 3 0.75\ncheckpoint 1 0 1 0.25\ncheckpoint 2 0 2 0.5\n"
                        "surface 0 4 Tarmac\ncorner 1 3 left hairpin 12\nfeature 2 3 ford\nstart 0.5 0 0.5 0\n";
    Va2CentreLine line;
    Core::LogCapture log;
    ASSERT_EQ(line.Read(kText, "comments"), 0);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
    EXPECT_EQ(line.GetWidth(), 6.5f);
    ASSERT_EQ(line.GetPoints().size(), 3u);
    EXPECT_EQ(line.GetPoints()[2].m_fDistance, 4.f);
    // From the line with the CRLF end; the carriage return must not spoil its last number.
    EXPECT_EQ(line.GetPoints()[2].m_vPosition, Vector3(0, 4, 1));
    ASSERT_EQ(line.GetCheckpoints().size(), 2u);
    // Checkpoints keep the order of the file, so the second is the one at 2 m.
    EXPECT_EQ(line.GetCheckpoints()[1].m_fDistance, 2.f);
    EXPECT_EQ(line.GetFinish().m_vPosition, Vector3(0, 3, 0.75f));
    EXPECT_EQ(line.GetStart().m_fDistance, 0.5f);
}
