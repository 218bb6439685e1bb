// Stage routes made of sections: the graph walk (start and remaining distances, lap
// length, branches and joins, the closing of a loop), its failures on bad level data, the
// choice of the nearest section, the start distance and the distance to the start line,
// and the respawn points the route gives the cars.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;
using Va2PathTest::ControlPoint;

namespace {

constexpr float kEps = 1e-3f;

// A route actor with its sections as children; each section is a path actor.
class Route {
public:
    explicit Route(const char* pName, bool bLoop, bool bValuePath = false) : m_actor(pName), m_sPrefix(pName)
    {
        m_pRoute = QorTest::AddComponent<Va2MultiPath>(*m_actor);
        m_pRoute->m_bLoop = bLoop;
        m_pRoute->m_bValuePath = bValuePath;
    }

    // A section under the route through the control points; the first one made is the route's
    // first section.
    Va2MultiPathSection* AddSection(const char* pName, const std::vector<ControlPoint>& points)
    {
        const std::string sName = m_sPrefix + pName;
        GameServices::Actor* pActor =
            GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(sName.c_str()), 0, m_actor.Get());
        Va2PathTest::MakePath(*pActor, points);
        auto* pSection = QorTest::AddComponent<Va2MultiPathSection>(*pActor);
        if (m_pRoute->m_firstSection.GetEntityName() == StringId())
            m_pRoute->m_firstSection.SetEntityName(StringId(sName.c_str()));
        return pSection;
    }
    // A straight two-point section from a to b.
    Va2MultiPathSection* AddStraight(const char* pName, const Vector3& a, const Vector3& b)
    {
        return AddSection(pName, {{a, std::nullopt}, {b, std::nullopt}});
    }
    void Link(Va2MultiPathSection* pFrom, std::vector<const char*> to)
    {
        std::vector<StringId> names;
        for (const char* pName : to)
            names.push_back(StringId((m_sPrefix + pName).c_str()));
        pFrom->m_sectionsAfter.SetNames(names);
    }

    int Start() { return m_pRoute->Start(QorTest::EditModeScope::Context()); }
    int Stop() { return m_pRoute->Stop(QorTest::EditModeScope::Context()); }
    Va2MultiPath& operator*() { return *m_pRoute; }
    Va2MultiPath* operator->() { return m_pRoute; }
    GameServices::Actor* GetActor() const { return m_actor.Get(); }

private:
    QorTest::EditModeScope m_context;
    QorTest::ActorScope m_actor;
    std::string m_sPrefix;
    Va2MultiPath* m_pRoute = nullptr;
};

} // namespace

TEST(Va2MultiPath, ASingleLoopingSectionClosesOnItself)
{
    Route route("SoloLoop", true);
    // 30 m straight north; the loop closes with the 30 m gap back to its start
    Va2MultiPathSection* pOnly = route.AddSection("A", Va2PathTest::StraightAlongY(0.f, 0.f, 10.f, 4));
    ASSERT_EQ(route.Start(), 0);
    ASSERT_EQ(route->GetSectionCount(), 1);
    EXPECT_EQ(route->GetSection(0), pOnly);
    EXPECT_NEAR(pOnly->GetLength(), 30.f, kEps);
    EXPECT_EQ(pOnly->GetPredecessors(), std::vector<Va2MultiPathSection*>{pOnly});
    EXPECT_EQ(pOnly->GetSuccessors(), std::vector<Va2MultiPathSection*>{pOnly});
    EXPECT_EQ(pOnly->GetStartDistance(), 0.f);
    EXPECT_NEAR(pOnly->GetRemainingDistance(), 30.f, kEps);
    EXPECT_NEAR(route->GetLapLength(), 60.f, kEps);
}

