// The rally school's results: the judging of an attempt, its rows and its closing block, and
// the score of a lesson.
#include "game/rallyschool/QorRallySchoolHud.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"
#include "platform/gui/GuiText.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

namespace {

constexpr int kTextResultTitle = 501;   // "RALLYSCHOOL_RESULT"
constexpr int kTextAchieved = 502;      // "RALLYSCHOOL_ACHIEVED"
constexpr int kTextFailed = 503;        // "RALLYSCHOOL_FAILED"
constexpr int kTextScore = 2836;        // "RALLYSCHOOL_SCORE"
constexpr int kTextTime = 2837;         // "RALLYSCHOOL_TIME"

// Accuracy percentages: up to this one the attempt fails; above the second it is excellent.
constexpr int kAccuracyFailMax = 49;
constexpr int kAccuracyExcellentMin = 80;

// The digits go through UTF-8 because std::to_string has no 16-bit form.
std::u16string Number(int iValue) { return GuiUtf8ToWide(std::to_string(iValue)); }

void Fill(HudNode* pRow, const char* pPath, const std::u16string& sText)
{
    // A null row is skipped silently, since a row that failed to load is still judged; a missing
    // label in a row that did load is logged.
    if (pRow && pRow->FillSublabel(pPath, sText.c_str()) != 0)
        QMU_LOG(Core::LOG_WARNING, 6, "Rally school results: no label '%s'", pPath);
}

void Fill(HudNode* pRow, const char* pPath, int iTextId)
{
    if (pRow && pRow->FillSublabel(pPath, iTextId) != 0)
        QMU_LOG(Core::LOG_WARNING, 6, "Rally school results: no label '%s'", pPath);
}

void Play(HudNode* pRow, const char* pPath, const char* pLabel)
{
    if (pRow && pRow->SubAutoplay(pPath, pLabel) != 0)
        QMU_LOG(Core::LOG_WARNING, 6, "Rally school results: no animation '%s' on '%s'", pLabel, pPath);
}

// Truncates toward zero, so 12.3456 s becomes 12345 ms. The clock and the limit both pass through
// here, which keeps their comparison in whole milliseconds.
int Milliseconds(float fSeconds) { return static_cast<int>(fSeconds * 1000.f); }

} // namespace

