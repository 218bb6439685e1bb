/*
 * Pins down what the race components promise before a race runs: which instance a singleton
 * pointer names, which property rows a type lists, and what a fresh portal holds. The row checks
 * go from a type's RegisterMembers() through its TYPE_INFO to the member map, which OwnRowNames
 * flattens into plain strings. The other two tests build components on an actor from a local
 * ObjectFactory, so they share no actor with each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

// A type without a member map gives an empty list, just like one whose map has no rows, so the
// check on Va2VehicleRaceStats passes in either case.
std::vector<std::string> OwnRowNames(const Core::TYPE_INFO* pType)
{
    std::vector<std::string> names;
    if (const Core::MemberMap* pMap = pType->GetMemberMap())
        for (size_t i = 0; i < pMap->GetCount(); ++i)
            names.push_back(pMap->Get(i)->GetName().c_str());
    return names;
}

} // namespace

TEST(Va2RaceSkeletonTest, SingletonsFollowTheLatestInstance)
{
    ObjectFactory factory;
    Actor* pActor = factory.CreateActor("Level");
    CreationDesc desc;
    ComponentCreator<Va2WorldPhysic> worldCreator;
    Component* pFirst = worldCreator.Create(*pActor, desc);
    Component* pSecond = worldCreator.Create(*pActor, desc);
    EXPECT_EQ(Va2WorldPhysic::s_pInstance, pSecond);
    EXPECT_EQ(pSecond->GetOrder(), -1);
    // Destroying the older one leaves the newer one in place.
    delete pFirst;
    // The older component's destructor may clear the pointer only while it still names that
    // component; clearing it regardless would leave nullptr here although pSecond is alive.
    EXPECT_EQ(Va2WorldPhysic::s_pInstance, pSecond);
    delete pSecond;
    EXPECT_EQ(Va2WorldPhysic::s_pInstance, nullptr);

    ComponentCreator<Va2BaseHUD> hudCreator;
    Component* pHud = hudCreator.Create(*pActor, desc);
    EXPECT_EQ(Va2BaseHUD::s_pInstance, pHud);
    EXPECT_EQ(pHud->GetOrder(), 2);
    delete pHud;
    EXPECT_EQ(Va2BaseHUD::s_pInstance, nullptr);
}

TEST(Va2RaceSkeletonTest, TablesListTheirRowsInOrder)
{
    // RegisterMembers() runs before the map is read, and whole vectors are compared, so a row
    // moved, renamed or added fails the test.
    Va2Race::RegisterMembers();
    EXPECT_EQ(OwnRowNames(Va2Race::GetStaticTypeInfo()),
              (std::vector<std::string>{"NbLaps", "NbCheckPoints", "Path", "Music", "Music gain", "(Editor) Play Alone",
                                        "(Editor) Config IA", "(Editor) No Reverse"}));
    Va2PortalAction::RegisterMembers();
    EXPECT_EQ(OwnRowNames(Va2PortalAction::GetStaticTypeInfo()), (std::vector<std::string>{"Race", "Type", "ID"}));
    Va2PortalTrigger::RegisterMembers();
    EXPECT_EQ(OwnRowNames(Va2PortalTrigger::GetStaticTypeInfo()), (std::vector<std::string>{"Type", "Side"}));
    Va2CameraModeMgr::RegisterMembers();
    EXPECT_EQ(OwnRowNames(Va2CameraModeMgr::GetStaticTypeInfo()), (std::vector<std::string>{"Target"}));
    Va2VehicleRaceStats::RegisterMembers();
    EXPECT_TRUE(OwnRowNames(Va2VehicleRaceStats::GetStaticTypeInfo()).empty());
}

TEST(Va2RaceSkeletonTest, NewPortalHasNoNumberAndFirstEntries)
{
    ObjectFactory factory;
    Actor* pActor = factory.CreateActor("Portal");
    CreationDesc desc;
    auto* pAction = new Va2PortalAction(*pActor, desc);
    pActor->AddComponent(pAction);
    std::string text;
    ASSERT_TRUE(pAction->GetPropertyAsText(StringId("Type"), text));
    EXPECT_EQ(text, "StartLine");
    ASSERT_TRUE(pAction->GetPropertyAsText(StringId("ID"), text));
    EXPECT_EQ(text, "-1");
    // The name is turned back into the enum's number: a return of 0 goes with a change that took
    // effect, and "CheckPoint" reads back as type 2.
    EXPECT_EQ(pAction->SetPropertyFromText(StringId("Type"), "CheckPoint"), 0);
    EXPECT_EQ(pAction->GetPortalType(), 2);
}
