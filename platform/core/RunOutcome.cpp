/*
 * Keeps the first failure's text and a count in one process-wide record, whose mutex each access
 * takes so that threads may note and read failures concurrently.
 */
#include "platform/core/RunOutcome.h"

#include <mutex>

namespace Brenmor::Core {

namespace {

struct Failures {
    std::mutex mutex;
    std::string sFirst;
    int iCount = 0;
};

// Built on first use, so code running during static initialisation can already note a failure.
Failures& TheFailures()
{
    static Failures s_failures;
    return s_failures;
}

} // namespace

void NoteRunFailure(const std::string& sWhat)
{
    Failures& failures = TheFailures();
    std::lock_guard<std::mutex> lock(failures.mutex);
    // Tests the count before the increment, so even an empty first text keeps its place.
    if (failures.iCount++ == 0)
        failures.sFirst = sWhat;
}

std::string GetRunFailure()
{
    Failures& failures = TheFailures();
    std::lock_guard<std::mutex> lock(failures.mutex);
    return failures.sFirst;
}

int GetRunFailureCount()
{
    Failures& failures = TheFailures();
    std::lock_guard<std::mutex> lock(failures.mutex);
    return failures.iCount;
}

void ResetRunFailures()
{
    Failures& failures = TheFailures();
    std::lock_guard<std::mutex> lock(failures.mutex);
    failures.sFirst.clear();
    failures.iCount = 0;
}

} // namespace Brenmor::Core
