#include "platform/engine/QMUScriptEventManager.h"

#include "platform/core/Log.h"

int QMUScriptEventManager::AddTimedEvent(float fDelay, const Brenmor::CallbackPtr& callback, bool bUnmodifiedTime,
                                         bool bKeepOnLevelChange)
{
    if (!callback) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QMUScriptEventManager::AddTimedEvent", "timed event without callback ignored");
        return 0x10000;
    }
    QMUScriptEventManager& manager = GetInstance();
    manager.m_vEvents.push_back(Event{fDelay, callback, manager.m_uCurrentFrame, bUnmodifiedTime, bKeepOnLevelChange});
    return 0;
}

QMUScriptEventManager& QMUScriptEventManager::GetInstance()
{
    static QMUScriptEventManager s_manager;
    return s_manager;
}

void QMUScriptEventManager::Update(uint64_t uFrameIndex, float fGameStep, float fUnmodifiedStep)
{
    m_uCurrentFrame = uFrameIndex;
    // Take the due events out first: a callback may add events (they wait for the next
    // frame because their added frame is this one) or clear the list.
    std::vector<Brenmor::CallbackPtr> due;
    due.swap(m_vDue); // an update started from a callback takes an empty list of its own
    for (size_t i = 0; i < m_vEvents.size();) {
        Event& event = m_vEvents[i];
        if (event.uAddedFrame >= uFrameIndex) {
            ++i;
            continue;
        }
        // This frame's step is the time that passed since the previous frame began.
        event.fRemaining -= event.bUnmodifiedTime ? fUnmodifiedStep : fGameStep;
        if (event.fRemaining <= 0.0f) {
            due.push_back(std::move(event.callback));
            m_vEvents.erase(m_vEvents.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (const Brenmor::CallbackPtr& callback : due)
        Brenmor::InvokeCallback(callback);
    due.clear();
    if (due.capacity() > m_vDue.capacity())
        m_vDue.swap(due);
}

void QMUScriptEventManager::OnLevelUnloaded()
{
    std::erase_if(m_vEvents, [](const Event& event) { return !event.bKeepOnLevelChange; });
}

void QMUScriptEventManager::Clear()
{
    m_vEvents.clear();
    m_uCurrentFrame = 0; // a new run counts its frames from 1 again
}
