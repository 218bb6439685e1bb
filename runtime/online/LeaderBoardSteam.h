#pragma once
// The leaderboard backend over the platform's user-statistics leaderboards and remote
// storage: keeps the board names and handles by board id and runs the requests' tasks.
//
// Threading: the platform client is not thread-safe and lives on the main thread. A task on
// the worker never calls the platform itself: it posts small calls (closures) that Update
// runs on the main thread, and the call results arrive there too (SteamAPI_RunCallbacks).
// The task waits for them on a condition woken by the handlers, at most 500 ms per wait,
// and every wait ends at once on cancel or shutdown. A round trip thus costs about a frame.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/online/steam/SteamApi.h"
#include "runtime/online/LeaderBoardBase.h"

namespace Brenmor::Game {

class LeaderBoardSteam : public LeaderBoardBase {
public:
    static constexpr int32_t kMaxBoards = 200;
    static constexpr unsigned kWaitSliceMs = 500; // longest single wait of a task

    class LeaderboardSaveTask;
    class LeaderboardRetrieveTask;
    class LeaderboardSendGameDataTask;
    class LeaderboardRetrieveGameDataTask;

    // What a task shares with the main-thread calls it posted: these outlive the task when
    // it is cancelled or shut down while a call is still out.
    struct TaskLink {
        std::atomic<bool> bCancelled{false};
    };

    LeaderBoardSteam() = default;
    ~LeaderBoardSteam() override;

    // Starts the service (LeaderBoardBase::Init), then keeps the given names by board id
    // (at most 200; a null name leaves its board without one). Returns Init's code.
    virtual int InitBoards(int32_t iBoardCount, const char* const* ppBoardNames);

    int Destroy() override;
    // The base update, then the platform calls the tasks posted, then the ghost upload a
    // score write asked for. Main thread, before the engine pumps SteamAPI_RunCallbacks.
    int Update(GameContext* pContext) override;
    uint32_t ResendGameData() override;
    // A score write's request becomes the last write (source of ResendGameData).
    uint32_t PushTask(LeaderBoardTask* pTask) override;

    bool IsInitialised() const { return m_bInitialised; }
    // The name of a board id; empty for an id without one.
    const std::string& GetBoardName(int32_t iBoardId) const;
    // Main thread: starts the lookup of a board's handle. 0 when started or already known,
    // 0x10000 otherwise.
    int GetLeaderBoard(int32_t iBoardId);
    // The known handle of a board id, 0 when not looked up yet (or 200 and above).
    SteamLeaderboard_t GetBoardHandle(int32_t iBoardId) const;

    // ---- For the tasks (worker thread) ----
    // The board's handle, looked up when not known yet. 0 with iError set when the lookup
    // could not start (CONNECTION_ERROR) or the board was not found (USER_NOT_CONNECTED;
    // reads also publish that as the read state), LB_ERROR_OTHER when cancelled.
    SteamLeaderboard_t LookUpBoard(const std::shared_ptr<TaskLink>& pLink, const LeaderBoardTask& task,
                                   int32_t iBoardId, int32_t& iError);
    // Runs fn on the main thread at the next update and waits for it; false when the task
    // was cancelled or the service stops first (fn may then never run).
    bool RunOnMainThread(const std::shared_ptr<TaskLink>& pLink, std::function<void()> fn);
    // Starts an asynchronous platform call on the main thread and waits for its record.
    // fnDigest runs on the main thread with the record (for platform reads that belong to
    // it). False when cancelled or stopping first; bIOFailure also covers a call that could
    // not be sent.
    template <class T>
    bool CallAndWait(const std::shared_ptr<TaskLink>& pLink, std::function<SteamAPICall_t()> fnStart, T& record,
                     bool& bIOFailure, std::function<void(const T&, bool)> fnDigest = {});
    // A score write asks for its ghost upload: queued by the next update under the write's id.
    void RequestGhostUpload(uint32_t uRequestId, const LeaderBoardWriteRequest& request);
    // Wakes the tasks' waits (a call result arrived, a task was cancelled).
    void Wake();

protected:
    LeaderBoardTask* MakeReadTask(int32_t iBoard, int32_t iMode, int32_t iStart, int32_t iCount) override;
    LeaderBoardTask* MakeWriteTask(const LeaderBoardWriteRequest& request) override;
    LeaderBoardTask* MakeSendGameDataTask(const LeaderBoardWriteRequest& request) override;
    LeaderBoardTask* MakeReadGameDataTask(int32_t iBoard, uint64_t uUserId, size_t uMaxBytes) override;

private:
    // One call result held on the main thread for a task.
    struct PendingCall {
        virtual ~PendingCall() = default;
        virtual bool IsActive() const = 0;
        std::shared_ptr<TaskLink> pLink;
    };
    template <class T>
    struct TypedCall;
    struct Lookup {
        std::atomic<bool> bDone{false};
        std::atomic<bool> bFound{false};
        bool bRead = false; // a read's failed lookup is published as the read state
    };

