// The list behaviour of the navigation menus: the strip of title cells with its window, the
// selection dots, the information line, the legend, the actions and the submenu that opens
// out of the selected title. Everything is drawn into the shared scenes, which may be
// missing (menus built without the game managers): the menu then works without drawing.
#include "game/menu/framework/QorNavigationMenu.h"

#include "game/app/QorContentLockManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

const Math::Color kTitleColour(1.f, 1.f, 1.f, 1.f);
// Items without an action are shown greyed out.
const Math::Color kGreyTitleColour(128.f / 255.f, 128.f / 255.f, 128.f / 255.f, 1.f);

std::u16string Localised(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

std::string CellName(int iCell) { return "Titre" + std::to_string(iCell); }

FlashRenderer* MenuScene() { return dynamic_cast<FlashRenderer*>(QorNavigationMenu::GetMenuNode()); }

void StopScene(HudNode* pNode)
{
    if (auto* pScene = dynamic_cast<FlashRenderer*>(pNode))
        pScene->Stop();
}

void PlayScene(HudNode* pNode, const char* pLabel, CallbackPtr pOnEnd = nullptr)
{
    if (auto* pScene = dynamic_cast<FlashRenderer*>(pNode))
        pScene->AutoPlay(pLabel, pOnEnd);
}

// The end of a closing animation, which the shared strip may still hold after the menu that
// started it is gone: the menu disarms it in its destructor.
class CloseAnimationEnd : public QorMemberCallbackArg<QorNavigationMenu, int32_t> {
public:
    CloseAnimationEnd(Function pFunction, QorNavigationMenu* pTarget, int32_t iCell)
        : QorMemberCallbackArg<QorNavigationMenu, int32_t>(pFunction, pTarget, iCell)
    {
    }
    size_t SizeOf() const override { return sizeof(CloseAnimationEnd); }
    int Invoke() override { return m_bArmed ? QorMemberCallbackArg<QorNavigationMenu, int32_t>::Invoke() : 0; }
    void Disarm() { m_bArmed = false; }

private:
    bool m_bArmed = true;
};

} // namespace

QorNavigationMenu::QorNavigationMenu()
{
    m_sLegend = WSprintf(u"%%%%Cancel%%%% %ls   %%%%Validate%%%% %ls", Localised(QorMenuTextId("GUI_BACK")).c_str(),
                         Localised(QorMenuTextId("GUI_VALIDATE")).c_str());
}

QorNavigationMenu::~QorNavigationMenu()
{
    // The strip is shared and outlives the menu: a closing animation it still plays must not
    // call back into a freed menu.
    if (auto* pEnd = static_cast<CloseAnimationEnd*>(m_pCloseAnimationEnd.Get()))
        pEnd->Disarm();
}

// ---- The strip -----------------------------------------------------------------------------

int QorNavigationMenu::ComputeFirstVisible(int iSelection) const
{
    if (iSelection < 3)
        return 0;
    return std::max(0, std::min(iSelection - 2, GetItemCount() - kFullCellCount));
}

std::u16string QorNavigationMenu::GetArrowedTitle(int iIndex) const
{
    if (iIndex < 0 || iIndex >= GetItemCount())
        return std::u16string();
    std::u16string sTitle = Localised(m_aItems[static_cast<size_t>(iIndex)].m_iTitle);
    if (iIndex != 0)
        sTitle = u"\u25C4 " + sTitle;
    if (iIndex != GetItemCount() - 1)
        sTitle += u" \u25BA";
    return sTitle;
}

void QorNavigationMenu::RefreshItemLines()
{
    m_aItemLines.clear();
    for (int i = 0; i < GetItemCount(); ++i) {
        const std::u16string sTitle = Localised(m_aItems[static_cast<size_t>(i)].m_iTitle);
        m_aItemLines.push_back(i == m_iSelected ? u"> " + sTitle + u" <" : u"  " + sTitle);
    }
}

