// What the career does with the result of a stage: the rivals' times of the special, the
// player's position in it, and the way on to the next special or out of the career.
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/OpponentStageTimes.h"
#include "platform/core/Log.h"
#include "platform/math/Random.h"
#include "platform/engine/GameEngine.h"
#include "platform/profile/ProfileBase.h"

namespace {

// Callers check here before casting to size_t, since a negative index would turn into a huge one.
bool IsResultIndex(int iRally, int iSpecial)
{
    return iRally >= 0 && iRally < QorCareerTeamResults::kRallyCount && iSpecial >= 0 &&
           iSpecial < QorCareerRallyResult::kSpecialCount;
}

// A rally's total is what its specials add up to, never a running sum that a stage driven
// twice or a retirement could leave too high or wrap below zero.
void RecomputeRallyTotal(QorCareerRallyResult& rally)
{
    // The rally's m_uExtraPenalty stays out of this sum; GetPlayerRallyTotalTime adds it when the
    // total is read.
    uint32_t uTotal = 0;
    for (const QorCareerSpecialResult& special : rally.m_aSpecials)
        uTotal += special.m_uTime + special.m_uPenalty;
    rally.m_uTotal = uTotal;
}

// Longer times are stored as kMaxResultTime rather than refused.
uint32_t ResultTime(uint32_t uTime) { return std::min(uTime, QorCareerData::kMaxResultTime); }

int TeamChampionship(const TeamData* pTeam) { return pTeam ? pTeam->m_eCategory : QorCareerData::kAllChampionships; }

} // namespace

// Replaces whatever the player's slot held for this special. If 100 plus a penalty of 20 becomes
// 90 with none, the rally total falls by 30. An index out of range changes nothing.
void QorCareerData::SetPlayerSpecialResult(int iSpecial, uint32_t uTime, uint32_t uPenalty, int iRally, bool bRetired)
{
    if (!IsResultIndex(iRally, iSpecial))
        return;
    QorCareerRallyResult& rally = m_aTeamResults[static_cast<size_t>(GetPlayerSlot())].m_aRallies[static_cast<size_t>(iRally)];
    QorCareerSpecialResult& special = rally.m_aSpecials[static_cast<size_t>(iSpecial)];
    special.m_uTime = ResultTime(uTime);
    special.m_uPenalty = ResultTime(uPenalty);
    special.m_uRetired = bRetired ? 1 : 0;
    RecomputeRallyTotal(rally);
}

// Gives the slot the reference crew's time plus kRetirementPenalty, replacing its old result, so
// repeated calls don't pile up penalties. If no other crew has a time the reference stays 0 and
// only the penalty counts.
void QorCareerData::RetireTeamFromSpecial(int iSlot, int iRally, int iSpecial, int eChampionship)
{
    if (iSlot < 0 || iSlot >= kSlotCount || !IsResultIndex(iRally, iSpecial))
        return;
    // the fastest crew with a time but the retiring one, which cannot set the pace it retired from
    uint32_t uReference = 0;
    // A key of 0 means no time. With slot 4 at 200 and slot 7 at 210, retiring slot 4 skips its
    // own entry and takes 210.
    for (const ClassifiedEntry& entry : BuildSpecialClassification(iRally, iSpecial, eChampionship))
        if (entry.uKey > 0 && entry.iSlot != iSlot) {
            uReference = entry.uKey;
            break;
        }
    QorCareerRallyResult& rally = m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)];
    QorCareerSpecialResult& special = rally.m_aSpecials[static_cast<size_t>(iSpecial)];
    special.m_uTime = ResultTime(uReference);
    special.m_uPenalty = kRetirementPenalty;
    special.m_uRetired = 1;
    RecomputeRallyTotal(rally);
}

