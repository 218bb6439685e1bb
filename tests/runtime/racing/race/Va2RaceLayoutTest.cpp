// The race layout: a race path checks its portals and numbers them and switches the level's
// portals and fences.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"

using namespace Brenmor;

namespace {

// This flag bit marks an actor as switched off; the tests read it to tell which portals and fences
// a race left standing.
constexpr uint32_t kStopped = 0x10;

// A level with a race path, a grid and named portals made on demand.
class Va2RaceLayoutTest : public ::testing::Test {
protected:
    // The path refers to its grid by name, so the grid is wired up here. Otherwise Validate would
    // answer 0x10000 in a played level, whatever the portals were.
    Va2RaceLayoutTest() : m_pathActor("RacePath"), m_grid("Grid")
    {
        m_pPath = QorTest::AddComponent<Va2RacePath>(*m_pathActor);
        QorTest::AddComponent<Va2StartRace>(*m_grid);
        m_pPath->m_startActors.SetEntityName(StringId("Grid"));
    }

    // The portal belongs to an actor kept in m_portals, so the returned pointer stays good until
    // the fixture goes. Holding the scopes by unique_ptr lets the vector grow without moving them.
    Va2PortalAction* AddPortal(const std::string& sName, int iType)
    {
        m_portals.push_back(std::make_unique<QorTest::ActorScope>(sName.c_str()));
        Va2PortalAction* pPortal = QorTest::AddComponent<Va2PortalAction>(**m_portals.back());
        pPortal->m_type = Va2PortalType::FromIndex(iType);
        return pPortal;
    }
    // Replaces the whole checkpoint list. The names need not belong to existing actors, which is
    // how the tests build broken lists.
    void List(const std::vector<std::string>& names)
    {
        std::vector<StringId> ids;
        for (const std::string& s : names)
            ids.emplace_back(s.c_str());
        m_pPath->m_checkPoints.SetNames(ids);
    }

    // Declared first, so it is set up before the actors below and torn down after them.
    QorTest::EditModeScope m_scope;
    QorTest::ActorScope m_pathActor;
    QorTest::ActorScope m_grid;
    Va2RacePath* m_pPath = nullptr;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_portals;
};

} // namespace

TEST_F(Va2RaceLayoutTest, ARacePathIsValidOnlyWithAStartLineFirstAndEachPortalOnce)
{
    AddPortal("Start", Va2PortalType::StartLine);
    AddPortal("Cp1", Va2PortalType::CheckPoint);
    AddPortal("Cp2", Va2PortalType::CheckPoint);
    AddPortal("Finish", Va2PortalType::EndLine);
    // A second start line, used only by the row that ends on one.
    AddPortal("Start2", Va2PortalType::StartLine);
    struct Case {
        const char* pWhat;
        std::vector<std::string> list;
        int iExpected;
    };
    // The start line must come first and may not close a longer list, yet it may stand alone. An
    // empty list passes, and an end line is not required to be last.
    const Case cases[] = {
        {"start, checkpoints, finish", {"Start", "Cp1", "Cp2", "Finish"}, 0},
        {"a lap ending on a checkpoint", {"Start", "Cp1", "Cp2"}, 0},
        {"only a start line", {"Start"}, 0},
        {"nothing listed", {}, 0},
        {"checkpoint first", {"Cp1", "Cp2", "Finish"}, 0x10000},
        {"ends on a start line", {"Start", "Cp1", "Start2"}, 0x10000},
        {"a portal listed twice", {"Start", "Cp1", "Cp1", "Finish"}, 0x10000},
        {"a name that is no portal", {"Start", "Nowhere", "Finish"}, 0x10000},
        {"an end line in the middle", {"Start", "Finish", "Cp1"}, 0},
    };
    for (const Case& c : cases) {
        List(c.list);
        EXPECT_EQ(m_pPath->Validate(), c.iExpected) << c.pWhat;
    }
}

