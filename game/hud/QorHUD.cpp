#include "game/hud/QorHUD.h"

#include "platform/gui/HudList3D.h"

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/online/NetworkManager.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorHUD, "QorHUD", Va2BaseHUD)

QorHUD::QorHUD(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2BaseHUD(owner, desc) {}

QorHUD::~QorHUD() = default;

void QorHUD::RegisterMembers()
{
    Core::MemberTable<QorHUD> t; // no rows
}

int QorHUD::PostObjectInit(GameServices::CreationDesc&)
{
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int QorHUD::Start(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    return m_replayElement.Start();
}

int QorHUD::Stop(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    return m_replayElement.Stop();
}

QorRace* QorHUD::GetCurrentRace()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->GetCurrentRace() : nullptr;
}

int QorHUD::PostUpdate(Game::GameContext&) { return 0; }
int QorHUD::BuildCountdown() { return 0; }
int QorHUD::BuildHudScene() { return 0; }
int QorHUD::BuildWrongWay() { return 0; }
int QorHUD::UpdateRacing(float) { return 0; }
void QorHUD::UpdateFinished() {}
void QorHUD::UpdateReplay() {}
void QorHUD::UpdateWrongWay(float) {}
void QorHUD::UpdateRewind() {}

int QorHUD::Manage(Game::GameContext&)
{
    QorRace* pRace = GetCurrentRace();
    if (!pRace)
        return 0;
    const int iState = pRace->GetState();
    if (iState == Va2Race::STATE_COUNTDOWN) {
        if (m_iPreviousRaceState != Va2Race::STATE_COUNTDOWN)
            OnCountdownStart();
        UpdateCountdown();
    }
    m_iPreviousRaceState = iState;
    return 0;
}

void QorHUD::OnCountdownStart() {}

float QorHUD::GetCountdownLength() const { return Va2Race::kCountdownTime; }

void QorHUD::UpdateCountdown()
{
    QorRace* pRace = GetCurrentRace();
    if (!pRace || m_bCountdownStarted)
        return;
    // The countdown is seen from the chase camera: it waits while another camera mode
    // (an intro flight) is on.
    if (const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
        if (const Va2CameraMode* pMode = pCameras->GetMode(pCameras->GetCurrentModeIndex()))
            if (pMode->GetName() != StringId("Chase"))
                return;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr)
        if (pNetwork->IsSessionActive() && !pNetwork->Network_RacingWaitingForPlayers())
            return;
    pRace->SetTimer(GetCountdownLength());
    pRace->SetCountdownRunning(true);
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance()) {
        pGui->CloseCurrentMenu();
        pGui->SetBlockInGameMenu(true);
    }
    m_bCountdownStarted = true;
}

void QorHUD::OnRaceReset() { m_bCountdownStarted = false; }
