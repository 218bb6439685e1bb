// The weekly menu over the sample data with a recording HTTP client: what opening an event
// asks of the event server, how a launch's answers turn into prompts and races, the bumpers
// over past events, the race items each event allows, the modifier panel, the front end's tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/enums/QorGameEnums.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/online/QorEvent.h"
#include "game/online/QorWeeklyMenu.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/HudWidgets.h"
#include "platform/object/ObjectFactory.h"
#include "platform/locale/LocaleManager.h"
#include "tests/game/menu/frontend/QorFrontEndMenuTestFixture.h"
#include "tests/game/online/OnlineTestSupport.h"

namespace {

using Brenmor::Graphics::FlashRenderer;

// 2023-11-14 22:13:20 UTC, a Tuesday: the sample event runs from the 10th to the 20th at noon.
constexpr int64_t kNow = OnlineTest::kPlatformNow;

// The error number is independent of the result text, so a case can pair "Success" with a bad date
// and still send error 0.
std::string Reply(const char* pResult, int64_t iDate, int iError)
{
    return std::string("{\"Result\": \"") + pResult + "\", \"Date\": " + std::to_string(iDate) +
           ", \"ErrorCode\": " + std::to_string(iError) + "}";
}

// Drives one weekly menu with a fixed clock and a client that records requests instead of needing
// a server. A test opens the menu on an event, finds a request among those sent, completes it by
// hand and calls Manage, after which the menu's reaction can be checked.
class WeeklyMenuFlowTest : public FrontEndMenuFixture<QorWeeklyMenu> {
protected:
    void SetUp() override
    {
        // Comes first because the steps below use the inherited engine and car preview.
        FrontEndMenuFixture<QorWeeklyMenu>::SetUp();
        ASSERT_EQ(Brenmor::Core::LocaleManager::GetInstance()->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC",
                                                                      "EN"),
                  0);
        // The event clock and the platform clock must show the same instant, or replies dated kNow
        // would not match the time the menu counts from.
        QorEvent::s_iClockForTests = kNow;
        m_pOnline = std::make_unique<OnlineTest::Scope>(*m_pEngine);
        m_pMenu = std::make_unique<QorWeeklyMenu>(); // its legends read the texts just loaded
        m_pMenu->SetCarPreview(m_pPreview.get());
        ASSERT_EQ(m_pMenu->Create(QorWeeklyMenu::kDeclarationTable, QorWeeklyMenu::kDeclarationFile), 0);
        // This is static, so an error left by an earlier test would otherwise still be there.
        QorWeeklyMenu::s_iLastError = 0;
    }
    void TearDown() override
    {
        // The manager was handed a raw pointer to the menu, so it has to let go of it before the
        // menu is destroyed.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset(); // its requests go back to the client before the client goes
        m_pOnline.reset();
        // The clock override is static too and would reach tests outside this fixture if it stayed
        // set.
        QorEvent::s_iClockForTests = 0;
        FrontEndMenuFixture<QorWeeklyMenu>::TearDown();
    }

