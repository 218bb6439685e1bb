#pragma once
// A batch of scores handed to the leaderboard service as one write: the service's worker
// runs it and publishes its status and error as the service's write status.
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "runtime/online/LeaderBoardBase.h"

class QorScoreWriteTask : public Brenmor::Game::LeaderBoardTask {
public:
    explicit QorScoreWriteTask(const QorLeaderboardScoreBatch& scores);

    // Worker thread. This build has no platform leaderboards to write to: the write ends
    // with the user-not-connected error, never with a success it did not have.
    void Exec(Brenmor::Game::LeaderBoardBase* pService) override;

    const QorLeaderboardScoreBatch& GetScores() const { return m_aScores; }

private:
    QorLeaderboardScoreBatch m_aScores;
};
