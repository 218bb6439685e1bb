// Tunnels of a stage: the portal pairs become sections of the stage's racing line, and the
// car the cameras follow is inside one (its index) or outside all (-1), with entered / left
// on the frames it goes in and out; the stage route lookup skips actors kept out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/camera/QorCameraModeMgr.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/world/QorTunnel.h"
#include "platform/math/CatmullSpline.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace Brenmor;
using namespace QorTest;

namespace {

// A straight 300 m racing line along +Y (control points every 50 m) as a one-section route.
class StageRoute {
public:
    explicit StageRoute(const char* pName = "TunnelRoute")
        : m_sSection(std::string(pName) + "Section"), m_route(pName), m_section(m_sSection.c_str(), m_route.Get())
    {
        m_pRoute = AddComponent<Va2MultiPath>(*m_route);
        m_pRoute->m_bLoop = false;
        Va2PathTest::MakePath(*m_section, Va2PathTest::StraightAlongY(0.f, 0.f, 50.f, 7));
        AddComponent<Va2MultiPathSection>(*m_section);
        m_pRoute->m_firstSection.SetEntityName(StringId(m_sSection.c_str()));
    }
    ~StageRoute() { m_pRoute->Stop(EditModeScope::Context()); }

    int Start() { return m_pRoute->Start(EditModeScope::Context()); }
    const GameServices::CatmullSpline* Line() const
    {
        const Va2MultiPathSection* p = m_pRoute->GetSection(0);
        return p && p->GetPath() ? p->GetPath()->GetSpline() : nullptr;
    }

    EditModeScope m_context;
    std::string m_sSection;
    ActorScope m_route;
    ActorScope m_section;
    Va2MultiPath* m_pRoute = nullptr;
};

// A portal actor on the line at y metres.
struct Portal {
    Portal(const char* pName, float fY) : actor(pName)
    {
        actor.Get()->SetPos({1.f, fY, 0.f}); // a metre off the line: projected back onto it
        AddComponent<QorTunnelPortal>(*actor);
    }
    ActorScope actor;
};

std::vector<StringId> Names(std::initializer_list<const char*> names)
{
    std::vector<StringId> out;
    for (const char* p : names)
        out.emplace_back(p);
    return out;
}

} // namespace

// Two tunnels, the second one entered from its end portal: both become sections between
// the portals' distances along the line.
TEST(QorTunnel, StartMakesOneSectionPerPortalPairOnTheRacingLine)
{
    StageRoute route;
    ASSERT_EQ(route.Start(), 0);
    Portal a("PortalA", 60.f), b("PortalB", 90.f), c("PortalC", 200.f), d("PortalD", 150.f);
    ActorScope tunnelActor("Tunnels");
    auto* pTunnel = AddComponent<QorTunnel>(*tunnelActor);
    pTunnel->m_portalStart.SetNames(Names({"PortalA", "PortalC"}));
    pTunnel->m_portalEnd.SetNames(Names({"PortalB", "PortalD"}));
    pTunnel->m_iCurrentTunnel = 1;
    pTunnel->m_bEntered = true;
    ASSERT_EQ(pTunnel->Start(EditModeScope::Context()), 0);
    EXPECT_EQ(pTunnel->m_iCurrentTunnel, -1);
    EXPECT_FALSE(pTunnel->m_bEntered);
    ASSERT_EQ(pTunnel->m_sections.size(), 2u);
    const float afExpected[2][2] = {{60.f, 90.f}, {200.f, 150.f}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pTunnel->m_sections[i].iTunnel, i);
        EXPECT_NEAR(pTunnel->m_sections[i].fStartDistance, afExpected[i][0], 0.05f) << i;
        EXPECT_NEAR(pTunnel->m_sections[i].fEndDistance, afExpected[i][1], 0.05f) << i;
    }
    EXPECT_EQ(pTunnel->Stop(EditModeScope::Context()), 0);
    EXPECT_TRUE(pTunnel->m_sections.empty());
}

