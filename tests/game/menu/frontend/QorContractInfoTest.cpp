// The contract menu over the sample data and a career: the ending contract shown alone after a
// season, the cards' morale bands, a carousel that stops at its ends, and the signature of the
// offer the player confirms.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/race/data/RallyData.h"
#include "game/menu/frontend/QorContractInfo.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerMenuServices.h"

using namespace Brenmor;

namespace {

// Career states in the form the record's m_uState holds them. The tests pair this one with a
// contract under review and the next one with the choice between offers.
constexpr uint8_t kSeasonPodium = 12;
constexpr uint8_t kChooseContract = 4;

// Adds the menu services and one contract menu to the career fixture. Tests change the career
// record through a reference, let the menu redraw with Open or RefreshOffers, then read the card's
// nodes.
class ContractInfoTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        CareerTest::StartMenuServices();
        // The shared flash resources have to exist before the menu is created, and TearDown
        // releases them only after the menu is gone.
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pMenu = std::make_unique<QorContractInfo>();
        ASSERT_EQ(m_pMenu->Create(nullptr, nullptr), 0);
        // Cards() dereferences this pointer without a check, so a missing renderer has to stop the
        // test here.
        ASSERT_NE(m_pMenu->GetCardRenderer(), nullptr);
    }
    void TearDown() override
    {
        // The order matters: the message box and the menus are closed while the menu object still
        // exists, because the GUI manager was given only a raw pointer to it.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        // Timed events still waiting are dropped so that none is left over for the next test.
        QMUScriptEventManager::GetInstance().Clear();
        QorNavigationMenu::ReleaseFlashResources();
        QMUGuiManager::ResetInstance();
        Input::InputManager::ResetInstance();
        CareerTest::Fixture::TearDown();
        Core::LocaleManager::ResetInstance();
    }

    void Open() { QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get()); }
    // Game time passes in frames of 0.1 s: the timed events and the scenes advance.
    void Advance(float fSeconds)
    {
        // The margin of 0.01 keeps rounding in the summed steps from adding a frame. For 2.4 s the
        // bound is 2.39, so t runs from 0 to about 2.3, which makes 24 frames.
        for (float t = 0.f; t < fSeconds - 0.01f; t += 0.1f) {
            // The number goes on rising over several Advance calls, so the event manager does not
            // see a frame twice within a test.
            ++m_uFrame;
            QMUScriptEventManager::GetInstance().SetCurrentFrame(m_uFrame);
            // Events run before the GUI, so a scene started by an event already moves in the same
            // frame.
            QMUScriptEventManager::GetInstance().Update(m_uFrame, 0.1f, 0.1f);
            QMUGuiManager::GetInstance()->Update(0.1f);
        }
    }
    Graphics::FlashRenderer& Cards() { return *m_pMenu->GetCardRenderer(); }
    // Gives -1 both for a path that leads nowhere and for a node that is not a text label.
    int TextIdOf(const char* pPath)
    {
        auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(Cards().GetChild(pPath));
        return pLabel ? pLabel->GetTextId() : -1;
    }
    std::string IconOf(const char* pPath)
    {
        Graphics::HudNode* pDummy = Cards().GetChild(pPath);
        if (!pDummy || pDummy->GetChildren().size() != 1)
            return "<none>";
        auto* pPanel = dynamic_cast<Graphics::HudPanel*>(pDummy->GetChildren()[0].Get());
        return pPanel ? pPanel->GetSkinName() : "<not a skin>";
    }
    bool Prompted(const char* pBox) const { return Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(pBox)); }

    std::unique_ptr<QorContractInfo> m_pMenu;
    uint64_t m_uFrame = 0;
};