int QorNavigationMenu::RefreshItems(int iIndex)
{
    const int iCount = GetItemCount();
    HudNode* pInfo = s_pNavigationInfo.Get();
    FlashRenderer* pHorizontal = s_pHorizontalFlash.Get();
    HudNode* pMenu = s_pMenuNode.Get();

    if (Graphics::HudStack* pStack = s_pSelectionDotStack.Get())
        pStack->RemoveAllChildren();
    s_SelectionDots.clear();

    if (iCount == 0) {
        if (pInfo)
            pInfo->FillSublabel("TXT_Info", QorNavigationMenuItem::kEmptyInformation);
        if (pHorizontal)
            pHorizontal->Stop();
        for (int iCell = 0; iCell < kTitleCellCount && pMenu; ++iCell)
            pMenu->StopSubFlash(CellName(iCell).c_str());
        m_iSelected = 0;
        RefreshItemLines();
        RefreshButtonLegend();
        return 0;
    }

    // clamp: a selection kept from an earlier opening may lie past a declaration re-read with
    // fewer items
    m_iSelected = std::clamp(m_iSelected, 0, iCount - 1);
    const std::u16string sPreviousTitle = GetArrowedTitle(m_iSelected);
    const bool bPreviousActive = static_cast<bool>(m_aItems[static_cast<size_t>(m_iSelected)].m_pCallback);
    iIndex = std::clamp(iIndex, 0, iCount - 1);

    if (s_pSelectionDotDesc && s_pSelectionDotStack) {
        for (int k = 0; k < iCount; ++k) {
            Graphics::FlashRendererPtr pDot(new FlashRenderer());
            if (const int iResult = pDot->Create(*s_pSelectionDotDesc))
                return iResult;
            s_pSelectionDotStack->AddNode(pDot.Get());
            pDot->AutoPlay(k == iIndex ? "selection_end" : "base_end");
            s_SelectionDots.push_back(pDot);
        }
        s_pSelectionDotStack->Layout();
    }

    for (int iCell = 0; iCell < kTitleCellCount && pMenu; ++iCell) {
        const int iItem = m_iFirstVisible + iCell - 1;
        const std::string sCell = CellName(iCell);
        if (iItem < 0 || iItem >= iCount) {
            pMenu->StopSubFlash(sCell.c_str());
            continue;
        }
        const QorNavigationMenuItem& item = m_aItems[static_cast<size_t>(iItem)];
        const std::string sLabel = sCell + ".TXT_Titre";
        pMenu->SubAutoplay(sCell.c_str(), "idle");
        pMenu->FillSublabel(sLabel.c_str(), item.m_iTitle);
        pMenu->SetSubColor(sLabel.c_str(), item.m_pCallback ? kTitleColour : kGreyTitleColour);
        if (iItem != iIndex || !pHorizontal)
            continue;
        if (HudNode* pCellNode = pMenu->GetDirectChild(sCell.c_str()))
            pCellNode->AddNode(pHorizontal);
        pHorizontal->FillSublabel("TXT_Titre_Pr", sPreviousTitle.c_str());
        pHorizontal->SetSubColor("TXT_Titre_Pr", bPreviousActive ? kTitleColour : kGreyTitleColour);
        pHorizontal->SetSubColor("TXT_Titre", item.m_pCallback ? kTitleColour : kGreyTitleColour);
        pHorizontal->FillSublabel("TXT_Titre", GetArrowedTitle(iIndex).c_str());
        pHorizontal->AutoPlay("selection");
    }

    m_iSelected = iIndex;
    if (pInfo)
        pInfo->FillSublabel("TXT_Info", m_aItems[static_cast<size_t>(iIndex)].m_iInformation);
    RefreshItemLines();
    RefreshButtonLegend();
    return 0;
}