void QorCareerData::RetirePlayerFromSpecial()
{
    const int iRally = m_uCurrentRally;
    const int iSpecial = m_uCurrentSpecial;
    if (!IsResultIndex(iRally, iSpecial))
        return;
    // Marked retired with no time first, so that GenerateRivalTimes doesn't use an earlier time of
    // the player. If that call returns early, the retirement below still gives the player a
    // result.
    SetPlayerSpecialResult(iSpecial, 0, 0, iRally, true);
    GenerateRivalTimes(*this, iRally, iSpecial);
    // the rivals' final times set the pace the player is placed a minute behind
    RetireTeamFromSpecial(GetPlayerSlot(), iRally, iSpecial, GetPlayerChampionship());
}

// Works in passes over the rivals taking part: first all times, then breakdowns, then every
// retirement measured again. The player's own time is read but only changed if the player has
// retired.
void QorCareerData::GenerateRivalTimes(QorCareerData& record, int iRally, int iSpecial)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pManager && iRally >= 0 ? pManager->GetRallyDataByIndex(iRally) : nullptr;
    // The special must lie within both the rally's playlist and the fixed result array, and the
    // record must hold all slots, because the lambda below indexes without checks.
    if (!pRally || !IsResultIndex(iRally, iSpecial) || iSpecial >= static_cast<int>(pRally->m_aPlaylist.size()) ||
        record.m_aTeamResults.size() != static_cast<size_t>(kSlotCount)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCareerData::GenerateRivalTimes", "No special %d in rally %d",
                   iSpecial, iRally);
        return;
    }
    const SpecialData* pSpecial = pRally->GetSpecialData(pRally->m_aPlaylist[static_cast<size_t>(iSpecial)].m_iSpecialId);
    if (!pSpecial)
        return;
    QorOpponentTimes order;
    GenerateOpponentStageTimes(order);
    const TeamData* pFirst = order.empty() ? nullptr : order.begin()->second;

    const int iPlayerSlot = record.GetPlayerSlot();
    auto result = [&record, iRally, iSpecial](int iSlot) -> QorCareerSpecialResult& {
        return record.m_aTeamResults[static_cast<size_t>(iSlot)]
            .m_aRallies[static_cast<size_t>(iRally)]
            .m_aSpecials[static_cast<size_t>(iSpecial)];
    };
    const QorCareerSpecialResult& player = result(iPlayerSlot);
    // A retired player counts as having no time, whatever time the retirement stored.
    const int iPlayerTime = player.m_uRetired ? 0 : static_cast<int>(player.m_uTime);
    const int eParLevel = GetProfileParLevel();

    // the rivals that drive the rally, in team-list order
    std::vector<std::pair<int, const TeamData*>> rivals;
    for (int iTeam = 0; iTeam < GetSeasonTeamCount(); ++iTeam) {
        const TeamData* pTeam = pManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        if (iTeam != iPlayerSlot && pTeam && TeamData::TakesPartInRally(iRally, *pTeam))
            rivals.emplace_back(iTeam, pTeam);
    }
    for (const auto& [iTeam, pTeam] : rivals) {
        const int iTime = GenerateOpponentStageTime(iRally, *pSpecial, iTeam, order, iPlayerTime, eParLevel);
        // Only the time is written here. A penalty or retired flag already in the record stays
        // until ClearCurrentSpecialResults zeroes it, and a flag still set is picked up by the
        // last pass.
        result(iTeam).m_uTime = ResultTime(iTime > 0 ? static_cast<uint32_t>(iTime) : 0u);
        RecomputeRallyTotal(record.m_aTeamResults[static_cast<size_t>(iTeam)].m_aRallies[static_cast<size_t>(iRally)]);
    }

    // breakdowns: likelier down the championships; a car out in a leg stays out for the leg
    const bool bSameLegAsBefore =
        iSpecial > 0 && pRally->GetPlaylistGroupOfIndex(iSpecial - 1) == pRally->GetPlaylistGroupOfIndex(iSpecial);
    for (const auto& [iTeam, pTeam] : rivals) {
        bool bRetires = false;
        // The first entry of the generated order is spared the random draw, though it can still
        // stay out after retiring earlier in the leg.
        if (pTeam != pFirst) {
            // Scales the 32-bit draw to a value from 0 up to but not including 1. The chance of
            // retiring is then 0.2% in category 0 and 0.5% in category 1, with 0.3% more for each
            // further step.
            const double dDraw = static_cast<double>(Brenmor::Math::gen_rand32()) * (1.0 / 4294967296.0);
            const int eChampionship = std::clamp(pTeam->m_eCategory, 0, kChampionshipCount - 1);
            bRetires = dDraw < 0.002 + 0.003 * eChampionship;
        }
        // Looking only one special back is enough, as each retirement is carried into the next
        // special of the leg. The first special of a new leg lets the car start again. The flag
        // also keeps iSpecial - 1 from going below 0.
        if (bSameLegAsBefore && result(iTeam).m_uRetired == 0 &&
            record.m_aTeamResults[static_cast<size_t>(iTeam)]
                .m_aRallies[static_cast<size_t>(iRally)]
                .m_aSpecials[static_cast<size_t>(iSpecial - 1)]
                .m_uRetired)
            bRetires = true;
        // The pace used here may belong to a rival that retires later in this loop. If slot 2
        // retires against slot 5's 100 and slot 5 then drops out, the next pass measures slot 2
        // against the next crew, say 110.
        if (bRetires)
            record.RetireTeamFromSpecial(iTeam, iRally, iSpecial, pTeam->m_eCategory);
    }
    // every retirement again, now that all the times it is measured against are known
    for (const auto& [iTeam, pTeam] : rivals)
        if (result(iTeam).m_uRetired)
            record.RetireTeamFromSpecial(iTeam, iRally, iSpecial, pTeam->m_eCategory);
    // Comes last, so a retired player is measured against the rivals' settled times.
    if (result(iPlayerSlot).m_uRetired)
        record.RetireTeamFromSpecial(iPlayerSlot, iRally, iSpecial, TeamChampionship(record.GetSlotTeam(iPlayerSlot)));
}

