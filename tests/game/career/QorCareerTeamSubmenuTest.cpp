// The career's team screen on a contract of the sample teams: mentalities, repair
// effectiveness, morale icon and text, the sign of the last morale change and the morale
// gauges that start before that change and move to today's morale.
#include "game/career/QorCareerTeamSubmenu.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "QorCareerManagerTestFixture.h"
#include "QorCareerMenuServices.h"
#include "support/SubmenuOwner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Brenmor;

namespace {

using TestOwner = TestSupport::SubmenuOwner;

// Each test writes a contract into the career record, opens the screen on it and reads back what
// the info panel shows. The panel is read by dotted clip paths, and the helpers turn a missing
// clip into a text that fails the comparison instead of a null access. The same scene serves every
// Open of a test, so a loop over cases rebuilds only the submenu.
class CareerTeamTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        CareerTest::StartMenuServices();
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        m_pScene = new Graphics::FlashRenderer();
        // A failure here ends SetUp, and gtest then skips the test body but still runs TearDown,
        // which copes with a submenu that was never made.
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/paged_submenu.fls", "TeamList"), 0);
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
    }
    void TearDown() override
    {
        // The submenu goes first, while the scene, the event manager and the GUI it was created on
        // still exist. The base fixture is torn down last, the reverse of SetUp.
        m_pSubmenu.reset();
        // Drops events still queued before the scene they could act on is released.
        QMUScriptEventManager::GetInstance().Clear();
        m_pScene.Reset();
        QMUGuiManager::ResetInstance();
        Input::InputManager::ResetInstance();
        Core::LocaleManager::ResetInstance();
        CareerTest::Fixture::TearDown();
    }

    // Returns a reference into the career record itself, so a test can change more fields
    // afterwards. It must do so before Open, because the tests read the panel straight after it
    // without running a frame.
    QorContractTeam& Contract(uint8_t uMorale, int8_t iGain)
    {
        QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 0, 0);
        record.m_Contract.m_uMorale = uMorale;
        record.m_Contract.m_iLastMoraleGain = iGain;
        return record.m_Contract;
    }
    // Stays void because ASSERT_EQ can only return from a void function. Assigning the new submenu
    // destroys that of the previous case before Create runs.
    void Open()
    {
        m_pSubmenu = std::make_unique<QorCareerTeamSubmenu>();
        ASSERT_EQ(m_pSubmenu->Create(&m_owner, m_pScene.Get()), 0);
        m_owner.SetActiveSubmenu(m_pSubmenu.get());
    }
    // Runs the game loop in steps of 0.05 s, so 0.2 s is about four steps. Script events are
    // updated before the GUI in each step, and the frame number keeps rising across calls within a
    // test.
    void Seconds(float fSeconds)
    {
        for (float f = 0.f; f < fSeconds; f += 0.05f) {
            QMUScriptEventManager::GetInstance().Update(++m_uFrame, 0.05f, 0.05f);
            QMUGuiManager::GetInstance()->Update(0.05f);
        }
    }
    Graphics::FlashRenderer* Clip(const char* pPath) const { return m_pSubmenu->GetInfoPanel()->GetSymbol(pPath); }
    std::string Label(const char* pPath) const
    {
        Graphics::FlashRenderer* pClip = Clip(pPath);
        return pClip ? pClip->GetCurrentLabel() : "<missing>";
    }
    std::u16string Text(const char* pPath) const
    {
        // The cast gives null both for a missing child and for one that is no text label, so
        // either reads as "<missing>".
        auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(m_pSubmenu->GetInfoPanel()->GetChild(pPath));
        return pLabel ? pLabel->GetText() : u"<missing>";
    }
    // The skin placed in a picture dummy.
    std::string Skin(const char* pPath) const
    {
        Graphics::HudNode* pDummy = m_pSubmenu->GetInfoPanel()->GetChild(pPath);
        if (!pDummy)
            return "<missing>";
        // Joins the skins of all direct panel children. An empty dummy gives "", distinct from
        // "<missing>", and two icons in one dummy give a joined name that matches no expected one.
        std::string sSkins;
        for (const auto& pChild : pDummy->GetChildren())
            if (auto* pPanel = dynamic_cast<Graphics::HudPanel*>(pChild.Get()))
                sSkins += pPanel->GetSkinName();
        return sSkins;
    }

    TestOwner m_owner;
    StrongPtr<Graphics::FlashRenderer> m_pScene;
    std::unique_ptr<QorCareerTeamSubmenu> m_pSubmenu;
    uint64_t m_uFrame = 0;
};

