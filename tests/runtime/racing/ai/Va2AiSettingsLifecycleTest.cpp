// The AI settings in the setting tree over their life: what each setting is declared with,
// following the tree from start to stop, and the actors that keep their values to themselves.
#include <gtest/gtest.h>

#include <string>

#include "components/ComponentTestFixture.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingNode.h"

using namespace Brenmor;

namespace {

// Takes settings components by hand through PostObjectInit, Start and Stop, and compares their
// members with the setting tree after each step. PostObjectInit declares the settings, Start reads
// them into the members and begins to listen, and Stop ends the listening, so the tests keep to
// that order. The actor's name, AIManager, is the first part of the paths that Find looks up. The
// scopes are declared before the actor, so the actor is torn down while the tree scope still
// stands.
class Va2AiSettingsLifecycleTest : public ::testing::Test {
protected:
    Va2AiSettingsLifecycleTest() : m_actor("AIManager")
    {
        m_pSettings = QorTest::AddComponent<Va2AISettings>(*m_actor);
    }
    Va2SettingMgr& Tree() { return QorTest::SettingTreeScope::Tree(); }
    // Joins the group name and the short name into the full path and looks it up by its id. A null
    // result means that the setting was not declared, which the flagged actor's test relies on.
    const Va2SettingValue* Find(const std::string& sName)
    {
        return Tree().FindSetting(Va2SettingMgr::ComputeId("AIManager.AISettings." + sName));
    }
    Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    QorTest::EditModeScope m_editMode;
    QorTest::SettingTreeScope m_tree;
    QorTest::ActorScope m_actor;
    GameServices::CreationDesc m_desc;
    Va2AISettings* m_pSettings = nullptr;
};

// 2 to the power 31, which a float holds exactly. It is the maximum of the settings that have no
// nearer limit, RailModeDist with its whole numbers among them.
constexpr float kOpen = 2147483648.f;

// One expected row, with step and limits held as floats for both types. A bool shows as type 1
// with step 1 and range 0 to 1; ForcedMode has the same type but runs to 4.
struct Declared {
    const char* pName;
    int iType; // 0 float, 1 int or bool
    float fStep, fMin, fMax;
};
// Every setting, in declaration order.
const Declared kDeclared[] = {
    {"JamSpeed", 0, 0.1f, 0.f, kOpen},
    {"CollCheck", 0, 0.1f, 0.f, kOpen},
    {"BigJamSpeed", 0, 0.1f, 0.f, kOpen},
    {"BigJamCheck", 0, 0.1f, 0.f, kOpen},
    {"AntiJamStart", 0, 0.1f, 0.f, kOpen},
    {"AntiBigJamStart", 0, 0.1f, 0.f, kOpen},
    {"AntiReverseStart", 0, 0.1f, 0.f, kOpen},
    {"AntiReverseDelay", 0, 0.1f, 0.f, kOpen},
    {"AntiReverseReload", 0, 0.1f, 0.f, kOpen},
    {"AntiJamDelay", 0, 0.1f, 0.f, kOpen},
    {"AntiBigJamDelay", 0, 0.1f, 0.f, kOpen},
    {"AntiJamReload", 0, 0.1f, 0.f, kOpen},
    {"AntiBigJamReload", 0, 0.1f, 0.f, kOpen},
    {"StartModeDelay", 0, 0.1f, 0.f, kOpen},
    {"ReverseDot", 0, 0.1f, 0.f, kOpen},
    {"StopAntiReverseDot", 0, 0.1f, 0.f, kOpen},
    {"ForecastTime", 0, 0.1f, 0.f, kOpen},
    {"ForecastTimeMin", 0, 0.05f, 0.f, kOpen},
    {"ForecastTimeMax", 0, 0.05f, 0.f, kOpen},
    {"UseSpeedForecastTime", 1, 1.f, 0.f, 1.f},
    {"ForecastFarthest", 1, 1.f, 0.f, 1.f},
    {"MinForecastDist", 0, 0.1f, 0.f, kOpen},
    {"DebugInfoOn", 1, 1.f, 0.f, 1.f},
    {"PIDProportionnal", 0, 0.01f, -1.f, 1.f},
    {"PIDIntegral", 0, 0.01f, -1.f, 1.f},
    {"PIDDerivate", 0, 0.01f, 0.f, 1.f},
    {"PIDIntegralDuration", 0, 0.01f, 0.01f, 10.f},
    {"DrawPath", 1, 1.f, 0.f, 1.f},
    {"DrawPID", 1, 1.f, 0.f, 1.f},
    {"DrawSpeedControl", 1, 1.f, 0.f, 1.f},
    {"ForceMode", 1, 1.f, 0.f, 1.f},
    {"ForcedMode", 1, 1.f, 0.f, 4.f},
    {"RailModeDist", 1, 1.f, 0.f, kOpen},
    {"SpeedCtrlMinError", 0, 0.01f, 0.f, 1000.f},
    {"SpeedCtrlMaxError", 0, 0.01f, 0.f, 1000.f},
    {"SpeedCtrlMaxReduction", 0, 0.01f, 0.f, 1.f},
    {"SpeedCtrlMinSpeed", 0, 1.f, 0.f, 1000.f},
};

} // namespace

