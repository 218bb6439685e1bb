/*
 * Carries a batch of scores as a write task whose run logs their number and ends in an error,
 * leaving the service untouched.
 */
#include "game/leaderboard/QorScoreWriteTask.h"

#include "platform/core/Log.h"

// The batch is copied, so the caller may clear its own afterwards.
QorScoreWriteTask::QorScoreWriteTask(const QorLeaderboardScoreBatch& scores)
    : LeaderBoardTask(Brenmor::Game::E_TASK_WRITE), m_aScores(scores)
{
}

void QorScoreWriteTask::Exec(Brenmor::Game::LeaderBoardBase* pService)
{
    (void)pService;
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorScoreWriteTask::Exec",
               "no platform leaderboards on this build: %d score(s) not written", m_aScores.GetCount());
    m_iStatus = Brenmor::Game::LB_STATUS_ERROR;
    m_iError = Brenmor::Game::LB_ERROR_USER_NOT_CONNECTED;
}
