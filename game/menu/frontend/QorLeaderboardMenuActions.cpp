// The leaderboard menu's actions on the selected row: the ghost download, the quick race on
// the board's stage (alone or against the ghost), and watching the ghost as a replay.
#include "game/menu/frontend/QorLeaderboardMenu.h"

#include <algorithm>
#include <string>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorQuickraceMenu.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"

using namespace Brenmor;

namespace {

// Without an installation manager every rally counts as installed, so a rally is held back only
// when a manager exists and refuses it.
bool IsRallyInstalled(int eCountry)
{
    const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance;
    return !pInstaller || pInstaller->IsRallyAccessible(eCountry);
}

// A stage is locked when its whole rally is locked or when just that special is. Without a lock
// manager nothing is locked.
bool IsStageLocked(int eCountry, int iSpecial)
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    return pLocks && (pLocks->IsRallyLocked(QorNationality(eCountry)) ||
                      pLocks->IsSpecialLocked(QorNationality(eCountry), iSpecial));
}

} // namespace

// Refreshes the page before reading the selection, so row, rank, name and score all come from one
// state of the handler. Each refusal returns silently and leaves the previous request and the
// handler's ghost fields untouched.
void QorLeaderboardMenu::DownloadGhost()
{
    QorLeaderBoardHandler* pHandler = Handler();
    if (!pHandler)
        return;
    FillPage();
    const int32_t iRow = m_Page.iSelectedRow;
    // The row indexes the page's fixed arrays, so it is checked against the filled row count and
    // against the array size. The negative test also makes the cast to size_t below valid.
    if (iRow < 0 || iRow >= m_Page.iRowCount || iRow >= QorLeaderboardPageData::kRowCount)
        return;
    const size_t uRow = static_cast<size_t>(iRow);
    const int32_t iRank = m_Page.aiRank[uRow];
    // The limit is on the rank, not the row: the first row of a page that begins at rank 11 is
    // refused. A rank of zero or less is refused too.
    if (iRank <= 0 || iRank > kGhostRankLimit ||
        pHandler->GetRetrieveState() == QorLeaderBoardHandler::kStateRetrieving || pHandler->IsUploadInProgress())
        return;
    pHandler->DownloadSelectedGhost();
    m_bGhostRequested = true;
    // Score and name are kept on the handler because the page may show another row by the time the
    // ghost is watched. WatchGhost reads them from there.
    pHandler->m_iDownloadedGhostScore = m_Page.aiScore[uRow];
    pHandler->m_sDownloadedGhostPlayerName = m_Page.asName[uRow];
    // Cleared first, so when no result row carries the rank the id stays 0 instead of naming the
    // player of an earlier download.
    pHandler->m_uDownloadedGhostPlayerId = 0;
    for (const auto& row : pHandler->GetResults().aRows)
        if (row.iRank == iRank) {
            pHandler->m_uDownloadedGhostPlayerId = row.uUserId;
            break;
        }
    QMU_LOG(Core::LOG_INFO, 1, "ghost: downloading rank %d, %s, %s", iRank,
            Core::WideToUtf8(m_Page.asName[uRow]).c_str(), Core::WideToUtf8(m_Page.asScore[uRow]).c_str());
}

// Goes from table to rally, from that rally's country to the index the menus use, then back to a
// rally that must pass the same table test. The type serves directly as the special's index: type
// 2 selects special 2, while type 6, the rally total, is refused.
bool QorLeaderboardMenu::MakeSelection(int32_t eTable, int32_t iTableType, QorRaceSelection& selection)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const RallyData* pTableRally = pRaces ? pRaces->GetRallyDataByLeaderboardTable(eTable) : nullptr;
    if (!pTableRally || iTableType < 0 || iTableType >= kRallyTotalType)
        return false;
    // a country may have several rallies in the data: the one the menus drive stands for it,
    // when it keeps its times on this table and has the special
    const int iRally = pRaces->GetRallyIndexByCountry(pTableRally->m_eCountry);
    const RallyData* pRally = pRaces->GetRallyDataByIndex(iRally);
    if (!pRally || pRally->m_eLeaderboardTable != eTable || !pRally->GetSpecialData(iTableType))
        return false;
    // Written only once every test has passed, so a caller's selection is never left half filled.
    selection.m_iRally = iRally;
    selection.m_iSpecial = iTableType;
    selection.m_eWeather = QorWeather::Clear;
    selection.m_eTimeOfDay = QorTimeofDay::Noon;
    return true;
}

QorQuickraceMenu* QorLeaderboardMenu::GetQuickRaceMenu() const
{
    if (m_pQuickRace)
        return m_pQuickRace;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetQuickRaceMenu() : nullptr;
}

