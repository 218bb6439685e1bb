#pragma once
// Runs one short job over the indices 0..N-1 on the calling thread and a few worker threads
// at once, and returns when every index is done. Meant for work split in a handful of
// pieces of a few microseconds each, many times a frame (one car's drive update, one car's
// wheel rays): the workers stay awake for a short while after a run so that the next one
// starts at once, then sleep until they are needed again.
//
// Each index must touch only what is its own: the runner gives no order between indices,
// so results never depend on how many workers there are. Runs do not nest: a job that
// calls Run again runs the inner run on its own thread alone.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace Brenmor::Core {

class ParallelRunner {
public:
    // The runner the game shares; its workers start on the first run that can use them.
    static ParallelRunner& Shared();

    ParallelRunner();
    ~ParallelRunner();
    ParallelRunner(const ParallelRunner&) = delete;
    ParallelRunner& operator=(const ParallelRunner&) = delete;

    // Workers beside the calling thread: 0 runs every index on the caller. The default is
    // one less than the machine's hardware threads, at most 3, or QOR_WORKERS from the
    // environment (at most kMaxWorkers). Not during a run.
    void SetWorkerCount(unsigned uCount);
    unsigned GetWorkerCount() const { return m_uWanted; }
    static constexpr unsigned kMaxWorkers = 7;

    // Calls job(i) once for every i below uCount and returns when all calls have returned.
    template <class Job>
    void Run(size_t uCount, Job&& job)
    {
        RunRaw(uCount, [](void* pJob, size_t i) { (*static_cast<std::remove_reference_t<Job>*>(pJob))(i); },
               static_cast<void*>(&job));
    }

private:
    using JobFn = void (*)(void*, size_t);
    void RunRaw(size_t uCount, JobFn fn, void* pJob);
    void StartWorkers();
    void StopWorkers();
    void WorkerLoop(unsigned uThread, uint64_t uSeenRun);
    // Runs indices of run uTicket's generation until none is left or that run is over. Thread
    // uThread (0: the one that started the run, 1.. the workers) takes its own share first.
    void TakeIndices(uint64_t uTicket, unsigned uThread);
    // For runs of at most kMostClaimed indices: takes index i if no thread has yet.
    bool Claim(size_t i);
    static constexpr size_t kMostClaimed = 64;

    unsigned m_uWanted = 0;
    std::vector<std::thread> m_workers;
    // The current run. Its job is published by a release store of m_uTicket, which holds the
    // run's number (high 32 bits), its index count (next 16) and the next index to take (low
    // 16). An index is taken by moving the ticket on from exactly (run, count, index) with
    // the index below the count; the run cannot end before that index is done, so the job
    // read after taking it is the run's, and a worker that looked at an earlier run can
    // never take an index of a later one.
    //
    // Runs of at most kMostClaimed indices hand them out by claims instead (bit i: index i
    // taken, every bit past the count set), so that each thread can take the same share as in
    // the last run first: a car's state stays in the caches of the core that stepped it. The
    // claims are set for a run after its job and before its ticket (release), and a claim
    // reads them (acquire): a worker still busy with an earlier run that claims an index of
    // the next one does that run's job, as any other thread would.
    //
    // Each group below has a cache line of its own: idle workers read the ticket over and
    // over, and any other write of a run to their line would take it from them all.
    // The ticket and the quit flag: watched by idle workers.
    alignas(64) std::atomic<uint64_t> m_uTicket{0};
    std::atomic<bool> m_bQuit{false};
    // The job: written by the starting thread before the run, read with each index taken.
    alignas(64) std::atomic<JobFn> m_fn{nullptr};
    std::atomic<void*> m_pJob{nullptr};
    std::atomic<bool> m_bRunning{false};
    // The claims, then the indices done.
    alignas(64) std::atomic<uint64_t> m_uClaimed{~uint64_t{0}};
    alignas(64) std::atomic<size_t> m_uDone{0};
    // Sleeping workers wait here; a run wakes them only when some are asleep.
    alignas(64) std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<int> m_iSleeping{0};
};

} // namespace Brenmor::Core
