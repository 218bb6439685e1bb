// The rally-school lessons the career recommends before a rally.
#include <algorithm>
#include <memory>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/profile/QorProfile.h"
#include "game/race/data/RallyData.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorSchoolLessonData.h"

namespace {

constexpr int kLessonBits = 32; // the profile's lesson mask

// The school's lessons while its level runs; elsewhere the lesson file read for the question.
uint32_t PendingLessons(const QorSchoolLessonFactory& lessons, int eChampionship, int eCountry)
{
    uint32_t uMask = 0;
    const int iCount = std::min<int>(static_cast<int>(lessons.GetCount()), kLessonBits);
    for (int i = 0; i < iCount; ++i) {
        const SchoolLessonData* pLesson = lessons.GetElementAt(static_cast<uint32_t>(i));
        // the player's championship and every one below it (a lower championship has a higher value)
        for (int eListed = eChampionship; pLesson && eListed < QorCareerData::kChampionshipCount; ++eListed)
            if (pLesson->m_rallies.Lists(eListed, eCountry)) {
                uMask |= 1u << i;
                break;
            }
    }
    return uMask;
}

} // namespace

uint32_t QorCareerManager::GetPendingLessonsForCurrentRally() const
{
    const RallyData* pRally = GetCurrentRally();
    const QorProfile* pProfile = QorProfile::Get();
    if (!pRally || !GetPlayerTeam() || !pProfile)
        return 0;
    const int eChampionship = GetPlayerChampionship();
    if (eChampionship < 0 || eChampionship >= QorCareerData::kChampionshipCount)
        return 0;
    uint32_t uMask = 0;
    if (const QorSchoolLessonFactory* pLessons = g_pQorRallySchool ? g_pQorRallySchool->GetLessonFactory() : nullptr) {
        uMask = PendingLessons(*pLessons, eChampionship, pRally->m_eCountry);
    } else {
        QorSchoolLessonFactory lessons;
        if (LoadSchoolLessons(lessons))
            uMask = PendingLessons(lessons, eChampionship, pRally->m_eCountry);
    }
    return uMask & ~pProfile->GetRecord().m_uLessonBits;
}
