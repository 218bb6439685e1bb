/*
 * Keeps a hidden layer under the GUI root, shows it in Begin and hides it in StopFinished, with
 * Update adding up the load's seconds in between. The destructor unlinks the layer from the GUI
 * tree. The black panel is handled apart from the load: its wanted state is a flag that lasts even
 * while there is no panel.
 */
#include "platform/gui/LoadingScreen.h"

#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"

namespace Brenmor::Game {

LoadingScreen::LoadingScreen() = default;

LoadingScreen::~LoadingScreen()
{
    if (m_pRoot)
        m_pRoot->Unlink();
}

int LoadingScreen::Create(GameEngine*)
{
    if (m_pRoot) {
        QMU_LOG_FN(Core::LOG_ERROR, 5, "Brenmor::Game::LoadingScreen::Create", "Loading screen already created");
        return 0x10000;
    }
    m_pRoot = new Graphics::HudNode();
    m_pRoot->SetName("LoadingScreen");
    m_pRoot->SetVisible(false);
    // Added last, so it covers the HUD, the menus and the overlays while a level loads.
    QMUGuiManager::GetInstance()->GetRootNode()->AddNode(m_pRoot.Get());
    return 0;
}

void LoadingScreen::Begin(GameEngine*)
{
    m_bLoading = true;
    m_fLoadingTime = 0.f;
    if (m_pRoot)
        m_pRoot->SetVisible(true);
}

int LoadingScreen::Update(GameEngine*, float fSeconds)
{
    // Steps of zero or less, and steps outside a load, add nothing, so the time stays readable
    // after StopFinished until Begin resets it.
    if (m_bLoading && fSeconds > 0.f)
        m_fLoadingTime += fSeconds;
    return 0;
}

void LoadingScreen::StopFinished()
{
    m_bLoading = false;
    if (m_pRoot)
        m_pRoot->SetVisible(false);
}

void LoadingScreen::SetBlackScreenPanel(Graphics::HudNode* pPanel)
{
    // SetBlackScreen may have been called before the panel existed, so the kept state is applied
    // here.
    m_pBlackScreen = pPanel;
    if (m_pBlackScreen)
        m_pBlackScreen->SetVisible(m_bBlackScreen);
}

void LoadingScreen::SetBlackScreen(bool bBlack)
{
    m_bBlackScreen = bBlack;
    if (m_pBlackScreen)
        m_pBlackScreen->SetVisible(bBlack);
}

} // namespace Brenmor::Game
