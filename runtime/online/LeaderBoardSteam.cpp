#include "runtime/online/LeaderBoardSteam.h"

namespace Brenmor::Game {

int LeaderBoardSteam::InitBoards(int32_t iBoardCount, const char* const* ppBoardNames)
{
    const int iResult = Init(iBoardCount);
    if (iResult != 0)
        return iResult;
    m_boardNames.fill(std::string());
    const int32_t iNames = iBoardCount < kMaxBoards ? iBoardCount : kMaxBoards;
    for (int32_t i = 0; ppBoardNames && i < iNames; ++i)
        if (ppBoardNames[i])
            m_boardNames[static_cast<size_t>(i)] = ppBoardNames[i];
    m_bInitialised = true;
    m_bBoardFound = false;
    m_iBoardBeingLookedUp = -1;
    return 0;
}

const std::string& LeaderBoardSteam::GetBoardName(int32_t iBoardId) const
{
    static const std::string s_sNone;
    return iBoardId >= 0 && iBoardId < kMaxBoards ? m_boardNames[static_cast<size_t>(iBoardId)] : s_sNone;
}

} // namespace Brenmor::Game
