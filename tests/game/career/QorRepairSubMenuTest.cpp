// The service park's repair screen driven as the player does: choosing repair levels part by
// part, the 60-minute service whose first 45 minutes are free, the automatic choice, the
// prompts of the validation, the result the service park reads back, and declarations that
// do not describe the eight parts of the car.
#include "tests/game/career/QorRepairSubMenuTestFixture.h"
#include "platform/core/Log.h"

#include <cmath>

using namespace Brenmor;
using RepairTest::Declaration;
using RepairTest::kTimes;
using RepairTest::Times;
using RepairSubMenuTest = RepairTest::Fixture;

namespace {

// Nothing is declared here, so the entries are the ones SetUp loaded from the game's own
// declaration. Each entry's index must equal the value of its repair type, because the other tests
// address parts by plain index.
TEST_F(RepairSubMenuTest, TheGameDeclaresTheEightPartsInTheirOrder)
{
    ASSERT_EQ(m_pRepairs->GetEntries().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_pRepairs->GetEntries()[static_cast<size_t>(i)].m_RepairType.GetIntValue(), i);
        EXPECT_EQ(m_pRepairs->GetRepairLevel(i), -1) << "a new screen repairs nothing";
    }
    EXPECT_EQ(m_pRepairs->GetItemCount(), 8);
    EXPECT_FALSE(m_pRepairs->GetMenuMeshes().m_aMeshes.empty());
    ASSERT_NE(m_pRepairs->GetTimeline(), nullptr);
}

