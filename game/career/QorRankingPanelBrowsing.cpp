// The standings panel's browsing: pages, views, championships, rallies and specials, and the
// online leaderboard's mode.
#include "game/career/QorRankingPanel.h"

#include <algorithm>

#include "game/career/QorRankingPanelHelpers.h"
#include "game/enums/QorGameEnums.h"

using namespace QorRankingPanelDetail;

// ---- Pages ---------------------------------------------------------------------------------

void QorRankingPanel::PlaceFirstRow()
{
    const int iCount = static_cast<int>(m_aRows.size());
    // walked back from the end up to the player's row, which then sits sixth on its page
    int iFirst = iCount - 5;
    // With 20 rows and the player at index 12, iFirst starts at 15 and drops by one for each of
    // indices 19 to 12, giving 7, which is 12 - 5.
    for (int i = iCount - 1; i >= 0; --i) {
        --iFirst;
        if (m_aRows[static_cast<size_t>(i)].bPlayer)
            break;
    }
    // When no row is the player's, iFirst ends at -5 and the list opens at its top. The inner max
    // keeps the upper bound at 0 for a list shorter than a page, because std::clamp needs its
    // bounds in order.
    m_iFirstRow = std::clamp(iFirst, 0, std::max(0, iCount - kRowCount));
}

void QorRankingPanel::ChangePage(int iFirst, bool bDown)
{
    // At either end of the list the computed first row equals the present one, so neither a redraw
    // nor a page animation is started.
    if (iFirst == m_iFirstRow)
        return;
    m_iFirstRow = iFirst;
    // Refresh plays the header's own label on the same scene, so the page-turn label has to be
    // requested after it.
    Refresh();
    if (!m_pScene)
        return;
    const bool bStandings = m_eView == VIEW_DRIVER_STANDINGS || m_eView == VIEW_MANUFACTURER_STANDINGS;
    m_pScene->AutoPlay(bStandings ? (bDown ? "change_down_carr" : "change_up_carr")
                                  : (bDown ? "change_down_lead" : "change_up_lead"));
}

void QorRankingPanel::PageUp()
{
    // In leaderboard mode Refresh leaves m_aRows empty, so paging goes through the handler's
    // selected rank instead.
    if (m_bLeaderboardMode)
        return MoveLeaderboardPage(true);
    const int iCount = static_cast<int>(m_aRows.size());
    if (iCount <= kRowCount)
        return;
    // If a page held 10 rows, a first row of 25 would go to 15, and one of 7 straight to 0.
    ChangePage(m_iFirstRow > kRowCount ? std::min(m_iFirstRow - kRowCount, iCount - kRowCount) : 0, false);
}

void QorRankingPanel::PageDown()
{
    if (m_bLeaderboardMode)
        return MoveLeaderboardPage(false);
    const int iCount = static_cast<int>(m_aRows.size());
    if (iCount <= kRowCount)
        return;
    // The last page stays full, so it may overlap the one before: at 10 rows a page and 24 rows,
    // 10 goes to 14, not 20. The max reads the -1 "not placed yet" mark as the top.
    ChangePage(std::min(std::max(m_iFirstRow, 0) + kRowCount, iCount - kRowCount), true);
}

// ---- Views and championships ----------------------------------------------------------------

int QorRankingPanel::HighestChampionship() const
{
    // The result is the top of the cycle that PreviousChampionship and NextChampionship walk, with
    // 0 as its bottom.
    if (m_eView == VIEW_DRIVER_STANDINGS)
        return QorChampionships::JQOR;
    if (m_eView == VIEW_MANUFACTURER_STANDINGS)
        return QorChampionships::QOR2;
    return QorCareerData::kAllChampionships;
}

