#pragma once
// The game's leaderboard handler: posts a finished race's scores and ghost through the engine's
// leaderboard service, reads boards page by page for the ranking panel and the menus, downloads
// a row's ghost and reads the weekly challenge's best and personal scores. One instance,
// created with the game managers and run once per frame on the main thread. The flow is
// described in docs/leaderboard-handler.md.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderboardPageData.h"
#include "game/leaderboard/QorLeaderboardScore.h"
#include "runtime/online/LeaderBoardBase.h"

class QorLeaderBoardHandler {
public:
    static QorLeaderBoardHandler* s_pInstance;
    static constexpr int32_t kBoardCount = 150;
    // Board names by board id: for each rally, "RALLY_<code>_SS1" to "_SS6" then
    // "RALLY_<code>_OVERALL" (ids 0-90); then "WEEKLY_CHALLENGE_01" to "_59" (ids 91-149).
    static const char* const* s_BoardNames;
    static constexpr int kRallyTotalBoard = 6;   // type of a rally's overall board
    static constexpr int32_t kNoGhostType = 7;   // ghost table type when no ghost is prepared
    static constexpr float kRetrieveTimeout = 55.f; // s of unmodified frame time
    static constexpr int32_t kGhostRankLimit = 10;
    static constexpr int32_t kGhostTimeTolerance = 10000; // ms between a ghost and its entry
    // Rows asked of the service per read, and rows around the player.
    static constexpr int32_t kRetrieveWindow = 10;
    static constexpr int32_t kAroundPlayerCount = 10;
    // Weekly uploads ranked 1 to this during a DLC event are congratulated.
    static constexpr int32_t kCongratulationRankLimit = 20;
    // Prompt layer of the handler's waiting, upload and retry prompts.
    static constexpr int kPromptLayer = 1;

    enum RetrieveMode : int32_t { kModeFriends = 0, kModeAroundPlayer = 1, kModeGlobal = 2, kModeGlobalPage = 3 };
    enum RetrieveState : int32_t { kStateIdle = 0, kStateRetrieving = 1, kStateFailed = 2, kStateReady = 3 };

    // ---- Lifecycle ----
    static int Create();  // 0x10000 when it exists, else Init's result
    static int Destroy(); // 0x10000 without an instance, else the service shutdown's code
    // Starts the leaderboard service with the board names. 0 or the service's code.
    int Init();
    void ManageLeaderBoard(); // once per frame

    // ---- Scores and ghosts (race flow) ----
    // Board id of a (table, type): table x 7 + type for a rally (0-90), table + 77 for any
    // other table (the weekly challenges are 91-149).
    static int32_t GetBoardId(int32_t eTable, int32_t iTableType);
    // Ghost table eTableUndef, type 7, buffer freed.
    void ClearGhostToUpload();
    // Names the board the next ghost goes to and returns its emptied buffer (the race flow
    // builds the ghost into it).
    QorGhostData& PrepareGhostToUpload(int32_t eTable, int32_t iTableType);
    QorGhostData& GetGhostToUpload() { return m_GhostToUpload; }
    int32_t GetGhostTable() const { return m_eGhostTable; }
    int32_t GetGhostTableType() const { return m_iGhostTableType; }
    // A score of 0 is ignored (0); otherwise QorLeaderboardScoreBatch::AddScore's result.
    int AddScoreToBatch(int iScore, int eTable, int iTableType, int iCarModel, bool bTimeAttack);
    // Hands the batch (and the prepared ghost, as the request's own copy) to the service at
    // once; an invalid batch is dropped. Nothing is posted for a player the profile says is
    // offline (logged; the batch stays). 0, or 0x10000 when nothing was posted.
    int PostScoreBatch();
    // The service is busy with a score or ghost upload (running or waiting).
    bool IsUploadInProgress();
    // A posted write has not reported yet.
    bool IsAwaitingUpload() const { return m_bAwaitingUpload; }
    const QorLeaderboardScoreBatch& GetScoreBatch() const { return m_ScoreBatch; }
    void ClearScoreBatch();
    // The scores of the last posted batch, as they were added.
    const QorLeaderboardScoreBatch& GetLastWrite() const { return m_LastWrite; }
    // The last posted write, kept for a retry; its ghost bytes are its own.
    const Brenmor::Game::LeaderBoardWriteRequest& GetSavedWrite() const { return m_SavedWrite; }
    // Id of the upload request being followed (the write, or the ghost resent after it).
    uint32_t GetUploadRequestId() const { return m_uUploadRequestId; }
    bool IsRetryPromptShowing() const { return m_bRetryPromptShowing; }
    bool IsCongratulationShowing() const { return m_bCongratulationShowing; }
    bool IsWeeklyUpload() const { return m_bWeeklyUpload; }
    bool IsEventUpload() const { return m_bEventUpload; }
    bool IsDeferredEntry() const { return m_bDeferredEntry; }
    // The rank the last finished upload reached (-1 unknown).
    int32_t GetLastUploadRank() const { return m_iLastUploadRank; }

