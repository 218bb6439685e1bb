// The sample special stage in data/levels/fi_stage01 (written by make_stage.py there): its
// centre line, its collision mesh through the real parser and a physics scene, and its
// level file through the level reader and the object factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/anim/AnimAutomate.h"
#include "platform/audio/BankSound.h"
#include "platform/audio/SoundListener3D.h"
#include "platform/camera/CameraComponents.h"
#include "platform/files/FileSystemController.h"
#include "game/app/QorComponentRegistration.h"
#include "game/race/QorStopCarTrigger.h"
#include "game/vehicle/QorPhysicWheel.h"
#include "game/vehicle/QorVehicle.h"
#include "game/world/QorTunnel.h"
#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/render/Lights.h"
#include "platform/render/MeshComponent.h"
#include "platform/world/GenericInstanceComponent.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "tests/support/ComponentLuaState.h"
#include "support/RunGame.h"

using namespace Brenmor;

namespace {

// These tests tie three descriptions of one stage together: the centre line, the collision mesh
// and the level text. The base fixture loads line and mesh once per suite and puts the mesh into a
// fresh physics scene for each test. Tests then turn a distance along the road into a point and a
// left-hand direction, cast rays from there and compare the hits with the line. The derived
// fixture adds a Lua state, settings and a filled object factory, so that the level can also be
// built into actors. The first test checks that the file's distances agree with the coordinates,
// which the other tests take for granted.
const std::string kStageDir = std::string(QOR_SOURCE_DIR) + "/data/levels/fi_stage01/";

// The centre-line file as the stage documentation describes it.
struct CentreLine {
    // s is the distance the file states, not one worked out from the coordinates. z points up: the
    // rays that look for the ground run along -z.
    struct Point {
        double s, x, y, z; // m
    };
    // One shape serves surfaces, features and corners; only the text in what tells the entries of
    // a list apart, and FindSpan compares it exactly.
    struct Span {
        double s0, s1; // m along the line
        std::string what;
    };
    // Full width of the road, edge to edge: the tunnel test compares half of it with the distance
    // from the centre line to a wall.
    float fWidth = 0.f;
    std::vector<Point> points;
    std::vector<std::pair<std::string, Point>> marks; // start, checkpoints, finish in file order
    std::vector<Span> surfaces;
    std::vector<Span> features;
    std::vector<Span> corners; // what: "left 3", "right hairpin", ...

