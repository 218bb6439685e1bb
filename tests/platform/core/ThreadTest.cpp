/*
 * Exercises the clock, the atomic word operations, threads and their locks, and the task queue.
 * Where a thread, mutex or task manager refuses a call, the tests expect 0x10000, and 0 on
 * success. The tests that cancel or destroy park a task inside Exec and wait for its started flag
 * before going on, so they know which tasks are running and which are still queued. Shared
 * counters outlive the tasks and show what ran, was cancelled or was deleted after the objects are
 * gone.
 */
#include "platform/core/Clock.h"
#include "platform/core/Interlocked.h"
#include "platform/core/Log.h"
#include "platform/core/TaskManager.h"
#include "platform/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;

TEST(Clock, AdvancesOnlyWhenTheEngineSaysSo)
{
    Clock clock;
    EXPECT_EQ(clock.GetCurrentClock(), 0.f);
    clock.Advance(0.01f);
    clock.Advance(0.02f);
    EXPECT_FLOAT_EQ(clock.GetCurrentClock(), 0.03f);
    // The frame time is the last step alone, while the clock holds the sum 0.01 + 0.02.
    EXPECT_FLOAT_EQ(clock.GetFrameTime(), 0.02f);
    EXPECT_EQ(clock.GetFrameCount(), 2u);
    clock.Advance(-1.f); // never runs backwards
    EXPECT_FLOAT_EQ(clock.GetCurrentClock(), 0.03f);
    clock.Set(100.0);
    EXPECT_EQ(clock.GetCurrentClock(), 100.f);
    clock.Reset();
    EXPECT_EQ(clock.GetCurrentClockPrecise(), 0.0);

    // This clock is shared by the whole program, so the test compares against the time it found
    // and puts that back at the end.
    const double before = GetClock()->GetCurrentClockPrecise();
    AdvanceClock(0.5f);
    EXPECT_DOUBLE_EQ(GetClock()->GetCurrentClockPrecise(), before + 0.5);
    SetClock(before);
}

TEST(Interlocked, OperationsOnPlainWords)
{
    uint32_t word = 0;
    InterlockWrite32(&word, 5);
    EXPECT_EQ(InterlockRead32(&word), 5u);
    EXPECT_EQ(InterlockIncrement32(&word), 6u);
    EXPECT_EQ(InterlockDecrement32(&word), 5u);
    // Returns the old value, 5, unlike increment and decrement above, which return the new one.
    EXPECT_EQ(InterlockExchange32(&word, 9u), 5u);
    // Compare-and-swap returns the previous value: swapped only when it equals the comparand.
    EXPECT_EQ(InterlockCompareExchange32(&word, 1u, 0u), 9u);
    EXPECT_EQ(word, 9u);
    // The new value comes before the comparand: 9 matches, so the word becomes 1 and the call
    // still returns the earlier 9.
    EXPECT_EQ(InterlockCompareExchange32(&word, 1u, 9u), 9u);
    EXPECT_EQ(word, 1u);
    int32_t signedWord = 0;
    EXPECT_EQ(InterlockDecrement32(&signedWord), -1);

    uint32_t counter = 0;
    std::vector<std::unique_ptr<Thread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(std::make_unique<Thread>());
        threads.back()->Start([&counter]() {
            for (int i = 0; i < 10000; ++i)
                InterlockIncrement32(&counter);
        });
    }
    // The counter is a plain word, so it may be read directly only once no thread writes to it.
    // Four threads adding 10000 each must give 40000; a lost update would leave less.
    for (auto& pThread : threads)
        pThread->Join();
    EXPECT_EQ(counter, 40000u);
}

TEST(Thread, StartJoinAndRefuseASecondStart)
{
    std::atomic<int> runs{0};
    Thread thread(GetBrenmorThreadConfig("OnlineServicesThread"));
    EXPECT_EQ(thread.GetName(), "OnlineServicesThread");
    EXPECT_EQ(thread.Start([&]() { ++runs; }), 0);
    // The first function may already have returned by now; the start is refused all the same, and
    // the count of 1 below shows that the second function never ran.
    EXPECT_EQ(thread.Start([&]() { ++runs; }), 0x10000);
    thread.Join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(thread.Start({}), 0x10000);
}