void QorNavigationMenu::ChangeSelection(int iIndex)
{
    const int iCount = GetItemCount();
    if (iCount == 0)
        return;
    // clamp: a selection kept from an earlier opening may lie past the current items
    const int iOld = std::clamp(m_iSelected, 0, iCount - 1);
    iIndex = std::clamp(iIndex, 0, iCount - 1); // no wrap-around
    const int iOldFirst = m_iFirstVisible;
    if (iIndex == m_iFirstVisible && iIndex != 0)
        --m_iFirstVisible;
    else if (iIndex - m_iFirstVisible == 3 && iIndex != iCount - 1)
        ++m_iFirstVisible;
    // A selection set from afar (a preselected item) is brought into the cells shown in full.
    if (iIndex < m_iFirstVisible || iIndex >= m_iFirstVisible + kFullCellCount)
        m_iFirstVisible = ComputeFirstVisible(iIndex);
    RefreshItems(iIndex);
    if (iIndex == iOld)
        return;
    OnSelectionChanged();
    if (iIndex < static_cast<int>(s_SelectionDots.size()) && s_SelectionDots[static_cast<size_t>(iIndex)])
        s_SelectionDots[static_cast<size_t>(iIndex)]->AutoPlay("selection");
    const char* pLabel = iIndex < iOld ? "droite" : "gauche";
    if (s_pHorizontalFlash)
        s_pHorizontalFlash->AutoPlay(pLabel);
    if (m_iFirstVisible != iOldFirst)
        PlayScene(s_pMenuNode.Get(), pLabel);
}

void QorNavigationMenu::RefreshButtonLegend()
{
    // a submenu's legend is its own; over a greyed item the menu offers no Validate, which
    // would only log that the item has nothing to open
    m_sShownLegend = GetButtonLegendText();
    if (!m_pActiveSubmenu && !OffersValidate())
        m_sShownLegend = WithoutValidate(m_sShownLegend);
    if (s_pNavigationInfo)
        s_pNavigationInfo->FillSublabel("TXT_Navigation", m_sShownLegend.c_str());
}

bool QorNavigationMenu::OffersValidate() const
{
    if (FindBinding(Input::INPUT_MENU_VALIDATE))
        return true;
    if (m_iSelected < 0 || m_iSelected >= GetItemCount())
        return false;
    return static_cast<bool>(m_aItems[static_cast<size_t>(m_iSelected)].m_pCallback);
}

std::u16string QorNavigationMenu::WithoutValidate(const std::u16string& sLegend)
{
    static constexpr std::u16string_view kMarker = u"%%Validate%%";
    const size_t uAt = sLegend.find(kMarker);
    if (uAt == std::u16string::npos)
        return sLegend;
    // the entry runs to the next action marker, or to the end
    const size_t uNext = sLegend.find(u"%%", uAt + kMarker.size());
    std::u16string sShown = sLegend.substr(0, uAt);
    if (uNext != std::u16string::npos)
        sShown += sLegend.substr(uNext);
    while (!sShown.empty() && sShown.back() == u' ')
        sShown.pop_back();
    return sShown;
}

// ---- Inputs --------------------------------------------------------------------------------
// A binding the menu made itself on a list input takes the place of the list behaviour.

