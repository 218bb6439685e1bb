/*
 * Runs a vertical list whose entries are shown through a fixed set of cells, with a highlight node
 * that moves from cell to cell. Create finds the cells and builds the highlight, Open fills the
 * cells, takes the input and plays the opening, and the moves go through SetSelection, which
 * redraws by way of the derived FillItem. Validate and Cancel end in Close, which gives up the
 * input, plays the closing animation and lets FinishClose hand the callback on. Animation ends and
 * prompt answers are tied to m_pLife, so one that comes after the destructor does nothing.
 */
#include "game/menu/framework/QorNavigationSubmenu.h"

#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <cstdio>

using namespace Brenmor;

namespace {

constexpr const char* kEntryFont = "DATA:/FONTS/QOR_Clean_Bold.fnt";
constexpr float kEntryFontSize = 24.f;
// The list's green, fully opaque.
constexpr Math::Color kEntryColor(141.f / 255.f, 199.f / 255.f, 45.f / 255.f, 1.f);

std::string CellName(int iCell)
{
    char name[16];
    std::snprintf(name, sizeof(name), "Case_%d", iCell);
    return name;
}

void AddEntryLabel(Graphics::HudNode* pCell, const char* pContent)
{
    if (Graphics::HudNode* pContentNode = pCell ? pCell->GetChild(pContent) : nullptr)
        pContentNode->AddText("TXT_Content", kEntryFont, kEntryFontSize, Graphics::PIVOT_LEFT, kEntryColor);
}

Graphics::FlashRenderer* AsScene(Graphics::HudNode* pNode) { return dynamic_cast<Graphics::FlashRenderer*>(pNode); }

void CollectTexts(const Graphics::HudNode& node, std::u16string& sOut)
{
    if (!node.IsDrawn())
        return;
    if (const auto* pLabel = dynamic_cast<const Graphics::HudTextLabel*>(&node); pLabel && !pLabel->GetText().empty())
        sOut += (sOut.empty() ? u"" : u" ") + pLabel->GetText();
    for (const Graphics::HudNodePtr& pChild : node.GetChildren())
        if (pChild)
            CollectTexts(*pChild, sOut);
}

} // namespace

QorNavigationSubmenu::QorNavigationSubmenu()
{
    // In a printf-style format each %%%% comes out as %%, so the stored legend reads %%Cancel%%
    // and the back text, then %%Validate%% and the validate text.
    m_sLegend = WSprintf(u"%%%%Cancel%%%% %ls   %%%%Validate%%%% %ls", QorMenuText("GUI_BACK").c_str(),
                               QorMenuText("GUI_VALIDATE").c_str());
    SetCellCount(6);
}

QorNavigationSubmenu::~QorNavigationSubmenu()
{
    m_pLife.reset(); // animation ends still pending find the submenu gone
    // an owner still showing it would call a submenu that is gone
    if (m_pOwner && !m_ownerLife.expired())
        m_pOwner->ForgetSubmenu(this);
    if (m_pSelectionNode)
        m_pSelectionNode->Unlink();
    // the input handler's own destructor takes the submenu off the input-handler stack
}

bool QorNavigationSubmenu::ShowCell(Brenmor::Graphics::HudNode* pCell, bool bShown)
{
    if (!pCell)
        return false;
    auto* pScene = dynamic_cast<Brenmor::Graphics::FlashRenderer*>(pCell);
    if (!bShown) {
        if (pScene)
            pScene->Stop();
        else
            pCell->SetVisible(false);
        return false;
    }
    pCell->SetVisible(true);
    if (pScene)
        pScene->AutoPlay("idle");
    return true;
}

void QorNavigationSubmenu::SetCallbacks(CallbackPtr pValidate, CallbackPtr pSelectionChanged, CallbackPtr pCancel,
                                        CallbackPtr pCloseHook)
{
    m_pValidateCallback = std::move(pValidate);
    m_pSelectionChangedCallback = std::move(pSelectionChanged);
    m_pCancelCallback = std::move(pCancel);
    m_pCloseHook = std::move(pCloseHook);
}

