#pragma once
// A menu callback that calls the GUI manager as it is when the callback runs (tests make a
// fresh manager): closing the current menu from a pause menu's item or cancel.
#include "platform/core/Callback.h"
#include "platform/gui/QMUGuiManager.h"

class QorGuiManagerCallback : public Brenmor::CallbackBase {
public:
    explicit QorGuiManagerCallback(void (QMUGuiManager::*pFunction)()) : m_pFunction(pFunction) {}
    size_t SizeOf() const override { return sizeof(QorGuiManagerCallback); }
    int Invoke() override
    {
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            (pGui->*m_pFunction)();
        return 0;
    }

private:
    void (QMUGuiManager::*m_pFunction)();
};
