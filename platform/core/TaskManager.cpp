/*
 * Runs queued tasks on worker threads and settles who deletes each one. EnqueueTask appends a task
 * and signals m_wake; a worker in WorkerLoop takes the front one, runs Exec with the lock
 * released, then retakes the lock to delete the task or mark it finished. The queue, the running
 * list and a task's running flag change under m_mutex, which lets CancelTask tell queued, running
 * and finished tasks apart. Create must come before queueing, and may be called again after
 * Destroy.
 */
#include "platform/core/TaskManager.h"

#include <algorithm>

namespace Brenmor::Core {

TaskManager::~TaskManager()
{
    // Any derived part is already gone here, so the call names this class's own Destroy.
    if (IsCreated())
        TaskManager::Destroy();
}

int TaskManager::Create(const CoreThreadConfig& config, int iThreadCount)
{
    if (IsCreated() || iThreadCount < 1)
        return 0x10000;
    // Destroy leaves the flag set; workers started with it still set would find an empty queue and
    // exit at once.
    m_bQuit = false;
    for (int i = 0; i < iThreadCount; ++i) {
        auto pThread = std::make_unique<Thread>(config);
        pThread->Start([this]() { WorkerLoop(); });
        m_workers.push_back(std::move(pThread));
    }
    return 0;
}

void TaskManager::FinishCancelled(Task* pTask)
{
    if (pTask->m_bDeleteAfterExec)
        delete pTask;
    else
        pTask->m_bFinished.store(true, std::memory_order_release);
}

int TaskManager::Destroy()
{
    if (!IsCreated())
        return 0x10000;
    {
        ScopedLock lock(m_mutex);
        m_bQuit = true;
        while (!m_queue.empty()) {
            Task* pTask = m_queue.front();
            m_queue.pop_front();
            pTask->m_bCancelled.store(true, std::memory_order_release);
            pTask->OnCancel();
            FinishCancelled(pTask);
        }
        // Running tasks get their cancel flag so a blocked Exec can return; their workers
        // finish them as usual.
        for (Task* pTask : m_running) {
            // The exchange returns the old flag, so a task that CancelTask has already cancelled
            // does not get OnCancel twice.
            if (!pTask->m_bCancelled.exchange(true))
                pTask->OnCancel();
        }
        m_wake.Broadcast();
    }
    // Joined after the lock's scope has closed: a worker needs the lock to leave its loop, so
    // joining with it held would deadlock.
    for (auto& pWorker : m_workers)
        pWorker->Join();
    m_workers.clear();
    return 0;
}

int TaskManager::EnqueueTask(Task* pTask)
{
    if (!pTask)
        return 0x10000;
    ScopedLock lock(m_mutex);
    // Refusing a task that is queued or running keeps two workers from executing the same object.
    if (m_workers.empty() || m_bQuit || pTask->m_bRunning ||
        std::find(m_queue.begin(), m_queue.end(), pTask) != m_queue.end())
        return 0x10000;
    pTask->m_pOwner = this;
    pTask->m_bFinished.store(false, std::memory_order_release);
    pTask->m_bCancelled.store(false, std::memory_order_release);
    m_queue.push_back(pTask);
    m_wake.Signal();
    return 0;
}

void TaskManager::CancelTask(Task* pTask)
{
    if (!pTask)
        return;
    ScopedLock lock(m_mutex);
    const auto it = std::find(m_queue.begin(), m_queue.end(), pTask);
    if (it != m_queue.end()) {
        m_queue.erase(it);
        pTask->m_bCancelled.store(true, std::memory_order_release);
        pTask->OnCancel();
        delete pTask;
        // The removed task never reaches a worker, so no worker would announce that the manager
        // became idle.
        if (m_queue.empty() && m_iRunning == 0)
            m_idle.Broadcast();
        return;
    }
    if (pTask->m_bRunning) {
        // The worker deletes it when Exec returns; it waits for this lock, so OnCancel
        // finishes before the task can go away.
        pTask->m_bDeleteAfterExec = true;
        if (!pTask->m_bCancelled.exchange(true))
            pTask->OnCancel();
        return;
    }
    // Already finished and still the caller's: the caller hands it back.
    if (!pTask->m_bCancelled.load(std::memory_order_acquire)) {
        pTask->m_bCancelled.store(true, std::memory_order_release);
        pTask->OnCancel();
    }
    delete pTask;
}

size_t TaskManager::GetQueuedCount()
{
    ScopedLock lock(m_mutex);
    return m_queue.size();
}

void TaskManager::WaitUntilIdle()
{
    ScopedLock lock(m_mutex);
    while (!m_queue.empty() || m_iRunning > 0)
        m_idle.Wait();
}

void TaskManager::WorkerLoop()
{
    ScopedLock lock(m_mutex);
    while (true) {
        while (!m_bQuit && m_queue.empty())
            m_wake.Wait();
        if (m_bQuit && m_queue.empty())
            break;
        Task* pTask = m_queue.front();
        m_queue.pop_front();
        pTask->m_bRunning = true;
        ++m_iRunning;
        m_running.push_back(pTask);
        // Released around Exec so that other workers can take tasks and other threads can queue or
        // cancel meanwhile.
        m_mutex.Unlock();
        pTask->Exec();
        m_mutex.Lock();
        pTask->m_bRunning = false;
        --m_iRunning;
        // Must leave the list before the task is deleted or published as finished, since Destroy
        // walks the list and would reach a dead object.
        m_running.erase(std::find(m_running.begin(), m_running.end(), pTask));
        if (pTask->m_bDeleteAfterExec)
            delete pTask;
        else
            pTask->m_bFinished.store(true, std::memory_order_release); // the caller may delete it from now on
        if (m_queue.empty() && m_iRunning == 0)
            m_idle.Broadcast();
    }
    m_idle.Broadcast();
}

} // namespace Brenmor::Core
