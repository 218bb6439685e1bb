#pragma once
// Timed events: a callback run once after a delay. Due events run at the start of a
// frame, before physics, in the order they were added; an event added during a frame
// (delay 0 included) never runs inside that frame: the earliest is the start of the
// next one. The manager holds each callback through a StrongPtr until it has run.
#include <cstdint>
#include <vector>

#include "platform/core/Callback.h"

class QMUScriptEventManager {
public:
    // Adds an event that runs fCallbackDelay seconds of game time from now (<= 0: at
    // the start of the next frame). bUnmodifiedTime counts real frame time instead
    // of game time (runs while paused or slowed down). bKeepOnLevelChange keeps the
    // event across a level unload; other events are dropped when the level unloads.
    // Returns 0; 0x10000 for a null callback (nothing is added).
    static int AddTimedEvent(float fDelay, const Brenmor::CallbackPtr& callback, bool bUnmodifiedTime = false,
                             bool bKeepOnLevelChange = false);

    static QMUScriptEventManager& GetInstance();

    // Frame-loop entry: counts this frame's time off every event added before this
    // frame and runs those that became due. fGameStep and fUnmodifiedStep in seconds.
    void Update(uint64_t uFrameIndex, float fGameStep, float fUnmodifiedStep);
    // Level unload: drops the events that do not survive a level change.
    void OnLevelUnloaded();
    // Drops every event and restarts the frame count (start-up, shut-down, tests).
    void Clear();
    size_t GetPendingCount() const { return m_vEvents.size(); }

    // Frame index that Update will treat as "now" for events added from here on;
    // the frame loop sets it at the start of each frame.
    void SetCurrentFrame(uint64_t uFrameIndex) { m_uCurrentFrame = uFrameIndex; }

private:
    struct Event {
        float fRemaining;        // seconds left, <= 0 when due
        Brenmor::CallbackPtr callback;
        uint64_t uAddedFrame;    // frame during which the event was added
        bool bUnmodifiedTime;
        bool bKeepOnLevelChange;
    };
    std::vector<Event> m_vEvents;
    // Update's list of the due callbacks, kept (cleared, not freed) from frame to frame.
    std::vector<Brenmor::CallbackPtr> m_vDue;
    uint64_t m_uCurrentFrame = 0;
};
