// The career's headquarters in the rally school over the sample data: the driving style
// proposed from the first lesson's score, the first-lesson offer, the way into the
// headquarters and out to the next rally, the end-of-contract verdict and the Lua table its
// menu calls.
#include <gtest/gtest.h>

#include <memory>

#include "components/ComponentTestFixture.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/frontend/QorContractInfo.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/rallyschool/QorHeadQuarters.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerMenuServices.h"

using namespace Brenmor;
using QorTest::ActorScope;
using QorTest::AddComponent;

namespace {

// Tests put a career record into a chosen state with CareerRecord, call the headquarters, answer
// the message box it raises and then read the career and the save. The headquarters is reached
// through a rally school component on an actor, so both have to exist before any test body runs.
// Message boxes, menus and delayed script events live in singletons outside that actor and are
// cleared separately.
class HeadQuartersTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        CareerTest::StartMenuServices();
        // A fatal failure in SetUp makes gtest skip the test body, so tests can use the
        // headquarters without checking it again. TearDown still runs in that case.
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pSchoolActor = std::make_unique<ActorScope>("RallySchool");
        m_pSchool = AddComponent<QorRallySchool>(**m_pSchoolActor);
        ASSERT_NE(HQ(), nullptr) << "the school read its lessons";
        // GetHeadQuarters only hands out the object. Create must also have succeeded, with 0
        // meaning success, before the tests open its menus.
        ASSERT_EQ(HQ()->Create(nullptr), 0);
    }
    void TearDown() override
    {
        // The box, the menus and the pending events go first, while the school and headquarters
        // they may refer to still exist. Only then is the actor released, followed by the Flash
        // resources and the managers.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        QMUScriptEventManager::GetInstance().Clear();
        m_pSchoolActor.reset();
        QorNavigationMenu::ReleaseFlashResources();
        QMUGuiManager::ResetInstance();
        Input::InputManager::ResetInstance();
        CareerTest::Fixture::TearDown();
        Core::LocaleManager::ResetInstance();
    }

    // Read through the school each time; the pointer is not owned and must not be kept past the
    // end of the actor.
    QorHeadQuarters* HQ() const { return m_pSchool->GetHeadQuarters(); }
    // Asks for one box by its name. Tests that need to know that no box at all is showing use
    // IsAMessageBoxPoped.
    bool Prompted(const char* pBox) const { return Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(pBox)); }
    // The answer goes to whichever box is on top, so a test that cares which one it answers checks
    // Prompted first.
    int Answer(bool bYes) { return Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(bYes); }
    void Advance(float fSeconds)
    {
        // Time passes in steps of 0.1 s, and the margin of 0.01 keeps rounding in the summed
        // floats from adding a step. For 2.4 s the last step starts near 2.3, and the next value,
        // near 2.4, is above 2.39, which gives 24 steps.
        for (float t = 0.f; t < fSeconds - 0.01f; t += 0.1f) {
            // The number keeps rising over several Advance calls in a test, so the event manager
            // never sees a frame twice.
            ++m_uFrame;
            QMUScriptEventManager::GetInstance().SetCurrentFrame(m_uFrame);
            QMUScriptEventManager::GetInstance().Update(m_uFrame, 0.1f, 0.1f);
            QMUGuiManager::GetInstance()->Update(0.1f);
        }
    }
    // The career went to the motor home: it is there, or (while the service park is not
    // built) the mechanics already sent the car on to the special.
    bool AtMotorHome()
    {
        const uint8_t uState = Career().m_uState;
        return uState == QorCareerState::MotorHome || uState == QorCareerState::Special;
    }
    // A rally of the first junior team whose recommended lessons go past the first one.
    QorCareerData& RecordWithLessonsToUnlock(uint8_t uState, int& iHighest)
    {
        // Rallies are tried in turn because what is recommended depends on the current rally. The
        // record of the first suitable one is left in place as the career the test works on, and
        // iHighest returns the lesson number to expect.
        const int iTeam = FirstTeamOf(QorChampionships::JQOR);
        for (uint8_t uRally = 0; uRally < m_pRaceManager->GetRallyCount(); ++uRally) {
            QorCareerData& record = CareerRecord(iTeam, uState, uRally);
            // Nothing may count as passed, or the lesson would not be pending. The unlocked value
            // starts at 0 so that a later change is visible.
            Save().m_uLessonBits = 0;
            Save().m_uLessonsUnlocked = 0;
            const uint32_t uPending = m_career.GetPendingLessonsForCurrentRally();
            // Finds the highest set bit by walking down from 31; the shift is done before the
            // mask. With pending bits 1 and 3 set, the loop stops at 3. It ends at 0 both when
            // only the first lesson is pending and when none is, and neither is enough here.
            for (iHighest = 31; iHighest > 0 && !(uPending >> iHighest & 1u); --iHighest) {
            }
            if (iHighest > 0)
                return record;
        }
        // The function has to return a reference, so it records the failure and goes on with
        // iHighest at 0.
        ADD_FAILURE() << "no rally recommends more than the first lesson";
        return Career();
    }

    std::unique_ptr<ActorScope> m_pSchoolActor;
    QorRallySchool* m_pSchool = nullptr;
    uint64_t m_uFrame = 0;
};