TEST(Va2MultiPath, BranchesTakeTheShorterWayWhicheverComesFirst)
{
    // A (10 m) then B (20 m) or C (40 m), both into D (10 m); the route ends after D
    for (const bool bShortFirst : {true, false}) {
        Route route(bShortFirst ? "BranchBC" : "BranchCB", false);
        Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 10, 0});
        Va2MultiPathSection* b = route.AddStraight("B", {0, 10, 0}, {0, 30, 0});
        Va2MultiPathSection* c = route.AddStraight("C", {0, 10, 0}, {40, 10, 0});
        Va2MultiPathSection* d = route.AddStraight("D", {0, 30, 0}, {0, 40, 0});
        route.Link(a, bShortFirst ? std::vector<const char*>{"B", "C"} : std::vector<const char*>{"C", "B"});
        route.Link(b, {"D"});
        route.Link(c, {"D"});
        ASSERT_EQ(route.Start(), 0);
        const std::string sWhat = bShortFirst ? "B first" : "C first";
        ASSERT_EQ(route->GetSectionCount(), 4) << sWhat;
        EXPECT_EQ(route->GetSection(0), a) << sWhat;
        EXPECT_EQ(route->GetSection(1), bShortFirst ? b : c) << sWhat;
        EXPECT_EQ(route->GetSection(2), d) << "depth first: " << sWhat;
        EXPECT_NEAR(d->GetStartDistance(), 30.f, kEps) << sWhat;
        EXPECT_NEAR(b->GetStartDistance(), 10.f, kEps) << sWhat;
        EXPECT_NEAR(c->GetStartDistance(), 10.f, kEps) << sWhat;
        // what is left from the end of each section to the end of the route (D's end)
        EXPECT_EQ(d->GetRemainingDistance(), 0.f) << sWhat;
        EXPECT_NEAR(b->GetRemainingDistance(), 10.f, kEps) << sWhat;
        EXPECT_NEAR(c->GetRemainingDistance(), 10.f, kEps) << sWhat;
        EXPECT_NEAR(a->GetRemainingDistance(), 30.f, kEps) << sWhat;
        EXPECT_EQ(d->GetPredecessors().size(), 2u) << sWhat;
        // nothing leads back into the first section: the lap is the first section
        EXPECT_NEAR(route->GetLapLength(), 10.f, kEps) << sWhat;
    }
}

TEST(Va2MultiPath, ALoopOfTwoSectionsMeasuresTheShortestLap)
{
    Route route("TwoLoop", true);
    Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 50, 0});
    Va2MultiPathSection* b = route.AddStraight("B", {0, 50, 0}, {30, 50, 0});
    route.Link(a, {"B"});
    route.Link(b, {"A"}); // leads back into the first section: closes the loop
    ASSERT_EQ(route.Start(), 0);
    EXPECT_EQ(a->GetPredecessors(), std::vector<Va2MultiPathSection*>{b});
    EXPECT_NEAR(b->GetStartDistance(), 50.f, kEps);
    // gap from B's end (30, 50) to A's start (0, 0)
    const float fGap = std::sqrt(30.f * 30.f + 50.f * 50.f);
    EXPECT_NEAR(b->GetRemainingDistance(), fGap, kEps);
    EXPECT_NEAR(a->GetRemainingDistance(), fGap + 30.f, kEps);
    EXPECT_NEAR(route->GetLapLength(), 80.f + fGap, kEps);
}

TEST(Va2MultiPath, ALoopWithTwoWaysBackTakesTheShorterLap)
{
    // A (50 m north), then B (30 m east) or C (10 m west), each closing back to A's start
    Route route("TwoWaysBack", true);
    Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 50, 0});
    Va2MultiPathSection* b = route.AddStraight("B", {0, 50, 0}, {30, 50, 0});
    Va2MultiPathSection* c = route.AddStraight("C", {0, 50, 0}, {-10, 50, 0});
    route.Link(a, {"B", "C"});
    route.Link(b, {"A"});
    route.Link(c, {"A"});
    ASSERT_EQ(route.Start(), 0);
    EXPECT_EQ(a->GetPredecessors(), (std::vector<Va2MultiPathSection*>{b, c}));
    const float fViaB = 50.f + 30.f + std::sqrt(30.f * 30.f + 50.f * 50.f);
    const float fViaC = 50.f + 10.f + std::sqrt(10.f * 10.f + 50.f * 50.f);
    ASSERT_LT(fViaC, fViaB);
    EXPECT_NEAR(route->GetLapLength(), fViaC, kEps);
    EXPECT_NEAR(a->GetRemainingDistance(), fViaC - 50.f, kEps);
}

