// The rally school's HUD over the sample scenes: the objectives checklist of a lesson and how
// it follows an attempt (remaining time, accuracy, exercises), the results rows and their
// judging, the lesson score, and the controller and wheel diagrams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/rallyschool/QorRallySchoolHud.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;
using Outcome = QorRallySchoolHud::ExerciseOutcome;
using View = QorRallySchoolHud::LessonView;

namespace {

std::string Key(int iId)
{
    // A null name is replaced, since building a std::string from a null pointer is undefined
    // behaviour. Checks on the name also give a readable key in a failure message, where the id
    // would be a bare number.
    const char* pName = QorGetLocalisationIdName(iId);
    return pName ? pName : "<none>";
}

const Graphics::HudTextLabel* Label(const HudNode* pScene, const std::string& sPath)
{
    // The path walks down nested nodes separated by dots. The result is null both when a node is
    // missing and when it is not a text label.
    return pScene ? dynamic_cast<const Graphics::HudTextLabel*>(pScene->GetChild(sPath.c_str())) : nullptr;
}

std::string Text(const HudNode* pScene, const std::string& sPath)
{
    const Graphics::HudTextLabel* pLabel = Label(pScene, sPath);
    // The placeholder keeps a missing label apart from one that exists but is empty, which the
    // button test at the results screen relies on.
    return pLabel ? pLabel->GetTextUtf8() : "<missing>";
}

const FlashRenderer* Clip(const HudNode* pScene, const std::string& sPath)
{
    return pScene ? dynamic_cast<const FlashRenderer*>(pScene->GetChild(sPath.c_str())) : nullptr;
}

std::vector<std::string> Played(const HudNode* pScene, const std::string& sPath)
{
    const FlashRenderer* pClip = Clip(pScene, sPath);
    // A missing clip gives a placeholder entry, so a check for an empty history cannot pass
    // because of a wrong path.
    return pClip ? pClip->GetPlayedLabels() : std::vector<std::string>{"<missing>"};
}

std::string LastPlayed(const HudNode* pScene, const std::string& sPath)
{
    const std::vector<std::string> labels = Played(pScene, sPath);
    // An empty string means the clip exists but has played nothing.
    return labels.empty() ? "" : labels.back();
}

std::string Line(int i, const char* pSuffix)
{
    // Lines count from 1, and the odd spelling is the node's name in the scene, so correcting it
    // would break every lookup. Line(2, ".Count") gives "Objectives.Stack.Ojective_2.Count".
    return "Objectives.Stack.Ojective_" + std::to_string(i) + pSuffix;
}

View::Group Group(int32_t iText, std::vector<Outcome> exercises) { return View::Group{iText, std::move(exercises)}; }

// Each test starts from the sample data with a newly created HUD. Tests describe a lesson as a
// plain View, pass it in and read the outcome from the scene nodes and objective states, so no
// real lesson has to be driven.
class RallySchoolHudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        ASSERT_EQ(m_hud.Create(m_lessonsMenu), 0);
        ASSERT_NE(m_hud.GetLessonHud(), nullptr);
    }
    void TearDown() override
    {
        // The HUD is destroyed by hand while the GUI and resource managers it was created with
        // still exist. Left to the member's destructor, it would happen after they had been reset.
        m_hud.Destroy();
        QMUGuiManager::ResetInstance();
        Graphics::ResetResourceManagers();
        Core::FileSystemController::ResetInstance();
    }
    const HudNode* Hud() const { return m_hud.GetLessonHud(); }

    // Declared before the HUD, which is given it in Create. Members are destroyed in reverse
    // order, so the menu outlives the HUD.
    QorNavigationMenu m_lessonsMenu;
    QorRallySchoolHud m_hud;
};

} // namespace

