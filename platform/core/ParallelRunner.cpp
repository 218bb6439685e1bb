#include "platform/core/ParallelRunner.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <type_traits>

#include "platform/core/Log.h"
#include "platform/core/Thread.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QOR_SPIN_PAUSE() _mm_pause()
#else
#define QOR_SPIN_PAUSE() std::this_thread::yield()
#endif

namespace Brenmor::Core {

namespace {

// How long an idle worker keeps watching for the next run before it sleeps: a frame's
// runs come within a few hundred microseconds of each other.
constexpr auto kSpinTime = std::chrono::microseconds(300);

// How long the thread that started a run waits for its last indices before it lets other
// work have its core between looks.
constexpr auto kWaitPatience = std::chrono::microseconds(50);

constexpr unsigned kDefaultMaxWorkers = 3;

// Indices of a run, in 16 bits of the ticket.
constexpr uint64_t kIndexMask = 0xffff;

unsigned DefaultWorkerCount()
{
    if (const char* pWorkers = std::getenv("QOR_WORKERS")) {
        char* pEnd = nullptr;
        const unsigned long uAsked = std::strtoul(pWorkers, &pEnd, 10);
        if (pEnd != pWorkers && *pEnd == '\0' && pWorkers[0] != '-' && uAsked <= ParallelRunner::kMaxWorkers)
            return static_cast<unsigned>(uAsked);
        QMU_LOG(LOG_WARNING, 0, "QOR_WORKERS=\"%s\" is not a worker count from 0 to %u: the default is used", pWorkers,
                ParallelRunner::kMaxWorkers);
    }
    // Three at most by default: eight cars' step work is done in two turns of four threads,
    // and on a machine busy with other programs more waiting workers cost more than they
    // bring (a worker put off its core halfway through a car holds up the whole step).
    const unsigned uHardware = std::thread::hardware_concurrency();
    return uHardware > 1 ? std::min(uHardware - 1, kDefaultMaxWorkers) : 0u;
}

} // namespace

ParallelRunner& ParallelRunner::Shared()
{
    static ParallelRunner s_runner;
    return s_runner;
}

ParallelRunner::ParallelRunner() : m_uWanted(DefaultWorkerCount()) {}

ParallelRunner::~ParallelRunner() { StopWorkers(); }

void ParallelRunner::SetWorkerCount(unsigned uCount)
{
    uCount = std::min(uCount, kMaxWorkers);
    if (uCount == m_uWanted)
        return;
    StopWorkers();
    m_uWanted = uCount;
}

void ParallelRunner::StartWorkers()
{
    m_bQuit.store(false, std::memory_order_relaxed);
    // a new worker waits for the run after the last one started, even if it only gets going
    // once the next run is under way
    const uint64_t uSeenRun = m_uTicket.load(std::memory_order_relaxed) >> 32;
    for (unsigned u = 0; u < m_uWanted; ++u) {
        try {
            m_workers.emplace_back([this, u, uSeenRun] { WorkerLoop(u + 1, uSeenRun); });
        } catch (const std::system_error& error) {
            // the runs never wait on a worker to make progress: go on with those made
            QMU_LOG(LOG_WARNING, 0, "parallel runner: worker %u of %u could not start (%s)", u + 1, m_uWanted,
                    error.what());
            m_uWanted = static_cast<unsigned>(m_workers.size());
            break;
        }
    }
}

void ParallelRunner::StopWorkers()
{
    if (m_workers.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

bool ParallelRunner::Claim(size_t i)
{
    const uint64_t uBit = uint64_t{1} << i;
    return (m_uClaimed.fetch_or(uBit, std::memory_order_acquire) & uBit) == 0;
}

void ParallelRunner::TakeIndices(uint64_t uTicket, unsigned uThread)
{
    const uint64_t uRun = uTicket >> 32;
    const size_t uCount = static_cast<size_t>((uTicket >> 16) & kIndexMask);
    if (uCount <= kMostClaimed) {
        // Its own share first, i = thread, thread + threads, ... as in every run of this
        // size; then whatever is left, lowest first. A claim made after this run ended is
        // the next run's index: its job was stored before the claims were reset for it.
        const size_t uThreads = m_uWanted + 1u;
        auto runIndex = [this](size_t i) {
            m_fn.load(std::memory_order_relaxed)(m_pJob.load(std::memory_order_relaxed), i);
            m_uDone.fetch_add(1, std::memory_order_release);
        };
        for (size_t i = uThread; i < uCount; i += uThreads)
            if (Claim(i))
                runIndex(i);
        for (uint64_t uFree = ~m_uClaimed.load(std::memory_order_acquire); uFree != 0;
             uFree = ~m_uClaimed.load(std::memory_order_acquire)) {
            const size_t i = static_cast<size_t>(std::countr_zero(uFree));
            if (Claim(i))
                runIndex(i);
        }
        return;
    }
    for (;;) {
        const uint64_t uCount = (uTicket >> 16) & kIndexMask;
        const uint64_t uIndex = uTicket & kIndexMask;
        if ((uTicket >> 32) != uRun || uIndex >= uCount)
            return;
        if (!m_uTicket.compare_exchange_weak(uTicket, uTicket + 1, std::memory_order_acquire,
                                             std::memory_order_acquire))
            continue;
        m_fn.load(std::memory_order_relaxed)(m_pJob.load(std::memory_order_relaxed), static_cast<size_t>(uIndex));
        m_uDone.fetch_add(1, std::memory_order_release);
        uTicket = m_uTicket.load(std::memory_order_acquire);
    }
}

void ParallelRunner::RunRaw(size_t uCount, JobFn fn, void* pJob)
{
    if (uCount == 0)
        return;
    // One index, no workers, too many indices, or a run from inside a run: all on this thread.
    bool bIdle = false;
    if (uCount == 1 || m_uWanted == 0 || uCount > kIndexMask ||
        !m_bRunning.compare_exchange_strong(bIdle, true, std::memory_order_acquire)) {
        for (size_t i = 0; i < uCount; ++i)
            fn(pJob, i);
        return;
    }
    if (m_workers.empty())
        StartWorkers();
    m_fn.store(fn, std::memory_order_relaxed);
    m_pJob.store(pJob, std::memory_order_relaxed);
    m_uDone.store(0, std::memory_order_relaxed);
    if (uCount <= kMostClaimed)
        m_uClaimed.store(uCount == kMostClaimed ? 0 : ~uint64_t{0} << uCount, std::memory_order_release);
    const uint64_t uTicket = (((m_uTicket.load(std::memory_order_relaxed) >> 32) + 1) << 32) | (uint64_t{uCount} << 16);
    m_uTicket.store(uTicket, std::memory_order_seq_cst);
    if (m_iSleeping.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(m_mutex); // a worker going to sleep sees the new run or gets this wake
        m_wake.notify_all();
    }
    TakeIndices(uTicket, 0);
    // The last indices are being done elsewhere, normally within a few microseconds: watch
    // for them without leaving the core, since giving it up costs a system call whose return
    // can come well after they are done. Only a wait far longer than a run's work means
    // their thread is waiting for a core on a busy machine; then ours is given up now and then.
    std::chrono::steady_clock::time_point patienceEnd{};
    for (unsigned uTurn = 1; m_uDone.load(std::memory_order_acquire) < uCount; ++uTurn) {
        QOR_SPIN_PAUSE();
        if ((uTurn & 255u) != 0)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (patienceEnd == std::chrono::steady_clock::time_point{})
            patienceEnd = now + kWaitPatience;
        else if (now > patienceEnd)
            std::this_thread::yield();
    }
    m_bRunning.store(false, std::memory_order_release);
}

void ParallelRunner::WorkerLoop(unsigned uThread, uint64_t uSeen)
{
    BlockBrokenPipeSignal();
    while (!m_bQuit.load(std::memory_order_acquire)) {
        // Watch for the next run for a short while, then sleep until one comes.
        const auto spinEnd = std::chrono::steady_clock::now() + kSpinTime;
        uint64_t uTicket = m_uTicket.load(std::memory_order_acquire);
        for (unsigned uTurn = 0; (uTicket >> 32) == uSeen; ++uTurn) {
            QOR_SPIN_PAUSE();
            uTicket = m_uTicket.load(std::memory_order_acquire);
            if ((uTurn & 63u) != 63u || (uTicket >> 32) != uSeen)
                continue;
            // No yield here: giving the core up costs a system call (far dearer in a virtual
            // machine) and a worker inside it answers the next run late; the scheduler still
            // takes the core for other work, and the worker sleeps once the spin time is up.
            if (std::chrono::steady_clock::now() > spinEnd) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_iSleeping.fetch_add(1, std::memory_order_seq_cst);
                m_wake.wait(lock, [&] {
                    return m_bQuit.load(std::memory_order_acquire) ||
                           (m_uTicket.load(std::memory_order_seq_cst) >> 32) != uSeen;
                });
                m_iSleeping.fetch_sub(1, std::memory_order_relaxed);
                if (m_bQuit.load(std::memory_order_acquire))
                    return;
                uTicket = m_uTicket.load(std::memory_order_acquire);
                break;
            }
            if (m_bQuit.load(std::memory_order_relaxed))
                return;
        }
        uSeen = uTicket >> 32;
        TakeIndices(uTicket, uThread);
    }
}

} // namespace Brenmor::Core
