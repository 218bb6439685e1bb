#pragma once
// The engine's leaderboard service base: one worker thread, "OnlineServicesThread", runs the
// leaderboard requests one at a time so the main thread never blocks.
//
// Waiting requests: writes (scores, ghost uploads) wait in order and are never dropped; at
// most one read waits, a newer read replacing it (the replaced one ends as cancelled). A
// waiting write runs before a waiting read. Every request gets an id when it is pushed and
// keeps its own state (GetRequestState); the service also publishes the last read's and the
// last write's status and error (the Lua table and the debug readout show them), and the rows
// of the last successful read.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Thread.h"
#include "platform/math/Color.h"

namespace Brenmor::Game {

class GameContext;
class LeaderBoardBase;

enum LeaderBoardTaskKind : int32_t {
    E_TASK_WRITE = 0,
    E_TASK_READ = 1,
    E_TASK_WRITE_GAME_DATA = 2,
    E_TASK_READ_GAME_DATA = 3,
};

enum LeaderBoardStatus : int32_t {
    LB_STATUS_NONE = 0,
    LB_STATUS_IN_PROGRESS = 1,
    LB_STATUS_OK = 2,
    LB_STATUS_ERROR = 3,
};

enum LeaderBoardError : int32_t {
    LB_ERROR_NONE = 0,
    LB_ERROR_USER_NOT_CONNECTED = 1,
    LB_ERROR_USER_NO_ONLINE_PRIVILEGE = 2,
    LB_ERROR_CONNECTION_ERROR = 3,
    LB_ERROR_DATA_ERROR = 4,
    LB_ERROR_ATTACHMENT_NOT_FOUND = 5,
    LB_ERROR_SERVER_MAINTENANCE = 6,
    LB_ERROR_PARENTAL = 7,
    LB_ERROR_OTHER = 8,
    LB_ERROR_PENDING = 9,
};

// Read modes of a read task.
enum LeaderBoardReadMode : int32_t {
    LB_READ_GLOBAL = 0,
    LB_READ_AROUND_USER = 1,
    LB_READ_FRIENDS = 2,
};

// One column value of a leaderboard row: a type and the value, held by value.
// Types: 0 empty, 1 signed 32-bit, 2 signed 64-bit, 3 float, 4 double, 5 wide string.
class LeaderBoardColumn {
public:
    enum Type : int32_t { kEmpty = 0, kInt32 = 1, kInt64 = 2, kFloat = 3, kDouble = 4, kString = 5 };

    static LeaderBoardColumn Int32(int32_t iValue);
    static LeaderBoardColumn Int64(int64_t iValue);
    static LeaderBoardColumn Float(float fValue);
    static LeaderBoardColumn Double(double dValue);
    static LeaderBoardColumn String(const std::u16string& sValue);

    Type GetType() const { return m_eType; }
    // The value as a 64-bit integer for types 1 and 2, else 0.
    int64_t GetInt64() const;
    // The value for types 3 and 4 (and the integers converted), else 0.
    double GetDouble() const;
    // The string of type 5, else empty.
    const std::u16string& GetString() const;

private:
    Type m_eType = kEmpty;
    int64_t m_iValue = 0;
    double m_dValue = 0.;
    std::u16string m_sValue;
};

// One row of a read result.
struct LeaderBoardRow {
    uint64_t uUserId = 0;        // platform id of the player
    std::string sName;           // display name, UTF-8
    int32_t iRank = 0;           // global rank (position in the list for friends reads)
    bool bLocal = false;         // the row belongs to the signed-in user
    std::vector<LeaderBoardColumn> aColumns; // the game uses exactly one integer column
};

// A read's published result.
struct LeaderBoardResults {
    std::vector<LeaderBoardRow> aRows;
    int32_t iFirstRank = 0;
    int32_t iLastRank = 0;
    int32_t iTotal = 0;
};

// Logs a read's rows ("Player %d", "\tRank %d", ...), as done before they are published.
void LogLeaderBoardResults(const LeaderBoardResults& results);

// What a score write carries; kept by the service for the ghost upload that may follow.
// The ghost bytes are the request's own (shared, never changed once made): the caller may
// free or rebuild its buffer at once.
struct LeaderBoardWriteRequest {
    struct BoardEntry {
        int32_t iBoardId = 0;
        std::vector<LeaderBoardColumn> aColumns;
    };
    int32_t iProfileId = 0;
    std::vector<BoardEntry> aEntries;
    int32_t iGhostBoardId = 0;
    std::shared_ptr<const std::vector<uint8_t>> pGhost; // null or empty: no ghost
};

// The state of one pushed request, by its id.
struct LeaderBoardRequestState {
    int32_t iStatus = LB_STATUS_NONE; // NONE while it waits, then IN_PROGRESS, OK or ERROR
    int32_t iError = LB_ERROR_NONE;
    // Score writes: the scores reached their boards (the ghost upload that follows may still
    // fail; the write ends OK only when both did).
    bool bScoresWritten = false;
    // Score writes: the new global rank of the write's last board entry, -1 unknown.
    int32_t iNewRank = -1;
};

// One request run by the worker. Reads (kinds 1 and 3) report into the read status and
// error, writes (kinds 0 and 2) into the write pair; every task also into its own state.
class LeaderBoardTask {
public:
    explicit LeaderBoardTask(LeaderBoardTaskKind eKind) : m_eKind(eKind) {}
    virtual ~LeaderBoardTask() = default;
    // Runs on the worker thread.
    virtual void Exec(LeaderBoardBase* pService) { (void)pService; }
    // Runs on the main thread, under the state lock, while the task is current.
    virtual void Cancel() {}

