#pragma once
// The game's leaderboard handler: posts scores and ghosts and reads boards through the
// engine's leaderboard service. One instance, created with the game managers and run
// once per frame.
#include <cstdint>
#include <vector>

#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderboardScore.h"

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

    // ---- The score batch ----
    // Board 6 of a rally's table is its rally total; weekly tables have one board.
    static constexpr int kRallyTotalBoard = 6;
    // Board id of a (table, type): table x 7 + type for a rally (0-90), table + 77 for any
    // other table (the weekly challenges are 91-149).
    static int32_t GetBoardId(int32_t eTable, int32_t iTableType);
    // Queues a score (ms, or points when not a time) of a car model (0-31) for the next post:
    // a score of 0 is ignored (0); otherwise QorLeaderboardScoreBatch::AddScore's result.
    int AddScoreToBatch(int iScore, int eTable, int iBoard, int iCarModel, bool bTimeAttack);
    // Posts the batch when it holds a score: the post stays pending (the batch kept) until
    // the per-frame update hands the write to the leaderboard service, which happens once
    // the service has no task running or waiting (it keeps one waiting task, which a new one
    // would replace). 0; 0x10000 for an empty batch or without a running service (logged;
    // nothing is pending then, the batch stays). A batch that is not valid is dropped.
    int PostScoreBatch();
    bool IsPostPending() const { return m_bPostPending; }
    bool IsUploadInProgress() const { return false; }
    const QorLeaderboardScoreBatch& GetScoreBatch() const { return m_ScoreBatch; }
    void ClearScoreBatch();
    // The scores of the last write handed to the service (kept for a retry).
    const QorLeaderboardScoreBatch& GetLastWrite() const { return m_LastWrite; }

    // ---- Ghosts ----
    // Empties the ghost to upload and names the board it goes to.
    void ClearGhostToUpload(int eTable, int iSpecial);
    QorGhostData& GetGhostToUpload() { return m_GhostToUpload; }
    int GetGhostUploadTable() const { return m_eGhostUploadTable; }
    int GetGhostUploadSpecial() const { return m_iGhostUploadSpecial; }
    // A valid downloaded ghost is held.
    bool HasGhostData() const { return m_DownloadedGhost.IsValid(); }
    QorGhostData& GetDownloadedGhost() { return m_DownloadedGhost; }
    void ClearDownloadedGhost();
    int m_eCurrentTable = 75; // QorLeaderboardTable value of the board being read or written

    // The downloaded ghost's stage time, ms; 0 without one.
    int m_iGhostTime = 0;

private:
    QorLeaderBoardHandler() = default;

    // Hands the pending batch to the service as one write and empties it.
    void SubmitScoreWrite();

    QorLeaderboardScoreBatch m_ScoreBatch;
    QorLeaderboardScoreBatch m_LastWrite;
    bool m_bPostPending = false;
    QorGhostData m_GhostToUpload;
    int m_eGhostUploadTable = 75;
    int m_iGhostUploadSpecial = 0;
    QorGhostData m_DownloadedGhost;
    // Shuts the service down and deletes it. 0x10000 without a service, else the
    // shutdown's code (the service is kept when that is non-zero).
    int ShutdownService();
};