// Adds the rows in a fixed order, time, accuracy, then one per group, and judges the attempt on
// the way. Returns true when it failed, the opposite sense of ShowResults.
bool QorRallySchoolHud::BuildResultRows(HudNode& insertion, const LessonView& lesson, float fClock,
                                        HudNode** ppLastRow) const
{
    bool bFailed = false;
    HudNode* pInsertion = &insertion;
    HudNode* pLastRow = nullptr;
    // A row scene that does not load leaves its row out of the display, never out of the
    // judging: the rules below run on a null row.
    auto addRow = [&]() -> HudNode* {
        FlashRenderer* pRow = pInsertion->AddFlash(nullptr, kResultRowScene);
        if (!pRow)
            return nullptr;
        pLastRow = pRow;
        // Rows are nested: each next row is hung inside the "Objective_Next" of the one before. A
        // row without that node leaves the insertion point where it was.
        if (HudNode* pNext = pRow->GetDirectChild("Objective_Next"))
            pInsertion = pNext;
        return pRow;
    };

    // Counts objective lines whether or not their rows load. The index must match the layout of
    // m_objectiveStates, as uFirstGroupLine does in ComputeLessonScore.
    size_t uLine = 0;
    if (lesson.bTimeObjective) {
        HudNode* pRow = addRow();
        ++uLine;
        const float fLimit = GetTimeLimit(lesson);
        const int iLimitMs = Milliseconds(fLimit);
        const int iClockMs = Milliseconds(fClock);
        Fill(pRow, "TXT_Obj_Desc", kTextTime);
        Fill(pRow, "Count.TXT_Time_Current", FormatChronoTime(static_cast<float>(iClockMs)));
        Fill(pRow, "Count.TXT_Time_Obj", FormatChronoTime(static_cast<float>(iLimitMs)));
        // Only a clock beyond the limit fails; an equal one passes. At a limit of 60 s, 60.0004 s
        // still passes because both become 60000 ms.
        if (iLimitMs < iClockMs) {
            Play(pRow, "Count", "time_change");
            Play(pRow, "Coche_B", "fail");
            bFailed = true;
        } else {
            Play(pRow, "Count", lesson.bFinished ? "time_done" : "time_change");
            if (lesson.bFinished) {
                // at least half the worst time to spare is a clean run
                const bool bClean = 2 * (iLimitMs - iClockMs) >= Milliseconds(lesson.fWorstTime);
                Play(pRow, "Coche_B", bClean ? "done" : "mixed");
            }
        }
    }

    if (lesson.bAccuracyObjective) {
        HudNode* pRow = addRow();
        ++uLine;
        // The fraction is dropped before judging, so a ratio of 0.499 counts as 49 and fails.
        const int iPercent = static_cast<int>(lesson.fAccuracyRatio * 100.f);
        Fill(pRow, "TXT_Obj_Desc", kTextScore);
        Fill(pRow, "Count.TXT_Prct_Current", Number(iPercent));
        if (iPercent > kAccuracyFailMax) {
            // 80 itself is already excellent, and 50 to 79 is a pass marked "mixed". The pass
            // marks wait for the finished lesson, but a failure below is marked at once.
            const bool bExcellent = iPercent >= kAccuracyExcellentMin;
            Play(pRow, "Count", bExcellent && lesson.bFinished ? "prct_done" : "prct_change");
            if (lesson.bFinished)
                Play(pRow, "Coche_B", bExcellent ? "done" : "mixed");
        } else {
            Play(pRow, "Count", "prct_change");
            Play(pRow, "Coche_B", "fail");
            bFailed = true;
        }
    }

    for (const LessonView::Group& group : lesson.groups) {
        HudNode* pRow = addRow();
        const size_t uState = uLine++;
        Fill(pRow, "TXT_Obj_Desc", group.iText);
        int iPassed = 0;
        // Stays true for a group without exercises, which therefore ends as failed, with nothing
        // passed.
        bool bAllEvaluated = true;
        for (ExerciseOutcome eOutcome : group.exercises) {
            iPassed += eOutcome == ExerciseOutcome::Passed ? 1 : 0;
            bAllEvaluated = bAllEvaluated && eOutcome != ExerciseOutcome::Pending;
        }
        const bool bShown = !m_objectiveStates.empty();
        // The HUD's own objective state, when there is one for this line, replaces the count just
        // made, so the row agrees with the list shown during the attempt.
        if (bShown && uState < m_objectiveStates.size())
            iPassed = m_objectiveStates[uState].iValue;
        // Without objective states the row shows only its description, but the checklist is
        // still judged on the lesson's own exercises: an unchecked line never passes.
        const int iSize = static_cast<int>(group.exercises.size());
        if (bShown) {
            Fill(pRow, "Count.TXT_Lecon_Num", u"");
            Fill(pRow, "Count.TXT_Count_Current", Number(iPassed));
            Fill(pRow, "Count.TXT_Count_Obj", Number(iSize));
        }
        // One passed exercise is enough to keep the group from failing the lesson: 1 of 3 is
        // marked "mixed", 3 of 3 "done", 0 of 3 fails.
        if (iPassed > 0) {
            if (bShown) {
                Play(pRow, "Count", iPassed == iSize ? "done" : "change");
                Play(pRow, "Coche_B", iPassed == iSize ? "done" : "mixed");
            }
        } else {
            if (bShown) {
                Play(pRow, "Count", "change");
                // The fail mark is held back while an exercise is still pending, yet the verdict
                // is already failed, because nothing has passed so far.
                if (bAllEvaluated)
                    Play(pRow, "Coche_B", "fail");
            }
            bFailed = true;
        }
    }

    // Null when no row loaded or the lesson has no objectives; ShowResults then hangs its closing
    // block on the HUD.
    if (ppLastRow)
        *ppLastRow = pLastRow;
    return bFailed;
}