void QorNavigationMenu::MoveLeft()
{
    if (FindBinding(Input::INPUT_MENU_LEFT))
        return GenericInputHandler::MoveLeft();
    // From the selection as shown: a kept one may lie past a shorter declaration.
    const int iOld = GetItemCount() > 0 ? std::clamp(m_iSelected, 0, GetItemCount() - 1) : 0;
    ChangeSelection(iOld - 1);
    if (m_iSelected != iOld)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

void QorNavigationMenu::MoveRight()
{
    if (FindBinding(Input::INPUT_MENU_RIGHT))
        return GenericInputHandler::MoveRight();
    // From the selection as shown: a kept one may lie past a shorter declaration.
    const int iOld = GetItemCount() > 0 ? std::clamp(m_iSelected, 0, GetItemCount() - 1) : 0;
    ChangeSelection(iOld + 1);
    if (m_iSelected != iOld)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

void QorNavigationMenu::Validate()
{
    if (FindBinding(Input::INPUT_MENU_VALIDATE))
        return GenericInputHandler::Validate();
    QorNavigationMenuItem* pItem = GetItem(m_iSelected);
    if (!pItem || !pItem->m_pCallback) {
        // greyed out: the item has nothing to open here; the log says which, so that a
        // press that does nothing is never silent
        if (pItem)
            QMU_LOG(Core::LOG_INFO, 1, "%s: \"%s\" is greyed out, nothing to open", GetName().c_str(),
                    Core::WideToUtf8(Localised(pItem->m_iTitle)).c_str());
        return;
    }
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    if (pLocks && pLocks->IsMenuEntryLocked(pItem->m_eLockId)) {
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId("ContentLocked"), nullptr, nullptr);
        return;
    }
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
    InvokeCallback(pItem->m_pCallback);
}

void QorNavigationMenu::Cancel()
{
    if (FindBinding(Input::INPUT_MENU_CANCEL))
        return GenericInputHandler::Cancel();
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    OnCancel();
}

namespace {

// The player's Back on a menu that declares no cancel of its own: back to the menu below it.
// The only menu on the stack stays open (there is nothing to go back to, and an empty stack
// would leave the player with nothing on screen and no input that answers): false, logged.
bool GoBack(QMUGuiManager& gui)
{
    if (gui.GetMenuCount() < 2) {
        if (const QMUMenuBase* pTop = gui.GetTopMenu())
            QMU_LOG(Brenmor::Core::LOG_WARNING, 5, "Back on '%s': no menu below it to go back to; it stays",
                    pTop->GetName().c_str());
        return false;
    }
    gui.PopBack();
    return true;
}

} // namespace

void QorNavigationMenu::OnCancel()
{
    if (m_pCancelCallback)
        InvokeCallback(m_pCancelCallback);
    else if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetTopMenu() == this)
        GoBack(*pGui); // alone on the stack, the menu stays: Back never empties the screen
}

// ---- Opening and closing -------------------------------------------------------------------

namespace {

// The seven shared scenes a menu leaves stopped for the next one.
void StopSharedScenes()
{
    StopScene(QorNavigationMenu::GetOptionsInfoFlash());
    StopScene(QorNavigationMenu::GetNavigationFlash());
    StopScene(QorNavigationMenu::GetMenuNode());
    StopScene(QorNavigationMenu::GetListNode());
    StopScene(QorNavigationMenu::GetSelectionNode());
    StopScene(QorNavigationMenu::GetHorizontalFlash());
    StopScene(QorNavigationMenu::GetNavigationInfo());
}

} // namespace

void QorNavigationMenu::Open()
{
    if (m_pActiveSubmenu && m_pActiveSubmenu->IsOpen())
        m_pActiveSubmenu->Close(nullptr);
    StopSharedScenes();
    m_pActiveSubmenu = nullptr;

    if (HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode()) {
        if (s_pNavigationFlash)
            pRoot->AddNode(s_pNavigationFlash.Get());
        if (s_pNavigationInfo)
            pRoot->AddNode(s_pNavigationInfo.Get());
    }
    if (s_pNavigationFlash) {
        s_pNavigationFlash->FillSublabel("Titre.TXT_Titre", m_iTitle);
        PlayScene(s_pNavigationFlash.Get(), "haut");
    }

    // clamp: a selection kept from an earlier opening may lie past a declaration re-read with
    // fewer items
    m_iSelected = GetItemCount() > 0 ? std::clamp(m_iSelected, 0, GetItemCount() - 1) : 0;
    m_iFirstVisible = ComputeFirstVisible(m_iSelected);
    RefreshItems(m_iSelected);
    OnSelectionChanged();

    PlayScene(s_pMenuNode.Get(), "idle");
    PlayScene(s_pNavigationInfo.Get(), "bas");

    QMUMenuBase::Open();
    // A name the owner gave (the one scripts and the run log know the menu by) is kept.
    if (GetName().empty() || GetName().rfind("QorNavigationMenu ", 0) == 0) {
        const std::string sTitle = Core::WideToUtf8(Localised(m_iTitle));
        SetName(("QorNavigationMenu " + sTitle).c_str());
    }
}

