#pragma once
// Counts the heap allocations of a benchmark program: the program that links
// AllocationCounter.cpp has its global operator new and delete (every form) replaced by
// ones that count while counting is on. Memory the C library or Lua take with malloc is
// not counted.
//
// With BENCH_ALLOC_STACKS=N in the environment, the first N counted allocations also keep
// their call stack; PrintAllocationStacks then lists the distinct stacks, most frequent
// first (the program must be linked with -rdynamic for the names to show).
#include <cstdint>
#include <cstdio>

namespace BenchSupport {

// Counting from zero from now on.
void StartCountingAllocations();
// Stops counting; returns the allocations counted since the start.
uint64_t StopCountingAllocations();
// Allocations counted so far (counting or not).
uint64_t GetCountedAllocations();
// The call stacks kept (BENCH_ALLOC_STACKS), at most uTop of them, to the stream; forgets
// them.
void PrintAllocationStacks(std::FILE* pOut, unsigned uTop = 40);

} // namespace BenchSupport
