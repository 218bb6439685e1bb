// The career's page of the developer debug menu. Every accepted change is saved at once, the
// way the career's own steps are; a change the career cannot take (a jump of more than one
// state, a rally the team does not drive, a special past the playlist) puts the value back.
#include "game/career/QorCareerDebugMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"

using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;

namespace {

// The menu entry itself stops at this value; OnDebugSpecial then applies the tighter limit, the
// size of the current rally's playlist.
constexpr int kMaxSpecial = 20;
constexpr uint8_t kAllLessonsUnlocked = 255;
// The position in this list is also the index into m_afDamages and into the car state's
// m_afPartDamages, so the order must stay as it is: "Gearbox" edits element 2.
constexpr const char* kPartNames[QorCareerDebugMirrors::kPartCount] = {
    "Engine", "Steering", "Gearbox", "Brakes", "Tyres", "Suspension", "Electronics", "Bodywork",
};

// Builds one entry for each state value from 0 to kCount - 1, then closes the list with a kCount
// entry that carries the end name. SetList keeps only the address, so the list has to be static; a
// local one would leave m_Location pointing at freed memory.
const std::vector<Brenmor::Core::StringEnumerator>& StateEnumerators()
{
    static const std::vector<Brenmor::Core::StringEnumerator> s_list = [] {
        std::vector<Brenmor::Core::StringEnumerator> list;
        for (int i = 0; i < QorCareerState::kCount; ++i)
            list.emplace_back(i, QorCareerState::GetName(i));
        list.emplace_back(QorCareerState::kCount, Brenmor::Core::StringEnumeration::kEndName);
        return list;
    }();
    return s_list;
}

// The handlers run with the manager as their user data.
template <void (QorCareerManager::*Handler)()>
void Call(MenuDebugEntry&, void* pManager)
{
    (static_cast<QorCareerManager*>(pManager)->*Handler)();
}

// The callback receives just the entry and the manager, so the choice between the two modes is
// fixed as a template argument and each menu item gets its own function.
template <bool bPlayerFirst>
void CallGenerate(MenuDebugEntry&, void* pManager)
{
    static_cast<QorCareerManager*>(pManager)->GenerateSeasonTimes(bPlayerFirst);
}

// Both strings are printed with %s and must not be null. This only logs; restoring a mirror is
// left to the calling handler.
void LogRefused(const char* pWhat, const char* pWhy)
{
    QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCareerManager", "Debug menu: %s refused: %s", pWhat, pWhy);
}

} // namespace

// Binds the menu entries to the fields of m_pDebug, with this manager as their user data. The
// entries hold plain pointers to both, so RemoveDebugMenu has to run before either goes away.
// Edits land in the mirrors first; the handler named beside the entry then checks them and copies
// them to the record.
void QorCareerManager::AddDebugMenu()
{
    QorCareerDebugMirrors& m = *m_pDebug;
    m.m_Location.SetList(&StateEnumerators());
    // Without a race manager the two lists stay unset and report zero entries, until SyncDebugMenu
    // finds one.
    if (const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance) {
        m.m_Rally.SetList(&pRaceManager->GetRallyFactory().GetEnumerators());
        m.m_Team.SetList(&pRaceManager->GetTeamFactory().GetEnumerators());
    }
    // These four start on their first enumerator, so they have a selection before the first
    // SyncDebugMenu fills them from the record.
    m.m_DrivingStyle.SetIndex(0);
    m.m_TeamMentality.SetIndex(0);
    m.m_CopilotMentality.SetIndex(0);
    m.m_MechanicSkill.SetIndex(0);

    // "QOR" stays open while the directories below are opened and closed inside it, so each
    // OpenDirectory needs its own CloseDirectory; a missing one would nest the next group in the
    // wrong place.
    MenuDebug::OpenDirectory("QOR");
    MenuDebug::AddStringEnum("DrivingStyle", &m.m_DrivingStyle, &Call<&QorCareerManager::OnDebugDrivingStyle>, this);

    MenuDebug::OpenDirectory("Career");
    MenuDebug::AddStringEnum("Location", &m.m_Location, &Call<&QorCareerManager::OnDebugLocation>, this);
    MenuDebug::AddStringEnum("Current Rally", &m.m_Rally, &Call<&QorCareerManager::OnDebugRally>, this);
    MenuDebug::AddInt("Current Special", &m.m_iSpecial, 0, kMaxSpecial, 1, &Call<&QorCareerManager::OnDebugSpecial>,
                      this);
    MenuDebug::AddFunc("Generate Season Times", &CallGenerate<false>, this);
    MenuDebug::AddFunc("Generate Season Times Player first", &CallGenerate<true>, this);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("Team");
    MenuDebug::AddStringEnum("Player Team", &m.m_Team, &Call<&QorCareerManager::OnDebugTeam>, this);
    MenuDebug::AddStringEnum("Team Mentality", &m.m_TeamMentality, &Call<&QorCareerManager::OnDebugTeam>, this);
    MenuDebug::AddStringEnum("Copilot Mentality", &m.m_CopilotMentality, &Call<&QorCareerManager::OnDebugTeam>, this);
    MenuDebug::AddStringEnum("Mechanic Skill", &m.m_MechanicSkill, &Call<&QorCareerManager::OnDebugTeam>, this);
    MenuDebug::AddInt("Morale", &m.m_iMorale, 0, 100, 1, &Call<&QorCareerManager::OnDebugTeam>, this);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("Damage");
    MenuDebug::AddFunc("Randomize", &Call<&QorCareerManager::OnDebugRandomizeDamages>, this);
    // All the parts share one handler, which does not learn which slider moved and therefore
    // copies the whole array.
    for (int i = 0; i < QorCareerDebugMirrors::kPartCount; ++i)
        MenuDebug::AddFloat(kPartNames[i], &m.m_afDamages[i], 0.f, 1.f, 0.1f, &Call<&QorCareerManager::OnDebugDamage>,
                            this);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("RallySchool");
    MenuDebug::AddFunc("Validate current lesson", &Call<&QorCareerManager::OnDebugValidateLesson>, this);
    MenuDebug::AddFunc("Unlock all lessons", &Call<&QorCareerManager::OnDebugUnlockLessons>, this);
    MenuDebug::CloseDirectory();
    MenuDebug::CloseDirectory();
}