    bool IsRead() const { return m_eKind == E_TASK_READ || m_eKind == E_TASK_READ_GAME_DATA; }

    int32_t m_iStatus = LB_STATUS_NONE;
    int32_t m_iError = LB_ERROR_NONE;
    LeaderBoardTaskKind m_eKind;
    int32_t m_iProfileId = 0;
    uint32_t m_uRequestId = 0; // given by PushTask
    // Score writes: filled by the task for its request state.
    bool m_bScoresWritten = false;
    int32_t m_iNewRank = -1;
};

class LeaderBoardBase {
public:
    // Finished request states kept for their callers; the oldest are forgotten beyond this.
    static constexpr size_t kKeptRequestStates = 64;

    LeaderBoardBase();
    virtual ~LeaderBoardBase();
    LeaderBoardBase(const LeaderBoardBase&) = delete;
    LeaderBoardBase& operator=(const LeaderBoardBase&) = delete;

    // Creates the locks, starts the worker and keeps the board count. 0, or 0x10000 when
    // already started.
    virtual int Init(int32_t iBoardCount);
    // Stops the worker: cancels the current task, drops the waiting ones, joins the thread.
    // 0, or 0x10000 when the service was not started.
    virtual int Destroy();
    // Once per frame on the main thread: runs a cancel request on the current task.
    virtual int Update(GameContext* pContext);
    // The platform's profile card of a user; false (no backend support in the base).
    virtual bool ShowProfileCard(uint64_t uUserId);

    // ---- Requests (main thread). Each returns the request's id (never 0), 0 when the service
    // is not started. ----
    // Global read of ranks iFirst..iLast.
    virtual uint32_t RetrieveRange(int32_t iBoard, int32_t iFirst, int32_t iLast);
    // Global read of a count from the top (from the end when the flag is set).
    virtual uint32_t RetrieveCount(int32_t iBoard, int32_t iCount, bool bFromEnd);
    // iCount entries around the user.
    virtual uint32_t RetrieveAroundUser(int32_t iBoard, int32_t iCount);
    // Friends read of positions iFirst..iLast.
    virtual uint32_t RetrieveFriendsRange(int32_t iBoard, int32_t iFirst, int32_t iLast);
    virtual uint32_t RetrieveFriendsCount(int32_t iBoard, int32_t iCount, bool bFromEnd);
    // A score write of one board entry, no ghost.
    virtual uint32_t WriteScore(int32_t iBoard, int32_t iProfileId, const std::vector<LeaderBoardColumn>& aColumns);
    // A score write; a ghost upload follows it when the write's rank qualifies (backend).
    virtual uint32_t Write(const LeaderBoardWriteRequest& request);
    // The attached ghost of a user's entry on a board, downloaded into the request's own
    // buffer (TakeDownloadedGameData once it ended OK); at most uMaxBytes, bigger ones fail
    // with LB_ERROR_DATA_ERROR.
    virtual uint32_t RetrieveGameData(int32_t iBoard, uint64_t uUserId, size_t uMaxBytes);
    // Sends the ghost of the last score write again (its scores are not written again).
    // The new request's id; 0 when there is no last write with a ghost.
    virtual uint32_t ResendGameData();
    virtual std::u16string GetLocalizedError(int32_t iError);
    // Hands a task to the worker (see the header comment for which waiting task it replaces);
    // returns the id it gives the task.
    virtual uint32_t PushTask(LeaderBoardTask* pTask);

    // A task runs on the worker or waits for it (false before Init).
    bool IsBusy();
    // Kind of the current task, -1 for none; kind of the first waiting task, -1 for none.
    int32_t GetCurrentTaskKind();
    int32_t GetPendingTaskKind();