// Works on m_Page as last filled. RaceStage refreshes it just before, while RaceAgainstGhost does
// not.
void QorLeaderboardMenu::OpenQuickRace(QorQuickRaceOrigin eOrigin)
{
    QorQuickraceMenu::RaceSettings settings;
    settings.eOrigin = eOrigin;
    QorQuickraceMenu* pQuickRace = GetQuickRaceMenu();
    // The menu is tested first, so without one no selection is attempted. Either failure leaves
    // the current menu open.
    if (!pQuickRace || !MakeSelection(m_Page.eTable, m_Page.iTableType, settings.selection)) {
        QMU_LOG(Core::LOG_WARNING, 0, "QorLeaderboardMenu: no stage for table %d, type %d; nothing launched",
                m_Page.eTable, m_Page.iTableType);
        return;
    }
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: %s on rally %d, special %d (origin %s)",
            eOrigin == QorQuickRaceOrigin::PlayAgainstGhost ? "race against the ghost" : "race the stage",
            settings.selection.m_iRally, settings.selection.m_iSpecial, QorQuickRaceOriginTable::GetName(eOrigin));
    // The requested origin is not set here: it travels in the settings, which are applied after
    // the menu has been opened.
    pQuickRace->m_eOrigin = QorQuickRaceOrigin::MainMenu;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(pQuickRace);
    pQuickRace->ApplyRaceSettings(settings);
}

void QorLeaderboardMenu::RaceStage()
{
    FillPage();
    OpenQuickRace(QorQuickRaceOrigin::Leaderboard);
}

void QorLeaderboardMenu::RaceAgainstGhost() { OpenQuickRace(QorQuickRaceOrigin::PlayAgainstGhost); }

// Prepares a race as the quick race would, with stage, player 0, car setup and driving aids, but
// marks it to play the ghost. All tests that can refuse come before the first change to the race
// manager or the profile.
void QorLeaderboardMenu::WatchGhost()
{
    QorLeaderBoardHandler* pHandler = Handler();
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pHandler || !pRaces || !pHandler->GetDownloadedGhost().IsCurrentFormat())
        return;
    // the run the replay plays: its own clock, and the row it came from as the board showed it
    const QorGhostHeader header = pHandler->GetDownloadedGhost().GetHeader();
    const std::string sGhostName = Core::WideToUtf8(pHandler->m_sDownloadedGhostPlayerName);
    QorRaceSelection selection;
    const bool bSelected = MakeSelection(m_Page.eTable, m_Page.iTableType, selection);
    // The rally stays null when no selection could be made, and the test below then stops before
    // reading its country.
    const RallyData* pRally = bSelected ? pRaces->GetRallyDataByIndex(selection.m_iRally) : nullptr;
    if (!pRally || !IsRallyInstalled(pRally->m_eCountry) || IsStageLocked(pRally->m_eCountry, selection.m_iSpecial)) {
        // the stage cannot be loaded here: the selection stays as it was
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNotInstalledBox));
        return;
    }
    // the race start plays the downloaded ghost as a replay instead of a race; refused, it
    // sends the player back here
    pRaces->m_bWeeklyEventGhost = true;
    pRaces->m_bWatchReplayStarted = false;
    pHandler->SetGhostWatchOrigin(QorLeaderBoardHandler::WatchOrigin::Leaderboards);
    // A missing profile does not stop the replay: the record is left out, the team falls back to 0
    // and the player's name is empty.
    QorProfile* pProfile = QorProfile::Get();
    if (pProfile) {
        QorSaveRecord& record = pProfile->GetRecord();
        record.m_uRally = static_cast<uint8_t>(selection.m_iRally);
        record.m_uSpecial = static_cast<uint8_t>(selection.m_iSpecial);
        record.m_uTimeOfDay = static_cast<uint8_t>(selection.m_eTimeOfDay);
        record.m_uWeather = static_cast<uint8_t>(selection.m_eWeather);
    }
    const uint32_t uTeam = pProfile ? pProfile->GetRecord().m_uTeam : 0u;
    const uint32_t uCount = pRaces->GetTeamCount();
    // A saved team past the end is clamped: with 20 teams, 25 becomes 19. The count is tested
    // first because 0 - 1 would wrap to the largest unsigned value and let the saved index
    // through.
    const TeamData* pTeam = pRaces->GetTeamDataByIndex(uCount > 0 ? std::min(uTeam, uCount - 1) : 0u);
    const WString sName = pProfile ? pProfile->GetPlayerName(0) : WString();
    if (pTeam) {
        // The index is asked back from the team found, so it matches the clamped team and not the
        // saved number.
        pRaces->SetRacePlayer(0, pTeam->m_pCar, pRaces->GetTeamIndex(pTeam), sName, false);
        // The player is fetched after SetRacePlayer, so setup and aids go onto the entry just
        // given its car and team.
        if (QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(0)) {
            QorSetupSubmenu::GiveRacePlayerTheProfileSetup(*pPlayer, pRally->GetSpecialData(selection.m_iSpecial));
            if (pProfile) {
                const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
                std::copy(aids.begin(), aids.end(), pPlayer->m_auDrivingAids);
            }
        }
    }
    // Logs two times, the board's score and the clock in the ghost's header, since they come from
    // different sources and may differ. A value of 227416 ms reads 3:47.416.
    QMU_LOG(Core::LOG_INFO, 1, "screen leaderboards: watch the ghost of %s (%s, its run %s) on rally %d, special %d",
            sGhostName.c_str(), FormatClock(pHandler->m_iDownloadedGhostScore).c_str(),
            FormatClock(header.fStageTimeMs).c_str(), selection.m_iRally, selection.m_iSpecial);
    // Stage and game mode are set before the load, which takes no arguments and has to find them
    // in the race manager.
    pRaces->SetRaceSelection(selection.m_iRally, selection.m_iSpecial, selection.m_eTimeOfDay, selection.m_eWeather);
    pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);
    pRaces->LoadSelectedRace();
}
