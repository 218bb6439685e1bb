/*
 * Runs leaderboard requests one at a time on a worker thread, so the calling thread never waits
 * for an answer. Each Retrieve or Write call builds a task and queues it under a request id; the
 * worker runs it and files its outcome under that id. m_queueLock guards the waiting tasks and the
 * quit flag, m_stateLock the running task, the request states and the cancel fields, and the two
 * are taken in turn, not nested. Init has to succeed before requests are accepted, and Destroy
 * ends whatever is still waiting. The tasks made here simply end as not connected.
 */
#include "runtime/online/LeaderBoardBase.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/profile/ProfileBase.h"

namespace Brenmor::Game {

namespace {

// The base's tasks: without a backend there is no platform to talk to, so every request
// ends as not connected rather than with a success it did not have.
class UnconnectedTask : public LeaderBoardTask {
public:
    // The kind still matters for a task that does nothing: it decides whether the task waits as a
    // read or a write and which status fields the worker updates.
    explicit UnconnectedTask(LeaderBoardTaskKind eKind) : LeaderBoardTask(eKind) {}
    void Exec(LeaderBoardBase*) override
    {
        m_iStatus = LB_STATUS_ERROR;
        m_iError = LB_ERROR_USER_NOT_CONNECTED;
    }
};

} // namespace

LeaderBoardBase::LeaderBoardBase() = default;

LeaderBoardBase::~LeaderBoardBase()
{
    // The derived part of the object is already gone in this destructor, so the call names this
    // class's own Destroy.
    if (m_worker.IsStarted())
        LeaderBoardBase::Destroy(); // never leave a worker running on a deleted service
}

int LeaderBoardBase::Init(int32_t iBoardCount)
{
    if (m_worker.IsStarted())
        return 0x10000;
    m_stateLock.Create();
    m_queueLock.Create();
    m_bShuttingDown.store(false);
    {
        Core::ScopedLock lock(m_queueLock);
        // Has to be false before the worker starts, or ThreadFunc's loop would end at once; after
        // an earlier Destroy it is still true.
        m_bQuit = false;
    }
    const int iResult =
        m_worker.Start(GetBrenmorThreadConfig("OnlineServicesThread"), [this]() { ThreadFunc(); });
    if (iResult != 0)
        return iResult;
    Core::Thread::Sleep(0);
    m_iBoardCount = iBoardCount;
    return 0;
}

// Stops the worker in a fixed order: close the queue, wake the worker, cancel the running task,
// join, and only then end the requests that never ran. The locks go last because ending a request
// takes m_stateLock.
int LeaderBoardBase::Destroy()
{
    if (!m_worker.IsStarted())
        return 0x10000;
    m_bShuttingDown.store(true);
    std::deque<std::unique_ptr<LeaderBoardTask>> aDropped;
    {
        // Setting the flag and emptying the queue under one lock leaves no gap: the worker finds
        // nothing more to take, and a task queued later is ended by QueueTask instead of waiting
        // forever.
        Core::ScopedLock lock(m_queueLock);
        m_bQuit = true;
        aDropped = std::move(m_aWaitingWrites);
        // A moved-from deque has no guaranteed content, so it is emptied explicitly.
        m_aWaitingWrites.clear();
        if (m_pWaitingRead)
            aDropped.push_back(std::move(m_pWaitingRead));
    }
    m_queueCondition.Broadcast();
    {
        // The worker clears m_pCurrentTask under this lock before deleting the task, so the
        // pointer stays valid for the Cancel call.
        Core::ScopedLock lock(m_stateLock);
        if (m_pCurrentTask)
            m_pCurrentTask->Cancel();
    }
    m_worker.Join();
    // EndUnrun also removes the id from m_aKeptOpenIds, so a dropped ghost upload is not ended a
    // second time by the loop below.
    for (std::unique_ptr<LeaderBoardTask>& pTask : aDropped)
        EndUnrun(std::move(pTask)); // never runs now
    {
        // A score write whose ghost upload was never queued ends here too.
        Core::ScopedLock lock(m_stateLock);
        for (uint32_t uId : m_aKeptOpenIds) {
            // Starting from the stored state keeps bScoresWritten and iNewRank, so the caller can
            // still see that the scores themselves went through.
            LeaderBoardRequestState state = m_requestStates[uId];
            state.iStatus = LB_STATUS_ERROR;
            state.iError = LB_ERROR_OTHER;
            FinishRequestLocked(uId, state);
        }
        m_aKeptOpenIds.clear();
    }
    m_stateLock.Destroy();
    return m_queueLock.Destroy();
}

// Delivers a pending cancel to wherever its task now is: running, waiting, or just taken by the
// worker. For example, a stop of read 7 while task 6 runs leaves 6 alone and ends 7 in the queue;
// if the worker has just taken 7, it is cancelled there or marked to stop as it starts.
int LeaderBoardBase::Update(GameContext* pContext)
{
    (void)pContext;
    bool bCancelWaiting = false;
    uint32_t uCancelId = 0; // the request asked to stop, 0 for whichever runs
    {
        Core::ScopedLock lock(m_stateLock);
        if (m_bCancelRequest) {
            uCancelId = m_uCancelRequestId;
            if (m_pCurrentTask && (uCancelId == 0 || m_pCurrentTask->m_uRequestId == uCancelId))
                m_pCurrentTask->Cancel();
            else
                bCancelWaiting = true; // the read asked for has not reached the worker yet
            // Cleared as soon as it is read, so one cancel request acts once and cannot hit a
            // later task.
            m_bCancelRequest = false;
            m_uCancelRequestId = 0;
        }
    }
    if (bCancelWaiting) {
        std::unique_ptr<LeaderBoardTask> pWaiting;
        {
            Core::ScopedLock lock(m_queueLock);
            // Only the read slot is searched; waiting writes are left to run.
            if (m_pWaitingRead && (uCancelId == 0 || m_pWaitingRead->m_uRequestId == uCancelId))
                pWaiting = std::move(m_pWaitingRead);
        }
        if (pWaiting) {
            EndUnrun(std::move(pWaiting)); // ends as a cancelled read does
        } else {
            // the worker took it in the meantime: cancel it there (an older read still running
            // is not the one asked for)
            Core::ScopedLock lock(m_stateLock);
            // The IsRead test protects a write that the worker may have started since the first
            // check, which matters when the id is 0 and would match anything.
            if (m_pCurrentTask && m_pCurrentTask->IsRead() &&
                (uCancelId == 0 || m_pCurrentTask->m_uRequestId == uCancelId))
                m_pCurrentTask->Cancel();
            else if (uCancelId != 0)
                m_uStopAtStartId = uCancelId; // between the queue and the worker: stopped as it starts
        }
    }
    if (m_bShowDebugInfo)
        PrintDebugLines(BuildDebugLines(), 40.f);
    return 0;
}

bool LeaderBoardBase::ShowProfileCard(uint64_t uUserId)
{
    (void)uUserId;
    return false;
}

uint32_t LeaderBoardBase::RetrieveRange(int32_t iBoard, int32_t iFirst, int32_t iLast)
{
    // 64-bit: a hostile range (from Lua) must not wrap into a small positive count.
    const int64_t iCount = static_cast<int64_t>(iLast) - iFirst + 1;
    // Both ends are included, so 1 to 10 asks for 10 rows. A reversed range such as 5 to 3 gives
    // -1 and is clamped to 0; the full int32_t range gives 4294967296 and is clamped to INT32_MAX.
    return PushTask(MakeReadTask(iBoard, LB_READ_GLOBAL, iFirst,
                                 static_cast<int32_t>(std::clamp<int64_t>(iCount, 0, INT32_MAX))));
}

uint32_t LeaderBoardBase::RetrieveCount(int32_t iBoard, int32_t iCount, bool bFromEnd)
{
    // A read from the end is expressed as the largest int32_t for the first row; a read from the
    // start uses 0.
    return PushTask(MakeReadTask(iBoard, LB_READ_GLOBAL, bFromEnd ? 0x7FFFFFFF : 0, iCount));
}

uint32_t LeaderBoardBase::RetrieveAroundUser(int32_t iBoard, int32_t iCount)
{
    return PushTask(MakeReadTask(iBoard, LB_READ_AROUND_USER, 0, iCount));
}

uint32_t LeaderBoardBase::RetrieveFriendsRange(int32_t iBoard, int32_t iFirst, int32_t iLast)
{
    const int64_t iCount = static_cast<int64_t>(iLast) - iFirst + 1;
    return PushTask(MakeReadTask(iBoard, LB_READ_FRIENDS, iFirst,
                                 static_cast<int32_t>(std::clamp<int64_t>(iCount, 0, INT32_MAX))));
}

// Publishes placeholder results before queuing the real read. For boards other than 0 these are
// empty, so they replace whatever was published before.
uint32_t LeaderBoardBase::RetrieveFriendsCount(int32_t iBoard, int32_t iCount, bool bFromEnd)
{
    LeaderBoardResults results;
    if (iBoard == 0) {
        // Board 0 shows made-up rows until the real read replaces them (menu layout checks).
        const int32_t iRows = std::clamp<int32_t>(iCount, 0, 100);
        for (int32_t i = 0; i < iRows; ++i) {
            LeaderBoardRow row;
            row.sName = "Truc" + std::to_string(i);
            row.iRank = i;
            // Values fall as the rank number grows: row 0 gets -122000, row 2 gets -153372.
            row.aColumns.push_back(LeaderBoardColumn::Int64(-(15686LL * i) - 122000));
            results.aRows.push_back(std::move(row));
        }
        results.iFirstRank = 0;
        // Ranks count from 0, so with no rows the last rank is -1, below the first.
        results.iLastRank = iRows - 1;
        results.iTotal = iRows;
    }
    // Has to come before PushTask: once the read is queued the worker may finish it at any moment,
    // and the placeholder must not overwrite its rows.
    PublishResults(std::move(results));
    return PushTask(MakeReadTask(iBoard, LB_READ_FRIENDS, bFromEnd ? 0x7FFFFFFF : 0, iCount));
}

uint32_t LeaderBoardBase::WriteScore(int32_t iBoard, int32_t iProfileId, const std::vector<LeaderBoardColumn>& aColumns)
{
    LeaderBoardWriteRequest request;
    request.iProfileId = iProfileId;
    request.aEntries.push_back({iBoard, aColumns});
    return Write(request);
}

uint32_t LeaderBoardBase::Write(const LeaderBoardWriteRequest& request)
{
    return PushTask(MakeWriteTask(request));
}

uint32_t LeaderBoardBase::RetrieveGameData(int32_t iBoard, uint64_t uUserId, size_t uMaxBytes)
{
    return PushTask(MakeReadGameDataTask(iBoard, uUserId, uMaxBytes));
}

uint32_t LeaderBoardBase::ResendGameData()
{
    return 0; // no last write to send again without a backend
}

std::u16string LeaderBoardBase::GetLocalizedError(int32_t iError)
{
    (void)iError;
    return std::u16string();
}

uint32_t LeaderBoardBase::PushTask(LeaderBoardTask* pTask)
{
    return QueueTask(pTask, 0);
}

// Takes ownership of pTask whatever happens. With uKeepId 0 the task gets a new id; otherwise it
// continues that request. Returns 0 when there is no task or no worker; any other id can be looked
// up, even if the request was ended here at once.
uint32_t LeaderBoardBase::QueueTask(LeaderBoardTask* pTask, uint32_t uKeepId)
{
    std::unique_ptr<LeaderBoardTask> pOwned(pTask);
    if (!pOwned)
        return 0;
    if (!m_worker.IsStarted()) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::LeaderBoardBase::PushTask",
                   "leaderboard service not started: request of kind %d dropped", static_cast<int>(pOwned->m_eKind));
        return 0;
    }
    uint32_t uId = uKeepId;
    {
        Core::ScopedLock lock(m_stateLock);
        if (uId == 0) {
            // The state is stored before the task is queued, so the id already has an entry when
            // the worker reaches it. After id 0xFFFFFFFF the counter wraps to 0 and is moved on to
            // 1.
            uId = m_uNextRequestId++;
            if (m_uNextRequestId == 0)
                m_uNextRequestId = 1; // 0 means "no request"
            m_requestStates[uId] = LeaderBoardRequestState();
        }
        // A continued request (a write's ghost upload) stays in progress while it waits.
    }
    // Both fields are filled in while the task is still owned here; once queued, the worker may
    // run and delete it, which is why the function returns its local uId. A profile id of 0 is
    // replaced by the local user's.
    pOwned->m_uRequestId = uId;
    pOwned->m_iProfileId = pOwned->m_iProfileId ? pOwned->m_iProfileId : GetLocalProfileId();
    std::unique_ptr<LeaderBoardTask> pDisplaced;
    {
        // Reads share a single slot: if read 5 arrives while read 4 waits, 4 is displaced and ends
        // with LB_ERROR_OTHER. Writes line up and run in order.
        Core::ScopedLock lock(m_queueLock);
        if (m_bQuit)
            pDisplaced = std::move(pOwned);
        else if (pOwned->IsRead())
            pDisplaced = std::exchange(m_pWaitingRead, std::move(pOwned)); // only the newest read matters
        else
            m_aWaitingWrites.push_back(std::move(pOwned)); // writes are never dropped
    }
    m_queueCondition.Signal();
    // Done after m_queueLock is released, because ending a request takes m_stateLock.
    if (pDisplaced)
        EndUnrun(std::move(pDisplaced));
    return uId;
}

