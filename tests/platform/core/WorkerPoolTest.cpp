#include "platform/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace Brenmor::Core;

namespace {

// Runs uJobs jobs in each of uBatches batches and checks that every job of every batch ran
// exactly once before its batch returned.
void ExpectEachJobOnce(WorkerPool& pool, uint32_t uJobs, int iBatches)
{
    std::vector<std::atomic<int>> aRuns(uJobs);
    for (int b = 0; b < iBatches; ++b) {
        for (std::atomic<int>& runs : aRuns)
            runs.store(0);
        pool.Run(uJobs, [&](uint32_t i) { aRuns[i].fetch_add(1); });
        uint32_t uWrong = 0;
        for (const std::atomic<int>& runs : aRuns)
            uWrong += runs.load() != 1 ? 1u : 0u;
        ASSERT_EQ(uWrong, 0u) << "batch " << b << " of " << uJobs << " jobs";
    }
}

} // namespace

TEST(WorkerPool, RunsEveryJobExactlyOnce)
{
    struct Case {
        unsigned uThreads;
        uint32_t uJobs;
        int iBatches;
    };
    const Case aCases[] = {
        {0, 5, 3},       // no workers: the caller runs them all
        {1, 1, 3},       // a single job
        {1, 8, 500},     // a pool of one, many small batches back to back
        {3, 8, 2000},    // more jobs than threads, the cars' case
        {7, 3, 2000},    // fewer jobs than threads
        {7, 1000, 50},
        {2, 70000, 2},   // more than one batch can hand out at once
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.uThreads << " threads, " << c.uJobs << " jobs");
        WorkerPool pool(c.uThreads);
        EXPECT_EQ(pool.GetThreadCount(), c.uThreads);
        ExpectEachJobOnce(pool, c.uJobs, c.iBatches);
    }
}

TEST(WorkerPool, AnEmptyBatchRunsNothing)
{
    WorkerPool pool(2);
    int iRuns = 0;
    pool.Run(0, [&](uint32_t) { ++iRuns; });
    EXPECT_EQ(iRuns, 0);
    ExpectEachJobOnce(pool, 4, 2); // the pool still works after it
}

TEST(WorkerPool, TwoJobsRunAtTheSameTimeOnAPoolOfOne)
{
    // Each job waits until the other has started: only a worker beside the caller lets
    // both finish before the time limit.
    WorkerPool pool(1);
    std::atomic<int> iStarted{0};
    std::atomic<bool> bTimedOut{false};
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    pool.Run(2, [&](uint32_t) {
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            ids.insert(std::this_thread::get_id());
        }
        iStarted.fetch_add(1);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (iStarted.load() < 2) {
            if (std::chrono::steady_clock::now() > limit) {
                bTimedOut = true;
                return;
            }
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(bTimedOut);
    EXPECT_EQ(ids.size(), 2u);
}

TEST(WorkerPool, ABatchStartedFromAJobRunsInPlace)
{
    WorkerPool pool(3);
    constexpr uint32_t kOuter = 6, kInner = 5;
    std::vector<std::atomic<int>> aRuns(kOuter * kInner);
    pool.Run(kOuter, [&](uint32_t o) { pool.Run(kInner, [&](uint32_t i) { aRuns[o * kInner + i].fetch_add(1); }); });
    for (uint32_t i = 0; i < kOuter * kInner; ++i)
        EXPECT_EQ(aRuns[i].load(), 1) << "inner job " << i;
}

TEST(WorkerPool, TwoCallingThreadsEachGetTheirJobsDone)
{
    WorkerPool pool(2);
    constexpr uint32_t kJobs = 16;
    constexpr int kBatches = 300;
    std::vector<std::atomic<int>> aRuns[2] = {std::vector<std::atomic<int>>(kJobs), std::vector<std::atomic<int>>(kJobs)};
    auto caller = [&](int c) {
        for (int b = 0; b < kBatches; ++b)
            pool.Run(kJobs, [&](uint32_t i) { aRuns[c][i].fetch_add(1); });
    };
    std::thread other(caller, 1);
    caller(0);
    other.join();
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < kJobs; ++i)
            EXPECT_EQ(aRuns[c][i].load(), kBatches) << "caller " << c << ", job " << i;
}

TEST(WorkerPool, GoesAwayWhileIdle)
{
    // Destroyed at once, while its workers still look for work, and once they sleep: each
    // must return (a hang fails the run by its time limit).
    struct Case {
        bool bRunFirst;
        int iIdleMillis;
    };
    const Case aCases[] = {{false, 0}, {true, 0}, {true, 1}, {true, 50}, {false, 50}};
    for (const Case& c : aCases) {
        auto pPool = std::make_unique<WorkerPool>(WorkerPool::kMaxThreads);
        if (c.bRunFirst)
            ExpectEachJobOnce(*pPool, 8, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.iIdleMillis));
        pPool.reset();
    }
    SUCCEED();
}

TEST(WorkerPool, SleepingWorkersWakeForTheNextBatch)
{
    WorkerPool pool(3);
    ExpectEachJobOnce(pool, 8, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // well past the spin: asleep
    std::atomic<int> iStarted{0};
    std::atomic<bool> bTimedOut{false};
    // four jobs that each wait for all four to start: every worker must have woken
    pool.Run(4, [&](uint32_t) {
        iStarted.fetch_add(1);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (iStarted.load() < 4) {
            if (std::chrono::steady_clock::now() > limit) {
                bTimedOut = true;
                return;
            }
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(bTimedOut);
}

TEST(WorkerPool, OneThreadPerCoreBesideTheCallerAtMostSeven)
{
    const unsigned uCores = std::thread::hardware_concurrency();
    const unsigned uExpected = uCores <= 1 ? 0u : std::min(uCores - 1, 7u);
    EXPECT_EQ(WorkerPool::DefaultThreadCount(), uExpected);
    EXPECT_EQ(WorkerPool::GetShared().GetThreadCount(), uExpected);
    EXPECT_EQ(&WorkerPool::GetShared(), &WorkerPool::GetShared());
}