TEST(Va2MultiPath, BadGraphsFailTheStartWithALog)
{
    {
        // a loop whose closing section also branches elsewhere
        Route route("ForkedClose", true);
        Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 10, 0});
        Va2MultiPathSection* b = route.AddStraight("B", {0, 10, 0}, {0, 20, 0});
        route.AddStraight("C", {0, 20, 0}, {0, 30, 0});
        route.Link(a, {"B"});
        route.Link(b, {"A", "C"});
        Core::LogCapture log;
        EXPECT_EQ(route.Start(), 0x10000);
        EXPECT_TRUE(log.Contains("ForkedCloseB", Core::LOG_ERROR));
        // what was built stays built
        EXPECT_EQ(route->GetSectionCount(), 2);
        EXPECT_NE(b->GetPath(), nullptr);
    }
    {
        // more sections than a route holds
        Route route("LongChain", false);
        std::vector<Va2MultiPathSection*> sections;
        std::vector<std::string> names;
        for (int i = 0; i < Va2MultiPath::kMaxSections + 2; ++i) {
            names.emplace_back("S");
            names.back() += std::to_string(i);
            const float y = 10.f * static_cast<float>(i);
            sections.push_back(route.AddStraight(names.back().c_str(), {0, y, 0}, {0, y + 10.f, 0}));
        }
        for (size_t i = 0; i + 1 < sections.size(); ++i)
            route.Link(sections[i], {names[i + 1].c_str()});
        Core::LogCapture log;
        EXPECT_EQ(route.Start(), 0x10000);
        EXPECT_TRUE(log.Contains("more than 64 sections", Core::LOG_ERROR));
        EXPECT_EQ(route->GetSectionCount(), Va2MultiPath::kMaxSections);
        EXPECT_EQ(route->GetSection(Va2MultiPath::kMaxSections), nullptr);
        EXPECT_EQ(sections.back()->GetPath(), nullptr);
    }
}

TEST(Va2MultiPath, LinksToActorsWithoutASectionAreSkipped)
{
    Route route("DeadLinks", false);
    Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 10, 0});
    Va2MultiPathSection* b = route.AddStraight("B", {0, 10, 0}, {0, 20, 0});
    QorTest::ActorScope plain("DeadLinksPlain");
    a->m_sectionsAfter.SetNames({StringId("DeadLinksNowhere"), StringId("DeadLinksPlain"), StringId("DeadLinksB")});
    ASSERT_EQ(route.Start(), 0);
    EXPECT_EQ(a->GetSuccessors(), std::vector<Va2MultiPathSection*>{b});
    EXPECT_EQ(route->GetSectionCount(), 2);
}

TEST(Va2MultiPath, WithoutAFirstSectionTheRouteStaysEmpty)
{
    Route route("NoFirst", true);
    ASSERT_EQ(route.Start(), 0);
    EXPECT_EQ(route->GetSectionCount(), 0);
    Va2PathProjection projection;
    projection.m_fDistanceAlong = 12.f;
    route->Project(projection, {1, 2, 3});
    EXPECT_EQ(projection.m_fDistanceAlong, 12.f) << "left untouched";
    EXPECT_EQ(projection.m_pSection, nullptr);
    EXPECT_EQ(route->GetDistanceToStart(projection), 0.f);
    route->SetStartDistance({0, 0, 0}); // nothing to measure against, nothing happens
}

TEST(Va2MultiPath, StopClearsEverySectionAndTheTable)
{
    Route route("Stopped", true);
    Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 50, 0});
    Va2MultiPathSection* b = route.AddStraight("B", {0, 50, 0}, {30, 50, 0});
    route.Link(a, {"B"});
    ASSERT_EQ(route.Start(), 0);
    ASSERT_EQ(route->GetSectionCount(), 2);
    EXPECT_EQ(route.Stop(), 0);
    EXPECT_EQ(route->GetSectionCount(), 0);
    EXPECT_EQ(route->GetSection(0), nullptr);
    for (Va2MultiPathSection* p : {a, b}) {
        EXPECT_EQ(p->GetPath(), nullptr);
        EXPECT_EQ(p->GetStartDistance(), -1.f);
        EXPECT_EQ(p->GetRemainingDistance(), -1.f);
        EXPECT_TRUE(p->GetSuccessors().empty());
        EXPECT_TRUE(p->GetPredecessors().empty());
    }
    // and starts again the same
    ASSERT_EQ(route.Start(), 0);
    EXPECT_EQ(a->GetSuccessors(), std::vector<Va2MultiPathSection*>{b});
    EXPECT_EQ(b->GetSuccessors(), std::vector<Va2MultiPathSection*>{a});
    EXPECT_NEAR(route->GetLapLength(), 80.f + std::sqrt(30.f * 30.f + 50.f * 50.f), kEps);
}

