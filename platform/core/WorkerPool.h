#pragma once
// A fixed set of worker threads that run a batch of independent jobs: the calling thread
// hands out N jobs, takes its own share of them, and returns once every job has run.
// Meant for short per-frame work (the cars' steps): workers that have just finished spin
// a little while for the next batch, then sleep until one comes, so an idle game leaves
// the cores alone.
//
// A batch asked for while one is running (a job that starts a batch, or a second thread)
// runs its jobs on the asking thread, one after another: jobs never wait on each other.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace Brenmor::Core {

class Thread;

class WorkerPool {
public:
    // Extra threads made for this machine: one per core beside the caller's, at most
    // kMaxThreads; none on a single core.
    static constexpr unsigned kMaxThreads = 7;
    static unsigned DefaultThreadCount();
    // The pool shared by the game's systems, made with the default count on first use.
    static WorkerPool& GetShared();

    explicit WorkerPool(unsigned uThreads);
    // Waits for the threads to end; must not run while a batch is being run.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned GetThreadCount() const { return static_cast<unsigned>(m_apThreads.size()); }

    // Runs job(i) once for every i in [0, uJobs), spread over the workers and the calling
    // thread; returns when all are done. The order the jobs run in is not defined: they
    // must not depend on each other. Nothing is allocated.
    template <typename Job>
    void Run(uint32_t uJobs, Job&& job)
    {
        auto call = [](void* pContext, uint32_t uIndex) { (*static_cast<std::remove_reference_t<Job>*>(pContext))(uIndex); };
        RunJobs(uJobs, call, const_cast<void*>(static_cast<const void*>(std::addressof(job))));
    }

    // Most jobs one batch hands out; a larger batch is handed out in parts of this size.
    static constexpr uint32_t kMaxJobsPerBatch = 0xffff;

private:
    using JobFunction = void (*)(void* pContext, uint32_t uIndex);

    void RunJobs(uint32_t uJobs, JobFunction pFunction, void* pContext);
    void RunBatch(uint32_t uJobs, JobFunction pFunction, void* pContext);
    // Claims and runs jobs of the batch now handed out until none is left.
    void TakeJobs();
    void WorkerLoop();

    // The batch being handed out, in one word so that a claim can only succeed on the batch
    // it read: batch number (high 32 bits), next job (16 bits), job count (low 16 bits).
    std::atomic<uint64_t> m_uTicket{0};
    JobFunction m_pFunction = nullptr; // of the batch on hand; set before its ticket
    void* m_pContext = nullptr;
    std::atomic<uint32_t> m_uPending{0}; // jobs of the batch not finished yet

    // Sleeping workers wait here for a new batch number (or the end).
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
    std::atomic<uint32_t> m_uSleepers{0};
    std::atomic<bool> m_bStopping{false};

    std::mutex m_runMutex; // one batch at a time; a second caller runs its jobs itself
    std::vector<std::unique_ptr<Thread>> m_apThreads;
};

} // namespace Brenmor::Core
