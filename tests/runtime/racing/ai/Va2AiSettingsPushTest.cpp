// How the AI tunables meet the racing setting tree: what each kind of row writes, who hears
// it, and the actors that keep their values to themselves.
#include <gtest/gtest.h>

#include <string>

#include "components/ComponentTestFixture.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

// Edits properties by their display names and checks what arrives in the component, in the setting
// tree and at a listener that counts its calls. An edit always lands in the member; it goes on to
// the tree only when the settings are declared and edit mode is on. The tests call PostObjectInit
// themselves, so that values, flags or a parent can be put in place first. The fixture turns edit
// mode on and off through EditModeScope, and makes and destroys the actor inside the life of its
// scopes.
class CountingListener : public Va2SettingListener {
public:
    void UpdateSettingValue(uint32_t uSettingId) override
    {
        ++m_iCalls;
        m_uLastId = uSettingId;
    }
    int m_iCalls = 0;
    uint32_t m_uLastId = 0;
};

class Va2AiSettingsPushTest : public ::testing::Test {
protected:
    Va2AiSettingsPushTest() { m_pActor = ObjectFactory::GetInstance()->CreateActor(StringId("AIManager")); }
    // The destructor's body runs before the members are torn down, so the actor goes while the
    // tree and edit mode scopes still exist.
    ~Va2AiSettingsPushTest() override { ObjectFactory::GetInstance()->DestroyActor(m_pActor); }
    template <typename T>
    T* Add()
    {
        return QorTest::AddComponent<T>(*m_pActor, m_desc);
    }
    Va2SettingMgr& Settings() { return QorTest::SettingTreeScope::Tree(); }
    // Gives the stored text instead of a number, since only the text tells a value written as a
    // float from one written as an int.
    std::string Text(const char* pPath) { return Settings().GetText(Va2SettingMgr::ComputeId(pPath)); }

    QorTest::EditModeScope m_editMode;
    QorTest::SettingTreeScope m_settings;
    Actor* m_pActor = nullptr;
    CreationDesc m_desc;
};

} // namespace

TEST_F(Va2AiSettingsPushTest, EditedValueReachesTheTreeAndItsListenersOnlyWhileSkipping)
{
    Va2AISettings* pSettings = Add<Va2AISettings>();
    ASSERT_EQ(pSettings->PostObjectInit(m_desc), 0);
    CountingListener listener;
    const uint32_t uJamSpeed = Va2SettingMgr::ComputeId("AIManager.AISettings.JamSpeed");
    Settings().AddListener(uJamSpeed, &listener);

    pSettings->SetPropertyFromText(StringId("Jammed speed"), "4.5");
    // Edit mode is still off, so the 4.5 stays in the component: the tree keeps the declared 3 and
    // the listener hears nothing.
    EXPECT_EQ(listener.m_iCalls, 0);
    EXPECT_FLOAT_EQ(Settings().GetFloat(uJamSpeed), 3.f);

    QorTest::EditModeScope::Set(true);
    pSettings->SetPropertyFromText(StringId("Jammed speed"), "6");
    EXPECT_EQ(listener.m_iCalls, 1);
    EXPECT_EQ(listener.m_uLastId, uJamSpeed);
    EXPECT_FLOAT_EQ(Settings().GetFloat(uJamSpeed), 6.f);
    // The listener is a local and the tree scope outlives the test body, so the tree must drop its
    // pointer here.
    Settings().RemoveListener(&listener);
}

TEST_F(Va2AiSettingsPushTest, EachRowKindWritesItsOwnForm)
{
    Va2AISettings* pSettings = Add<Va2AISettings>();
    ASSERT_EQ(pSettings->PostObjectInit(m_desc), 0);
    QorTest::EditModeScope::Set(true);
    pSettings->SetPropertyFromText(StringId("Use speed forecast time"), "true");
    pSettings->SetPropertyFromText(StringId("Display path"), "true");
    pSettings->SetPropertyFromText(StringId("Forced mode"), "3");
    // This bool is written through the float form, while DrawPath, also a bool, is written as a
    // plain 1.
    EXPECT_EQ(Text("AIManager.AISettings.UseSpeedForecastTime"), "1.000000"); // as float
    EXPECT_EQ(Text("AIManager.AISettings.DrawPath"), "1");
    EXPECT_EQ(Text("AIManager.AISettings.ForcedMode"), "3");
    // "Big Jam check" lands on the setting declared for it.
    pSettings->SetPropertyFromText(StringId("Big Jam check"), "7");
    EXPECT_FLOAT_EQ(Settings().GetFloat(Va2SettingMgr::ComputeId("AIManager.AISettings.BigJamCheck")), 7.f);

    // A float-text bool still reads back as true.
    QorTest::EditModeScope::Set(false);
    // With edit mode off, the false reaches only the member, and the tree still holds 1.000000.
    pSettings->SetPropertyFromText(StringId("Use speed forecast time"), "false");
    // This id asks for all settings to be read again in one call. The member turns from false back
    // to true, which shows that the text 1.000000 is read as true.
    pSettings->UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    EXPECT_TRUE(pSettings->m_bUseSpeedForecastTime);
    EXPECT_FLOAT_EQ(pSettings->m_fBigJamCheck, 7.f);
}