TEST(Va2MultiPath, SectionsOutsideTheRouteActorAreClearedToo)
{
    Route route("Outside", false);
    Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 10, 0});
    // B lies elsewhere in the level, not under the route actor
    QorTest::ActorScope elsewhere("OutsideB");
    Va2PathTest::MakePath(*elsewhere, {{{0, 10, 0}, std::nullopt}, {{0, 20, 0}, std::nullopt}});
    Va2MultiPathSection* b = QorTest::AddComponent<Va2MultiPathSection>(*elsewhere);
    QorTest::ActorScope beyond("OutsideC");
    Va2PathTest::MakePath(*beyond, {{{0, 20, 0}, std::nullopt}, {{0, 30, 0}, std::nullopt}});
    Va2MultiPathSection* c = QorTest::AddComponent<Va2MultiPathSection>(*beyond);
    route.Link(a, {"B"});
    b->m_sectionsAfter.SetNames({StringId("OutsideC")});
    ASSERT_EQ(route.Start(), 0);
    ASSERT_EQ(route->GetSectionCount(), 3);
    EXPECT_EQ(route.Stop(), 0);
    EXPECT_EQ(b->GetPath(), nullptr);
    EXPECT_EQ(c->GetPath(), nullptr);
    ASSERT_EQ(route.Start(), 0);
    EXPECT_EQ(b->GetSuccessors(), std::vector<Va2MultiPathSection*>{c}) << "not twice";
    EXPECT_EQ(c->GetPredecessors(), std::vector<Va2MultiPathSection*>{b});
}

TEST(Va2MultiPath, ProjectionChoosesTheNearestSection)
{
    Route route("Nearest", false);
    Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 10, 0});
    Va2MultiPathSection* b = route.AddStraight("B", {0, 10, 0}, {0, 30, 0});
    Va2MultiPathSection* c = route.AddStraight("C", {0, 30, 0}, {20, 30, 0});
    route.Link(a, {"B"});
    route.Link(b, {"C"});
    ASSERT_EQ(route.Start(), 0);
    struct Case {
        const char* pName;
        Vector3 position;
        Va2MultiPathSection* pSection;
        float fAlong;
        float fSquared;
    };
    const Case kCases[] = {
        {"beside A", {1, 3, 0}, a, 3.f, 1.f},
        {"beside B", {-2, 20, 0}, b, 10.f, 4.f},
        {"beside C", {12, 33, 0}, c, 12.f, 9.f},
        {"level with the A-B joint: the earlier section keeps it", {-1, 10, 0}, a, 10.f, 1.f},
    };
    for (const Case& k : kCases) {
        Va2PathProjection projection;
        route->Project(projection, k.position);
        EXPECT_TRUE(projection.IsValid()) << k.pName;
        EXPECT_EQ(projection.m_pSection, k.pSection) << k.pName;
        EXPECT_NEAR(projection.m_fDistanceAlong, k.fAlong, kEps) << k.pName;
        EXPECT_NEAR(projection.m_fSquaredDistance, k.fSquared, kEps) << k.pName;
    }
}