// Entries are found by path, not by owner, so a manager destroyed after its successor was built
// would remove the successor's entries. The user data of "DrivingStyle", the first entry
// AddDebugMenu makes, serves as the mark of ownership for the whole page.
void QorCareerManager::RemoveDebugMenu()
{
    // a newer manager may have bound the entries since: they stay
    const MenuDebugEntry* pEntry = MenuDebug::FindEntry({"QOR", "DrivingStyle"});
    if (!pEntry || pEntry->GetUserData() != this)
        return;
    MenuDebug::RemoveEntry({"QOR", "DrivingStyle"});
    MenuDebug::RemoveEntry({"QOR", "Career"});
    MenuDebug::RemoveEntry({"QOR", "Team"});
    MenuDebug::RemoveEntry({"QOR", "Damage"});
    // Here the two entries are named one by one, unlike the three directories above, so anything
    // else placed under "RallySchool" is not touched.
    MenuDebug::RemoveEntry({"QOR", "RallySchool", "Validate current lesson"});
    MenuDebug::RemoveEntry({"QOR", "RallySchool", "Unlock all lessons"});
}

// Refreshes the mirrors from the record on each call, but only while user 0 is active in the
// profile.
int QorCareerManager::OnManage(Brenmor::Game::GameContext*)
{
    const QorProfile* pProfile = QorProfile::Get();
    if (pProfile && pProfile->IsUserActive(0))
        SyncDebugMenu();
    return 0;
}

// Copies record to mirrors, the opposite direction to the OnDebug handlers. A handler must
// therefore write its accepted value to the record, or the next refresh overwrites the edit. The
// m_iShown fields are set together with their mirrors, because the step checks measure an edit
// from them.
void QorCareerManager::SyncDebugMenu()
{
    QorCareerDebugMirrors& m = *m_pDebug;
    const QorProfile* pProfile = QorProfile::Get();
    const QorCareerData* pRecord = GetActiveRecord();
    if (!pProfile || !pRecord)
        return;
    // the race manager may have come after the manager: the lists follow it
    if (const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance) {
        m.m_Rally.SetList(&pRaceManager->GetRallyFactory().GetEnumerators());
        m.m_Team.SetList(&pRaceManager->GetTeamFactory().GetEnumerators());
    }
    m.m_DrivingStyle.SetValue(pProfile->GetRecord().m_uDrivingStyle);
    m.m_Location.SetValue(pRecord->m_uState);
    m.m_iShownLocation = pRecord->m_uState;
    // The driving style and the location are already refreshed here; the mirrors below keep what
    // they last held.
    if (pRecord->m_uState < QorCareerState::HeadQuarters)
        return; // before the headquarters there is no rally, team or crew to show
    m.m_Rally.SetValue(pRecord->m_uCurrentRally);
    m.m_iShownRally = pRecord->m_uCurrentRally;
    // kNone stands for no current special and is shown as 0, since the menu entry's range starts
    // there. The record keeps kNone until an edit is accepted.
    m.m_iSpecial = pRecord->m_uCurrentSpecial == QorCareerData::kNone ? 0 : pRecord->m_uCurrentSpecial;
    m.m_iShownSpecial = m.m_iSpecial;
    const QorContractTeam& contract = pRecord->m_Contract;
    m.m_Team.SetValue(contract.m_uTeamIndex);
    m.m_TeamMentality.SetValue(contract.m_ChiefMechanic.m_uMentality);
    m.m_CopilotMentality.SetValue(contract.m_CoDriver.m_uMentality);
    m.m_MechanicSkill.SetValue(contract.m_ChiefMechanic.m_uSkill);
    m.m_iMorale = contract.m_uMorale;
    for (int i = 0; i < QorCareerDebugMirrors::kPartCount; ++i)
        m.m_afDamages[i] = contract.m_CarState.m_afPartDamages[i];
}