    // ---- Downloaded ghost ----
    void ClearDownloadedGhost();
    bool HasGhostData() const { return m_DownloadedGhost.IsValid(); }
    QorGhostData& GetDownloadedGhost() { return m_DownloadedGhost; }
    // A downloaded ghost is fit to race against: a known format, a car index inside
    // 0..uCarCount-1, usable legacy sample counts, and for a time entry a ghost time within
    // 10000 ms (both bounds included) of the entry's score.
    static bool ValidateGhost(const QorGhostData& ghost, int64_t iEntryScore, bool bEntryIsTime, uint32_t uCarCount);
    // The same for the downloaded ghost against the row it was asked for, with the race
    // manager's car count.
    bool ValidateDownloadedGhost() const;
    // The row whose ghost was asked for, as the menu showed it.
    int32_t m_iDownloadedGhostScore = 0;
    std::u16string m_sDownloadedGhostPlayerName;
    uint64_t m_uDownloadedGhostPlayerId = 0;
    // The time the results set against the player's: the ghost's row, or in a hot seat the
    // stage total of the turn whose run became the ghost, ms (0: no ghost ran).
    int m_iGhostTime = 0;
    // The prompt that tells the player a downloaded ghost was refused (it cannot be raced or
    // watched on its stage).
    static constexpr const char* kGhostRefusedBox = "GhostRefused";
    // The screens a downloaded ghost is watched from. A watch the stage refuses sends the
    // player back to the screen it was started from, and that screen tells him why.
    enum class WatchOrigin : int32_t { None = 0, Leaderboards = 1, WeeklyEvent = 2 };
    // Set by the screen that starts a watch of the downloaded ghost, before its stage loads.
    void SetGhostWatchOrigin(WatchOrigin eOrigin) { m_eWatchOrigin = eOrigin; }
    WatchOrigin GetGhostWatchOrigin() const { return m_eWatchOrigin; }
    // A ghost the race refused to show: the note names the screen the watch came from, which
    // the front end opens again and which tells the player once he is back on it (a note kept
    // across the level change, not cleared with the ghost). A watch of unknown origin counts
    // as one from the leaderboards.
    void NoteRefusedGhost()
    {
        m_eRefusedGhostOrigin = m_eWatchOrigin == WatchOrigin::None ? WatchOrigin::Leaderboards : m_eWatchOrigin;
        m_eWatchOrigin = WatchOrigin::None;
    }
    bool HasRefusedGhostNote() const { return m_eRefusedGhostOrigin != WatchOrigin::None; }
    WatchOrigin GetRefusedGhostOrigin() const { return m_eRefusedGhostOrigin; }
    void ClearRefusedGhostNote() { m_eRefusedGhostOrigin = WatchOrigin::None; }
    // The one way a screen tells the player of a refused watch: called each frame by a screen
    // a watch starts from, once its own view is ready (its board read, nothing asked of the
    // service). When the note names that screen and no other prompt stands, pops
    // kGhostRefusedBox, logs it and clears the note; true then.
    bool TellRefusedGhost(WatchOrigin eScreen);

    // ---- Viewing (menus and panels) ----
    void TryEnterLeaderBoard(int32_t eTable, int32_t iTableType);
    void EnterLeaderBoard(int32_t eTable, int32_t iTableType);
    void ExitLeaderBoard();
    void ExitLeaderBoardWithSound();
    // For a view that stays on its board after the handler left it (a read failed or was
    // stopped: the weekly menu's board, the weekly results): the table is entered again, so
    // that the next filter or board the player picks is read. False when still entered.
    bool ReenterLeftTable();
    void SetRetrieveMode(int32_t iMode);
    void SetTable(int32_t eTable, int32_t iTableType);
    void SelectRank(int32_t iRank);
    void FillPageData(QorLeaderboardPageData& page);
    int32_t GetSelectedRank() const;
    void FormatEntryScore(int32_t iRow, bool bIsTime, std::u16string& sOut) const;
    void ShowSelectedPlayerProfile();
    void DownloadSelectedGhost();
    // Reads the weekly board's best score and the player's own (texts below once both flags clear).
    void GetPlayerAndTopWeeklyScore(bool bScoresAreTimes, int32_t eWeeklyTable);
    bool IsWeeklyScoreRequestPending() const { return m_bTopScoreRequested || m_bPlayerScoreRequested; }
    bool IsTopScoreRequested() const { return m_bTopScoreRequested; }
    bool IsPlayerScoreRequested() const { return m_bPlayerScoreRequested; }
    const std::u16string& GetTopScoreText() const { return m_sTopScoreText; }
    const std::u16string& GetPlayerScoreText() const { return m_sPlayerScoreText; }
    // Asks the service to cancel its current read (under its lock); a running write is never
    // cancelled.
    void CancelCurrentRead();
    // Forgets the weekly best and personal score requests (a race is about to load: no screen
    // is left to show them).
    void ClearWeeklyScoreRequests()
    {
        m_bTopScoreRequested = false;
        m_bPlayerScoreRequested = false;
    }