// Level data that cannot make a tunnel: unequal lists give none, a portal naming no actor
// leaves out its own tunnel only, a stage without route gives none; a route without built
// path is a failure.
TEST(QorTunnel, BadPortalListsAndMissingRoutesGiveNoTunnel)
{
    Portal a("PortalA", 60.f), b("PortalB", 90.f);
    ActorScope tunnelActor("Tunnels");
    auto* pTunnel = AddComponent<QorTunnel>(*tunnelActor);
    pTunnel->m_portalStart.SetNames(Names({"PortalA"}));
    pTunnel->m_portalEnd.SetNames(Names({"PortalB"}));
    {
        EditModeScope context;
        EXPECT_EQ(pTunnel->Start(EditModeScope::Context()), 0) << "no route on the stage";
        EXPECT_TRUE(pTunnel->m_sections.empty());
    }
    {
        EditModeScope context;
        ActorScope broken("BrokenRoute");
        AddComponent<Va2MultiPath>(*broken)->m_firstSection.SetEntityName(StringId("NoSuchSection"));
        EXPECT_EQ(pTunnel->Start(EditModeScope::Context()), QorTunnel::kStatusFailed) << "a route without path";
        EXPECT_TRUE(pTunnel->m_sections.empty());
    }
    StageRoute route;
    EXPECT_EQ(pTunnel->Start(EditModeScope::Context()), 0) << "route not started yet: waited for";
    EXPECT_TRUE(pTunnel->m_sections.empty());
    ASSERT_EQ(route.Start(), 0);

    pTunnel->m_portalStart.SetNames(Names({"PortalA", "PortalB"}));
    EXPECT_EQ(pTunnel->Start(EditModeScope::Context()), 0);
    EXPECT_TRUE(pTunnel->m_sections.empty()) << "two starts for one end";

    pTunnel->m_portalEnd.SetNames(Names({"NoSuchPortal", "PortalA"}));
    EXPECT_EQ(pTunnel->Start(EditModeScope::Context()), 0);
    ASSERT_EQ(pTunnel->m_sections.size(), 1u);
    EXPECT_EQ(pTunnel->m_sections[0].iTunnel, 1);
}

// A level may list the tunnel before its route: the route lays its path at its own start,
// after the tunnel's, and the tunnels are there from the first frame on, as in the other order.
TEST(QorTunnel, ARouteStartedAfterTheTunnelGivesTheSameSections)
{
    EditModeScope context;
    Portal a("PortalA", 60.f), b("PortalB", 90.f);
    for (bool bRouteFirst : {true, false}) {
        ActorScope tunnelActor("Tunnels");
        auto* pTunnel = AddComponent<QorTunnel>(*tunnelActor);
        pTunnel->m_portalStart.SetNames(Names({"PortalA"}));
        pTunnel->m_portalEnd.SetNames(Names({"PortalB"}));
        StageRoute route;
        if (bRouteFirst) {
            ASSERT_EQ(route.Start(), 0);
        }
        ASSERT_EQ(pTunnel->Start(EditModeScope::Context()), 0) << bRouteFirst;
        if (!bRouteFirst) {
            ASSERT_EQ(route.Start(), 0);
        }
        EXPECT_EQ(pTunnel->Manage(EditModeScope::Context()), 0);
        ASSERT_EQ(pTunnel->m_sections.size(), 1u) << bRouteFirst;
        EXPECT_NEAR(pTunnel->m_sections[0].fStartDistance, 60.f, 0.05f) << bRouteFirst;
        EXPECT_NEAR(pTunnel->m_sections[0].fEndDistance, 90.f, 0.05f) << bRouteFirst;
        pTunnel->Stop(EditModeScope::Context());
    }
}

// A car driven down the line through two touching tunnels, the second one laid out from its
// end: the index of the tunnel it is in or -1, entered and left on their frames only.
TEST(QorTunnel, TheCarsDistanceGivesTheTunnelItIsInOrMinusOne)
{
    EditModeScope context;
    ActorScope tunnelActor("Tunnels");
    auto* pTunnel = AddComponent<QorTunnel>(*tunnelActor);
    pTunnel->m_sections = {{0, 100.f, 150.f}, {1, 200.f, 150.f}};
    struct Case {
        float fDistance;
        int iTunnel;
        bool bEntered;
        bool bLeft;
    };
    const Case cases[] = {
        {50.f, -1, false, false},  {99.9f, -1, false, false}, {100.f, 0, true, false},  {120.f, 0, false, false},
        {150.f, 0, false, false},  // the shared portal belongs to the first tunnel
        {150.5f, -1, false, true}, // out of tunnel 0 straight into tunnel 1: left first ...
        {151.f, 1, true, false},   // ... entered on the next frame
        {200.f, 1, false, false},  {200.5f, -1, false, true}, {260.f, -1, false, false},
        {180.f, 1, true, false},   // reversing back in
    };
    for (const Case& c : cases) {
        pTunnel->UpdateCarDistance(c.fDistance);
        EXPECT_EQ(pTunnel->m_iCurrentTunnel, c.iTunnel) << c.fDistance;
        EXPECT_EQ(pTunnel->m_bEntered, c.bEntered) << c.fDistance;
        EXPECT_EQ(pTunnel->m_bLeft, c.bLeft) << c.fDistance;
        EXPECT_EQ(pTunnel->m_fCarDistance, c.fDistance);
    }
}