    // The sample event (a limited points challenge) with some keys changed, without pictures.
    static QorEvent Event(OnlineTest::EventJson json = OnlineTest::EventJson())
    {
        // An event with a picture starts a download, and launches are ignored until it ends;
        // without this key the launch tests can go straight on.
        json.Drop("ReplacementTexture");
        QorEvent event;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(event.ParseFromReply(QorOnlineEventType::Weekly, "{\"Weekly\": " + json.Text() + "}"), 0);
        return event;
    }
    // The event is set before the menu opens, since opening is what sends the requests for it.
    // Loops over several cases close the menus before they call this again.
    void OpenOn(const QorEvent& event)
    {
        m_pMenu->SetCurrentEvent(event);
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    }
    OnlineTest::RecordingHttpClient& Client() { return m_pOnline->Client(); }
    // Compares only the end of the path, so the server's address in front does not matter. The
    // length is tested first because the unsigned subtraction would wrap on a path shorter than
    // the endpoint. Upper and lower case count.
    int CountSent(const char16_t* pEndpoint) const
    {
        const std::u16string sEnd(pEndpoint);
        return static_cast<int>(std::count_if(m_pOnline->Client().aSent.begin(), m_pOnline->Client().aSent.end(),
                                              [&](const OnlineTest::SentRequest& sent) {
                                                  return sent.sPath.size() >= sEnd.size() &&
                                                         sent.sPath.compare(sent.sPath.size() - sEnd.size(),
                                                                            sEnd.size(), sEnd) == 0;
                                              }));
    }
    // Searches from the newest request back, since opening the menu and launching may both concern
    // the same endpoint. Gives null when nothing matching was sent.
    HttpRequest* LastSent(const char16_t* pEndpoint)
    {
        const std::u16string sEnd(pEndpoint);
        for (auto it = Client().aSent.rbegin(); it != Client().aSent.rend(); ++it)
            if (it->sPath.size() >= sEnd.size() && it->sPath.compare(it->sPath.size() - sEnd.size(), sEnd.size(), sEnd) == 0)
                return it->pRequest;
        return nullptr;
    }
    // The path names nested children separated by dots. A child that is absent or of another type
    // gives "<missing>", so a wrong path shows up as a readable text mismatch and not as a crash.
    std::u16string PanelText(const char* pPath) const
    {
        const auto* pLabel = dynamic_cast<const Brenmor::Graphics::HudTextLabel*>(m_pMenu->GetEventPanel()->GetChild(pPath));
        return pLabel ? pLabel->GetText() : u"<missing>";
    }
    // Same fallback as PanelText, but for the frame label of an animated node, which is how the
    // panel shows its states.
    std::string PanelLabel(const char* pPath) const
    {
        const auto* pFlash = dynamic_cast<const FlashRenderer*>(m_pMenu->GetEventPanel()->GetChild(pPath));
        return pFlash ? pFlash->GetCurrentLabel() : "<missing>";
    }
    bool Boxed(const char* pId) const
    {
        return Brenmor::Game::MessageBoxManager::GetInstance()->IsMessagePoped(Brenmor::StringId(pId));
    }

    // A member of this class is destroyed before the inherited menu, which would leave the menu's
    // requests without their client; TearDown therefore resets the two by hand in the opposite
    // order.
    std::unique_ptr<OnlineTest::Scope> m_pOnline;
};

