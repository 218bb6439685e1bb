// The weekly menu's views: the info panel of the current or a past event, the leaderboard
// through the ranking panel, the bumpers between events, the legend and the race items each
// view allows.
#include "game/online/QorWeeklyMenu.h"

#include <algorithm>

#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/input/InputTypes.h"

using namespace Brenmor;

namespace {

QorLeaderBoardHandler* Boards() { return QorLeaderBoardHandler::s_pInstance; }

// The rank of the page's selected row; -1 without a handler or a selected row.
int SelectedRowRank(QorLeaderboardPageData* pPage = nullptr)
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (!pBoards)
        return -1;
    // The page is a local copy filled afresh on each call. It goes to pPage before the row is
    // checked, so a caller gets the page even when the result is -1; without a handler pPage stays
    // untouched.
    QorLeaderboardPageData page;
    pBoards->FillPageData(page);
    if (pPage)
        *pPage = page;
    const int iRow = page.iSelectedRow;
    // The row must lie within the filled rows and within the page arrays. The smaller of the two
    // limits applies, so a row count above kRowCount cannot carry the index past aiRank.
    if (iRow < 0 || iRow >= std::min(page.iRowCount, QorLeaderboardPageData::kRowCount))
        return -1;
    return page.aiRank[static_cast<size_t>(iRow)];
}

} // namespace

// Falls back to the current event when the past index does not fit the list, so a stale index or
// an empty list still yields a real event. The result refers into the menu's own data and must not
// be kept across a change of m_aPastEvents.
const QorEvent& QorWeeklyMenu::ShownEvent() const
{
    if (m_bPastEventShown && m_iPastEvent >= 0 && m_iPastEvent < static_cast<int>(m_aPastEvents.size()))
        return m_aPastEvents[static_cast<size_t>(m_iPastEvent)];
    return m_CurrentEvent;
}

// Goes by the flag alone, without the index check of ShownEvent. The panel can be null, which
// ShowEventInfo tests before it fills any text.
Graphics::FlashRenderer* QorWeeklyMenu::ShownPanel() const
{
    return m_bPastEventShown ? m_pPastEventInfo.Get() : m_pEventInfo.Get();
}

// Both panels are detached, not just ShownPanel(): m_bPastEventShown may have changed since the
// last one was linked, and the old panel would then stay on screen beside the new one.
void QorWeeklyMenu::UnlinkEventPanels()
{
    if (m_pEventInfo)
        m_pEventInfo->Unlink();
    if (m_pPastEventInfo)
        m_pPastEventInfo->Unlink();
}

void QorWeeklyMenu::OnSelectionChanged()
{
    UnlinkEventPanels();
    m_bInfoShown = false;
    // FindItem answers a negative index for a missing item. The second test keeps a selection of
    // -1 from matching that answer.
    if (m_iSelected == FindItem("WEEKLY_CHALLENGE_INFO") && m_iSelected >= 0) {
        m_bInfoShown = true;
        ShowEventInfo();
    } else if (m_bLeaderboardShown) {
        CloseLeaderboard();
    }
    RefreshButtonLegend();
}

// Runs with or without the info row selected. The header, legend and race items are refreshed
// either way, as RedoView may come here after a change of event, but the panel is linked and
// filled only while m_bInfoShown is set.
void QorWeeklyMenu::ShowEventInfo()
{
    UnlinkEventPanels();
    RefreshHeader();
    if (m_bInfoShown) {
        const QorEvent& event = ShownEvent();
        Graphics::FlashRenderer* pPanel = ShownPanel();
        AddToRoot(pPanel);
        if (QorLeaderBoardHandler* pBoards = Boards())
            pBoards->GetPlayerAndTopWeeklyScore(event.m_bTimeAttack, event.m_eLeaderboardTableID);
        if (pPanel) {
            // The score texts are emptied at once, so the figures of the event shown before do not
            // stand under the new one while m_bWaitingScores is set.
            for (const char* pText : {"TXT_ScoreOnline", "TXT_TempsOnline", "TXT_ScorePersonnel", "TXT_TempsPersonnel"})
                pPanel->FillSublabel(pText, u"");
            if (!m_bPastEventShown)
                for (const char* pGroup : {"Modificateurs_Score", "Modificateurs_Voiture"})
                    pPanel->SubAutoplay(pGroup, "idle");
        }
        m_bWaitingScores = true;
    }
    RefreshButtonLegend();
    RefreshRaceItems();
}

