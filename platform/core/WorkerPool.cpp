#include "platform/core/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/core/Thread.h"

namespace Brenmor::Core {

namespace {

// How long a worker that has run out of jobs keeps looking for the next batch before it
// sleeps. The cars' steps come every ~100 us of wall time while the game runs fast: a
// worker that sleeps between them pays a wake-up for each.
constexpr std::chrono::microseconds kSpinTime{500};
// Spins between two looks at the clock.
constexpr int kSpinsPerClockRead = 16;
// Spins with the processor's pause before the spin yields the core at each look.
constexpr int kPauseSpins = 256;

// The pool whose job this thread is running (workers: always their pool): a batch asked
// for from inside a job runs on the spot.
thread_local const WorkerPool* t_pRunningPool = nullptr;

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

constexpr uint32_t BatchOf(uint64_t uTicket) { return static_cast<uint32_t>(uTicket >> 32); }
constexpr uint32_t NextOf(uint64_t uTicket) { return static_cast<uint32_t>(uTicket >> 16) & 0xffffu; }
constexpr uint32_t CountOf(uint64_t uTicket) { return static_cast<uint32_t>(uTicket) & 0xffffu; }
constexpr uint64_t kOneClaim = 1ull << 16;

} // namespace

unsigned WorkerPool::DefaultThreadCount()
{
    const unsigned uCores = std::thread::hardware_concurrency(); // 0 when unknown
    return uCores > 1 ? std::min(uCores - 1, kMaxThreads) : 0u;
}

WorkerPool& WorkerPool::GetShared()
{
    static WorkerPool s_pool(DefaultThreadCount());
    return s_pool;
}

WorkerPool::WorkerPool(unsigned uThreads)
{
    uThreads = std::min(uThreads, kMaxThreads);
    m_apThreads.reserve(uThreads);
    for (unsigned i = 0; i < uThreads; ++i) {
        auto pThread = std::make_unique<Thread>();
        CoreThreadConfig config;
        config.sName = "Worker " + std::to_string(i + 1);
        if (pThread->Start(config, [this] { WorkerLoop(); }) == 0)
            m_apThreads.push_back(std::move(pThread));
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_bStopping.store(true, std::memory_order_seq_cst);
    }
    m_wake.notify_all();
    m_apThreads.clear(); // each thread is joined as its object goes
}

void WorkerPool::RunJobs(uint32_t uJobs, JobFunction pFunction, void* pContext)
{
    if (uJobs == 0)
        return;
    // One job, no workers, or a batch asked for while one runs: on this thread, in order.
    const bool bInline = uJobs == 1 || m_apThreads.empty() || t_pRunningPool == this || !m_runMutex.try_lock();
    if (bInline) {
        for (uint32_t i = 0; i < uJobs; ++i)
            pFunction(pContext, i);
        return;
    }
    const WorkerPool* pOuter = t_pRunningPool;
    t_pRunningPool = this;
    for (uint32_t uFirst = 0; uFirst < uJobs; uFirst += kMaxJobsPerBatch) {
        const uint32_t uCount = std::min(uJobs - uFirst, kMaxJobsPerBatch);
        if (uFirst == 0) {
            RunBatch(uCount, pFunction, pContext);
            continue;
        }
        // the later parts: the same jobs, numbered from the part's first
        struct Part {
            JobFunction pFunction;
            void* pContext;
            uint32_t uFirst;
        } part{pFunction, pContext, uFirst};
        auto runPart = [](void* p, uint32_t i) {
            const Part& own = *static_cast<const Part*>(p);
            own.pFunction(own.pContext, own.uFirst + i);
        };
        RunBatch(uCount, runPart, &part);
    }
    t_pRunningPool = pOuter;
    m_runMutex.unlock();
}

void WorkerPool::RunBatch(uint32_t uJobs, JobFunction pFunction, void* pContext)
{
    m_pFunction = pFunction;
    m_pContext = pContext;
    m_uPending.store(uJobs, std::memory_order_relaxed);
    const uint64_t uBatch = static_cast<uint64_t>(BatchOf(m_uTicket.load(std::memory_order_relaxed)) + 1u);
    // Publishes the batch; sequentially consistent with the sleepers' count, so that either
    // a worker going to sleep sees the new batch or this thread sees it sleeping.
    m_uTicket.store((uBatch << 32) | uJobs, std::memory_order_seq_cst);
    const uint32_t uSleepers = m_uSleepers.load(std::memory_order_seq_cst);
    if (uSleepers > 0) {
        // The lock waits until a worker counted as sleeping really waits on the condition.
        { std::lock_guard<std::mutex> lock(m_sleepMutex); }
        if (uJobs - 1 >= uSleepers) {
            m_wake.notify_all();
        } else {
            for (uint32_t i = 0; i + 1 < uJobs; ++i)
                m_wake.notify_one();
        }
    }
    TakeJobs();
    // Jobs taken by workers may still be running.
    for (int iSpins = 0; m_uPending.load(std::memory_order_acquire) != 0; ++iSpins) {
        if (iSpins < 4096)
            CpuRelax();
        else
            std::this_thread::yield();
    }
}

void WorkerPool::TakeJobs()
{
    uint64_t uTicket = m_uTicket.load(std::memory_order_acquire);
    while (NextOf(uTicket) < CountOf(uTicket)) {
        if (!m_uTicket.compare_exchange_weak(uTicket, uTicket + kOneClaim, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
            continue;
        // The claim succeeded on the batch it read, whose last job is not done: its function
        // and context stay as they are until this job has been counted.
        m_pFunction(m_pContext, NextOf(uTicket));
        m_uPending.fetch_sub(1, std::memory_order_acq_rel);
        uTicket = m_uTicket.load(std::memory_order_acquire);
    }
}

void WorkerPool::WorkerLoop()
{
    t_pRunningPool = this;
    uint32_t uSeen = 0; // the pool's first batch number: one handed out before this thread began is still seen
    for (;;) {
        // A short spin for the next batch, then sleep.
        bool bNew = false;
        const auto start = std::chrono::steady_clock::now();
        for (int iSpins = 1; !bNew; ++iSpins) {
            if (m_bStopping.load(std::memory_order_relaxed))
                return;
            bNew = BatchOf(m_uTicket.load(std::memory_order_acquire)) != uSeen;
            if (!bNew && iSpins % kSpinsPerClockRead == 0 && std::chrono::steady_clock::now() - start > kSpinTime)
                break;
            // past the first few looks, other programs' threads waiting for this core go first
            if (iSpins < kPauseSpins)
                CpuRelax();
            else
                std::this_thread::yield();
        }
        if (!bNew) {
            std::unique_lock<std::mutex> lock(m_sleepMutex);
            m_uSleepers.fetch_add(1, std::memory_order_seq_cst);
            m_wake.wait(lock, [&] {
                return m_bStopping.load(std::memory_order_seq_cst) ||
                       BatchOf(m_uTicket.load(std::memory_order_seq_cst)) != uSeen;
            });
            m_uSleepers.fetch_sub(1, std::memory_order_relaxed);
            if (m_bStopping.load(std::memory_order_relaxed))
                return;
        }
        uSeen = BatchOf(m_uTicket.load(std::memory_order_acquire));
        TakeJobs();
    }
}

} // namespace Brenmor::Core