int QorNavigationSubmenu::Create(QorNavigationMenu* pOwner, Graphics::HudNode* pRoot)
{
    m_pOwner = pOwner;
    m_ownerLife = pOwner ? pOwner->GetMenuLife() : std::weak_ptr<const int>();
    m_pRoot = pRoot;
    m_iVisibleCount = GetCellCount() - 2;
    if (!pRoot) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorNavigationSubmenu::Create", "Submenu created without a scene");
        return Graphics::HUD_STATUS_FAILED;
    }
    for (int k = 0; k < GetCellCount(); ++k) {
        Graphics::HudNode* pCell = pRoot->GetDirectChild(CellName(k).c_str());
        m_aCells[static_cast<size_t>(k)] = pCell;
        if (!pCell) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorNavigationSubmenu::Create", "Menu expected %d items, flash is missing number %d",
                       GetCellCount(), k);
            continue;
        }
        AddEntryLabel(pCell, "Contenu");
    }

    // The highlight is a new node made from the resource and scene node of the drawn
    // "Selection_1". The drawn one is stopped below and stays in place, while the new one moves
    // from cell to cell.
    const auto* pTemplate = AsScene(pRoot->GetDirectChild("Selection_1"));
    QorFlashNodeDesc desc;
    desc.sName = "NavigationMenu";
    if (pTemplate) {
        desc.pResource = pTemplate->GetResource();
        desc.pScene = pTemplate->GetSceneNode();
    }
    pRoot->StopSubFlash("Selection_1");
    Graphics::FlashRendererPtr pSelection(new Graphics::FlashRenderer());
    if (const int iStatus = pSelection->Create(desc))
        return iStatus;
    m_pSelectionNode = pSelection;
    AddEntryLabel(m_pSelectionNode.Get(), "Contenu");
    AddEntryLabel(m_pSelectionNode.Get(), "ContenuP");
    return 0;
}

int QorNavigationSubmenu::GetFirstVisible(int iSelection) const
{
    // With the window starting at 1, cell k shows entry 1 + k - 1 = k, so the first cell holds
    // entry 0 and the list does not scroll.
    if (GetCellCount() == 10)
        return 1;
    // Keeps the selection in the third full row while there is room to scroll. With 10 entries and
    // 4 visible, selection 2 gives 0, selection 5 gives 3, and selection 9 gives min(7, 6) = 6, so
    // the last window is still full.
    const int iCount = GetItemCount();
    if (iCount <= m_iVisibleCount || iSelection <= 2)
        return 0;
    return std::min(iSelection - 2, iCount - m_iVisibleCount);
}