// Levels run from -1 (no repair) through 0 (fast) and 1 (medium) to 2 (full). A fast repair takes
// 0.3 off the damage and a medium one 0.6, stopping at zero, so a medium repair of 0.5 leaves 0.
TEST_F(RepairSubMenuTest, ChoicesGiveTheirTimeTheDamageLeftAndThePenalty)
{
    struct Case {
        const char* pWhat;
        std::array<int, 3> aiLevels; // parts 0, 1, 2; the others stay unrepaired
        float fTotal;                // minutes
        float fPenalty;              // seconds
        std::array<float, 3> afLeft;
    };
    // damages: part 0 at 0.5, part 1 at 0.25, part 2 at 1.0; bodywork at 0.9 is never repaired
    const Case cases[] = {
        {"nothing", {-1, -1, -1}, 0.f, 0.f, {0.5f, 0.25f, 1.f}},
        {"45 minutes are free", {2, -1, -1}, 45.f, 0.f, {0.f, 0.25f, 1.f}},
        {"a fast repair takes 0.3 off", {0, -1, -1}, 15.f, 0.f, {0.2f, 0.25f, 1.f}},
        {"a medium one 0.6", {1, 0, -1}, 31.f, 0.f, {0.f, 0.f, 1.f}},
        {"46 minutes cost 10 s", {2, 0, -1}, 46.f, 10.f, {0.f, 0.f, 1.f}},
        {"45:01 is a started minute", {2, -1, 0}, 45.f + 1.f / 60.f, 10.f, {0.f, 0.25f, 0.7f}},
        {"52:30 is 8 minutes", {2, -1, 1}, 52.5f, 80.f, {0.f, 0.25f, 0.4f}},
        {"the whole hour", {2, -1, 2}, 60.f, 150.f, {0.f, 0.25f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // Each case gets a fresh screen, since levels and damages would otherwise carry over.
        // Create loads the game's own times, so Declare has to come after it to put kTimes in
        // place.
        m_pRepairs = std::make_unique<QorRepairSubMenu>();
        ASSERT_EQ(m_pRepairs->Create(m_pOwner.get(), m_pList), 0);
        ASSERT_EQ(Declare(Declaration(kTimes)), 0);
        m_pRepairs->SetMechanic(1, 1.f);
        m_pRepairs->SetDamage(0, 0.5f);
        m_pRepairs->SetDamage(1, 0.25f);
        m_pRepairs->SetDamage(2, 1.f);
        m_pRepairs->SetDamage(7, 0.9f);
        for (int i = 0; i < 3; ++i)
            Choose(i, c.aiLevels[static_cast<size_t>(i)]);
        // The times reach the screen as text with six decimals, so 1/60 minute arrives as
        // 0.016667. The tolerance absorbs that rounding.
        EXPECT_NEAR(m_pRepairs->GetTotalTime(), c.fTotal, 1e-4f);
        float afLeft[8] = {};
        // One call gives both results: it fills the array with the damage left on each part and
        // returns the penalty in seconds. For 52.5 minutes, 7.5 are beyond the free 45, which
        // round up to 8 started minutes at 10 s each, hence 80.
        EXPECT_FLOAT_EQ(m_pRepairs->GetRepairResult(afLeft), c.fPenalty);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(afLeft[i], c.afLeft[static_cast<size_t>(i)], 1e-6f) << "part " << i;
        EXPECT_FLOAT_EQ(afLeft[7], 0.9f) << "unrepaired bodywork keeps its damage";
        EXPECT_FLOAT_EQ(afLeft[3], 0.f);
        EXPECT_EQ(m_pRepairs->IsOvertimeShown(), c.fPenalty > 0.f);
        EXPECT_FALSE(Popped(QorRepairSubMenu::kTooLongBox));
    }
}

// These helpers are static and need no screen state. Minutes past 45 are rounded up, cost ten
// seconds each and are written as minutes and two-digit seconds: 48 gives 3 minutes, 30 s and
// 0'30, while 60 gives 15 minutes, 150 s and 2'30.
TEST_F(RepairSubMenuTest, PenaltyMinutesAndTheirText)
{
    struct Case {
        float fTotal;
        int iMinutes;
        const char* pShown;
    };
    const Case cases[] = {
        {0.f, 0, "0'00"}, {45.f, 0, "0'00"}, {45.01f, 1, "0'10"}, {46.f, 1, "0'10"},
        {48.f, 3, "0'30"}, {52.5f, 8, "1'20"}, {60.f, 15, "2'30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fTotal);
        EXPECT_EQ(QorRepairSubMenu::GetOvertimeMinutes(c.fTotal), c.iMinutes);
        EXPECT_EQ(QorRepairSubMenu::FormatPenalty(QorRepairSubMenu::GetPenaltySeconds(c.fTotal)), c.pShown);
    }
}

TEST_F(RepairSubMenuTest, TheTimelineShowsThePenalty)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    m_pRepairs->SetDamage(0, 1.f);
    m_pRepairs->SetDamage(2, 1.f);
    Choose(0, 2);
    EXPECT_EQ(m_pRepairs->GetShownPenalty(), "0'00") << "45 minutes exactly";
    EXPECT_FALSE(m_pRepairs->IsOvertimeShown());
    // Adds 7.5 minutes to the 45, so eight started minutes cost 80 seconds, shown as 1'20.
    Choose(2, 1);
    EXPECT_EQ(m_pRepairs->GetShownPenalty(), "1'20");
    EXPECT_TRUE(m_pRepairs->IsOvertimeShown());
    // The label in the scene is read as well as the screen's own string, so a penalty computed but
    // not displayed fails. The cast gives null for a node that is not a text label, so the
    // assertion must come before GetText.
    auto* pText = dynamic_cast<Graphics::HudTextLabel*>(m_pRepairs->GetTimeline()->GetChild("Penalites.TXT_Penalite_Temps"));
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText->GetText(), u"1'20");
}

// A repair takes its declared minutes times the ratio at the skill's index times the morale. For
// 20 minutes, skill 2 gives 20 x 0.5 = 10 and skill 0 gives 30; at ratio 1, a morale of 1.25 gives
// 25, so a higher morale value lengthens the work.
TEST_F(RepairSubMenuTest, TheMechanicsSkillAndMoraleScaleTheTime)
{
    Times times = kTimes;
    // Only part 0 differs from kTimes. The replacement below changes the first ratio table in the
    // text, which is also part 0's because entries are written in part order; 17 is the length of
    // that table's text.
    times[0] = {20.f, 40.f, 60.f};
    std::string sText = Declaration(times);
    // a novice at 1.5, an experienced mechanic at 1, an expert at 0.5
    sText.replace(sText.find("{ 1.0, 1.0, 1.0 }"), 17, "{ 1.5, 1.0, 0.5 }");
    ASSERT_EQ(Declare(sText), 0);
    struct Case {
        int iSkill;
        float fMorale;
        float fFast;
    };
    const Case cases[] = {{2, 1.f, 10.f}, {0, 1.f, 30.f}, {1, 1.f, 20.f}, {1, 1.25f, 25.f}};
    for (const Case& c : cases) {
        m_pRepairs->SetMechanic(c.iSkill, c.fMorale);
        EXPECT_FLOAT_EQ(m_pRepairs->GetRepairTime(0, 0), c.fFast) << c.iSkill << " " << c.fMorale;
    }
    EXPECT_FLOAT_EQ(m_pRepairs->GetRepairTime(0, -1), 0.f) << "no repair costs nothing";
}

// The limit applies to the total a choice would give: 45 + 15 = 60 passes, and one more minute
// would make 61. A refused choice must pop the box and also leave the level and the total as they
// were.
TEST_F(RepairSubMenuTest, NoChoiceGoesBeyondTheHour)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    for (int i = 0; i < 3; ++i)
        m_pRepairs->SetDamage(i, 1.f);
    Choose(0, 2);
    Choose(2, 2);
    EXPECT_FLOAT_EQ(m_pRepairs->GetTotalTime(), 60.f) << "60 minutes exactly are accepted";
    EXPECT_FALSE(Popped(QorRepairSubMenu::kTooLongBox));
    Choose(1, 0);
    EXPECT_TRUE(Popped(QorRepairSubMenu::kTooLongBox));
    EXPECT_EQ(m_pRepairs->GetRepairLevel(1), -1);
    EXPECT_FLOAT_EQ(m_pRepairs->GetTotalTime(), 60.f);
}

