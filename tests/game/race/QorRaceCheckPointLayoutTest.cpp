// The race's "Generate Checkpoints" editor action: on a race that holds only its start and end
// lines, it numbers them and lays "NbCheckPoints" checkpoint gates out evenly between them on
// the racing line, each turned to the road like the lines; any other race is left as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/app/QorComponentRegistration.h"
#include "game/race/QorRace.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"

using namespace Brenmor;
using QorTest::ActorScope;
using QorTest::AddComponent;

namespace {

// The engine's factory with the game's components and the archetypes of the data folder.
struct FactoryScope {
    FactoryScope()
    {
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        GameServices::ObjectFactory::ResetInstance();
        GameServices::ObjectFactory::GetInstance()->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
        GameServices::RegisterPhysicsComponents(GameServices::ObjectFactory::GetInstance());
        QorRegisterComponents(GameServices::ObjectFactory::GetInstance());
    }
    ~FactoryScope()
    {
        GameServices::ObjectFactory::ResetInstance();
        Core::FileSystemController::ResetInstance();
    }
};

class QorRaceCheckPointLayoutTest : public ::testing::Test {
protected:
    QorRaceCheckPointLayoutTest()
        : m_route("Route"), m_section("RouteSection", m_route.Get()), m_pathActor("RacePath"), m_raceActor("Race"),
          m_start("StartLine", m_raceActor.Get()), m_end("FinishLine", m_raceActor.Get())
    {
        // a straight 300 m racing line along +Y
        m_pRoute = AddComponent<Va2MultiPath>(*m_route);
        m_pRoute->m_bLoop = false;
        Va2PathTest::MakePath(*m_section, Va2PathTest::StraightAlongY(0.f, 0.f, 50.f, 7));
        AddComponent<Va2MultiPathSection>(*m_section);
        m_pRoute->m_firstSection.SetEntityName(StringId("RouteSection"));
        EXPECT_EQ(m_pRoute->Start(QorTest::EditModeScope::Context()), 0);

        m_pPath = AddComponent<Va2RacePath>(*m_pathActor);
        m_pPath->m_paths.SetEntityName(StringId("Route"));
        m_pPath->m_checkPoints.SetNames({StringId("StartLine"), StringId("FinishLine")});
        m_pRace = AddComponent<QorRace>(*m_raceActor);
        m_pRace->m_path.SetEntityName(StringId("RacePath"));
        m_pRace->m_iNbCheckPoints = 3;
        m_pStart = AddLine(m_start, Va2PortalType::StartLine, 20.f);
        m_pEnd = AddLine(m_end, Va2PortalType::EndLine, 280.f);
    }
    ~QorRaceCheckPointLayoutTest() override { m_pRoute->Stop(QorTest::EditModeScope::Context()); }

    static Va2PortalAction* AddLine(ActorScope& actor, int iType, float fY)
    {
        actor.Get()->SetPos({2.f, fY, 0.f}); // beside the line: projected back onto it
        auto* pPortal = AddComponent<Va2PortalAction>(*actor);
        pPortal->m_type = Va2PortalType::FromIndex(iType);
        pPortal->m_iID = 7;
        return pPortal;
    }
    std::vector<std::string> ListedNames() const
    {
        std::vector<std::string> names;
        for (const StringId& name : m_pPath->m_checkPoints.GetNames())
            names.emplace_back(name.c_str());
        return names;
    }

    FactoryScope m_factory;
    QorTest::EditModeScope m_scope;
    ActorScope m_route, m_section, m_pathActor, m_raceActor, m_start, m_end;
    Va2MultiPath* m_pRoute = nullptr;
    Va2RacePath* m_pPath = nullptr;
    QorRace* m_pRace = nullptr;
    Va2PortalAction* m_pStart = nullptr;
    Va2PortalAction* m_pEnd = nullptr;
};

} // namespace

