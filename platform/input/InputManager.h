#pragma once
// The engine's input manager: event states computed each frame from bound controls
// and injected values, binding layers attached to players, device families and their
// restrictions, and the handler dispatch. There is one instance (a QMUInputManager);
// tests replace it with ResetInstance.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/input/InputDriver.h"
#include "platform/input/InputTrigger.h"
#include "platform/input/InputTypes.h"
#include "platform/input/ScriptedInputSource.h"

namespace Brenmor::Input {

class InputManager {
public:
    InputManager();
    virtual ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    static InputManager* GetInstance();
    // Drops the instance and every pushed handler; the next GetInstance builds a fresh one.
    static void ResetInstance();

    // Once per frame from the frame loop: applies scripted and injected input, evaluates
    // bindings, tracks the device family, runs capture, then sends the inputs to the
    // current handler. Update() takes the frame after the last one.
    void Update();
    void Update(uint32_t uFrame);
    // Frame of the last Update (0 before the first).
    uint32_t GetFrame() const { return m_uFrame; }

    // Event value -kEventScale..kEventScale. iPlayer 0..3, or kAnyPlayer (or negative) for
    // all. iDevice >= 0 reads one binding layer only; iFamily >= 0 only bindings of that
    // family. Injected values count when neither device nor family is given.
    int32_t GetEventState(uint32_t uEvent, int iPlayer, int iDevice = -1, int iFamily = -1) const;
    // Edges of the event between the previous and this frame, by player (kAnyPlayer: any).
    bool IsEventPressed(uint32_t uEvent, int iPlayer = kAnyPlayer) const;
    bool IsEventReleased(uint32_t uEvent, int iPlayer = kAnyPlayer) const;

    // Binds an event to a control of a family on a layer. Several bindings of one event
    // combine: the value of largest magnitude wins. Returns 0, or 0x10000 for a bad
    // layer, family, control or a null trigger.
    int BindEvent(uint32_t uEvent, const InputTrigger* pTrigger, int iFamily, int iControl, int iDevice);
    // Removes every binding of the event on the layer.
    int UnbindEvent(uint32_t uEvent, int iDevice);
    void ClearEventBindings(int iDevice);
    size_t GetBindingCount(int iDevice) const;

    // Attaches a layer to a player (a layer belongs to one player at a time). Layers that
    // no player holds count for player 0.
    int BindDevice(int iDevice, int iPlayer);
    // Detaches the layer from its player; out-of-range values detach every layer.
    void ClearDeviceBindings(int iDevice);
    bool HasDevice(int iPlayer) const;
    // Player holding the layer, -1 when none.
    int GetDevicePlayer(int iDevice) const;

    // Controls of a restricted family are ignored by bindings and family tracking.
    void RestrictDeviceFamily(int iFamily);
    void ClearDeviceFamilyRestrictions();
    bool IsDeviceFamilyRestricted(int iFamily) const;

    // Family of the controller used last (0 before any use). Listeners hear each change.
    int GetCurrentDeviceFamily() const { return m_iCurrentFamily; }
    int AddDeviceFamilyChangedCallback(std::function<void(int)> fnCallback);
    void RemoveDeviceFamilyChangedCallback(int iHandle);

    // Largest-magnitude value of a control across the controllers of the families in the
    // mask (iSlot >= 0: that slot only).
    int32_t GetControllerState(uint32_t uFamilyMask, int iControl, int iSlot = -1) const;

    InputDriver& GetDriver() { return m_driver; }
    const InputDriver& GetDriver() const { return m_driver; }

    // Tests and the scripted source. An injected event value holds until changed; a
    // pulse lasts for the next Update only. InjectControl sets a control on the slot, or
    // on the first controller of the family (connecting one when there is none).
    void InjectEvent(uint32_t uEvent, int32_t iValue, int iPlayer = 0);
    void PulseEvent(uint32_t uEvent, int32_t iValue = kEventScale, int iPlayer = 0);
    void InjectControl(int iFamily, int iControl, int32_t iValue, int iSlot = -1);
    void ClearInjectedEvents();
    // Forgets what a run left behind so that the next one starts with nothing held:
    // injected and pulsed events, event values and edges, control values, the scripted
    // input and the frame count. Bindings, handlers and controllers stay.
    void ResetState();