    // Position on the polyline at d m of its own (coordinate) length.
    Point AtLength(const std::vector<double>& lengths, double d) const
    {
        // Finds the first length beyond d, so the segment is i-1 to i. With lengths 0, 10, 20 and
        // d = 12, i is 2 and t is 0.2. The clamp keeps both indices valid: a d before the start or
        // past the end runs on along the first or last segment. At least two points are needed, or
        // the clamp's bounds would cross.
        auto it = std::upper_bound(lengths.begin(), lengths.end(), d);
        const size_t i = std::clamp<size_t>(static_cast<size_t>(it - lengths.begin()), 1, points.size() - 1);
        // The floor on the divisor avoids a division by zero where two neighbouring points
        // coincide.
        const double t = (d - lengths[i - 1]) / std::max(1e-9, lengths[i] - lengths[i - 1]);
        const Point& a = points[i - 1];
        const Point& b = points[i];
        return {d, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
};

// Reads the file; any line that does not fit the format fails the calling test.
CentreLine ReadCentreLine(const std::string& sPath)
{
    CentreLine line;
    std::istringstream in(TestSupport::ReadWholeFile(sPath));
    std::string sLine;
    bool bHeader = false;
    size_t uPoints = 0;
    int iLine = 0;
    while (std::getline(in, sLine)) {
        ++iLine;
        // Without a '#', find returns npos and substr keeps the whole line.
        sLine = sLine.substr(0, sLine.find('#'));
        std::istringstream words(sLine);
        std::string sKey;
        // Blank and comment-only lines are dropped here, before the header and point handling, so
        // they may stand anywhere, even between the points, without using up the announced count.
        if (!(words >> sKey))
            continue;
        std::string sRest;
        // The first line that has any words must be the format header. bHeader is set even when
        // the check fails, so a bad header is reported once and reading goes on with the next
        // line.
        if (!bHeader) {
            int iVersion = 0;
            EXPECT_TRUE(sKey == "qorline" && (words >> iVersion) && iVersion == 1) << "line " << iLine;
            bHeader = true;
            continue;
        }
        bool bRead = true;
        // Lines after "points N" have no keyword, so this branch must come before the keyword
        // tests until N of them are used up. Their first word, already taken as the key, is the
        // distance s.
        if (uPoints > 0) {
            CentreLine::Point p{std::stod(sKey), 0, 0, 0};
            bRead = static_cast<bool>(words >> p.x >> p.y >> p.z);
            line.points.push_back(p);
            --uPoints;
        } else if (sKey == "width") {
            bRead = static_cast<bool>(words >> line.fWidth);
        } else if (sKey == "points") {
            // Arms the branch above for the next uPoints lines; whatever is left of the count at
            // the end of the file fails the check after the loop.
            bRead = static_cast<bool>(words >> uPoints);
        } else if (sKey == "start" || sKey == "checkpoint" || sKey == "finish") {
            CentreLine::Point p{};
            bRead = static_cast<bool>(words >> p.s >> p.x >> p.y >> p.z);
            line.marks.emplace_back(sKey, p);
        } else if (sKey == "surface" || sKey == "feature") {
            CentreLine::Span span{};
            bRead = static_cast<bool>(words >> span.s0 >> span.s1 >> span.what);
            (sKey == "surface" ? line.surfaces : line.features).push_back(span);
        } else if (sKey == "corner") {
            // The radius is read only so that the line must contain it; it isn't kept. Direction
            // and grade are joined with one space, the form in which the tests look corners up.
            CentreLine::Span span{};
            std::string sDirection, sGrade;
            double dRadius = 0;
            bRead = static_cast<bool>(words >> span.s0 >> span.s1 >> sDirection >> sGrade >> dRadius);
            span.what = sDirection + " " + sGrade;
            line.corners.push_back(span);
        } else {
            bRead = false;
        }
        // A line passes only if its values could be read and no word is left over: "width 6 m"
        // fails because of the "m". The failure doesn't stop the loop, so one run reports every
        // bad line.
        EXPECT_TRUE(bRead && !(words >> sRest)) << sPath << " line " << iLine << ": " << sLine;
    }
    EXPECT_EQ(uPoints, 0u) << "fewer centre-line points than announced";
    return line;
}

// Plan length of the polyline from its first point to each point (from the coordinates, not
// from the distances the file gives).
std::vector<double> PlanLengths(const CentreLine& line)
{
    // Starting with 0 gives one entry per point, so lengths[i] belongs to points[i]. Height is
    // left out: points at (0,0), (3,4) and (3,10) give 0, 5 and 11 whatever their z.
    std::vector<double> lengths{0.0};
    for (size_t i = 1; i < line.points.size(); ++i)
        lengths.push_back(lengths.back() + std::hypot(line.points[i].x - line.points[i - 1].x,
                                                      line.points[i].y - line.points[i - 1].y));
    return lengths;
}

// Returns the first span with exactly this text, or null. The pointer leads into the caller's
// vector, so it holds only as long as that vector lives and isn't changed.
const CentreLine::Span* FindSpan(const std::vector<CentreLine::Span>& spans, const std::string& sWhat)
{
    for (const CentreLine::Span& span : spans)
        if (span.what == sWhat)
            return &span;
    return nullptr;
}

// Tyre-matching bits of the three road surfaces.
struct SurfaceCase {
    // Has to match both the surface name in the centre-line file and the material name in the
    // mesh, since tests look it up in each.
    const char* name;
    uint32_t uFlags;
};
// Each surface has a single bit of its own, so a hit's flags can be tested against one entry
// without matching another.
constexpr SurfaceCase kRoadSurfaces[] = {{"Tarmac", 0x400000u}, {"Gravel", 0x800000u}, {"Snow", 0x1000000u}};

// Line and mesh are static and shared read-only by a suite's tests, while scene, ground actor and
// lengths are members, made anew for each test because gtest builds a new fixture object every
// time.
class SampleStageScene : public ::testing::Test {
protected:
    // gtest also runs this for the suite of the derived fixture, which fills the same two statics
    // again after the first suite's teardown has emptied them.
    static void SetUpTestSuite()
    {
        s_line = std::make_unique<CentreLine>(ReadCentreLine(kStageDir + "fi_stage01.qline"));
        s_mesh = Physics::CollisionMesh::LoadFile(kStageDir + "fi_stage01.qmesh");
    }
    static void TearDownTestSuite()
    {
        s_mesh.reset();
        s_line.reset();
    }
    void SetUp() override
    {
        // Stops the test before a missing mesh is dereferenced. The next check guards the
        // interpolation in At and AtLength, whose index clamp needs two points or more.
        ASSERT_TRUE(s_mesh);
        ASSERT_GE(s_line->points.size(), 2u);
        // The mesh goes in with a default matrix and the rays use centre-line coordinates
        // unchanged, so both files must share one coordinate frame.
        m_pGround = Physics::PhysicsFactory::CreateStaticMesh(s_mesh, Math::Matrix34(), &m_scene, "stage");
        ASSERT_NE(m_pGround, nullptr);
        m_lengths = PlanLengths(*s_line);
    }

    // Centre-line point at s m along the line, as the file measures it.
    CentreLine::Point At(double s) const
    {
        const auto& p = s_line->points;
        auto it = std::lower_bound(p.begin(), p.end(), s, [](const CentreLine::Point& a, double v) { return a.s < v; });
        // Same clamp as in AtLength, but searching by the file's own s, which must rise from point
        // to point. An s outside the line is extrapolated, which LeftAt relies on: LeftAt(0) asks
        // for At(-1), a point 1 m back along the first segment's direction.
        const size_t i = std::clamp<size_t>(static_cast<size_t>(it - p.begin()), 1, p.size() - 1);
        const double t = (s - p[i - 1].s) / std::max(1e-9, p[i].s - p[i - 1].s);
        return {s, p[i - 1].x + (p[i].x - p[i - 1].x) * t, p[i - 1].y + (p[i].y - p[i - 1].y) * t,
                p[i - 1].z + (p[i].z - p[i - 1].z) * t};
    }
    // Unit vector to the left of the road at s (plan).
    Math::Vector3 LeftAt(double s) const
    {
        // Takes the heading from 1 m behind to 1 m ahead, so a bend point of the polyline gets a
        // direction between its two segments. Turning (dx, dy) a quarter left gives (-dy, dx): a
        // road heading along +x has +y on its left.
        const CentreLine::Point a = At(s - 1.0), b = At(s + 1.0);
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return {static_cast<float>(-(b.y - a.y) / l), static_cast<float>((b.x - a.x) / l), 0.f};
    }
    // False means no hit within 200 m below zFrom. The start height decides what can be found: 3 m
    // above the road lies below the tunnel's roof, which the tunnel test wants more than 4.5 m up,
    // while 60 m lies far above the road.
    bool CastDown(double x, double y, double zFrom, Physics::RaycastHit& hit) const
    {
        return m_scene.Raycast({static_cast<float>(x), static_cast<float>(y), static_cast<float>(zFrom)},
                               {0.f, 0.f, -1.f}, 200.f, hit);
    }

    static std::unique_ptr<CentreLine> s_line;
    static std::shared_ptr<Physics::CollisionMesh> s_mesh;
    Physics::PhysicsScene m_scene;
    Physics::PhysicActor* m_pGround = nullptr;
    // Runs parallel to s_line->points, one plan length for each point.
    std::vector<double> m_lengths;
};

std::unique_ptr<CentreLine> SampleStageScene::s_line;
std::shared_ptr<Physics::CollisionMesh> SampleStageScene::s_mesh;

} // namespace

TEST_F(SampleStageScene, StartToFinishIsThreeToFiveKilometresWithCheckpointsOnTheLine)
{
    const CentreLine& line = *s_line;
    EXPECT_GT(line.fWidth, 5.f);
    // the distances the file gives are the line's own length
    ASSERT_EQ(m_lengths.size(), line.points.size());
    for (size_t i = 0; i < line.points.size(); ++i) {
        // The tolerance grows with distance because small differences add up along the line: 0.6 m
        // at 100 m, 4.5 m at 4000 m.
        ASSERT_NEAR(line.points[i].s, m_lengths[i], 0.5 + 0.001 * m_lengths[i]) << "point " << i;
    }

    // Start, finish and the eight checkpoints required below make ten.
    ASSERT_GE(line.marks.size(), 10u);
    EXPECT_EQ(line.marks.front().first, "start");
    EXPECT_EQ(line.marks.back().first, "finish");
    size_t uCheckpoints = 0;
    for (size_t i = 0; i < line.marks.size(); ++i) {
        const auto& [kind, mark] = line.marks[i];
        SCOPED_TRACE(kind + " at " + std::to_string(mark.s));
        if (i > 0) {
            // Strictly greater, so two marks at the same distance fail as well.
            EXPECT_GT(mark.s, line.marks[i - 1].second.s) << "marks run from the start to the finish";
        }
        if (kind == "checkpoint")
            ++uCheckpoints;
        // Looks the mark up by coordinate length, so its stated distance and its stated position
        // must both agree with the line.
        const CentreLine::Point on = line.AtLength(m_lengths, mark.s);
        EXPECT_NEAR(mark.x, on.x, 0.5);
        EXPECT_NEAR(mark.y, on.y, 0.5);
        EXPECT_NEAR(mark.z, on.z, 0.5);
    }
    EXPECT_GE(uCheckpoints, 8u);
    EXPECT_LE(uCheckpoints, 12u);

    // Only the road between the two marks counts; the run-up and run-out are not part of the stage
    // length.
    const double dStage = line.marks.back().second.s - line.marks.front().second.s;
    EXPECT_GE(dStage, 3000.0);
    EXPECT_LE(dStage, 5000.0);
    // the road goes on past both marks, so a car starts and stops on road
    EXPECT_GT(line.marks.front().second.s, line.points.front().s);
    EXPECT_LT(line.marks.back().second.s, line.points.back().s);
}

TEST_F(SampleStageScene, CornersOfEveryGradeBothWaysAndAJumpingCrest)
{
    const CentreLine& line = *s_line;
    for (const char* pDirection : {"left", "right"})
        for (const char* pGrade : {"hairpin", "1", "2", "3", "4", "5", "6"}) {
            const std::string sWhat = std::string(pDirection) + " " + pGrade;
            EXPECT_NE(FindSpan(line.corners, sWhat), nullptr) << sWhat;
        }
    const CentreLine::Span* pHairpin = FindSpan(line.corners, "left hairpin");
    ASSERT_NE(pHairpin, nullptr);
    // a hairpin turns the car round: the road leaves it heading back the way it came
    const Math::Vector3 in = LeftAt(pHairpin->s0 - 5.0), out = LeftAt(pHairpin->s1 + 5.0);
    // Both left vectors are the headings turned by the same quarter, so their dot product is that
    // of the headings. A full reversal gives -1; -0.8 asks for a turn of more than about 143
    // degrees. Sampling 5 m outside the span measures the road before and after the bend.
    EXPECT_LT(in.x * out.x + in.y * out.y, -0.8f);

    // Over the crest the road falls away faster than a car's path at 100 km/h does: it flies.
    const CentreLine::Span* pJump = FindSpan(line.features, "jump");
    ASSERT_NE(pJump, nullptr);
    // A car in free flight at speed v follows a path of curvature g/v². At 27.8 m/s that is about
    // 0.0127 per metre, a crest radius of roughly 79 m; a tighter crest drops away from under the
    // wheels.
    const double g = 9.81, v = 100.0 / 3.6, h = 4.0;
    double dMaxDrop = 0.0; // m/m^2: downward curvature of the road
    // Second difference of the height over 4 m each way, negated so that a crest counts as
    // positive. A road 0.11 m lower on both sides than at s gives 0.22 / 16 = 0.01375, just enough
    // to pass.
    for (double s = pJump->s0; s <= pJump->s1; s += 1.0)
        dMaxDrop = std::max(dMaxDrop, -(At(s + h).z - 2.0 * At(s).z + At(s - h).z) / (h * h));
    EXPECT_GT(dMaxDrop, g / (v * v));
}

TEST_F(SampleStageScene, MeshParsesWithEveryRoadSurfaceAndNoHugeTriangle)
{
    const Physics::CollisionMesh& mesh = *s_mesh;
    EXPECT_LT(std::filesystem::file_size(kStageDir + "fi_stage01.qmesh"), 4u * 1024u * 1024u) << "kept small to clone";
    std::map<std::string, uint32_t> uses;
    const auto& v = mesh.GetVertices();
    const auto& ix = mesh.GetIndices();
    float fLongest = 0.f;
    for (uint32_t t = 0; t < mesh.GetTriangleCount(); ++t) {
        ++uses[mesh.GetTriangleMaterial(static_cast<int32_t>(t))->GetName()];
        // The modulo closes the triangle: edges 0-1, 1-2 and 2-0.
        for (int e = 0; e < 3; ++e) {
            const Math::Vector3 a = v[ix[t * 3 + e]], b = v[ix[t * 3 + (e + 1) % 3]];
            fLongest = std::max(fLongest, std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                                    (a.z - b.z) * (a.z - b.z)));
        }
    }
    EXPECT_LE(fLongest, 25.f);
    for (const SurfaceCase& c : kRoadSurfaces) {
        // Indexing the map adds a missing name with a count of 0, so an absent surface simply
        // fails the comparison.
        EXPECT_GT(uses[c.name], 500u) << c.name;
        const auto& materials = mesh.GetMaterials();
        auto it = std::find_if(materials.begin(), materials.end(),
                               [&](const Physics::PhysicalMaterial* m) { return m->GetName() == c.name; });
        ASSERT_NE(it, materials.end()) << c.name;
        // The mask keeps four neighbouring bits, and equality demands this surface's bit alone
        // among them. Gravel with 0xc00000 would fail, while flags outside the mask may have any
        // value.
        EXPECT_EQ((*it)->GetFlags() & 0x1e00000u, c.uFlags) << c.name;
    }
    EXPECT_GT(uses["Water"], 0u);
}

TEST_F(SampleStageScene, EachSurfaceSpanIsDrivenOnItsOwnMaterial)
{
    ASSERT_EQ(s_line->surfaces.size(), std::size(kRoadSurfaces));
    for (const CentreLine::Span& span : s_line->surfaces) {
        const SurfaceCase* pCase = std::find_if(std::begin(kRoadSurfaces), std::end(kRoadSurfaces),
                                                [&](const SurfaceCase& c) { return span.what == c.name; });
        ASSERT_NE(pCase, std::end(kRoadSurfaces)) << span.what;
        uint32_t uRight = 0, uCasts = 0;
        // Stays 10 m clear of both ends, where one surface gives way to the next.
        for (double s = span.s0 + 10.0; s < span.s1 - 10.0; s += 25.0) {
            bool bFeature = false;
            // Features, widened by 5 m each way, are left out because the ground there can differ
            // from the span's own surface: the ford, for one, is Water.
            for (const CentreLine::Span& f : s_line->features)
                bFeature |= s > f.s0 - 5.0 && s < f.s1 + 5.0;
            if (bFeature)
                continue;
            const CentreLine::Point p = At(s);
            const Math::Vector3 left = LeftAt(s);
            // 2.5 m to either side is still on the road, as the first test requires a width above
            // 5 m.
            for (double d : {-2.5, 0.0, 2.5}) {
                Physics::RaycastHit hit;
                ASSERT_TRUE(CastDown(p.x + left.x * d, p.y + left.y * d, p.z + 3.0, hit)) << s;
                ++uCasts;
                uRight += (hit.materialFlags & pCase->uFlags) != 0;
                EXPECT_NEAR(hit.position.z, p.z, 0.3) << span.what << " at " << s << ", " << d << " m across";
            }
        }
        // Every station gives three casts, so at least seven stations must remain after the
        // features are left out; otherwise the material check would prove little.
        EXPECT_GT(uCasts, 20u);
        EXPECT_EQ(uRight, uCasts) << span.what;
    }
}

TEST_F(SampleStageScene, GroundBesideTheWholeRoadSoACarThatLeavesItLands)
{
    const double dEnd = s_line->points.back().s;
    for (double s = 0.0; s <= dEnd; s += 20.0) {
        const CentreLine::Point p = At(s);
        const Math::Vector3 left = LeftAt(s);
        for (double d : {-15.0, -8.0, 8.0, 15.0}) {
            Physics::RaycastHit hit;
            // Starting 60 m up also finds ground that rises steeply beside the road. A miss
            // doesn't end the test, so every gap is listed.
            EXPECT_TRUE(CastDown(p.x + left.x * d, p.y + left.y * d, p.z + 60.0, hit)) << s << " m, " << d << " m across";
        }
    }
}

TEST_F(SampleStageScene, TheFordIsWaterAndTheTunnelHasWallsAndARoof)
{
    const CentreLine::Span* pFord = FindSpan(s_line->features, "ford");
    ASSERT_NE(pFord, nullptr);
    const double dFordMiddle = 0.5 * (pFord->s0 + pFord->s1);
    const CentreLine::Point bed = At(dFordMiddle);
    Physics::RaycastHit hit;
    ASSERT_TRUE(CastDown(bed.x, bed.y, bed.z + 3.0, hit));
    ASSERT_NE(hit.material, nullptr);
    EXPECT_EQ(hit.material->GetName(), "Water");
    // a dip: the bed lies below the road on both banks
    EXPECT_LT(bed.z, At(pFord->s0).z - 0.3);
    EXPECT_LT(bed.z, At(pFord->s1).z - 0.3);

    const CentreLine::Span* pTunnel = FindSpan(s_line->features, "tunnel");
    ASSERT_NE(pTunnel, nullptr);
    EXPECT_GE(pTunnel->s1 - pTunnel->s0, 30.0);
    // Keeps inside the mouths. The shortest tunnel allowed, 30 m, is probed at 5, 15 and 25 m from
    // its start.
    for (double s = pTunnel->s0 + 5.0; s < pTunnel->s1 - 4.0; s += 10.0) {
        const CentreLine::Point p = At(s);
        const Math::Vector3 from{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z + 1.0)};
        ASSERT_TRUE(m_scene.Raycast(from, {0.f, 0.f, 1.f}, 50.f, hit)) << "roof at " << s;
        // The ray starts 1 m above the road, so this asks for more than 4.5 m of clearance, and
        // the next line caps it at 9 m.
        EXPECT_GT(hit.distance, 3.5f) << "a car fits under the roof";
        EXPECT_LT(hit.distance, 8.f);
        // upright walls beside the road from the floor to near the roof
        for (float fUp : {0.f, 3.f})
            for (float fSide : {1.f, -1.f}) {
                const Math::Vector3 left = LeftAt(s);
                // The two values of fUp put the side rays 1 m and 4 m above the road, the upper
                // one still below the lowest roof accepted above.
                const Math::Vector3 at{from.x, from.y, from.z + fUp};
                ASSERT_TRUE(m_scene.Raycast(at, {left.x * fSide, left.y * fSide, 0.f}, 50.f, hit)) << "wall at " << s;
                EXPECT_GT(hit.distance, s_line->fWidth / 2.f) << "the wall stands beside the road";
                EXPECT_LT(hit.distance, 8.f);
                // A normal with so small a z belongs to a wall less than 6 degrees off upright,
                // which tells it from a sloping bank.
                EXPECT_LT(std::fabs(hit.normal.z), 0.1f) << "wall at " << s << ", " << fUp + 1.f << " m up";
            }
    }
}