// The driving style lives in the profile's save record, outside the career and season records, so
// no active record is needed and a jump of any size is accepted.
void QorCareerManager::OnDebugDrivingStyle()
{
    QorProfile* pProfile = QorProfile::Get();
    const int eStyle = m_pDebug->m_DrivingStyle.GetIntValue();
    if (!pProfile || !m_pDebug->m_DrivingStyle.CheckEnumIsValid())
        return;
    pProfile->GetRecord().m_uDrivingStyle = static_cast<uint8_t>(eStyle);
    SaveCareer();
}

// Accepts just the state directly before or after the shown one: with 5 shown, 4 and 6 pass while
// 7 is refused and the mirror returns to 5. Only m_uState changes; the rally, special and contract
// stay as they were.
void QorCareerManager::OnDebugLocation()
{
    QorCareerDebugMirrors& m = *m_pDebug;
    QorCareerData* pRecord = GetActiveRecord();
    const int eState = m.m_Location.GetIntValue();
    if (!pRecord || !m.m_Location.CheckEnumIsValid() || std::abs(eState - m.m_iShownLocation) != 1) {
        LogRefused("Location", "only a neighbouring state can be reached");
        m.m_Location.SetValue(m.m_iShownLocation);
        return;
    }
    pRecord->m_uState = static_cast<uint8_t>(eState);
    // Moves the reference along with the record, so a second edit before the next SyncDebugMenu is
    // measured from the new state.
    m.m_iShownLocation = eState;
    SaveCareer();
}

// The edit gives only a direction, +1 or -1. The search continues that way until it meets a rally
// the team drives, so the result can lie further off than the value picked in the menu.
void QorCareerManager::OnDebugRally()
{
    QorCareerDebugMirrors& m = *m_pDebug;
    QorCareerData* pRecord = GetActiveRecord();
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const TeamData* pTeam = GetPlayerTeam();
    const int iStep = m.m_Rally.GetIntValue() - m.m_iShownRally;
    if (!pRecord || !pRaceManager || !pTeam || (iStep != 1 && iStep != -1)) {
        LogRefused("Current Rally", "a rally is chosen one step at a time, with a team");
        m.m_Rally.SetValue(m.m_iShownRally);
        return;
    }
    const int iCount = static_cast<int>(pRaceManager->GetRallyCount());
    // Starts one step from the shown rally and stops at either end without wrapping. With 2 shown
    // and an edit to 3, a team that skips 3 and 4 but drives 5 lands on 5.
    for (int iRally = m.m_iShownRally + iStep; iRally >= 0 && iRally < iCount; iRally += iStep) {
        const RallyData* pRally = pRaceManager->GetRallyDataByIndex(static_cast<uint32_t>(iRally));
        // A rally without a level name cannot be chosen, even if the team takes part in it.
        if (!pRally || pRally->m_sLevel.empty() || !TeamData::TakesPartInRally(iRally, *pTeam))
            continue;
        pRecord->m_uCurrentRally = static_cast<uint8_t>(iRally);
        pRecord->m_uCurrentSpecial = 0; // a special of the old rally means nothing in the new one
        pRecord->m_uRestartsUsed = 0;
        m.m_iShownRally = iRally;
        // The mirror still holds the neighbouring value from the edit, which may be a rally the
        // search skipped.
        m.m_Rally.SetValue(iRally);
        m.m_iSpecial = m.m_iShownSpecial = 0;
        SaveCareer();
        return;
    }
    LogRefused("Current Rally", "no rally of the team that way");
    m.m_Rally.SetValue(m.m_iShownRally);
}

