// What the rally school's HUD reads of a lesson component, and its operations on one.
#include "game/rallyschool/QorRallySchoolHud.h"

#include "game/rallyschool/QorSchoolAction.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/core/Log.h"

// Copies what the display and the judging need into a plain LessonView, so the overloads that take
// a view never reach back into the lesson. The objectives, accuracy and finished state come from
// the lesson itself and are filled even when it has no data.
QorRallySchoolHud::LessonView QorRallySchoolHud::DescribeLesson(const QorSchoolLesson& lesson)
{
    LessonView view;
    view.bTimeObjective = lesson.HasTimeObjective();
    view.bAccuracyObjective = lesson.HasAccuracyObjective();
    view.iReferencePoints = lesson.GetReferencePointCount();
    view.fAccuracyRatio = lesson.GetAccuracyRatio();
    view.bFinished = lesson.IsFinished();
    const SchoolLessonData* pData = lesson.GetData();
    // Without data the view has no groups, and its worst time and exercise count keep their
    // defaults.
    if (!pData)
        return view;
    view.fWorstTime = pData->m_fWorstTime;
    view.iExerciseCount = static_cast<int>(pData->m_exercises.size());

    const std::vector<std::vector<QorSchoolAction*>>& exercises = lesson.GetExerciseActions();
    for (const SchoolObjectiveGroup& group : pData->m_objectiveGroups) {
        LessonView::Group line;
        line.iText = group.m_iText;
        for (int32_t iExercise : group.m_exercises) {
            std::vector<std::pair<bool, bool>> actions;
            // The sign is tested before the cast: -1 turned into a size_t would be a huge index.
            if (iExercise >= 0 && static_cast<size_t>(iExercise) < exercises.size()) {
                for (const QorSchoolAction* pAction : exercises[static_cast<size_t>(iExercise)])
                    if (pAction)
                        actions.emplace_back(pAction->m_bDone, pAction->IsPassed());
            } else {
                // the lesson file names an exercise the lesson does not have: it never passes
                QMU_LOG(Brenmor::Core::LOG_WARNING, 6, "Lesson %s: objective line %d names exercise %d out of %zu",
                        pData->m_sName.c_str(), group.m_iText, iExercise, exercises.size());
                actions.emplace_back(false, false);
            }
            // One outcome is added for every exercise the group names, bad indices included, so
            // the size of the list stays the target count shown in the results row.
            line.exercises.push_back(JudgeExercise(actions));
        }
        // Group order is kept, because the results and the score find a group's objective state by
        // its position.
        view.groups.push_back(std::move(line));
    }
    return view;
}

// The overloads from here on take a fresh view at each call, so they follow the lesson's state at
// that moment.
void QorRallySchoolHud::BuildObjectives(const QorSchoolLesson& lesson) { BuildObjectives(DescribeLesson(lesson)); }

void QorRallySchoolHud::UpdateObjectives(const QorSchoolLesson& lesson, float fClock)
{
    UpdateObjectives(DescribeLesson(lesson), fClock);
}

int QorRallySchoolHud::ComputeLessonScore(const QorSchoolLesson& lesson, float fClock) const
{
    return ComputeLessonScore(DescribeLesson(lesson), fClock);
}

bool QorRallySchoolHud::ShowResults(const QorSchoolLesson& lesson, float fClock)
{
    return ShowResults(DescribeLesson(lesson), fClock);
}

bool QorRallySchoolHud::BuildResultRows(Brenmor::Graphics::HudNode& insertion, const QorSchoolLesson& lesson,
                                        float fClock, Brenmor::Graphics::HudNode** ppLastRow) const
{
    return BuildResultRows(insertion, DescribeLesson(lesson), fClock, ppLastRow);
}