TEST_F(Va2RaceLayoutTest, EveryOtherReferenceMustResolveAndTheGridOutsideTheEditor)
{
    AddPortal("Start", Va2PortalType::StartLine);
    List({"Start"});
    ASSERT_EQ(m_pPath->Validate(), 0);

    // The same name gets its actor two lines further on, without a new SetNames. The second
    // Validate then passes, so a failed lookup is not remembered.
    m_pPath->m_fences.SetNames({StringId("NoFence")});
    EXPECT_EQ(m_pPath->Validate(), 0x10000) << "a fence that does not resolve";
    QorTest::ActorScope fence("NoFence");
    QorTest::AddComponent<Va2ActorPath>(*fence);
    EXPECT_EQ(m_pPath->Validate(), 0);

    m_pPath->m_aiPaths.SetNames({StringId("NoLine")});
    EXPECT_EQ(m_pPath->Validate(), 0x10000) << "an AI line that does not resolve";
    // Cleared again, so that the next failure can come only from the grid.
    m_pPath->m_aiPaths.SetNames({});

    m_pPath->m_startActors.SetEntityName(StringId("NoGrid"));
    EXPECT_EQ(m_pPath->Validate(), 0x10000) << "no grid in a played level";
    QorTest::EditModeScope::Set(true);
    EXPECT_EQ(m_pPath->Validate(), 0) << "a level being edited may lack its grid";
}

TEST_F(Va2RaceLayoutTest, ActivatingNumbersThePortalsAndSwitchesTheOthersOff)
{
    Va2PortalAction* pStart = AddPortal("Start", Va2PortalType::StartLine);
    Va2PortalAction* pCp1 = AddPortal("Cp1", Va2PortalType::CheckPoint);
    Va2PortalAction* pCp2 = AddPortal("Cp2", Va2PortalType::CheckPoint);
    Va2PortalAction* pCp3 = AddPortal("Cp3", Va2PortalType::CheckPoint);
    Va2PortalAction* pFinish = AddPortal("Finish", Va2PortalType::EndLine);
    Va2PortalAction* pOther = AddPortal("OtherRaceCp", Va2PortalType::CheckPoint);
    // A number the activation would not hand out to this list, which shows that an unlisted portal
    // keeps its own.
    pOther->m_iID = 9;
    pCp2->GetOwner()->AddFlags(kStopped); // switched off by an earlier race
    List({"Start", "Cp1", "Cp2", "Cp3", "Finish"});

    // Five portals are listed but the result is 4: the start line is not counted.
    EXPECT_EQ(m_pPath->ActivateCheckpoints(), 4);
    const Va2PortalAction* order[] = {pStart, pCp1, pCp2, pCp3, pFinish};
    for (int i = 0; i < 5; ++i) {
        // The numbers follow the list and begin at -1: Start is -1, Cp1 is 0 and Finish, at i = 4,
        // is 3.
        EXPECT_EQ(order[i]->GetPortalId(), i - 1) << i;
        EXPECT_FALSE(order[i]->GetOwner()->GetFlags() & kStopped) << i;
    }
    EXPECT_TRUE(pOther->GetOwner()->GetFlags() & kStopped) << "a portal of another race is switched off";
    EXPECT_EQ(pOther->GetPortalId(), 9);

    // A broken list changes nothing.
    List({"Cp1", "Start"});
    EXPECT_EQ(m_pPath->ActivateCheckpoints(), -1);
    // Numbering the new list would have given Cp1 -1 and Start 0, so the old values prove that the
    // check comes before any change.
    EXPECT_EQ(pCp1->GetPortalId(), 0);
    EXPECT_EQ(pStart->GetPortalId(), -1);
    EXPECT_TRUE(pOther->GetOwner()->GetFlags() & kStopped);
}

TEST_F(Va2RaceLayoutTest, OnlyTheListedFencesStandInTheRace)
{
    QorTest::ActorScope listed("Fence1");
    QorTest::ActorScope heldBack("Fence2");
    QorTest::ActorScope other("Fence3");
    for (QorTest::ActorScope* p : {&listed, &heldBack, &other})
        QorTest::AddComponent<Va2ActorPath>(**p);
    // The two listed fences start with different bits set, 0x10 and 0x20, and the third with none.
    // Activation therefore has to clear both bits on listed fences and set 0x10 on the other.
    listed.Get()->AddFlags(kStopped);
    heldBack.Get()->AddFlags(0x20);
    m_pPath->m_fences.SetNames({StringId("Fence1"), StringId("Fence2")});

    m_pPath->ActivateFences();
    EXPECT_FALSE(listed.Get()->GetFlags() & kStopped);
    EXPECT_FALSE(heldBack.Get()->GetFlags() & (kStopped | 0x20u));
    EXPECT_TRUE(other.Get()->GetFlags() & kStopped);
}