void QorWeeklyMenu::OnLookButton()
{
    // The button works in two steps: from the info panel it opens the leaderboard, and from there
    // it asks for the selected ghost. m_bInfoShown is cleared first so that the two views are not
    // flagged together.
    if (m_bInfoShown) {
        m_bInfoShown = false;
        OpenLeaderboard();
    } else if (m_bLeaderboardShown) {
        RaceSelectedGhost();
    }
}

void QorWeeklyMenu::ShowPreviousEvent()
{
    if (!m_bInfoShown && !m_bLeaderboardShown)
        return;
    // The first step back enters the list at its end. With three past events the steps show index
    // 2, 1 and 0; a further step returns without redrawing.
    if (!m_bPastEventShown) {
        if (m_aPastEvents.empty())
            return;
        m_bPastEventShown = true;
        m_iPastEvent = static_cast<int>(m_aPastEvents.size()) - 1;
    } else if (m_iPastEvent > 0) {
        --m_iPastEvent;
    } else {
        return; // nothing before the first
    }
    RedoView();
}

void QorWeeklyMenu::ShowNextEvent()
{
    if ((!m_bInfoShown && !m_bLeaderboardShown) || !m_bPastEventShown)
        return;
    // The mirror of ShowPreviousEvent: past the last entry the view returns to the current event.
    // With three past events, index 1 leads to 2 and then to the current one. The index left
    // behind does no harm, since stepping back sets it anew.
    if (m_iPastEvent + 1 < static_cast<int>(m_aPastEvents.size()))
        ++m_iPastEvent;
    else
        m_bPastEventShown = false;
    RedoView();
}

void QorWeeklyMenu::RedoView()
{
    const QorEvent& event = ShownEvent();
    QMU_LOG(Core::LOG_INFO, 1, "  %s event %d shown", m_bPastEventShown ? "past" : "current", event.m_iId);
    // OpenLeaderboard is called here with m_bLeaderboardShown already set, which makes it switch
    // the table of the open panel instead of opening the panel again.
    if (m_bLeaderboardShown)
        OpenLeaderboard();
    else
        ShowEventInfo();
}

void QorWeeklyMenu::Validate()
{
    // On the first row, or with the leaderboard open, validating means going back to the current
    // event, and does nothing if that is already shown. Other rows are left to the base menu.
    if (!m_bLeaderboardShown && m_iSelected != 0) {
        QorNavigationMenu::Validate();
    } else if (m_bPastEventShown) {
        m_bPastEventShown = false;
        RedoView();
    }
}

void QorWeeklyMenu::Cancel()
{
    // Cancel goes back one view at a time: leaderboard, info panel, then out of the menu.
    // CloseLeaderboard must come before ShowEventInfo, whose refresh of the race items reads
    // m_bLeaderboardShown. During a launch the press is swallowed.
    if (m_bLeaderboardShown) {
        CloseLeaderboard();
        m_bInfoShown = true;
        ShowEventInfo();
    } else if (!m_bLaunching) {
        QorNavigationMenu::Cancel();
    }
}

void QorWeeklyMenu::Secondary()
{
    if (m_bLeaderboardShown)
        if (QorLeaderBoardHandler* pBoards = Boards())
            pBoards->ShowSelectedPlayerProfile();
}

void QorWeeklyMenu::MoveLeft()
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (!m_bLeaderboardShown || !pBoards)
        return QorNavigationMenu::MoveLeft();
    // left: friends <- around the player <- global, and global back to friends' other side
    static constexpr int kLeft[] = {2, 0, 1, 0};
    // The clamp keeps an unexpected mode inside the four-entry table. Repeated left moves run 0,
    // 2, 1, 0, and mode 3 leads to 0.
    const int iMode = std::clamp(pBoards->GetRetrieveMode(), 0, 3);
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::MainMoveHorizontal);
    pBoards->ReenterLeftTable(); // a board whose read failed or was stopped is read again
    pBoards->SetRetrieveMode(kLeft[iMode]);
    m_RankingPanel.Refresh();
}

void QorWeeklyMenu::MoveRight()
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (!m_bLeaderboardShown || !pBoards)
        return QorNavigationMenu::MoveRight();
    // The opposite cycle, 0, 1, 2, 0, so a right move undoes a left move between these three
    // modes; mode 3 leads to 2.
    static constexpr int kRight[] = {1, 2, 0, 2};
    const int iMode = std::clamp(pBoards->GetRetrieveMode(), 0, 3);
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::MainMoveHorizontal);
    pBoards->ReenterLeftTable(); // a board whose read failed or was stopped is read again
    pBoards->SetRetrieveMode(kRight[iMode]);
    m_RankingPanel.Refresh();
}

