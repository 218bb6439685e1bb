#pragma once
// The engine's leaderboard service base: one worker thread, "OnlineServicesThread", runs the
// leaderboard requests one at a time so the main thread never blocks. At most one request
// waits; a newer one replaces it. Statuses and errors are published under the state lock
// for the main thread to read.
#include <cstdint>
#include <memory>

#include "platform/core/Thread.h"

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

// One request run by the worker. Reads (kinds 1 and 3) report into the read status and
// error, writes (kinds 0 and 2) into the write pair.
class LeaderBoardTask {
public:
    explicit LeaderBoardTask(LeaderBoardTaskKind eKind) : m_eKind(eKind) {}
    virtual ~LeaderBoardTask() = default;
    // Runs on the worker thread.
    virtual void Exec(LeaderBoardBase* pService) {}
    // Runs on the main thread, under the state lock, while the task is current.
    virtual void Cancel() {}

    bool IsRead() const { return m_eKind == E_TASK_READ || m_eKind == E_TASK_READ_GAME_DATA; }

    int32_t m_iStatus = LB_STATUS_NONE;
    int32_t m_iError = LB_ERROR_NONE;
    LeaderBoardTaskKind m_eKind;
    int32_t m_iProfileId = 0;
};

class LeaderBoardBase {
public:
    LeaderBoardBase();
    virtual ~LeaderBoardBase();
    LeaderBoardBase(const LeaderBoardBase&) = delete;
    LeaderBoardBase& operator=(const LeaderBoardBase&) = delete;

    // Creates the locks, starts the worker and keeps the board count. 0, or 0x10000 when
    // already started.
    virtual int Init(int32_t iBoardCount);
    // Stops the worker: cancels the current task, drops the pending one, joins the thread.
    // 0, or 0x10000 when the service was not started.
    virtual int Destroy();
    // Once per frame on the main thread: runs a cancel request on the current task.
    virtual int Update(GameContext* pContext);
    // Hands a task to the worker; a task still waiting is deleted unexecuted.
    virtual void PushTask(LeaderBoardTask* pTask);
    // A task runs on the worker or waits for it (false before Init).
    bool IsBusy();

    // Published state, read on the main thread.
    int32_t GetReadStatus();
    int32_t GetReadError();
    int32_t GetWriteStatus();
    int32_t GetWriteError();
    int32_t GetBoardCount() const { return m_iBoardCount; }
    // Asks the current task to stop at the next update.
    void RequestCancel();
    // A game-data upload follows a score write only when the new rank is at most this.
    void SetGhostRankLimit(int32_t iLimit);
    int32_t GetGhostRankLimit();
    bool IsStarted() const { return m_worker.IsStarted(); }

private:
    // A state field read under the state lock (the worker writes them).
    int32_t ReadLocked(const int32_t& iField);

    void ThreadFunc();

    Core::Thread m_worker;
    Core::Mutex m_queueLock;                   // the pending slot and the quit flag
    Core::Condition m_queueCondition{m_queueLock};
    bool m_bQuit = false;
    LeaderBoardTask* m_pCurrentTask = nullptr; // owned by the worker while it runs
    std::unique_ptr<LeaderBoardTask> m_pPendingTask;
    bool m_bCancelRequest = false;
    Core::Mutex m_stateLock;                   // everything below, the current task, the cancel request
    int32_t m_iBoardCount = 200;
    int32_t m_iReadStatus = LB_STATUS_NONE;
    int32_t m_iReadError = LB_ERROR_NONE;
    int32_t m_iWriteStatus = LB_STATUS_NONE;
    int32_t m_iWriteError = LB_ERROR_NONE;
    int32_t m_iGhostRankLimit = 0;
};

} // namespace Brenmor::Game