TEST_F(ContractInfoTest, AfterASeasonTheEndingContractComesAloneThenTheFirstValidateShowsTheOffers)
{
    QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR2), kSeasonPodium);
    record.m_Contract.m_uMorale = 75;
    // A copy, so the later comparison can show that the record itself was left unchanged.
    const uint8_t uTeam = record.m_Contract.m_uTeamIndex;
    // Set before Open, because the mode decides whether the menu shows the running contract alone
    // or the offers.
    m_pMenu->SetReviewMode(true);
    Open();

    ASSERT_EQ(m_pMenu->GetShownContracts().size(), 1u);
    EXPECT_EQ(m_pMenu->GetShownContracts()[0].m_uTeamIndex, uTeam);
    EXPECT_EQ(m_pMenu->GetItemCount(), 1);
    EXPECT_EQ(m_pMenu->m_iTitle, 2747);
    EXPECT_TRUE(m_pMenu->IsInputLocked());

    // Both presses fall into the locked time and must have no effect: the menu neither leaves the
    // review nor closes.
    m_pMenu->Validate();
    m_pMenu->Cancel();
    EXPECT_TRUE(m_pMenu->IsReviewMode()) << "no input while the ending contract is shown";
    EXPECT_TRUE(m_pMenu->IsOpen());
    // The two checks enclose the end of the lock: after 24 frames it still holds, after 26 it is
    // gone.
    Advance(2.4f);
    EXPECT_TRUE(m_pMenu->IsInputLocked()) << "2.4 s";
    Advance(0.2f);
    EXPECT_FALSE(m_pMenu->IsInputLocked()) << "2.6 s";

    // The first press after the lock only switches from the review to the offers. The title id
    // changes with it, from 2747 to 276, and the selection starts at the first offer.
    m_pMenu->Validate();
    EXPECT_FALSE(m_pMenu->IsReviewMode());
    EXPECT_FALSE(Prompted("ConfirmContract")) << "the first validate signs nothing";
    EXPECT_EQ(record.m_Contract.m_uTeamIndex, uTeam);
    EXPECT_EQ(m_pMenu->m_iTitle, 276);
    // morale 75 in the second championship: five offers
    EXPECT_EQ(m_pMenu->GetShownContracts().size(), 5u);
    EXPECT_EQ(m_pMenu->GetItemCount(), 5);
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), 0);
}

TEST_F(ContractInfoTest, TheCardShowsTheTeamsMoraleInFiveBands)
{
    struct Case {
        uint8_t uMorale;
        const char* pIcon;
        int iText;
    };
    // Each band is tested at both of its ends. The lower bounds 85, 65, 50 and 25 belong to the
    // band above them: 85 is still "VeryGood", 84 is already "Good".
    const Case cases[] = {
        {100, "VeryGood", 427}, {85, "VeryGood", 427}, {84, "Good", 425}, {65, "Good", 425},
        {64, "Average", 426},   {50, "Average", 426},  {49, "Bad", 428},  {25, "Bad", 428},
        {24, "VeryBad", 429},   {0, "VeryBad", 429},
    };
    QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR2), kSeasonPodium);
    m_pMenu->SetReviewMode(true); // the card of the current contract, whose morale we set
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uMorale));
        // The menu is not opened in this test. The new morale reaches the card through the record
        // and the RefreshOffers call below.
        record.m_Contract.m_uMorale = c.uMorale;
        const QorContractInfo::IconText band = QorContractInfo::MoraleBand(c.uMorale);
        // The band holds C strings, so their characters have to be compared, not their addresses.
        // The card's icon below comes as a std::string, where EXPECT_EQ compares the text.
        EXPECT_STREQ(band.pIcon, c.pIcon);
        EXPECT_EQ(band.iText, c.iText);
        m_pMenu->RefreshOffers();
        EXPECT_EQ(TextIdOf("Contrat.TXT_TeamMoral_Info"), c.iText);
        EXPECT_EQ(IconOf("Contrat.Team_Moral_Icon"), c.pIcon);
    }
}

