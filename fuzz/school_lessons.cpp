// The rally school's lesson file ("TUNING:/FACTORIES/RALLYSCHOOLLESSONS.CFG", which users
// edit): the bytes are the file, read by the lesson factory as the school reads it (one run
// in the Lua sandbox, at most 32 lessons kept). Every kept lesson is checked against what
// the school relies on: its exercises all in exactly one checklist line, its rally lists
// within the nationalities.
#include <cstdlib>

#include "FuzzSupport.h"
#include "game/enums/QorNationality.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/files/FileSystemController.h"

namespace {

void CheckLesson(const SchoolLessonData& lesson)
{
    size_t uGrouped = 0;
    for (const SchoolObjectiveGroup& group : lesson.m_objectiveGroups)
        for (int32_t iExercise : group.m_exercises) {
            if (iExercise < 0 || static_cast<size_t>(iExercise) >= lesson.m_exercises.size() ||
                lesson.m_exercises[static_cast<size_t>(iExercise)].m_iText != group.m_iText)
                std::abort();
            ++uGrouped;
        }
    if (uGrouped != lesson.m_exercises.size())
        std::abort();
    for (int iChampionship = 0; iChampionship < SchoolRalliesRequirements::kChampionshipCount; ++iChampionship)
        for (int iCountry : lesson.m_rallies.m_countries[iChampionship])
            if (iCountry < QorNationality::DZ || iCountry > QorNationality::WORLD)
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("RALLYSCHOOLLESSONS.CFG", pData, uSize);
    FuzzSupport::PrepareGameLua();
    QorSchoolLessonFactory lessons;
    if (LoadSchoolLessons(lessons, "DATA:/RALLYSCHOOLLESSONS.CFG")) {
        if (lessons.GetCount() > kMaxSchoolLessons)
            std::abort();
        for (uint32_t i = 0; i < lessons.GetCount(); ++i) {
            CheckLesson(*lessons.GetElementAt(i));
            for (int iChampionship = -1; iChampionship <= SchoolRalliesRequirements::kChampionshipCount; ++iChampionship)
                (void)lessons.GetElementAt(i)->m_rallies.Lists(iChampionship, QorNationality::FI);
        }
    }
    return 0;
}