TEST(Va2MultiPath, DistanceToTheStartLineAroundALoop)
{
    Route route("StartLine", true);
    route.AddSection("A", Va2PathTest::StraightAlongY(0.f, 0.f, 10.f, 4)); // 30 m, lap 60 m
    ASSERT_EQ(route.Start(), 0);
    ASSERT_NEAR(route->GetLapLength(), 60.f, kEps);

    struct StartCase {
        const char* pName;
        Vector3 start;
        float fStartDistance;
    };
    const StartCase kStarts[] = {
        {"on the route", {2, 12, 0}, 12.f},
        // before the first section: counted back from the end of the lap
        {"5 m before the route", {0, -5, 0}, 55.f},
        {"3 m beside the route's start", {-3, 0, 0}, 57.f},
    };
    for (const StartCase& k : kStarts) {
        route->SetStartDistance(k.start);
        EXPECT_NEAR(route->GetStartDistance(), k.fStartDistance, kEps) << k.pName;
    }

    route->SetStartDistance({0, 10, 0});
    struct CarCase {
        const char* pName;
        Vector3 car;
        float fToStart;
    };
    const CarCase kCars[] = {
        {"about to reach the start line", {0, 9.5f, 0}, 0.5f},
        {"at the route's start", {0, 0, 0}, 10.f},
        {"just past the start line: almost a lap", {0, 10.5f, 0}, 59.5f},
        {"at the end of the section", {0, 30, 0}, 40.f},
    };
    for (const CarCase& k : kCars) {
        Va2PathProjection projection;
        route->Project(projection, k.car);
        EXPECT_NEAR(route->GetDistanceToStart(projection), k.fToStart, kEps) << k.pName;
    }
}

TEST(Va2MultiPath, OnARouteThatEndsTheDistanceLeftIsTheWayToItsEnd)
{
    // A (10 m north) then B (20 m north): the route ends 30 m from where it begins
    Route route("PointToPoint", false);
    Va2MultiPathSection* a = route.AddStraight("A", {0, 0, 0}, {0, 10, 0});
    Va2MultiPathSection* b = route.AddStraight("B", {0, 10, 0}, {0, 30, 0});
    route.Link(a, {"B"});
    ASSERT_EQ(route.Start(), 0);
    // the start line 2 m along: past it, a car's distance to the start line runs on to the
    // end of the route and adds those 2 m, the same for every car
    route->SetStartDistance({0, 2, 0});
    ASSERT_NEAR(route->GetStartDistance(), 2.f, kEps);
    struct Case {
        const char* pName;
        Vector3 car;
        float fToRouteEnd; // metres along the road to y = 30
    };
    const Case cases[] = {
        {"in the first section", {0, 5, 0}, 25.f},
        {"at the joint", {0, 10.5f, 0}, 19.5f},
        {"in the last section", {0, 25, 0}, 5.f},
        {"at the very end", {0, 30, 0}, 0.f},
    };
    for (const Case& c : cases) {
        Va2PathProjection projection;
        route->Project(projection, c.car);
        EXPECT_NEAR(route->GetDistanceToStart(projection), c.fToRouteEnd + 2.f, kEps) << c.pName;
    }
    EXPECT_EQ(b->GetRemainingDistance(), 0.f);
    EXPECT_NEAR(a->GetRemainingDistance(), 20.f, kEps);
}

namespace {

// A car on a valued route: its statistics, its vehicle and the vehicle's physics wrapper.
struct RespawnScene {
    QorTest::ActorScope car{"RespawnCar"};
    Va2VehicleRaceStats* pStats = nullptr;
    Va2Vehicle* pVehicle = nullptr;
    VA2VehicleSDK* pSdk = nullptr;

    RespawnScene()
    {
        pVehicle = QorTest::AddComponent<Va2Vehicle>(*car);
        pSdk = QorTest::AddComponent<VA2VehicleSDK>(*car);
        pStats = QorTest::AddComponent<Va2VehicleRaceStats>(*car);
        pVehicle->m_pVehicleSDK = pSdk;
        pStats->m_pVehicle = pVehicle;
        pSdk->m_groundContact.uMaterialMask = 0x400000; // on tarmac
        pVehicle->m_vRespawnPosition = {-9, -9, -9};
    }
};

} // namespace

