/*
 * Replaces the global allocation operators with versions that pass through a counting hook before
 * taking memory from malloc or aligned_alloc. While counting is on, the hook bumps an atomic
 * counter and, as long as a budget lasts, files the caller's stack in a static table that merges
 * equal stacks. Starting sets the budget and zeroes the counter but leaves the table alone, so
 * stacks from several runs add up until they are printed, which empties it. Print after stopping,
 * since the printing code sorts the table without taking its lock.
 */
#include "bench/support/AllocationCounter.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Constant-initialised, so allocations made by other static initialisers, before main, already
// find a valid false here.
std::atomic<bool> g_bCounting{false};
std::atomic<uint64_t> g_uCount{0};

// Call stacks of counted allocations, kept in fixed tables: the hook itself must not allocate.
constexpr int kStackDepth = 14;
constexpr int kSkippedFrames = 2; // the hook and operator new
constexpr unsigned kMaxStacks = 2048;
struct Stack {
    void* apFrames[kStackDepth];
    int iDepth;
    uint64_t uCount;
};
Stack g_aStacks[kMaxStacks];
unsigned g_uStacks = 0;
uint64_t g_uStackBudget = 0; // allocations still to trace
std::atomic_flag g_stackLock = ATOMIC_FLAG_INIT;
// Per thread, so one thread tracing its stack does not keep another from tracing.
thread_local bool t_bInHook = false;

void KeepStack()
{
    void* apFrames[kStackDepth + kSkippedFrames];
    const int iFrames = backtrace(apFrames, kStackDepth + kSkippedFrames);
    // A full capture of 16 frames leaves 14; a capture shorter than the skipped frames gives 0
    // rather than a negative depth.
    const int iDepth = std::max(0, iFrames - kSkippedFrames);
    while (g_stackLock.test_and_set(std::memory_order_acquire)) {
    }
    // Checked again under the lock: another thread may have used up the budget since Count looked.
    if (g_uStackBudget > 0) {
        --g_uStackBudget;
        unsigned u = 0;
        for (; u < g_uStacks; ++u) {
            const Stack& s = g_aStacks[u];
            // Depth is compared first because only the first iDepth frames of an entry are filled
            // in.
            if (s.iDepth == iDepth && std::memcmp(s.apFrames, apFrames + kSkippedFrames, sizeof(void*) * iDepth) == 0)
                break;
        }
        if (u < g_uStacks) {
            // When the table is full, a new stack is dropped though it has used budget; known
            // stacks still gain counts.
            ++g_aStacks[u].uCount;
        } else if (g_uStacks < kMaxStacks) {
            Stack& s = g_aStacks[g_uStacks++];
            std::memcpy(s.apFrames, apFrames + kSkippedFrames, sizeof(void*) * iDepth);
            s.iDepth = iDepth;
            s.uCount = 1;
        }
    }
    g_stackLock.clear(std::memory_order_release);
}

void Count()
{
    if (!g_bCounting.load(std::memory_order_relaxed))
        return;
    g_uCount.fetch_add(1, std::memory_order_relaxed);
    if (g_uStackBudget > 0 && !t_bInHook) {
        // If taking the stack allocates, the nested call is counted but not traced, which would
        // otherwise recurse.
        t_bInHook = true;
        KeepStack();
        t_bInHook = false;
    }
}

void* Allocate(std::size_t uSize)
{
    Count();
    // malloc(0) may return null, which would be mistaken for exhaustion, so zero bytes become one.
    if (void* p = std::malloc(uSize ? uSize : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t uSize, std::align_val_t alignment)
{
    Count();
    const std::size_t uAlign = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    // Rounds up to a multiple of the alignment, as aligned_alloc traditionally demands: 100 bytes
    // at 64 give 128, and 0 bytes give 64.
    const std::size_t uRounded = (std::max<std::size_t>(uSize, 1) + uAlign - 1) / uAlign * uAlign;
    if (void* p = std::aligned_alloc(uAlign, uRounded))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace BenchSupport {

void StartCountingAllocations()
{
    if (const char* pStacks = std::getenv("BENCH_ALLOC_STACKS")) {
        void* apWarm[4];
        backtrace(apWarm, 4); // the unwinder loads itself on its first use: not in the hook
        // Text that is not a number parses as 0, which leaves tracing off.
        g_uStackBudget = std::strtoull(pStacks, nullptr, 10);
    }
    // Zeroed before counting is switched on, so no counted allocation is wiped.
    g_uCount.store(0);
    g_bCounting.store(true);
}

uint64_t StopCountingAllocations()
{
    g_bCounting.store(false);
    g_uStackBudget = 0;
    return g_uCount.load();
}

uint64_t GetCountedAllocations() { return g_uCount.load(); }

void PrintAllocationStacks(std::FILE* pOut, unsigned uTop)
{
    std::sort(g_aStacks, g_aStacks + g_uStacks, [](const Stack& a, const Stack& b) { return a.uCount > b.uCount; });
    for (unsigned u = 0; u < g_uStacks && u < uTop; ++u) {
        const Stack& s = g_aStacks[u];
        std::fprintf(pOut, "--- %llu allocations:\n", static_cast<unsigned long long>(s.uCount));
        char** apNames = backtrace_symbols(s.apFrames, s.iDepth);
        for (int i = 0; i < s.iDepth; ++i)
            std::fprintf(pOut, "    %s\n", apNames ? apNames[i] : "?");
        // The names live in the same block as the pointer array, so this one free releases them
        // all.
        std::free(apNames);
    }
    g_uStacks = 0;
}

} // namespace BenchSupport

// The replaced operators: every form of new counts, every form of delete frees.
void* operator new(std::size_t uSize) { return Allocate(uSize); }
void* operator new[](std::size_t uSize) { return Allocate(uSize); }
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept
{
    Count();
    return std::malloc(uSize ? uSize : 1);
}
void* operator new[](std::size_t uSize, const std::nothrow_t&) noexcept
{
    Count();
    return std::malloc(uSize ? uSize : 1);
}
void* operator new(std::size_t uSize, std::align_val_t alignment) { return AllocateAligned(uSize, alignment); }
void* operator new[](std::size_t uSize, std::align_val_t alignment) { return AllocateAligned(uSize, alignment); }
void* operator new(std::size_t uSize, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    // The exception must not leave a noexcept function, which would terminate the program; failure
    // becomes null. Counting happens inside AllocateAligned.
    try {
        return AllocateAligned(uSize, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t uSize, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(uSize, alignment);
    } catch (...) {
        return nullptr;
    }
}
// free accepts blocks from both malloc and aligned_alloc, so the forms below can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