// A worker writing to a connection whose other end is gone sees EPIPE and goes on; the
// broken-pipe signal would otherwise end the whole program (the test binary included).
TEST(Thread, AWriteToADroppedConnectionFailsInsteadOfEndingTheProgram)
{
    // ASSERT_EQ returns from the enclosing function without a value, so this lambda must return
    // void and hands its results out by reference.
    const auto writeToDropped = [](int& iResult, int& iError) {
        int aSockets[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, aSockets), 0);
        ::close(aSockets[1]);
        iResult = static_cast<int>(::write(aSockets[0], "x", 1));
        // Read on the writing thread, since errno belongs to each thread, and before the next
        // close, which could overwrite it.
        iError = errno;
        ::close(aSockets[0]);
    };
    int iResult = 0;
    int iError = 0;
    Thread worker(GetBrenmorThreadConfig("OnlineServicesThread"));
    ASSERT_EQ(worker.Start([&]() { writeToDropped(iResult, iError); }), 0);
    worker.Join();
    EXPECT_EQ(iResult, -1);
    EXPECT_EQ(iError, EPIPE);

    // a thread of the standard library that blocks the signal itself, as the platform client does
    iResult = 0;
    std::thread plain([&]() {
        // A signal mask belongs to one thread, so the call has to come from the thread that
        // writes, and before the write. The Thread above needed no such call in its function.
        BlockBrokenPipeSignal();
        writeToDropped(iResult, iError);
    });
    plain.join();
    EXPECT_EQ(iResult, -1);
    EXPECT_EQ(iError, EPIPE);
}

TEST(Mutex, DestroyWithoutCreateIsLogged)
{
    Mutex mutex;
    EXPECT_EQ(mutex.Create(), 0);
    EXPECT_EQ(mutex.Destroy(), 0);
    // Starts after the successful Destroy, so the message found can only come from the second one.
    LogCapture capture;
    EXPECT_EQ(mutex.Destroy(), 0x10000);
    EXPECT_TRUE(capture.Contains("Failed to close the handle to a mutex", LOG_ERROR));
}

TEST(Condition, WakesAWaiterThatChecksItsFlag)
{
    Mutex mutex;
    Condition condition(mutex);
    bool bReady = false;
    int iSeen = 0;
    Thread waiter;
    waiter.Start([&]() {
        ScopedLock lock(mutex);
        // The flag decides, not the wakeup: if the signal came before this thread got the lock,
        // the loop is skipped, and a wakeup without cause goes back to waiting.
        while (!bReady)
            condition.Wait();
        iSeen = 1;
    });
    {
        // Setting the flag under the same mutex keeps the change from falling between the waiter's
        // check and its wait, where the signal would be lost.
        ScopedLock lock(mutex);
        bReady = true;
        condition.Signal();
    }
    waiter.Join();
    EXPECT_EQ(iSeen, 1);
    ScopedLock lock(mutex);
    // Nobody is left to signal, so the wait runs out and reports false.
    EXPECT_FALSE(condition.WaitFor(1));
}

namespace {

// Atomic because workers count here while the test thread reads. Must outlive the tasks, which
// hold a reference and still count in their destructor.
struct Counters {
    std::atomic<int> iExec{0};
    std::atomic<int> iCancel{0};
    std::atomic<int> iDeleted{0};
};

// A task that can be held inside Exec until the test releases it.
struct TestTask : Task {
    TestTask(Counters& counters, std::atomic<bool>* pGate = nullptr) : m_counters(counters), m_pGate(pGate) {}
    ~TestTask() override { ++m_counters.iDeleted; }
    void Exec() override
    {
        m_bStarted = true;
        // Ends when there is no gate, when the gate opens or when the task is cancelled. The run
        // is counted in all three cases, so a task cancelled while running still adds one to
        // iExec.
        while (m_pGate && !m_pGate->load() && !IsCancelled())
            Thread::Sleep(1);
        ++m_counters.iExec;
    }
    void OnCancel() override { ++m_counters.iCancel; }
    Counters& m_counters;
    std::atomic<bool>* m_pGate;
    std::atomic<bool> m_bStarted{false};
};

// Has no time limit, so the task must already be queued with a worker free to take it. The flag
// lives inside the task; a closed gate keeps that task from finishing and being deleted during the
// polling.
void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load())
        Thread::Sleep(1);
}

} // namespace

TEST(TaskManager, RunsTasksInOrderAndMarksThemFinished)
{
    TaskManager manager;
    // A single worker makes the order certain and lets the tasks append to a plain vector without
    // a lock.
    ASSERT_EQ(manager.Create(GetBrenmorThreadConfig("HttpClient"), 1), 0);
    EXPECT_EQ(manager.Create(GetBrenmorThreadConfig("HttpClient"), 1), 0x10000);
    Counters counters;
    std::vector<int> order;
    struct OrderTask : Task {
        OrderTask(std::vector<int>& order, int i) : m_order(order), m_i(i) {}
        void Exec() override { m_order.push_back(m_i); }
        std::vector<int>& m_order;
        int m_i;
    };
    // These live on the stack and do not ask for deletion, so the manager must leave them alone;
    // they have to stay alive until it is idle.
    OrderTask a(order, 1), b(order, 2), c(order, 3);
    a.SetTaskNumber(manager.NextTaskNumber());
    EXPECT_EQ(a.GetTaskNumber(), 1u);
    EXPECT_EQ(manager.EnqueueTask(&a), 0);
    EXPECT_EQ(manager.EnqueueTask(&b), 0);
    EXPECT_EQ(manager.EnqueueTask(&c), 0);
    auto* pSelfDeleting = new TestTask(counters);
    pSelfDeleting->DeleteAfterExec(true);
    EXPECT_EQ(manager.EnqueueTask(pSelfDeleting), 0);
    manager.WaitUntilIdle();
    EXPECT_TRUE(a.IsFinished() && b.IsFinished() && c.IsFinished());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(counters.iExec.load(), 1);
    EXPECT_EQ(counters.iDeleted.load(), 1);
    EXPECT_EQ(manager.Destroy(), 0);
    EXPECT_EQ(manager.Destroy(), 0x10000);
    EXPECT_EQ(manager.EnqueueTask(&a), 0x10000); // no workers
}