    // ---- Published state, read on the main thread under the state lock ----
    LeaderBoardRequestState GetRequestState(uint32_t uRequestId);
    int32_t GetReadStatus();
    int32_t GetReadError();
    int32_t GetWriteStatus();
    int32_t GetWriteError();
    // A copy of the last successful read's rows and ranks.
    LeaderBoardResults GetResults();
    // The new global rank of the last score upload, -1 unknown.
    int32_t GetLastUploadedRank();
    // A ghost upload follows the score write that just ended (the backend's update pushes it).
    bool IsGameDataUploadRequested();
    // The downloaded ghost of a game-data read that ended OK (moved out; empty otherwise).
    std::vector<uint8_t> TakeDownloadedGameData(uint32_t uRequestId);
    int32_t GetBoardCount() const { return m_iBoardCount; }
    // Asks a read to stop at the next update: the request of that id, running or waiting
    // (another read running then goes on), or with 0 whichever task runs, else the waiting read.
    void RequestCancel(uint32_t uRequestId = 0);
    bool IsCancelRequested();
    // A game-data upload follows a score write only when the new rank is at most this.
    void SetGhostRankLimit(int32_t iLimit);
    int32_t GetGhostRankLimit();
    bool IsStarted() const { return m_worker.IsStarted(); }
    bool m_bShowDebugInfo = false;

protected:
    // ---- For tasks (worker thread), under the state lock inside ----
    void PublishResults(LeaderBoardResults results);
    void SetLastUploadedRank(int32_t iRank);
    // Set by the running score write when its ghost must follow: its request then stays in
    // progress after it ends, until the ghost upload queued under its id (QueueTask) ends.
    void SetGameDataUploadRequested(bool bRequested);
    void SetDownloadedGameData(uint32_t uRequestId, std::vector<uint8_t> bytes);
    // Read status and error set at once (a failed board lookup reports through them).
    void SetReadState(int32_t iStatus, int32_t iError);
    Core::Mutex& GetStateLock() { return m_stateLock; }

    // Queues a task under an id: uKeepId != 0 continues that request (a score write's ghost
    // upload), 0 gives a new one. Returns the id, 0 (task deleted) when not started.
    uint32_t QueueTask(LeaderBoardTask* pTask, uint32_t uKeepId);
    // Backend task factories; the base ones end with LB_ERROR_USER_NOT_CONNECTED (no
    // platform to talk to), never with a success they did not have.
    virtual LeaderBoardTask* MakeReadTask(int32_t iBoard, int32_t iMode, int32_t iStart, int32_t iCount);
    virtual LeaderBoardTask* MakeWriteTask(const LeaderBoardWriteRequest& request);
    virtual LeaderBoardTask* MakeSendGameDataTask(const LeaderBoardWriteRequest& request);
    virtual LeaderBoardTask* MakeReadGameDataTask(int32_t iBoard, uint64_t uUserId, size_t uMaxBytes);
    // The local user's profile id the requests carry.
    virtual int32_t GetLocalProfileId();

    // The debug readout's lines (Update prints them when m_bShowDebugInfo is on).
    struct DebugLine {
        std::string sText;
        Math::Color color;
    };
    std::vector<DebugLine> BuildDebugLines();
    // Prints readout lines through the engine's debug text, one under the other from fY.
    static void PrintDebugLines(const std::vector<DebugLine>& aLines, float fY);

    // A finished (or never run) request's state, kept for its caller.
    void EndRequest(uint32_t uRequestId, int32_t iStatus, int32_t iError);
    // Set by Destroy before anything else: a task's waits end at once.
    bool IsShuttingDown() const { return m_bShuttingDown.load(); }

private:
    void ThreadFunc();
    // Under the state lock: a finished task's state by its id, the oldest forgotten beyond
    // kKeptRequestStates.
    void FinishRequestLocked(uint32_t uRequestId, const LeaderBoardRequestState& state);
    // Ends a task that will never run (dropped or displaced) as ERROR / OTHER.
    void EndUnrun(std::unique_ptr<LeaderBoardTask> pTask);
    int32_t ReadLocked(const int32_t& iField);

    std::atomic<bool> m_bShuttingDown{false};
    Core::Thread m_worker;
    Core::Mutex m_queueLock;                   // the waiting tasks and the quit flag
    Core::Condition m_queueCondition{m_queueLock};
    bool m_bQuit = false;
    std::deque<std::unique_ptr<LeaderBoardTask>> m_aWaitingWrites; // run in order, never dropped
    std::unique_ptr<LeaderBoardTask> m_pWaitingRead;                // a newer read replaces it

    Core::Mutex m_stateLock;                   // everything below
    LeaderBoardTask* m_pCurrentTask = nullptr; // owned by the worker while it runs
    bool m_bCancelRequest = false;
    uint32_t m_uCancelRequestId = 0;           // the request the cancel is for, 0 for any
    uint32_t m_uStopAtStartId = 0;             // a read asked to stop as the worker took it
    int32_t m_iBoardCount = 200;
    LeaderBoardResults m_results;
    int32_t m_iReadStatus = LB_STATUS_NONE;
    int32_t m_iReadError = LB_ERROR_NONE;
    int32_t m_iWriteStatus = LB_STATUS_NONE;
    int32_t m_iWriteError = LB_ERROR_NONE;
    int32_t m_iGhostRankLimit = 0;
    int32_t m_iLastUploadedRank = -1;
    bool m_bGameDataUploadRequested = false;
    std::vector<uint32_t> m_aKeptOpenIds;      // score writes whose ghost upload follows
    uint32_t m_uNextRequestId = 1;
    std::map<uint32_t, LeaderBoardRequestState> m_requestStates;
    std::deque<uint32_t> m_aFinishedIds;       // oldest first
    std::map<uint32_t, std::vector<uint8_t>> m_downloadedGameData;
};

} // namespace Brenmor::Game
