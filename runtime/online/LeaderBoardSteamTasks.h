#pragma once
// The backend's four tasks: score upload (with the ghost decision), entries download, ghost
// upload as an attachment of the user's entries, and download of another entry's ghost.
// They run on the service's worker; every platform call goes through the service's
// main-thread posting (LeaderBoardSteam::CallAndWait), never straight from here.
#include <memory>

#include "runtime/online/LeaderBoardSteam.h"

namespace Brenmor::Game {

// What the four tasks have in common: the service, the link their posted calls share, and
// a cancel that ends every wait at once.
class LeaderBoardSteamTask : public LeaderBoardTask {
public:
    LeaderBoardSteamTask(LeaderBoardTaskKind eKind, LeaderBoardSteam* pSteam)
        : LeaderBoardTask(eKind), m_pSteam(pSteam), m_pLink(std::make_shared<LeaderBoardSteam::TaskLink>())
    {
    }
    // Main thread, under the state lock: the outstanding call results are dropped by the
    // next update, and the task's wait ends now.
    void Cancel() override;
    bool IsCancelled() const { return m_pLink->bCancelled.load(); }

protected:
    // Ends the task as cancelled (ERROR / OTHER): never left "in progress".
    void EndCancelled();
    void Fail(int32_t iError);
    // The board's handle for this task. False when the task was cancelled meanwhile (it has
    // ended as cancelled); otherwise true, with a handle of 0 when the lookup failed: the task
    // has then failed with the lookup's error (logged by pLogFunction when one is given).
    bool LookUp(int32_t iBoard, SteamLeaderboard_t& hBoard, const char* pLogFunction);
    // The start of a write: status OK; false (failed with a data error) for a write without
    // entries or whose first entry does not hold exactly one column.
    bool StartWrite(const LeaderBoardWriteRequest& request);

    LeaderBoardSteam* m_pSteam;
    std::shared_ptr<LeaderBoardSteam::TaskLink> m_pLink;
};

class LeaderBoardSteam::LeaderboardSaveTask : public LeaderBoardSteamTask {
public:
    LeaderboardSaveTask(LeaderBoardSteam* pSteam, const LeaderBoardWriteRequest& request);
    void Exec(LeaderBoardBase* pService) override;
    const LeaderBoardWriteRequest& GetRequest() const { return m_request; }

private:
    LeaderBoardWriteRequest m_request;
};

class LeaderBoardSteam::LeaderboardRetrieveTask : public LeaderBoardSteamTask {
public:
    static constexpr int32_t kMaxRows = 20;     // rows published at most
    static constexpr int32_t kMaxRequested = 100; // entries one download may ask for
    static constexpr int32_t kFromEnd = 0x7FFFFFFF; // range start of a count read from the end

    LeaderboardRetrieveTask(LeaderBoardSteam* pSteam, int32_t iBoard, int32_t iMode, int32_t iStart, int32_t iCount);
    void Exec(LeaderBoardBase* pService) override;

private:
    int32_t m_iBoard;
    int32_t m_iMode;
    int32_t m_iStart;
    int32_t m_iCount;
};

class LeaderBoardSteam::LeaderboardSendGameDataTask : public LeaderBoardSteamTask {
public:
    LeaderboardSendGameDataTask(LeaderBoardSteam* pSteam, const LeaderBoardWriteRequest& request);
    void Exec(LeaderBoardBase* pService) override;

private:
    LeaderBoardWriteRequest m_request;
};

class LeaderBoardSteam::LeaderboardRetrieveGameDataTask : public LeaderBoardSteamTask {
public:
    LeaderboardRetrieveGameDataTask(LeaderBoardSteam* pSteam, int32_t iBoard, uint64_t uUserId, size_t uMaxBytes);
    void Exec(LeaderBoardBase* pService) override;

private:
    int32_t m_iBoard;
    uint64_t m_uUserId;
    size_t m_uMaxBytes;
};

} // namespace Brenmor::Game