TEST(TaskManager, CancellingAQueuedTaskCallsOnCancelOnceAndNeverRunsIt)
{
    TaskManager manager;
    ASSERT_EQ(manager.Create(GetBrenmorThreadConfig("Worker"), 1), 0);
    Counters blockerCounters, counters;
    std::atomic<bool> gate{false};
    auto* pBlocker = new TestTask(blockerCounters, &gate);
    pBlocker->DeleteAfterExec(true);
    manager.EnqueueTask(pBlocker);
    // Until the only worker has taken the blocker, the blocker could itself still be in the queue,
    // and the count of 1 below would not be certain.
    WaitFor(pBlocker->m_bStarted);

    auto* pQueued = new TestTask(counters); // the caller's task
    ASSERT_EQ(manager.EnqueueTask(pQueued), 0);
    EXPECT_EQ(manager.EnqueueTask(pQueued), 0x10000); // already queued
    EXPECT_EQ(manager.GetQueuedCount(), 1u);
    manager.CancelTask(pQueued); // the manager takes it and deletes it
    EXPECT_EQ(manager.GetQueuedCount(), 0u);
    // Only opened after the cancel, so the queued task had no chance to run; left closed, it would
    // keep the blocker from finishing.
    gate = true;
    manager.WaitUntilIdle();
    EXPECT_EQ(counters.iCancel.load(), 1);
    EXPECT_EQ(counters.iExec.load(), 0);
    EXPECT_EQ(counters.iDeleted.load(), 1);
    EXPECT_EQ(blockerCounters.iExec.load(), 1);
    EXPECT_EQ(blockerCounters.iCancel.load(), 0);
}

TEST(TaskManager, CancellingARunningTaskLetsItReturnAndDeletesIt)
{
    TaskManager manager;
    ASSERT_EQ(manager.Create(GetBrenmorThreadConfig("Worker"), 1), 0);
    Counters counters;
    std::atomic<bool> gate{false}; // never opened: only the cancel flag ends Exec
    auto* pTask = new TestTask(counters, &gate);
    // Deletion after Exec was not asked for: it is CancelTask that hands the task over, so pTask
    // must not be used after that call.
    manager.EnqueueTask(pTask);
    WaitFor(pTask->m_bStarted);
    manager.CancelTask(pTask);
    manager.WaitUntilIdle();
    EXPECT_EQ(counters.iCancel.load(), 1);
    EXPECT_EQ(counters.iExec.load(), 1);
    EXPECT_EQ(counters.iDeleted.load(), 1);
}

TEST(TaskManager, DestroyCancelsWhatIsLeftAndJoins)
{
    Counters counters;
    // Stays closed to the end and is declared outside the block, because running tasks read it
    // until Destroy has returned.
    std::atomic<bool> gate{false};
    auto* pRunning = new TestTask(counters, &gate);
    pRunning->DeleteAfterExec(true);
    auto* pOwned = new TestTask(counters);
    auto* pManaged = new TestTask(counters);
    pManaged->DeleteAfterExec(true);
    {
        TaskManager manager;
        ASSERT_EQ(manager.Create(GetBrenmorThreadConfig("Worker"), 2), 0);
        manager.EnqueueTask(pRunning);
        WaitFor(pRunning->m_bStarted);
        // With two workers the others might start; hold them behind the running one.
        auto* pSecondBlocker = new TestTask(counters, &gate);
        pSecondBlocker->DeleteAfterExec(true);
        manager.EnqueueTask(pSecondBlocker);
        // Both workers are now held, so the next two tasks are certain to be still queued when
        // Destroy is called.
        WaitFor(pSecondBlocker->m_bStarted);
        manager.EnqueueTask(pOwned);
        manager.EnqueueTask(pManaged);
        EXPECT_EQ(manager.Destroy(), 0); // returns only once the blocked tasks saw their cancel flag
    }
    // Destroy cancels this task but does not take it over as CancelTask would, so it can still be
    // read here and is deleted by the test.
    EXPECT_TRUE(pOwned->IsFinished());
    EXPECT_TRUE(pOwned->IsCancelled());
    EXPECT_EQ(counters.iExec.load(), 2);   // the two running ones
    EXPECT_EQ(counters.iCancel.load(), 4); // every task once
    // Of the four tasks, the three marked for deletion are gone, and pOwned is the one remaining.
    EXPECT_EQ(counters.iDeleted.load(), 3);
    delete pOwned;
}