TEST(Va2MultiPath, RespawnPointsFollowTheValuedRoute)
{
    // east along x; the second control point is marked as no place to respawn
    Route route("Respawn", false, true);
    route.AddSection("A", {{{0, 0, 0}, 1.f}, {{10, 0, 0}, -1.f}, {{20, 0, 0}, 2.f}, {{30, 0, 0}, 3.f}});
    ASSERT_EQ(route.Start(), 0);
    RespawnScene scene;

    scene.car.Get()->SetPos({5, 2, 1});
    route->UpdateRespawnPoint(*scene.pStats);
    EXPECT_TRUE(scene.pStats->m_projection.IsValid());
    EXPECT_NEAR(scene.pStats->m_projection.m_fDistanceAlong, 5.f, kEps);
    EXPECT_EQ(scene.pStats->m_projection.m_pSection, route->GetSection(0));
    EXPECT_NEAR(scene.pVehicle->m_vRespawnPosition.x, 5.f, kEps);
    EXPECT_NEAR(scene.pVehicle->m_vRespawnPosition.y, 0.f, kEps);
    // the car's forward axis (local -Y) along the route, its up axis world up
    const Math::Quaternion q = scene.pVehicle->m_qRespawnOrientation;
    const Vector3 forward = q.Rotate({0, -1, 0});
    const Vector3 up = q.Rotate({0, 0, 1});
    EXPECT_NEAR(forward.x, 1.f, kEps);
    EXPECT_NEAR(forward.y, 0.f, kEps);
    EXPECT_NEAR(up.z, 1.f, kEps);

    // in the segment after the marked point: the respawn point stays where it was
    scene.car.Get()->SetPos({15, -1, 0});
    route->UpdateRespawnPoint(*scene.pStats);
    EXPECT_NEAR(scene.pStats->m_projection.m_fDistanceAlong, 15.f, kEps) << "still projected";
    EXPECT_NEAR(scene.pVehicle->m_vRespawnPosition.x, 5.f, kEps);

    // further on it moves again
    scene.car.Get()->SetPos({25, 1, 0});
    route->UpdateRespawnPoint(*scene.pStats);
    EXPECT_NEAR(scene.pVehicle->m_vRespawnPosition.x, 25.f, kEps);

    // in the air (no ground contact) it is left alone
    scene.pSdk->m_groundContact.uMaterialMask = 0;
    scene.car.Get()->SetPos({28, 0, 3});
    route->UpdateRespawnPoint(*scene.pStats);
    EXPECT_NEAR(scene.pStats->m_projection.m_fDistanceAlong, 28.f, kEps);
    EXPECT_NEAR(scene.pVehicle->m_vRespawnPosition.x, 25.f, kEps);
}

TEST(Va2MultiPath, ARouteWithoutValuesNeverMovesRespawnPoints)
{
    Route route("NoValues", false, false);
    route.AddSection("A", {{{0, 0, 0}, 1.f}, {{10, 0, 0}, 1.f}});
    ASSERT_EQ(route.Start(), 0);
    RespawnScene scene;
    scene.car.Get()->SetPos({5, 2, 0});
    route->UpdateRespawnPoint(*scene.pStats);
    EXPECT_NEAR(scene.pStats->m_projection.m_fDistanceAlong, 5.f, kEps) << "the car is still projected";
    EXPECT_EQ(scene.pVehicle->m_vRespawnPosition, Vector3(-9, -9, -9));

    // nor does a valued route once its values are switched off
    Route valued("ValuesOff", false, true);
    valued.AddSection("A", {{{0, 0, 0}, 1.f}, {{10, 0, 0}, 1.f}});
    ASSERT_EQ(valued.Start(), 0);
    valued->m_bValuePath = false;
    valued->UpdateRespawnPoint(*scene.pStats);
    EXPECT_EQ(scene.pStats->m_projection.m_pSection, valued->GetSection(0));
    EXPECT_EQ(scene.pVehicle->m_vRespawnPosition, Vector3(-9, -9, -9));
}

TEST(Va2MultiPath, ManageDropsTheDrawRequest)
{
    Route route("DrawRequest", true);
    route->m_bDebugDraw = true;
    EXPECT_EQ(route->Manage(QorTest::EditModeScope::Context()), 0);
    EXPECT_FALSE(route->m_bDebugDraw);
    GameServices::CreationDesc desc;
    EXPECT_EQ(route->PostObjectInit(desc), 0);
    EXPECT_TRUE(route->IsCallbackRegistered(GameServices::CALLBACK_MANAGE));
}

