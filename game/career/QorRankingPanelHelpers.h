#pragma once
// Small lookups shared by the standings panel's source files (browsing, tables, drawing).
#include <cstdio>
#include <string>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "platform/core/WString.h"

namespace QorRankingPanelDetail {

inline std::u16string Ascii(const char* pText) { return Brenmor::Core::ConvertASCIIToWideChar(pText); }

inline std::u16string Number(long long iValue)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%lld", iValue);
    return Ascii(acText);
}

inline QorRaceManager* RaceManager() { return QorRaceManager::s_pSingletonInstance; }

inline const QorCareerData* ActiveRecord()
{
    return g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
}

// The player's championship; 3 (every team) without a team.
inline int PlayerChampionship() { return g_pQorCareerManager ? g_pQorCareerManager->GetPlayerChampionship() : 3; }

inline int RallyCount()
{
    const QorRaceManager* pManager = RaceManager();
    return pManager ? static_cast<int>(pManager->GetRallyCount()) : 0;
}

// The rally at that index of the rally factory; null outside it.
inline const RallyData* RallyAt(int iRally)
{
    const QorRaceManager* pManager = RaceManager();
    return pManager && iRally >= 0 && iRally < static_cast<int>(pManager->GetRallyCount())
               ? pManager->GetRallyDataByIndex(iRally)
               : nullptr;
}

// The special a playlist position of the rally names; null outside the playlist.
inline const SpecialData* PlaylistSpecial(const RallyData& rally, int iPosition)
{
    if (iPosition < 0 || iPosition >= static_cast<int>(rally.m_aPlaylist.size()))
        return nullptr;
    return rally.GetSpecialData(rally.m_aPlaylist[static_cast<size_t>(iPosition)].m_iSpecialId);
}

// Whether the game runs a career (4) or a season (7).
inline bool InCareerOrSeason() { return QorCareerManager::IsCareerOrSeasonMode(); }

} // namespace QorRankingPanelDetail
