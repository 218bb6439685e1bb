#pragma once
// The one leaderboard service object the game talks to (through its leaderboard handler):
// made at start-up with the game's board names, updated once per frame, shut down and
// deleted with the handler.
#include "runtime/online/LeaderBoardSteam.h"

class LeaderBoardService : public Brenmor::Game::LeaderBoardSteam {
public:
    static LeaderBoardService* s_pInstance;

    // Makes the service and starts it with the board names (InitService). 0x10000 when it
    // exists; otherwise InitService's code (the instance stays set either way, so the
    // owner's shutdown deletes it).
    static int Create(int32_t iBoardCount, const char* const* ppBoardNames);

    ~LeaderBoardService() override;

    // Starts the backend with the board names. 0 or the backend's code.
    virtual int InitService(int32_t iBoardCount, const char* const* ppBoardNames);
    int Update(Brenmor::Game::GameContext* pContext) override;

private:
    LeaderBoardService() = default;
};