// Style and par level have separate bounds. The style changes at 50 and 90, the level at 50, 75
// and 95, so a score of 75 raises only the level and 90 only the style. Each bound is tested at
// its value and one below.
TEST_F(HeadQuartersTest, TheFirstLessonsScoreProposesADrivingStyleAndADifficulty)
{
    struct Case {
        uint8_t uScore;
        int eStyle;
        int eLevel;
    };
    const Case cases[] = {
        {49, QorDrivingStyle::Amateur, QorParLevel::EASY},   {50, QorDrivingStyle::SemiPro, QorParLevel::MEDIUM},
        {75, QorDrivingStyle::SemiPro, QorParLevel::HARD},   {90, QorDrivingStyle::Pro, QorParLevel::HARD},
        {95, QorDrivingStyle::Pro, QorParLevel::EXPERT},
        // one below each bound
        {74, QorDrivingStyle::SemiPro, QorParLevel::MEDIUM}, {89, QorDrivingStyle::SemiPro, QorParLevel::HARD},
        {94, QorDrivingStyle::Pro, QorParLevel::HARD},
    };
    CareerRecord(FirstTeamOf(QorChampionships::JQOR), QorCareerData::InitDifficulty);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uScore));
        EXPECT_EQ(QorHeadQuarters::DrivingStyleFromScore(c.uScore), c.eStyle);
        EXPECT_EQ(QorHeadQuarters::ParLevelFromScore(c.uScore), c.eLevel);
        // the proposal reads the score the lesson left in the career record
        Career().m_PlayerInfo.m_uFirstLessonScore = c.uScore;
        // No case expects Custom, so a style that the answer fails to write cannot pass for a
        // correct one. The 9 does the same for the par level.
        Save().m_uDrivingStyle = QorDrivingStyle::Custom;
        Save().m_uParLevel = 9;
        HQ()->ChooseDrivingStyle();
        // Fatal, because the answer below would otherwise go to some other box or to none.
        ASSERT_TRUE(Prompted("ConfirmDifficulty"));
        ASSERT_EQ(Answer(true), 0);
        EXPECT_EQ(Save().m_uDrivingStyle, c.eStyle);
        EXPECT_EQ(Save().m_uParLevel, c.eLevel);
        EXPECT_TRUE(Prompted("FirstContract"));
        // The follow-up box has to go before the next score, or the next pass could find it still
        // showing.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
    }
}

// A score of 95 would propose Pro and EXPERT, far from the Amateur and EASY set here, so any write
// despite the refusal would show. The first contract is offered after either answer.
TEST_F(HeadQuartersTest, RefusingTheProposalKeepsTheProfilesSettings)
{
    CareerRecord(FirstTeamOf(QorChampionships::JQOR), QorCareerData::InitDifficulty);
    Career().m_PlayerInfo.m_uFirstLessonScore = 95;
    Save().m_uDrivingStyle = QorDrivingStyle::Amateur;
    Save().m_uParLevel = QorParLevel::EASY;
    HQ()->ChooseDrivingStyle();
    ASSERT_EQ(Answer(false), 0);
    EXPECT_EQ(Save().m_uDrivingStyle, QorDrivingStyle::Amateur);
    EXPECT_EQ(Save().m_uParLevel, QorParLevel::EASY);
    EXPECT_TRUE(Prompted("FirstContract"));
}

