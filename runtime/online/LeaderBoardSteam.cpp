/*
 * Lets worker tasks use a platform client that only the main thread may touch. A task posts a
 * closure and sleeps in WaitUntil; Update runs the closure, the platform's answer arrives later in
 * a handler, and Wake lets the task test its condition again. Board handles are looked up on first
 * use and kept by board id, so later requests skip that round trip. State used by both sides is
 * held in shared pointers, because a cancelled task may leave while its call is still out.
 * Shutdown raises the stop flag before ending the tasks, then discards what they left behind.
 */
#include "runtime/online/LeaderBoardSteam.h"

#include <chrono>

#include "platform/core/Log.h"
#include "runtime/online/LeaderBoardSteamTasks.h"

namespace Brenmor::Game {

namespace {
const char* const kGetLeaderBoard = "Brenmor::Game::LeaderBoardSteam::GetLeaderBoard";
} // namespace

LeaderBoardSteam::~LeaderBoardSteam()
{
    if (IsStarted())
        LeaderBoardSteam::Destroy();
    // The lookup's handler captures this object, so it must not fire after destruction, even if
    // the service was not running.
    m_lookupResult.Cancel();
}

int LeaderBoardSteam::InitBoards(int32_t iBoardCount, const char* const* ppBoardNames)
{
    // A stop flag left by an earlier Destroy would make the waits of a restarted service give up
    // at once.
    m_bStopping.store(false);
    const int iResult = Init(iBoardCount);
    if (iResult != 0)
        return iResult;
    m_boardNames.fill(std::string());
    // Handles are filed by board id, and an id may now carry another name, so old ones must not
    // survive.
    for (std::atomic<uint64_t>& handle : m_boardHandles)
        handle.store(0);
    // With 250 boards only the first 200 names are kept; GetBoardName gives an empty name for the
    // rest.
    const int32_t iNames = iBoardCount < kMaxBoards ? iBoardCount : kMaxBoards;
    for (int32_t i = 0; ppBoardNames && i < iNames; ++i)
        if (ppBoardNames[i])
            m_boardNames[static_cast<size_t>(i)] = ppBoardNames[i];
    m_bInitialised = true;
    m_bBoardFound.store(false);
    m_iBoardBeingLookedUp = -1;
    return 0;
}

int LeaderBoardSteam::Destroy()
{
    if (!IsStarted())
        return 0x10000;
    // A waiting task depends on Update, which cannot run while this function does. The flag and
    // the wake let it give up, so that the base can end its requests.
    m_bStopping.store(true);
    Wake();
    const int iResult = LeaderBoardBase::Destroy();
    {
        // Done after the base shutdown, so calls posted by tasks on their way out are discarded
        // too. Closures dropped here never run.
        std::lock_guard<std::mutex> lock(m_postLock);
        m_aPosted.clear();
    }
    DropCalls(true);
    m_lookupResult.Cancel();
    m_pLookup.reset();
    {
        Core::ScopedLock lock(GetStateLock());
        m_aGhostUploads.clear(); // their requests were ended by the base shutdown
    }
    return iResult;
}

int LeaderBoardSteam::Update(GameContext* pContext)
{
    LeaderBoardBase::Update(pContext);
    std::vector<std::function<void()>> aPosted;
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        // Taken out under the lock but run without it: workers can go on posting, and a closure
        // that posts would otherwise lock the mutex twice. Calls posted meanwhile wait for the
        // next update.
        aPosted.swap(m_aPosted);
    }
    for (std::function<void()>& fn : aPosted)
        fn();
    // Finished calls are removed here and not in their handler, which would destroy the call
    // result while it is still running.
    DropCalls(false);

    // Writes wait in order and are never displaced, so a ghost upload is queued at once,
    // under the id of the score write it completes.
    std::vector<GhostUpload> aUploads;
    {
        Core::ScopedLock lock(GetStateLock());
        aUploads.swap(m_aGhostUploads);
    }
    if (!aUploads.empty()) {
        SetGameDataUploadRequested(false);
        for (const GhostUpload& upload : aUploads)
            QueueTask(MakeSendGameDataTask(upload.request), upload.uRequestId);
    }
    return 0;
}

uint32_t LeaderBoardSteam::ResendGameData()
{
    // Without ghost data in the last write nothing is queued and 0 is returned.
    if (!m_lastWrite.pGhost || m_lastWrite.pGhost->empty())
        return 0;
    return PushTask(MakeSendGameDataTask(m_lastWrite));
}

uint32_t LeaderBoardSteam::PushTask(LeaderBoardTask* pTask)
{
    // The request is copied before the base receives the task, which this function does not touch
    // afterwards. Other kinds of task leave the last write as it was.
    if (pTask && pTask->m_eKind == E_TASK_WRITE)
        if (const auto* pSave = dynamic_cast<const LeaderboardSaveTask*>(pTask))
            m_lastWrite = pSave->GetRequest();
    return LeaderBoardBase::PushTask(pTask);
}