TEST_F(QorRaceCheckPointLayoutTest, ThreeGatesEvenlyBetweenTheLinesFacingBackDownTheRoad)
{
    m_pRace->RebuildCheckPoints();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"StartLine", "CP_0", "CP_1", "CP_2", "FinishLine"}));
    EXPECT_EQ(m_pStart->GetPortalId(), -1);
    EXPECT_EQ(m_pEnd->GetPortalId(), 3);
    ASSERT_EQ(m_raceActor.Get()->GetChildren().size(), 5u);
    // 20 m + 260 m x (j + 1) / 4
    const float afY[3] = {85.f, 150.f, 215.f};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const std::string sName = "CP_" + std::to_string(j);
        const Va2PortalAction* pPortal = m_pPath->GetCheckPoint(static_cast<size_t>(j) + 1);
        ASSERT_NE(pPortal, nullptr);
        const GameServices::Actor* pGate = pPortal->GetOwner();
        EXPECT_EQ(pGate->GetName(), StringId(sName.c_str()));
        EXPECT_EQ(pGate->GetParent(), m_raceActor.Get());
        EXPECT_EQ(pPortal->GetPortalId(), j);
        EXPECT_EQ(pPortal->GetPortalType(), Va2PortalType::CheckPoint);
        EXPECT_EQ(pPortal->ResolveRace(), m_pRace);
        EXPECT_NE(GameServices::GetComponent<GameServices::RigidBody>(pGate), nullptr) << "the gate's trigger box";
        const Math::Matrix34 world = pGate->GetWorldTransform();
        EXPECT_NEAR(world.translation.x, 0.f, 1e-3f);
        EXPECT_NEAR(world.translation.y, afY[j], 0.05f);
        EXPECT_NEAR(world.translation.z, 0.f, 1e-3f);
        // across the road (-x), back down it (-y), up; the gate's own sizes stay (8, 1, 3)
        EXPECT_NEAR(world.xAxis.x, -8.f, 1e-3f);
        EXPECT_NEAR(world.xAxis.y, 0.f, 1e-3f);
        EXPECT_NEAR(world.yAxis.x, 0.f, 1e-3f);
        EXPECT_NEAR(world.yAxis.y, -1.f, 1e-3f);
        EXPECT_NEAR(world.zAxis.z, 3.f, 1e-3f);
    }
    // the race path now has checkpoints: the action does nothing more
    m_pRace->RebuildCheckPoints();
    EXPECT_EQ(m_raceActor.Get()->GetChildren().size(), 5u);
    EXPECT_EQ(ListedNames().size(), 5u);
}

TEST_F(QorRaceCheckPointLayoutTest, NoCheckpointWantedNumbersTheLinesOnly)
{
    m_pRace->m_iNbCheckPoints = 0;
    m_pRace->RebuildCheckPoints();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"StartLine", "FinishLine"}));
    EXPECT_EQ(m_pStart->GetPortalId(), -1);
    EXPECT_EQ(m_pEnd->GetPortalId(), 0);
    EXPECT_EQ(m_raceActor.Get()->GetChildren().size(), 2u);
}

// A race whose list or children hold more than the two lines, or whose route has no racing
// line, is left as it is.
TEST_F(QorRaceCheckPointLayoutTest, OnlyARaceOfJustItsTwoLinesIsLaidOut)
{
    {
        ActorScope extra("Marker", m_raceActor.Get());
        m_pRace->RebuildCheckPoints();
        EXPECT_EQ(m_raceActor.Get()->GetChildren().size(), 3u);
    }
    m_pPath->m_checkPoints.SetNames({StringId("StartLine"), StringId("FinishLine"), StringId("FinishLine")});
    m_pRace->RebuildCheckPoints();
    EXPECT_EQ(m_raceActor.Get()->GetChildren().size(), 2u);
    m_pPath->m_checkPoints.SetNames({StringId("StartLine"), StringId("FinishLine")});
    m_pPath->m_paths.SetEntityName(StringId("NoRoute"));
    m_pRace->RebuildCheckPoints();
    EXPECT_EQ(m_raceActor.Get()->GetChildren().size(), 2u);
    EXPECT_EQ(ListedNames().size(), 2u);
    EXPECT_EQ(m_pStart->GetPortalId(), 7) << "nothing is numbered either";
    EXPECT_EQ(m_pEnd->GetPortalId(), 7);
}
