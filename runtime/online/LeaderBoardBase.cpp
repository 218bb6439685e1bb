#include "runtime/online/LeaderBoardBase.h"

#include "platform/core/Log.h"

namespace Brenmor::Game {

LeaderBoardBase::LeaderBoardBase() = default;

LeaderBoardBase::~LeaderBoardBase()
{
    if (m_worker.IsStarted())
        Destroy(); // never leave a worker running on a deleted service
}

int LeaderBoardBase::Init(int32_t iBoardCount)
{
    if (m_worker.IsStarted())
        return 0x10000;
    m_stateLock.Create();
    m_queueLock.Create();
    {
        Core::ScopedLock lock(m_queueLock);
        m_bQuit = false;
    }
    const int iResult =
        m_worker.Start(GetBrenmorThreadConfig("OnlineServicesThread"), [this]() { ThreadFunc(); });
    if (iResult != 0)
        return iResult;
    Core::Thread::Sleep(0);
    m_iBoardCount = iBoardCount;
    return 0;
}

int LeaderBoardBase::Destroy()
{
    if (!m_worker.IsStarted())
        return 0x10000;
    {
        Core::ScopedLock lock(m_queueLock);
        m_bQuit = true;
        m_pPendingTask.reset(); // never runs now
    }
    m_queueCondition.Broadcast();
    {
        Core::ScopedLock lock(m_stateLock);
        if (m_pCurrentTask)
            m_pCurrentTask->Cancel();
    }
    m_worker.Join();
    m_stateLock.Destroy();
    return m_queueLock.Destroy();
}

int LeaderBoardBase::Update(GameContext* pContext)
{
    (void)pContext;
    Core::ScopedLock lock(m_stateLock);
    if (m_bCancelRequest) {
        if (m_pCurrentTask)
            m_pCurrentTask->Cancel();
        m_bCancelRequest = false;
    }
    return 0;
}

void LeaderBoardBase::PushTask(LeaderBoardTask* pTask)
{
    {
        Core::ScopedLock lock(m_queueLock);
        m_pPendingTask.reset(pTask);
    }
    m_queueCondition.Signal();
}

bool LeaderBoardBase::IsBusy()
{
    if (!m_worker.IsStarted())
        return false; // the locks exist only while the worker runs
    {
        Core::ScopedLock lock(m_queueLock);
        if (m_pPendingTask)
            return true;
    }
    Core::ScopedLock lock(m_stateLock);
    return m_pCurrentTask != nullptr;
}

void LeaderBoardBase::ThreadFunc()
{
    const char* const pFunction = "Brenmor::Game::LeaderBoardBase::ThreadFunc";
    m_queueLock.Lock();
    while (!m_bQuit) {
        std::unique_ptr<LeaderBoardTask> pTask = std::move(m_pPendingTask);
        m_queueLock.Unlock();
        if (pTask) {
            {
                Core::ScopedLock lock(m_stateLock);
                m_pCurrentTask = pTask.get();
                (pTask->IsRead() ? m_iReadStatus : m_iWriteStatus) = LB_STATUS_IN_PROGRESS;
                m_bCancelRequest = false;
            }
            QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "OnlineServices Task Start");
            pTask->Exec(this);
            QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "OnlineServices Task Finish");
            Core::ScopedLock lock(m_stateLock);
            if (pTask->IsRead()) {
                m_iReadStatus = pTask->m_iStatus;
                m_iReadError = pTask->m_iError;
            } else {
                m_iWriteStatus = pTask->m_iStatus;
                m_iWriteError = pTask->m_iError;
            }
            m_pCurrentTask = nullptr;
            pTask.reset();
        }
        m_queueLock.Lock();
        if (m_bQuit)
            break;
        if (!m_pPendingTask)
            m_queueCondition.Wait();
    }
    m_queueLock.Unlock();
}

int32_t LeaderBoardBase::ReadLocked(const int32_t& iField)
{
    Core::ScopedLock lock(m_stateLock);
    return iField;
}

int32_t LeaderBoardBase::GetReadStatus()
{
    return ReadLocked(m_iReadStatus);
}

int32_t LeaderBoardBase::GetReadError()
{
    return ReadLocked(m_iReadError);
}

int32_t LeaderBoardBase::GetWriteStatus()
{
    return ReadLocked(m_iWriteStatus);
}

int32_t LeaderBoardBase::GetWriteError()
{
    return ReadLocked(m_iWriteError);
}

void LeaderBoardBase::RequestCancel()
{
    Core::ScopedLock lock(m_stateLock);
    m_bCancelRequest = true;
}

void LeaderBoardBase::SetGhostRankLimit(int32_t iLimit)
{
    Core::ScopedLock lock(m_stateLock);
    m_iGhostRankLimit = iLimit;
}

int32_t LeaderBoardBase::GetGhostRankLimit()
{
    return ReadLocked(m_iGhostRankLimit);
}

} // namespace Brenmor::Game
