#pragma once
// The game's leaderboard handler: posts scores and ghosts and reads boards through the
// engine's leaderboard service. One instance, created with the game managers and run
// once per frame.
class QorLeaderBoardHandler {
public:
    static QorLeaderBoardHandler* s_pInstance;

    // Creates the handler and starts the leaderboard service; returns that code,
    // 0x10000 when the handler exists.
    static int Create();
    // Shuts the service down (its non-zero code is returned), deletes the handler and
    // clears the instance pointer; 0x10000 when there is no handler.
    static int Destroy();

    virtual ~QorLeaderBoardHandler() = default;
    // Per-frame leaderboard state machine.
    void ManageLeaderBoard();

private:
    QorLeaderBoardHandler() = default;
};
