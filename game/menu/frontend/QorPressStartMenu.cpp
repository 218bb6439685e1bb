/*
 * Shows the press-start screen: a Flash logo with its prompt text, held in a 3D list of its own
 * that hangs on the GUI's HUD item list 0 only while the screen is open. Create builds the logo
 * and puts it in the list, Open attaches the list and hands the input manager the leave callback,
 * and Close undoes both. Opening also joins the room of a pending invitation.
 */
#include "game/menu/frontend/QorPressStartMenu.h"

#include "game/app/QorGameEngine.h"
#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/network/QorNetworkManager.h"
#include "platform/online/SteamWrapper.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudList3D.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/QMUInputManager.h"

using namespace Brenmor;

QorPressStartMenu::QorPressStartMenu() : m_pList(new Graphics::HudList3D(Math::Matrix34::Identity()))
{
    SetDepthLevel(1);
    SetName("PressStart");
}

QorPressStartMenu::~QorPressStartMenu()
{
    if (m_pLogo)
        m_pLogo->Unlink();
    // The list is taken off here too, since the menu may be destroyed without Close having run;
    // this has to come before the Reset below, while the pointer is still held.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudItemList* pLists = pGui->GetHudItemList(0))
            pLists->Remove3DList(m_pList.Get());
    m_pList.Reset();
    m_pLogo.Reset();
}

int QorPressStartMenu::Create()
{
    m_pLogo = StrongPtr<Graphics::FlashRenderer>(new Graphics::FlashRenderer());
    QorFlashNodeDesc desc;
    desc.sName = "PressStart";
    desc.fColorFactor = 1.f;
    desc.uFlags = 0;
    desc.eAnchor = Graphics::PIVOT_LEFT;
    desc.ePivot = Graphics::PIVOT_LEFT;
    desc.position = Graphics::HudCoords(0.f, 0.f, 0.37f, 0.f);
    desc.vScale = Math::Vector2(0.5f, 0.5f);
    // A non-zero status is a failure and goes back to the caller before AddNode, so the list stays
    // empty.
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kLogoScene, desc.pResource))
        return iStatus;
    if (const int iStatus = m_pLogo->Create(desc))
        return iStatus;
    m_pLogo->FillSublabel(kPromptLabel, QorMenuTextId(kPromptText));
    m_pList->AddNode(m_pLogo.Get());
    return 0;
}

void QorPressStartMenu::Open()
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (Graphics::HudItemList* pLists = pGui->GetHudItemList(0))
        pLists->Add3DList(m_pList.Get());
    pGui->MenuOpened(this);
    if (QMUInputManager* pInput = QMUInputManager::GetInstance())
        pInput->SetFirstInteractiveScreen(m_pLeaveCallback);
    JoinPendingInvitation();
    QMUMenuBase::Open();
}

void QorPressStartMenu::JoinPendingInvitation()
{
    // A game started from an invitation goes straight to its room, once: a second opening
    // of the screen finds nothing pending.
    auto* pEngine = dynamic_cast<QorGameEngine*>(Game::GameEngine::s_pInstance);
    // If one of these conditions fails, the invitation stays pending and the next Open tries
    // again.
    if (pEngine && pEngine->GetSteamWrapper() && pEngine->GetSteamWrapper()->IsStarted() &&
        pEngine->GetPendingInvitationLobby() != 0 && pEngine->GetGameNetworkManager()) {
        // Copied first, because the next line overwrites the stored id with 0, the value for no
        // invitation.
        const uint64_t uLobbyId = pEngine->GetPendingInvitationLobby();
        pEngine->SetPendingInvitationLobby(0);
        pEngine->GetGameNetworkManager()->Network_JoinInvitation(uLobbyId);
    }
}

void QorPressStartMenu::Close()
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (Graphics::HudItemList* pLists = pGui->GetHudItemList(0))
        pLists->Remove3DList(m_pList.Get());
    // Null withdraws the callback given in Open.
    if (QMUInputManager* pInput = QMUInputManager::GetInstance())
        pInput->SetFirstInteractiveScreen(nullptr);
    pGui->MenuClosed(this);
    QMUMenuBase::Close();
}