const std::string& LeaderBoardSteam::GetBoardName(int32_t iBoardId) const
{
    // A reference is returned, so the empty name needs storage that outlives the call.
    static const std::string s_sNone;
    return iBoardId >= 0 && iBoardId < kMaxBoards ? m_boardNames[static_cast<size_t>(iBoardId)] : s_sNone;
}

SteamLeaderboard_t LeaderBoardSteam::GetBoardHandle(int32_t iBoardId) const
{
    // Atomic because workers read it while the main thread may be storing a handle.
    return iBoardId >= 0 && iBoardId < kMaxBoards ? m_boardHandles[static_cast<size_t>(iBoardId)].load() : 0;
}

int LeaderBoardSteam::GetLeaderBoard(int32_t iBoardId)
{
    m_bBoardFound.store(false);
    if (iBoardId < 0 || iBoardId >= kMaxBoards)
        return 0x10000;
    // The platform's answer carries a handle but no board id, so OnFindResult files it under the
    // id noted here.
    m_iBoardBeingLookedUp = iBoardId;
    const std::string& sName = m_boardNames[static_cast<size_t>(iBoardId)];
    // This also returns 0 although no handler will follow; LookUpBoard recognises the case by the
    // handle being known.
    if (m_boardHandles[static_cast<size_t>(iBoardId)].load() != 0)
        return 0;
    ISteamUserStats* pStats = SteamUserStats();
    if (!pStats) {
        // Said once on the terminal while the platform stays away (a screen reads dozens of
        // tables); every read still leaves its line in the log.
        QMU_LOG_FN(m_bToldNotStarted ? Core::LOG_INFO : Core::LOG_WARNING, 0, kGetLeaderBoard,
                   "Failed to retrieve leaderboard table handle for table %s, Steam is not started !!", sName.c_str());
        m_bToldNotStarted = true;
        return 0x10000;
    }
    m_bToldNotStarted = false; // the platform is back: losing it again is told again
    // A board without a name is never asked for: the platform would refuse the empty name.
    const SteamAPICall_t hCall = sName.empty() ? k_uAPICallInvalid : pStats->FindLeaderboard(sName.c_str());
    if (hCall == k_uAPICallInvalid) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, kGetLeaderBoard, "Failed to rertrieve leaderboard table handle %s, table not found",
                   sName.c_str());
        return 0x10000;
    }
    // The handler keeps its own reference to the lookup, since the waiting task may have gone when
    // the answer comes. The reference is null when no task asked.
    m_lookupResult.Set(hCall, [this, pLookup = m_pLookup](const LeaderboardFindResult_t& result, bool bIOFailure) {
        OnFindResult(pLookup, result, bIOFailure);
    });
    return 0;
}

void LeaderBoardSteam::OnFindResult(const std::shared_ptr<Lookup>& pLookup, const LeaderboardFindResult_t& result,
                                    bool bIOFailure)
{
    if (bIOFailure || !result.m_bLeaderboardFound || result.m_hSteamLeaderboard == 0) {
        m_bBoardFound.store(false);
        // Only a read publishes the failure; a write's failed lookup must not change the status a
        // reader is polling.
        if (pLookup && pLookup->bRead)
            SetReadState(LB_STATUS_ERROR, LB_ERROR_USER_NOT_CONNECTED);
    } else {
        // The handle is stored before bDone is raised, because the waiting task fetches it as soon
        // as it sees that flag.
        if (m_iBoardBeingLookedUp >= 0 && m_iBoardBeingLookedUp < kMaxBoards)
            m_boardHandles[static_cast<size_t>(m_iBoardBeingLookedUp)].store(result.m_hSteamLeaderboard);
        m_bBoardFound.store(true);
        if (pLookup)
            pLookup->bFound.store(true);
    }
    m_iBoardBeingLookedUp = -1;
    if (pLookup)
        pLookup->bDone.store(true);
    Wake();
}