// The card's flag row: one flag per rally the crew drives, in calendar order, as the calendar
// lists them; a crew of the top championship drives every rally.
TEST_F(ContractInfoTest, TheCardFlagsTheRalliesTheCrewDrives)
{
    // Turns a name into the index CareerRecord expects. An unknown name is reported as a failure
    // and index 0 is returned, so the test runs on.
    auto teamNamed = [this](const char* pName) {
        for (uint32_t i = 0; i < m_pRaceManager->GetTeamCount(); ++i)
            if (m_pRaceManager->GetTeamDataByIndex(i)->GetName() == StringId(pName))
                return static_cast<int>(i);
        ADD_FAILURE() << "no team " << pName;
        return 0;
    };
    auto countryOf = [this](const char* pRally) {
        for (uint32_t i = 0; i < m_pRaceManager->GetRallyCount(); ++i) {
            const RallyData* pData = m_pRaceManager->GetRallyDataByIndex(static_cast<int>(i));
            if (pData->GetName() == StringId(pRally))
                return std::string(QorNationality(pData->m_eCountry).GetName());
        }
        ADD_FAILURE() << "no rally " << pRally;
        return std::string();
    };
    // One entry per rally in index order, with repeats kept: a country that holds two rallies has
    // to appear twice in the row.
    std::vector<std::string> every;
    for (uint32_t i = 0; i < m_pRaceManager->GetRallyCount(); ++i)
        every.push_back(QorNationality(m_pRaceManager->GetRallyDataByIndex(static_cast<int>(i))->m_eCountry).GetName());
    struct Case {
        const char* pTeam;
        std::vector<std::string> flags;
    };
    // The first team is checked against a fixed list, the second against all rallies. The second
    // is found through its championship, and its name is turned back into an index in the loop.
    const Case cases[] = {
        // the crew's own list, in the calendar's order
        {"Team_JQOR_01",
         {countryOf("DE_DEUTSCHLAND"), countryOf("FI_STAGE01"), countryOf("FI_STAGE01_EVENING"),
          countryOf("FR_FRANCECORSE"), countryOf("GB_WALESGB"), countryOf("MC_MONTECARLO"), countryOf("PL_POLAND"),
          countryOf("PT_PORTUGAL")}},
        {Team(FirstTeamOf(QorChampionships::QOR)).GetName().c_str(), every},
    };
    m_pMenu->SetReviewMode(true); // the card of the current contract
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pTeam);
        CareerRecord(teamNamed(c.pTeam), kSeasonPodium);
        m_pMenu->RefreshOffers();
        Graphics::HudNode* pRow = Cards().GetChild("Contrat.Flag");
        ASSERT_NE(pRow, nullptr);
        // each element of the row holds its country's skin in its "Flag_1" place
        std::vector<std::string> shown;
        for (const auto& pFlag : pRow->GetChildren()) {
            Graphics::HudNode* pPlace = pFlag->GetDirectChild("Flag_1");
            ASSERT_NE(pPlace, nullptr);
            std::string sSkin = "<none>";
            for (const auto& pContent : pPlace->GetChildren())
                if (auto* pPanel = dynamic_cast<Graphics::HudPanel*>(pContent.Get()))
                    sSkin = pPanel->GetSkinName();
            shown.push_back(sSkin);
        }
        // Comparing whole vectors checks the number and the order of the flags as well as their
        // countries.
        EXPECT_EQ(shown, c.flags);
    }
}

// After a season the card's conditions play their verdict a second after the card shows:
// bad below morale 50, good from 50.
TEST_F(ContractInfoTest, TheReviewedContractsConditionsAreBadBelowFifty)
{
    struct Case {
        uint8_t uMorale;
        const char* pVerdict;
    };
    // 49 and 50 lie on either side of the limit, 0 and 100 are the ends of the range used.
    const Case cases[] = {{0, "conditions_bad"}, {49, "conditions_bad"}, {50, "conditions_good"}, {100, "conditions_good"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uMorale));
        QorCareerData& record = CareerRecord(FirstTeamOf(QorChampionships::QOR2), kSeasonPodium);
        record.m_Contract.m_uMorale = c.uMorale;
        m_pMenu->SetReviewMode(true);
        Open();
        Graphics::FlashRenderer* pConditions = Cards().GetSymbol("Contrat.Conditions");
        ASSERT_NE(pConditions, nullptr);
        // The list of played labels keeps growing, also from one case to the next. Only what comes
        // after this position belongs to the current opening.
        const size_t uBefore = pConditions->GetPlayedLabels().size();
        // The list is fetched again on each call, so the same lambda shows what has been played up
        // to that moment.
        const auto played = [&]() {
            const std::vector<std::string>& all = pConditions->GetPlayedLabels();
            return std::vector<std::string>(all.begin() + static_cast<long>(uBefore), all.end());
        };
        // 8 frames must play nothing. The 4 that follow bring the total to 1.2 s, which encloses
        // the start at one second.
        Advance(0.8f);
        EXPECT_TRUE(played().empty()) << "not before a second";
        Advance(0.4f);
        EXPECT_EQ(played(), std::vector<std::string>{"conditions"});
        Advance(10.f); // the animation ends on its verdict
        // The verdict label has to exist before its frame can be compared. Both verdicts start
        // from the same "conditions" label, so only the frame where the scene comes to rest tells
        // good from bad.
        ASSERT_GE(pConditions->GetLabelFrame(c.pVerdict), 0);
        EXPECT_EQ(pConditions->GetCurrentFrame(), pConditions->GetLabelFrame(c.pVerdict));
        QMUGuiManager::GetInstance()->CloseAllMenus();
        // Events of this opening must not fire during the next case, which opens the same menu
        // again.
        QMUScriptEventManager::GetInstance().Clear();
    }
}