void QorWeeklyMenu::MoveUp()
{
    QorNavigationMenu::MoveUp();
    // The legend offers the look button only for rows with a ghost rank, so it is rebuilt after
    // the base class has handled the move.
    if (m_bLeaderboardShown)
        RefreshButtonLegend();
}

void QorWeeklyMenu::MoveDown()
{
    QorNavigationMenu::MoveDown();
    if (m_bLeaderboardShown)
        RefreshButtonLegend();
}

// Serves both the first opening and a change of event while the board is open. m_bLeaderboardShown
// still tells the two apart in the middle of the method, so it may not be set any earlier.
void QorWeeklyMenu::OpenLeaderboard()
{
    m_iLastSeenRank = -1;
    UnlinkEventPanels();
    if (m_pRaceInfo)
        m_pRaceInfo->Unlink();
    const QorEvent& event = ShownEvent();
    // m_iSS counts stages from 1 while the panel takes an index from 0: stage 3 is passed as 2.
    m_RankingPanel.SetTitleAndSelection(GetRallyIndex(event.m_sCountry), event.m_iSS - 1, event.m_eLeaderboardTableID,
                                        event.GetLocalizedTitle(), event.m_bTimeAttack ? 1 : 0);
    if (m_bLeaderboardShown) {
        if (QorLeaderBoardHandler* pBoards = Boards()) {
            pBoards->SetTable(event.m_eLeaderboardTableID, 0);
            pBoards->ReenterLeftTable(); // the board shown before may have been left
        }
        m_RankingPanel.FillSpecialCard();
    } else {
        m_RankingPanel.Open();
    }
    // Up and down turn the board's pages from here on. CloseLeaderboard removes both bindings, or
    // the keys would go on paging a board that is closed.
    BindMoveUp(QorMakeGuardedCallback(m_pLife, &QorRankingPanel::RequestPreviousLeaderboardPage, &m_RankingPanel),
               QorMenuText("GUI_PREVIOUS"));
    BindMoveDown(QorMakeGuardedCallback(m_pLife, &QorRankingPanel::RequestNextLeaderboardPage, &m_RankingPanel),
                 QorMenuText("GUI_NEXT"));
    // Set before the three refreshes below: the legend and the race items are chosen by this flag.
    m_bLeaderboardShown = true;
    QMU_LOG(Core::LOG_INFO, 1, "  leaderboard of event %d", event.m_iId);
    RefreshHeader();
    RefreshButtonLegend();
    RefreshRaceItems();
}

void QorWeeklyMenu::ReturnToLeaderboard()
{
    const int iInfo = FindItem("WEEKLY_CHALLENGE_INFO");
    if (iInfo >= 0)
        ChangeSelection(iInfo);
    // Cleared after the selection, because OnSelectionChanged sets the flag on the info row.
    m_bInfoShown = false;
    OpenLeaderboard();
}

// Undoes what OpenLeaderboard changed: the flag, the race info panel and the two bindings. The
// legend and race items are left to the caller; Cancel gets them refreshed through ShowEventInfo.
void QorWeeklyMenu::CloseLeaderboard()
{
    m_bLeaderboardShown = false;
    AddToRoot(m_pRaceInfo.Get());
    UnbindInput(Input::INPUT_MENU_UP);
    UnbindInput(Input::INPUT_MENU_DOWN);
    m_RankingPanel.PlayTransition();
}

void QorWeeklyMenu::RaceSelectedGhost()
{
    QorLeaderBoardHandler* pBoards = Boards();
    if (!m_bLeaderboardShown || !pBoards)
        return;
    QorLeaderboardPageData page;
    const int iRank = SelectedRowRank(&page);
    // only the ten best rows keep a ghost on the board
    if (iRank < 1 || iRank > kGhostRankLimit ||
        pBoards->GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving || pBoards->IsUploadInProgress())
        return;
    // A rank of 1 or more means SelectedRowRank has accepted the row, so it can index the page
    // arrays. Name and score come from the same page copy as the rank.
    const size_t uRow = static_cast<size_t>(page.iSelectedRow);
    pBoards->DownloadSelectedGhost();
    m_bGhostRequested = true;
    pBoards->m_sDownloadedGhostPlayerName = page.asName[uRow];
    pBoards->m_iDownloadedGhostScore = page.aiScore[uRow];
}