// Needs no scene, hence the plain TEST without the fixture.
TEST(RallySchoolHudExerciseTest, AnExerciseIsJudgedOnItsActionsInOrder)
{
    struct Case {
        std::vector<std::pair<bool, bool>> actions; // done, passed
        Outcome expected;
    };
    // The actions are walked from the front, and the first one not done or not passed decides. In
    // the third case the second action has failed, but the exercise is still pending because the
    // first is not done. In the fourth, the first action has failed, so the exercise fails
    // although another is still open.
    const Case cases[] = {
        {{{true, true}, {true, true}}, Outcome::Passed},
        {{{true, true}, {false, false}}, Outcome::Pending},
        {{{false, false}, {true, false}}, Outcome::Pending},
        {{{true, false}, {false, false}}, Outcome::Failed},
        {{{true, true}, {true, false}}, Outcome::Failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorRallySchoolHud::JudgeExercise(c.actions), c.expected) << c.actions.size();
}

TEST_F(RallySchoolHudTest, ALessonWithOnlyGroupsShowsItsTitleAndOneNumberedLinePerGroup)
{
    View lesson;
    lesson.iExerciseCount = 3;
    lesson.groups = {Group(466, {Outcome::Pending, Outcome::Pending}), Group(467, {Outcome::Pending})};
    m_hud.BuildObjectives(lesson);

    EXPECT_EQ(Key(Label(Hud(), "Objectives.Stack.TXT_Lecon_Num_G")->GetTextId()), "RALLYSCHOOL_OBJECTIVES");
    struct Expected {
        int iText;
        const char* pSize;
    };
    const Expected lines[] = {{466, "2"}, {467, "1"}};
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        // Fatal, because the label below is dereferenced without a check.
        ASSERT_NE(Clip(Hud(), Line(i, "")), nullptr);
        EXPECT_EQ(Label(Hud(), Line(i, ".TXT_Obj_Desc"))->GetTextId(), lines[i - 1].iText);
        EXPECT_EQ(Text(Hud(), Line(i, ".Count.TXT_Count_Obj")), lines[i - 1].pSize);
        EXPECT_EQ(Text(Hud(), Line(i, ".Count.TXT_Count_Current")), "0");
        EXPECT_EQ(LastPlayed(Hud(), Line(i, ".Count")), "base");
    }
    // The lesson's exercise count is 3, but lines are made for groups and not for exercises.
    EXPECT_EQ(Clip(Hud(), Line(3, "")), nullptr);
    // There is one state for each line shown, in the same order.
    ASSERT_EQ(m_hud.GetObjectiveStates().size(), 2u);
    for (const QorRallySchoolHud::ObjectiveState& state : m_hud.GetObjectiveStates()) {
        EXPECT_EQ(state.iValue, 0);
        EXPECT_EQ(state.iAttempted, 0);
    }
}

TEST_F(RallySchoolHudTest, TheTimeLineFailsOnceWhenTimeRunsOutAndKeepsCountingBelowZero)
{
    View lesson;
    lesson.bTimeObjective = true;
    lesson.fWorstTime = 10.f; // s; no control points: the limit is 10 s
    m_hud.BuildObjectives(lesson);
    EXPECT_EQ(Key(Label(Hud(), Line(1, ".TXT_Obj_Desc"))->GetTextId()), "GAMEHUD_REMAININGTIME");
    EXPECT_EQ(LastPlayed(Hud(), Line(1, ".Count")), "chrono_base");

    struct Frame {
        float fClock;
        const char* pChrono;
        int iFails;
    };
    // The line shows the limit minus the clock: 10 - 9.9 leaves 100 ms, and 10 - 75 = -65 s is
    // shown as -01'05. Time is up at exactly 0, not first below it. The fail count stays at 1 in
    // the later frames, so the mark is not played again on each update.
    const Frame frames[] = {
        {9.9f, "00'00\"100", 0}, {10.f, "00'00\"000", 1}, {11.5f, "-00'01\"500", 1}, {75.f, "-01'05\"000", 1}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.fClock);
        m_hud.UpdateObjectives(lesson, f.fClock);
        EXPECT_EQ(Text(Hud(), Line(1, ".Count.TXT_Chrono")), f.pChrono);
        // The clip keeps its whole history, so counting entries reveals a repeated play that the
        // last label alone would hide.
        const std::vector<std::string> played = Played(Hud(), Line(1, ".Coche"));
        EXPECT_EQ(static_cast<int>(std::count(played.begin(), played.end(), "fail")), f.iFails);
    }
    // For the time line the value is a flag that reads 1 once the time has run out.
    EXPECT_EQ(m_hud.GetObjectiveStates()[0].iValue, 1);
}