namespace {

// A winding valued road of three sections: long sweepers, a hairpin whose two legs run 14 m
// apart, and a few control points marked as no place to respawn.
std::vector<ControlPoint> WindingRoad(int iFirst, int iCount, float fStep)
{
    std::vector<ControlPoint> points;
    for (int i = iFirst; i < iFirst + iCount; ++i) {
        const float s = fStep * static_cast<float>(i);
        Vector3 p;
        if (s < 300.f) { // sweepers north
            p = {25.f * std::sin(s * 0.021f), s, 0.05f * s};
        } else if (s < 344.f) { // the hairpin: half a circle of 7 m radius
            const float a = (s - 300.f) / 44.f * 3.14159265f;
            p = {25.f * std::sin(300.f * 0.021f) + 7.f - 7.f * std::cos(a), 300.f + 7.f * std::sin(a), 15.f};
        } else { // back south, beside the way up
            p = {25.f * std::sin(300.f * 0.021f) + 14.f + 6.f * std::sin((s - 344.f) * 0.05f), 300.f - (s - 344.f),
                 15.f - 0.02f * (s - 344.f)};
        }
        points.push_back({p, i % 7 == 3 ? -1.f : 1.f + static_cast<float>(i % 5)});
    }
    return points;
}

// Where the car is at each frame: along the road at rally speed with a weave, off it into a
// field, reversing, standing, flying, dropped back at the start, across the hairpin's gap.
std::vector<Vector3> CarTrack(const Va2FastPath& road)
{
    std::vector<Vector3> track;
    Va2PathProjection cursor;
    cursor.m_fDistanceAlong = 0.f;
    const auto along = [&](float fStep, float fSide, float fUp) {
        const Vector3 p = road.MoveOnPath(cursor, fStep);
        Va2PathProjection here;
        road.Project(p, here);
        const Vector3 side = Vector3(0.f, 0.f, 1.f).Cross(here.m_vDirection);
        track.push_back(p + side * fSide + Vector3(0.f, 0.f, fUp));
    };
    int iFrame = 0;
    for (; cursor.m_fDistanceAlong < 180.f; ++iFrame) // 30 m/s, weaving 3 m either side
        along(0.5f, 3.f * std::sin(static_cast<float>(iFrame) * 0.07f), 0.5f);
    for (int i = 0; i < 120; ++i, ++iFrame) // off into a field, 40 m out
        along(0.2f, 3.f + 0.33f * static_cast<float>(i), 0.5f);
    for (int i = 0; i < 120; ++i, ++iFrame) // back onto the road
        along(0.1f, 43.f - 0.35f * static_cast<float>(i), 0.5f);
    for (int i = 0; i < 150; ++i) // reversing
        along(-0.15f, 1.f, 0.5f);
    for (int i = 0; i < 20; ++i) // standing still
        track.push_back(track.back());
    for (int i = 0; i < 90; ++i, ++iFrame) // a jump
        along(0.6f, 0.f, 0.5f + 0.1f * static_cast<float>(std::min(i, 90 - i)));
    for (; cursor.m_fDistanceAlong < 420.f; ++iFrame) // on through the hairpin
        along(0.4f, 2.f * std::sin(static_cast<float>(iFrame) * 0.05f), 0.5f);
    track.push_back({0.f, -5.f, 0.5f}); // put back at the start
    cursor.m_fDistanceAlong = 0.f;
    for (int i = 0; i < 40; ++i)
        along(0.5f, 0.f, 0.5f);
    // sideways across the hairpin's gap, from one leg to the other and back
    for (int i = 0; i <= 60; ++i)
        track.push_back({25.f * std::sin(300.f * 0.021f) - 3.f + 0.33f * static_cast<float>(i), 280.f, 14.f});
    for (int i = 60; i >= 0; --i)
        track.push_back({25.f * std::sin(300.f * 0.021f) - 3.f + 0.33f * static_cast<float>(i), 285.f, 14.f});
    return track;
}

} // namespace

