// The HUD's bonus and malus panels of a points challenge: titles from the event's modifiers,
// the appear label by sign, updates of an attached panel, the commit into the score panel and
// the chain of panels staying connected when one in the middle leaves.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/QorWeeklyScore.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;

namespace {

constexpr const char* kTexts = "EVENT_MODIFICATION_DRIFT_BONUS = Slide plus\n"
                               "EVENT_MODIFICATION_DRIFT_MALUS = Slide minus\n"
                               "EVENT_MODIFICATION_JUMP_BONUS = Air plus\n"
                               "EVENT_MODIFICATION_JUMP_MALUS = Air minus\n"
                               "EVENT_MODIFICATION_DAMAGE_BONUS = Crash plus\n"
                               "EVENT_MODIFICATION_DAMAGE_MALUS = Crash minus\n"
                               "EVENT_MODIFICATION_OFF_ROAD_MALUS = Grass minus\n";

class HudBonusMalusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        Core::LocaleManager::ResetInstance();
        ASSERT_EQ(Core::LocaleManager::GetInstance()->ParseText(kTexts, "bonus texts"), 0);
        m_pRaces = TestSupport::MakeRaceManager();
        m_pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
        GameServices::Actor* pHudActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("BonusHud"));
        m_actors.push_back(pHudActor);
        m_pHud = new QorHUD(*pHudActor, m_desc);
        pHudActor->AddComponent(m_pHud);
        m_pHud->m_pHudRoot = Graphics::FlashRendererPtr(new FlashRenderer());
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS"), 0);
    }

    void TearDown() override
    {
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(*it);
        m_pRaces = nullptr;
        Core::LocaleManager::ResetInstance();
        Graphics::ResetResourceManagers();
        GameServices::ObjectFactory::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    // Runs the scenes for a while and the end callbacks that came due.
    static void Advance(float fSeconds)
    {
        for (float t = 0.f; t < fSeconds; t += 0.1f) {
            std::vector<CallbackPtr> due;
            FlashRenderer::AdvanceAll(0.1f, due);
            for (const CallbackPtr& pCallback : due)
                InvokeCallback(pCallback);
        }
    }

    static std::u16string Text(const Graphics::HudNode* pNode, const char* pPath)
    {
        const auto* pLabel = pNode ? dynamic_cast<const Graphics::HudTextLabel*>(pNode->GetChild(pPath)) : nullptr;
        return pLabel ? pLabel->GetText() : u"<missing>";
    }

    FlashRenderer* Panel(QorHudEvent eKind) const { return m_pHud->GetBonusMalusPanel(eKind); }
    const Graphics::HudNode* ScoreDummy() const { return m_pHud->m_pHudRoot->GetChild("HUD_Pts.Element_MalusBonus"); }

    QorTest::EditModeScope m_editMode;
    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    QorHUD* m_pHud = nullptr;
    std::vector<GameServices::Actor*> m_actors;
};

// Titles follow the sign of the event's modifier; off-road is always a malus; every panel
// starts stopped and detached.
TEST_F(HudBonusMalusTest, TitlesFollowTheEventModifiers)
{
    struct Case {
        int iDrift, iJump, iDamage;
        const char16_t* pDrift;
        const char16_t* pJump;
        const char16_t* pDamage;
    };
    const Case cases[] = {
        {0, 0, 0, u"Slide minus :", u"Air minus :", u"Crash minus :"},
        {5, -3, 1, u"Slide plus :", u"Air minus :", u"Crash plus :"},
        {-1, 2, -7, u"Slide minus :", u"Air plus :", u"Crash minus :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drift " << c.iDrift << " jump " << c.iJump << " damage " << c.iDamage);
        m_pRaces->m_CurrentEvent.m_iDriftDistancePoints = c.iDrift;
        m_pRaces->m_CurrentEvent.m_iJumpDistancePoints = c.iJump;
        m_pRaces->m_CurrentEvent.m_iDamagePoints = c.iDamage;
        m_pRaces->m_CurrentEvent.m_iOffRoadDistancePoints = 9;
        ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
        EXPECT_EQ(Text(Panel(E_DRIFT), "TXT_MalusBonus_Titre"), c.pDrift);
        EXPECT_EQ(Text(Panel(E_JUMP), "TXT_MalusBonus_Titre"), c.pJump);
        EXPECT_EQ(Text(Panel(E_DAMAGE), "TXT_MalusBonus_Titre"), c.pDamage);
        EXPECT_EQ(Text(Panel(E_OFF_ROAD), "TXT_MalusBonus_Titre"), u"Grass minus :");
        for (int iKind = 0; iKind < E_HUD_EVENT_COUNT; ++iKind) {
            EXPECT_TRUE(Panel(static_cast<QorHudEvent>(iKind))->IsStopped());
            EXPECT_FALSE(m_pHud->IsBonusMalusAttached(static_cast<QorHudEvent>(iKind)));
        }
    }
}