    // ---- Prompt callbacks ----
    void OnRetryUpload();
    void OnCongratulationClosed();
    void OnNoGhostDataClosed();

    // ---- State ----
    bool IsEntered() const { return m_bEntered; }
    int32_t GetRetrieveState() const { return m_iRetrieveState; }
    int32_t GetErrorCode() const { return m_iErrorCode; }
    int32_t GetRetrieveMode() const { return m_iRetrieveMode; }
    int32_t GetTable() const { return m_eTable; }
    int32_t GetTableType() const { return m_iTableType; }
    bool IsRetrieveNeeded() const { return m_bRetrieveNeeded; }
    bool IsGhostDownloadRunning() const { return m_bGhostDownloadRunning; }
    bool IsErrorPromptShowing() const { return m_bErrorPromptShowing; }
    int32_t GetPageFirstRank() const { return m_iPageFirstRank; }
    int32_t GetRequestedStartRank() const { return m_iRequestedStartRank; }
    int32_t GetPageSize() const { return m_iPageSize; }
    float GetRetrieveTimer() const { return m_fRetrieveTimer; }
    // Id of the read (rows or ghost) being followed, 0 for none.
    uint32_t GetReadRequestId() const { return m_uReadRequestId; }
    // The last read's rows as the handler holds them.
    const Brenmor::Game::LeaderBoardResults& GetResults() const { return m_Results; }

private:
    QorLeaderBoardHandler() = default;

    // Shuts the service down and deletes it. 0x10000 without a service, else the
    // shutdown's code (the service is kept when that is non-zero).
    int ShutdownService();
    // Hands the saved write to the service and follows it.
    void SubmitScoreWrite();
    void StartRetrieve();
    void ShowRetrieveError();
    void LocatePlayerRow();
    // Per-frame steps.
    void ManageUploadResult();
    void ManageRetrieve();
    void OnWeeklyReadDone();
    // The no-time text of a kind of score: the time formatter given -1, or "-".
    static std::u16string NoTimeText(bool bIsTime);
    static std::u16string FormatScore(int64_t iScore, bool bIsTime);
    // Row index of a rank in the held results, -1 when it is not held.
    int32_t RowOfRank(int32_t iRank) const;

    int32_t m_eGhostTable = 75; // QorLeaderboardTable::eTableUndef
    int32_t m_iGhostTableType = kNoGhostType;
    QorGhostData m_GhostToUpload;
    QorGhostData m_DownloadedGhost;
    int64_t m_iDownloadedEntryScore = 0;
    bool m_bDownloadedEntryIsTime = false;
    int32_t m_eTable = 0; // QorLeaderboardTable::eTableMonteCarlo
    int32_t m_iTableType = 0;
    int32_t m_iRetrieveMode = kModeGlobal;
    int32_t m_iRetrieveWindow = kRetrieveWindow;
    int32_t m_iPageSize = QorLeaderboardPageData::kRowCount;
    int32_t m_iRequestedStartRank = 1;
    int32_t m_iPageFirstRank = 1;
    int32_t m_iSelectedRank = 1;
    float m_fRetrieveTimer = 0.f;
    bool m_bEntered = false;
    WatchOrigin m_eWatchOrigin = WatchOrigin::None;        // where the watch being started comes from
    WatchOrigin m_eRefusedGhostOrigin = WatchOrigin::None; // a refused watch waits to be told of there
    bool m_bRetrieveNeeded = false;
    bool m_bErrorPromptShowing = false;
    bool m_bUploadPromptShowing = false;
    Brenmor::Game::LeaderBoardResults m_Results;
    int32_t m_iRetrieveState = kStateIdle;
    int32_t m_iErrorCode = 0;
    QorLeaderboardScoreBatch m_ScoreBatch;
    QorLeaderboardScoreBatch m_LastWrite;
    bool m_bRetryPromptShowing = false;
    bool m_bAwaitingUpload = false;
    bool m_bWeeklyUpload = false;
    bool m_bEventUpload = false;
    bool m_bCongratulationShowing = false;
    bool m_bScoreWriteSucceeded = false;
    bool m_bDeferredEntry = false;
    int32_t m_eDeferredTable = 0;
    int32_t m_iDeferredTableType = 0;
    bool m_bWeeklyScoresAreTimes = false;
    bool m_bTopScoreRequested = false;
    bool m_bPlayerScoreRequested = false;
    std::u16string m_sTopScoreText;
    std::u16string m_sPlayerScoreText;
    bool m_bGhostDownloadRunning = false;
    Brenmor::Game::LeaderBoardWriteRequest m_SavedWrite;
    uint32_t m_uUploadRequestId = 0; // the write or its resent ghost; 0 for none
    uint32_t m_uReadRequestId = 0;   // the read or ghost download being followed; 0 for none
    uint32_t m_uStoppedReadId = 0;   // the followed read asked to stop (CancelCurrentRead); 0 for none
    int32_t m_iLastToldReadError = 0; // the error the last failed read was told with; none after a success
    int32_t m_iLastUploadRank = -1;
};
