// The parallel runner: every index of a run is done exactly once whatever the number of
// workers, a run returns only when all are done, runs follow each other without losing or
// repeating an index, a run inside a run stays on its thread, and workers that fell asleep
// between runs come back for the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ParallelRunner.h"

using Brenmor::Core::ParallelRunner;

namespace {

// A result that depends on the index only, and takes a little while to work out.
uint64_t Work(size_t i)
{
    uint64_t x = 0x9e3779b97f4a7c15ull ^ i;
    for (int k = 0; k < 2000; ++k)
        x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

} // namespace

TEST(ParallelRunner, EveryIndexRunsOnceAndTheResultsDoNotDependOnTheWorkers)
{
    struct Case {
        unsigned uWorkers;
        size_t uCount;
    };
    // (runs of up to 64 indices hand them out by claims, longer ones by the ticket)
    const Case cases[] = {{0, 8},  {1, 0},  {1, 1},  {1, 2},  {1, 8},   {3, 3},
                          {3, 8},  {3, 50}, {3, 63}, {3, 64}, {3, 65},  {7, 8}, {7, 64}, {7, 200}};
    for (const Case& c : cases) {
        ParallelRunner runner;
        runner.SetWorkerCount(c.uWorkers);
        std::vector<std::atomic<int>> aCalls(c.uCount);
        std::vector<uint64_t> aResult(c.uCount, 0);
        runner.Run(c.uCount, [&](size_t i) {
            aCalls[i].fetch_add(1);
            aResult[i] = Work(i);
        });
        for (size_t i = 0; i < c.uCount; ++i) {
            EXPECT_EQ(aCalls[i].load(), 1) << c.uWorkers << " workers, index " << i << " of " << c.uCount;
            EXPECT_EQ(aResult[i], Work(i)) << c.uWorkers << " workers, index " << i << " of " << c.uCount;
        }
    }
}

TEST(ParallelRunner, RunsFollowingEachOtherNeitherLoseNorRepeatAnIndex)
{
    ParallelRunner runner;
    runner.SetWorkerCount(3);
    std::vector<std::atomic<int>> aCalls(70);
    // short runs of changing length, now and then one about the size where the claims give
    // way to the ticket: a worker late from one run must not do an index of the next twice,
    // nor count it done
    for (int iRun = 0; iRun < 20000; ++iRun) {
        const size_t uCount = iRun % 7 == 6 ? 60 + static_cast<size_t>(iRun % 9) : 2 + static_cast<size_t>(iRun % 15);
        for (size_t i = 0; i < uCount; ++i)
            aCalls[i].store(0, std::memory_order_relaxed);
        runner.Run(uCount, [&](size_t i) { aCalls[i].fetch_add(1, std::memory_order_relaxed); });
        for (size_t i = 0; i < uCount; ++i)
            ASSERT_EQ(aCalls[i].load(), 1) << "run " << iRun << ", index " << i;
    }
}

TEST(ParallelRunner, ARunInsideARunStaysOnItsThread)
{
    ParallelRunner runner;
    runner.SetWorkerCount(3);
    std::atomic<int> iInner{0};
    std::mutex mutex;
    bool bOtherThread = false;
    runner.Run(4, [&](size_t) {
        const std::thread::id outer = std::this_thread::get_id();
        runner.Run(5, [&](size_t) {
            iInner.fetch_add(1);
            if (std::this_thread::get_id() != outer) {
                std::lock_guard<std::mutex> lock(mutex);
                bOtherThread = true;
            }
        });
    });
    EXPECT_EQ(iInner.load(), 20);
    EXPECT_FALSE(bOtherThread);
}

TEST(ParallelRunner, WorkersAsleepAfterAQuietSpellComeBackForTheNextRun)
{
    ParallelRunner runner;
    runner.SetWorkerCount(3);
    // Each index waits until the four threads are all inside the run (or a time limit):
    // only when every worker took part do all four see the others.
    auto runTogether = [&runner] {
        std::atomic<int> iInside{0};
        std::atomic<int> iSawAll{0};
        runner.Run(4, [&](size_t) {
            iInside.fetch_add(1);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (iInside.load() < 4 && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            if (iInside.load() == 4)
                iSawAll.fetch_add(1);
        });
        return iSawAll.load();
    };
    EXPECT_EQ(runTogether(), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // far past the time a worker stays awake
    EXPECT_EQ(runTogether(), 4);
    // none: every index on the calling thread
    runner.SetWorkerCount(0);
    std::set<std::thread::id> threads;
    std::mutex mutex;
    runner.Run(6, [&](size_t) {
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(ParallelRunner, TheWorkerCountComesFromTheEnvironmentWhenItIsACountFrom0To7)
{
    const unsigned uHardware = std::thread::hardware_concurrency();
    const unsigned uDefault = uHardware > 1 ? std::min(uHardware - 1, 3u) : 0u;
    struct Case {
        const char* pValue; // null: not set
        unsigned uExpected;
    };
    const Case cases[] = {{nullptr, uDefault}, {"0", 0}, {"2", 2}, {"7", 7}, {"8", uDefault}, {"-1", uDefault},
                          {"abc", uDefault}, {"2x", uDefault}, {"", uDefault}, {"99999999999999999999", uDefault}};
    const char* pBefore = std::getenv("QOR_WORKERS");
    const std::string sBefore = pBefore ? pBefore : "";
    for (const Case& c : cases) {
        if (c.pValue)
            setenv("QOR_WORKERS", c.pValue, 1);
        else
            unsetenv("QOR_WORKERS");
        ParallelRunner runner;
        EXPECT_EQ(runner.GetWorkerCount(), c.uExpected) << (c.pValue ? c.pValue : "(not set)");
    }
    if (pBefore)
        setenv("QOR_WORKERS", sBefore.c_str(), 1);
    else
        unsetenv("QOR_WORKERS");
}