void LeaderBoardBase::EndUnrun(std::unique_ptr<LeaderBoardTask> pTask)
{
    // Read before the task is deleted on the next line.
    const uint32_t uId = pTask->m_uRequestId;
    pTask.reset(); // deleted without running
    EndRequest(uId, LB_STATUS_ERROR, LB_ERROR_OTHER);
}

void LeaderBoardBase::EndRequest(uint32_t uRequestId, int32_t iStatus, int32_t iError)
{
    Core::ScopedLock lock(m_stateLock);
    auto it = m_requestStates.find(uRequestId);
    // An existing state is copied so that only status and error change; an unknown id starts from
    // a default state.
    LeaderBoardRequestState state = it != m_requestStates.end() ? it->second : LeaderBoardRequestState();
    state.iStatus = iStatus;
    state.iError = iError;
    std::erase(m_aKeptOpenIds, uRequestId);
    FinishRequestLocked(uRequestId, state);
}

// Stores the final state of a request; the caller holds m_stateLock. Finished ids are kept in
// order, and past kKeptRequestStates the oldest loses its state and its downloaded game data.
// Requests still in progress are not in that list, so they are not dropped. Id 0 is ignored.
void LeaderBoardBase::FinishRequestLocked(uint32_t uRequestId, const LeaderBoardRequestState& state)
{
    if (uRequestId == 0)
        return;
    m_requestStates[uRequestId] = state;
    m_aFinishedIds.push_back(uRequestId);
    while (m_aFinishedIds.size() > kKeptRequestStates) {
        m_requestStates.erase(m_aFinishedIds.front());
        m_downloadedGameData.erase(m_aFinishedIds.front());
        m_aFinishedIds.pop_front();
    }
}