    // Scripted input for the run; returns the source's load status.
    int LoadScript(const std::string& sPath);
    ScriptedInputSource& GetScript() { return m_script; }

protected:
    // After the controls are sampled and before dispatch; returns false to keep this
    // frame's inputs from the handlers (a capture took them).
    virtual bool OnControlsSampled() { return true; }
    // True when a control went down this frame; reports its slot and code.
    struct PressedControl {
        int iSlot;
        int iFamily;
        int iControl;
    };
    std::vector<PressedControl> GetPressedControls() const;
    // True when any event went down this frame.
    bool AnyEventPressed() const;

private:
    struct Binding {
        uint32_t uEvent;
        const InputTrigger* pTrigger;
        int iFamily;
        int iControl;
        int32_t iValue = 0;  // this frame's value
        uint32_t uIndex = 0; // position of uEvent in m_aEvents, valid while the list is current
    };
    // One frame's non-zero event values of a player slot, sorted by event: a flat list that
    // keeps its capacity from frame to frame.
    using EventValues = std::vector<std::pair<uint32_t, int32_t>>;
    struct EventCache {
        EventValues current;
        EventValues previous;
    };

    // Every binding's value from its controls; returns false, leaving the values as they
    // are, when no control, controller, binding or family restriction changed since the
    // last evaluation (the triggers read only the controls' values and previous values).
    bool EvaluateBindings();
    // The sorted list of every event bound or injected, rebuilt only after a binding or an
    // injected or pulsed event came or went.
    void RefreshEventList();
    // bBindingsSame: no binding value changed since the last refresh.
    void RefreshCaches(bool bBindingsSame);
    static int32_t ValueIn(const EventValues& values, uint32_t uEvent);
    void TrackDeviceFamily();
    bool LayerCountsForPlayer(int iDevice, int iPlayer) const;
    int32_t InjectedValue(uint32_t uEvent, int iPlayer) const;
    const EventCache& CacheFor(int iPlayer) const;

    InputDriver m_driver;
    std::vector<Binding> m_aLayers[kMaxDevices];
    int m_aLayerPlayer[kMaxDevices];
    uint32_t m_uRestrictedFamilies = 0;
    int m_iCurrentFamily = DEVICE_FAMILY_NONE;
    std::map<int, std::function<void(int)>> m_familyCallbacks;
    int m_iNextCallbackHandle = 1;

    std::map<uint32_t, int32_t> m_aInjected[kMaxPlayers];
    std::map<uint32_t, int32_t> m_aPulseNext[kMaxPlayers];
    std::map<uint32_t, int32_t> m_aPulseActive[kMaxPlayers];
    EventCache m_aCaches[kMaxPlayers + 1];  // last one: any player
    std::vector<uint32_t> m_aEvents;        // sorted, unique
    bool m_bEventsDirty = true;             // m_aEvents must be rebuilt before use
    // The bindings' part of m_aSlotValues (before the injected values are folded in), which
    // GetEventState reads for any layer and family while m_bBindingValuesCurrent: false from
    // a change of bindings or of a layer's player until the next update.
    std::vector<int32_t> m_aBindingValues;
    bool m_bBindingValuesCurrent = false;
    // This frame's value of each event of m_aEvents for each player slot (the last slot:
    // any player), (kMaxPlayers + 1) x m_aEvents.size(); reused from frame to frame.
    std::vector<int32_t> m_aSlotValues;
    // m_aSlotValues is what GetEventState gives for any layer and family, except for the
    // events in m_aTouchedEvents: true from an update until a binding, a layer's player or
    // the injected set as a whole changes.
    bool m_bSlotValuesCurrent = false;
    // Events injected with a new value since the last update (usually a handful: a driving
    // script's pedals and steering); GetEventState folds these as they are now.
    std::vector<uint32_t> m_aTouchedEvents;
    // The driver's controls version the bindings were last evaluated at; cleared (to the
    // "never" value) by any change of bindings or family restrictions.
    static constexpr uint64_t kNeverEvaluated = UINT64_MAX;
    uint64_t m_uEvaluatedControls = kNeverEvaluated;

    ScriptedInputSource m_script;
    uint32_t m_uFrame = 0;
    bool m_bUpdated = false;
};

} // namespace Brenmor::Input
