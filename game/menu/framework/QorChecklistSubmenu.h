#pragma once
// A list that opens out of a menu title whose lines carry a check mark (checked, unchecked
// or locked) and a callback each, so validating a line acts on that line: the rally-school
// lessons, the repairs, the hot-seat players, the saved setups.
#include "game/menu/framework/QorNavigationSubmenu.h"

class QorChecklistSubmenu : public QorNavigationSubmenu {
public:
    enum State : int { STATE_PLAIN = 0, STATE_CHECKED = 1, STATE_UNCHECKED = 2, STATE_LOCKED = 3 };

    struct Line {
        std::u16string sTitle;
        // Set: validating the line closes the list, then runs the callback. Clear: the
        // callback runs at once and the list stays open.
        uint8_t bClose = 0;
        int iState = STATE_PLAIN;
        Brenmor::CallbackPtr pCallback;
    };
    // Draws a cell in place of the list's own drawing (a list with cells of its own kind).
    using FillFunction = void (*)(QorChecklistSubmenu* pSubmenu, Brenmor::Graphics::HudNode* pCell, int iIndex,
                                  bool bPrevious);

    QorChecklistSubmenu();

    // A locked line plays the back sound and runs its callback (which tells why it is
    // locked) without closing; a line without a callback closes through the validate
    // callback.
    void Validate() override;
    // With a secondary callback: the validate sound, then Close with it; else the input
    // handler's own.
    void Secondary() override;
    void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) override;
    int GetItemCount() const override { return static_cast<int>(m_aLines.size()); }

    std::vector<Line> m_aLines;
    Brenmor::CallbackPtr m_pSecondaryCallback;
    FillFunction m_pFillFunction = nullptr;
};