TEST_F(HeadQuartersTest, WithoutTheFirstLessonTheCareerWaitsWithoutAPrompt)
{
    // The pass with the lesson has to come first, since the other one empties the factory for the
    // rest of the test.
    for (const bool bLessonThere : {true, false}) {
        SCOPED_TRACE(bLessonThere ? "lesson there" : "lesson missing");
        // The getter returns a const factory, so the cast is needed to empty it from outside.
        if (!bLessonThere) // a lesson file that lacks it
            const_cast<QMUFactory<SchoolLessonData>*>(m_pSchool->GetLessonFactory())->Clear();
        CareerRecord(FirstTeamOf(QorChampionships::JQOR), QorCareerData::FirstLesson);
        HQ()->PromptFirstCareerLesson();
        EXPECT_EQ(Prompted("FirstCareerRallySchool"), bLessonThere);
        // With the lesson missing, this also rules out a different box appearing in place of the
        // offer.
        EXPECT_EQ(Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped(), bLessonThere);
        EXPECT_EQ(Career().m_uState, QorCareerData::FirstLesson);
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
    }
}

TEST_F(HeadQuartersTest, OnlyTheFirstEntryAfterARallyUnlocksItsLessonsAndSaves)
{
    struct Case {
        const char* pWhat;
        uint8_t uState;
        bool bFirstEntry;
    };
    const Case cases[] = {
        {"after a rally's podium", QorCareerData::Podium, true},
        {"already in the headquarters", QorCareerData::HeadQuarters, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        int iHighest = 0;
        RecordWithLessonsToUnlock(c.uState, iHighest);
        // Starting from another mode makes the switch to career mode below observable.
        QorProfile::Get()->SetGameMode(QorGameMode::MODE_QUICKRACE);
        // Taken after the record is prepared, so that only saves made by opening the headquarters
        // are counted.
        const uint32_t uSaves = m_career.GetAutoSaveCount();
        HQ()->OpenHeadQuarters();
        // The unlocked value is the number of the highest lesson and not a mask: with bits 1 and 3
        // pending it becomes 3. An entry from the HeadQuarters state leaves it at 0.
        EXPECT_EQ(Save().m_uLessonsUnlocked, c.bFirstEntry ? iHighest : 0);
        EXPECT_EQ(m_career.GetAutoSaveCount() - uSaves, c.bFirstEntry ? 1u : 0u);
        EXPECT_EQ(Career().m_uState, QorCareerData::HeadQuarters);
        EXPECT_EQ(QorProfile::Get()->GetGameMode(), QorGameMode::MODE_CAREER);
        EXPECT_TRUE(HQ()->GetHeadQuartersMenu()->IsOpen());
        // Closed so that the open check of the second case cannot be satisfied by the menu from
        // the first.
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(HeadQuartersTest, GotoRallyAsksAboutPendingLessonsOnly)
{
    int iHighest = 0;
    RecordWithLessonsToUnlock(QorCareerData::HeadQuarters, iHighest);
    HQ()->GotoRally();
    EXPECT_TRUE(Prompted("PromptRallySchool"));
    EXPECT_EQ(Career().m_uState, QorCareerData::HeadQuarters) << "not before the answer";
    // Declining the lessons does not cancel the departure; the career moves on just as it does
    // with nothing pending.
    ASSERT_EQ(Answer(false), 0);
    EXPECT_TRUE(AtMotorHome());

    // every recommended lesson passed: straight to the motor home
    Career().m_uState = QorCareerData::HeadQuarters;
    // All 32 bits are set, so nothing stays pending whichever lessons the rally recommends.
    Save().m_uLessonBits = 0xFFFFFFFFu;
    HQ()->GotoRally();
    EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped());
    EXPECT_TRUE(AtMotorHome());
}

// The contract is shown first for review and the verdict follows after a delay. A morale of 50 is
// the lowest that earns the good verdict.
TEST_F(HeadQuartersTest, TheSeasonsEndShowsTheContractThenTheTeamsVerdict)
{
    struct Case {
        uint8_t uMorale;
        const char* pShown;
        const char* pNotShown;
    };
    const Case cases[] = {
        {50, "ContractEndGoodMoral", "ContractEndBadMoral"},
        {49, "ContractEndBadMoral", "ContractEndGoodMoral"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uMorale));
        CareerRecord(FirstTeamOf(QorChampionships::QOR2), QorCareerData::SeasonPodium).m_Contract.m_uMorale = c.uMorale;
        HQ()->OpenContractChoice();
        EXPECT_TRUE(HQ()->GetContractMenu()->IsOpen());
        EXPECT_TRUE(HQ()->GetContractMenu()->IsReviewMode());
        EXPECT_EQ(Career().m_uState, QorCareerData::ChooseContract);
        // Together the two advances place the delay between 2.4 and 2.6 s: after 24 steps nothing
        // may show, and two steps later the verdict must.
        Advance(2.4f);
        EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped()) << "2.4 s";
        Advance(0.2f);
        EXPECT_TRUE(Prompted(c.pShown)) << "2.6 s";
        EXPECT_FALSE(Prompted(c.pNotShown));
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        // Switched off by hand so that the next pass proves OpenContractChoice turns it on again.
        HQ()->GetContractMenu()->SetReviewMode(false);
    }
}

