/*
 * Resets a page of leaderboard rows and answers two lookups for it: the text of an empty page and
 * the slot of a best score.
 */
#include "game/leaderboard/QorLeaderboardPageData.h"

QorLeaderboardPageData::QorLeaderboardPageData()
{
    aiBestScore.fill(-1);
    ClearRows();
}

void QorLeaderboardPageData::ClearRows()
{
    // aiBestScore is left alone here, so known best scores outlive a change of page.
    iLocalRank = -1;
    bScoresAreTimes = false;
    for (size_t i = 0; i < kRowCount; ++i) {
        asRank[i].clear();
        asScore[i].clear();
        asName[i].clear();
        aiScore[i] = -1;
        aiCarModel[i] = 0;
        abLocal[i] = false;
        aiRank[i] = 0;
    }
}

int32_t QorLeaderboardPageData::EmptyTextForMode(int32_t iRetrieveMode)
{
    switch (iRetrieveMode) {
    case 0:
        return kTextNoFriends;
    case 1:
    case 3:
        return kTextNoSave;
    case 2:
        return kTextNoScore;
    default:
        return kTextEmpty;
    }
}

int32_t QorLeaderboardPageData::BestScoreIndex(int32_t eTable, int32_t iTableType)
{
    if (eTable < 0 || eTable > QorLeaderboardTable::eWeeklyTest || iTableType < 0 || iTableType > 6)
        return -1;
    // Table 14, type 0 gives 98; the last pair, 73 and 6, gives 517.
    return eTable * 7 + iTableType;
}