TEST_F(Va2AiSettingsPushTest, LevelValuesBecomeTheDeclaredDefaults)
{
    Va2AISettings* pSettings = Add<Va2AISettings>();
    // Set before the declaration and with edit mode off, so 0.75 can reach the tree only as the
    // value that PostObjectInit declares.
    pSettings->SetPropertyFromText(StringId("PID Integral duration"), "0.75");
    ASSERT_EQ(pSettings->PostObjectInit(m_desc), 0);
    const Va2SettingValue* pValue = Settings().FindSetting(Va2SettingMgr::ComputeId("AIManager.AISettings.PIDIntegralDuration"));
    ASSERT_NE(pValue, nullptr);
    EXPECT_FLOAT_EQ(Settings().GetFloat(Va2SettingMgr::ComputeId("AIManager.AISettings.PIDIntegralDuration")), 0.75f);
}

TEST_F(Va2AiSettingsPushTest, FlaggedActorDeclaresNothingAndNeverPushes)
{
    m_pActor->AddFlags(0x8);
    Va2AISettings* pSettings = Add<Va2AISettings>();
    ASSERT_EQ(pSettings->PostObjectInit(m_desc), 0);
    EXPECT_FALSE(pSettings->AreSettingsDeclared());
    EXPECT_EQ(Settings().FindSetting(Va2SettingMgr::ComputeId("AIManager.AISettings.JamSpeed")), nullptr);
    // Edit mode alone is not enough: the 9 lands in the member, but without declared settings
    // there is nothing to push to, and the edit does not create one.
    QorTest::EditModeScope::Set(true);
    pSettings->SetPropertyFromText(StringId("Jammed speed"), "9");
    EXPECT_FLOAT_EQ(pSettings->m_fJamSpeed, 9.f);
    EXPECT_EQ(Settings().FindSetting(Va2SettingMgr::ComputeId("AIManager.AISettings.JamSpeed")), nullptr);
}

TEST_F(Va2AiSettingsPushTest, CatchUpNeedsAParentActor)
{
    Va2CatchUp* pCatchUp = Add<Va2CatchUp>();
    // Without a parent the result is 0x10000 instead of 0 and no settings are declared. The
    // component still takes property edits, as Distance2 shows by landing in entry 2.
    EXPECT_EQ(pCatchUp->PostObjectInit(m_desc), 0x10000);
    EXPECT_FALSE(pCatchUp->AreSettingsDeclared());
    QorTest::EditModeScope::Set(true);
    pCatchUp->SetPropertyFromText(StringId("Distance2"), "120");
    EXPECT_FLOAT_EQ(pCatchUp->m_aSteps[2].m_fDistance, 120.f);
    EXPECT_EQ(Settings().FindSetting(Va2SettingMgr::ComputeId("AIManager.CatchUp.Distance2")), nullptr);
}

TEST_F(Va2AiSettingsPushTest, CatchUpStepsLandInTheirRecords)
{
    Actor* pRace = ObjectFactory::GetInstance()->CreateActor(StringId("Race"));
    // The parent has to be set before PostObjectInit, which fails without one.
    m_pActor->SetParent(pRace);
    Va2CatchUp* pCatchUp = Add<Va2CatchUp>();
    pCatchUp->SetPropertyFromText(StringId("Factor3"), "0.25");
    pCatchUp->SetPropertyFromText(StringId("AIFactor4"), "-0.5");
    ASSERT_EQ(pCatchUp->PostObjectInit(m_desc), 0);
    EXPECT_FLOAT_EQ(pCatchUp->m_aSteps[3].m_fFactor, 0.25f);
    // The row's digit picks the entry directly, and the negative factor keeps its sign both here
    // and in the tree.
    EXPECT_FLOAT_EQ(pCatchUp->m_aSteps[4].m_fAIFactor, -0.5f);
    EXPECT_FLOAT_EQ(Settings().GetFloat(Va2SettingMgr::ComputeId("AIManager.CatchUp.Factor3")), 0.25f);
    EXPECT_FLOAT_EQ(Settings().GetFloat(Va2SettingMgr::ComputeId("AIManager.CatchUp.AIFactor4")), -0.5f);
    // Detached first, so that Race is destroyed alone and the fixture's destructor still has its
    // own actor to destroy.
    m_pActor->SetParent(nullptr);
    ObjectFactory::GetInstance()->DestroyActor(pRace);
}