// Each frame of a race the tunnel follows the cameras' car along its racing line and hands
// the car's sound the tunnel; with no race it does nothing.
TEST(QorTunnel, ManageFollowsTheCamerasCarDuringARace)
{
    StageRoute route;
    ASSERT_EQ(route.Start(), 0);
    Portal a("PortalA", 60.f), b("PortalB", 90.f);
    ActorScope carActor("TunnelCar");
    auto* pCar = AddComponent<QorVehicle>(*carActor);
    auto* pSnd = AddComponent<QorVehicleSnd>(*carActor);
    pCar->m_pRacingLine = route.Line();
    ActorScope camerasActor("Cameras");
    auto* pCameras = AddComponent<QorCameraModeMgr>(*camerasActor);
    pCameras->SetTarget(pCar);

    ActorScope tunnelActor("Tunnels");
    auto* pTunnel = AddComponent<QorTunnel>(*tunnelActor);
    pTunnel->m_portalStart.SetNames(Names({"PortalA"}));
    pTunnel->m_portalEnd.SetNames(Names({"PortalB"}));
    ASSERT_EQ(pTunnel->Start(EditModeScope::Context()), 0);
    EXPECT_EQ(pSnd->m_pTunnel, pTunnel);
    pSnd->m_pTunnel = nullptr;

    carActor.Get()->SetPos({0.f, 70.f, 0.f});
    pTunnel->Manage(EditModeScope::Context());
    EXPECT_EQ(pTunnel->m_iCurrentTunnel, -1) << "no race: nothing moves";
    EXPECT_EQ(pSnd->m_pTunnel, nullptr);

    QorRaceManager manager;
    QorRaceManager::s_pSingletonInstance = &manager;
    ActorScope raceActor("Race");
    manager.SetCurrentRace(AddComponent<QorRace>(*raceActor));
    const struct {
        float fY;
        int iTunnel;
    } cases[] = {{40.f, -1}, {70.f, 0}, {95.f, -1}};
    for (const auto& c : cases) {
        carActor.Get()->SetPos({-2.f, c.fY, 0.f});
        EXPECT_EQ(pTunnel->Manage(EditModeScope::Context()), 0);
        EXPECT_EQ(pTunnel->m_iCurrentTunnel, c.iTunnel) << c.fY;
        EXPECT_NEAR(pTunnel->m_fCarDistance, c.fY, 0.05f);
    }
    EXPECT_EQ(pSnd->m_pTunnel, pTunnel);

    // a car without racing line keeps the last state, and no frame flag stays up
    pTunnel->m_bLeft = true;
    pTunnel->m_bEntered = true;
    pCar->m_pRacingLine = nullptr;
    carActor.Get()->SetPos({0.f, 70.f, 0.f});
    pTunnel->Manage(EditModeScope::Context());
    EXPECT_EQ(pTunnel->m_iCurrentTunnel, -1);
    EXPECT_FALSE(pTunnel->m_bLeft);
    EXPECT_FALSE(pTunnel->m_bEntered);

    manager.SetCurrentRace(nullptr);
    QorRaceManager::s_pSingletonInstance = nullptr;
}

// The sound of a car must not keep a tunnel that went.
TEST(QorTunnel, ATunnelThatGoesIsForgottenByTheCarsSound)
{
    EditModeScope context;
    ActorScope carActor("TunnelCar");
    auto* pSnd = AddComponent<QorVehicleSnd>(*carActor);
    {
        ActorScope tunnelActor("Tunnels");
        pSnd->m_pTunnel = AddComponent<QorTunnel>(*tunnelActor);
    }
    EXPECT_EQ(pSnd->m_pTunnel, nullptr);
}

// The stage's route is the first one made, skipping actors marked 0x10 or 0x20.
TEST(QorTunnel, TheStageRouteIsTheFirstNotKeptOutOfTheStage)
{
    StageRoute first("FirstRoute");
    StageRoute second("SecondRoute");
    EXPECT_EQ(FindFirstVa2MultiPath(), first.m_pRoute);
    for (uint32_t uFlag : {0x10u, 0x20u}) {
        first.m_route.Get()->SetFlags(uFlag);
        EXPECT_EQ(FindFirstVa2MultiPath(), second.m_pRoute) << uFlag;
    }
    first.m_route.Get()->SetFlags(0x2 | 0x4);
    EXPECT_EQ(FindFirstVa2MultiPath(), first.m_pRoute);
}