TEST(Va2MultiPath, TheCarsRecordFollowsTheWholeSearchFrameByFrame)
{
    // The car's route record and respawn point each frame, found from where it was last frame,
    // are those of a search of the whole route from scratch (a second car whose tracker forgets
    // every frame), bit for bit, and the record is the route's own projection without a tracker;
    // on a route of one section (as a stage is) and on one of three.
    // the car's track is laid along one path through all the points
    QorTest::ActorScope whole("WindingWhole");
    Va2PathTest::MakePath(*whole, WindingRoad(0, 73, 8.f));
    const Va2FastPath wholeRoad(*whole);
    const std::vector<Vector3> track = CarTrack(wholeRoad);
    ASSERT_GT(track.size(), 1400u);

    for (const bool bSplit : {false, true}) {
        Route route(bSplit ? "Winding3" : "Winding1", false, true);
        if (bSplit) {
            Va2MultiPathSection* a = route.AddSection("A", WindingRoad(0, 25, 8.f));
            Va2MultiPathSection* b = route.AddSection("B", WindingRoad(24, 25, 8.f));
            route.AddSection("C", WindingRoad(48, 25, 8.f));
            route.Link(a, {"B"});
            route.Link(b, {"C"});
        } else {
            route.AddSection("A", WindingRoad(0, 73, 8.f));
        }
        ASSERT_EQ(route.Start(), 0);
        ASSERT_EQ(route->GetSectionCount(), bSplit ? 3 : 1);
        const char* pWhat = bSplit ? "three sections" : "one section";

        RespawnScene kept;
        RespawnScene fresh;
        const auto same = [](const Va2PathProjection& x, const Va2PathProjection& y) {
            return x.m_vNearestPoint == y.m_vNearestPoint && x.m_vDirection == y.m_vDirection &&
                   x.m_fDistanceAlong == y.m_fDistanceAlong && x.m_fSquaredDistance == y.m_fSquaredDistance &&
                   x.m_iSegment == y.m_iSegment && x.m_fT == y.m_fT && x.m_bValid == y.m_bValid &&
                   x.m_pSection == y.m_pSection;
        };
        int iMoved = 0;
        for (size_t f = 0; f < track.size(); ++f) {
            // now and then in the air: the respawn point waits for the ground
            const uint32_t uGround = f % 97 < 9 ? 0u : 0x400000u;
            kept.pSdk->m_groundContact.uMaterialMask = uGround;
            fresh.pSdk->m_groundContact.uMaterialMask = uGround;
            kept.car.Get()->SetPos(track[f]);
            fresh.car.Get()->SetPos(track[f]);
            fresh.pVehicle->GetLineTracker().Clear();
            const Vector3 before = kept.pVehicle->m_vRespawnPosition;
            route->UpdateRespawnPoint(*kept.pStats);
            route->UpdateRespawnPoint(*fresh.pStats);
            // the nearest section's own projection on a fresh record, the earlier section
            // keeping a tie: the route's answer as its section-by-section loop gives it
            Va2PathProjection reference;
            for (int i = 0; i < route->GetSectionCount(); ++i) {
                Va2PathProjection candidate;
                route->GetSection(i)->GetPath()->Project(track[f], candidate);
                if (i == 0 || candidate.m_fSquaredDistance < reference.m_fSquaredDistance) {
                    reference = candidate;
                    reference.m_pSection = route->GetSection(i);
                }
            }
            Va2PathProjection plain;
            route->Project(plain, track[f]);
            ASSERT_TRUE(same(kept.pStats->m_projection, fresh.pStats->m_projection)) << pWhat << ", frame " << f;
            ASSERT_TRUE(same(kept.pStats->m_projection, reference)) << pWhat << ", frame " << f;
            ASSERT_TRUE(same(plain, reference)) << pWhat << ", frame " << f;
            ASSERT_EQ(kept.pVehicle->m_vRespawnPosition, fresh.pVehicle->m_vRespawnPosition) << pWhat << ", frame " << f;
            const Math::Quaternion qk = kept.pVehicle->m_qRespawnOrientation;
            const Math::Quaternion qf = fresh.pVehicle->m_qRespawnOrientation;
            ASSERT_TRUE(qk.x == qf.x && qk.y == qf.y && qk.z == qf.z && qk.w == qf.w) << pWhat << ", frame " << f;
            iMoved += kept.pVehicle->m_vRespawnPosition == before ? 0 : 1;
        }
        // the drive went through every kind of place
        EXPECT_GT(iMoved, 1000) << pWhat << ": " << iMoved;
    }
}