// The mechanic and the co-driver have different mentalities in every case, so mixing up the two
// people fails the test.
TEST_F(CareerTeamTest, MentalitiesAndRepairEffectiveness)
{
    struct Case {
        uint8_t uMechanicMentality, uCoDriverMentality, uSkill;
        const char *pTeamIcon, *pTeamText, *pCoDriverIcon, *pCoDriverText, *pSkillText;
        const char *pGauge2, *pGauge3;
    };
    // Mentality 0 is speed, 1 balanced and 2 reliable for both people. The first gauge is filled
    // at any of these skills and each skill step fills one more: skill 1 gives fill_first,
    // fill_others, void.
    const Case cases[] = {
        {0, 2, 0, "Speed", "MENTALITY_SPEED", "Reliable", "MENTALITY_RELIABILITY", "REPAIR_ABILITY_AVERAGE", "void", "void"},
        {1, 0, 1, "Balanced", "MENTALITY_BALANCED", "Speed", "MENTALITY_SPEED", "REPAIR_ABILITY_GOOD", "fill_others", "void"},
        {2, 1, 2, "Reliable", "MENTALITY_RELIABILITY", "Balanced", "MENTALITY_BALANCED", "REPAIR_ABILITY_EXCELLENT",
         "fill_others", "fill_others"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uSkill));
        QorContractTeam& contract = Contract(70, 0);
        contract.m_ChiefMechanic.m_uMentality = c.uMechanicMentality;
        contract.m_ChiefMechanic.m_uSkill = c.uSkill;
        contract.m_CoDriver.m_uMentality = c.uCoDriverMentality;
        Open();
        EXPECT_EQ(Skin("TeamMentality_Icon.Team_Moral_Icon"), c.pTeamIcon);
        EXPECT_EQ(Text("TXT_TeamMentality_Info"), QorMenuText(c.pTeamText));
        EXPECT_EQ(Skin("Mentality_Icon.Team_Moral_Icon"), c.pCoDriverIcon);
        EXPECT_EQ(Text("TXT_Mentality_Info"), QorMenuText(c.pCoDriverText));
        EXPECT_EQ(Text("TXT_Effectiveness_Info"), QorMenuText(c.pSkillText));
        EXPECT_EQ(Label("Mecha_Gauge.Gauge_1"), "fill_first");
        EXPECT_EQ(Label("Mecha_Gauge.Gauge_2"), c.pGauge2);
        EXPECT_EQ(Label("Mecha_Gauge.Gauge_3"), c.pGauge3);
        EXPECT_EQ(Text("TXT_Mechanic_Name"), contract.m_ChiefMechanic.GetFullName());
        EXPECT_EQ(Text("TXT_TeamMentality_Titre"), QorMenuText("TEAM_MENTALITY"));
    }
}

// Each morale band is checked at its lowest and highest value, so a limit moved by one fails: 64
// is still average and 65 already good.
TEST_F(CareerTeamTest, MoraleIconAndText)
{
    struct Case {
        uint8_t uMorale;
        const char *pIcon, *pText;
    };
    const Case cases[] = {{0, "VeryBad", "TEAM_MORALE_AWFUL"},     {24, "VeryBad", "TEAM_MORALE_AWFUL"},
                          {25, "Bad", "TEAM_MORALE_BAD"},           {49, "Bad", "TEAM_MORALE_BAD"},
                          {50, "Average", "TEAM_MORALE_AVERAGE"},   {64, "Average", "TEAM_MORALE_AVERAGE"},
                          {65, "Good", "TEAM_MORALE_GOOD"},         {84, "Good", "TEAM_MORALE_GOOD"},
                          {85, "VeryGood", "TEAM_MORALE_EXCELLENT"}, {100, "VeryGood", "TEAM_MORALE_EXCELLENT"}};
    for (const Case& c : cases) {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.uMorale));
        Contract(c.uMorale, 0);
        Open();
        EXPECT_EQ(Skin("Moral_Icon.Team_Moral_Icon"), c.pIcon);
        EXPECT_EQ(Text("TXT_TeamSOM_Info"), QorMenuText(c.pText));
    }
}