namespace {

// Adds what building actors needs on top of the scene. Every component type the level or the car
// uses must be registered in SetUp, as the tests accept no errors or warnings while building.
class SampleStageLevel : public SampleStageScene {
protected:
    void SetUp() override
    {
        SampleStageScene::SetUp();
        // the level places the sample car's prefab from the data tree
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        m_lua.emplace();
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Create();
        // Registration has to follow the reset above, since it fills the factory instance that the
        // tests then use.
        GameServices::RegisterPhysicsComponents(GameServices::ObjectFactory::GetInstance());
        GameServices::RegisterComponent<GameServices::Mesh>(GameServices::ObjectFactory::GetInstance());
        GameServices::RegisterComponent<GameServices::AnimAutomate>(GameServices::ObjectFactory::GetInstance());
        GameServices::RegisterLightComponents(GameServices::ObjectFactory::GetInstance());
        GameServices::RegisterComponent<GameServices::SoundListener3D>(GameServices::ObjectFactory::GetInstance());
        GameServices::RegisterComponent<GameServices::BankSound>(GameServices::ObjectFactory::GetInstance());
        RegisterCameraComponents(GameServices::ObjectFactory::GetInstance());
        GameServices::RegisterComponent<GameServices::GenericInstanceComponent>(GameServices::ObjectFactory::GetInstance());
        GameServices::RegisterRenderComponents(GameServices::ObjectFactory::GetInstance()); // the ground's terrain
        QorRegisterComponents(GameServices::ObjectFactory::GetInstance());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: factory first, then settings, and last the Lua state that was
        // there before both.
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Destroy();
        m_lua.reset();
    }