void QorNavigationMenu::Close()
{
    if (m_pActiveSubmenu && m_pActiveSubmenu->IsOpen()) {
        m_pActiveSubmenu->Close(nullptr);
        PlayCloseAnimation(nullptr);
    }
    StopSharedScenes();
    QMUMenuBase::Close();
}

// ---- Submenu -------------------------------------------------------------------------------

void QorNavigationMenu::PlayOpenAnimation(QorNavigationSubmenu* pSubmenu)
{
    if (s_pSelectionDotStack)
        s_pSelectionDotStack->SetVisible(false);
    if (s_pHorizontalFlash) {
        if (const QorNavigationMenuItem* pItem = GetItem(m_iSelected))
            s_pHorizontalFlash->FillSublabel("TXT_Titre", Localised(pItem->m_iTitle).c_str());
        s_pHorizontalFlash->AutoPlay("ouverture");
    }
    char acLabel[32];
    std::snprintf(acLabel, sizeof(acLabel), "validation%d", m_iSelected - m_iFirstVisible + 1);
    PlayScene(s_pMenuNode.Get(), acLabel);
    SetActiveSubmenu(pSubmenu);
}

void QorNavigationMenu::PlayCloseAnimation(CallbackPtr pCallback)
{
    // The submenu's closing transition ended as its animation's end brought it here.
    if (s_pSelectionDotStack)
        s_pSelectionDotStack->SetVisible(true);
    RefreshItems(m_iSelected);
    if (s_pHorizontalFlash)
        s_pHorizontalFlash->AutoPlay("fermeture");

    const int32_t iCell = m_iSelected - m_iFirstVisible + 1;
    if (auto* pOld = static_cast<CloseAnimationEnd*>(m_pCloseAnimationEnd.Get()))
        pOld->Disarm(); // only the latest closing forgets the submenu
    m_pCloseAnimationEnd = new CloseAnimationEnd(&QorNavigationMenu::OnCloseAnimationEnded, this, iCell);
    if (FlashRenderer* pMenu = MenuScene()) {
        char acLabel[40];
        std::snprintf(acLabel, sizeof(acLabel), "validation%d_end", iCell);
        pMenu->AutoPlay(acLabel, m_pCloseAnimationEnd);
    } else {
        OnCloseAnimationEnded(iCell); // nothing to watch: the submenu is forgotten at once
    }
    InvokeCallback(pCallback);
    OnSelectionChanged();
}

void QorNavigationMenu::OnCloseAnimationEnded(int32_t iCell)
{
    m_pCloseAnimationEnd.Reset();
    if (FlashRenderer* pMenu = MenuScene()) {
        char acLabel[40];
        std::snprintf(acLabel, sizeof(acLabel), "validation%d_start", iCell);
        pMenu->GotoLabel(acLabel);
    }
    SetActiveSubmenu(nullptr);
}

void QorNavigationMenu::SetActiveSubmenu(QorNavigationSubmenu* pSubmenu)
{
    m_pActiveSubmenu = pSubmenu;
    if (pSubmenu)
        pSubmenu->Open();
    RefreshButtonLegend();
}

const std::u16string& QorNavigationMenu::GetButtonLegendText() const
{
    return m_pActiveSubmenu ? m_pActiveSubmenu->GetButtonLegend() : m_sLegend;
}

Brenmor::StringId QorNavigationMenu::GetWantedCamera() const
{
    if (m_pActiveSubmenu && !m_pActiveSubmenu->GetWantedCamera().IsEmpty())
        return m_pActiveSubmenu->GetWantedCamera();
    if (m_iSelected >= 0 && m_iSelected < GetItemCount() &&
        !m_aItems[static_cast<size_t>(m_iSelected)].m_sWantedCamera.IsEmpty())
        return m_aItems[static_cast<size_t>(m_iSelected)].m_sWantedCamera;
    return QMUMenuBase::GetWantedCamera();
}
