#include "game/menu/frontend/QorLobbySubmenu.h"

#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"

using namespace Brenmor;

int QorLobbySubmenu::Create(QorNavigationMenu* pOwner, Graphics::HudNode* pRoot)
{
    m_pOwner = pOwner;
    m_pRoot = pRoot;
    SetCellCount(0);
    SetVisibleCount(0);
    if (!pRoot) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorLobbySubmenu::Create", "Lobby submenu created without a scene");
        return Graphics::HUD_STATUS_FAILED;
    }
    if (auto* pClip = dynamic_cast<Graphics::FlashRenderer*>(pRoot))
        pClip->Stop();
    return 0;
}

void QorLobbySubmenu::Open()
{
    Input::InputHandler::PushCurrentHandler(this);
    m_bOpen = true;
    if (auto* pClip = dynamic_cast<Graphics::FlashRenderer*>(m_pRoot.Get())) {
        pClip->SetPlaySpeed(1.f);
        pClip->AutoPlay("idle");
    }
}

void QorLobbySubmenu::Close(CallbackPtr pCallback)
{
    Input::InputHandler::PopCurrentHandler(this);
    m_bOpen = false;
    if (m_pSelectionNode)
        m_pSelectionNode->Unlink();
    auto* pClip = dynamic_cast<Graphics::FlashRenderer*>(m_pRoot.Get());
    if (!pClip) {
        FinishLobbyClose(std::move(pCallback));
        return;
    }
    // the clip slides away quickly: the lobby behind it is what the player looks at
    pClip->SetPlaySpeed(kCloseSpeed);
    CallbackPtr pEnd = QorMakeGuardedCallback(m_pLife, &QorLobbySubmenu::FinishLobbyClose, this, std::move(pCallback));
    // The slide is a GUI transition on the owner's behalf: it ends with the slide's end, run
    // or dropped, or with the owner's closing, whichever comes first.
    pEnd = QMUGuiTransitions::StartUntil(m_pOwner, std::move(pEnd));
    pClip->SmoothStop("idle", std::move(pEnd));
}

void QorLobbySubmenu::FinishLobbyClose(CallbackPtr pCallback)
{
    if (auto* pClip = dynamic_cast<Graphics::FlashRenderer*>(m_pRoot.Get()))
        pClip->SetPlaySpeed(1.f);
    if (m_pOwner)
        m_pOwner->PlayCloseAnimation(std::move(pCallback));
    else if (pCallback)
        pCallback->Invoke();
}

void QorLobbySubmenu::Cancel()
{
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    if (m_pCancelCallback)
        m_pCancelCallback->Invoke();
}
