// The race manager's weekly end-of-race post: a weekly try's score is parked until the event
// server acknowledged the end of the try, then posted with the leaderboard batch.
#include <cstdio>
#include <string>

#include "game/app/QorGameEngine.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"

void QorRaceManager::ClearDeferredLeaderboardPostData()
{
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : Clearing deferred leaderboard score post data");
    m_iDeferredScore = 0;
    m_eDeferredTable = 75;
    m_iDeferredCarIndex = 0;
    m_bDeferredTimeAttack = false;
}

void QorRaceManager::GatherDeferredLeaderboardPostData()
{
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : Gathering weekly event deferred leaderboard score post data");
    m_eDeferredTable = m_CurrentEvent.m_eLeaderboardTable;
    m_iDeferredCarIndex = GetCurrentPlayerCarIndex();
    m_bDeferredTimeAttack = m_CurrentEvent.m_bTimeAttack;
}

void QorRaceManager::SetDeferredLeaderboardPostScore(int iScore)
{
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : Setting weekly event deferred leaderboard score");
    m_iDeferredScore = iScore;
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : m_eWeeklyEndRaceState = E_WAIT_HTTP_REQUEST");
    m_eWeeklyEndRaceState = E_WAIT_HTTP_REQUEST;
}

void QorRaceManager::TriggerLeaderboardPost()
{
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : Triggering leaderboard post");
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    if (!QorProfile::Get() || !pBoards)
        return;
    pBoards->PostScoreBatch(); // an empty batch posts nothing
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : m_eWeeklyEndRaceState = E_LEADERBOARD_POST_TRIGGERED");
    m_eWeeklyEndRaceState = E_LEADERBOARD_POST_TRIGGERED;
}

void QorRaceManager::ResetWeeklyEndRaceState()
{
    m_bWeeklyTry = false;
    QMU_LOG(Brenmor::Core::LOG_INFO, 0,
            "QorRaceManager::ResetWeeklyEndRaceState() : m_eWeeklyEndRaceState = E_WEEKLY_END_RACE_STATE_NONE");
    m_eWeeklyEndRaceState = E_WEEKLY_END_RACE_STATE_NONE;
}

void QorRaceManager::SendSetPlayerTryEnd()
{
    HttpRequestDesc desc;
    desc.iMethod = 2; // POST
    desc.bSecure = true;
    desc.iPort = 443;
    std::u16string sPath = u"/";
    if (const QorGameEngine* pEngine = g_pQorGameEngine)
        sPath += pEngine->GetServerVersion();
    sPath += u"/events/SetPlayerTryEnd";
    desc.sPath = sPath;
    char acScore[16];
    std::snprintf(acScore, sizeof(acScore), "%d", m_iDeferredScore);
    HttpClientForm::AppendParameter(desc, "race", m_CurrentEvent.m_sUid);
    HttpClientForm::AppendParameter(desc, "platform", "Steam");
    HttpClientForm::AppendParameter(desc, "Score", acScore);
    // the profile keeps no platform user id: the player's name stands for it
    const QorRacePlayer* pPlayer = GetCurrentRacePlayer();
    HttpClientForm::AppendParameter(desc, "user", pPlayer ? pPlayer->m_sName : std::string());
    m_pWeeklyEndRaceRequest = std::make_unique<HttpRequest>(std::move(desc));
    if (QorWeeklyMenu::s_pSend)
        QorWeeklyMenu::s_pSend(*m_pWeeklyEndRaceRequest);
    else
        m_pWeeklyEndRaceRequest->Finish(0, std::string(), true); // no event service in this build
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    if (!pBoxes->IsAMessageBoxPoped())
        pBoxes->PopMessageBox(Brenmor::StringId("LoadingWeekly"));
}
