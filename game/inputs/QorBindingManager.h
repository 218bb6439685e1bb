#pragma once
// Binding manager: the player's input bindings of keyboard, pad and wheel.
// Engine-managed object created by the game-engine object under the name "QorBindingManager".
#include <array>
#include <cstdint>
#include <string>

#include "platform/object/BaseObject.h"

struct QorProfileOptions;

// One binding: which control of which device family drives an action.
struct QorBindingEntry {
    int m_eFamily = 0;      // EnumDeviceFamily value; 0 = none (a cleared entry)
    int32_t m_iControl = -1; // control code, -1 = unbound
};

class QorBindingManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorBindingManager)

public:
    // The instance, from its construction to its destruction; null otherwise.
    static QorBindingManager* s_pInstance;

    QorBindingManager();
    ~QorBindingManager() override;

    // Device kinds (keyboard, pad, wheel) x 22 actions (ids 100..121), kind-major.
    static constexpr int kActionCount = 22;
    static constexpr int kKindCount = 3;
    static constexpr int kEntryCount = kKindCount * kActionCount;
    using BindingSet = std::array<QorBindingEntry, kEntryCount>;

    // The base creation, then the default bindings, applied to every kind.
    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    // Fills the default set: keyboard and pad defaults; the wheel's stay cleared.
    void InitDefaultBindings();
    // Copies the defaults into the applied and edited sets: selector 1 for every kind,
    // 702 keyboard, 703 pad, 705 wheel; any other value changes nothing.
    void ResetToDefaults(int iSelector);
    // Takes the 66 binding cells of the profile's options into the applied and edited sets.
    void LoadFromProfile(const QorProfileOptions& options);
    // Entry of the applied set (what the game uses), kind x 22 + action index.
    const QorBindingEntry& GetBinding(int iEntry) const;
    const BindingSet& GetDefaultBindings() const { return m_aDefault; }

    // The snapshot (restart from the last checkpoint, action 119) binding of a device family
    // (keyboard 1, pad 4, wheel 32): true with its control when that family binds it.
    bool GetSnapshotBinding(int iFamily, int32_t& iControl) const;
    // The name shown for a control of a family: a keyboard key's name, else "BUTTON_<n>".
    static std::string GetControlDisplayName(int32_t iControl, int iFamily);

    // The name of a keyboard scan code ("ESCAPE", "TOUCH_1", "KEY_DELETE"...); "" for a
    // code that names no key.
    static const char* GetKeyName(uint32_t uScanCode);

private:
    BindingSet m_aDefault{};
    BindingSet m_aApplied{};
    BindingSet m_aEdited{};
};
