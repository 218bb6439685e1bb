#include "game/leaderboard/QorScoreWriteTask.h"

#include <utility>

#include "platform/core/Log.h"

QorScoreWriteTask::QorScoreWriteTask(std::vector<QorLeaderBoardHandler::BatchScore> scores)
    : LeaderBoardTask(Brenmor::Game::E_TASK_WRITE), m_aScores(std::move(scores))
{
}

void QorScoreWriteTask::Exec(Brenmor::Game::LeaderBoardBase* pService)
{
    (void)pService;
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorScoreWriteTask::Exec",
               "no platform leaderboards on this build: %zu score(s) not written", m_aScores.size());
    m_iStatus = Brenmor::Game::LB_STATUS_ERROR;
    m_iError = Brenmor::Game::LB_ERROR_USER_NOT_CONNECTED;
}
