#include "game/career/QorContractOffers.h"

#include <algorithm>
#include <cstdlib>

#include "game/career/QorCareerData.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"

namespace {

constexpr int kUnofferedTeamId = 20; // a crew that never offers the player a seat
constexpr int kCarRuleSlotEnd = 4;   // slots from here on may repeat a car

// What an offer slot already holds, for the refusals of the later slots.
struct TakenSlot {
    int iTeamNameId = 0;
    const void* pCar = nullptr;
};

// One championship's teams, strongest first; the stronger or the weaker half (the middle
// team goes with the weaker), in the C runtime's random order. Teams are taken from the end.
std::vector<const TeamData*> MakePool(const std::vector<const TeamData*>& teams, bool bWeakHalf)
{
    std::vector<const TeamData*> sorted;
    sorted.reserve(teams.size());
    for (const TeamData* pTeam : teams)
        if (pTeam) // the teams file is editable: a hole in it offers nothing
            sorted.push_back(pTeam);
    // stable: teams of equal level keep the file's order, so a seed gives the same offers
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TeamData* a, const TeamData* b) { return a->m_iLevel > b->m_iLevel; });
    const size_t uHalf = sorted.size() / 2;
    std::vector<const TeamData*> pool = bWeakHalf ? std::vector<const TeamData*>(sorted.begin() + uHalf, sorted.end())
                                                  : std::vector<const TeamData*>(sorted.begin(), sorted.begin() + uHalf);
    // the library shuffle of old, over the C runtime's rand, so that srand replays an order
    for (size_t i = 1; i < pool.size(); ++i)
        std::swap(pool[i], pool[static_cast<size_t>(std::rand()) % (i + 1)]);
    return pool;
}

bool IsAcceptable(const TeamData& team, int iSlot, int iRenewalSlot, const std::vector<TakenSlot>& taken)
{
    if (team.m_eTeamId == kUnofferedTeamId)
        return false;
    const bool bCarRule = iSlot > iRenewalSlot && iSlot < kCarRuleSlotEnd && team.m_eCategory != QorChampionships::JQOR;
    for (const TakenSlot& slot : taken) {
        if (slot.iTeamNameId == team.m_iTeamNameId)
            return false;
        if (bCarRule && slot.pCar == team.m_pCar)
            return false;
    }
    return true;
}

} // namespace

std::vector<QorContractTeam> QorGenerateContractOffers(const QorContractTeam& current, const TeamData* pCurrentTeam,
                                                       int eChampionship, const QorTeamsByChampionship& teams)
{
    int c = eChampionship;
    int iMorale = current.m_uMorale;
    if (!current.IsValid() || c < QorChampionships::QOR || c > QorChampionships::JQOR) {
        c = QorChampionships::JQOR; // a new career starts at the bottom
        iMorale = 0;
    }

    int iCount = 3;
    int iRenewal = -1; // slot of the current contract, -1 when the team lets the player go
    if (iMorale >= 90) {
        iCount = 6;
        iRenewal = 5;
    } else if (iMorale >= 70) {
        iCount = 5;
        iRenewal = 2;
    } else if (iMorale >= 50) {
        iCount = 4;
        iRenewal = 1;
    }
    const bool bWeak = iMorale < 70;
    if (c == QorChampionships::QOR && iRenewal >= 0)
        iRenewal = 0; // nothing above the top championship: the renewal comes first
    // without a renewal, slots below 0 (none) would draw from the championship above
    const int iUpperEnd = std::max(iRenewal, 0);

    std::vector<const TeamData*> poolUp;
    if (c != QorChampionships::QOR)
        poolUp = MakePool(teams[static_cast<size_t>(c - 1)], bWeak);
    std::vector<const TeamData*> poolSame = MakePool(teams[static_cast<size_t>(c)], bWeak);

    std::vector<QorContractTeam> offers;
    std::vector<TakenSlot> taken;
    for (int i = 0; i < iCount; ++i) {
        if (i == iRenewal) {
            offers.push_back(current); // unchanged: same morale, car state and crew
            if (pCurrentTeam)
                taken.push_back({pCurrentTeam->m_iTeamNameId, pCurrentTeam->m_pCar});
            continue;
        }
        std::vector<const TeamData*>& pool = i < iUpperEnd ? poolUp : poolSame;
        const TeamData* pChosen = nullptr;
        while (!pool.empty() && !pChosen) {
            const TeamData* pTeam = pool.back();
            pool.pop_back();
            if (IsAcceptable(*pTeam, i, iUpperEnd, taken))
                pChosen = pTeam;
        }
        if (!pChosen) {
            // a short list rather than a team from outside the pool
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCareerData::GenerateContractOffers",
                       "no acceptable team left for contract offer %d", i);
            continue;
        }
        QorContractTeam offer;
        offer.InitFromTeam(*pChosen);
        offer.m_ChiefMechanic.m_uMentality = static_cast<uint8_t>(i % 3); // Aggressive, Balanced, Reliable
        offers.push_back(offer);
        taken.push_back({pChosen->m_iTeamNameId, pChosen->m_pCar});
    }
    return offers;
}

std::vector<QorContractTeam> QorCareerData::GenerateContractOffers() const
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return {};
    QorTeamsByChampionship teams;
    for (int c = 0; c < kChampionshipCount; ++c)
        teams[static_cast<size_t>(c)] = pManager->GetTeamsByChampionship(c);
    return QorGenerateContractOffers(m_Contract, GetSlotTeam(kPlayerSlot), GetPlayerChampionship(), teams);
}
