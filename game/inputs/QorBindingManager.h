#pragma once
// Binding manager: the player's input bindings of keyboard, pad and wheel.
// Engine-managed object created by the game-engine object under the name "QorBindingManager".
#include <cstdint>

#include "platform/object/BaseObject.h"

class QorBindingManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorBindingManager)

public:
    // The instance, from its construction to its destruction; null otherwise.
    static QorBindingManager* s_pInstance;

    QorBindingManager();
    ~QorBindingManager() override;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    // The name of a keyboard scan code ("ESCAPE", "TOUCH_1", "KEY_DELETE"...); "" for a
    // code that names no key.
    static const char* GetKeyName(uint32_t uScanCode);
};
