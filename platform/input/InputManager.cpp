/*
 * Turns control values, injected events and scripted input into per-player event values once a
 * frame, then passes the frame on to the current handler. Update first moves queued pulses and
 * text into the frame, then EvaluateBindings computes a value for each binding and RefreshCaches
 * folds these with the injected values into one table row per player plus one for any player.
 * Press and release queries compare the last two frames of that table, while GetEventState reads
 * it directly or recomputes what has changed since. Changes to bindings, layers or injected events
 * set flags that tell the next Update what to rebuild.
 */
#include "platform/input/InputManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/input/InputHandler.h"
#include "platform/input/MenuPressQueue.h"
#include "platform/input/QMUInputManager.h"

namespace Brenmor::Input {
namespace {

// Returns the owning pointer by reference so that GetInstance can fill it and ResetInstance can
// empty it.
std::unique_ptr<InputManager>& InstanceSlot()
{
    static std::unique_ptr<InputManager> s_pInstance;
    return s_pInstance;
}

// On equal magnitudes the first argument stays: Stronger(500, -500) is 500 and Stronger(-500, 500)
// is -500. The order in which values are folded therefore matters.
int32_t Stronger(int32_t a, int32_t b) { return std::abs(b) > std::abs(a) ? b : a; }

// Works on the magnitude, so an axis pushed far enough in the negative direction counts as down
// too.
bool IsDown(int32_t iValue) { return std::abs(iValue) >= kPressThreshold; }

// True for exactly one set bit: 4 & 3 is 0 and passes, 6 & 5 is 4 and fails. Zero and negative
// values are refused first.
bool IsSingleFamily(int iFamily) { return iFamily > 0 && (iFamily & (iFamily - 1)) == 0; }

} // namespace

InputManager::InputManager()
{
    // -1 marks a layer that no player holds, which LayerCountsForPlayer gives to player 0.
    std::fill(std::begin(m_aLayerPlayer), std::end(m_aLayerPlayer), -1);
    // A PC always has its keyboard.
    m_driver.AddController(DEVICE_FAMILY_KEYBOARD, "Keyboard", 0);
}

InputManager::~InputManager() = default;

InputManager* InputManager::GetInstance()
{
    std::unique_ptr<InputManager>& pInstance = InstanceSlot();
    if (!pInstance)
        pInstance = std::make_unique<QMUInputManager>();
    return pInstance.get();
}

void InputManager::ResetInstance()
{
    // The handler stack and the menu press queue live outside the instance, so resetting the slot
    // alone would carry them over to the next one.
    InputHandler::ClearHandlers();
    MenuPressQueue::Get().Clear();
    InstanceSlot().reset();
}

// The first call runs frame 0; after Update(7) the next one runs frame 8.
void InputManager::Update() { Update(m_bUpdated ? m_uFrame + 1 : 0); }

// The order of steps is fixed by what they read: queued input and the script come before
// evaluation, evaluation before the caches, and the caches before dispatch, so handlers query
// finished values for this frame.
void InputManager::Update(uint32_t uFrame)
{
    m_uFrame = uFrame;
    m_bUpdated = true;
    for (int i = 0; i < kMaxPlayers; ++i) {
        // the pulsed events of the last frame go and this frame's come: the list changes
        if (!m_aPulseActive[i].empty() || !m_aPulseNext[i].empty())
            m_bEventsDirty = true;
        // A moved-from map has unspecified contents, hence the explicit clear of the queue that
        // follows.
        m_aPulseActive[i] = std::move(m_aPulseNext[i]);
        m_aPulseNext[i].clear();
    }
    // Clearing before the swap leaves m_sTypedNext empty, so whatever text it holds after the
    // script has run was typed by the script and can be appended to this frame.
    m_sTypedActive.clear();
    m_sTypedActive.swap(m_sTypedNext);
    m_script.Apply(uFrame, *this);
    // a script's text of this frame is this frame's, as its presses are
    m_sTypedActive += m_sTypedNext;
    m_sTypedNext.clear();
    const bool bBindingsSame = !EvaluateBindings();
    RefreshCaches(bBindingsSame);
    MenuPressQueue::Get().TakeFramePress(*this);
    TrackDeviceFamily();
    const bool bDispatch = OnControlsSampled();
    if (bDispatch)
        InputHandler::DispatchInputs(*this);
    // Runs last because the triggers and GetPressedControls compare current control values with
    // the previous ones, and both are still needed up to this point.
    m_driver.EndFrame();
}

// --- evaluation -----------------------------------------------------------------------

bool InputManager::EvaluateBindings()
{
    // Binding changes and family restrictions store kNeverEvaluated here, which forces a new
    // evaluation even when no control moved.
    if (m_uEvaluatedControls == m_driver.GetControlsVersion())
        return false;
    m_uEvaluatedControls = m_driver.GetControlsVersion();
    // The connected slots, in slot order, looked up once for all the bindings.
    struct Connected {
        int iFamily;
        const int32_t* pValues;
        const int32_t* pPrevious;
    };
    // Only the first uConnected entries are filled; the rest stay uninitialized and must not be
    // read.
    std::array<Connected, kMaxControllers> aConnected;
    size_t uConnected = 0;
    for (int iSlot = 0; iSlot < kMaxControllers; ++iSlot) {
        const ControllerInfo* pInfo = m_driver.GetControllerInfo(iSlot);
        const int32_t* pValues = m_driver.GetControlValues(iSlot);
        const int32_t* pPrevious = m_driver.GetPreviousControlValues(iSlot);
        if (pInfo && pValues && pPrevious)
            aConnected[uConnected++] = {pInfo->iFamily, pValues, pPrevious};
    }
    for (std::vector<Binding>& layer : m_aLayers) {
        for (Binding& binding : layer) {
            // Zeroed before the restriction test, so a binding whose family is restricted or has
            // no connected controller reads 0 instead of keeping its old value.
            binding.iValue = 0;
            if (IsDeviceFamilyRestricted(binding.iFamily))
                continue;
            // Controllers of one family share the binding and the largest magnitude wins: 300 on
            // one pad and -800 on another give -800.
            for (size_t u = 0; u < uConnected; ++u) {
                const Connected& slot = aConnected[u];
                if (slot.iFamily != binding.iFamily)
                    continue;
                // bound controls are checked in range when bound
                const int32_t iValue =
                    binding.pTrigger->Evaluate(slot.pValues[binding.iControl], slot.pPrevious[binding.iControl]);
                binding.iValue = Stronger(binding.iValue, iValue);
            }
        }
    }
    return true;
}

// A player index out of range means any player, for whom every layer counts. A layer without an
// owner counts for player 0, so player 2 does not see it.
bool InputManager::LayerCountsForPlayer(int iDevice, int iPlayer) const
{
    if (iPlayer < 0 || iPlayer >= kMaxPlayers)
        return true;
    const int iOwner = m_aLayerPlayer[iDevice];
    return iOwner == iPlayer || (iOwner < 0 && iPlayer == 0);
}

// Folds held values and this frame's pulses. For any player it goes through the players in index
// order, so on a tie the lower index wins. Pulses still queued for the next Update are left out.
int32_t InputManager::InjectedValue(uint32_t uEvent, int iPlayer) const
{
    int32_t iValue = 0;
    for (int i = 0; i < kMaxPlayers; ++i) {
        if (iPlayer >= 0 && iPlayer < kMaxPlayers && i != iPlayer)
            continue;
        if (auto it = m_aInjected[i].find(uEvent); it != m_aInjected[i].end())
            iValue = Stronger(iValue, it->second);
        if (auto it = m_aPulseActive[i].find(uEvent); it != m_aPulseActive[i].end())
            iValue = Stronger(iValue, it->second);
    }
    return iValue;
}

// Takes the cheapest source that is still valid: the finished table, then the bindings' table plus
// live injected values, and last a walk over the bindings. All three must fold in the same order,
// or a tie between opposite values would change sign with the path taken.
int32_t InputManager::GetEventState(uint32_t uEvent, int iPlayer, int iDevice, int iFamily) const
{
    // Any layer and family: the bindings' part as the frame's update folded it for the
    // player (unless a binding or a layer's player changed since), then the injected values
    // as they are now, as the walk below would fold them.
    if (iDevice < 0 && iFamily < 0 && m_bBindingValuesCurrent) {
        // Picks the table row; an index out of range reads the extra last row, which holds the
        // values for any player.
        const size_t uSlot = iPlayer >= 0 && iPlayer < kMaxPlayers ? static_cast<size_t>(iPlayer) : kMaxPlayers;
        const auto it = std::lower_bound(m_aEvents.begin(), m_aEvents.end(), uEvent);
        // an event nobody injected since the update: its value as the update folded it
        if (m_bSlotValuesCurrent &&
            std::find(m_aTouchedEvents.begin(), m_aTouchedEvents.end(), uEvent) == m_aTouchedEvents.end())
            return it != m_aEvents.end() && *it == uEvent
                       ? m_aSlotValues[uSlot * m_aEvents.size() + static_cast<size_t>(it - m_aEvents.begin())]
                       : 0;
        // An event first injected after the update is not in m_aEvents yet, so its bound part is 0
        // and the injected value decides alone.
        const int32_t iBound = it != m_aEvents.end() && *it == uEvent
                                   ? m_aBindingValues[uSlot * m_aEvents.size() + static_cast<size_t>(it - m_aEvents.begin())]
                                   : 0;
        return Stronger(iBound, InjectedValue(uEvent, iPlayer));
    }
    // The walk uses the values of the last evaluation: a binding added since then reads 0 until
    // the next Update, while a layer given to another player counts for that player at once.
    int32_t iValue = 0;
    for (int d = 0; d < kMaxDevices; ++d) {
        if (iDevice >= 0 && d != iDevice)
            continue;
        if (!LayerCountsForPlayer(d, iPlayer))
            continue;
        for (const Binding& binding : m_aLayers[d]) {
            if (binding.uEvent == uEvent && (iFamily < 0 || binding.iFamily == iFamily))
                iValue = Stronger(iValue, binding.iValue);
        }
    }
    if (iDevice < 0 && iFamily < 0)
        iValue = Stronger(iValue, InjectedValue(uEvent, iPlayer));
    return iValue;
}

const InputManager::EventCache& InputManager::CacheFor(int iPlayer) const
{
    return (iPlayer >= 0 && iPlayer < kMaxPlayers) ? m_aCaches[iPlayer] : m_aCaches[kMaxPlayers];
}

// Binary search in a list sorted by event. Zero values are not stored, so a missing event reads 0.
int32_t InputManager::ValueIn(const EventValues& values, uint32_t uEvent)
{
    auto it = std::lower_bound(values.begin(), values.end(), uEvent,
                               [](const std::pair<uint32_t, int32_t>& entry, uint32_t u) { return entry.first < u; });
    return it != values.end() && it->first == uEvent ? it->second : 0;
}

// Bindings of events 7, 3 and 7 with an injected 5 give the list 3, 5, 7, and both bindings of 7
// get index 2. Queued pulses are not listed, since Update marks the list dirty when it makes them
// active.
void InputManager::RefreshEventList()
{
    m_aEvents.clear();
    for (const std::vector<Binding>& layer : m_aLayers) {
        for (const Binding& binding : layer)
            m_aEvents.push_back(binding.uEvent);
    }
    for (int i = 0; i < kMaxPlayers; ++i) {
        for (const auto& [uEvent, iValue] : m_aInjected[i])
            m_aEvents.push_back(uEvent);
        for (const auto& [uEvent, iValue] : m_aPulseActive[i])
            m_aEvents.push_back(uEvent);
    }
    std::sort(m_aEvents.begin(), m_aEvents.end());
    m_aEvents.erase(std::unique(m_aEvents.begin(), m_aEvents.end()), m_aEvents.end());
    // Indices are assigned after sorting and removing duplicates, because both move entries.
    // Storing them spares RefreshCaches a search for each binding.
    for (std::vector<Binding>& layer : m_aLayers) {
        for (Binding& binding : layer)
            binding.uIndex = static_cast<uint32_t>(
                std::lower_bound(m_aEvents.begin(), m_aEvents.end(), binding.uEvent) - m_aEvents.begin());
    }
    m_bEventsDirty = false;
}

// Every event's value for the four players and for any player, as GetEventState gives them,
// in one pass over the bindings and the injected events. The values are folded in the order
// GetEventState takes them (layers, their bindings, then each player's injected and pulsed
// value), so that of two opposite values of the same magnitude the same one wins.
void InputManager::RefreshCaches(bool bBindingsSame)
{
    // The bindings' part of last frame still holds while no binding value, no layer's
    // player and no event of the list changed.
    const bool bReuse = bBindingsSame && m_bBindingValuesCurrent && !m_bEventsDirty;
    // bReuse is worked out before this call, which clears the dirty flag. A rebuilt list can shift
    // indices, so the old binding table would no longer line up with it.
    if (m_bEventsDirty)
        RefreshEventList();
    const size_t uCount = m_aEvents.size();
    if (bReuse) {
        // Copied rather than used in place: the injected values are folded into m_aSlotValues
        // below, and m_aBindingValues has to stay free of them.
        m_aSlotValues.assign(m_aBindingValues.begin(), m_aBindingValues.end());
    } else {
        m_aSlotValues.assign(uCount * (kMaxPlayers + 1), 0);
        int32_t* const pBound = m_aSlotValues.data();
        for (int d = 0; d < kMaxDevices; ++d) {
            for (const Binding& binding : m_aLayers[d]) {
                for (int p = 0; p <= kMaxPlayers; ++p) {
                    if (!LayerCountsForPlayer(d, p < kMaxPlayers ? p : kAnyPlayer))
                        continue;
                    // One row of uCount values per player: with 10 events, the event at index 3
                    // for player 2 sits at 2 * 10 + 3 = 23.
                    int32_t& iValue = pBound[p * uCount + binding.uIndex];
                    iValue = Stronger(iValue, binding.iValue);
                }
            }
        }
        // Saved here, before any injected value is folded in, so that a later frame or
        // GetEventState can start again from the bindings alone.
        m_aBindingValues.assign(m_aSlotValues.begin(), m_aSlotValues.end());
        m_bBindingValuesCurrent = true;
    }
    int32_t* const pValues = m_aSlotValues.data();
    // Injected values: each player's own slot, and every player's for the any-player slot.
    auto fold = [&](const std::map<uint32_t, int32_t>& injected, int iPlayer) {
        for (const auto& [uEvent, iInjected] : injected) {
            // The search needs no check for a missing event: a new injected key or an active pulse
            // marks the list dirty, so it was rebuilt above with that event in it.
            const size_t uIndex =
                static_cast<size_t>(std::lower_bound(m_aEvents.begin(), m_aEvents.end(), uEvent) - m_aEvents.begin());
            int32_t& iOwn = pValues[iPlayer * uCount + uIndex];
            iOwn = Stronger(iOwn, iInjected);
            int32_t& iAny = pValues[kMaxPlayers * uCount + uIndex];
            iAny = Stronger(iAny, iInjected);
        }
    };
    // The player's own slot takes its injected then its pulsed value; so does the any-player
    // slot, player after player, as InjectedValue reads them.
    for (int i = 0; i < kMaxPlayers; ++i) {
        fold(m_aInjected[i], i);
        fold(m_aPulseActive[i], i);
    }
    m_bSlotValuesCurrent = true;
    m_aTouchedEvents.clear();
    for (int p = 0; p <= kMaxPlayers; ++p) {
        EventCache& cache = m_aCaches[p];
        // The current values become the previous ones and the older buffer is reused. Each call
        // moves the edges on by one frame, so it must run once per Update.
        std::swap(cache.previous, cache.current);
        cache.current.clear();
        for (size_t u = 0; u < uCount; ++u) {
            if (const int32_t iValue = pValues[p * uCount + u]; iValue != 0)
                cache.current.emplace_back(m_aEvents[u], iValue);
        }
    }
}

// Reads the cached frames, not the live injected values: an event injected after Update shows in
// GetEventState at once but gives a press only after the next Update.
bool InputManager::IsEventPressed(uint32_t uEvent, int iPlayer) const
{
    const EventCache& cache = CacheFor(iPlayer);
    const int32_t iNow = ValueIn(cache.current, uEvent);
    const int32_t iBefore = ValueIn(cache.previous, uEvent);
    return IsDown(iNow) && !IsDown(iBefore);
}

// An event missing from the current list reads 0, so one that was held and then unbound reports a
// release on the next Update.
bool InputManager::IsEventReleased(uint32_t uEvent, int iPlayer) const
{
    const EventCache& cache = CacheFor(iPlayer);
    const int32_t iNow = ValueIn(cache.current, uEvent);
    const int32_t iBefore = ValueIn(cache.previous, uEvent);
    return !IsDown(iNow) && IsDown(iBefore);
}

bool InputManager::AnyEventPressed() const
{
    // The any-player row merges the players, so while one player holds an event down, another
    // player pressing the same event does not count as a new press.
    const EventCache& cache = m_aCaches[kMaxPlayers];
    for (const auto& [uEvent, iValue] : cache.current) {
        if (IsEventPressed(uEvent, kAnyPlayer))
            return true;
    }
    return false;
}

// Results come in slot order, then control order. Restricted families are included;
// TrackDeviceFamily filters them itself.
std::vector<InputManager::PressedControl> InputManager::GetPressedControls() const
{
    std::vector<PressedControl> aPressed;
    for (int iSlot = 0; iSlot < kMaxControllers; ++iSlot) {
        const ControllerInfo* pInfo = m_driver.GetControllerInfo(iSlot);
        const int32_t* pValues = m_driver.GetControlValues(iSlot);
        const int32_t* pPrevious = m_driver.GetPreviousControlValues(iSlot);
        // a slot whose controls all hold their last values has nothing newly pressed
        if (!pInfo || !pValues || !pPrevious || !m_driver.IsWrittenThisFrame(iSlot) ||
            std::memcmp(pValues, pPrevious, sizeof(int32_t) * kMaxControls) == 0)
            continue;
        for (int iControl = 0; iControl < kMaxControls; ++iControl) {
            if (IsDown(pValues[iControl]) && !IsDown(pPrevious[iControl]))
                aPressed.push_back({iSlot, pInfo->iFamily, iControl});
        }
    }
    return aPressed;
}

void InputManager::TrackDeviceFamily()
{
    // Starting from the current family keeps it on frames without a press. With presses on slots 0
    // and 1 in one frame, slot 0 decides unless its family is restricted.
    int iFamily = m_iCurrentFamily;
    for (const PressedControl& pressed : GetPressedControls()) {
        if (!IsDeviceFamilyRestricted(pressed.iFamily)) {
            iFamily = pressed.iFamily;
            break;
        }
    }
    if (iFamily == m_iCurrentFamily)
        return;
    // Set before the listeners are called, so one that asks for the current family gets the new
    // one.
    m_iCurrentFamily = iFamily;
    const auto callbacks = m_familyCallbacks; // a listener may unsubscribe while we call
    for (const auto& [iHandle, fnCallback] : callbacks)
        fnCallback(iFamily);
}

// --- bindings and layers ------------------------------------------------------------------

int InputManager::BindEvent(uint32_t uEvent, const InputTrigger* pTrigger, int iFamily, int iControl, int iDevice)
{
    // These checks let EvaluateBindings index the control arrays directly. The family must be a
    // single bit because evaluation compares families for equality, which a mask of several would
    // not match.
    if (!pTrigger || iDevice < 0 || iDevice >= kMaxDevices || !IsSingleFamily(iFamily) || iControl < 0 ||
        iControl >= kMaxControls) {
        QMU_LOG(Core::LOG_WARNING, 0, "BindEvent refused: event %u family %d control %d layer %d", uEvent, iFamily,
                iControl, iDevice);
        return 0x10000;
    }
    // The trigger is kept as a plain pointer and must outlive the binding. Binding the same event
    // again adds a second entry rather than replacing the first.
    m_aLayers[iDevice].push_back(Binding{uEvent, pTrigger, iFamily, iControl});
    // The next Update must rebuild the list and evaluate again; until then GetEventState walks the
    // bindings, because the tables were built from the old set.
    m_bEventsDirty = true;
    m_uEvaluatedControls = kNeverEvaluated;
    m_bBindingValuesCurrent = false;
    m_bSlotValuesCurrent = false;
    return 0;
}

// Returns 0 for any valid layer, even when the event had no binding there.
int InputManager::UnbindEvent(uint32_t uEvent, int iDevice)
{
    if (iDevice < 0 || iDevice >= kMaxDevices)
        return 0x10000;
    std::vector<Binding>& layer = m_aLayers[iDevice];
    layer.erase(std::remove_if(layer.begin(), layer.end(), [uEvent](const Binding& b) { return b.uEvent == uEvent; }),
                layer.end());
    m_bEventsDirty = true;
    m_uEvaluatedControls = kNeverEvaluated;
    m_bBindingValuesCurrent = false;
    m_bSlotValuesCurrent = false;
    return 0;
}

void InputManager::ClearEventBindings(int iDevice)
{
    if (iDevice >= 0 && iDevice < kMaxDevices)
        m_aLayers[iDevice].clear();
    m_bEventsDirty = true;
    m_uEvaluatedControls = kNeverEvaluated;
    m_bBindingValuesCurrent = false;
    m_bSlotValuesCurrent = false;
}

size_t InputManager::GetBindingCount(int iDevice) const
{
    return (iDevice >= 0 && iDevice < kMaxDevices) ? m_aLayers[iDevice].size() : 0;
}

int InputManager::BindDevice(int iDevice, int iPlayer)
{
    if (iDevice < 0 || iDevice >= kMaxDevices || iPlayer < 0 || iPlayer >= kMaxPlayers)
        return 0x10000;
    // Replaces any earlier owner. The binding values do not depend on the player, so just the
    // folded tables are marked stale and no new evaluation is forced.
    m_aLayerPlayer[iDevice] = iPlayer;
    m_bBindingValuesCurrent = false;
    m_bSlotValuesCurrent = false;
    return 0;
}

void InputManager::ClearDeviceBindings(int iDevice)
{
    if (iDevice >= 0 && iDevice < kMaxDevices)
        m_aLayerPlayer[iDevice] = -1;
    else
        std::fill(std::begin(m_aLayerPlayer), std::end(m_aLayerPlayer), -1);
    m_bBindingValuesCurrent = false;
    m_bSlotValuesCurrent = false;
}

// Looks at explicit owners only: player 0 has no device here while the layers are unowned,
// although their bindings count for that player.
bool InputManager::HasDevice(int iPlayer) const
{
    return std::find(std::begin(m_aLayerPlayer), std::end(m_aLayerPlayer), iPlayer) != std::end(m_aLayerPlayer);
}

int InputManager::GetDevicePlayer(int iDevice) const
{
    return (iDevice >= 0 && iDevice < kMaxDevices) ? m_aLayerPlayer[iDevice] : -1;
}

// --- families ---------------------------------------------------------------------------------

void InputManager::RestrictDeviceFamily(int iFamily)
{
    // Restrictions add up as bits, so a mask may name several families. Event values already
    // computed stay until the next Update evaluates again.
    m_uRestrictedFamilies |= static_cast<uint32_t>(iFamily);
    m_uEvaluatedControls = kNeverEvaluated;
}

void InputManager::ClearDeviceFamilyRestrictions()
{
    m_uRestrictedFamilies = 0;
    m_uEvaluatedControls = kNeverEvaluated;
}

bool InputManager::IsDeviceFamilyRestricted(int iFamily) const
{
    return (m_uRestrictedFamilies & static_cast<uint32_t>(iFamily)) != 0;
}

int InputManager::AddDeviceFamilyChangedCallback(std::function<void(int)> fnCallback)
{
    // Handles count up and are not reused after removal. As the map is ordered by handle,
    // listeners are called in the order they subscribed.
    const int iHandle = m_iNextCallbackHandle++;
    m_familyCallbacks[iHandle] = std::move(fnCallback);
    return iHandle;
}

void InputManager::RemoveDeviceFamilyChangedCallback(int iHandle) { m_familyCallbacks.erase(iHandle); }

// Reads the driver directly, so triggers, family restrictions and injected events have no effect
// on the result.
int32_t InputManager::GetControllerState(uint32_t uFamilyMask, int iControl, int iSlot) const
{
    int32_t iValue = 0;
    for (int i = 0; i < kMaxControllers; ++i) {
        if (iSlot >= 0 && i != iSlot)
            continue;
        const ControllerInfo* pInfo = m_driver.GetControllerInfo(i);
        if (pInfo && (static_cast<uint32_t>(pInfo->iFamily) & uFamilyMask) != 0)
            iValue = Stronger(iValue, m_driver.GetControlValue(i, iControl));
    }
    return iValue;
}

// --- injection ------------------------------------------------------------------------------------

void InputManager::InjectEvent(uint32_t uEvent, int32_t iValue, int iPlayer)
{
    if (iPlayer < 0 || iPlayer >= kMaxPlayers)
        return;
    iValue = std::clamp<int32_t>(iValue, -kEventScale, kEventScale);
    std::map<uint32_t, int32_t>& injected = m_aInjected[iPlayer];
    bool bChanged = true;
    // Zero removes the entry instead of storing it, so an event without bindings or pulses drops
    // out of the list at the next rebuild.
    if (iValue == 0) {
        bChanged = injected.erase(uEvent) != 0;
        if (bChanged)
            m_bEventsDirty = true;
    } else if (auto it = injected.find(uEvent); it != injected.end()) {
        bChanged = it->second != iValue;
        it->second = iValue;
    } else {
        injected.emplace(uEvent, iValue);
        m_bEventsDirty = true;
    }
    // Injecting 500 over an existing 500 changes nothing and is not noted. While the slot table is
    // stale nothing needs noting either, since GetEventState then reads the injected values
    // itself.
    if (bChanged && m_bSlotValuesCurrent &&
        std::find(m_aTouchedEvents.begin(), m_aTouchedEvents.end(), uEvent) == m_aTouchedEvents.end())
        m_aTouchedEvents.push_back(uEvent);
}

void InputManager::PulseEvent(uint32_t uEvent, int32_t iValue, int iPlayer)
{
    if (iPlayer < 0 || iPlayer >= kMaxPlayers)
        return;
    // A second pulse of the same event before the next Update replaces the first.
    m_aPulseNext[iPlayer][uEvent] = std::clamp<int32_t>(iValue, -kEventScale, kEventScale);
}

void InputManager::TypeText(const std::u16string& sText)
{
    // The inner min keeps the unsigned subtraction from wrapping. With a limit of 32 and 30
    // characters waiting, a text of 5 keeps its first 2 and logs 3 as dropped.
    const size_t uRoom = kMaxTypedPerFrame - std::min(m_sTypedNext.size(), kMaxTypedPerFrame);
    if (sText.size() > uRoom)
        QMU_LOG(Core::LOG_WARNING, 5, "Input: %zu typed characters dropped (at most %zu a frame)", sText.size() - uRoom,
                kMaxTypedPerFrame);
    m_sTypedNext.append(sText, 0, std::min(sText.size(), uRoom));
}

void InputManager::InjectControl(int iFamily, int iControl, int32_t iValue, int iSlot)
{
    if (iSlot < 0) {
        iSlot = m_driver.FindController(static_cast<uint32_t>(iFamily));
        if (iSlot < 0)
            iSlot = m_driver.AddController(iFamily);
    }
    // The value enters as a control, so it reaches events through the bindings and triggers at the
    // next Update.
    m_driver.SetControlValue(iSlot, iControl, iValue);
}

// Pulses already active stay until the next Update replaces them. The bindings' table remains
// valid, as it holds no injected values.
void InputManager::ClearInjectedEvents()
{
    for (int i = 0; i < kMaxPlayers; ++i) {
        m_aInjected[i].clear();
        m_aPulseNext[i].clear();
    }
    m_sTypedNext.clear();
    m_bEventsDirty = true;
    m_bSlotValuesCurrent = false;
}

void InputManager::ResetState()
{
    ClearInjectedEvents();
    MenuPressQueue::Get().Clear();
    for (int i = 0; i < kMaxPlayers; ++i)
        m_aPulseActive[i].clear();
    m_sTypedActive.clear();
    m_bEventsDirty = true;
    m_bBindingValuesCurrent = false;
    m_bSlotValuesCurrent = false;
    for (EventCache& cache : m_aCaches) {
        cache.current.clear();
        cache.previous.clear();
    }
    // GetEventState walks these values while the tables are stale, so they must be zeroed as well
    // as the caches.
    for (std::vector<Binding>& layer : m_aLayers)
        for (Binding& binding : layer)
            binding.iValue = 0;
    m_uEvaluatedControls = kNeverEvaluated;
    for (int iSlot = 0; iSlot < kMaxControllers; ++iSlot)
        for (int iControl = 0; iControl < kMaxControls; ++iControl)
            m_driver.SetControlValue(iSlot, iControl, 0);
    m_driver.EndFrame(); // the previous values too: no edge from the last run
    m_script.Clear();
    m_uFrame = 0;
    // Makes the next Update() start at frame 0 again. The current family, its listeners, the
    // restrictions and the layers' players are kept.
    m_bUpdated = false;
}

int InputManager::LoadScript(const std::string& sPath) { return m_script.LoadFile(sPath); }

} // namespace Brenmor::Input