TEST_F(HeadQuartersTest, LuaMustGiveOpenLessonsMenuABoolean)
{
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    QorNavigationMenu* pLessons = m_pSchool->GetLessonsMenu();
    ASSERT_NE(pLessons, nullptr);
    // Lua treats both 5 and the string 'false' as true, so a check based on truthiness would
    // accept them. The binding has to insist on the boolean type and refuse a missing argument,
    // and it must do so before the menu opens.
    for (const char* pCall : {"QorHQMenu.OpenLessonsMenu(5)", "QorHQMenu.OpenLessonsMenu('false')",
                              "QorHQMenu.OpenLessonsMenu()"}) {
        SCOPED_TRACE(pCall);
        EXPECT_NE(pScript->DoString(pCall), 0) << "a Lua argument error";
        EXPECT_FALSE(pLessons->IsOpen());
    }
    // Here false is an ordinary valid argument: the menu opens with it too.
    EXPECT_EQ(pScript->DoString("QorHQMenu.OpenLessonsMenu(false)"), 0);
    EXPECT_TRUE(pLessons->IsOpen());
}

// The headquarters menu's calendar, standings and team entries open their screens out of it.
TEST_F(HeadQuartersTest, TheMenusInformationEntriesOpenTheirScreens)
{
    CareerRecord(FirstTeamOf(QorChampionships::JQOR), QorCareerState::HeadQuarters);
    HQ()->OpenHeadQuarters();
    QorNavigationMenu* pMenu = HQ()->GetHeadQuartersMenu();
    ASSERT_NE(pMenu, nullptr);
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    // The entries are called one after another without going back, so from the second on each is
    // compared with the screen the previous entry opened.
    for (const char* pCall : {"QorHQMenu.OpenCalendar()", "QorHQMenu.OpenRankingsMenu()", "QorHQMenu.OpenTeamSubmenu()"}) {
        SCOPED_TRACE(pCall);
        const QorNavigationSubmenu* pBefore = pMenu->GetActiveSubmenu();
        ASSERT_EQ(pScript->DoString(pCall), 0);
        EXPECT_NE(pMenu->GetActiveSubmenu(), nullptr);
        EXPECT_NE(pMenu->GetActiveSubmenu(), pBefore) << "each entry opens a screen of its own";
    }
}

// Back on the headquarters, the career's root screen, asks about the main menu as the menu's
// own item does; answered no, the headquarters stay on screen with the inputs, every time.
TEST_F(HeadQuartersTest, BackOnTheHeadQuartersAsksAboutTheMainMenu)
{
    CareerRecord(FirstTeamOf(QorChampionships::JQOR), QorCareerState::HeadQuarters);
    HQ()->OpenHeadQuarters();
    QorNavigationMenu* pMenu = HQ()->GetHeadQuartersMenu();
    ASSERT_NE(pMenu, nullptr);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    // Repeated because a menu left on the stack or an input handler not given back might only show
    // after several rounds.
    for (int iTime = 1; iTime <= 10; ++iTime) {
        SCOPED_TRACE(iTime);
        ASSERT_EQ(pGui->GetTopMenu(), static_cast<QMUMenuBase*>(pMenu));
        pMenu->Cancel();
        EXPECT_TRUE(Prompted("PromptReturnMain"));
        // The question is a message box over the menu and must not add a menu to the stack.
        EXPECT_EQ(pGui->GetMenuCount(), 1u);
        ASSERT_EQ(Answer(false), 0);
        EXPECT_EQ(pGui->GetTopMenu(), static_cast<QMUMenuBase*>(pMenu));
        EXPECT_TRUE(pMenu->IsOpen());
        // The cast gives the menu's input handler base, so that pointers of the same type are
        // compared. Without the handler restored, the menu would be visible but deaf to input.
        EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), static_cast<Input::InputHandler*>(pMenu));
    }
    EXPECT_EQ(Career().m_uState, QorCareerData::HeadQuarters);
}

} // namespace
