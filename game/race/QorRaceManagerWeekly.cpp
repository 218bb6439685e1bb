// The race manager's weekly end-of-race post: a weekly try's score is parked until the event
// server acknowledged the end of the try, then posted with the leaderboard batch.
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorOnlineEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/online/QorServerReply.h"
#include "game/menu/race/QorEndStageMenu.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/online/LeaderBoardService.h"

namespace {

// An answer of the retry box. It reaches the race manager of the moment when the player
// answers, so a box that outlives its manager does nothing.
class WeeklyRetryAnswer : public Brenmor::CallbackBase {
public:
    explicit WeeklyRetryAnswer(bool bRetry) : m_bRetry(bRetry) {}
    size_t SizeOf() const override { return sizeof(WeeklyRetryAnswer); }
    int Invoke() override
    {
        QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
        if (!pRaces || pRaces->m_eWeeklyEndRaceState != QorRaceManager::E_WAIT_HTTP_REQUEST)
            return 0;
        if (m_bRetry)
            pRaces->SendSetPlayerTryEnd();
        else
            pRaces->GiveUpSetPlayerTryEnd();
        return 0;
    }

private:
    bool m_bRetry;
};

} // namespace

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
    m_eDeferredTable = m_CurrentEvent.m_eLeaderboardTableID;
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
    // Posted even while the service is busy: the service keeps waiting writes in order, and
    // the weekly results wait for the upload's answer.
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (pService && pService->IsBusy())
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : the leaderboard service is busy, the score batch waits in its queue");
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
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : sending SetPlayerTryEnd for event %s with score %d",
            m_CurrentEvent.m_sUid.c_str(), m_iDeferredScore);
    m_pWeeklyEndRaceRequest.reset(
        QorWeeklyMenu::SendEventRequest(u"/events/SetPlayerTryEnd", m_CurrentEvent, &m_iDeferredScore));
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    if (!pBoxes->IsAMessageBoxPoped())
        pBoxes->PopMessageBox(Brenmor::StringId("LoadingWeekly"));
}

void QorRaceManager::GiveUpSetPlayerTryEnd()
{
    Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
    m_pWeeklyEndRaceRequest.reset();
    ClearDeferredLeaderboardPostData();
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager : m_eWeeklyEndRaceState = E_LEADERBOARD_POST_TRIGGERED");
    m_eWeeklyEndRaceState = E_LEADERBOARD_POST_TRIGGERED;
}

int QorRaceManager::OnPostManage(Brenmor::Game::GameContext* pContext)
{
    if (const int iStatus = Va2RaceManager::OnPostManage(pContext))
        return iStatus;
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    if (m_eWeeklyEndRaceState == E_WAIT_HTTP_REQUEST && m_pWeeklyEndRaceRequest &&
        m_pWeeklyEndRaceRequest->IsFinished()) {
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager::OnPostManage() : SetPlayerTryEndRequest finished.");
        QorServerReply reply;
        const bool bParsed =
            !m_pWeeklyEndRaceRequest->HasFailed() && reply.ParseFromJson(m_pWeeklyEndRaceRequest->GetResponseView()) == 0;
        // the event server could not complete the end (its store, or the platform service it
        // reports to, failed): the try stays open there, so this is a failed request to retry too
        const bool bServerFailed =
            bParsed && !reply.IsSuccess() && reply.GetError() == QorServerError::E_DATASTORE_ERROR;
        // the event server refused the time as none a car could have driven in the try it saw:
        // the try is over, its score is posted nowhere, and the player is told why
        const bool bTimeRefused =
            bParsed && !reply.IsSuccess() && reply.GetError() == kServerErrorTimeNotDrivable;
        if (bServerFailed)
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::OnPostManage",
                       "The event server could not complete the end of the try (error %d); the player may retry",
                       reply.GetError());
        if (m_pWeeklyEndRaceRequest->HasFailed() || bServerFailed) {
            m_pWeeklyEndRaceRequest.reset();
            pBoxes->PopMessageBox(Brenmor::StringId(kWeeklyRetryBox), Brenmor::CallbackPtr(new WeeklyRetryAnswer(true)),
                                  Brenmor::CallbackPtr(new WeeklyRetryAnswer(false)));
            return 0;
        }
        QMU_LOG(Brenmor::Core::LOG_INFO, 0,
                "QorRaceManager::OnPostManage() : SetPlayerTryEndRequest finished without errors.");
        if (bParsed && reply.IsSuccess()) {
            QMU_LOG(Brenmor::Core::LOG_INFO, 0, "QorRaceManager::OnPostManage() : SetPlayerTryEndRequest response is valid.");
            QMU_LOG(Brenmor::Core::LOG_INFO, 0,
                    "QorRaceManager::OnPostManage() : player did not give up race, adding score to leaderboard.");
            // a weekly try's score belongs on a weekly-challenge board and nowhere else
            const bool bWeeklyTable = m_eDeferredTable >= QorLeaderboardTable::eWeeklyChallenge01 &&
                                      m_eDeferredTable <= QorLeaderboardTable::eWeeklyChallenge59;
            if (!bWeeklyTable)
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::OnPostManage",
                           "The event's leaderboard table %d is no weekly-challenge table; the score is not posted",
                           m_eDeferredTable);
            if (pBoards && bWeeklyTable) {
                pBoards->AddScoreToBatch(m_iDeferredScore, m_eDeferredTable, 0, m_iDeferredCarIndex,
                                         m_bDeferredTimeAttack);
            }
        }
        if (bTimeRefused)
            QorWeeklyMenu::ManageServerError(reply.GetError()); // in place of the waiting box
        else if (pBoxes->IsAMessageBoxPoped())
            pBoxes->HideMessageBox();
        TriggerLeaderboardPost();
        QMU_LOG(Brenmor::Core::LOG_INFO, 0,
                "QorRaceManager::OnPostManage() : Leaderboard score is being sent, cleaning deferred post data, "
                "removing HTTP request.");
        m_pWeeklyEndRaceRequest.reset();
        ClearDeferredLeaderboardPostData();
    }
    if (m_eWeeklyEndRaceState == E_LEADERBOARD_POST_TRIGGERED && m_bWeeklyResultsPending &&
        GetGameMode() == QorGameMode::MODE_WEEKLY_CHALLENGE &&
        !(pBoards && (pBoards->IsAwaitingUpload() || pBoards->IsUploadInProgress()))) {
        if (QorRace* pRace = GetCurrentRace())
            if (QorEndStageMenu* pMenu = pRace->GetEndStageMenu()) {
                pMenu->ProcessStageResult();
                QMUGuiManager::GetInstance()->OpenMenu(pMenu);
            }
        m_bWeeklyResultsPending = false;
    }
    return 0;
}