// The first update attaches the panel with the appear label of its sign (0 counts as a malus)
// and shows the absolute points.
TEST_F(HudBonusMalusTest, FirstUpdateAttachesWithTheLabelOfItsSign)
{
    struct Case {
        float fPoints;
        const char* pLabel;
        const char16_t* pText;
    };
    const Case cases[] = {{0.f, "malus_appear", u"0"}, {12.7f, "bonus_appear", u"12"}, {-30.f, "malus_appear", u"30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "points " << c.fPoints);
        ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
        m_pHud->UpdateBonusMalusPoints(c.fPoints, E_JUMP);
        ASSERT_TRUE(m_pHud->IsBonusMalusAttached(E_JUMP));
        EXPECT_EQ(Panel(E_JUMP)->GetParent(), ScoreDummy());
        EXPECT_EQ(Panel(E_JUMP)->GetCurrentLabel(), c.pLabel);
        EXPECT_EQ(Text(Panel(E_JUMP), "TXT_MalusBonus_Points"), c.pText);
    }
}

// While the appear animation plays an update heads for the disappear-start label of the
// sign; once the panel rests (stopped) an update only rewrites its points.
TEST_F(HudBonusMalusTest, UpdateWhilePlayingHeadsForDisappearStart)
{
    ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
    m_pHud->UpdateBonusMalusPoints(4.f, E_DRIFT);
    m_pHud->UpdateBonusMalusPoints(9.f, E_DRIFT);
    EXPECT_EQ(Panel(E_DRIFT)->GetCurrentLabel(), "bonus_disappear_start");
    m_pHud->UpdateBonusMalusPoints(-9.f, E_DRIFT);
    EXPECT_EQ(Panel(E_DRIFT)->GetCurrentLabel(), "malus_disappear_start");

    Panel(E_DRIFT)->Stop();
    const size_t uPlayed = Panel(E_DRIFT)->GetPlayedLabels().size();
    m_pHud->UpdateBonusMalusPoints(55.f, E_DRIFT);
    EXPECT_EQ(Panel(E_DRIFT)->GetPlayedLabels().size(), uPlayed);
    EXPECT_EQ(Text(Panel(E_DRIFT), "TXT_MalusBonus_Points"), u"55");
}

// Drift then jump attached: committing the drift panel writes the score, plays "change",
// and once the drift panel has left the jump panel sits in the score panel's dummy.
TEST_F(HudBonusMalusTest, CommitOfTheFirstPanelKeepsTheNextOneConnected)
{
    ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
    m_pHud->UpdateBonusMalusPoints(20.f, E_DRIFT);
    m_pHud->UpdateBonusMalusPoints(-8.f, E_JUMP);
    ASSERT_EQ(Panel(E_DRIFT)->GetParent(), ScoreDummy());
    ASSERT_NE(Panel(E_JUMP)->GetParent(), nullptr);
    EXPECT_EQ(Panel(E_JUMP)->GetParent()->GetParent(), Panel(E_DRIFT));

    m_pHud->CommitBonusMalusPoints(480.f, true, E_DRIFT);
    EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points"), u"480");
    EXPECT_EQ(m_pHud->m_pHudRoot->GetSymbol("HUD_Pts")->GetCurrentLabel(), "change");
    EXPECT_EQ(Panel(E_DRIFT)->GetCurrentLabel(), "bonus_disappear");
    Advance(2.f);
    EXPECT_FALSE(m_pHud->IsBonusMalusAttached(E_DRIFT));
    EXPECT_TRUE(Panel(E_DRIFT)->IsStopped());
    EXPECT_EQ(Panel(E_JUMP)->GetParent(), ScoreDummy());

    // The jump panel is the end of the chain: the next panel hangs inside it.
    m_pHud->UpdateBonusMalusPoints(3.f, E_DAMAGE);
    ASSERT_NE(Panel(E_DAMAGE)->GetParent(), nullptr);
    EXPECT_EQ(Panel(E_DAMAGE)->GetParent()->GetParent(), Panel(E_JUMP));

    // The last panel leaving makes the one it sat in the end again.
    m_pHud->CommitBonusMalusPoints(500.f, true, E_DAMAGE);
    Advance(2.f);
    EXPECT_FALSE(m_pHud->IsBonusMalusAttached(E_DAMAGE));
    m_pHud->UpdateBonusMalusPoints(-1.f, E_OFF_ROAD);
    ASSERT_NE(Panel(E_OFF_ROAD)->GetParent(), nullptr);
    EXPECT_EQ(Panel(E_OFF_ROAD)->GetParent()->GetParent(), Panel(E_JUMP));
}

// A commit for a panel that is not attached changes nothing.
TEST_F(HudBonusMalusTest, CommitOfADetachedPanelDoesNothing)
{
    ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
    m_pHud->SetScorePoints(100.f);
    m_pHud->CommitBonusMalusPoints(999.f, true, E_DAMAGE);
    EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points"), u"100");
    EXPECT_TRUE(Panel(E_DAMAGE)->IsStopped());
    EXPECT_TRUE(m_pHud->m_pHudRoot->GetSymbol("HUD_Pts")->GetPlayedLabels().empty());
}

// The score panel appears at the countdown only in a weekly challenge with a score.
TEST_F(HudBonusMalusTest, ScorePanelAppearsInAWeeklyChallengeWithAScore)
{
    struct Case {
        int eMode;
        bool bNoScore;
        bool bShown;
    };
    const Case cases[] = {{QorGameMode::MODE_WEEKLY_CHALLENGE, false, true},
                          {QorGameMode::MODE_WEEKLY_CHALLENGE, true, false},
                          {QorGameMode::MODE_QUICKRACE, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.eMode << " no score " << c.bNoScore);
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS"), 0);
        m_pRaces->SetGameMode(c.eMode);
        m_pRaces->m_CurrentEvent.m_bNoScore = c.bNoScore;
        m_pRaces->m_CurrentEvent.m_iInitialScore = 1500;
        m_pHud->ShowScorePanel();
        const FlashRenderer* pPts = m_pHud->m_pHudRoot->GetSymbol("HUD_Pts");
        ASSERT_NE(pPts, nullptr);
        EXPECT_EQ(pPts->GetCurrentLabel() == "appear", c.bShown);
        EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points") == u"1500", c.bShown);
        if (c.bShown) {
            EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points_Titre"), u"Score");
        }
    }
}

// The weekly score through the HUD: a jump shows its running points on the jump panel, and two
// seconds after landing the score panel shows the score with the jump's points and the panel
// leaves.
TEST_F(HudBonusMalusTest, WeeklyScoreDrivesThePanelsThroughTheHud)
{
    ASSERT_EQ(QorHUD::GetInstance(), m_pHud);
    ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
    auto* pStats = new QorVehicleRaceStats(*m_actors.front(), m_desc);
    m_actors.front()->AddComponent(pStats);
    pStats->m_fScore = 700.f;
    QorEvent event;
    event.m_iJumpDistancePoints = 4;
    QorWeeklyScoreSample air;
    air.bAirborne = true;
    air.fDistance = 0.25f;
    for (int i = 0; i < 50; ++i) // 0.5 s in the air: 12.5 m
        QorWeeklyScore::Update(*pStats, event, air, 0.01f, &GetHudWeeklyScoreDisplay());
    ASSERT_TRUE(m_pHud->IsBonusMalusAttached(E_JUMP));
    EXPECT_EQ(Text(Panel(E_JUMP), "TXT_MalusBonus_Points"), u"50");
    EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points"), u"700");
    for (int i = 0; i < 210; ++i)
        QorWeeklyScore::Update(*pStats, event, QorWeeklyScoreSample{}, 0.01f, &GetHudWeeklyScoreDisplay());
    EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points"), u"750");
    EXPECT_EQ(Panel(E_JUMP)->GetCurrentLabel(), "bonus_disappear");
    Advance(2.f);
    EXPECT_FALSE(m_pHud->IsBonusMalusAttached(E_JUMP));
}

} // namespace

// An event may start the score at the largest integer it can send (2147483647, which a
// float holds as 2^31) and rates can drive it past any integer or to NaN: the score and the
// points are shown within an int's range, never through an undefined conversion.
TEST_F(HudBonusMalusTest, ScoresBeyondAnIntegerAreShownClamped)
{
    ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
    struct Case {
        float fScore;
        const char16_t* pShown;
    };
    const Case cases[] = {{static_cast<float>(2147483647), u"2147483647"},
                          {1e30f, u"2147483647"},
                          {-1e30f, u"-2147483648"},
                          {std::numeric_limits<float>::infinity(), u"2147483647"},
                          {std::numeric_limits<float>::quiet_NaN(), u"0"},
                          {-12.75f, u"-12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fScore);
        m_pHud->SetScorePoints(c.fScore);
        EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points"), c.pShown);
    }
    m_pHud->UpdateBonusMalusPoints(-1e30f, E_JUMP);
    EXPECT_EQ(Text(Panel(E_JUMP), "TXT_MalusBonus_Points"), u"2147483647");
    m_pHud->CommitBonusMalusPoints(1e30f, false, E_JUMP);
    EXPECT_EQ(Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points"), u"2147483647");
}
