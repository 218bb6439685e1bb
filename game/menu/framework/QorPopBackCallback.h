#pragma once
// The cancel callback of menus that go back to the menu below: it asks the GUI manager as it
// is when the callback runs (none: nothing happens).
#include "platform/core/Callback.h"
#include "platform/gui/QMUGuiManager.h"

class QorPopBackCallback : public Brenmor::CallbackBase {
public:
    size_t SizeOf() const override { return sizeof(QorPopBackCallback); }
    int Invoke() override
    {
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            pGui->PopBack();
        return 0;
    }
};