// Returns true when the lesson is achieved.
bool QorRallySchoolHud::ShowResults(const LessonView& lesson, float fClock)
{
    // Forgets the previous closing block first, so SetResultButtonLabel cannot write into it if
    // this call shows none.
    m_pResultsEnd = nullptr;
    if (!m_pLessonHud) {
        // no scene to show the results in: judge all the same
        StrongPtr<HudDummy> pScratch(new HudDummy());
        // The scratch node gives the rows somewhere to go; only the verdict is kept.
        return !BuildResultRows(*pScratch, lesson, fClock);
    }
    m_pLessonHud->AutoPlay("results");
    // Removes the rows of an earlier attempt before new ones are added.
    m_pLessonHud->ClearDummy("Results");
    HudNode* pInsertion = m_pLessonHud->GetDirectChild("Results");
    if (!pInsertion) {
        QMU_LOG(Core::LOG_WARNING, 6, "%s has no \"Results\": the rows go on the HUD itself", kLessonHudScene);
        pInsertion = m_pLessonHud.Get();
    }
    HudNode* pLastRow = nullptr;
    const bool bFailed = BuildResultRows(*pInsertion, lesson, fClock, &pLastRow);

    // The closing block follows the last row so that it comes after the whole chain. If that
    // fails, it goes directly on the insertion node.
    HudNode* pHost = pLastRow ? pLastRow : m_pLessonHud.Get();
    FlashRenderer* pEnd = pHost->AddFlash("Objective_End", kResultEndScene);
    if (!pEnd)
        pEnd = pInsertion->AddFlash(nullptr, kResultEndScene);
    m_pResultsEnd = pEnd;
    if (pEnd) {
        Fill(pEnd, "Recap.TXT_Results_Title", kTextResultTitle);
        Fill(pEnd, "Recap.TXT_Results_Success", kTextAchieved);
        Fill(pEnd, "Recap.TXT_Results_Fail", kTextFailed);
        Play(pEnd, "Recap", bFailed ? "fail" : "done");
    } else {
        QMU_LOG(Core::LOG_ERROR, 6, "Rally school results: %s could not be shown", kResultEndScene);
    }
    return !bFailed;
}

void QorRallySchoolHud::SetResultButtonLabel(const char* pLabel, const char* pButton, int iTextId)
{
    // Does nothing until ShowResults has put up a closing block.
    if (!m_pResultsEnd || !pLabel)
        return;
    std::u16string sText;
    // Text id 0 blanks the label, button mark included. Otherwise the button's name goes between
    // double percent signs, so "Validate" gives "%%Validate%% " followed by the text.
    if (iTextId != 0) {
        sText = u"%%" + GuiUtf8ToWide(pButton ? pButton : "") + u"%% ";
        if (const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance())
            sText += pLocale->GetString16(iTextId).c_str();
    }
    Fill(m_pResultsEnd.Get(), pLabel, sText);
}

// Averages one score from 0 to 100 per objective line, each with the same weight.
int QorRallySchoolHud::ComputeLessonScore(const LessonView& lesson, float fClock) const
{
    unsigned uCount = 0;
    unsigned uSum = 0;
    size_t uFirstGroupLine = 0;
    if (lesson.bTimeObjective) {
        // The allowance for the reference points is taken off the clock first. With a worst time
        // of 60 s, 15 s beyond the allowance uses 0.25 and scores 75. A worst time of zero or less
        // counts as fully used and scores 0.
        float fUsed = lesson.fWorstTime > 0.f
                          ? (fClock - kSecondsPerControlPoint * static_cast<float>(lesson.iReferencePoints)) /
                                lesson.fWorstTime
                          : 1.f;
        fUsed = std::clamp(fUsed, 0.f, 1.f);
        uSum += static_cast<unsigned>((1.f - fUsed) * 100.f);
        uCount = 1;
        ++uFirstGroupLine;
    }
    if (lesson.bAccuracyObjective) {
        uSum += static_cast<unsigned>(std::clamp(lesson.fAccuracyRatio, 0.f, 1.f) * 100.f);
        ++uCount;
        ++uFirstGroupLine;
    }
    // Without objective states the groups are left out of the average altogether, not counted as
    // 0.
    if (!m_objectiveStates.empty()) {
        for (size_t j = 0; j < lesson.groups.size(); ++j) {
            const size_t uState = uFirstGroupLine + j;
            const unsigned uSize = static_cast<unsigned>(lesson.groups[j].exercises.size());
            // A negative value is raised to 0 before the cast, which would otherwise make it
            // enormous. The division that follows is between integers, so a line counts whole or
            // not at all: 3 of 4 adds 0, 4 of 4 adds 100.
            const unsigned uPassed =
                uState < m_objectiveStates.size() ? static_cast<unsigned>(std::max(0, m_objectiveStates[uState].iValue)) : 0u;
            // an empty group has nothing passed: it counts as a line with nothing done
            uSum += uSize ? (uPassed / uSize) * 100u : 0u;
            ++uCount;
        }
    }
    // Lines of 75, 100 and 0 give 175 / 3, cut to 58. With no line to average the score is 100.
    return uCount ? static_cast<int>(uSum / uCount) : 100;
}