// Stepping right ends at the first level that leaves no damage, not at the last level. With 0.5,
// the fast repair leaves 0.2, so medium is still offered; medium leaves 0, so full is not.
TEST_F(RepairSubMenuTest, LeftAndRightStepThroughTheLevelsWhileThereIsDamage)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    // the legend offers left and right only where they step (the screen refreshes at each
    // change of selection; here its submenu is not the owner's active one, so by hand)
    const auto offers = [&](const char16_t* pKey) { return m_pRepairs->GetButtonLegend().find(pKey) != std::u16string::npos; };
    const auto expectKeys = [&](bool bLeft, bool bRight, const char* pWhat) {
        EXPECT_EQ(offers(u"%%Left%%"), bLeft) << pWhat;
        EXPECT_EQ(offers(u"%%Right%%"), bRight) << pWhat;
    };
    m_pRepairs->SetDamage(3, 0.5f);
    m_pRepairs->SetSelection(3);
    m_pRepairs->Refresh();
    // Already at -1, so this step changes nothing and the legend checked below is the one from the
    // Refresh above.
    m_pRepairs->MoveLeft();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(3), -1);
    expectKeys(false, true, "no repair of 0.5");
    m_pRepairs->MoveRight();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(3), 0);
    expectKeys(true, true, "the fast repair of 0.5");
    m_pRepairs->MoveRight();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(3), 1);
    expectKeys(true, false, "the medium repair of 0.5");
    m_pRepairs->MoveRight();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(3), 1) << "the medium repair already leaves nothing of 0.5";
    m_pRepairs->MoveLeft();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(3), 0);

    m_pRepairs->SetSelection(4); // intact
    // MoveRight cannot change the level of an intact part, so the legend has to be brought to part
    // 4 by hand.
    m_pRepairs->Refresh();
    m_pRepairs->MoveRight();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(4), -1);
    expectKeys(false, false, "an intact part");

    m_pRepairs->SetDamage(5, 1.f);
    // No Refresh is needed here: the checks on part 3 show that a change of level updates the
    // legend. Damage 1.0 leaves 0.7 and then 0.4, so all three steps count, and with the 10
    // minutes kept for part 3 the total is 40, within the hour.
    m_pRepairs->SetSelection(5);
    for (int i = 0; i < 3; ++i)
        m_pRepairs->MoveRight();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(5), 2);
    expectKeys(true, false, "the full repair of a wrecked part");
}