// Works on playlist positions, one step at a time. With four specials and position 3 shown, 2 is
// accepted, while 4 is refused because it equals the playlist size.
void QorCareerManager::OnDebugSpecial()
{
    QorCareerDebugMirrors& m = *m_pDebug;
    QorCareerData* pRecord = GetActiveRecord();
    const RallyData* pRally = GetCurrentRally();
    const int iSpecial = m.m_iSpecial;
    if (!pRecord || !pRally || std::abs(iSpecial - m.m_iShownSpecial) != 1 ||
        iSpecial >= static_cast<int>(pRally->m_aPlaylist.size())) {
        LogRefused("Current Special", "one step at a time, within the rally's specials");
        m.m_iSpecial = m.m_iShownSpecial;
        return;
    }
    pRecord->m_uCurrentSpecial = static_cast<uint8_t>(iSpecial);
    // The restart count belongs to the special being driven, so the new one begins with its full
    // allowance in GetRemainingRestarts.
    pRecord->m_uRestartsUsed = 0;
    m.m_iShownSpecial = iSpecial;
    SaveCareer();
}

// Serves five menu entries: team, both mentalities, mechanic skill and morale. Whichever one
// changed, the contract is set up again from the selected team and the other four mirrors are laid
// over it, so editing the morale alone also reruns InitFromTeam.
void QorCareerManager::OnDebugTeam()
{
    QorCareerDebugMirrors& m = *m_pDebug;
    QorCareerData* pRecord = GetActiveRecord();
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const TeamData* pTeam =
        pRaceManager && m.m_Team.CheckEnumIsValid()
            ? pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(m.m_Team.GetIntValue()))
            : nullptr;
    if (!pRecord || !pTeam) {
        LogRefused("Team", "no such team");
        return;
    }
    QorContractTeam& contract = pRecord->m_Contract;
    // Has to come before the assignments below, so that the values chosen in the menu have the
    // last word over the team's own.
    contract.InitFromTeam(*pTeam);
    if (m.m_TeamMentality.CheckEnumIsValid())
        contract.m_ChiefMechanic.m_uMentality = static_cast<uint8_t>(m.m_TeamMentality.GetIntValue());
    if (m.m_CopilotMentality.CheckEnumIsValid())
        contract.m_CoDriver.m_uMentality = static_cast<uint8_t>(m.m_CopilotMentality.GetIntValue());
    if (m.m_MechanicSkill.CheckEnumIsValid())
        contract.m_ChiefMechanic.m_uSkill = static_cast<uint8_t>(m.m_MechanicSkill.GetIntValue());
    // Clamped before the cast, since a uint8_t would wrap: 300 would become 44.
    contract.m_uMorale = static_cast<uint8_t>(std::clamp(m.m_iMorale, 0, 100));
    SaveCareer();
}

// Draws each part separately from 0 to 1, both ends included, as std::rand can return 0 and
// RAND_MAX.
void QorCareerManager::OnDebugRandomizeDamages()
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    for (int i = 0; i < QorCareerDebugMirrors::kPartCount; ++i) {
        const float fDamage = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
        pRecord->m_Contract.m_CarState.m_afPartDamages[i] = fDamage;
        // The mirror gets the same value, so a slider moved before the next refresh does not make
        // OnDebugDamage write old damages back over the other parts.
        m_pDebug->m_afDamages[i] = fDamage;
    }
    SaveCareer();
}

// Writes all the sliders to the record, whichever one moved; the untouched ones carry the values
// from the last refresh.
void QorCareerManager::OnDebugDamage()
{
    QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return;
    for (int i = 0; i < QorCareerDebugMirrors::kPartCount; ++i)
        pRecord->m_Contract.m_CarState.m_afPartDamages[i] = std::clamp(m_pDebug->m_afDamages[i], 0.f, 1.f);
    SaveCareer();
}

// Needs a lesson in progress. It works on the running school and does not touch the career record
// or call SaveCareer itself.
void QorCareerManager::OnDebugValidateLesson()
{
    QorRallySchool* pSchool = g_pQorRallySchool;
    QorSchoolLesson* pLesson = pSchool ? pSchool->GetCurrentLesson() : nullptr;
    if (!pLesson) {
        LogRefused("Validate current lesson", "no lesson is running");
        return;
    }
    // The lesson is validated while it is still the current one; EndLesson comes last, and pLesson
    // is not used after it.
    pLesson->ValidateAll();
    pSchool->EndLesson();
}