// The worker's loop. It holds m_queueLock while choosing a task and while deciding to wait, and
// releases it while a task runs so that other threads can queue more.
void LeaderBoardBase::ThreadFunc()
{
    const char* const pFunction = "Brenmor::Game::LeaderBoardBase::ThreadFunc";
    m_queueLock.Lock();
    while (!m_bQuit) {
        std::unique_ptr<LeaderBoardTask> pTask;
        if (!m_aWaitingWrites.empty()) { // a waiting write goes before a waiting read
            pTask = std::move(m_aWaitingWrites.front());
            m_aWaitingWrites.pop_front();
        } else {
            // Leaves pTask null when nothing is waiting, as on a first pass with an empty queue;
            // the pass then goes straight to the wait below.
            pTask = std::move(m_pWaitingRead);
        }
        m_queueLock.Unlock();
        if (pTask) {
            {
                Core::ScopedLock lock(m_stateLock);
                m_pCurrentTask = pTask.get();
                (pTask->IsRead() ? m_iReadStatus : m_iWriteStatus) = LB_STATUS_IN_PROGRESS;
                // A cancel asked for while this read waited is meant for it; writes are never cancelled
                // by a request made before they started (a stop of a read named by its id waits for
                // that read).
                if (!pTask->IsRead() && m_uCancelRequestId == 0)
                    m_bCancelRequest = false;
                // Update looks for the running task and sets m_uStopAtStartId under the same lock
                // that covers this block, so a stop is seen by one side or the other and cannot
                // slip between them.
                if (m_uStopAtStartId != 0 && pTask->m_uRequestId == m_uStopAtStartId) {
                    m_uStopAtStartId = 0;
                    pTask->Cancel();
                }
                m_requestStates[pTask->m_uRequestId].iStatus = LB_STATUS_IN_PROGRESS;
            }
            QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "OnlineServices Task Start");
            // Runs with neither lock held, so Update and Destroy can reach the task and cancel it
            // meanwhile.
            pTask->Exec(this);
            QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "OnlineServices Task Finish");
            {
                Core::ScopedLock lock(m_stateLock);
                if (pTask->IsRead()) {
                    m_iReadStatus = pTask->m_iStatus;
                    m_iReadError = pTask->m_iError;
                } else {
                    m_iWriteStatus = pTask->m_iStatus;
                    m_iWriteError = pTask->m_iError;
                }
                const uint32_t uId = pTask->m_uRequestId;
                LeaderBoardRequestState state = m_requestStates[uId];
                state.iStatus = pTask->m_iStatus;
                state.iError = pTask->m_iError;
                // A ghost upload finishing under the same id skips this, so the rank and written
                // flag from its score write survive.
                if (pTask->m_eKind == E_TASK_WRITE) {
                    state.bScoresWritten = pTask->m_bScoresWritten;
                    state.iNewRank = pTask->m_iNewRank;
                }
                // A successful write whose id is kept open stays in progress; the upload queued
                // under that id then ends the request through the other branch. A failed write
                // takes that branch as well, since no upload will follow.
                if (std::find(m_aKeptOpenIds.begin(), m_aKeptOpenIds.end(), uId) != m_aKeptOpenIds.end() &&
                    pTask->m_eKind == E_TASK_WRITE && pTask->m_iStatus == LB_STATUS_OK) {
                    // The ghost upload follows: the request ends with it.
                    state.iStatus = LB_STATUS_IN_PROGRESS;
                    m_requestStates[uId] = state;
                } else {
                    std::erase(m_aKeptOpenIds, uId);
                    FinishRequestLocked(uId, state);
                }
                // Cleared under the lock before the task is deleted below, so nobody can cancel a
                // deleted task.
                m_pCurrentTask = nullptr;
            }
            pTask.reset();
        }
        m_queueLock.Lock();
        // Destroy may have set the flag and broadcast while a task was running and nobody was
        // waiting, so it is checked again before the wait.
        if (m_bQuit)
            break;
        // Tasks queued during the run signalled with no one listening; looking at the queue first
        // keeps them from being left until the next signal.
        if (m_aWaitingWrites.empty() && !m_pWaitingRead)
            m_queueCondition.Wait();
    }
    m_queueLock.Unlock();
}