void QorWeeklyMenu::RefreshButtonLegend()
{
    if (m_bInfoShown || m_bLeaderboardShown) {
        std::u16string sLegend;
        if (m_bLeaderboardShown) {
            const int iRank = SelectedRowRank();
            m_iLastSeenRank = iRank;
            if (iRank >= 1 && iRank <= kGhostRankLimit)
                sLegend = m_sLookLegend + u" ";
            sLegend += m_sLeaderboardLegend;
        } else {
            sLegend = m_sInfoLegend;
        }
        // An older event exists on the current event if the list holds any, and on a past one
        // while its index is above 0. At index 0 of three, the legend offers newer and current but
        // not older.
        const bool bOlder = m_bPastEventShown ? m_iPastEvent > 0 : !m_aPastEvents.empty();
        const bool bNewer = m_bPastEventShown;
        if (bOlder)
            sLegend += u" " + m_sOlderLegend;
        if (bNewer)
            sLegend += u" " + m_sNewerLegend;
        if (m_bPastEventShown)
            sLegend += u" " + m_sCurrentLegend;
        m_RankingPanel.SetPageArrows(bOlder, bNewer);
        m_sLegend = sLegend;
    } else {
        m_sLegend = m_sDefaultLegend;
    }
    QorNavigationMenu::RefreshButtonLegend();
}

void QorWeeklyMenu::RemoveRaceItems()
{
    static constexpr const char* kRaceItems[] = {"MENU_SOLOQUICKSTAGE_CHANGETEAM", "MENU_SOLOQUICKSTAGE_CARSETUP",
                                                 "LAUNCH_EVENT", "EVENT_REAL_LAUNCH", "EVENT_WARM_UP"};
    for (const char* pKey : kRaceItems)
        for (int i; (i = FindItem(pKey)) >= 0;)
            m_aItems.erase(m_aItems.begin() + i);
    m_bRaceItemsRemoved = true;
}

void QorWeeklyMenu::RestoreRaceItems()
{
    RemoveRaceItems(); // never twice the same item
    // The order of the calls is the order of the rows: team, setup, warm-up, launch. An event with
    // neither flag gets only setup and launch.
    if (m_CurrentEvent.m_bCanChangeTeam)
        m_aItems.push_back(m_TeamTemplate);
    m_aItems.push_back(m_SetupTemplate);
    if (m_CurrentEvent.m_bLimitedTryPerDay)
        m_aItems.push_back(m_WarmUpTemplate);
    m_aItems.push_back(m_LaunchTemplate);
    SetLaunchItemText(m_CurrentEvent.m_bLimitedTryPerDay);
    m_bRaceItemsRemoved = false;
}

void QorWeeklyMenu::RefreshRaceItems()
{
    // Race items belong to the running current event without the leaderboard. They are rebuilt
    // only after a removal, so repeated refreshes leave the existing rows alone.
    if (m_bPastEventShown || m_bLeaderboardShown || !IsCurrentEventRunning())
        RemoveRaceItems();
    else if (m_bRaceItemsRemoved)
        RestoreRaceItems();
    // Fewer rows may leave the selection past the end: row 5 becomes row 1 when two remain. An
    // empty list is skipped because std::clamp needs a lower bound no greater than the upper one.
    if (GetItemCount() > 0)
        m_iSelected = std::clamp(m_iSelected, 0, GetItemCount() - 1);
    RefreshItems(m_iSelected);
}

void QorWeeklyMenu::RefreshHeader()
{
    if (m_bPastEventShown) {
        ShowPastEvent();
        return;
    }
    FillStagePanel();
    ApplyTeam(m_iTeam);
    if (Graphics::HudNode* pTitle = QorNavigationMenu::GetNavigationFlash())
        pTitle->FillSublabel("Titre.TXT_Titre", m_CurrentEvent.GetLocalizedTitle().c_str());
}

void QorWeeklyMenu::ShowPastEvent()
{
    // FillStagePanel takes its stage from m_Selection, so the past event's values are put there
    // for the call and taken back afterwards. A return added between the two would leave the menu
    // on the past event's stage and team.
    const QorEvent& event = ShownEvent();
    FillEventInfoPanel(m_pPastEventInfo.Get(), event);
    // the past event's stage and team on the summary; the menu's own selection stays
    const QorRaceSelection kept = m_Selection;
    const int iKeptTeam = m_iTeam;
    m_Selection.m_iRally = GetRallyIndex(event.m_sCountry);
    m_Selection.m_iSpecial = event.m_iSS - 1;
    m_Selection.m_eTimeOfDay = event.m_eTimeOfDay;
    m_Selection.m_eWeather = event.m_eWeather;
    FillStagePanel();
    ApplyTeam(event.m_iTeam);
    m_Selection = kept;
    m_iTeam = iKeptTeam;
    if (Graphics::HudNode* pTitle = QorNavigationMenu::GetNavigationFlash())
        pTitle->FillSublabel("Titre.TXT_Titre", event.GetLocalizedTitle().c_str());
}