    // An absent property and an empty one both come back as an empty string, so callers can
    // compare the text without asking first whether the property exists.
    static std::string Property(const GameServices::ComponentDesc& component, const char* pName)
    {
        for (const GameServices::PropertyDesc& property : component.properties)
            if (property.sName == pName)
                return property.sValue;
        return {};
    }
    // Looks only at the actor's own components, not at its children's, and returns null if none
    // has exactly this type name. The pointer leads into the description and lives no longer than
    // it does.
    static const GameServices::ComponentDesc* Component(const GameServices::ActorDesc& actor, const char* pType)
    {
        for (const GameServices::ComponentDesc& component : actor.components)
            if (std::string(component.typeName.c_str()) == pType)
                return &component;
        return nullptr;
    }

    // Optional, so that SetUp and TearDown decide when the state begins and ends rather than the
    // fixture's constructor and destructor.
    std::optional<TestSupport::ComponentLuaStateScope> m_lua;
};

} // namespace

TEST_F(SampleStageLevel, BuildsWithEveryComponentKnownAndItsObjectsOnTheGround)
{
    std::vector<GameServices::ActorDesc> level;
    // Set up before parsing, so that the counts below cover both reading the text and building the
    // actors.
    Core::LogCapture log;
    ASSERT_EQ(Game::LevelFile::ParseLevelText(TestSupport::ReadWholeFile(kStageDir + "fi_stage01.plm"), "fi_stage01.plm", level), 0);
    // One context serves all the actors, so its error count is a total for the whole level.
    GameServices::SerializationContext context;
    context.sFile = "fi_stage01.plm";
    for (const GameServices::ActorDesc& desc : level) {
        ASSERT_NE(GameServices::ObjectFactory::GetInstance()->CreateActorFromDesc(desc, nullptr, &context), nullptr);
    }
    EXPECT_EQ(context.iErrorCount, 0);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);

    ASSERT_FALSE(level.empty());
    // These point into level, which must not be changed from here on. Only direct children of the
    // top actors are searched for bodies.
    std::vector<const GameServices::ActorDesc*> bodies;
    for (const GameServices::ActorDesc& top : level)
        for (const GameServices::ActorDesc& child : top.children)
            if (Component(child, "RigidBody"))
                bodies.push_back(&child);
    // the ground: a mesh body whose virtual path names the generated mesh
    auto ground = std::find_if(bodies.begin(), bodies.end(), [](const GameServices::ActorDesc* p) {
        return Property(*Component(*p, "RigidBody"), "Mesh File") != "";
    });
    ASSERT_NE(ground, bodies.end());
    const GameServices::ComponentDesc& groundBody = *Component(**ground, "RigidBody");
    EXPECT_EQ(Property(groundBody, "Shape"), "3");
    std::string sMesh = Property(groundBody, "Mesh File");
    // rfind from position 0 can match only at the very start, so this checks the prefix that
    // substr(6) cuts off below.
    ASSERT_EQ(sMesh.rfind("DATA:/", 0), 0u) << sMesh;
    // Lower case lets the virtual path match the real file names on a file system that tells cases
    // apart.
    std::transform(sMesh.begin(), sMesh.end(), sMesh.begin(), [](unsigned char c) { return std::tolower(c); });
    std::error_code error;
    // Compares the files themselves rather than the spelling of their paths. With the error code
    // argument, a missing file gives false instead of an exception.
    EXPECT_TRUE(std::filesystem::equivalent(std::string(QOR_SOURCE_DIR) + "/data/" + sMesh.substr(6),
                                            kStageDir + "fi_stage01.qmesh", error))
        << sMesh;

    // every other body a car can meet stands on the ground, neither floating nor buried;
    // the ford's water volume reaches below the bed and over it
    uint32_t uSolid = 0, uMoving = 0, uTriggers = 0, uStopZones = 0;
    for (const GameServices::ActorDesc* pActor : bodies) {
        if (pActor == *ground)
            continue;
        if (Component(*pActor, "Va2PortalTrigger"))
            continue; // the race's gates, whose boxes are in their scaled axes: SampleStageRace checks them
        const GameServices::ComponentDesc& body = *Component(*pActor, "RigidBody");
        std::istringstream size(Property(body, "Shape Size"));
        float fX = 0.f, fY = 0.f, fZ = 0.f;
        ASSERT_TRUE(size >> fX >> fY >> fZ) << pActor->name.c_str();
        // The local position is used as a world position, which holds as long as the parent actor
        // sits unmoved at the origin.
        const Math::Vector3 at = pActor->localTransform.translation;
        Physics::RaycastHit hit;
        ASSERT_TRUE(CastDown(at.x, at.y, at.z + 20.0, hit)) << pActor->name.c_str();
        // Shape Size holds full edge lengths and the actor sits at the box's centre: a box 1.2 m
        // high centred at 5.6 has its bottom at 5.0.
        const float fBottom = at.z - fZ / 2.f;
        SCOPED_TRACE(pActor->name.c_str());
        if (Property(body, "Trigger") == "true") {
            ++uTriggers;
            // A trigger must straddle the ground, reaching below it and more than 0.1 m above it,
            // so that a car driving through touches it.
            EXPECT_LT(fBottom, hit.position.z);
            EXPECT_GT(at.z + fZ / 2.f, hit.position.z + 0.1f);
            // the ford's water, or the zone past the finish that stops the cars
            const bool bStopZone = Component(*pActor, "QorStopCarTrigger") != nullptr;
            EXPECT_TRUE(bStopZone || Component(*pActor, "QorFXLakeTrigger"));
            uStopZones += bStopZone ? 1 : 0;
            continue;
        }
        (Property(body, "Dynamic") == "true" ? uMoving : uSolid) += 1;
        EXPECT_NEAR(fBottom, hit.position.z, 0.35f);
    }
    EXPECT_GE(uSolid, 10u) << "fences";
    EXPECT_GE(uMoving, 3u) << "straw bales";
    // Cannot wrap below zero: every stop zone was counted as a trigger first.
    EXPECT_EQ(uTriggers - uStopZones, 1u) << "the ford";
    EXPECT_EQ(uStopZones, 1u) << "past the finish";
}