bool LeaderBoardBase::IsBusy()
{
    // Checked before either lock is touched, since the locks exist only between Init and Destroy.
    if (!m_worker.IsStarted())
        return false;
    {
        Core::ScopedLock lock(m_queueLock);
        if (!m_aWaitingWrites.empty() || m_pWaitingRead)
            return true;
    }
    Core::ScopedLock lock(m_stateLock);
    return m_pCurrentTask != nullptr;
}

int32_t LeaderBoardBase::GetCurrentTaskKind()
{
    Core::ScopedLock lock(m_stateLock);
    return m_pCurrentTask ? static_cast<int32_t>(m_pCurrentTask->m_eKind) : -1;
}

int32_t LeaderBoardBase::GetPendingTaskKind()
{
    Core::ScopedLock lock(m_queueLock);
    // Same order as ThreadFunc's choice, so this reports the kind that will run next; -1 means
    // nothing waits.
    if (!m_aWaitingWrites.empty())
        return m_aWaitingWrites.front()->m_eKind;
    return m_pWaitingRead ? static_cast<int32_t>(m_pWaitingRead->m_eKind) : -1;
}

LeaderBoardTask* LeaderBoardBase::MakeReadTask(int32_t, int32_t, int32_t, int32_t)
{
    // The new task is handed to QueueTask, which owns and frees it.
    return new UnconnectedTask(E_TASK_READ);
}

