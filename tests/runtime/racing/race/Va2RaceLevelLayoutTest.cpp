// A race read from a level file: the race finds its path, numbers the portals in the
// path's order, stands its own grid only and orders the grid's start positions; the start
// line's gate takes its size from the actor's axes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

// Walks the list of living actors and returns the first one with this name, or null when there is
// none.
GameServices::Actor* Find(const char* pName)
{
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        if (pActor->GetName() == StringId(pName))
            return pActor;
    return nullptr;
}

class Va2RaceLevelLayoutTest : public ::testing::Test {
protected:
    // The component types are registered on a fresh factory before the actors are created from
    // their descriptions, because the factory builds the components. A fatal failure here makes
    // the test framework skip the test body.
    void SetUp() override
    {
        GameServices::ObjectFactory::ResetInstance();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterComponent<Va2Race>(pFactory);
        GameServices::RegisterComponent<Va2RacePath>(pFactory);
        GameServices::RegisterComponent<Va2PortalAction>(pFactory);
        GameServices::RegisterComponent<Va2PortalTrigger>(pFactory);
        GameServices::RegisterComponent<Va2StartRace>(pFactory);
        GameServices::RegisterComponent<Va2StartPos>(pFactory);

        std::ifstream in(std::string(QOR_SOURCE_DIR) + "/tests/fixtures/race/layout/race_layout.plm");
        ASSERT_TRUE(in) << "fixture missing";
        std::stringstream text;
        text << in.rdbuf();
        std::vector<GameServices::ActorDesc> level;
        ASSERT_EQ(Game::LevelFile::ParseLevelText(text.str(), "race_layout.plm", level), 0);
        // The assertion names the actor that could not be created and ends the set-up there.
        for (const GameServices::ActorDesc& desc : level)
            ASSERT_NE(pFactory->CreateActorFromDesc(desc, nullptr), nullptr) << desc.name.c_str();
    }
    void TearDown() override { GameServices::ObjectFactory::ResetInstance(); }

    QorTest::EditModeScope m_scope;
};

} // namespace

TEST_F(Va2RaceLevelLayoutTest, TheRaceReadsItsLayoutFromTheLevel)
{
    Va2Race* pRace = GameServices::GetComponent<Va2Race>(Find("Race"));
    ASSERT_NE(pRace, nullptr);
    // This 9 is only what the level file states. Start replaces it with the number counted from
    // the path, as the next check shows.
    EXPECT_EQ(pRace->GetNbCheckPoints(), 9) << "the level's count until the race starts";
    ASSERT_EQ(pRace->Start(Context()), 0);

    EXPECT_EQ(pRace->GetNbCheckPoints(), 3) << "two checkpoints and the finish after the start line";
    struct Portal {
        const char* pName;
        int iId;
        bool bSwitchedOff;
    };
    // The path's portals count up from -1 at the start line, so Finish gets 2. OtherRaceSplit is
    // not on the path: it keeps its 5 and is switched off.
    const Portal portals[] = {
        {"StartLine", -1, false}, {"Split1", 0, false}, {"Split2", 1, false},
        {"Finish", 2, false},     {"OtherRaceSplit", 5, true},
    };
    for (const Portal& p : portals) {
        const GameServices::Actor* pActor = Find(p.pName);
        ASSERT_NE(pActor, nullptr) << p.pName;
        EXPECT_EQ(GameServices::GetComponent<Va2PortalAction>(pActor)->GetPortalId(), p.iId) << p.pName;
        EXPECT_EQ((pActor->GetFlags() & 0x10u) != 0, p.bSwitchedOff) << p.pName;
    }
    EXPECT_TRUE(Find("ReverseGrid")->GetFlags() & 0x10u) << "the other grid is switched off";

    // SecondB comes before SecondA, so the positions are not ordered by actor name.
    const char* order[] = {"First", "SecondB", "SecondA", "Third"};
    ASSERT_EQ(pRace->GetStartPositionCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pRace->GetStartPosition(i)->GetOwner()->GetName(), StringId(order[i])) << i;
    pRace->Stop(Context());
}

TEST_F(Va2RaceLevelLayoutTest, TheStartLinesGateSpansItsScaledAxes)
{
    // Only the trigger is started in this test; the race itself is not needed to work out a
    // crossing.
    GameServices::Actor* pGate = Find("StartLine");
    Va2PortalTrigger* pTrigger = GameServices::GetComponent<Va2PortalTrigger>(pGate);
    ASSERT_NE(pTrigger, nullptr);
    ASSERT_EQ(pTrigger->Start(Context()), 0);
    QorTest::ActorScope car("Car");
    Va2Vehicle* pVehicle = QorTest::AddComponent<Va2Vehicle>(*car);
    // Each row is a point where the car passes the gate's plane, with the flags expected from it.
    // The rows lie 0.1 inside or outside the edges: x = 5.9 hits and 6.1 misses, z = 2.9 hits and
    // 3.1 misses.
    struct Case {
        float x, z;
        uint32_t uExpected;
    };
    // The gate at y = -10 spans x in [-6, 6] and z in [-3, 3].
    const Case cases[] = {{0.f, 0.f, 1u}, {5.9f, 2.9f, 1u}, {-5.9f, -2.9f, 1u}, {6.1f, 0.f, 0u}, {0.f, 3.1f, 0u}};
    for (const Case& c : cases) {
        // The crossing is judged between the vehicle's last position and the actor's present one,
        // so both must be set on every round. Going from y = -9 to y = -11 at fixed x and z passes
        // through y = -10 exactly at the point of the row.
        pVehicle->m_vLastPosition = Math::Vector3(c.x, -9.f, c.z);
        car.Get()->SetPos(Math::Vector3(c.x, -11.f, c.z));
        EXPECT_EQ(pTrigger->ComputeFlags(car.Get()), c.uExpected) << c.x << ", " << c.z;
    }
}
