/*
 * Builds the GUI tree (HUD, menu and overlay roots under one list) and runs a stack of menus whose
 * last entry is the top one. Opening a menu closes the one below but leaves it stacked, and
 * PopBack opens that one again. A separate state list records Opening and Closing here, while
 * Opened and Closed arrive through MenuOpened and MenuClosed. Each Update manages the top menu,
 * advances the animations, then runs the callbacks that came due.
 */
#include "platform/gui/QMUGuiManager.h"

#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/gui/QMUMenuBase.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {
std::unique_ptr<QMUGuiManager>& Instance()
{
    // Not destroyed at exit: menus and scenes owned by other statics may still refer to it.
    static auto* s_pInstance = new std::unique_ptr<QMUGuiManager>();
    return *s_pInstance;
}

Brenmor::Graphics::HudNodePtr MakeRoot(const char* pName)
{
    Brenmor::Graphics::HudNodePtr pNode(new Brenmor::Graphics::HudNode());
    pNode->SetName(pName);
    return pNode;
}
} // namespace

float QMUGuiManager::s_fGuiScaleFactor = 1.f;
const Brenmor::StringId QMUGuiManager::s_sNoCamera;

QMUGuiManager* QMUGuiManager::GetInstance()
{
    auto& pInstance = Instance();
    if (!pInstance)
        pInstance.reset(new QMUGuiManager());
    return pInstance.get();
}

// Unlike GetInstance this does not create the manager: the result is null before first use and
// after ResetInstance.
QMUGuiManager* QMUGuiManager::GetExistingInstance() { return Instance().get(); }

void QMUGuiManager::ResetInstance()
{
    QMUGuiTransitions::Forget(); // they were counted on this manager
    Instance().reset();
}

QMUGuiManager::QMUGuiManager()
{
    m_pRoot = new Brenmor::Graphics::HudItemList();
    m_pRoot->SetName("GuiRoot");
    m_pHudRoot = MakeRoot("HudRoot");
    m_pMenuRoot = MakeRoot("MenuRoot");
    m_pOverlayRoot = MakeRoot("OverlayRoot");
    // Drawing order: race HUD, then menus, then overlays on top.
    m_pRoot->AddNode(m_pHudRoot.Get());
    m_pRoot->AddNode(m_pMenuRoot.Get());
    m_pRoot->AddNode(m_pOverlayRoot.Get());
}

Brenmor::Graphics::HudItemList* QMUGuiManager::GetHudItemList(int iList)
{
    // -1 gives the root itself. The numbered lists are created on first request under the HUD
    // root, so they draw below menus and overlays, in the order they were first asked for: list 3
    // requested before list 1 comes first in the tree.
    if (iList == -1)
        return m_pRoot.Get();
    if (iList < 0 || iList >= kHudItemListCount)
        return nullptr;
    auto& pList = m_apItemLists[iList];
    if (!pList) {
        pList = new Brenmor::Graphics::HudItemList();
        pList->SetName(("HudItemList" + std::to_string(iList)).c_str());
        m_pHudRoot->AddNode(pList.Get());
    }
    return pList.Get();
}

bool QMUGuiManager::IsMenuInStack(const QMUMenuBase* pMenu) const
{
    return std::find(m_menus.begin(), m_menus.end(), pMenu) != m_menus.end();
}

void QMUGuiManager::OpenMenu(QMUMenuBase* pMenu)
{
    if (!pMenu)
        return;
    if (IsMenuInStack(pMenu)) {
        // Opening a menu that is already on the stack brings the stack back down to it.
        while (!m_menus.empty() && m_menus.back() != pMenu)
            CloseCurrentMenu();
        // The menu was closed when another opened over it, so it usually has to be opened again.
        // With A, B and C stacked, opening A pops C, then B, and reopens A.
        if (!pMenu->IsOpen()) {
            SetState(pMenu, MenuState::Opening);
            pMenu->Open();
        }
        return;
    }
    if (QMUMenuBase* pTop = GetTopMenu(); pTop && pTop->IsOpen()) {
        SetState(pTop, MenuState::Closing);
        pTop->Close();
    }
    m_menus.push_back(pMenu);
    // The state is set before Open, so a menu that calls MenuOpened from inside Open ends as
    // Opened and is not put back to Opening.
    SetState(pMenu, MenuState::Opening);
    pMenu->Open();
}

