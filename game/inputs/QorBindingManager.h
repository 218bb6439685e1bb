#pragma once
// Binding manager: the player's input bindings of keyboard, pad and wheel.
// Engine-managed object created by the game-engine object under the name "QorBindingManager".
//
// Three sets of 66 entries (3 device kinds x 22 actions, ids 100..121, kind-major): the
// defaults, the applied set the cars bind from, and the edited set a capture writes into.
// A capture of a new control runs through the engine's input manager as a small state
// machine driven by OnManage: armed for 0.2 s (so the key that asked for the capture is
// not taken), then capturing until the engine reports a control, then finished with a
// result the input menu acts on.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Callback.h"
#include "platform/object/BaseObject.h"

struct QorProfileOptions;

// One binding: which control of which device family drives an action.
struct QorBindingEntry {
    int m_eFamily = 0;       // EnumDeviceFamily value; 0 = none (a cleared entry)
    int32_t m_iControl = -1; // control code, -1 = unbound

    bool operator==(const QorBindingEntry& other) const
    {
        return m_eFamily == other.m_eFamily && m_iControl == other.m_iControl;
    }
    bool operator!=(const QorBindingEntry& other) const { return !(*this == other); }
};

class QorBindingManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorBindingManager)

public:
    // The instance, from its construction to its destruction; null otherwise.
    static QorBindingManager* s_pInstance;

    // Device kinds (keyboard, pad, wheel) x 22 actions (ids 100..121), kind-major.
    static constexpr int kActionCount = 22;
    static constexpr int kKindCount = 3;
    static constexpr int kEntryCount = kKindCount * kActionCount;
    static constexpr int kFirstActionId = 100;
    static constexpr int kSnapshotActionId = 119;
    enum Kind : int { eKindKeyboard = 0, eKindPad = 1, eKindWheel = 2 };
    using BindingSet = std::array<QorBindingEntry, kEntryCount>;

    enum CaptureState : int { eCaptureIdle = 0, eCaptureArmed = 1, eCaptureRunning = 2, eCaptureFinished = 3 };
    enum CaptureResult : int {
        eResultNone = 0,
        eResultCancelled = 1,
        eResultAlreadyUsed = 2, // the control drives another action of the kind
        eResultNotUsable = 3,   // the control is one of the capture exceptions
        eResultCaptured = 4,
    };
    static constexpr float kArmingDelay = 0.2f; // s between the request and the engine capture
    // Selectors of ResetToDefaults: every kind, or the label id of one device item.
    static constexpr int kResetAll = 1;
    static constexpr int kResetKeyboard = 702;
    static constexpr int kResetPad = 703;
    static constexpr int kResetWheel = 705;

    QorBindingManager();
    ~QorBindingManager() override;

    // The base creation, then the default bindings, applied to every kind.
    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;
    // Runs the capture: arms, starts the engine capture, reads its outcome. Returns 0.
    int OnManage(Brenmor::Game::GameContext* pContext) override;

    // Fills the default set (keyboard, pad, and the wheel's from the engine's binding of a
    // connected wheel) and registers the controls a capture refuses.
    void InitDefaultBindings();
    // Copies the defaults into the applied and edited sets: kResetAll for every kind,
    // kResetKeyboard, kResetPad or kResetWheel for one; any other value changes nothing.
    // Neither refreshes the cars nor saves.
    void ResetToDefaults(int iSelector);
    // Copies the capture kind's edited entries into the applied set and makes every car a
    // local player drives bind again.
    void ApplyBindings();

    // --- capture -----------------------------------------------------------------------------
    // Asks for a new control for an action (id 100..121) of a kind (0..2). A bad kind or id
    // is logged and changes nothing.
    void StartCaptureBinding(int iKind, int iActionId);
    // The arming delay ran out: the engine waits for a control of the kind's family.
    void DoStartCapture();
    // The engine capture ended: decides the result.
    void FinishCapture();
    // The menu's way out: idle, result cancelled; a running engine capture is stopped.
    void CancelCaptureBinding();
    // The menu acted on a finished capture: idle, result kept; a running engine capture is
    // stopped.
    void StopBindingProcess();
    // False when another action of the capture kind has this control of this family in the
    // edited set.
    bool IsControlFree(int iControl, int iFamily) const;
    // After a capture found its control used by another action: that action takes the
    // capture action's binding, the capture action the captured control. Only once per
    // such capture; nothing otherwise.
    void SwapCapturedBinding();
    // Asks the player (message box "PromptBindingAlreadyUsed") whether to reuse the control
    // of a capture that found it used: yes swaps the two bindings, no leaves both as they
    // are and clears the result. The process is stopped first. pAfter runs after either
    // answer (the menu refreshes its list). Returns the message box's status.
    int PromptReuseCapturedBinding(Brenmor::CallbackPtr pAfter = nullptr);
    // The player keeps both bindings: the result is cleared and the capture can no longer
    // swap.
    void RefuseCapturedBinding();

    int GetCaptureState() const { return m_eCaptureState; }
    int GetCaptureResult() const { return m_eCaptureResult; }
    void SetCaptureResult(int eResult) { m_eCaptureResult = eResult; }
    int GetCaptureKind() const { return m_iCaptureKind; }
    // Action index (id - 100) of the capture; -1 before any.
    int GetCaptureAction() const { return m_iCaptureAction; }
    float GetArmingDelay() const { return m_fArmingDelay; }

    // --- the sets ------------------------------------------------------------------------------
    // Entry of the applied set (what the game uses), kind x 22 + action index; a cleared
    // entry out of range.
    const QorBindingEntry& GetBinding(int iEntry) const;
    // Applied / edited entry of a kind and an action id; a cleared entry out of range.
    const QorBindingEntry& GetBinding(int iKind, int iActionId) const;
    const QorBindingEntry& GetEditedBinding(int iKind, int iActionId) const;
    const BindingSet& GetDefaultBindings() const { return m_aDefault; }
    const BindingSet& GetAppliedBindings() const { return m_aApplied; }
    const BindingSet& GetEditedBindings() const { return m_aEdited; }
    // Entry index of a kind and an action id, -1 when either is out of range.
    static int EntryIndex(int iKind, int iActionId);
    // Family of a kind: 1 keyboard, 4 pad, 32 wheel; 0 for any other value.
    static int GetKindFamily(int iKind);
    // Whether the control is one a binding of that kind can hold (-1, unbound, included).
    static bool IsControlInKindRange(int iKind, int32_t iControl);

    // --- profile --------------------------------------------------------------------------------
    // Writes the applied set into the options' binding block (no save is started).
    void SaveToProfile(QorProfileOptions& options) const;
    // The same into the current profile's record, when there is one.
    void SaveToProfile() const;
    // Reads the binding block into the applied and edited sets, then applies them. The block
    // comes from a file the user can edit: an entry a kind cannot hold is logged and takes
    // its default (the block itself is corrected too); a family of 0 with a control reads as
    // the kind's own family.
    void LoadFromProfile(QorProfileOptions& options);
    // The controller parameters of the options, checked the same way: a value that is not
    // a number counts as not set (-1), a set value is clamped to its slider's range, a slot
    // the kind has no slider for is not set. Returns how many values changed (each logged).
    static int SanitizeControllerParameters(QorProfileOptions& options);
    // Range of a controller parameter (kind 0..2, slot 0..11); false for a slot the kind has
    // no slider for.
    static bool GetControllerParameterRange(int iKind, int iSlot, float& fMin, float& fMax);

    // --- names ----------------------------------------------------------------------------------
    // The snapshot (restart from the last checkpoint, action 119) binding of a device family
    // (keyboard 1, pad 4, wheel 32); null for any other family.
    const QorBindingEntry* GetSnapshotBinding(int iFamily) const;
    // The same for the HUD: true with its control when that family binds it.
    bool GetSnapshotBinding(int iFamily, int32_t& iControl) const;
    // The text shown for the applied binding of an action id on a kind; empty out of range.
    std::string GetBindingDisplayName(int iActionId, int iKind) const;
    // The text shown for a control of a family: a picture name between "%%" for the named
    // keys and pad buttons, a key name in brackets, "Wheel Button %i"...; empty when the
    // family or control names nothing.
    static std::string GetControlDisplayName(int32_t iControl, int iFamily);
    // The name of a keyboard scan code ("ESCAPE", "TOUCH_1", "KEY_DELETE"...); "" for a
    // code that names no key.
    static const char* GetKeyName(uint32_t uScanCode);

private:
    void StopEngineCapture();

    int m_eCaptureState = eCaptureIdle;
    int m_eCaptureResult = eResultNone;
    int m_iCaptureKind = 0;
    int m_iCaptureAction = -1;
    BindingSet m_aDefault{};
    BindingSet m_aApplied{};
    BindingSet m_aEdited{};
    float m_fArmingDelay = 0.f; // s
    // The control of the last capture that found it used, kept for the swap the player may
    // confirm later (the engine's capture record may belong to a newer capture by then).
    QorBindingEntry m_swapCandidate;
    bool m_bSwapPending = false;
};
