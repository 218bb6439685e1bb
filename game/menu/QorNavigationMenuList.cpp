// The list behaviour of the navigation menus: selection, actions and the lines shown on
// the shared navigation scene.
#include "game/menu/QorNavigationMenu.h"

#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;

namespace {

// The shared scene's label of a name, made on first use.
Graphics::HudTextLabel* SharedLabel(const char* pName)
{
    Graphics::HudNode* pScene = QorNavigationMenu::GetNavigationFlash();
    // There is no scene before InitFlashResources or after the release, so callers must cope with
    // null.
    if (!pScene)
        return nullptr;
    if (auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(pScene->GetDirectChild(pName)))
        return pLabel;
    StrongPtr<Graphics::HudTextLabel> pNew(new Graphics::HudTextLabel());
    Graphics::HudTextLabel::Desc desc;
    desc.sName = pName;
    if (pNew->Create(desc) != 0)
        return nullptr;
    // pNew drops its reference on return, so the pointer handed back relies on the scene's hold on
    // the node.
    pScene->AddNode(pNew.Get());
    return pNew.Get();
}

std::u16string Localised(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    // An unset title (-1) or a missing locale manager gives an empty text.
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

} // namespace

void QorNavigationMenu::Open()
{
    // The items may have shrunk since the selection was made: index 5 with 3 items becomes 2, and
    // an empty list gives 0.
    if (m_iSelected >= GetItemCount())
        m_iSelected = GetItemCount() > 0 ? GetItemCount() - 1 : 0;
    if (Graphics::HudTextLabel* pTitle = SharedLabel("TXT_Title"))
        pTitle->SetText(Localised(m_iTitle));
    // The scene is shared between menus, so each Open rewrites its labels before the base opens.
    RefreshItemLines();
    RefreshButtonLegend();
    QMUMenuBase::Open();
}

void QorNavigationMenu::Close() { QMUMenuBase::Close(); }

void QorNavigationMenu::RefreshItemLines()
{
    m_aItemLines.clear();
    // Both prefixes are two characters long. With the second of "A" and "B" selected, the label
    // text becomes "  A\n> B\n".
    for (int i = 0; i < GetItemCount(); ++i)
        m_aItemLines.push_back((i == m_iSelected ? u"> " : u"  ") + Localised(m_aItems[static_cast<size_t>(i)].m_iTitle));
    std::u16string sAll;
    for (const std::u16string& sLine : m_aItemLines)
        sAll += sLine + u"\n";
    if (Graphics::HudTextLabel* pItems = SharedLabel("TXT_Items"))
        pItems->SetText(sAll);
}

void QorNavigationMenu::ChangeSelection(int iIndex)
{
    // An empty list returns early, so OnSelectionChanged is not called without an item.
    if (GetItemCount() == 0)
        return;
    // With 4 items, 9 becomes 3 and -1 becomes 0. An unchanged index still refreshes the lines and
    // calls the hook.
    m_iSelected = std::max(0, std::min(iIndex, GetItemCount() - 1));
    RefreshItemLines();
    OnSelectionChanged();
}

void QorNavigationMenu::RefreshButtonLegend()
{
    if (Graphics::HudTextLabel* pLegend = SharedLabel("TXT_Navigation"))
        pLegend->SetText(m_sLegend);
}

// A binding the menu made itself on a list input takes the place of the list behaviour.
void QorNavigationMenu::MoveUp()
{
    // Without a binding the selection stops at the first item; it does not wrap to the last.
    if (FindBinding(Input::INPUT_MENU_UP))
        GenericInputHandler::MoveUp();
    else if (m_iSelected > 0)
        ChangeSelection(m_iSelected - 1);
}

void QorNavigationMenu::MoveDown()
{
    if (FindBinding(Input::INPUT_MENU_DOWN))
        GenericInputHandler::MoveDown();
    else if (m_iSelected + 1 < GetItemCount())
        ChangeSelection(m_iSelected + 1);
}

void QorNavigationMenu::Validate()
{
    if (FindBinding(Input::INPUT_MENU_VALIDATE))
        return GenericInputHandler::Validate();
    QorNavigationMenuItem* pItem = GetItem(m_iSelected);
    if (pItem && pItem->m_pCallback)
        InvokeCallback(pItem->m_pCallback);
}

void QorNavigationMenu::Cancel()
{
    // The first match wins: own binding, cancel callback, then leaving. The pop needs this menu on
    // top, because PopBack would otherwise act while another menu is above it.
    if (FindBinding(Input::INPUT_MENU_CANCEL))
        GenericInputHandler::Cancel();
    else if (m_pCancelCallback)
        InvokeCallback(m_pCancelCallback);
    else if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetTopMenu() == this)
        pGui->PopBack();
}