TEST_F(RallySchoolHudTest, TheAccuracyLineTogglesItsMarkEachTimeThePercentageCrossesFifty)
{
    View lesson;
    lesson.bTimeObjective = true;
    lesson.fWorstTime = 100.f;
    lesson.bAccuracyObjective = true;
    m_hud.BuildObjectives(lesson);
    EXPECT_EQ(Key(Label(Hud(), Line(2, ".TXT_Obj_Desc"))->GetTextId()), "RALLYSCHOOL_SCORE");
    EXPECT_EQ(LastPlayed(Hud(), Line(2, ".Count")), "prct_base");

    struct Step {
        float fRatio;
        const char* pShown;
        std::vector<std::string> marks; // "Coche" so far
    };
    // A mark is played only on a change of side, and 50 itself counts as the upper side. Starting
    // at 0 plays nothing, 50 plays "idle", 75 stays on the same side, 49 plays "fail", 20 adds
    // nothing and 80 plays "idle" again.
    const Step steps[] = {
        {0.f, "0", {}},
        {0.5f, "50", {"idle"}},
        {0.75f, "75", {"idle"}},
        {0.49f, "49", {"idle", "fail"}},
        {0.2f, "20", {"idle", "fail"}},
        {0.8f, "80", {"idle", "fail", "idle"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fRatio);
        lesson.fAccuracyRatio = s.fRatio;
        m_hud.UpdateObjectives(lesson, 1.f);
        EXPECT_EQ(Text(Hud(), Line(2, ".Count.TXT_Prct_Current")), s.pShown);
        EXPECT_EQ(Played(Hud(), Line(2, ".Coche")), s.marks);
    }
}

TEST_F(RallySchoolHudTest, GroupLinesCountPassedAndEvaluatedExercises)
{
    View lesson;
    lesson.groups = {Group(466, {Outcome::Pending, Outcome::Pending, Outcome::Pending}),
                     Group(467, {Outcome::Pending, Outcome::Pending})};
    m_hud.BuildObjectives(lesson);

    struct Step {
        std::vector<Outcome> first, second;
        const char* pFirstShown;
        int iFirstAttempted;
        std::vector<std::string> firstCount, firstMark, secondCount;
    };
    // Only passes move the shown count; a failure raises the attempted number alone, so step two
    // goes from 1 to 2 attempted with no new label. In the last step the second group goes from 0
    // to 2 passes in one update, which plays "change" once and then "done". The expected label
    // lists cover everything since the lines were built.
    const Step steps[] = {
        {{Outcome::Passed, Outcome::Pending, Outcome::Pending}, {Outcome::Failed, Outcome::Pending}, "1", 1,
         {"base", "change"}, {"done"}, {"base"}},
        {{Outcome::Passed, Outcome::Failed, Outcome::Pending}, {Outcome::Failed, Outcome::Pending}, "1", 2,
         {"base", "change"}, {"done"}, {"base"}},
        // all evaluated but one failed: the count never plays "done"
        {{Outcome::Passed, Outcome::Failed, Outcome::Passed}, {Outcome::Passed, Outcome::Passed}, "2", 3,
         {"base", "change", "change"}, {"done", "done"}, {"base", "change", "done"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // Only the outcomes are replaced. The groups keep their texts and sizes, matching the
        // lines that BuildObjectives created.
        lesson.groups[0].exercises = s.first;
        lesson.groups[1].exercises = s.second;
        m_hud.UpdateObjectives(lesson, 1.f);
        EXPECT_EQ(Text(Hud(), Line(1, ".Count.TXT_Count_Current")), s.pFirstShown);
        EXPECT_EQ(m_hud.GetObjectiveStates()[0].iAttempted, s.iFirstAttempted);
        EXPECT_EQ(Played(Hud(), Line(1, ".Count")), s.firstCount);
        EXPECT_EQ(Played(Hud(), Line(1, ".Coche")), s.firstMark);
        EXPECT_EQ(Played(Hud(), Line(2, ".Count")), s.secondCount);
    }
}

TEST_F(RallySchoolHudTest, ResultRowsGradeAndJudgeEachObjective)
{
    // Each case has a single objective, so the last row returned is also the only one.
    struct Case {
        const char* pName;
        View lesson;
        float fClock;
        bool bFailed;
        const char* pCount; // the row's "Count"
        const char* pMark;  // the row's "Coche_B" ("" when it plays nothing)
    };
    auto timed = [](float fWorst, int iPoints) {
        View v;
        v.bTimeObjective = true;
        v.fWorstTime = fWorst;
        v.iReferencePoints = iPoints;
        v.bFinished = true;
        return v;
    };
    // The finished flag is a parameter because an accuracy row gets its final mark only at the end
    // of the lesson.
    auto accurate = [](float fRatio, bool bFinished) {
        View v;
        v.bAccuracyObjective = true;
        v.fAccuracyRatio = fRatio;
        v.bFinished = bFinished;
        return v;
    };
    // The finished flag is left at its default, as a group's mark depends on whether its exercises
    // were all tried.
    auto grouped = [](std::vector<Outcome> exercises) {
        View v;
        v.groups = {Group(466, std::move(exercises))};
        return v;
    };
    // A time row is "done" with at least half of the limit left and "mixed" below that. Accuracy
    // is cut to whole percent before it is graded, so 0.495 counts as 49 and fails, while 0.795
    // counts as 79 and stays "mixed". A group with no pass fails its row at once, but the "fail"
    // mark waits until nothing is left to try.
    const Case cases[] = {
        {"4 s of 10 left", timed(10.f, 0), 6.f, false, "time_done", "mixed"},
        {"5 s of 10 left", timed(10.f, 0), 5.f, false, "time_done", "done"},
        {"over the limit", timed(10.f, 0), 10.5f, true, "time_change", "fail"},
        {"control points add to the limit", timed(10.f, 5), 10.5f, false, "time_done", "mixed"},
        {"accuracy 49", accurate(0.495f, true), 1.f, true, "prct_change", "fail"},
        {"accuracy 50", accurate(0.5f, true), 1.f, false, "prct_change", "mixed"},
        {"accuracy 79", accurate(0.795f, true), 1.f, false, "prct_change", "mixed"},
        {"accuracy 80", accurate(0.8f, true), 1.f, false, "prct_done", "done"},
        {"accuracy 90 unfinished", accurate(0.9f, false), 1.f, false, "prct_change", ""},
        {"group all passed", grouped({Outcome::Passed, Outcome::Passed}), 1.f, false, "done", "done"},
        {"group partly passed", grouped({Outcome::Passed, Outcome::Failed}), 1.f, false, "change", "mixed"},
        {"group none passed, all tried", grouped({Outcome::Failed, Outcome::Failed}), 1.f, true, "change", "fail"},
        {"group none passed, one untried", grouped({Outcome::Failed, Outcome::Pending}), 1.f, true, "change", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // Rebuilding the checklist and bringing it to the case's clock keeps states of the
        // previous case out of the rows.
        m_hud.BuildObjectives(c.lesson);
        m_hud.UpdateObjectives(c.lesson, c.fClock);
        // Holds the rows while they are inspected; pLast points into this tree and does not keep
        // it alive.
        StrongPtr<Graphics::HudDummy> pResults(new Graphics::HudDummy());
        HudNode* pLast = nullptr;
        // The return value is true when an objective failed, the opposite sense of ShowResults.
        EXPECT_EQ(m_hud.BuildResultRows(*pResults, c.lesson, c.fClock, &pLast), c.bFailed);
        ASSERT_NE(pLast, nullptr);
        EXPECT_EQ(LastPlayed(pLast, "Count"), c.pCount);
        EXPECT_EQ(LastPlayed(pLast, "Coche_B"), c.pMark);
    }
}

TEST_F(RallySchoolHudTest, ResultRowsChainAndTheVerdictClosesThem)
{
    View lesson;
    lesson.bTimeObjective = true;
    lesson.fWorstTime = 10.f;
    lesson.bFinished = true;
    // The time row is fine with 6 of 10 s left and the first group has passed, so the second group
    // alone decides the verdict.
    lesson.groups = {Group(466, {Outcome::Passed}), Group(467, {Outcome::Failed})};
    m_hud.BuildObjectives(lesson);
    m_hud.UpdateObjectives(lesson, 4.f);
    EXPECT_FALSE(m_hud.ShowResults(lesson, 4.f)) << "a checklist line with nothing passed fails the lesson";
    EXPECT_EQ(m_hud.GetLessonHud()->GetCurrentLabel(), "results");

    // row 1 (time) holds row 2 in its "Objective_Next", row 2 holds row 3, row 3 the verdict
    const HudNode* pRow = Hud()->GetDirectChild("Results");
    ASSERT_NE(pRow, nullptr);
    // Rows keep the order of the checklist, with the time row first and then the groups.
    const int aiTexts[] = {2837, 466, 467};
    for (int iText : aiTexts) {
        // Checked at each level before the first child is taken, so a broken chain stops the test
        // and does not read past the end.
        ASSERT_EQ(pRow->GetChildren().size(), 1u);
        pRow = pRow->GetChildren()[0].Get();
        EXPECT_EQ(Label(pRow, "TXT_Obj_Desc")->GetTextId(), iText);
        // Steps into the slot that holds the next row. After the third row this is the slot of the
        // verdict.
        pRow = pRow->GetDirectChild("Objective_Next");
        ASSERT_NE(pRow, nullptr);
    }
    const FlashRenderer* pEnd = m_hud.GetResultsEnd();
    ASSERT_NE(pEnd, nullptr);
    EXPECT_EQ(Key(Label(pEnd, "Recap.TXT_Results_Title")->GetTextId()), "RALLYSCHOOL_RESULT");
    EXPECT_EQ(Key(Label(pEnd, "Recap.TXT_Results_Success")->GetTextId()), "RALLYSCHOOL_ACHIEVED");
    EXPECT_EQ(Key(Label(pEnd, "Recap.TXT_Results_Fail")->GetTextId()), "RALLYSCHOOL_FAILED");
    // The success and failure texts are both filled in whatever the result; the label played on
    // "Recap" is what tells them apart.
    EXPECT_EQ(LastPlayed(pEnd, "Recap"), "fail");

    m_hud.SetResultButtonLabel("TXT_Restart", "Secondary", 504);
    // A search from the back limited to position 0 succeeds only if the text begins with the
    // input's placeholder.
    EXPECT_EQ(Text(pEnd, "TXT_Restart").rfind("%%Secondary%% ", 0), 0u) << Text(pEnd, "TXT_Restart");
    // Text id 0 clears the button altogether, leaving no placeholder for the input behind.
    m_hud.SetResultButtonLabel("TXT_Replay", "Cancel", 0);
    EXPECT_EQ(Text(pEnd, "TXT_Replay"), "");
}

// Each objective scores 0 to 100 and all weigh the same, however many exercises a group has.
TEST_F(RallySchoolHudTest, TheLessonScoreAveragesItsObjectives)
{
    struct Case {
        const char* pName;
        View lesson;
        float fClock;
        int iScore;
    };
    View none;
    View checklist;
    checklist.groups = {Group(466, {Outcome::Passed, Outcome::Passed}), Group(467, {Outcome::Passed})};
    View full;
    full.bTimeObjective = true;
    full.fWorstTime = 10.f;
    full.bAccuracyObjective = true;
    full.fAccuracyRatio = 0.75f;
    // The third group has passed 2 of 4, yet it scores 0 and not 50: a checklist line counts only
    // when all its exercises have passed.
    full.groups = {Group(466, {Outcome::Passed, Outcome::Passed}),
                   Group(467, {Outcome::Passed, Outcome::Passed, Outcome::Passed}),
                   Group(468, {Outcome::Passed, Outcome::Passed, Outcome::Failed, Outcome::Failed})};
    // The full lesson gives 325 / 5 = 65. A lesson without objectives scores 100, so the average
    // must not be taken over zero entries. The full lesson has to stay last, because the checks
    // after the loop read the states it leaves behind.
    const Case cases[] = {
        {"no objectives", none, 3.f, 100},
        {"every exercise passed", checklist, 3.f, 100},
        // time: half the worst time used, 50; accuracy 75; lines 100, 100 and 0 (2 of 4)
        {"five objectives", full, 5.f, (50 + 75 + 100 + 100 + 0) / 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        m_hud.BuildObjectives(c.lesson);
        m_hud.UpdateObjectives(c.lesson, c.fClock);
        EXPECT_EQ(m_hud.ComputeLessonScore(c.lesson, c.fClock), c.iScore);
    }
    // the checklist lines are read from the states after the time and accuracy lines
    ASSERT_EQ(m_hud.GetObjectiveStates().size(), 5u);
    // Index 4 is the third group, after time, accuracy and two groups. Its value is the number of
    // passes, not the score of 0.
    EXPECT_EQ(m_hud.GetObjectiveStates()[4].iValue, 2);
}

TEST_F(RallySchoolHudTest, TheDiagramsFollowTheInputs)
{
    struct Case {
        float a, b, h, s;
        int iRT, iLT, iStick, iAccelerate, iBrake, iSteering, iShape;
    };
    // RT and LT run from frame 2 to 29, rounded: 0.5 gives 2 + 13.5, so 16. Accelerate and Brake
    // run from 2 to 102. The stick and the steering have a separate stretch for each side: at 0.25
    // the stick is at 104 + 25 = 129 and the steering at 103 + 25 = 128, while at -0.5 they are at
    // 306 + 50 = 356 and 2 + 50 = 52. SteeringShape uses only the amount, so both directions share
    // 2 to 102.
    const Case cases[] = {
        {0.f, 0.f, 0.f, -1.f, 2, 2, 406, 2, 2, 102, 102},
        {0.f, 0.f, 0.f, 1.f, 2, 2, 204, 2, 2, 203, 102},
        {0.f, 0.f, 0.f, 0.f, 2, 2, 104, 2, 2, 2, 2},
        {1.f, 0.25f, 1.f, -0.5f, 29, 9, 356, 102, 27, 52, 52},
        {0.5f, 1.f, 0.f, 0.25f, 16, 29, 129, 52, 102, 128, 27},
        // out of range inputs stay on the timelines
        {2.f, -1.f, 0.f, 3.f, 29, 2, 204, 102, 2, 203, 102},
    };
    const FlashRenderer* pCtrl = m_hud.GetControllerDiagram();
    ASSERT_NE(pCtrl, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.s);
        // The cases share one HUD without a reset, so a frame must depend on the current inputs
        // alone and not on the previous ones.
        m_hud.UpdateControllerDiagram(c.a, c.b, c.h, c.s);
        EXPECT_EQ(Clip(pCtrl, "RT")->GetCurrentFrame(), c.iRT);
        EXPECT_EQ(Clip(pCtrl, "LT")->GetCurrentFrame(), c.iLT);
        EXPECT_EQ(Clip(pCtrl, "Stick_L")->GetCurrentFrame(), c.iStick);
        EXPECT_EQ(Clip(Hud(), "Wheel.Accelerate")->GetCurrentFrame(), c.iAccelerate);
        EXPECT_EQ(Clip(Hud(), "Wheel.Brake")->GetCurrentFrame(), c.iBrake);
        EXPECT_EQ(Clip(Hud(), "Wheel.Steering")->GetCurrentFrame(), c.iSteering);
        EXPECT_EQ(Clip(Hud(), "Wheel.Steering.SteeringShape")->GetCurrentFrame(), c.iShape);
        // the handbrake blends between its two states
        const FlashRenderer* pHandBrake = Clip(Hud(), "Wheel.HandBrake");
        // The frames are looked up by label, so the check holds if the clip's timeline is
        // rearranged.
        EXPECT_EQ(pHandBrake->GetCurrentFrame(), c.h > 0.f ? pHandBrake->GetLabelFrame("used_end")
                                                            : pHandBrake->GetLabelFrame("used_start"));
    }
}

TEST_F(RallySchoolHudTest, TheDiagramsStayStillWhileAMenuIsOpen)
{
    // Puts the diagrams at rest first, so the frames checked below are known values and not
    // whatever the scene started with.
    m_hud.UpdateControllerDiagram(0.f, 0.f, 0.f, 0.f);
    QorNavigationMenu menu;
    QMUGuiManager::GetInstance()->OpenMenu(&menu);
    // With no menu open, these full inputs would move RT to 29 and the steering to 203.
    m_hud.UpdateControllerDiagram(1.f, 1.f, 1.f, 1.f);
    EXPECT_EQ(Clip(m_hud.GetControllerDiagram(), "RT")->GetCurrentFrame(), 2);
    EXPECT_EQ(Clip(Hud(), "Wheel.Steering")->GetCurrentFrame(), 2);
    // The menu is a local variable, so it must leave the GUI manager before the test returns and
    // destroys it.
    QMUGuiManager::GetInstance()->CloseAllMenus();
}