TEST_F(Va2AiSettingsLifecycleTest, EverySettingIsDeclaredWithItsTypeStepAndRange)
{
    ASSERT_EQ(m_pSettings->PostObjectInit(m_desc), 0);
    EXPECT_STREQ(m_pSettings->GetSettingPrefix(), "AIManager.AISettings");
    for (const Declared& d : kDeclared) {
        SCOPED_TRACE(d.pName);
        const Va2SettingValue* pValue = Find(d.pName);
        // Stops the test at a missing setting, since the checks below read through the pointer.
        ASSERT_NE(pValue, nullptr);
        EXPECT_EQ(pValue->GetType(), d.iType);
        EXPECT_FLOAT_EQ(pValue->GetStep(), d.fStep);
        EXPECT_FLOAT_EQ(pValue->GetMin(), d.fMin);
        EXPECT_FLOAT_EQ(pValue->GetMax(), d.fMax);
    }
}

// Writes to the tree before Start, between Start and Stop, and after Stop. The first two must
// reach the members, the last must not.
TEST_F(Va2AiSettingsLifecycleTest, FromStartToStopTheValuesFollowTheTree)
{
    ASSERT_EQ(m_pSettings->PostObjectInit(m_desc), 0);
    // values changed in the tree before the start are read by it
    Tree().SetFloat(Va2SettingMgr::ComputeId("AIManager.AISettings.ForecastTime"), 0.8f);
    Tree().SetInt(Va2SettingMgr::ComputeId("AIManager.AISettings.ForcedMode"), 2);
    ASSERT_EQ(m_pSettings->Start(Context()), 0);
    EXPECT_FLOAT_EQ(m_pSettings->m_fForecastTime, 0.8f);
    EXPECT_EQ(m_pSettings->m_iForcedMode, 2);
    // Exactly one listener for each setting: 0 would mean that Start passed one over, 2 that it
    // registered twice.
    for (const Declared& d : kDeclared)
        EXPECT_EQ(Find(d.pName)->CountListeners(), 1) << d.pName;

    // while started, every change arrives at once
    Tree().SetInt(Va2SettingMgr::ComputeId("AIManager.AISettings.UseSpeedForecastTime"), 1);
    EXPECT_TRUE(m_pSettings->m_bUseSpeedForecastTime);
    Tree().SetFloat(Va2SettingMgr::ComputeId("AIManager.AISettings.SpeedCtrlMinSpeed"), 35.f);
    EXPECT_FLOAT_EQ(m_pSettings->m_fSpeedCtrlMinSpeed, 35.f);

    ASSERT_EQ(m_pSettings->Stop(Context()), 0);
    // Stop has to take back each registration that Start made, or the tree would go on calling a
    // stopped component.
    for (const Declared& d : kDeclared)
        EXPECT_EQ(Find(d.pName)->CountListeners(), 0) << d.pName;
    // 50 goes into the tree only; the member keeps the 35 it got while listening.
    Tree().SetFloat(Va2SettingMgr::ComputeId("AIManager.AISettings.SpeedCtrlMinSpeed"), 50.f);
    EXPECT_FLOAT_EQ(m_pSettings->m_fSpeedCtrlMinSpeed, 35.f) << "no longer listening";
}