// The tunnel's portals stand on the road at its two mouths and the stage's tunnel list names
// them as one tunnel; the zone that stops the cars lies past the finish line.
TEST_F(SampleStageLevel, TheTunnelHasItsPortalsAndCarsStopPastTheFinish)
{
    const CentreLine line = ReadCentreLine(kStageDir + "fi_stage01.qline");
    auto tunnel = std::find_if(line.features.begin(), line.features.end(),
                               [](const CentreLine::Span& span) { return span.what == "tunnel"; });
    ASSERT_NE(tunnel, line.features.end());
    ASSERT_FALSE(line.marks.empty());
    ASSERT_EQ(line.marks.back().first, "finish");
    // distance along the line of the centre-line point nearest to (x, y), and how far off
    auto nearest = [&line](double x, double y) {
        // The huge start value lets the first point win. Distances are measured to points, not to
        // the segments between them, so both results are only as fine as the points are spaced;
        // the limits below leave room for that.
        std::pair<double, double> best{0.0, 1e30};
        for (const CentreLine::Point& p : line.points)
            if (const double d = std::hypot(p.x - x, p.y - y); d < best.second)
                best = {p.s, d};
        return best;
    };

    std::vector<GameServices::ActorDesc> level;
    ASSERT_EQ(Game::LevelFile::ParseLevelText(TestSupport::ReadWholeFile(kStageDir + "fi_stage01.plm"), "fi_stage01.plm", level), 0);
    for (const GameServices::ActorDesc& desc : level)
        ASSERT_NE(GameServices::ObjectFactory::GetInstance()->CreateActorFromDesc(desc, nullptr), nullptr);
    std::vector<QorTunnel*> tunnels;
    std::vector<GameServices::Actor*> stopZones;
    // Searches the global actor list because these components may sit on children of the actors
    // just built. The exact counts below hold only if no earlier test has left such actors in it.
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
        if (auto* pTunnel = GameServices::GetComponent<QorTunnel>(pActor))
            tunnels.push_back(pTunnel);
        if (GameServices::GetComponent<QorStopCarTrigger>(pActor))
            stopZones.push_back(pActor);
    }
    ASSERT_EQ(tunnels.size(), 1u);
    ASSERT_EQ(tunnels[0]->m_portalStart.size(), 1u);
    ASSERT_EQ(tunnels[0]->m_portalEnd.size(), 1u);
    const struct {
        const GameServices::EntityProperty* pPortal;
        // Pairs the start portals with the tunnel's beginning and the end portals with its end, so
        // two swapped portals fail the distance check.
        double s;
    } mouths[] = {{&tunnels[0]->m_portalStart[0], tunnel->s0}, {&tunnels[0]->m_portalEnd[0], tunnel->s1}};
    for (const auto& mouth : mouths) {
        const GameServices::Actor* pPortal = mouth.pPortal->GetEntity();
        // The tunnel refers to its portals by name; the message prints the name that led to no
        // actor.
        ASSERT_NE(pPortal, nullptr) << mouth.pPortal->GetEntityName().c_str();
        EXPECT_NE(GameServices::GetComponent<QorTunnelPortal>(pPortal), nullptr);
        const auto [s, off] = nearest(pPortal->GetPos().x, pPortal->GetPos().y);
        EXPECT_NEAR(s, mouth.s, 10.0) << pPortal->GetName().c_str();
        EXPECT_LT(off, 5.0) << "on the road: " << pPortal->GetName().c_str();
    }

    ASSERT_EQ(stopZones.size(), 1u);
    const auto [s, off] = nearest(stopZones[0]->GetPos().x, stopZones[0]->GetPos().y);
    EXPECT_GT(s, line.marks.back().second.s) << "past the finish";
    // Together with the line above, this puts the zone on the stretch between the finish mark and
    // the last point of the road.
    EXPECT_LT(s, line.points.back().s) << "before the road ends";
    EXPECT_LT(off, 5.0);
    EXPECT_NE(GameServices::GetComponent<GameServices::RigidBody>(stopZones[0]), nullptr);
}

