/*
 * Exercises an online request queue with one worker, using the real service and small probe tasks
 * in place of network calls. A held probe keeps the worker busy, so a test can queue further
 * requests and check which are dropped, which run and in what order. Tests push work and call
 * Update from their own thread while tasks execute on the worker, so progress is awaited through
 * WaitFor and shared probe state is atomic or locked. The service is a singleton, so each fixture
 * test must start and finish without an instance. The last tests cover value columns, the HTTP
 * client and the Steam wrapper without the queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug/MenuDebug.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/RenderUtils.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/LeaderBoardService.h"
#include "runtime/online/SteamManager.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "tests/support/WaitFor.h"

using namespace Brenmor::Game;

using TestSupport::WaitFor;

namespace {

// The order in which probe tasks ran, by name.
struct RunLog {
    // Names are added from the worker and read from the test thread, so both methods take this
    // lock.
    std::mutex lock;
    std::vector<std::string> names;
    void Add(const std::string& sName)
    {
        std::lock_guard<std::mutex> guard(lock);
        names.push_back(sName);
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker may still
    // be adding.
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> guard(lock);
        return names;
    }
};

// A request that records whether it ran and can hold the worker until released.
class ProbeTask : public LeaderBoardTask {
public:
    // pDeleted must not be null, since the destructor writes through it unconditionally; pLog may
    // be null, and then nothing is logged. A task with bHold set stays in Exec until something
    // sets m_bRelease.
    ProbeTask(LeaderBoardTaskKind eKind, std::atomic<int>* pDeleted, bool bHold, RunLog* pLog = nullptr,
              std::string sName = "")
        : LeaderBoardTask(eKind), m_pDeleted(pDeleted), m_bHold(bHold), m_pLog(pLog), m_sName(std::move(sName))
    {
    }
    // May run on the worker after Exec or on the pushing thread when a task is displaced or
    // refused, hence the atomic counter.
    ~ProbeTask() override { ++*m_pDeleted; }
    void Exec(LeaderBoardBase*) override
    {
        m_bRan = true;
        // The name is logged before the hold, so the log gives the order in which tasks started,
        // and a task dropped while waiting never appears in it.
        if (m_pLog)
            m_pLog->Add(m_sName);
        while (m_bHold && !m_bRelease.load())
            Brenmor::Core::Thread::Sleep(1);
        // Set however the hold ended, so a cancelled probe still finishes as LB_STATUS_OK. Tests
        // that cancel a running probe therefore expect OK, not an error.
        m_iStatus = LB_STATUS_OK;
    }
    // Only raises the flag; the worker notices it on its next pass through the 1 ms sleep loop in
    // Exec.
    void Cancel() override { m_bRelease.store(true); }

    std::atomic<int>* m_pDeleted;
    bool m_bHold;
    RunLog* m_pLog;
    std::string m_sName;
    std::atomic<bool> m_bRan{false};
    // Never lowered again, so a probe released before Exec starts would pass straight through the
    // hold.
    std::atomic<bool> m_bRelease{false};
};

class LeaderBoardServiceTest : public ::testing::Test {
protected:
    // A leftover instance would make Create return 0x10000 instead of starting a fresh service, so
    // the test body is not entered in that case.
    void SetUp() override { ASSERT_EQ(LeaderBoardService::s_pInstance, nullptr); }
    // Runs after the locals of the test body are gone. A probe still alive here would count into a
    // dead variable, so tests using probes need their tasks finished before they return.
    void TearDown() override
    {
        if (LeaderBoardService::s_pInstance) {
            // Stops the worker before the object is freed. Calling it on a service the test has
            // already shut down is harmless: it just returns 0x10000.
            LeaderBoardService::s_pInstance->Destroy();
            delete LeaderBoardService::s_pInstance;
        }
    }
};

} // namespace

TEST_F(LeaderBoardServiceTest, CreatedOnceWithItsBoardNames)
{
    // The null in the middle checks that a missing name is accepted and does not shift the names
    // after it: index 2 still gives BOARD_C.
    const char* const names[] = {"BOARD_A", nullptr, "BOARD_C"};
    ASSERT_EQ(LeaderBoardService::Create(3, names), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    ASSERT_NE(pService, nullptr);
    EXPECT_TRUE(pService->IsStarted());
    EXPECT_TRUE(pService->IsInitialised());
    EXPECT_EQ(pService->GetBoardCount(), 3);
    EXPECT_EQ(pService->GetBoardName(0), "BOARD_A");
    EXPECT_EQ(pService->GetBoardName(1), "");
    EXPECT_EQ(pService->GetBoardName(2), "BOARD_C");
    // Indexes just past the count, below zero and at the array limit get the same answer as the
    // null name, so callers may pass an unchecked index.
    EXPECT_EQ(pService->GetBoardName(3), "");
    EXPECT_EQ(pService->GetBoardName(-1), "");
    EXPECT_EQ(pService->GetBoardName(LeaderBoardSteam::kMaxBoards), "");
    // A second Create reports 0x10000 and leaves the existing instance in place.
    EXPECT_EQ(LeaderBoardService::Create(3, names), 0x10000);
    EXPECT_EQ(LeaderBoardService::s_pInstance, pService);

    EXPECT_EQ(pService->Destroy(), 0);
    EXPECT_FALSE(pService->IsStarted());
    EXPECT_EQ(pService->Destroy(), 0x10000) << "already shut down";
    // Deleting the object also clears s_pInstance, so TearDown finds nothing left to do.
    delete pService;
    EXPECT_EQ(LeaderBoardService::s_pInstance, nullptr);
}

TEST_F(LeaderBoardServiceTest, ANewerReadReplacesTheWaitingReadWhichEndsCancelled)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    auto* pBusy = new ProbeTask(E_TASK_WRITE, &iDeleted, true);
    const uint32_t uBusy = pService->PushTask(pBusy);
    // The write must be running before the reads are pushed; otherwise the worker could pick up
    // the first read and there would be nothing waiting to replace.
    ASSERT_TRUE(WaitFor([&] { return pService->GetWriteStatus() == LB_STATUS_IN_PROGRESS; }));
    EXPECT_EQ(pService->GetRequestState(uBusy).iStatus, LB_STATUS_IN_PROGRESS);

    // two reads in one frame: the first is deleted unrun and says so in its own state
    const uint32_t uFirst = pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, false));
    EXPECT_EQ(pService->GetRequestState(uFirst).iStatus, LB_STATUS_NONE) << "waiting";
    const uint32_t uSecond = pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, false));
    EXPECT_NE(uFirst, 0u);
    EXPECT_NE(uFirst, uSecond);
    // Checked without waiting: the displaced read is deleted inside PushTask, on this thread,
    // while the worker is still held by the write.
    EXPECT_EQ(iDeleted.load(), 1);
    EXPECT_EQ(pService->GetRequestState(uFirst).iStatus, LB_STATUS_ERROR);
    EXPECT_EQ(pService->GetRequestState(uFirst).iError, LB_ERROR_OTHER);
    EXPECT_EQ(pService->GetReadStatus(), LB_STATUS_NONE) << "the published read state is the running read's";

    // Without an id the request is aimed at the running task. It takes effect in the next Update,
    // and the read that is still waiting survives it.
    pService->RequestCancel();
    EXPECT_EQ(pService->Update(nullptr), 0); // cancels the busy write: it ends
    // Three deletions: the displaced read, the released write and the second read.
    ASSERT_TRUE(WaitFor([&] { return iDeleted.load() == 3; }));
    EXPECT_EQ(pService->GetWriteStatus(), LB_STATUS_OK);
    EXPECT_EQ(pService->GetReadStatus(), LB_STATUS_OK) << "the second read ran";
    EXPECT_EQ(pService->GetRequestState(uBusy).iStatus, LB_STATUS_OK);
    EXPECT_EQ(pService->GetRequestState(uSecond).iStatus, LB_STATUS_OK);
}

TEST_F(LeaderBoardServiceTest, WaitingWritesRunInOrderBeforeTheWaitingRead)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    RunLog log;
    pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, true, &log, "busy"));
    // Once this read is running it can no longer be displaced by the later reads; only a waiting
    // read can.
    ASSERT_TRUE(WaitFor([&] { return pService->GetCurrentTaskKind() == E_TASK_READ; }));
    // a score write, then a read, a ghost upload and another read while the worker is busy
    const uint32_t uWrite = pService->PushTask(new ProbeTask(E_TASK_WRITE, &iDeleted, false, &log, "write"));
    pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, false, &log, "read1"));
    EXPECT_EQ(pService->GetPendingTaskKind(), E_TASK_WRITE) << "the read did not displace the write";
    const uint32_t uGhost =
        pService->PushTask(new ProbeTask(E_TASK_WRITE_GAME_DATA, &iDeleted, false, &log, "ghost"));
    pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, false, &log, "read2"));
    // Of the four tasks queued behind the busy read, read2 replaced read1 even though a write was
    // pushed between them. Both writes are kept.
    EXPECT_EQ(iDeleted.load(), 1) << "only the older read went";
    EXPECT_EQ(pService->GetRequestState(uWrite).iStatus, LB_STATUS_NONE);

    pService->RequestCancel();
    pService->Update(nullptr);
    // Five tasks were pushed and all five are deleted, but the log holds four names because read1
    // never ran.
    ASSERT_TRUE(WaitFor([&] { return iDeleted.load() == 5; }));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"busy", "write", "ghost", "read2"}));
    EXPECT_EQ(pService->GetRequestState(uWrite).iStatus, LB_STATUS_OK);
    EXPECT_EQ(pService->GetRequestState(uGhost).iStatus, LB_STATUS_OK);
    EXPECT_FALSE(pService->IsBusy());
}

TEST_F(LeaderBoardServiceTest, FinishedRequestStatesAreKeptUpToTheLimit)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    std::vector<uint32_t> aIds;
    // One request more than the number of kept states, so exactly the first id falls out and
    // aIds[1] becomes the oldest one still known.
    for (size_t i = 0; i < LeaderBoardBase::kKeptRequestStates + 1; ++i) {
        aIds.push_back(pService->PushTask(new ProbeTask(E_TASK_WRITE, &iDeleted, false)));
        // Waiting for each request before pushing the next makes the finishing order equal the
        // order of the ids.
        ASSERT_TRUE(WaitFor([&] { return pService->GetRequestState(aIds.back()).iStatus == LB_STATUS_OK; }));
    }
    // the oldest finished state is forgotten: an unknown id never reads as still waiting
    EXPECT_EQ(pService->GetRequestState(aIds.front()).iStatus, LB_STATUS_ERROR);
    EXPECT_EQ(pService->GetRequestState(aIds.front()).iError, LB_ERROR_OTHER);
    EXPECT_EQ(pService->GetRequestState(aIds[1]).iStatus, LB_STATUS_OK);
    // Zero is what PushTask returns for a refused request, so asking after it yields an error and
    // a caller polling it does not wait forever.
    EXPECT_EQ(pService->GetRequestState(0).iStatus, LB_STATUS_ERROR);
}

TEST_F(LeaderBoardServiceTest, RequestsBeforeTheServiceStartsGetNoId)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    // Destroy without delete leaves an object that exists but is not started, which is the state
    // being tested.
    ASSERT_EQ(pService->Destroy(), 0);
    std::atomic<int> iDeleted{0};
    // PushTask takes ownership even when it refuses: the task is deleted before the call returns,
    // so the caller must not use or delete it afterwards.
    EXPECT_EQ(pService->PushTask(new ProbeTask(E_TASK_WRITE, &iDeleted, false)), 0u);
    EXPECT_EQ(iDeleted.load(), 1) << "the task is not leaked";
    EXPECT_EQ(pService->RetrieveRange(0, 1, 10), 0u);
}

// Integer columns can also be read as doubles, but not the other way round: Float(1.5f) gives 0
// from GetInt64, not a truncated 1. The value 5000000000 does not fit in 32 bits, so it would
// expose any narrowing on the way.
TEST(LeaderBoardColumnTest, ValuesReadByType)
{
    struct Case {
        LeaderBoardColumn column;
        LeaderBoardColumn::Type eType;
        int64_t iInt;
        double dDouble;
        std::u16string sString;
    };
    const Case cases[] = {
        {LeaderBoardColumn::Int32(-122000), LeaderBoardColumn::kInt32, -122000, -122000., u""},
        {LeaderBoardColumn::Int64(5000000000LL), LeaderBoardColumn::kInt64, 5000000000LL, 5e9, u""},
        {LeaderBoardColumn::Float(1.5f), LeaderBoardColumn::kFloat, 0, 1.5, u""},
        {LeaderBoardColumn::Double(-2.25), LeaderBoardColumn::kDouble, 0, -2.25, u""},
        {LeaderBoardColumn::String(u"Kai"), LeaderBoardColumn::kString, 0, 0., u"Kai"},
        {LeaderBoardColumn(), LeaderBoardColumn::kEmpty, 0, 0., u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.column.GetType(), c.eType);
        // The type is streamed into the message to show which row of the table failed.
        EXPECT_EQ(c.column.GetInt64(), c.iInt) << c.eType;
        EXPECT_DOUBLE_EQ(c.column.GetDouble(), c.dDouble) << c.eType;
        EXPECT_EQ(c.column.GetString(), c.sString) << c.eType;
    }
}

// Board 0's friends read of a count shows made-up rows until the real read ends; without a
// platform the read itself fails as not connected and the rows stay.
TEST_F(LeaderBoardServiceTest, FriendsCountOnBoardZeroPublishesTheTestRowsAndLuaReadsThem)
{
    Brenmor::Core::LuaScript::ResetInstance();
    const char* const names[] = {"BOARD_A"};
    ASSERT_EQ(LeaderBoardService::Create(1, names), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    const uint32_t uRead = pService->RetrieveFriendsCount(0, 3, false);
    // A copy taken straight after the call. The script further down reads the rows again once the
    // real read has failed, which shows that the failure did not clear them.
    const LeaderBoardResults results = pService->GetResults();
    ASSERT_EQ(results.aRows.size(), 3u);
    // Each score is 15686 lower than the one before: -122000 - 15686 = -137686, and again gives
    // -153372.
    const int64_t expected[] = {-122000, -137686, -153372};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results.aRows[i].sName, "Truc" + std::to_string(i));
        EXPECT_EQ(results.aRows[i].iRank, static_cast<int32_t>(i));
        ASSERT_EQ(results.aRows[i].aColumns.size(), 1u);
        EXPECT_EQ(results.aRows[i].aColumns[0].GetType(), LeaderBoardColumn::kInt64);
        EXPECT_EQ(results.aRows[i].aColumns[0].GetInt64(), expected[i]);
    }
    // Ranks count from 0, so three rows span 0 to 2 while the total is 3.
    EXPECT_EQ(results.iFirstRank, 0);
    EXPECT_EQ(results.iLastRank, 2);
    EXPECT_EQ(results.iTotal, 3);
    ASSERT_TRUE(WaitFor([&] {
        pService->Update(nullptr);
        return pService->GetRequestState(uRead).iStatus == LB_STATUS_ERROR;
    }));
    EXPECT_EQ(pService->GetRequestState(uRead).iError, LB_ERROR_CONNECTION_ERROR) << "platform not started";
    EXPECT_EQ(pService->GetReadError(), LB_ERROR_CONNECTION_ERROR);

    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    // Lua indexes players from 1 while ranks start at 0, so players[2] is Truc1 with rank 1, and
    // players[4] is nil. The field 'end' needs brackets because it is a reserved word in Lua.
    // Profile card indexes 0 and 4 lie just outside the three rows; they must be ignored without
    // raising an error, or DoString would not return 0.
    ASSERT_EQ(pLua->DoString("local d = Leaderboard.GetLeaderboardRetrieveData()\n"
                             "Got = string.format('%d %d %d %d %s %d %d %s', d.start, d['end'], d.count, #d.players,\n"
                             "  d.players[2].name, d.players[2].rank, d.players[2].columns[1],\n"
                             "  tostring(d.players[4]))\n"
                             "Status = Leaderboard.GetLeaderboardRetrieveStatus()\n"
                             "Error = Leaderboard.GetLeaderboardRetrieveError()\n"
                             "Text = Leaderboard.GetLocalizedOnlineServicesError(3)\n"
                             "Leaderboard.DisplayProfileCardFromLeaderboardPlayerIndex(0)\n"
                             "Leaderboard.DisplayProfileCardFromLeaderboardPlayerIndex(4)\n"),
              0);
    lua_State* L = pLua->GetState();
    lua_getglobal(L, "Got");
    EXPECT_STREQ(lua_tostring(L, -1), "0 2 3 3 Truc1 1 -137686 nil");
    lua_getglobal(L, "Status");
    EXPECT_EQ(lua_tonumber(L, -1), LB_STATUS_ERROR);
    lua_getglobal(L, "Error");
    EXPECT_EQ(lua_tonumber(L, -1), LB_ERROR_CONNECTION_ERROR);
    lua_getglobal(L, "Text");
    EXPECT_STREQ(lua_tostring(L, -1), "");
    // Removes the four globals pushed above. It comes after the comparisons because a pointer from
    // lua_tostring is only guaranteed while its value is on the stack.
    lua_pop(L, 4);
    // a wrong argument type is Lua's argument error, not a crash
    EXPECT_NE(pLua->DoString("Leaderboard.LeaderboardRetrieveDataByRange('x', 1, 2)"), 0);
}

TEST_F(LeaderBoardServiceTest, DebugReadoutShowsTasksAndStatuses)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    pService->PushTask(new ProbeTask(E_TASK_WRITE, &iDeleted, true));
    // The readout names both a current and a pending task, so the write has to be running before
    // the read is queued.
    ASSERT_TRUE(WaitFor([&] { return pService->GetCurrentTaskKind() == E_TASK_WRITE; }));
    pService->PushTask(new ProbeTask(E_TASK_READ_GAME_DATA, &iDeleted, false));
    pService->m_bShowDebugInfo = true;
    // Drops texts drawn earlier, so the list below holds only what this Update draws.
    Brenmor::Graphics::RenderUtils::ClearFrame();
    pService->Update(nullptr);
    std::vector<std::string> texts;
    for (const auto& text : Brenmor::Graphics::RenderUtils::GetTexts())
        texts.push_back(text.sText);
    // Compared as a whole, so order and wording both count. The retrieve status is NONE because
    // the read is still waiting, and the cancel flag is 0 because RequestCancel comes later.
    const std::vector<std::string> expected = {
        "Current Task type = E_TASK_WRITE", "Pending Task type = E_TASK_READ_GAME_DATA", "Cancel current task : 0",
        "Write status : IN_PROGRESS",       "Retrieve status : NONE",                    "Retrieve error : LB_ERROR_NONE",
        "Write error : LB_ERROR_NONE"};
    EXPECT_EQ(texts, expected);
    EXPECT_NE(Brenmor::Core::MenuDebug::FindEntry({"Leaderboard", "Show Debug Info"}), nullptr);
    pService->RequestCancel();
    pService->Update(nullptr);
    // the worker deletes the tasks, which count into this test's frame: stopped before it goes
    EXPECT_EQ(pService->Destroy(), 0);
}

// A stop asked for one read by its id reaches that read only: waiting behind an older read
// or a write it ends unrun, and the older read and the write go on; running, it is cancelled.
TEST_F(LeaderBoardServiceTest, AStopForOneReadLeavesTheOthersRunning)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    // The raw pointer stays valid only while the probe is held: once released, the worker may
    // delete it at any moment, so it is not touched after m_bRelease is set.
    auto* pOlder = new ProbeTask(E_TASK_READ, &iDeleted, true);
    const uint32_t uOlder = pService->PushTask(pOlder);
    ASSERT_TRUE(WaitFor([&] { return pService->GetCurrentTaskKind() == E_TASK_READ; }));
    auto* pWrite = new ProbeTask(E_TASK_WRITE, &iDeleted, true);
    const uint32_t uWrite = pService->PushTask(pWrite);
    const uint32_t uAsked = pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, false));
    pService->RequestCancel(uAsked);
    pService->Update(nullptr);
    EXPECT_EQ(pService->GetRequestState(uAsked).iStatus, LB_STATUS_ERROR);
    EXPECT_EQ(pService->GetRequestState(uAsked).iError, LB_ERROR_OTHER);
    EXPECT_FALSE(pOlder->m_bRelease.load()) << "the older read is not the one asked to stop";
    // The request was used up by dropping the waiting read, so it cannot carry over to a task that
    // runs later.
    EXPECT_FALSE(pService->IsCancelRequested());

    pOlder->m_bRelease.store(true); // the older read ends as it would; the write runs next
    // With the asked read gone, the write is the only task left to follow the older read.
    ASSERT_TRUE(WaitFor([&] { return pService->GetCurrentTaskKind() == E_TASK_WRITE; }));
    EXPECT_EQ(pService->GetRequestState(uOlder).iStatus, LB_STATUS_OK);
    // Held, so that it is still running when its IN_PROGRESS state is polled and when the stop
    // reaches it.
    const uint32_t uRunning = pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, true));
    pService->RequestCancel(uOlder); // a read already ended: nothing else stops
    pService->Update(nullptr);
    EXPECT_FALSE(pWrite->m_bRelease.load()) << "a write is never stopped for a read";
    EXPECT_EQ(pService->GetPendingTaskKind(), E_TASK_READ);
    pWrite->m_bRelease.store(true);
    ASSERT_TRUE(WaitFor([&] { return pService->GetRequestState(uRunning).iStatus == LB_STATUS_IN_PROGRESS; }));
    EXPECT_EQ(pService->GetRequestState(uWrite).iStatus, LB_STATUS_OK);
    pService->RequestCancel(uRunning);
    pService->Update(nullptr); // the running read asked for is cancelled (its probe then ends)
    // Four deletions: the older read, the write, the read dropped while waiting and the one
    // cancelled while running.
    ASSERT_TRUE(WaitFor([&] { return iDeleted.load() == 4; }));
    EXPECT_EQ(pService->GetRequestState(uRunning).iStatus, LB_STATUS_OK) << "the probe ends OK once released";
}

TEST_F(LeaderBoardServiceTest, ShutdownCancelsTheRunningRequestAndDropsTheWaitingOne)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, true));
    ASSERT_TRUE(WaitFor([&] { return pService->GetReadStatus() == LB_STATUS_IN_PROGRESS; }));
    pService->PushTask(new ProbeTask(E_TASK_WRITE, &iDeleted, false));
    EXPECT_EQ(pService->Destroy(), 0); // would hang if the running read were not cancelled
    // No wait is needed: when Destroy returns, both the running read and the waiting write have
    // been deleted.
    EXPECT_EQ(iDeleted.load(), 2);
    // The statuses can still be read after Destroy, until the object itself is deleted.
    EXPECT_EQ(pService->GetWriteStatus(), LB_STATUS_NONE) << "the waiting write never ran";
}

TEST(HttpClientTest, InitStartsOneWorkerOnce)
{
    HttpClientWin32 client;
    EXPECT_FALSE(client.IsCreated());
    EXPECT_EQ(client.Init(), 0);
    EXPECT_TRUE(client.IsCreated());
    // Repeating Init gives the same 0x10000 as repeating Create or Destroy on the leaderboard
    // service.
    EXPECT_EQ(client.Init(), 0x10000) << "the worker is already running";
}

TEST(SteamWrapperTest, TheFirstWrapperOwnsTheManager)
{
    // The wrapper is only the first one if no manager exists yet, so one left by another test
    // would invalidate the checks below.
    ASSERT_EQ(SteamManager::s_pInstance, nullptr);
    {
        // Constructing the wrapper is enough to create the manager, even though the wrapper is not
        // started. The inner scope ends its life before the last check, which shows that its
        // destructor removes the manager again.
        SteamWrapperWin32 wrapper;
        ASSERT_NE(SteamManager::s_pInstance, nullptr);
        EXPECT_FALSE(wrapper.IsStarted());
        EXPECT_FALSE(SteamManager::s_pInstance->HasReceivedStats());
    }
    EXPECT_EQ(SteamManager::s_pInstance, nullptr);
}
