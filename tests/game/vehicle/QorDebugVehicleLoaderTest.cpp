// Debug vehicle loader: which levels qualify, the live car-type setting (declared once,
// a new car asks for a restart and is kept across it), idle loaders and listening.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorDebugVehicleLoader.h"
#include "platform/debug/MenuDebug.h"
#include "platform/render/RenderUtils.h"
#include "runtime/racing/settings/Va2SettingNode.h"

using namespace Brenmor;
using namespace QorTest;

TEST(QorDebugVehicleLoaderLevel, OnlyTheLevelFileNameCountsInAnyCase)
{
    // The path is the whole input of the rule, so the loader needs no level, setting or actor here
    // and the fixture below is not used.
    struct Case {
        const char* pPath;
        bool bTestCar;
    };
    // The word may stand anywhere in the file name but must be unbroken, so "TEST_CAR" fails. A
    // folder holding it does not count, even with a dot in its name, nor does an extension:
    // "SWEDEN.TESTCAR" fails, while "testcar" without one passes.
    const Case kCases[] = {
        {"DATA:/LEVELS/TESTCAR.LVL", true},
        {"DATA:/LEVELS/Sweden_TestCar_01.lvl", true},
        {"DATA:/LEVELS/testcar", true},
        {"DATA:/TESTCAR/SWEDEN.LVL", false},
        {"DATA:/LEVELS/TESTCAR.D/SWEDEN", false},
        {"DATA:/LEVELS/TEST_CAR.LVL", false},
        {"DATA:/LEVELS/SWEDEN.TESTCAR", false},
        {"", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QorDebugVehicleLoader::IsTestCarLevel(c.pPath), c.bTestCar) << c.pPath;
}

namespace {

class DebugVehicleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs on a tree that was
        // not created.
        ASSERT_EQ(m_tree.GetCreateStatus(), 0);
        m_cars.m_names = {"Car_A", "Car_B", "Car_C", "Car_D"};
        QorDebugVehicleLoader::SetCarChoice(Core::DynamicStringEnum(&m_cars, 1));
        Core::MenuDebug::SetNeedRestart(false);
    }
    void TearDown() override
    {
        // The choice is static and was built on the address of m_cars, which dies with the
        // fixture, so an empty one replaces it first.
        QorDebugVehicleLoader::SetCarChoice(Core::DynamicStringEnum());
        Core::MenuDebug::SetNeedRestart(false);
    }

    QorDebugVehicleLoader* MakeLoader(GameServices::Actor& actor)
    {
        QorDebugVehicleLoader* pLoader = AddComponent<QorDebugVehicleLoader>(actor);
        GameServices::CreationDesc desc;
        // not a car test level (no level is loaded): the loader only declares its setting
        EXPECT_EQ(pLoader->PostObjectInit(desc), 0x10000);
        return pLoader;
    }
    // Computed from the loader's own path constant, so lookups follow the setting if that path
    // changes.
    static uint32_t SettingId() { return Va2SettingMgr::ComputeId(QorDebugVehicleLoader::kSettingPath); }

    // Members are built in this order and destroyed in reverse. m_actor takes m_level as its
    // parent, so it must come after it; both actors go before the tree does.
    EditModeScope m_editMode;
    SettingTreeScope m_tree;
    Core::DynamicStringEnumeration m_cars;
    ActorScope m_level{"Level"};
    ActorScope m_actor{"DebugLoader", m_level.Get()};
};

} // namespace

TEST_F(DebugVehicleLoaderTest, DeclaresTheCarSettingOverTheListOnce)
{
    QorDebugVehicleLoader* pLoader = MakeLoader(*m_actor);
    ASSERT_TRUE(pLoader->m_bSettingDeclared);
    Va2SettingValue* pSetting = SettingTreeScope::Tree().FindSetting(SettingId());
    ASSERT_NE(pSetting, nullptr);
    EXPECT_EQ(SettingTreeScope::Tree().GetInt(SettingId()), 1); // the designated car
    EXPECT_EQ(pLoader->m_iLastSettingValue, 1);
    EXPECT_STREQ(pLoader->m_carType.GetName(), "Car_B");
    // the range ends at the last car
    pSetting->SetInt(9);
    // Four names give positions 0 to 3, so 9 is held to 3.
    EXPECT_EQ(SettingTreeScope::Tree().GetInt(SettingId()), 3);
    // a second initialisation declares nothing more
    GameServices::CreationDesc desc;
    pLoader->PostObjectInit(desc);
    EXPECT_EQ(pLoader->m_iLastSettingValue, 3);
}

