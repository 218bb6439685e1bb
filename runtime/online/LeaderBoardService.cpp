#include "runtime/online/LeaderBoardService.h"

LeaderBoardService* LeaderBoardService::s_pInstance = nullptr;

int LeaderBoardService::Create(int32_t iBoardCount, const char* const* ppBoardNames)
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new LeaderBoardService();
    return s_pInstance->InitService(iBoardCount, ppBoardNames);
}

LeaderBoardService::~LeaderBoardService()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

int LeaderBoardService::InitService(int32_t iBoardCount, const char* const* ppBoardNames)
{
    return InitBoards(iBoardCount, ppBoardNames);
}

int LeaderBoardService::Update(Brenmor::Game::GameContext* pContext) { return LeaderBoardSteam::Update(pContext); }