TEST_F(CareerTeamTest, SignOfTheLastMoraleChange)
{
    struct Case {
        int8_t iGain;
        const char* pState;
        std::u16string sText;
        int aiMedium[3];
        int aiLarge[3];
    };
    // Gains of 3 and 1 expect the same colours, as only the sign picks them. A gain of 0 shows an
    // empty text, not "0".
    const Case cases[] = {{3, "status_good", u"+3", {141, 199, 45}, {212, 244, 160}},
                          {1, "status_good", u"+1", {141, 199, 45}, {212, 244, 160}},
                          {0, "status_neutral", u"", {199, 199, 199}, {245, 245, 245}},
                          {-5, "status_bad", u"-5", {199, 46, 46}, {199, 162, 162}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.iGain));
        Contract(60, c.iGain);
        Open();
        EXPECT_EQ(Label("SOM"), c.pState);
        EXPECT_EQ(Text("SOM.TXT_CoDriver_Titre"), c.sText);
        const Math::Color32 uMedium = Graphics::ToColor32(Clip("SOM.Jauge_Circ_M")->GetColor());
        const Math::Color32 uLarge = Graphics::ToColor32(Clip("SOM.Jauge_Circ_L")->GetColor());
        EXPECT_EQ(uMedium, Graphics::MakeColor32(c.aiMedium[0], c.aiMedium[1], c.aiMedium[2], 255));
        EXPECT_EQ(uLarge, Graphics::MakeColor32(c.aiLarge[0], c.aiLarge[1], c.aiLarge[2], 255));
    }
}

// A gauge's frame is the morale plus 1, and the start uses the morale minus the last gain. Morale
// 70 after a change of -5 was 75, so both gauges start on frame 76 and the large one moves to 71.
TEST_F(CareerTeamTest, GaugesStartBeforeTheChangeAndMoveToTodaysMorale)
{
    struct Case {
        uint8_t uMorale;
        int8_t iGain;
        // The start is also held at the low end: morale 3 after a gain of 5 gives -2, which counts
        // as 0 and so frame 1.
        int iStartFrame, iEndFrame;
    };
    // the gauges' frames are 1 to 101: a morale before the change above 100, or a damaged
    // morale above 100, stays on the last frame
    const Case cases[] = {{70, -5, 76, 71}, {3, 5, 1, 4}, {100, 0, 101, 101}, {98, -5, 101, 99}, {99, -1, 101, 100},
                          {97, -4, 101, 98}, {120, 0, 101, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uMorale));
        Contract(c.uMorale, c.iGain);
        Open();
        EXPECT_EQ(Clip("SOM.Jauge_Circ_M")->GetCurrentFrame(), c.iStartFrame);
        EXPECT_EQ(Clip("SOM.Jauge_Circ_L")->GetCurrentFrame(), c.iStartFrame);
        // The large gauge waits before it moves, so it must still show the old morale here.
        Seconds(0.2f);
        EXPECT_EQ(Clip("SOM.Jauge_Circ_L")->GetCurrentFrame(), c.iStartFrame); // not yet
        Seconds(5.f);
        EXPECT_EQ(Clip("SOM.Jauge_Circ_L")->GetCurrentFrame(), c.iEndFrame);
        // The medium gauge never follows; it keeps marking the morale before the change.
        EXPECT_EQ(Clip("SOM.Jauge_Circ_M")->GetCurrentFrame(), c.iStartFrame);
    }
}

TEST_F(CareerTeamTest, ADamagedPersonShowsNoMentalityAndNothingBreaks)
{
    // The gain of -2 gives the large gauge a real move to make, from frame 43 to 41.
    QorContractTeam& contract = Contract(40, -2);
    // Mentality 7 and skill 200 lie outside the 0 to 2 the other tests use. The icon dummy must be
    // there but empty, and the morale of 40 must still show its icon.
    contract.m_ChiefMechanic.m_uMentality = 7;
    contract.m_ChiefMechanic.m_uSkill = 200;
    Open();
    EXPECT_EQ(Skin("TeamMentality_Icon.Team_Moral_Icon"), "");
    EXPECT_EQ(Text("TXT_Effectiveness_Info"), u"");
    EXPECT_EQ(Skin("Moral_Icon.Team_Moral_Icon"), "Bad");
    // The gauge event goes dead with the screen.
    m_pSubmenu.reset();
    // Nothing is expected afterwards: the test passes if the loop runs on without the screen and
    // no event reaches into the destroyed submenu.
    Seconds(1.f);
}

} // namespace