// The default car the race manager spawns on the stage, from its tarmac archetype.
TEST_F(SampleStageLevel, TheCarIsTheGameCarOnGameWheelsWithBrakeHelpOn)
{
    Core::LogCapture log;
    // The factory needs this loader before the next call, which gives it only the archetype's path
    // and the new actor's name.
    GameServices::ObjectFactory::GetInstance()->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
    GameServices::Actor* pCar = GameServices::ObjectFactory::GetInstance()->CreateActorFromArchetype(
        StringId("ARCHETYPES:/CARS/POLO_R/POLO_R_TARMAC.PPF"), StringId("PlayerCarActor_0"));
    ASSERT_NE(pCar, nullptr);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);

    // the game's own car, not the racing library's plain one: its aids, damage and recovery run
    const QorVehicle* pVehicle = GameServices::GetComponent<QorVehicle>(pCar);
    ASSERT_NE(pVehicle, nullptr);
    EXPECT_TRUE(pVehicle->m_bBrakeHelp);
    const VA2VehicleSDK* pDrive = GameServices::GetComponent<VA2VehicleSDK>(pCar);
    ASSERT_NE(pDrive, nullptr);
    // The flag on the vehicle alone isn't enough: this checks that it has been passed on to the
    // inputs the drive itself uses.
    EXPECT_EQ(pDrive->m_driveInputs.m_iAbs, 1) << "brake help reaches the drive";

    // each of the four wheels is a game wheel, so its placement is kept for replays
    Va2PhysicWheel* apWheels[4] = {};
    // The array starts out null, so a wheel slot left unfilled is caught in the loop even when the
    // call reports success.
    ASSERT_EQ(pVehicle->GetWheelComponents(apWheels), 0);
    for (Va2PhysicWheel* pWheel : apWheels) {
        ASSERT_NE(pWheel, nullptr);
        // The wheels come back as base class pointers; only the cast shows whether the actual
        // object is the game's own type.
        EXPECT_NE(dynamic_cast<QorPhysicWheel*>(pWheel), nullptr) << pWheel->GetOwner()->GetName().c_str();
    }
}
