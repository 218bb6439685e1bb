/*
 * Puts the engine's interface over the standard thread and lock types, with 0 for success and
 * 0x10000 for a refused call. Start gives the new thread its own copies of the name and function;
 * the thread sets its name, blocks the broken-pipe signal and then runs the function. Destroying a
 * Thread waits for that function to end, unless the thread is destroying its own object.
 */
#include "platform/core/Thread.h"

#include "platform/core/Log.h"

#include <chrono>
#include <csignal>
#include <pthread.h>

namespace Brenmor {

CoreThreadConfig GetBrenmorThreadConfig(const char* pThreadName)
{
    CoreThreadConfig config;
    config.sName = pThreadName ? pThreadName : "";
    return config;
}

} // namespace Brenmor

namespace Brenmor::Core {

void BlockBrokenPipeSignal()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

Thread::~Thread()
{
    // Detaching makes the thread unjoinable, so Join below does nothing; a std::thread destroyed
    // while joinable would terminate the program.
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // destroyed from its own body: nobody is left to join it
    Join();
}

int Thread::Start(std::function<void()> fn)
{
    if (m_thread.joinable() || !fn)
        return 0x10000;
    std::string sName = m_config.sName.substr(0, 15); // the system's limit
    m_thread = std::thread([fn = std::move(fn), sName = std::move(sName)]() {
        if (!sName.empty())
            pthread_setname_np(pthread_self(), sName.c_str());
        BlockBrokenPipeSignal();
        fn();
    });
    return 0;
}

int Thread::Start(const CoreThreadConfig& config, std::function<void()> fn)
{
    // Tested before m_config is replaced, so a refused start leaves the running thread's settings
    // as they were.
    if (m_thread.joinable())
        return 0x10000;
    m_config = config;
    return Start(std::move(fn));
}

void Thread::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Thread::Sleep(unsigned uiMilliseconds)
{
    if (uiMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(uiMilliseconds));
}

int Mutex::Create()
{
    m_bCreated = true;
    return 0;
}

int Mutex::Destroy()
{
    if (!m_bCreated) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::Mutex::Destroy", "Failed to close the handle to a mutex");
        return 0x10000;
    }
    m_bCreated = false;
    return 0;
}

bool Condition::WaitFor(unsigned uiMilliseconds)
{
    // A spurious wake also counts as no timeout, so true does not prove that the awaited condition
    // holds.
    return m_condition.wait_for(m_mutex, std::chrono::milliseconds(uiMilliseconds)) == std::cv_status::no_timeout;
}

} // namespace Brenmor::Core