SteamLeaderboard_t LeaderBoardSteam::LookUpBoard(const std::shared_ptr<TaskLink>& pLink, const LeaderBoardTask& task,
                                                 int32_t iBoardId, int32_t& iError)
{
    // A known handle returns at once. Otherwise there are two waits: one until the main thread has
    // sent the lookup, one until its answer has arrived.
    iError = LB_ERROR_NONE;
    if (const SteamLeaderboard_t hKnown = GetBoardHandle(iBoardId))
        return hKnown;
    auto pLookup = std::make_shared<Lookup>();
    pLookup->bRead = task.IsRead();
    // Shared and not a local variable, because the closure may still run after this function has
    // given up.
    auto pStarted = std::make_shared<std::atomic<bool>>(false);
    const bool bRan = RunOnMainThread(pLink, [this, pLookup, pStarted, iBoardId]() {
        // Set only around GetLeaderBoard, so that the handler created there captures this task's
        // lookup and no later one does.
        m_pLookup = pLookup;
        const bool bStarted = GetLeaderBoard(iBoardId) == 0;
        m_pLookup.reset();
        // Without this the second wait would never see bDone, as no lookup was sent.
        if (bStarted && GetBoardHandle(iBoardId) != 0) { // known meanwhile
            pLookup->bFound.store(true);
            pLookup->bDone.store(true);
        }
        pStarted->store(bStarted);
    });
    if (!bRan) {
        iError = LB_ERROR_OTHER;
        return 0;
    }
    if (!pStarted->load()) {
        iError = LB_ERROR_CONNECTION_ERROR;
        return 0;
    }
    // The answer comes from OnFindResult, which sets bFound before bDone; the test of bFound below
    // relies on that order.
    if (!WaitUntil(*pLink, [&]() { return pLookup->bDone.load(); })) {
        iError = LB_ERROR_OTHER;
        return 0;
    }
    if (!pLookup->bFound.load()) {
        iError = LB_ERROR_USER_NOT_CONNECTED;
        return 0;
    }
    return GetBoardHandle(iBoardId);
}

bool LeaderBoardSteam::RunOnMainThread(const std::shared_ptr<TaskLink>& pLink, std::function<void()> fn)
{
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    Post([this, pLink, pDone, fn = std::move(fn)]() {
        // When skipped, pDone stays false and the waiting task leaves through its own test of
        // bCancelled.
        if (pLink->bCancelled.load())
            return;
        // May run after the task has stopped waiting, so fn must own what it uses and not refer to
        // the caller's stack.
        fn();
        pDone->store(true);
        Wake();
    });
    // Capturing by reference is fine here, because this test is used only while the function
    // waits.
    return WaitUntil(*pLink, [&]() { return pDone->load(); });
}

void LeaderBoardSteam::RequestGhostUpload(uint32_t uRequestId, const LeaderBoardWriteRequest& request)
{
    {
        Core::ScopedLock lock(GetStateLock());
        // The request is copied and left for Update, which queues it under the score write's id.
        m_aGhostUploads.push_back({uRequestId, request});
    }
    SetGameDataUploadRequested(true);
}

bool LeaderBoardSteam::WaitUntil(const TaskLink& link, const std::function<bool()>& fnDone)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    for (;;) {
        // Tested before the cancel flags, so work that has finished counts as done even if a
        // cancel came at the same moment. It runs under m_waitLock and therefore must not call
        // Wake.
        if (fnDone())
            return true;
        if (link.bCancelled.load() || m_bStopping.load() || IsShuttingDown())
            return false;
        // The time limit makes the loop look at the flags again even if one changed without a
        // wake.
        m_waitCondition.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
    }
}

void LeaderBoardSteam::Wake()
{
    {
        // Taken so that a waiter between its test and its wait cannot miss this.
        std::lock_guard<std::mutex> lock(m_waitLock);
    }
    // All tasks share this condition, so all are woken and each tests its own goal.
    m_waitCondition.notify_all();
}

void LeaderBoardSteam::Post(std::function<void()> fn)
{
    // Posting wakes nobody; the call waits for the next Update.
    std::lock_guard<std::mutex> lock(m_postLock);
    m_aPosted.push_back(std::move(fn));
}

void LeaderBoardSteam::DropCalls(bool bAll)
{
    // Destroying a call result also cancels it, so a cancelled task's handler can no longer fire.
    // For other tasks only answered calls go.
    std::erase_if(m_aCalls, [bAll](const std::unique_ptr<PendingCall>& pCall) {
        return bAll || !pCall->IsActive() || pCall->pLink->bCancelled.load();
    });
}

LeaderBoardTask* LeaderBoardSteam::MakeReadTask(int32_t iBoard, int32_t iMode, int32_t iStart, int32_t iCount)
{
    return new LeaderboardRetrieveTask(this, iBoard, iMode, iStart, iCount);
}

LeaderBoardTask* LeaderBoardSteam::MakeWriteTask(const LeaderBoardWriteRequest& request)
{
    return new LeaderboardSaveTask(this, request);
}

// Serves both the upload that follows a score write and ResendGameData.
LeaderBoardTask* LeaderBoardSteam::MakeSendGameDataTask(const LeaderBoardWriteRequest& request)
{
    return new LeaderboardSendGameDataTask(this, request);
}

LeaderBoardTask* LeaderBoardSteam::MakeReadGameDataTask(int32_t iBoard, uint64_t uUserId, size_t uMaxBytes)
{
    return new LeaderboardRetrieveGameDataTask(this, iBoard, uUserId, uMaxBytes);
}

} // namespace Brenmor::Game