int QorRankingPanel::SkipMissingChampionship(int eChampionship, int eInstead) const
{
    // JQOR is the one category tested against the rally, and just for stage times. The caller
    // passes its neighbour in the direction of travel as eInstead, so the skip does not turn the
    // player back.
    if (m_eView != VIEW_STAGE_TIMES || eChampionship != QorChampionships::JQOR)
        return eChampionship;
    const RallyData* pRally = RallyAt(m_iRally);
    return pRally && !pRally->HasCategory(eChampionship) ? eInstead : eChampionship;
}

void QorRankingPanel::PreviousChampionship()
{
    const int eShown = GetShownChampionship();
    // A shown value above the view's top is first cut to top + 1, so stepping down lands on the
    // top itself: in the manufacturer view anything above QOR2 becomes QOR2.
    m_eChampionship = eShown <= 0 ? HighestChampionship()
                                  : SkipMissingChampionship(std::min(eShown, HighestChampionship() + 1) - 1,
                                                            QorChampionships::QOR2);
    // For the local tables, -1 makes Refresh call PlaceFirstRow, which looks for the player's row
    // in the new list.
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::NextChampionship()
{
    const int eShown = GetShownChampionship();
    m_eChampionship = eShown >= HighestChampionship()
                          ? 0
                          : SkipMissingChampionship(eShown + 1, QorCareerData::kAllChampionships);
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::NextView()
{
    if (m_bLeaderboardMode)
        return;
    switch (m_eView) {
    case VIEW_DRIVER_STANDINGS: m_eView = VIEW_MANUFACTURER_STANDINGS; break;
    case VIEW_MANUFACTURER_STANDINGS: m_eView = VIEW_STAGE_TIMES; break;
    case VIEW_STAGE_TIMES: m_eView = VIEW_DRIVER_STANDINGS; break;
    default: return; // the stage result stays until its owner moves on
    }
    m_eChampionship = PlayerChampionship();
    m_bPlayIntro = true;
    // The manufacturer view's cycle ends at QOR2, so a JQOR player starts there.
    if (m_eView == VIEW_MANUFACTURER_STANDINGS && m_eChampionship == QorChampionships::JQOR)
        m_eChampionship = QorChampionships::QOR2;
    if (m_iContext == kContextCareer) {
        const QorCareerData* pRecord = ActiveRecord();
        if (pRecord && RallyAt(pRecord->GetCurrentRally()))
            m_iRally = pRecord->GetCurrentRally();
        // An index equal to the playlist length selects the rally total. It is read after m_iRally
        // is set, since PlaylistLength depends on the selected rally.
        m_iSpecial = PlaylistLength();
    }
    m_iFirstRow = -1;
    Refresh();
}

// ---- Rallies and specials ----------------------------------------------------------------------

int QorRankingPanel::PlaylistLength() const
{
    const RallyData* pRally = RallyAt(m_iRally);
    return pRally ? static_cast<int>(pRally->m_aPlaylist.size()) : 0;
}

int QorRankingPanel::RunSpecialsOnSelectedRally() const
{
    const QorCareerData* pRecord = ActiveRecord();
    // -1 means no limit: the selected rally is not the one being driven, or there is no record.
    return pRecord && pRecord->GetCurrentRally() == m_iRally ? pRecord->GetCurrentSpecial() : -1;
}

void QorRankingPanel::StepRally(int iStep)
{
    if (m_eView != VIEW_STAGE_TIMES)
        return;
    const int iCount = RallyCount();
    if (iCount <= 0)
        return;
    if (m_bLeaderboardMode) {
        // every rally has its boards: one step, on the rally's first special
        m_iRally = (std::clamp(m_iRally, 0, iCount - 1) + iStep + iCount) % iCount;
        m_iSpecial = 0;
        Refresh();
        return;
    }
    // Without a record, or with the career's current rally past the last index, iReached is the
    // last rally and no rally is held back.
    const QorCareerData* pRecord = ActiveRecord();
    // rallies the career has not reached yet have no times to show
    const int iReached = pRecord && pRecord->GetCurrentRally() < iCount ? pRecord->GetCurrentRally() : iCount - 1;
    const int eChampionship = GetShownChampionship();
    int iRally = std::clamp(m_iRally, 0, iCount - 1);
    // one turn round the rallies at most: with none to offer the selection stays
    for (int i = 0; i < iCount; ++i) {
        // Adding iCount keeps the left side from going negative, as C++ would then give a negative
        // remainder: with 5 rallies, stepping back from 0 gives (0 - 1 + 5) % 5 = 4.
        iRally = (iRally + iStep + iCount) % iCount;
        const RallyData* pRally = RallyAt(iRally);
        // With 5 rallies and iReached at 2, a forward step from 2 passes over 3 and 4 and tries 0
        // next. The final turn tests the starting rally itself.
        if (iRally <= iReached && pRally &&
            (eChampionship == QorCareerData::kAllChampionships || pRally->HasCategory(eChampionship))) {
            m_iRally = iRally;
            m_iSpecial = PlaylistLength();
            m_iFirstRow = -1;
            Refresh();
            return;
        }
    }
}

void QorRankingPanel::NextRally() { StepRally(1); }
void QorRankingPanel::PreviousRally() { StepRally(-1); }

int QorRankingPanel::LeaderboardSpecialCount() const
{
    // Boards are numbered by the rally's own specials, whereas PlaylistLength counts the career's
    // playlist; the two must not be mixed.
    const RallyData* pRally = RallyAt(m_iRally);
    return pRally ? static_cast<int>(pRally->m_aSpecials.size()) : 0;
}

void QorRankingPanel::NextSpecial()
{
    if (m_eView != VIEW_STAGE_TIMES)
        return;
    if (m_bLeaderboardMode) {
        // the rally's specials 0..m (m its extra one), then m + 1 its total, then round
        const int iLast = LeaderboardSpecialCount() + 1;
        // With 3 specials iLast is 4, so the cycle is 0, 1, 2, 3, 4, 0. A selection outside that
        // range restarts at 0.
        m_iSpecial = m_iSpecial >= 0 && m_iSpecial < iLast ? m_iSpecial + 1 : 0;
        Refresh();
        return;
    }
    const int iTotal = PlaylistLength();
    int iSpecial = std::clamp(m_iSpecial, 0, iTotal) + 1;
    if (iSpecial > iTotal)
        iSpecial = 0;
    // on the rally being driven only the specials already run have times
    const int iRun = RunSpecialsOnSelectedRally();
    // With a playlist of 5 and two specials run, the cycle is 0, 1, 5 (the total), 0. With none
    // run, the step from the total stays on the total.
    if (iRun >= 0 && iSpecial >= iRun)
        iSpecial = iTotal;
    m_iSpecial = iSpecial;
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::PreviousSpecial()
{
    if (m_eView != VIEW_STAGE_TIMES)
        return;
    if (m_bLeaderboardMode) {
        const int iLast = LeaderboardSpecialCount() + 1;
        m_iSpecial = m_iSpecial > 0 && m_iSpecial <= iLast ? m_iSpecial - 1 : iLast;
        Refresh();
        return;
    }
    const int iTotal = PlaylistLength();
    const int iSpecial = std::clamp(m_iSpecial, 0, iTotal);
    const int iRun = RunSpecialsOnSelectedRally();
    int iPrevious = iSpecial == 0 ? iTotal : iSpecial - 1;
    // Stepping back from the total skips the specials not yet run: with a playlist of 5 and two
    // run, 5 goes to 1 rather than 4.
    if (iSpecial != 0 && iRun >= 0 && iSpecial >= iRun)
        iPrevious = iRun - 1;
    // before the rally's first special is run its total is the only choice
    m_iSpecial = iPrevious < 0 ? iTotal : iPrevious;
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::ToggleDetail()
{
    m_bDetail = !m_bDetail;
    Refresh();
}
