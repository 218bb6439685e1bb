#pragma once
// Threads, mutexes and condition variables over the standard library. The game's own
// code runs on the main thread; workers (HTTP client, online services, profile saves)
// use these.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Brenmor {

// Settings of a worker thread. Only the name has an effect here (it shows in debuggers,
// cut to 15 characters); priority and stack size are kept for callers that set them.
struct CoreThreadConfig {
    std::string sName;
    int iPriority = 0;
    size_t iStackSize = 0;
};

// The engine's settings for a named service thread.
CoreThreadConfig GetBrenmorThreadConfig(const char* pThreadName);

} // namespace Brenmor

namespace Brenmor::Core {

// Keeps the broken-pipe signal from the calling thread and from every thread it starts
// after. A write to a connection the other end has just dropped (a server's idle timeout
// racing our next request) then fails with EPIPE, which the caller handles as a lost
// connection, instead of ending the whole program. Every worker of ours calls it first.
void BlockBrokenPipeSignal();

} // namespace Brenmor::Core

namespace Brenmor::Core {

class Thread {
public:
    Thread() = default;
    explicit Thread(const CoreThreadConfig& config) : m_config(config) {}
    // Joins a thread still running: a thread never outlives its object.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts fn on a new thread, with the broken-pipe signal blocked. 0, or 0x10000 when this object already has a thread or
    // fn is empty.
    int Start(std::function<void()> fn);
    int Start(const CoreThreadConfig& config, std::function<void()> fn);
    // Waits for the thread to end; nothing when there is none. Must not be called from
    // the thread itself.
    void Join();
    bool IsStarted() const { return m_thread.joinable(); }
    const std::string& GetName() const { return m_config.sName; }

    // Sleeps the calling thread; 0 only yields.
    static void Sleep(unsigned uiMilliseconds);

private:
    CoreThreadConfig m_config;
    std::thread m_thread;
};

// Non-recursive mutex. Create/Destroy mirror the engine's handle lifetime; the lock
// itself is usable as soon as the object exists. Also a standard Lockable, so
// std::lock_guard and std::unique_lock work with it.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    int Create();
    // 0, or 0x10000 with the logged error "Failed to close the handle to a mutex" when it
    // was not created (or already destroyed).
    int Destroy();
    bool IsCreated() const { return m_bCreated; }

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    std::mutex m_mutex;
    bool m_bCreated = false;
};

// Holds a Mutex for a scope.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~ScopedLock() { m_mutex.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex& m_mutex;
};

// Condition variable bound to one Mutex. Wait must be called with that mutex held; it
// releases it while waiting and holds it again on return. Waits can wake spuriously:
// callers test their own condition in a loop.
class Condition {
public:
    explicit Condition(Mutex& mutex) : m_mutex(mutex) {}
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void Wait() { m_condition.wait(m_mutex); }
    // False when the time ran out.
    bool WaitFor(unsigned uiMilliseconds);
    // Wakes one waiter / every waiter.
    void Signal() { m_condition.notify_one(); }
    void Broadcast() { m_condition.notify_all(); }

private:
    Mutex& m_mutex;
    std::condition_variable_any m_condition;
};

} // namespace Brenmor::Core
