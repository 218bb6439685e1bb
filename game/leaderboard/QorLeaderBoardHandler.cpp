#include "game/leaderboard/QorLeaderBoardHandler.h"

QorLeaderBoardHandler* QorLeaderBoardHandler::s_pInstance = nullptr;

int QorLeaderBoardHandler::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorLeaderBoardHandler();
    // [online] start the engine's leaderboard service (its code is the result).
    return 0;
}

int QorLeaderBoardHandler::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    // [online] shut the leaderboard service down; a non-zero code is returned here.
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

void QorLeaderBoardHandler::ManageLeaderBoard() {}