// Parts are served by index, not by damage. The total goes 30, 31, 41; a medium repair of part 3
// would make it 51, and so would a fast one of part 7, both over the free 45.
TEST_F(RepairSubMenuTest, TheAutomaticChoiceFillsTheFreeTimeInPartOrder)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    m_pRepairs->SetDamage(0, 0.5f);  // medium 30 min leaves nothing
    m_pRepairs->SetDamage(1, 0.25f); // fast 1 min leaves nothing
    m_pRepairs->SetDamage(3, 1.f);   // fast 10 fits (41), medium 20 does not
    m_pRepairs->SetDamage(7, 1.f);   // nothing fits any more
    m_pRepairs->Secondary();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(0), 1);
    EXPECT_EQ(m_pRepairs->GetRepairLevel(1), 0) << "0.25 gets the fast repair, not the full one";
    EXPECT_EQ(m_pRepairs->GetRepairLevel(2), -1) << "intact";
    EXPECT_EQ(m_pRepairs->GetRepairLevel(3), 0);
    EXPECT_EQ(m_pRepairs->GetRepairLevel(7), -1);
    EXPECT_FLOAT_EQ(m_pRepairs->GetTotalTime(), 41.f);
    // The bound is the free time, not the full hour that choices made by hand may reach.
    EXPECT_LE(m_pRepairs->GetTotalTime(), QorRepairSubMenu::kFreeMinutes);
}

// If every level tried were added up, part 3 would come to 10 + 20 + 30 = 60 and part 0 to 15 + 30
// + 45 = 90, and neither could get its full repair.
TEST_F(RepairSubMenuTest, TheAutomaticChoiceCountsOnlyThePartsLastLevel)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    struct Case {
        const char* pWhat;
        int iPart;
        int iLevel;
        float fTotal;
    };
    // a wrecked part alone: its fast and medium repairs are tried first, but only the level
    // kept counts against the free 45 minutes
    const Case cases[] = {
        {"the full 30 minutes fit", 3, 2, 30.f},
        {"the full 45 minutes fit exactly", 0, 2, 45.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // The screen is reused, so the other parts are set back to intact. In the second case the
        // 30 minutes of part 3 must be gone too, or the total would be 75 instead of 45.
        for (int i = 0; i < 8; ++i)
            m_pRepairs->SetDamage(i, i == c.iPart ? 1.f : 0.f);
        m_pRepairs->Secondary();
        EXPECT_EQ(m_pRepairs->GetRepairLevel(c.iPart), c.iLevel);
        EXPECT_FLOAT_EQ(m_pRepairs->GetTotalTime(), c.fTotal);
        EXPECT_FALSE(m_pRepairs->IsOvertimeShown());
    }
}

