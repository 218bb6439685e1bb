#pragma once
// The leaderboard backend over the platform service's user-statistics leaderboards and
// remote storage: keeps the board names by board id and runs the requests' tasks.
#include <array>
#include <string>

#include "runtime/online/LeaderBoardBase.h"

namespace Brenmor::Game {

class LeaderBoardSteam : public LeaderBoardBase {
public:
    static constexpr int32_t kMaxBoards = 200;

    LeaderBoardSteam() = default;
    ~LeaderBoardSteam() override = default;

    // Starts the service (LeaderBoardBase::Init), then keeps the given names by board id
    // (at most 200; a null name leaves its board without one). Returns Init's code.
    virtual int InitBoards(int32_t iBoardCount, const char* const* ppBoardNames);

    bool IsInitialised() const { return m_bInitialised; }
    // The name of a board id; empty for an id without one.
    const std::string& GetBoardName(int32_t iBoardId) const;

private:
    bool m_bInitialised = false;
    bool m_bBoardFound = false;
    int32_t m_iBoardBeingLookedUp = -1;
    std::array<std::string, kMaxBoards> m_boardNames;
};

} // namespace Brenmor::Game