// The card's experience: the team's years plus the seasons of the career, "year" for exactly
// one, "years" otherwise.
TEST_F(ContractInfoTest, TheCardsExperienceCountsTheCareersSeasonsAndSaysYearForOne)
{
    struct Case {
        int iExperience;
        uint8_t uSeasons;
        int iYears;
        int iText;
    };
    // The two numbers are added: 5 and 2 give 7 years with text 2845. A total of 1 takes text 2846
    // whichever side it comes from, and 0 takes the plural.
    const Case cases[] = {{0, 0, 0, 2845}, {0, 1, 1, 2846}, {1, 0, 1, 2846}, {1, 1, 2, 2845}, {5, 2, 7, 2845}};
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    ASSERT_NE(pLocale, nullptr);
    // If both ids gave the same text, the checks in the loop could not tell which one the card
    // used.
    ASSERT_NE(pLocale->PrintString16(2845, 1), pLocale->PrintString16(2846, 1)) << "two different texts";
    const int iTeam = FirstTeamOf(QorChampionships::QOR2);
    QorCareerData& record = CareerRecord(iTeam, kSeasonPodium);
    // The race manager's team is changed in place, so its value is kept here and put back after
    // the loop.
    TeamData& team = const_cast<TeamData&>(Team(iTeam));
    const int iKept = team.m_iExperience;
    m_pMenu->SetReviewMode(true); // the card of the current contract
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iExperience << " + " << int(c.uSeasons));
        team.m_iExperience = c.iExperience;
        record.m_uSeasons = c.uSeasons;
        m_pMenu->RefreshOffers();
        auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(Cards().GetChild("Contrat.TXT_Exp"));
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->GetText(), pLocale->PrintString16(c.iText, c.iYears));
    }
    team.m_iExperience = iKept;
}

TEST_F(ContractInfoTest, TheCarouselStopsAtItsEnds)
{
    // Morale 75 in this championship gives five offers, enough for cards between the first and the
    // last.
    CareerRecord(FirstTeamOf(QorChampionships::QOR2), kChooseContract).m_Contract.m_uMorale = 75;
    Open();
    // Lets the opening play out, so that the labels counted from here on come from the moves.
    Advance(1.f);
    const int iShown = static_cast<int>(m_pMenu->GetShownContracts().size());
    ASSERT_EQ(iShown, 5);

    // The index alone would not show a slide that plays and returns to the same card, so the
    // number of played labels is compared as well.
    const size_t uPlayed = Cards().GetPlayedLabels().size();
    m_pMenu->MoveLeft();
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), 0);
    EXPECT_EQ(Cards().GetPlayedLabels().size(), uPlayed) << "no slide before the first card";

    m_pMenu->MoveRight();
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), 1);
    EXPECT_EQ(Cards().GetCurrentLabel(), "change_right");
    // The first move has reached index 1. With five offers this loop runs for i = 2, 3 and 4 and
    // ends on index 4, where the slide has a label of its own.
    for (int i = 2; i < iShown; ++i)
        m_pMenu->MoveRight();
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), iShown - 1);
    EXPECT_EQ(Cards().GetCurrentLabel(), "change_right_last");
    EXPECT_TRUE(Cards().GetSymbol("Contrat_tmp_1")->IsStopped()) << "no card right of the last";

    const size_t uPlayedAtEnd = Cards().GetPlayedLabels().size();
    m_pMenu->MoveRight();
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), iShown - 1);
    EXPECT_EQ(Cards().GetPlayedLabels().size(), uPlayedAtEnd) << "no slide past the last card";
}

TEST_F(ContractInfoTest, OnlyAYesToTheConfirmationSignsTheSelectedOffer)
{
    for (const bool bYes : {false, true}) {
        SCOPED_TRACE(bYes ? "yes" : "no");
        // A reference to the live career. Assigning a default record resets it in place, so both
        // rounds start without a contract.
        QorCareerData& record = Career();
        record = QorCareerData();
        record.m_uState = kChooseContract; // a new career: no contract yet
        Open();
        ASSERT_EQ(m_pMenu->GetShownContracts().size(), 3u);
        // Moves off the first offer, so that signing it regardless of the selection would be
        // noticed.
        m_pMenu->MoveRight();
        // Copied before the answer, so the comparison does not depend on the menu's list staying
        // as it is after the signature.
        const QorContractTeam chosen = m_pMenu->GetShownContracts()[1];

        m_pMenu->Validate();
        ASSERT_TRUE(Prompted("ConfirmContract"));
        EXPECT_FALSE(record.m_Contract.IsValid()) << "nothing signed before the answer";
        // The same steps run for both answers, so the signature can only come from the value
        // passed here.
        ASSERT_EQ(Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(bYes), 0);
        EXPECT_EQ(record.m_Contract.IsValid(), bYes);
        if (bYes) {
            EXPECT_EQ(record.m_Contract.m_uTeamIndex, chosen.m_uTeamIndex);
            EXPECT_EQ(record.m_Contract.m_ChiefMechanic.m_uMentality, chosen.m_ChiefMechanic.m_uMentality);
            EXPECT_TRUE(Prompted("ContractChosen"));
        }
        // A box may still be up at this point, such as "ContractChosen" after a yes; it is removed
        // before the next round opens the menu again.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

} // namespace