void QorNavigationSubmenu::SetSelection(int iIndex)
{
    const int iCount = GetItemCount();
    if (iCount <= 0)
        return;
    // A selection kept from an earlier opening may lie past a shorter list now.
    const int iCurrent = std::clamp(m_iSelected, 0, iCount - 1);
    iIndex = std::clamp(iIndex, 0, iCount - 1);
    const bool bUp = iIndex < iCurrent;
    const bool bChanged = iIndex != iCurrent;
    const int iFirst = GetFirstVisible(iIndex);
    // The scroll animation plays just when the window moves. With 10 entries and 4 visible, going
    // from 1 to 2 keeps the window at 0, while going from 2 to 3 moves it to 1.
    if (iCount > m_iVisibleCount && iFirst != GetFirstVisible(iCurrent))
        PlayRoot(bUp ? "bas" : "haut");

    Graphics::FlashRenderer* pSelection = m_pSelectionNode.Get();
    for (int k = 0; k < GetCellCount(); ++k) {
        Graphics::HudNode* pCell = GetCell(k);
        if (!pCell)
            continue;
        // For cell 0 at the top of the list this gives -1, and cells past the end are passed -1 as
        // well, which FillItem takes as nothing to show.
        const int iEntry = iFirst + k - 1;
        FillItem(pCell, iEntry < iCount ? iEntry : -1, false);
        if (!pSelection)
            continue;
        // The highlight becomes a child of the new entry's cell and shows that entry; the entry
        // left behind goes into its second content, so the slide has both. When the old entry lies
        // outside the new window, the second content is left as it was.
        if (iEntry == iIndex) {
            pCell->AddNode(pSelection);
            FillItem(pSelection, iIndex, false);
        }
        if (iEntry == iCurrent)
            FillItem(pSelection, iCurrent, true);
    }

    if (pSelection) {
        // The arrows change just at the ends. In a list of 5, moving from 1 to 0 closes "FlecheH"
        // and moving from 4 to 3 opens "FlecheB"; the branch for moving down mirrors this.
        if (bChanged && bUp) {
            pSelection->AutoPlay("bas");
            if (iIndex == 0)
                pSelection->SubAutoplay("FlecheH", "fermer");
            if (iCurrent == iCount - 1)
                pSelection->SubAutoplay("FlecheB", "ouvrir");
        } else if (bChanged) {
            pSelection->AutoPlay("haut");
            if (iIndex == iCount - 1)
                pSelection->SubAutoplay("FlecheB", "fermer");
            if (iCurrent == 0)
                pSelection->SubAutoplay("FlecheH", "ouvrir");
        } else {
            // Nothing moved, as on opening: arrows and highlight are set straight to their end
            // labels without a slide. A single entry is both first and last, so both arrows are
            // stopped.
            if (iIndex == 0)
                pSelection->StopSubFlash("FlecheH");
            else
                pSelection->SubAutoplay("FlecheH", "ouvrir_end");
            if (iIndex == iCount - 1)
                pSelection->StopSubFlash("FlecheB");
            else
                pSelection->SubAutoplay("FlecheB", "ouvrir_end");
            pSelection->PlayThenPause("haut_end", "haut_end");
        }
    }

    // Stored after the drawing, so anything FillItem calls still reads the old selection, and
    // before the notice, so the callbacks read the new one.
    m_iSelected = iIndex;
    if (bChanged && m_pOwner && m_pOwner->GetActiveSubmenu() == this)
        OnSelectionChanged();
}

void QorNavigationSubmenu::OnSelectionChanged()
{
    if (m_pSelectionChangedCallback)
        m_pSelectionChangedCallback->Invoke();
    if (m_pOwner)
        m_pOwner->RefreshButtonLegend();
}

