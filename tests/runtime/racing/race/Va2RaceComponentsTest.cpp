// Construction rules of the race components beyond their tables: the level-wide instances,
// the portal enumerations and the respawn checker's settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/ComponentTestFixture.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2LevelCubeMap.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RespawnChecker.h"
#include "runtime/racing/race/Va2RigidbodyElement.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

// Fixture that gives each test its own "Level" actor and an empty creation descriptor. The actor
// is made before the test body runs and goes back to the factory after it, so components built on
// the stack or held by a unique_ptr are gone before their actor is.
class Va2RaceComponentsTest : public ::testing::Test {
protected:
    Actor* m_pActor = ObjectFactory::GetInstance()->CreateActor(StringId("Level"));
    CreationDesc m_desc;
    ~Va2RaceComponentsTest() override { ObjectFactory::GetInstance()->DestroyActor(m_pActor); }
};

// The world physics, the HUD, the camera-mode manager and the AI manager each stand for the
// level through a class-wide pointer to the newest instance.
template <typename T>
void CheckNewestInstanceWins(Actor& actor, CreationDesc& desc, T*& rInstance, int iOrder)
{
    // Both components come from the creator as plain Component pointers; owning them here lets the
    // check choose the order in which they go.
    ComponentCreator<T> creator;
    std::unique_ptr<Component> pFirst(creator.Create(actor, desc));
    std::unique_ptr<Component> pSecond(creator.Create(actor, desc));
    EXPECT_EQ(rInstance, pSecond.get());
    EXPECT_EQ(pSecond->GetOrder(), iOrder);
    // An older instance going away leaves the newer one in place.
    pFirst.reset();
    // A destructor that cleared the class-wide pointer without first comparing it with itself
    // would leave null here while the second instance still lives.
    EXPECT_EQ(rInstance, pSecond.get());
    pSecond.reset();
    EXPECT_EQ(rInstance, nullptr);
}

} // namespace

TEST_F(Va2RaceComponentsTest, NewestInstanceStandsForTheLevel)
{
    // The last argument is the component order expected of the type: -1 for the world physics, 2
    // for the HUD and 0 for the two managers.
    CheckNewestInstanceWins<Va2WorldPhysic>(*m_pActor, m_desc, Va2WorldPhysic::s_pInstance, -1);
    CheckNewestInstanceWins<Va2BaseHUD>(*m_pActor, m_desc, Va2BaseHUD::s_pInstance, 2);
    CheckNewestInstanceWins<Va2CameraModeMgr>(*m_pActor, m_desc, Va2CameraModeMgr::s_pInstance, 0);
    CheckNewestInstanceWins<Va2AiMgr>(*m_pActor, m_desc, Va2AiMgr::s_pInstance, 0);
}

TEST_F(Va2RaceComponentsTest, BaseWorldPhysicsHasOneNeutralSurface)
{
    Va2WorldPhysic world(*m_pActor, m_desc);
    EXPECT_EQ(world.GetSurfaceCount(), 1);
    EXPECT_EQ(world.GetSurfaceFriction(0), 1.f);
    EXPECT_EQ(world.GetSurfaceRollingDamping(0), 0.f);
    EXPECT_EQ(world.GetSurfaceMaterial(0), nullptr);
    EXPECT_EQ(world.GetTyreTypeCount(), 1);
    // With a tyre type count of one, index 0 is the one valid answer a lookup by name can give.
    EXPECT_EQ(world.FindTyreType("TYPE_SNOW"), 0);
}

TEST_F(Va2RaceComponentsTest, LiveInstanceListsFollowConstruction)
{
    // The lists are class-wide and may already hold entries, so the sizes at the start are the
    // baseline rather than zero.
    const size_t uElements = Va2RigidbodyElement::GetInstances().size();
    const size_t uCubeMaps = Va2LevelCubeMap::GetInstances().size();
    {
        // The inner block ends both lifetimes before the sizes are read again; leaving it must
        // take both entries out.
        Va2RigidbodyElement element(*m_pActor, m_desc);
        Va2LevelCubeMap cubeMap(*m_pActor, m_desc);
        EXPECT_EQ(Va2RigidbodyElement::GetInstances().back(), &element);
        EXPECT_EQ(Va2LevelCubeMap::GetInstances().back(), &cubeMap);
    }
    EXPECT_EQ(Va2RigidbodyElement::GetInstances().size(), uElements);
    EXPECT_EQ(Va2LevelCubeMap::GetInstances().size(), uCubeMaps);
}