LeaderBoardTask* LeaderBoardBase::MakeWriteTask(const LeaderBoardWriteRequest& request)
{
    auto* pTask = new UnconnectedTask(E_TASK_WRITE);
    // Carried over so the write counts for the profile the caller named; left at 0, QueueTask
    // fills in the local one.
    pTask->m_iProfileId = request.iProfileId;
    return pTask;
}

LeaderBoardTask* LeaderBoardBase::MakeSendGameDataTask(const LeaderBoardWriteRequest& request)
{
    auto* pTask = new UnconnectedTask(E_TASK_WRITE_GAME_DATA);
    pTask->m_iProfileId = request.iProfileId;
    return pTask;
}

LeaderBoardTask* LeaderBoardBase::MakeReadGameDataTask(int32_t, uint64_t, size_t)
{
    return new UnconnectedTask(E_TASK_READ_GAME_DATA);
}

int32_t LeaderBoardBase::GetLocalProfileId()
{
    // The first local user's profile id; 0 (that user) before the engine has a profile.
    GameEngine* pEngine = GameEngine::s_pInstance;
    ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr;
    const int iId = pProfile ? pProfile->GetProfileId(0) : 0;
    // A negative id from the profile is also reported as 0, so callers never get a negative value.
    return iId >= 0 ? iId : 0;
}

} // namespace Brenmor::Game