void QorNavigationSubmenu::MoveUp()
{
    const int iBefore = m_iSelected;
    SetSelection(m_iSelected - 1);
    // SetSelection clamps, so at the end of the list the index comes back unchanged and no sound
    // plays.
    if (m_iSelected != iBefore)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

void QorNavigationSubmenu::MoveDown()
{
    const int iBefore = m_iSelected;
    SetSelection(m_iSelected + 1);
    if (m_iSelected != iBefore)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

void QorNavigationSubmenu::Validate()
{
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
    Close(m_pValidateCallback);
}

void QorNavigationSubmenu::Cancel()
{
    // The submenu stays open and on the input stack while the question is up; a yes comes back
    // through ConfirmCancel, if the submenu still lives.
    if (m_bChanges == 1) {
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId("PromptCancel"),
                                  QorMakeGuardedCallback(m_pLife, &QorNavigationSubmenu::ConfirmCancel, this), nullptr);
        return;
    }
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    Close(m_pCancelCallback);
}

void QorNavigationSubmenu::ConfirmCancel()
{
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    Close(m_pCancelCallback);
    m_bChanges = 0;
}

void QorNavigationSubmenu::PlayRoot(const char* pLabel, CallbackPtr pOnEnd)
{
    // A null root also fails this cast, so the end callback runs at once and a closing still
    // completes.
    if (Graphics::FlashRenderer* pRoot = AsScene(m_pRoot.Get()))
        pRoot->AutoPlay(pLabel, std::move(pOnEnd));
    else if (pOnEnd)
        pOnEnd->Invoke(); // a plain node has no animation to wait for
}

void QorNavigationSubmenu::Open()
{
    if (m_pSelectionNode)
        m_pSelectionNode->SetDefferedLayerId(0);
    if (m_pRoot) {
        for (int k = 0; k < GetCellCount(); ++k) {
            Graphics::HudNode* pCell = m_pRoot->GetDirectChild(CellName(k).c_str());
            m_aCells[static_cast<size_t>(k)] = pCell;
            if (pCell)
                FillItem(pCell, k - 1 < GetItemCount() ? k - 1 : -1, false);
        }
        // Scenes drawn for longer lists keep cells this list does not use: hide them.
        for (int k = GetCellCount(); k < 100; ++k) {
            // The search ends at the first missing name, so the scene's cell numbers must run
            // without gaps.
            const std::string sName = CellName(k);
            if (!m_pRoot->GetDirectChild(sName.c_str()))
                break;
            m_pRoot->StopSubFlash(sName.c_str());
        }
    }
    Input::InputHandler::PushCurrentHandler(this);
    m_bOpen = true;
    SetSelection(m_iSelected);
    // The kept index is never a change for SetSelection, which clamps old and new alike, so the
    // notice is given here.
    OnSelectionChanged();
    PlayRoot("ouverture", QorMakeGuardedCallback(m_pLife, &QorNavigationSubmenu::LiftSelectionNode, this));
}

void QorNavigationSubmenu::LiftSelectionNode()
{
    if (m_pSelectionNode)
        m_pSelectionNode->SetDefferedLayerId(1);
}

void QorNavigationSubmenu::Close(CallbackPtr pCallback)
{
    // Input is given up before the animation starts, so the list takes no more moves while it
    // closes.
    Input::InputHandler::PopCurrentHandler(this);
    m_bOpen = false;
    if (m_pSelectionNode)
        m_pSelectionNode->Unlink();
    // A non-zero answer from the hook stops the closing here: the submenu is already off the input
    // stack and its highlight removed, but neither the animation nor pCallback follows.
    if (m_pCloseHook && m_pCloseHook->Invoke() != 0)
        return;
    CallbackPtr pEnd = QorMakeGuardedCallback(m_pLife, &QorNavigationSubmenu::FinishClose, this, std::move(pCallback));
    // The closing animation is a GUI transition on the owner's behalf: it ends with the
    // animation's end, run or dropped, or with the owner's closing, whichever comes first.
    pEnd = QMUGuiTransitions::StartUntil(m_pOwner, std::move(pEnd));
    PlayRoot("fermeture", std::move(pEnd));
}

void QorNavigationSubmenu::FinishClose(CallbackPtr pCallback)
{
    if (m_pOwner)
        m_pOwner->PlayCloseAnimation(std::move(pCallback));
    else if (pCallback)
        pCallback->Invoke();
}

std::vector<std::u16string> QorNavigationSubmenu::GetShownLines() const
{
    std::vector<std::u16string> lines;
    const int iFirst = GetFirstVisible(m_iSelected);
    for (int k = 1; k + 1 < GetCellCount(); ++k) {
        const Graphics::HudNode* pCell = GetCell(k);
        const int iEntry = iFirst + k - 1;
        if (!pCell || iEntry >= GetItemCount())
            continue;
        std::u16string sText;
        // The highlight is a child of the selected cell and repeats its texts, so it is passed
        // over; otherwise the selected line would be read twice.
        for (const Graphics::HudNodePtr& pChild : pCell->GetChildren())
            if (pChild && pChild.Get() != m_pSelectionNode.Get())
                CollectTexts(*pChild, sText);
        const std::u16string sValue = GetShownValue(iEntry);
        if (!sValue.empty())
            sText += (sText.empty() ? u"" : u" ") + sValue;
        lines.push_back(iEntry == m_iSelected ? u"> " + sText + u" <" : sText);
    }
    return lines;
}
