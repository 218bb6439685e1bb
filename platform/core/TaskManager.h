#pragma once
// Background work: a TaskManager owns worker threads and a queue of Tasks; each task's
// Exec runs on a worker, in queue order. The main thread polls IsFinished.
//
// Ownership:
// - A task queued with DeleteAfterExec(true) belongs to the manager, which deletes it
//   after it ran (or was cancelled); the caller must forget it once queued.
// - Any other task stays the caller's: it deletes the task once IsFinished is true.
// - CancelTask hands the task to the manager: a queued task is taken out of the queue,
//   its OnCancel runs and it is deleted without ever running; a running task gets its
//   cancel flag and OnCancel (so that a blocked Exec can return) and is deleted when Exec
//   returns; a finished task is deleted at once. After CancelTask the caller forgets it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/core/Thread.h"

namespace Brenmor::Core {

class TaskManager;

class Task {
public:
    Task() = default;
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // The work, on a worker thread. A long Exec should look at IsCancelled now and then.
    virtual void Exec() {}
    // Called once when the task is cancelled, on the cancelling thread, while the
    // manager's lock is held (so Exec's end waits for it): it must not call the manager.
    virtual void OnCancel() {}

    bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire); }
    bool IsCancelled() const { return m_bCancelled.load(std::memory_order_acquire); }
    void DeleteAfterExec(bool bDelete) { m_bDeleteAfterExec = bDelete; }
    bool GetDeleteAfterExec() const { return m_bDeleteAfterExec; }
    uint32_t GetTaskNumber() const { return m_uiTaskNumber; }
    void SetTaskNumber(uint32_t uiNumber) { m_uiTaskNumber = uiNumber; }
    TaskManager* GetOwner() const { return m_pOwner; }
    void SetOwner(TaskManager* pOwner) { m_pOwner = pOwner; }

protected:
    // Marks the task finished without a manager having run it (a request answered locally).
    void MarkFinished() { m_bFinished.store(true, std::memory_order_release); }

private:
    friend class TaskManager;
    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bCancelled{false};
    bool m_bDeleteAfterExec = false;
    bool m_bRunning = false; // guarded by the manager's lock
    uint32_t m_uiTaskNumber = 0;
    TaskManager* m_pOwner = nullptr;
};

class TaskManager {
public:
    TaskManager() = default;
    // Runs Destroy when the workers still run.
    virtual ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Starts iThreadCount (>= 1) workers named after the config. 0, or 0x10000 when
    // already created or the count is below 1.
    virtual int Create(const CoreThreadConfig& config, int iThreadCount);
    // Cancels every queued task (OnCancel; manager-owned ones deleted, the caller's marked
    // finished and cancelled), cancels the running ones, waits for them and joins the
    // workers. 0, or 0x10000 when not created.
    virtual int Destroy();
    // Per-frame hook on the main thread; the base has nothing to do.
    virtual int Update() { return 0; }
    // See the ownership notes above. A null task is ignored.
    virtual void CancelTask(Task* pTask);

    // Queues the task. 0, or 0x10000 (task untouched) when the manager has no workers or
    // the task is null or already queued.
    int EnqueueTask(Task* pTask);

    // Running task number: the number for the next task (advances it).
    uint32_t NextTaskNumber() { return ++m_uiTaskNumber; }
    uint32_t GetTaskNumber() const { return m_uiTaskNumber; }

    bool IsCreated() const { return !m_workers.empty(); }
    size_t GetQueuedCount();
    // Blocks until the queue is empty and no task runs (tests, shutdown paths).
    void WaitUntilIdle();

private:
    void WorkerLoop();
    void FinishCancelled(Task* pTask); // lock held

    Mutex m_mutex;
    Condition m_wake{m_mutex};
    Condition m_idle{m_mutex};
    std::deque<Task*> m_queue;
    std::vector<Task*> m_running;
    std::vector<std::unique_ptr<Thread>> m_workers;
    int m_iRunning = 0;
    bool m_bQuit = false;
    uint32_t m_uiTaskNumber = 0;
};

} // namespace Brenmor::Core