    // Waits (worker) until fnDone holds, the task is cancelled or the service stops.
    bool WaitUntil(const TaskLink& link, const std::function<bool()>& fnDone);
    void Post(std::function<void()> fn);
    void OnFindResult(const std::shared_ptr<Lookup>& pLookup, const LeaderboardFindResult_t& result, bool bIOFailure);
    void DropCalls(bool bAll);

    bool m_bInitialised = false;
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bBoardFound{false};
    int32_t m_iBoardBeingLookedUp = -1;          // main thread
    bool m_bToldNotStarted = false;              // main thread: the platform's absence was told
    std::array<std::string, kMaxBoards> m_boardNames;
    std::array<std::atomic<uint64_t>, kMaxBoards> m_boardHandles{};
    CCallResult<LeaderboardFindResult_t> m_lookupResult; // main thread
    std::shared_ptr<Lookup> m_pLookup;           // main thread: the lookup being started

    std::mutex m_waitLock;                       // with m_waitCondition: the tasks' waits
    std::condition_variable m_waitCondition;
    std::mutex m_postLock;                       // the calls posted for the main thread
    std::vector<std::function<void()>> m_aPosted;
    std::vector<std::unique_ptr<PendingCall>> m_aCalls; // main thread

    // Under the state lock: score writes whose ghost upload the next update queues.
    struct GhostUpload {
        uint32_t uRequestId = 0;
        LeaderBoardWriteRequest request;
    };
    std::vector<GhostUpload> m_aGhostUploads;
    LeaderBoardWriteRequest m_lastWrite;         // main thread
};

template <class T>
struct LeaderBoardSteam::TypedCall : LeaderBoardSteam::PendingCall {
    CCallResult<T> result;
    bool IsActive() const override { return result.IsActive(); }
};

template <class T>
bool LeaderBoardSteam::CallAndWait(const std::shared_ptr<TaskLink>& pLink, std::function<SteamAPICall_t()> fnStart,
                                   T& record, bool& bIOFailure, std::function<void(const T&, bool)> fnDigest)
{
    struct Outcome {
        std::atomic<bool> bDone{false};
        bool bIOFailure = true;
        T record{};
    };
    auto pOutcome = std::make_shared<Outcome>();
    Post([this, pLink, pOutcome, fnStart = std::move(fnStart), fnDigest = std::move(fnDigest)]() {
        if (pLink->bCancelled.load())
            return;
        const SteamAPICall_t hCall = fnStart();
        auto finish = [this, pOutcome, fnDigest](const T& result, bool bFailure) {
            if (fnDigest)
                fnDigest(result, bFailure);
            pOutcome->record = result;
            pOutcome->bIOFailure = bFailure;
            pOutcome->bDone.store(true);
            Wake();
        };
        if (hCall == k_uAPICallInvalid) {
            finish(T{}, true); // never sent: as good as unanswered
            return;
        }
        auto pCall = std::make_unique<TypedCall<T>>();
        pCall->pLink = pLink;
        pCall->result.Set(hCall, finish);
        m_aCalls.push_back(std::move(pCall));
    });
    if (!WaitUntil(*pLink, [&]() { return pOutcome->bDone.load(); }))
        return false;
    record = pOutcome->record;
    bIOFailure = pOutcome->bIOFailure;
    return true;
}

} // namespace Brenmor::Game
