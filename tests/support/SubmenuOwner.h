#pragma once
// A navigation menu that owns submenus under test: a submenu opens at once (no opening
// animation to wait for) and closing counts and runs its callback straight away.
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "platform/core/Callback.h"

namespace TestSupport {

class SubmenuOwner : public QorNavigationMenu {
public:
    void SetActiveSubmenu(QorNavigationSubmenu* pSubmenu) override
    {
        m_pActiveSubmenu = pSubmenu;
        if (pSubmenu)
            pSubmenu->Open();
    }
    void PlayCloseAnimation(Brenmor::CallbackPtr pCallback) override
    {
        ++m_iCloses;
        m_pActiveSubmenu = nullptr;
        Brenmor::InvokeCallback(pCallback);
    }
    int m_iCloses = 0; // closing animations asked for
};

} // namespace TestSupport