void QMUGuiManager::CloseCurrentMenu()
{
    QMUMenuBase* pTop = GetTopMenu();
    if (!pTop)
        return;
    // Popped before Close, so code reached from Close already sees the stack without this menu.
    // The menu below stays closed; reopening it is left to PopBack or OpenMenu.
    m_menus.pop_back();
    SetState(pTop, MenuState::Closing);
    if (pTop->IsOpen())
        pTop->Close();
}

void QMUGuiManager::PopBack()
{
    CloseCurrentMenu();
    if (QMUMenuBase* pTop = GetTopMenu(); pTop && !pTop->IsOpen()) {
        SetState(pTop, MenuState::Opening);
        pTop->Open();
    }
}

void QMUGuiManager::CloseAllMenus()
{
    // PopBack would open every lower menu on the way down only to close it again, so the plain
    // close is used.
    while (!m_menus.empty())
        CloseCurrentMenu();
}

bool QMUGuiManager::OpenInGameMenu()
{
    // An empty stack is required, so the pause menu opens as its bottom entry. False means that
    // nothing was opened.
    if (!m_pPauseMenu || m_bBlockInGameMenu || !m_menus.empty() || IsInTransition())
        return false;
    if (Brenmor::Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped())
        return false; // the prompt keeps the inputs until it is answered
    OpenMenu(m_pPauseMenu);
    return true;
}

void QMUGuiManager::ForgetMenu(QMUMenuBase* pMenu)
{
    QMUGuiTransitions::EndAllOf(pMenu); // what a deleted menu waited for ends with it
    if (m_pPauseMenu == pMenu)
        m_pPauseMenu = nullptr;
    // The menu is erased wherever it stands in the stack, without a call to Close and without
    // reopening the one below.
    m_menus.erase(std::remove(m_menus.begin(), m_menus.end(), pMenu), m_menus.end());
    m_states.erase(std::remove_if(m_states.begin(), m_states.end(),
                                  [pMenu](const MenuEntry& entry) { return entry.pMenu == pMenu; }),
                   m_states.end());
}

void QMUGuiManager::SetState(const QMUMenuBase* pMenu, MenuState eState)
{
    // Each menu has one entry, overwritten in place; the first state set for a menu adds it.
    // GetMenuState gives Unknown for a menu that has none, such as one never opened or already
    // forgotten.
    for (MenuEntry& entry : m_states)
        if (entry.pMenu == pMenu) {
            entry.eState = eState;
            return;
        }
    m_states.push_back({pMenu, eState});
}

QMUGuiManager::MenuState QMUGuiManager::GetMenuState(const QMUMenuBase* pMenu) const
{
    for (const MenuEntry& entry : m_states)
        if (entry.pMenu == pMenu)
            return entry.eState;
    return MenuState::Unknown;
}

void QMUGuiManager::MenuOpened(QMUMenuBase* pMenu)
{
    if (pMenu)
        SetState(pMenu, MenuState::Opened);
}

void QMUGuiManager::MenuClosed(QMUMenuBase* pMenu)
{
    if (pMenu)
        SetState(pMenu, MenuState::Closed);
}

uint32_t QMUGuiManager::PlaySound(const char* pEventPath)
{
    Brenmor::Audio::IAudioDriver* pDriver = Brenmor::Audio::GetAudioDriver();
    // 0 is returned when there is no driver or no path, and nothing is played.
    if (!pDriver || !pEventPath)
        return 0;
    Brenmor::Audio::EventStartParams params;
    return pDriver->PlayEvent(pEventPath, nullptr, &params, 0);
}

void QMUGuiManager::Update(float fDeltaSeconds)
{
    if (QMUMenuBase* pTop = GetTopMenu(); pTop && pTop->IsOpen()) {
        // Menus lower in the stack are not managed. A non-zero status is only logged; the menu
        // stays open.
        const int iStatus = pTop->Manage();
        if (iStatus != 0)
            QMU_LOG(Brenmor::Core::LOG_WARNING, 5, "Menu '%s' Manage returned 0x%x", pTop->GetName().c_str(),
                    iStatus);
    }
    // Due callbacks are gathered first and run after AdvanceAll has returned, so they cannot
    // change the set of animations while it is being advanced.
    std::vector<Brenmor::CallbackPtr> due;
    Brenmor::Graphics::FlashRenderer::AdvanceAll(fDeltaSeconds, due);
    // A callback may start animations or open menus; what it starts advances next frame.
    for (Brenmor::CallbackPtr& pCallback : due)
        Brenmor::InvokeCallback(pCallback);
}
