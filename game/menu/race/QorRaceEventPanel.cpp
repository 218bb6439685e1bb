/*
 * Ties a menu's event panel to the race manager's current event and to the leaderboards. It keeps
 * no state: the caller holds the minutes last shown and the flag that scores are awaited. Fill
 * draws the event, AskScores sends the request, and Update then runs each frame to move the
 * countdown and copy in the answers as they come.
 */
#include "game/menu/race/QorRaceEventPanel.h"

#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/race/QorRaceManager.h"
#include "platform/gui/FlashRenderer.h"

using namespace Brenmor;

void QorRaceEventPanel::Fill(Graphics::FlashRenderer* pPanel)
{
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        QorWeeklyMenu::FillEventPanel(pPanel, pRaces->m_CurrentEvent);
}

bool QorRaceEventPanel::AskScores()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    if (!pRaces || !pBoards)
        return false;
    const QorEvent& event = pRaces->m_CurrentEvent;
    pBoards->GetPlayerAndTopWeeklyScore(event.m_bTimeAttack, event.m_eLeaderboardTableID);
    return true;
}

void QorRaceEventPanel::Update(Graphics::FlashRenderer* pPanel, int& iLastMinutes, bool& bScoresRequested)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pPanel || !pRaces)
        return;
    QorWeeklyMenu::FillEventCountdown(pPanel->GetChild("Compteur_Restant"), pRaces->m_CurrentEvent, iLastMinutes);
    if (!bScoresRequested)
        return;
    const QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    if (!pBoards) {
        bScoresRequested = false; // the boards went: nothing will answer
        return;
    }
    // The two answers are tested apart, so the best score can show while the player's own is still
    // awaited.
    if (!pBoards->IsTopScoreRequested())
        for (const char* pText : {"TXT_ScoreOnline", "TXT_TempsOnline"})
            pPanel->FillSublabel(pText, pBoards->GetTopScoreText().c_str());
    if (!pBoards->IsPlayerScoreRequested())
        for (const char* pText : {"TXT_ScorePersonnel", "TXT_TempsPersonnel"})
            pPanel->FillSublabel(pText, pBoards->GetPlayerScoreText().c_str());
    // Tested after the fills, so the frame that finds both answers in still writes them before the
    // flag stops further writing.
    if (!pBoards->IsWeeklyScoreRequestPending())
        bScoresRequested = false;
}
