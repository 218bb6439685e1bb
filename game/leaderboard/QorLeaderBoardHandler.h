#pragma once
// The game's leaderboard handler: posts scores and ghosts and reads boards through the
// engine's leaderboard service. One instance, created with the game managers and run
// once per frame.
#include <cstdint>

class QorLeaderBoardHandler {
public:
    static QorLeaderBoardHandler* s_pInstance;
    // Number of boards on the leaderboard server, indexed by board id.
    static constexpr int32_t kBoardCount = 150;
    // Board names by board id: for each rally, "RALLY_<code>_SS1" to "_SS6" then
    // "RALLY_<code>_OVERALL" (ids 0-90); then "WEEKLY_CHALLENGE_01" to "_59" (ids 91-149).
    static const char* const* s_BoardNames;

    // Creates the handler and runs Init; returns Init's code (the handler stays either
    // way), 0x10000 when the handler exists.
    static int Create();
    // Shuts the service down and deletes the handler; returns the service's shutdown code
    // when non-zero, 0x10000 when there is no handler.
    static int Destroy();

    virtual ~QorLeaderBoardHandler() = default;
    // Starts the leaderboard service with the board names. 0 or the service's code.
    int Init();
    // Per-frame leaderboard state machine.
    void ManageLeaderBoard();

private:
    QorLeaderBoardHandler() = default;
    // Shuts the service down and deletes it. 0x10000 without a service, else the
    // shutdown's code (the service is kept when that is non-zero).
    int ShutdownService();
};