TEST_F(Va2RaceComponentsTest, PortalTypeReadsByNameAndValue)
{
    auto* pAction = new Va2PortalAction(*m_pActor, m_desc);
    m_pActor->AddComponent(pAction);
    EXPECT_EQ(pAction->SetPropertyFromText(StringId("Type"), "CheckPoint"), 0);
    EXPECT_EQ(pAction->GetPortalType(), Va2PortalType::CheckPoint);
    // Digits are read as the entry's value. EndLine differs from the CheckPoint set just before,
    // so the change is visible.
    EXPECT_EQ(pAction->SetPropertyFromText(StringId("Type"), "1"), 0);
    EXPECT_EQ(pAction->GetPortalType(), Va2PortalType::EndLine);
    // Not an entry: refused, nothing changes ("The end" closes the table, it is no value).
    EXPECT_NE(pAction->SetPropertyFromText(StringId("Type"), "The end"), 0);
    EXPECT_NE(pAction->SetPropertyFromText(StringId("Type"), "Finish"), 0);
    // EndLine is still the value that "1" set, which shows that neither refused text touched the
    // property.
    EXPECT_EQ(pAction->GetPortalType(), Va2PortalType::EndLine);
}

TEST_F(Va2RaceComponentsTest, RespawnCheckerDeclaresItsSettingsWithTheLevelValues)
{
    QorTest::EditModeScope editMode;
    QorTest::SettingTreeScope tree;
    ASSERT_EQ(tree.GetCreateStatus(), 0);
    Va2SettingMgr& settings = QorTest::SettingTreeScope::Tree();
    auto* pChecker = new Va2RespawnChecker(*m_pActor, m_desc);
    m_pActor->AddComponent(pChecker);
    // Set before PostObjectInit, because that call declares the settings with the values the
    // properties hold at that moment.
    ASSERT_EQ(pChecker->SetPropertyFromText(StringId("Respawn when upside down"), "true"), 0);
    ASSERT_EQ(pChecker->SetPropertyFromText(StringId("Hyperspace height"), "250"), 0);
    ASSERT_EQ(pChecker->PostObjectInit(m_desc), 0);
    // The tree keeps the boolean property as an integer, 1 for true and 0 for false.
    EXPECT_EQ(settings.GetInt(settings.GetID("Level.Va2RespawnChecker.UPDOn")), 1);
    EXPECT_FLOAT_EQ(settings.GetFloat(settings.GetID("Level.Va2RespawnChecker.HYPHeight")), 250.f);

    // Edited while the component-skip flag is set: the tree follows; otherwise it does not.
    QorTest::EditModeScope::Set(true);
    pChecker->SetPropertyFromText(StringId("Respawn when upside down"), "false");
    EXPECT_EQ(settings.GetInt(settings.GetID("Level.Va2RespawnChecker.UPDOn")), 0);
    QorTest::EditModeScope::Set(false);
    pChecker->SetPropertyFromText(StringId("Respawn when upside down"), "true");
    // The property is now true while the tree still holds 0 from the edit before. The re-read
    // below relies on this difference.
    EXPECT_EQ(settings.GetInt(settings.GetID("Level.Va2RespawnChecker.UPDOn")), 0);

    // The tree's values come back through the listener operation.
    settings.SetFloat(settings.GetID("Level.Va2RespawnChecker.SeaLevel"), -12.5f);
    // The re-read-all id makes the checker take over its declared settings together, not just the
    // sea level that was changed.
    pChecker->UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    std::string text;
    pChecker->GetPropertyAsText(StringId("Sea level"), text);
    EXPECT_EQ(text, "-12.5");
    // The property goes from true back to false, because the tree's 0 overwrites the edit that did
    // not reach it.
    pChecker->GetPropertyAsText(StringId("Respawn when upside down"), text);
    EXPECT_EQ(text, "false");
}