TEST_F(Va2AiSettingsLifecycleTest, AFlaggedActorStillStartsAndReadsEveryValueAsZero)
{
    // The flag has to be set before PostObjectInit, which is where the settings would be declared.
    m_actor.Get()->AddFlags(0x8);
    ASSERT_EQ(m_pSettings->PostObjectInit(m_desc), 0);
    ASSERT_EQ(m_pSettings->Start(Context()), 0);
    // With no setting to read, Start puts zero over the component's own value: JamSpeed, declared
    // as 3 for an unflagged actor, ends as 0.
    EXPECT_FLOAT_EQ(m_pSettings->m_fJamSpeed, 0.f);
    EXPECT_FLOAT_EQ(m_pSettings->m_fSpeedCtrlMinSpeed, 0.f);
    EXPECT_FALSE(m_pSettings->m_bForecastFarthest);
    EXPECT_EQ(Find("JamSpeed"), nullptr);
    m_pSettings->Stop(Context());
}

TEST_F(Va2AiSettingsLifecycleTest, ALongActorNameIsCutInsideTheGroupName)
{
    const std::string sName(400, 'n');
    QorTest::ActorScope longActor(sName.c_str());
    Va2AISettings* pSettings = QorTest::AddComponent<Va2AISettings>(*longActor);
    ASSERT_EQ(pSettings->PostObjectInit(m_desc), 0);
    const std::string sPrefix = pSettings->GetSettingPrefix();
    // One place of the capacity goes to the terminating zero. The 400 letters fill all the rest,
    // so nothing of the component's part of the prefix is left.
    EXPECT_EQ(sPrefix.size(), Va2SettingPrefix::kCapacity - 1);
    EXPECT_EQ(sPrefix, sName.substr(0, Va2SettingPrefix::kCapacity - 1));
}

TEST_F(Va2AiSettingsLifecycleTest, TheCatchUpFollowsItsSettingsFromStartToStop)
{
    // Va2CatchUp refuses to initialise on an actor without a parent, so Band is put under Race.
    // The paths still start with Band, the component's own actor.
    QorTest::ActorScope race("Race");
    QorTest::ActorScope band("Band", race.Get());
    Va2CatchUp* pCatchUp = QorTest::AddComponent<Va2CatchUp>(*band);
    ASSERT_EQ(pCatchUp->PostObjectInit(m_desc), 0);
    Tree().SetInt(Va2SettingMgr::ComputeId("Band.CatchUp.CatchUpOn"), 1);
    ASSERT_EQ(pCatchUp->Start(Context()), 0);
    EXPECT_TRUE(pCatchUp->m_bActivate);
    Tree().SetFloat(Va2SettingMgr::ComputeId("Band.CatchUp.AIFactor3"), 0.45f);
    // The digit in the setting's name is the index into m_aSteps as it stands: AIFactor3 goes to
    // entry 3.
    EXPECT_FLOAT_EQ(pCatchUp->m_aSteps[3].m_fAIFactor, 0.45f);
    ASSERT_EQ(pCatchUp->Stop(Context()), 0);
    Tree().SetFloat(Va2SettingMgr::ComputeId("Band.CatchUp.Distance4"), 480.f);
    // The 480 written after Stop does not arrive, so the distance is still 0.
    EXPECT_FLOAT_EQ(pCatchUp->m_aSteps[4].m_fDistance, 0.f);
}