// Writes m_uLessonsUnlocked only. The lessons recommended before a rally depend on m_uLessonBits,
// so GetPendingLessonsForCurrentRally gives the same answer afterwards.
void QorCareerManager::OnDebugUnlockLessons()
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return;
    pProfile->GetRecord().m_uLessonsUnlocked = kAllLessonsUnlocked;
    SaveCareer();
}

// Replaces the season's results with generated ones, special by special: clear the player's
// result, generate the rivals, then derive the player's time from theirs. With bPlayerFirst the
// player gets a time just below a rival's; otherwise the player receives a copy of a random
// rival's result. Each rally is scored once its specials are filled, and the career is saved once
// at the end.
void QorCareerManager::GenerateSeasonTimes(bool bPlayerFirst)
{
    QorCareerData* pRecord = GetActiveRecord();
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (!pRecord || !pRaceManager)
        return;
    pRecord->ResetSeasonResults();
    const int iPlayerSlot = PlayerSlotOf(*pRecord);
    const int eChampionship = pRecord->GetPlayerChampionship();
    // Both this limit and the one on the specials keep the indices inside the fixed result arrays
    // when the data lists more than they hold.
    const int iRallies = std::min<int>(static_cast<int>(pRaceManager->GetRallyCount()), QorCareerTeamResults::kRallyCount);
    for (int iRally = 0; iRally < iRallies; ++iRally) {
        const RallyData* pRally = pRaceManager->GetRallyDataByIndex(static_cast<uint32_t>(iRally));
        if (!pRally)
            continue;
        const int iSpecials =
            std::min<int>(static_cast<int>(pRally->m_aPlaylist.size()), QorCareerRallyResult::kSpecialCount);
        for (int iSpecial = 0; iSpecial < iSpecials; ++iSpecial) {
            // An empty result for the player goes in first, so the classifications read below hold
            // no earlier time of the player's. It also remains the result if no rival has a time.
            pRecord->SetPlayerSpecialResult(iSpecial, 0, 0, iRally, false);
            QorCareerData::GenerateRivalTimes(*pRecord, iRally, iSpecial);
            uint32_t uTime = 0, uPenalty = 0;
            bool bRetired = false;
            if (bPlayerFirst) {
                for (const auto& entry : pRecord->BuildSpecialClassification(iRally, iSpecial, QorCareerData::kAllChampionships))
                    if (entry.uKey > 0) {
                        // Takes 1000 off the first nonzero key: 185000 gives 184000. A key of 1000
                        // or less gives 1, because the subtraction would reach zero or wrap, and a
                        // zero time counts as no time.
                        uTime = entry.uKey > 1000 ? entry.uKey - 1000 : 1;
                        break;
                    }
            } else {
                std::vector<QorCareerData::ClassifiedEntry> timed;
                // Only the player's own championship is drawn from, and the player's slot is left
                // out so that the empty result cannot be picked.
                for (const auto& entry : pRecord->BuildSpecialClassification(iRally, iSpecial, eChampionship))
                    if (entry.uKey > 0 && entry.iSlot != iPlayerSlot)
                        timed.push_back(entry);
                if (!timed.empty()) {
                    const float fDraw = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
                    // Scaling by size - 1 keeps the index in range even for a draw of exactly 1.
                    // With five rivals, a draw of 0.3 gives 1.2 and picks index 1; a draw of 1
                    // picks index 4.
                    const int iPick = static_cast<int>(std::lround(fDraw * static_cast<float>(timed.size() - 1)));
                    const QorCareerSpecialResult& drawn =
                        pRecord->m_aTeamResults[timed[iPick].iSlot].m_aRallies[iRally].m_aSpecials[iSpecial];
                    uTime = drawn.m_uTime;
                    uPenalty = drawn.m_uPenalty;
                    // Time, penalty and retirement are taken from the same rival, so the player's
                    // result stays consistent and may be a retirement.
                    bRetired = drawn.m_uRetired != 0;
                }
            }
            pRecord->SetPlayerSpecialResult(iSpecial, uTime, uPenalty, iRally, bRetired);
        }
        // Scoring waits until every special of the rally has its rival and player results.
        pRecord->ScoreRally(iRally);
    }
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCareerManager::GenerateSeasonTimes", "Season times generated (%s)",
               bPlayerFirst ? "player first" : "player among the rivals");
    SaveCareer();
}
