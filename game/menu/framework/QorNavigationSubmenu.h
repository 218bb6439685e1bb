#pragma once
// The vertical list that opens out of the selected title of a navigation menu: a column of
// entry cells ("Case_0", "Case_1", ... of its scene) with a highlighted selection, up and down
// arrows, opening and closing animations, and four callbacks that tell the owner menu what
// happened (validate, selection changed, cancel, close hook). It is no menu: while open it is
// the current input handler, above its owner (priority 2 over the input-handler stack).
//
// Cell k shows entry first + k - 1: cells 1 to cell count - 2 show the visible entries in
// full, the first and last cells their neighbours. Derived lists (paged, options, checklist)
// draw an entry into a cell with FillItem and count their entries with GetItemCount.
#include "game/common/QorMemberCallback.h"
#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudNode.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/input/GenericInputHandler.h"

#include <memory>
#include <string>
#include <vector>

class QorNavigationMenu;

class QorNavigationSubmenu : public Brenmor::Input::GenericInputHandler {
public:
    QorNavigationSubmenu();
    // Leaves the input-handler stack; an animation end that was to call the submenu back
    // finds it gone and does nothing.
    ~QorNavigationSubmenu() override;

    // Above the owner menu (so an open submenu takes the player's inputs), below text
    // fields and prompts.
    static constexpr int kPriority = QMUMenuBase::kPriority + 1;
    int GetPriority() const override { return kPriority; }

    void MoveUp() override;
    void MoveDown() override;
    void Validate() override;
    void Cancel() override;

    // Finds the cells in the root scene (a missing one is logged and skipped) and makes the
    // selection node from the root's "Selection_1". 0 or the node's creation status.
    virtual int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot);
    // Returns 0 in every submenu.
    virtual int Reserved() { return 0; }
    // Fills the cells, becomes the current input handler, selects the kept selection and
    // plays "ouverture".
    virtual void Open();
    // Leaves the input-handler stack, plays "fermeture" and, when that ends, hands the
    // callback to the owner's PlayCloseAnimation.
    virtual void Close(Brenmor::CallbackPtr pCallback);
    virtual Brenmor::StringId GetWantedCamera() const { return m_sWantedCamera; }
    virtual const std::u16string& GetButtonLegend() const { return m_sLegend; }
    // Clamped to the entries, no wrap-around; scrolls the window and moves the highlight.
    virtual void SetSelection(int iIndex);
    // The selection-changed callback, then the owner's legend.
    virtual void OnSelectionChanged();
    // Draws entry iIndex into a cell (previous: into the selection node's sliding second
    // content, "ContenuP"). -1 or past the end hides the cell.
    virtual void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) = 0;
    virtual int GetItemCount() const = 0;

    void SetCallbacks(Brenmor::CallbackPtr pValidate, Brenmor::CallbackPtr pSelectionChanged,
                      Brenmor::CallbackPtr pCancel, Brenmor::CallbackPtr pCloseHook);
    void SetButtonLegend(const std::u16string& sLegend) { m_sLegend = sLegend; }
    void SetWantedCamera(Brenmor::StringId sCamera) { m_sWantedCamera = sCamera; }

    // The first entry the window shows for a selection (the cell count and the entry count
    // decide; a submenu of exactly 10 cells always starts at 1).
    int GetFirstVisible(int iSelection) const;
    int GetSelectedIndex() const { return m_iSelected; }
    int GetVisibleCount() const { return m_iVisibleCount; }
    int GetCellCount() const { return static_cast<int>(m_aCells.size()); }
    Brenmor::Graphics::HudNode* GetCell(int iCell) const
    {
        return iCell >= 0 && iCell < GetCellCount() ? m_aCells[static_cast<size_t>(iCell)] : nullptr;
    }
    Brenmor::Graphics::FlashRenderer* GetSelectionNode() const { return m_pSelectionNode.Get(); }
    Brenmor::Graphics::HudNode* GetRoot() const { return m_pRoot.Get(); }
    QorNavigationMenu* GetOwner() const { return m_pOwner; }
    // Open from Open until Close (the owner counts it active until its close animation ends).
    bool IsOpen() const { return m_bOpen; }
    // What each shown cell holds, top to bottom, the selected one between "> " and " <"
    // (tests, scripts and the run log read them): its texts, then its shown value.
    std::vector<std::u16string> GetShownLines() const;
    // What entry iEntry shows that is no text (where a gauge stands), as a player would say
    // it; empty when it shows nothing more than its texts.
    virtual std::u16string GetShownValue(int /*iEntry*/) const { return std::u16string(); }

    // When set, Cancel asks "PromptCancel" before it closes.
    uint8_t m_bChanges = 0;

protected:
    // Sets the number of cells (6 by default; the options list has 10, the checklist 12).
    void SetCellCount(int iCount) { m_aCells.assign(static_cast<size_t>(iCount), nullptr); }
    void SetVisibleCount(int iCount) { m_iVisibleCount = iCount; }
    // Plays a label on the root scene (when it is a Flash scene).
    void PlayRoot(const char* pLabel, Brenmor::CallbackPtr pOnEnd = nullptr);
    // A cell that shows an entry is made visible and its scene plays "idle"; one that shows
    // none is stopped (a scene) or hidden. Answers bShown, so FillItem can return on false.
    static bool ShowCell(Brenmor::Graphics::HudNode* pCell, bool bShown);

    QorNavigationMenu* m_pOwner = nullptr; // not owned
    std::weak_ptr<const int> m_ownerLife;  // the owner's, to tell it of this submenu's end
    std::u16string m_sLegend;
    Brenmor::CallbackPtr m_pValidateCallback;
    Brenmor::CallbackPtr m_pSelectionChangedCallback;
    Brenmor::CallbackPtr m_pCancelCallback;
    Brenmor::CallbackPtr m_pCloseHook;
    Brenmor::Graphics::FlashRendererPtr m_pSelectionNode;
    // Held so that the animations started on it can be stopped when the submenu goes.
    Brenmor::Graphics::HudNodePtr m_pRoot;
    std::vector<Brenmor::Graphics::HudNode*> m_aCells;
    Brenmor::StringId m_sWantedCamera;
    int m_iSelected = 0;
    int m_iVisibleCount = 4;
    bool m_bOpen = false;

    // Callbacks made for later (animation ends, prompt answers) call the submenu only while
    // this lives.
    QorLifeToken m_pLife = QorMakeLifeToken();

private:
    // The cancel prompt's yes: "GUI/Back", Close with the cancel callback, changes cleared.
    void ConfirmCancel();
    // After "ouverture": the selection node is drawn in the later pass.
    void LiftSelectionNode();
    // After "fermeture": the owner's close animation with the callback.
    void FinishClose(Brenmor::CallbackPtr pCallback);
};