void QorCareerData::ClearCurrentSpecialResults()
{
    if (!IsResultIndex(m_uCurrentRally, m_uCurrentSpecial))
        return;
    // Wipes the special for every team, the player included, retired flags too. Other specials,
    // points and the extra penalty are kept, and each total is rebuilt from what remains.
    for (QorCareerTeamResults& team : m_aTeamResults) {
        QorCareerRallyResult& rally = team.m_aRallies[m_uCurrentRally];
        QorCareerSpecialResult& result = rally.m_aSpecials[m_uCurrentSpecial];
        result.m_uTime = result.m_uPenalty = 0;
        result.m_uRetired = 0;
        RecomputeRallyTotal(rally);
    }
}

int QorCareerData::GetPlayerSpecialPosition() const
{
    constexpr int kOffThePodium = 3;
    // Without a team or a valid current special there is no place to look up, so the answer is 3.
    if (!GetSlotTeam(kPlayerSlot) || !IsResultIndex(m_uCurrentRally, m_uCurrentSpecial))
        return kOffThePodium;
    return GetTimedPlace(BuildSpecialClassification(m_uCurrentRally, m_uCurrentSpecial, GetPlayerChampionship()),
                         GetPlayerSlot());
}

uint32_t QorCareerData::GetPlayerRallyTotalTime() const
{
    if (m_uCurrentRally >= QorCareerTeamResults::kRallyCount)
        return 0;
    const QorCareerRallyResult& rally = m_aTeamResults[static_cast<size_t>(GetPlayerSlot())].m_aRallies[m_uCurrentRally];
    // The extra penalty is kept apart because RecomputeRallyTotal overwrites m_uTotal and would
    // lose anything added to it.
    return rally.m_uTotal + rally.m_uExtraPenalty;
}

int QorCareerManager::GetPlayerChampionship() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    return pRecord ? pRecord->GetPlayerChampionship() : QorCareerData::kAllChampionships;
}

int QorCareerManager::GetCareerState() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    // SetState accepts 0 as a state, so a result of 0 doesn't by itself tell that there is no
    // active record.
    return pRecord ? pRecord->m_uState : 0;
}
