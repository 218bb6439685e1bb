/*
 * Draws and operates a checklist whose lines each carry a state, a title and an optional callback.
 * FillItem turns a line's state into animation labels on a cell. Validate runs the selected line's
 * callback directly or hands it to Close, and Secondary closes with one callback for the whole
 * submenu. Without a callback, both fall back to QorNavigationSubmenu.
 */
#include "game/menu/framework/QorChecklistSubmenu.h"

#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/gui/HudWidgets.h"

using namespace Brenmor;

QorChecklistSubmenu::QorChecklistSubmenu() { SetCellCount(12); }

void QorChecklistSubmenu::Validate()
{
    const Line* pLine =
        m_iSelected >= 0 && m_iSelected < GetItemCount() ? &m_aLines[static_cast<size_t>(m_iSelected)] : nullptr;
    if (!pLine || !pLine->pCallback) {
        QorNavigationSubmenu::Validate();
        return;
    }
    // The callback may change the lines: keep what is needed of the line first.
    const CallbackPtr pCallback = pLine->pCallback;
    // A locked line still runs its callback, but with the Back sound and without closing, even
    // when bClose is set.
    if (pLine->iState == STATE_LOCKED) {
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
        pCallback->Invoke();
        return;
    }
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
    // bClose is read before the callback runs, while pLine still points into m_aLines.
    if (pLine->bClose)
        Close(pCallback);
    else
        pCallback->Invoke();
}

void QorChecklistSubmenu::Secondary()
{
    if (!m_pSecondaryCallback) {
        QorNavigationSubmenu::Secondary();
        return;
    }
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
    Close(m_pSecondaryCallback);
}

void QorChecklistSubmenu::FillItem(Graphics::HudNode* pCell, int iIndex, bool bPrevious)
{
    if (!pCell)
        return;
    // A fill function replaces all the drawing below, including the hiding of cells outside the
    // list.
    if (m_pFillFunction) {
        m_pFillFunction(this, pCell, iIndex, bPrevious);
        return;
    }
    if (!ShowCell(pCell, iIndex >= 0 && iIndex < GetItemCount()))
        return;
    const Line& line = m_aLines[static_cast<size_t>(iIndex)];
    const char* pContent = bPrevious ? "ContenuP" : "Contenu";
    pCell->FillSublabel(bPrevious ? "ContenuP.TXT_Lecon_Titre" : "Contenu.TXT_Lecon_Titre", line.sTitle.c_str());

    // The content's and the check mark's labels, in the selection highlight and elsewhere.
    struct Look {
        const char* pContent[2];
        const char* pCheck[2];
    };
    // iState picks the row, so the rows must follow the state values. State 1 plays
    // "lesson_selection" and "checked_selection" in the selection node, "lesson" and "checked"
    // elsewhere.
    static const Look kLooks[] = {
        {{"idle", "idle"}, {nullptr, nullptr}},
        {{"lesson_selection", "lesson"}, {"checked_selection", "checked"}},
        {{"lesson_selection", "lesson"}, {"idle_selection", "idle"}},
        {{"lesson_locked_selection", "lesson_locked"}, {"locked_selection", "locked"}},
    };
    if (line.iState < 0 || line.iState > STATE_LOCKED)
        return;
    const Look& look = kLooks[line.iState];
    const size_t uWhere = pCell == GetSelectionNode() ? 0 : 1;
    pCell->SubAutoplay(pContent, look.pContent[uWhere]);
    // State 0 has no check labels, so its check mark is left as it was.
    if (look.pCheck[uWhere])
        pCell->SubAutoplay(bPrevious ? "ContenuP.Element_Coche" : "Contenu.Element_Coche", look.pCheck[uWhere]);
}