// Validating takes one of three ways: nothing chosen cancels, up to 45 minutes asks for a plain
// confirmation, and more asks about the overtime. The two counters add up over the whole test and
// are not reset between the steps.
TEST_F(RepairSubMenuTest, ValidatingAsksByTheTimeSpent)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    m_pRepairs->SetDamage(0, 1.f);
    m_pRepairs->SetDamage(1, 1.f);
    m_pRepairs->Open();
    Settle();
    // Left open, this box would make the check for no prompt below fail.
    Game::MessageBoxManager::GetInstance()->HideMessageBox(); // the first opening's help

    m_pRepairs->Validate();
    Settle();
    EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped()) << "nothing chosen: no prompt";
    EXPECT_EQ(m_iCancelled, 1);
    EXPECT_EQ(m_iValidated, 0);

    m_pRepairs->Open();
    Settle();
    Choose(0, 2);
    m_pRepairs->Validate();
    EXPECT_TRUE(Popped(QorRepairSubMenu::kPromptRepairBox)) << "45 minutes";
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    Settle();
    EXPECT_EQ(m_iValidated, 1);
    EXPECT_FALSE(m_pRepairs->IsOpen());

    m_pRepairs->Open();
    Settle();
    EXPECT_EQ(m_pRepairs->GetRepairLevel(0), 2) << "the choice is kept between openings";
    // The fast minute of part 1 raises the kept 45 to 46, so the overtime question takes the place
    // of the plain one.
    Choose(1, 0);
    m_pRepairs->Validate();
    EXPECT_TRUE(Popped(QorRepairSubMenu::kOvertimeBox)) << "46 minutes";
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(false);
    Settle();
    EXPECT_EQ(m_iValidated, 1) << "refusing the overtime keeps the screen";
    EXPECT_TRUE(m_pRepairs->IsOpen());
}

// Every text here runs as Lua without error, so the refusal comes from ReadDeclaration and not
// from the script.
TEST_F(RepairSubMenuTest, DeclarationsThatDoNotDescribeTheEightPartsAreRefused)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    m_pRepairs->SetDamage(0, 1.f);
    // Level 1 on part 0, worth 30 minutes in kTimes, is the mark that shows whether a refused
    // declaration changed the entries, the levels or the times.
    Choose(0, 1);
    struct Case {
        const char* pWhat;
        std::string sText;
        const char* pMessage;
    };
    const Case cases[] = {
        {"a missing part", Declaration(kTimes, -1, "", nullptr, 7), "must list the 8 parts"},
        {"no camera", Declaration(kTimes, 4, "Camera"), "no valid 'Camera'"},
        {"no meshes", Declaration(kTimes, 2, "Meshes"), "no valid 'Meshes'"},
        {"no repair times", Declaration(kTimes, 0, "RepairTimes"), "no valid 'RepairTimes'"},
        {"another part in its place", Declaration(kTimes, 6, "", "Engine"), "names part 0"},
        {"a part of no name", Declaration(kTimes, 5, "", "Exhaust"), "no valid 'RepairType'"},
        {"not a table", "RepairMenu = { RepairData = 3 }", "must list the 8 parts"},
        {"no table", "RepairMenu = nil", "No repair declaration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // Made anew for each case, so that a message logged by an earlier one cannot satisfy this
        // check.
        Core::LogCapture log;
        EXPECT_EQ(Declare(c.sText), QorRepairSubMenu::kFailure);
        EXPECT_TRUE(log.Contains(c.pMessage, Core::LOG_ERROR));
        ASSERT_EQ(m_pRepairs->GetEntries().size(), 8u) << "the screen keeps what it had";
        EXPECT_EQ(m_pRepairs->GetRepairLevel(0), 1);
        EXPECT_FLOAT_EQ(m_pRepairs->GetRepairTime(0, 1), 30.f);
    }
}

// Damage is held between 0 and 1. Ordered comparisons with a NaN are false, so it needs its own
// expectation: it must come out as 0. Indexes 8 and -1 lie just outside the parts 0 to 7.
TEST_F(RepairSubMenuTest, DamagesFromOutsideAreKeptWithinTheirRange)
{
    m_pRepairs->SetDamage(0, 1.5f);
    m_pRepairs->SetDamage(1, -0.5f);
    m_pRepairs->SetDamage(2, std::nanf(""));
    m_pRepairs->SetDamage(8, 0.5f);
    m_pRepairs->SetDamage(-1, 0.5f);
    EXPECT_FLOAT_EQ(m_pRepairs->GetDamage(0), 1.f);
    EXPECT_FLOAT_EQ(m_pRepairs->GetDamage(1), 0.f);
    EXPECT_FLOAT_EQ(m_pRepairs->GetDamage(2), 0.f);
    float afLeft[8] = {};
    EXPECT_FLOAT_EQ(m_pRepairs->GetRepairResult(afLeft), 0.f);
}

} // namespace
