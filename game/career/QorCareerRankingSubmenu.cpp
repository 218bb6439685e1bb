/*
 * Bridges a paged submenu and the ranking panel it hosts. Create readies both, and Open and Close
 * push and pop the panel on the input-handler stack, so each push needs its matching pop. While
 * the panel is open its cancel leads back to Close, and Manage passes its update through. The
 * owner's button legend is built from the panel's bindings.
 */
#include "game/career/QorCareerRankingSubmenu.h"

#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/input/InputHandler.h"

int QorCareerRankingSubmenu::Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot)
{
    const int iResult = QorPagedSubmenu::Create(pOwner, pRoot);
    if (iResult != 0)
        return iResult;
    m_Panel.m_iContext = QorRankingPanel::kContextCareer;
    // pushed after the submenu at the same priority, the panel is the one that takes the inputs
    m_Panel.m_iPriority = GetPriority();
    const int iPanel = m_Panel.Create();
    m_Panel.BindStageNavigationInputs();
    return iPanel;
}

void QorCareerRankingSubmenu::Open()
{
    QorPagedSubmenu::Open();
    Brenmor::Input::InputHandler::PushCurrentHandler(&m_Panel);
    // Set before the panel opens, so the callback is already in place during the panel's own Open.
    m_Panel.m_pRefreshGuard = QorMakeGuardedCallback(m_pLife, &QorCareerRankingSubmenu::RefreshOwnerLegend, this);
    m_Panel.Open();
    m_Panel.BindCancel(QorMakeGuardedCallback(m_pLife, &QorCareerRankingSubmenu::CloseFromPanel, this),
                       QorMenuText("GUI_BACK"));
    RefreshOwnerLegend();
}

void QorCareerRankingSubmenu::Close(Brenmor::CallbackPtr pCallback)
{
    Brenmor::Input::InputHandler::PopCurrentHandler(&m_Panel);
    m_Panel.PlayTransition();
    QorPagedSubmenu::Close(std::move(pCallback));
}

void QorCareerRankingSubmenu::CloseFromPanel()
{
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    // Cancelling takes the ordinary Close path, so the panel also leaves the input-handler stack.
    Close(m_pCancelCallback);
}

void QorCareerRankingSubmenu::RefreshOwnerLegend()
{
    // Another submenu may be the active one, and its legend must not be disturbed.
    if (m_pOwner && m_pOwner->GetActiveSubmenu() == this)
        m_pOwner->RefreshButtonLegend();
}

const std::u16string& QorCareerRankingSubmenu::GetButtonLegend() const
{
    m_sPanelLegend.clear();
    for (const Brenmor::Input::InputBinding& binding : m_Panel.GetBindings()) {
        if (binding.sLegend.empty())
            continue;
        const char* pPicture = QMUMenuBase::GetInputPictureName(binding.uInputId);
        std::u16string sPicture;
        for (const char* p = pPicture ? pPicture : ""; *p; ++p)
            sPicture += static_cast<char16_t>(*p);
        // Two bindings with pictures A and B give "%%A%% Back   %%B%% Next"; a binding without a
        // legend adds nothing, not even the gap.
        m_sPanelLegend += (m_sPanelLegend.empty() ? u"" : u"   ") + (u"%%" + sPicture + u"%% ") + binding.sLegend;
    }
    return m_sPanelLegend;
}

int QorCareerRankingSubmenu::Manage() { return m_Panel.Manage(); }