TEST_F(WeeklyMenuFlowTest, OpeningAsksTheServerOnlyForARunningEvent)
{
    // The clock stands at 22:13:20 on the 14th, so an end at noon that day is already past. An
    // inactive event looks the same as an ended one even with days left. Without the platform only
    // the try question is dropped: past events are still asked for and the launch item stays.
    const struct {
        const char* pName;
        const char* pDateEnd;
        const char* pActive;
        bool bPlatform;
        int iCanTry, iPast;
        const char16_t* pTimeLeft;
        const char* pCellLabel; // of Case1
        bool bLaunchItem;
    } cases[] = {
        {"running", "\"2023-11-20T12:00:00\"", "true", true, 1, 1, u"Time left", "present", true},
        {"ended", "\"2023-11-14T12:00:00\"", "true", true, 0, 0, u"Event ended", "passe", false},
        {"inactive", "\"2023-11-20T12:00:00\"", "false", true, 0, 0, u"Event ended", "passe", false},
        {"no platform", "\"2023-11-20T12:00:00\"", "true", false, 0, 1, u"Time left", "present", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // The client lives through the whole loop, so the list is emptied to count the requests of
        // this opening alone.
        Client().aSent.clear();
        m_pOnline->Platform().bStarted = c.bPlatform;
        OpenOn(Event(OnlineTest::EventJson().Set("DateEnd", c.pDateEnd).Set("IsEventActive", c.pActive)));
        EXPECT_EQ(CountSent(u"/events/CanPlayerTry"), c.iCanTry);
        EXPECT_EQ(CountSent(u"/events/pastevent"), c.iPast);
        EXPECT_EQ(PanelText("TXT_TempsRestant"), c.pTimeLeft);
        for (const char* pCell : {"Compteur_Jours.Case2", "Compteur_Jours.Case3", "Compteur_Jours.Case4"}) {
            // Only an event that is over marks the whole strip as past. For a running one, Case1
            // is checked below: the 14th is six days before the last day, further back than four
            // cells reach, so the first cell stands for today.
            if (std::string(c.pCellLabel) == "passe") {
                EXPECT_EQ(PanelLabel(pCell), "passe") << pCell;
            }
        }
        EXPECT_EQ(PanelLabel("Compteur_Jours.Case1"), c.pCellLabel);
        // FindItem gives the item's position, or -1 when the menu does not have it.
        EXPECT_EQ(m_pMenu->FindItem("EVENT_REAL_LAUNCH") >= 0, c.bLaunchItem);
        QMUGuiManager::GetInstance()->CloseAllMenus();
        EXPECT_FALSE(m_pMenu->HasPendingRequest()) << "Close cancels every request";
    }
}

TEST_F(WeeklyMenuFlowTest, TheEventEndingWhileOpenShowsItEndedWithinAFrame)
{
    // Leaves 40 seconds on the clock, so the first Manage still finds the event running.
    OpenOn(Event(OnlineTest::EventJson().Set("DateEnd", "\"2023-11-14T22:14:00\"")));
    m_pMenu->Manage();
    EXPECT_EQ(PanelText("TXT_TempsRestant"), u"Time left");
    QorEvent::s_iClockForTests = kNow + 41; // 22:14:01
    // The same open menu has to notice the change by itself: one Manage past the end must change
    // the text, clear the active flag, start waiting for scores and remove the launch item.
    m_pMenu->Manage();
    EXPECT_EQ(PanelText("TXT_TempsRestant"), u"Event ended");
    EXPECT_FALSE(m_pMenu->GetCurrentEvent().m_bIsEventActive);
    EXPECT_TRUE(m_pMenu->IsWaitingForScores());
    EXPECT_EQ(m_pMenu->FindItem("EVENT_REAL_LAUNCH"), -1);
}

// The countdown's day field takes its wide frame from ten days left on.
TEST_F(WeeklyMenuFlowTest, TheCountdownsDayFieldWidensFromTenDaysLeft)
{
    // Days are whole days rounded down. One second short of ten days is 863999 s, which divided by
    // 86400 gives 9 and the narrow frame; 864000 s gives 10 and the wide one.
    const struct {
        const char* pDateEnd; // the clock reads 2023-11-14 22:13:20
        const char16_t* pDays;
        int iFrame;
    } cases[] = {
        {"\"2023-11-15T22:13:20\"", u"1", 0},
        {"\"2023-11-24T22:13:19\"", u"9", 0}, // a second short of ten days
        {"\"2023-11-24T22:13:20\"", u"10", 1},
        {"\"2023-11-25T22:13:20\"", u"11", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pDateEnd);
        OpenOn(Event(OnlineTest::EventJson().Set("DateEnd", c.pDateEnd)));
        Brenmor::Graphics::HudNode* pCounter = m_pMenu->GetEventPanel()->GetChild("Compteur_Restant");
        ASSERT_NE(pCounter, nullptr);
        // Called directly so that the check does not depend on when the panel would refresh its
        // countdown.
        m_pMenu->FillCountdown(pCounter);
        const auto* pDays = dynamic_cast<const FlashRenderer*>(pCounter->GetChild("Jours"));
        ASSERT_NE(pDays, nullptr);
        EXPECT_EQ(pDays->GetCurrentFrame(), c.iFrame);
        EXPECT_EQ(PanelText("Compteur_Restant.Jours.TXT_Jours_N"), c.pDays);
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(WeeklyMenuFlowTest, TheLaunchAnswersBecomePromptsOrErrors)
{
    // Only code 6 has a prompt of its own and leaves the last error at 0. The clock case sends
    // error 0, yet ends as 9 because the reply's date check replaces it. The 503 has no body and
    // is reported as 513. Code 5 appears in the message as words, not as a number.
    const struct {
        const char* pName;
        int iStatus;
        std::string sBody;
        const char* pBox;      // shown after the answer
        int iError;            // the error prompt's number, 0 for none
        const char16_t* pBody; // the error prompt's text
    } cases[] = {
        {"allowed", 200, Reply("Success", kNow, 0), QorWeeklyMenu::kTryConfirmBox, 0, u""},
        {"already done", 200, Reply("Failed", kNow, 6), QorWeeklyMenu::kAlreadyDoneBox, 0, u""},
        {"clock six minutes off", 200, Reply("Success", kNow - 360, 0), QorWeeklyMenu::kServerErrorBox, 9,
         u"The event server could not answer your request (9). Please try again later."},
        {"maintenance", 503, "", QorWeeklyMenu::kServerErrorBox, 513,
         u"The event server could not answer your request (513). Please try again later."},
        {"event over", 200, Reply("Failed", kNow, 5), QorWeeklyMenu::kServerErrorBox, 5,
         u"The event server could not answer your request (Event ended). Please try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // The box and the two last-error fields outlive a menu, so what the previous case left
        // would satisfy or spoil the checks below.
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QorWeeklyMenu::s_iLastError = 0;
        QorWeeklyMenu::s_sLastErrorText.clear();
        OpenOn(Event());
        m_pMenu->LaunchSpecial();
        EXPECT_TRUE(Boxed(QorWeeklyMenu::kLoadingBox));
        HttpRequest* pAsk = LastSent(u"/events/CanPlayerTry");
        ASSERT_NE(pAsk, nullptr);
        m_pMenu->LaunchSpecial(); // pending: asked once
        // Getting the same request object back shows that the second launch sent no new question.
        EXPECT_EQ(LastSent(u"/events/CanPlayerTry"), pAsk);
        // Taken before the answer arrives, so that a registration sent too early would raise the
        // count.
        const size_t uSent = Client().aSent.size();
        pAsk->CompleteLocally(c.iStatus, "application/json; charset=utf-8", c.sBody, false);
        // The answer takes effect in Manage, so the prompts can only be checked after it.
        m_pMenu->Manage();
        EXPECT_TRUE(Boxed(c.pBox));
        EXPECT_FALSE(Boxed(QorWeeklyMenu::kLoadingBox));
        EXPECT_EQ(QorWeeklyMenu::s_iLastError, c.iError);
        EXPECT_EQ(QorWeeklyMenu::s_sLastErrorText, c.pBody);
        EXPECT_EQ(Client().aSent.size(), uSent) << "nothing is registered before the player confirms";
        // Holds for the allowed case too: permission only brings up the confirmation, and the race
        // waits for the player.
        EXPECT_FALSE(m_pMenu->IsLaunching());
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

// Walks the whole exchange: CanPlayerTry is answered, the player confirms, SetPlayerTry is sent
// and answered, and only then does the race start. The order matters because a try must be on the
// server's record before it is driven.
TEST_F(WeeklyMenuFlowTest, AConfirmedTryIsRegisteredThenRacedAsAnOfficialTry)
{
    OpenOn(Event(OnlineTest::EventJson().Set("TimeOfDay", "\"Noon\""))); // an evening in Finland is run clear
    m_pMenu->LaunchSpecial();
    LastSent(u"/events/CanPlayerTry")->CompleteLocally(200, "application/json", Reply("Success", kNow, 0), false);
    m_pMenu->Manage();
    ASSERT_TRUE(Boxed(QorWeeklyMenu::kTryConfirmBox));
    // Stands for the player's yes. The registration is sent from within this call, which is why it
    // can be looked up with no Manage in between.
    Brenmor::Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    HttpRequest* pRegister = LastSent(u"/events/SetPlayerTry");
    ASSERT_NE(pRegister, nullptr);
    EXPECT_TRUE(Boxed(QorWeeklyMenu::kLoadingBox));
    pRegister->CompleteLocally(200, "application/json", Reply("Success", kNow, 0), false);
    m_pMenu->Manage();

    EXPECT_TRUE(m_pMenu->IsLaunching());
    // This flag separates a registered try from a warm-up, which runs the same event with the flag
    // cleared.
    EXPECT_TRUE(m_pRaces->m_bWeeklyTry);
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_WEEKLY_CHALLENGE);
    // The race manager gets the event itself along with the settings taken from it, so the race
    // can tell which event it belongs to.
    EXPECT_EQ(m_pRaces->m_CurrentEvent.m_sUid, "spring-points");
    EXPECT_EQ(m_pRaces->m_iRallyIndex, QorWeeklyMenu::GetRallyIndex("FI_FINLAND"));
    // Stages count from 0 here, while the event's stage names count from 1.
    EXPECT_EQ(m_pRaces->m_iSpecialIndex, 0) << "SS 1";
    EXPECT_EQ(m_pRaces->m_TimeOfDay, QorTimeofDay::Noon);
    EXPECT_EQ(m_pRaces->m_Weather, QorWeather::Cloudy);
    ASSERT_EQ(m_pRaces->m_aRacePlayers.size(), 1u);
    EXPECT_EQ(m_pRaces->m_aRacePlayers[0].m_iTeamIndex, 2);
    EXPECT_FALSE(Boxed(QorWeeklyMenu::kLoadingBox));
}

TEST_F(WeeklyMenuFlowTest, AWarmUpIsNeverRegisteredAndWaitsForThePictures)
{
    // Parsed here and not through Event(), which would drop the picture this half of the test
    // needs.
    OnlineTest::EventJson json;
    QorEvent withPicture;
    ASSERT_EQ(withPicture.ParseFromReply(QorOnlineEventType::Weekly, "{\"Weekly\": " + json.Text() + "}"), 0);
    OpenOn(withPicture);
    ASSERT_EQ(m_pMenu->GetPendingPictureCount(), 1);
    const size_t uSent = Client().aSent.size();
    // With one picture still pending, this call must have no effect; the same call further down,
    // on an event without pictures, launches at once.
    m_pMenu->LaunchWarmUp();
    EXPECT_FALSE(m_pMenu->IsLaunching()) << "a launch while pictures download is ignored";
    QMUGuiManager::GetInstance()->CloseAllMenus();
    OpenOn(Event());
    // Set on purpose, as if an official try had come before, so that the false below proves the
    // warm-up clears it.
    m_pRaces->m_bWeeklyTry = true;
    m_pMenu->LaunchWarmUp();
    EXPECT_TRUE(m_pMenu->IsLaunching());
    EXPECT_FALSE(m_pRaces->m_bWeeklyTry);
    // The list was not emptied in between, so this covers both openings and both launch calls.
    EXPECT_EQ(CountSent(u"/events/SetPlayerTry"), 0);
    EXPECT_GT(Client().aSent.size(), uSent); // only the reopening's own requests
}

TEST_F(WeeklyMenuFlowTest, TheBumpersWalkThePastEventsAndBack)
{
    OpenOn(Event());
    // Two complete events and one element that cannot be read, to show that a bad entry costs only
    // itself and not its neighbours.
    const std::string sPast = "{\"Weekly\": [" +
                              OnlineTest::EventJson().Set("Uid", "\"w1\"").Set("Id", "1").Set("IsEventActive", "false").Text() +
                              ", " +
                              OnlineTest::EventJson().Set("Uid", "\"w2\"").Set("Id", "2").Set("IsEventActive", "false").Text() +
                              ", {\"Uid\": 3}], \"Special\": []}";
    LastSent(u"/events/pastevent")->CompleteLocally(200, "application/json; charset=utf-8", sPast, false);
    m_pMenu->Manage();
    ASSERT_EQ(m_pMenu->GetPastEvents().size(), 2u) << "the broken third element is left out";
    // Moves to an item that shows neither the info nor the leaderboard; going back to item 0
    // afterwards brings the info view and makes the bumpers work.
    m_pMenu->ChangeSelection(2);
    ASSERT_FALSE(m_pMenu->IsInfoShown());
    m_pMenu->ShowPreviousEvent();
    EXPECT_FALSE(m_pMenu->IsPastEventShown()) << "the bumpers act only in the info or leaderboard view";
    m_pMenu->ChangeSelection(0);
    ASSERT_TRUE(m_pMenu->IsInfoShown());

    // The steps build on one another. The index follows the order received, and going left from
    // the current event enters at the end: 1 of 0 to 1, then 0, where the left hint disappears.
    // Going right past index 1 returns to the current event, where the right hint disappears.
    const struct {
        bool bLeft;
        bool bPast;
        int iIndex;
        bool bLb, bRb;
    } steps[] = {
        {true, true, 1, true, true},   // the last received
        {true, true, 0, false, true},  // the first
        {true, true, 0, false, true},  // nothing before it
        {false, true, 1, true, true},  // the second again
        {false, false, 1, true, false}, // back to the current event
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].bLeft)
            m_pMenu->ShowPreviousEvent();
        else
            m_pMenu->ShowNextEvent();
        EXPECT_EQ(m_pMenu->IsPastEventShown(), steps[i].bPast);
        // The index has a meaning only while a past event is shown, so the value in the last step
        // is not compared.
        if (steps[i].bPast) {
            EXPECT_EQ(m_pMenu->GetPastEventIndex(), steps[i].iIndex);
        }
        // The legend holds a placeholder for each button it offers, so searching for it tells
        // whether the hint is shown.
        EXPECT_EQ(m_pMenu->GetLegend().find(u"%%LB%%") != std::u16string::npos, steps[i].bLb);
        EXPECT_EQ(m_pMenu->GetLegend().find(u"%%RB%%") != std::u16string::npos, steps[i].bRb);
        EXPECT_EQ(m_pMenu->FindItem("EVENT_REAL_LAUNCH") >= 0, !steps[i].bPast) << "no launch for a past event";
    }
}

TEST_F(WeeklyMenuFlowTest, TheTeamItemAndTheTeamFollowTheEvent)
{
    // The item for changing team appears at position 1 only when the event allows it, but the
    // event's team is preselected either way. A team of -1 leaves the choice to the menu, so only
    // the range can be checked.
    const struct {
        const char* pCanChange;
        const char* pTeam;
        int iTeamItem; // position, -1 none
        int iTeam;     // -1: any team of the race manager
    } cases[] = {{"false", "2", -1, 2}, {"true", "3", 1, 3}, {"false", "-1", -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pCanChange + std::string(" ") + c.pTeam);
        OpenOn(Event(OnlineTest::EventJson().Set("CanChangeTeam", c.pCanChange).Set("Team", c.pTeam)));
        EXPECT_EQ(m_pMenu->FindItem("MENU_SOLOQUICKSTAGE_CHANGETEAM"), c.iTeamItem);
        if (c.iTeam >= 0) {
            EXPECT_EQ(m_pMenu->GetTeamIndex(), c.iTeam);
        } else {
            EXPECT_GE(m_pMenu->GetTeamIndex(), 0);
            EXPECT_LT(m_pMenu->GetTeamIndex(), static_cast<int>(m_pRaces->GetTeamCount()));
        }
        EXPECT_GE(m_pMenu->FindItem("EVENT_WARM_UP"), 0) << "a limited event offers a warm-up";
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(WeeklyMenuFlowTest, TheModifiersFillTheirGroups)
{
    // With car modifiers alone, they move into the score group under the heading "Car". With both
    // kinds, each has its own group. A limited event shows just its title. The stopped slot is the
    // first one left over: the third after two car entries, or the second after one.
    const struct {
        const char* pName;
        OnlineTest::EventJson json;
        const char* pLabel;
        std::vector<std::pair<std::string, std::u16string>> aTexts;
        const char* pStoppedSlot;
    } cases[] = {
        {"time attack",
         OnlineTest::EventJson().Set("LimitedTryPerDay", "false").Set("TimeAttack", "true").Set("CoDriverDisable", "true"),
         "score1",
         {{"Modificateurs_Score.TXT_ScoreMod", u"Car"},
          {"Modificateurs_Score.ScoreMod1.TXT_Titre", u"Handbrake"},
          {"Modificateurs_Score.ScoreMod1.TXT_Valeur", u"Disabled"},
          {"Modificateurs_Score.ScoreMod2.TXT_Titre", u"Co-driver"}},
         "Modificateurs_Score.ScoreMod3"},
        {"points",
         OnlineTest::EventJson().Set("LimitedTryPerDay", "false"),
         "score4",
         {{"Modificateurs_Voiture.ScoreMod1.TXT_Titre", u"Handbrake"},
          {"Modificateurs_Score.TXT_ScoreMod", u"Score"},
          {"Modificateurs_Score.ScoreMod1.TXT_Titre", u"Starting score:"},
          {"Modificateurs_Score.ScoreMod1.TXT_Valeur", u"4200"},
          {"Modificateurs_Score.ScoreMod2.TXT_Valeur", u"7/s"},
          {"Modificateurs_Score.ScoreMod3.TXT_Titre", u"Jump bonus:"},
          {"Modificateurs_Score.ScoreMod3.TXT_Valeur", u"15/m"},
          {"Modificateurs_Score.ScoreMod4.TXT_Titre", u"Drift malus:"},
          {"Modificateurs_Score.ScoreMod4.TXT_Valeur", u"2/m"},
          {"Modificateurs_Score.ScoreMod5.TXT_Valeur", u"9/m"},
          {"Modificateurs_Score.ScoreMod6.TXT_Valeur", u"30/%"}},
         "Modificateurs_Voiture.ScoreMod2"},
        {"limited", OnlineTest::EventJson(), "score_dlc", {{"TXT_Titre_DLC", u"Spring run"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        OpenOn(Event(c.json));
        EXPECT_EQ(m_pMenu->GetEventPanel()->GetCurrentLabel(), c.pLabel);
        for (const auto& text : c.aTexts)
            EXPECT_EQ(PanelText(text.first.c_str()), text.second) << text.first;
        // The limited layout lists no modifiers, so it has no leftover slot to look at.
        if (c.pStoppedSlot) {
            const auto* pSlot = dynamic_cast<const FlashRenderer*>(m_pMenu->GetEventPanel()->GetChild(c.pStoppedSlot));
            ASSERT_NE(pSlot, nullptr);
            EXPECT_TRUE(pSlot->IsStopped());
        }
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

// The panel's layout follows how many car and score modifiers it lists: no score modifier,
// one to three, or four and more, each with and without a car modifier.
TEST_F(WeeklyMenuFlowTest, TheModifierCountsChooseThePanelsLayout)
{
    const char* const apScoreKeys[] = {"InitialScore", "MalusPerSeconde", "JumpDistancePoints",
                                       "DriftDistancePoints", "OffRoadDistancePoints", "DamagePoints"};
    // With no car modifier the steps are timeattack, score1 and score2; with one they are score1,
    // score3 and score4. The counts 3 and 4 sit on either side of the change. One filled group
    // looks the same whichever kind it holds, so {1, 0} and {0, 1} both give score1.
    const struct {
        int iCar;
        int iScore;
        const char* pLabel;
    } cases[] = {
        {0, 0, "timeattack"}, {1, 0, "score1"}, {0, 1, "score1"}, {1, 1, "score3"}, {0, 3, "score1"},
        {1, 3, "score3"},     {0, 4, "score2"}, {1, 4, "score4"}, {0, 6, "score2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iCar << " car and " << c.iScore << " score modifiers");
        OnlineTest::EventJson json;
        // These have to be off: a limited event would take its own layout, and the co-driver
        // switch would count as a further car modifier.
        json.Set("LimitedTryPerDay", "false").Set("TimeAttack", "false").Set("CoDriverDisable", "false");
        json.Set("HandBreakDisable", c.iCar > 0 ? "true" : "false");
        // Zero leaves a modifier out, so the first iScore keys get values and the others vanish.
        // With iScore 3 the values are 10, 11, 12, 0, 0, 0.
        for (int i = 0; i < 6; ++i)
            json.Set(apScoreKeys[i], i < c.iScore ? std::to_string(10 + i) : "0");
        OpenOn(Event(json));
        EXPECT_EQ(m_pMenu->GetEventPanel()->GetCurrentLabel(), c.pLabel);
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(WeeklyMenuFlowTest, ThePastEventsAnswerIsReadOnlyUnderTheEventsKindAndBounded)
{
    const std::string sOne = OnlineTest::EventJson().Set("IsEventActive", "false").Text();
    std::string sMany = "{\"Special\": [";
    // More events than the menu keeps; the surplus is cut off and the answer as a whole is still
    // accepted.
    for (int i = 0; i < 70; ++i)
        sMany += (i ? ", " : "") + sOne;
    sMany += "]}";
    // The kind number picks the key that is read: 0 is "Weekly", 1 is "Special", and 7 matches
    // nothing. A lone event under the right key is not taken as a list of one, although the reply
    // for a current event has just that form.
    const struct {
        const char* pName;
        std::string sBody;
        int eKind;
        size_t uRead;
    } cases[] = {
        {"two of the kind", "{\"Weekly\": [" + sOne + ", " + sOne + "], \"DLC\": [" + sOne + "]}", 0, 2},
        {"another kind", "{\"DLC\": [" + sOne + "]}", 0, 0},
        {"not an array", "{\"Weekly\": " + sOne + "}", 0, 0},
        {"not JSON", "{\"Weekly\": [", 0, 0},
        {"not an object", "[" + sOne + "]", 0, 0},
        {"kind out of range", "{\"Weekly\": [" + sOne + "]}", 7, 0},
        {"seventy", sMany, 1, QorWeeklyMenu::kMaxPastEvents},
        {"empty", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // A new list for each case, so its size can be compared directly with the returned count.
        std::vector<QorEvent> aEvents;
        EXPECT_EQ(QorWeeklyMenu::ReadPastEvents(c.sBody, c.eKind, aEvents), c.uRead);
        ASSERT_EQ(aEvents.size(), c.uRead);
        for (const QorEvent& event : aEvents)
            EXPECT_EQ(event.m_eKind.GetIntValue(), c.eKind);
    }
}

// The front end installs a static callback when it starts and removes it when it stops; the tiles
// reach the weekly menu only through it. The fixture's own menu is never opened here, so the one
// request counted belongs to the front end's menu.
TEST_F(WeeklyMenuFlowTest, AnEventTileOpensTheFrontEndsWeeklyMenuOnItsEvent)
{
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    auto pFrontEnd = std::make_unique<QorMain>(*factory.CreateActor(Brenmor::StringId("FrontEnd")), desc);
    ASSERT_EQ(pFrontEnd->PostObjectInit(desc), 0);
    Brenmor::Game::GameContext context;
    ASSERT_EQ(pFrontEnd->Start(context), 0);
    ASSERT_TRUE(QorMainMenu3d::s_fnOpenEventMenu) << "the tiles reach the weekly menu once the front end runs";

    // A Uid unlike the sample's shows that the tile's event arrived and not a default one.
    QorMainMenu3d::s_fnOpenEventMenu(Event(OnlineTest::EventJson().Set("Uid", "\"tile-event\"")));
    QorWeeklyMenu* pWeekly = pFrontEnd->GetWeeklyMenu();
    ASSERT_NE(pWeekly, nullptr);
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), pWeekly);
    EXPECT_EQ(pWeekly->GetCurrentEvent().m_sUid, "tile-event");
    EXPECT_EQ(CountSent(u"/events/CanPlayerTry"), 1);

    EXPECT_EQ(pFrontEnd->Stop(context), 0);
    EXPECT_FALSE(QorMainMenu3d::s_fnOpenEventMenu) << "no tile may reach a menu of a front end that stopped";
    // pWeekly belongs to the front end, so this has to be read after Stop but before the front end
    // is destroyed.
    EXPECT_FALSE(pWeekly->HasPendingRequest());
    pFrontEnd.reset();
}

} // namespace