TEST_F(DebugVehicleLoaderTest, NewCarAsksForARestartAndIsKept)
{
    QorDebugVehicleLoader* pLoader = MakeLoader(*m_actor);
    // Cleared after the loader is made, so whatever the flags show later comes from the SetInt
    // calls alone.
    SettingTreeScope::Tree().SetKeepValues(false);
    Core::MenuDebug::SetNeedRestart(false);

    SettingTreeScope::Tree().SetInt(SettingId(), 1); // the same car: nothing
    EXPECT_FALSE(Core::MenuDebug::GetNeedRestart());
    EXPECT_FALSE(SettingTreeScope::Tree().GetKeepValues());

    SettingTreeScope::Tree().SetInt(SettingId(), 2);
    EXPECT_EQ(pLoader->m_iLastSettingValue, 2);
    EXPECT_STREQ(pLoader->m_carType.GetName(), "Car_C");
    EXPECT_TRUE(Core::MenuDebug::GetNeedRestart());
    EXPECT_TRUE(SettingTreeScope::Tree().GetKeepValues());
}

TEST_F(DebugVehicleLoaderTest, StoppedLoaderNoLongerListens)
{
    QorDebugVehicleLoader* pLoader = MakeLoader(*m_actor);
    pLoader->Stop(EditModeScope::Context());
    // 3 is in range and differs from the current 1, so a loader still listening would have taken
    // it.
    SettingTreeScope::Tree().SetInt(SettingId(), 3);
    EXPECT_EQ(pLoader->m_iLastSettingValue, 1);
    EXPECT_FALSE(Core::MenuDebug::GetNeedRestart());
}

TEST_F(DebugVehicleLoaderTest, LoaderGoneWithoutStopIsNotCalled)
{
    {
        // The inner block destroys the actor and its loader with no call to Stop, while the
        // setting lives on in the fixture's tree.
        ActorScope other("OtherLoader", m_level.Get());
        MakeLoader(*other);
    }
    Va2SettingValue* pSetting = SettingTreeScope::Tree().FindSetting(SettingId());
    ASSERT_NE(pSetting, nullptr);
    EXPECT_EQ(pSetting->CountListeners(), 0); // a change would otherwise reach a destroyed loader
}

TEST_F(DebugVehicleLoaderTest, IdleOrUnplacedLoadersDeclareNothing)
{
    struct Case {
        const char* pWhy;
        bool bOutOfPlay;
        bool bToolLoad;
        bool bParent;
    };
    // Each case breaks a single condition, so a failure points at the check concerned.
    const Case kCases[] = {
        {"actor out of play", true, false, true},
        {"tool load", false, true, true},
        {"no parent", false, false, false},
    };
    for (const Case& c : kCases) {
        ActorScope actor("DebugLoader", c.bParent ? m_level.Get() : nullptr);
        if (c.bOutOfPlay)
            actor.Get()->AddFlags(0x10);
        EditModeScope::Context().SetFlag(Game::GC_FLAG_7, c.bToolLoad);
        QorDebugVehicleLoader* pLoader = AddComponent<QorDebugVehicleLoader>(*actor);
        GameServices::CreationDesc desc;
        const int iStatus = pLoader->PostObjectInit(desc);
        // The context outlives the pass, so the flag is cleared before anything else runs.
        EditModeScope::Context().SetFlag(Game::GC_FLAG_7, false);
        // The condition groups as (out of play or tool load), giving 0. The loader without a
        // parent returns 0x10000, just as a placed one does, so only the two checks below tell
        // them apart.
        EXPECT_EQ(iStatus, c.bOutOfPlay || c.bToolLoad ? 0 : 0x10000) << c.pWhy;
        EXPECT_FALSE(pLoader->m_bSettingDeclared) << c.pWhy;
        EXPECT_EQ(SettingTreeScope::Tree().FindSetting(SettingId()), nullptr) << c.pWhy;
    }
}

TEST_F(DebugVehicleLoaderTest, PrintsNothingForACarOutsideTheList)
{
    QorRaceManager manager; // no car data read: every position is outside its list
    QorRaceManager::s_pSingletonInstance = &manager;
    QorDebugVehicleLoader* pLoader = MakeLoader(*m_actor);
    // Drops texts drawn earlier, so an empty list speaks for Manage alone.
    Graphics::RenderUtils::ClearFrame();
    EXPECT_EQ(pLoader->Manage(EditModeScope::Context()), 0);
    EXPECT_TRUE(Graphics::RenderUtils::GetTexts().empty());
    // The manager is a local, so the global pointer must be cleared before it goes. An ASSERT
    // above would return early and skip this line.
    QorRaceManager::s_pSingletonInstance = nullptr;
}
