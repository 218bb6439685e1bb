// The race path's portals by position in its list: asked for every frame, kept between
// calls, and still right after the level's actors change (a portal destroyed, renamed, made
// later, the list itself edited).
#include <gtest/gtest.h>

#include <vector>

#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

class Va2RacePathCheckPointTest : public ::testing::Test {
protected:
    ~Va2RacePathCheckPointTest() override
    {
        for (Actor* pActor : m_actors)
            ObjectFactory::GetInstance()->DestroyActor(pActor);
    }
    Actor* MakeActor(const char* pName)
    {
        m_actors.push_back(ObjectFactory::GetInstance()->CreateActor(StringId(pName)));
        return m_actors.back();
    }
    Va2PortalAction* MakePortal(const char* pName)
    {
        Actor* pActor = MakeActor(pName);
        auto* pPortal = new Va2PortalAction(*pActor, m_desc);
        pActor->AddComponent(pPortal);
        return pPortal;
    }
    void Forget(Actor* pActor)
    {
        std::erase(m_actors, pActor);
        ObjectFactory::GetInstance()->DestroyActor(pActor);
    }
    CreationDesc m_desc;
    std::vector<Actor*> m_actors;
    Actor* m_pPathActor = MakeActor("RacePath");
    Va2RacePath m_path{*m_pPathActor, m_desc};
};

} // namespace

TEST_F(Va2RacePathCheckPointTest, ListedPortalsResolveByName)
{
    Va2PortalAction* pStart = MakePortal("Start");
    Va2PortalAction* pCheck = MakePortal("Check1");
    m_path.m_checkPoints.SetNames({StringId("Start"), StringId("Check1"), StringId("Nowhere")});
    for (int iPass = 0; iPass < 2; ++iPass) { // the second pass answers from what the first found
        EXPECT_EQ(m_path.GetCheckPoint(0), pStart);
        EXPECT_EQ(m_path.GetCheckPoint(1), pCheck);
        EXPECT_EQ(m_path.GetCheckPoint(2), nullptr);
        EXPECT_EQ(m_path.GetCheckPoint(3), nullptr);
    }
}

TEST_F(Va2RacePathCheckPointTest, AnswersFollowTheLevelsChanges)
{
    Va2PortalAction* pCheck = MakePortal("Check1");
    m_path.m_checkPoints.SetNames({StringId("Check1"), StringId("Check2")});
    ASSERT_EQ(m_path.GetCheckPoint(0), pCheck);
    ASSERT_EQ(m_path.GetCheckPoint(1), nullptr);

    // a portal made after the first question is found
    Va2PortalAction* pLater = MakePortal("Check2");
    EXPECT_EQ(m_path.GetCheckPoint(1), pLater);

    // a renamed portal no longer answers to its old name; the actor now named so does
    pCheck->GetOwner()->SetName(StringId("Renamed"));
    EXPECT_EQ(m_path.GetCheckPoint(0), nullptr);
    pLater->GetOwner()->SetName(StringId("Check1"));
    EXPECT_EQ(m_path.GetCheckPoint(0), pLater);
    EXPECT_EQ(m_path.GetCheckPoint(1), nullptr);

    // a destroyed portal is not handed out
    Forget(pLater->GetOwner());
    EXPECT_EQ(m_path.GetCheckPoint(0), nullptr);

    // the list edited: the new names are resolved
    m_path.m_checkPoints.SetNames({StringId("Renamed")});
    EXPECT_EQ(m_path.GetCheckPoint(0), pCheck);
    EXPECT_EQ(m_path.GetCheckPoint(1), nullptr);
}
