/*
 * Feeds speed, gear and engine speed to two displays: the on-screen speedometer found in the HUD
 * scene and a cockpit one loaded per car into a 3D list. UpdateSpeedGearRpm takes the values from
 * the car's simulation, or during a replay leaves the members as they were set, then writes the
 * same text and gauge frame to both. BuildSpeedometer must run before the on-screen part can show
 * anything, and Build3DSpeedChronoList first releases the previous cockpit display. The static
 * cockpit methods work on the running HUD and share its m_speedo state.
 */
#include "game/hud/QorHUD.h"
#include "game/common/QorTypeCast.h"

#include "platform/gui/HudList3D.h"

#include "game/app/QorGameEngine.h"
#include "game/enums/QorMenuEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/math/MathHelpers.h"
#include "platform/online/NetworkManager.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace Brenmor;

namespace {

constexpr int kStatusFailed = 0x10000;
constexpr float kTwoPi = 6.2831855f;

Graphics::HudTextLabel* FindLabel(const Graphics::HudNode* pParent, const char* pName)
{
    return pParent ? dynamic_cast<Graphics::HudTextLabel*>(pParent->GetChild(pName)) : nullptr;
}

bool IsReplaying()
{
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    return pReplay && pReplay->IsReplaying();
}

// Copies char by char without decoding, which is right for ASCII text such as the digits formatted
// here.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A label and its shadow ("_S" appended) are found together or not at all.
bool FindLabelPair(const Graphics::HudNode* pParent, const char* pName, QorHUD::LabelPtr& pLabel,
                   QorHUD::LabelPtr& pShadow)
{
    pLabel = FindLabel(pParent, pName);
    pShadow = FindLabel(pParent, (std::string(pName) + "_S").c_str());
    return pLabel && pShadow;
}

int Missing(const char* pFunction, const char* pName)
{
    QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "%s : no %s node", pFunction, pName);
    return kStatusFailed;
}

} // namespace

// std::max passes a NaN first argument through, so the clamped conversion is what keeps it from a
// plain cast. 10 m/s enters the conversion as 35.65; 0 m/s and negative speeds as -0.35.
std::u16string QorHUD::FormatSpeed(float fSpeed)
{
    // Shown in km/h, a little under the true speed so a car at rest never shows 1. A car
    // thrown out of the world reports any speed, NaN included: limited, never a bad cast.
    const int iKmh = Math::ToIntegerClamped<int>(std::max(fSpeed, 0.f) * 3.6f - 0.35f);
    return Widen(std::to_string(iKmh));
}

// Gear numbers start at reverse, so forward gears are shown one lower: 2 gives 1 and 7 gives 6. An
// empty result tells UpdateSpeedGearRpm to leave the label as it is.
std::u16string QorHUD::FormatGear(int iGear, bool bAutomatic)
{
    if (iGear == 0)
        return u"R";
    if (iGear == 1)
        return bAutomatic ? u"" : u"N"; // the automatic box shows the gear it left
    return Widen(std::to_string(iGear - 1));
}

// Stops at the first missing node with 0x10000; pointers found before it stay set, so the update
// has to test the gauge and labels one by one.
int QorHUD::BuildSpeedometer()
{
    constexpr const char* kFunction = "QorHUD::BuildSpeedometer";
    m_speedo.pStgt = m_pHudRoot ? m_pHudRoot->GetSymbol("STGT") : nullptr;
    if (!m_speedo.pStgt)
        return Missing(kFunction, "STGT");
    Graphics::FlashRenderer& stgt = *m_speedo.pStgt;
    if (!FindLabelPair(&stgt, "TXT_Speed", m_speedo.pSpeed, m_speedo.pSpeedS))
        return Missing(kFunction, "TXT_Speed");
    if (!FindLabelPair(&stgt, "TXT_Gear", m_speedo.pGear, m_speedo.pGearS))
        return Missing(kFunction, "TXT_Gear");
    Graphics::HudTextLabel* pKmph = FindLabel(&stgt, "TXT_KMPH");
    if (!pKmph)
        return Missing(kFunction, "TXT_KMPH");
    pKmph->SetText(u"KMPH");
    Graphics::HudTextLabel* pX1000 = FindLabel(&stgt, "TXT_x1000");
    if (!pX1000)
        return Missing(kFunction, "TXT_x1000");
    pX1000->SetText(u"X1000");
    // TXT_Tachometer_0 to TXT_Tachometer_6 each show their own index, and a scene lacking one of
    // the seven fails the build.
    for (int i = 0; i <= 6; ++i) {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "%s%d", "TXT_Tachometer_", i);
        Graphics::HudTextLabel* pDigit = FindLabel(&stgt, acName);
        if (!pDigit)
            return Missing(kFunction, acName);
        pDigit->SetText(Widen(std::to_string(i)));
    }
    m_speedo.pTacho = stgt.GetSymbol("Tacho_Gauge");
    if (!m_speedo.pTacho)
        return Missing(kFunction, "Tacho_Gauge");
    for (const LabelPtr& p : {m_speedo.pSpeed, m_speedo.pSpeedS}) {
        p->SetText(u"0");
        p->SetVisible(true);
    }
    ResetGearLabel();
    return 0;
}

void QorHUD::ResetGearLabel()
{
    for (const LabelPtr& p : {m_speedo.pGear, m_speedo.pGearS})
        if (p) {
            p->SetText(u"N");
            p->SetVisible(true);
        }
}

void QorHUD::UpdateSpeedGearRpm()
{
    const QorVehicle* pCar = QorTypeCast<QorVehicle>(m_pRaceStats ? m_pRaceStats->GetVehicle() : nullptr);
    if (!pCar)
        return;
    const bool bReplaying = IsReplaying();
    const VA2VehicleSDK* pSdk = pCar->m_pVehicleSDK;
    // In a replay m_fSpeed holds the recorded value and reading the car would overwrite it; live,
    // a negative forward speed counts as 0.
    if (!bReplaying)
        m_fSpeed = std::max(pSdk ? pSdk->GetForwardSpeed() : 0.f, 0.f);
    const std::u16string sSpeed = FormatSpeed(m_fSpeed);
    for (const LabelPtr& p : {m_speedo.pSpeed, m_speedo.pSpeedS, m_speedo.pInCarSpeed})
        if (p)
            p->SetText(sSpeed);

    if (pSdk) {
        if (!bReplaying)
            m_iGear = static_cast<int>(pSdk->GetCurrentGear());
        const std::u16string sGear = FormatGear(m_iGear, pSdk->m_bUseAutoGears);
        // An automatic box in neutral formats to nothing, so the labels keep the last gear shown.
        if (!sGear.empty())
            for (const LabelPtr& p : {m_speedo.pGear, m_speedo.pGearS, m_speedo.pInCarGear})
                if (p)
                    p->SetText(sGear);
        // The drive reports radians per second: 628.3 rad/s times 60 over two pi is about 6000
        // rpm. No drive vehicle reads as 0.
        if (!bReplaying)
            m_fEngineSpeed =
                pSdk->m_pVehicle ? pSdk->m_pVehicle->mDriveDynData.getEngineRotationSpeed() * 60.f / kTwoPi : 0.f;
        m_fEngineSpeed = std::clamp(m_fEngineSpeed, 0.f, kMaxEngineSpeed);
        if (m_speedo.pTacho) {
            const int F = m_speedo.pTacho->GetLabelFrame("idle_end");
            // The needle is a position in the animation: with idle_end at frame 100, half of
            // kMaxEngineSpeed goes to frame 50.
            const int iFrame = Math::ToIntegerClamped<int>(static_cast<float>(F) * m_fEngineSpeed / kMaxEngineSpeed);
            m_speedo.pTacho->GotoFrame(iFrame);
            if (m_speedo.pInCarTacho)
                m_speedo.pInCarTacho->GotoFrame(iFrame);
        }
    }

    if (!m_speedo.pStgt)
        return;
    const int iView = pCar->m_pShaders ? pCar->m_pShaders->GetCameraView() : QorGameCameraViewId::Follow;
    const QorProfile* pProfile = QorProfile::Get();
    // In the cockpit view the on-screen dial is hidden once the stored camera distance exceeds 2,
    // whatever the option says.
    const bool bFarCockpit = iView == QorGameCameraViewId::Cockpit && pProfile &&
                             pProfile->GetRecord().m_Options.m_aiCameraDistance[0] > 2;
    if (IsOptionOn(eHudOptionItemSpeedometer) && !bFarCockpit) {
        if (!m_speedo.pStgt->IsPlaying() || m_speedo.pStgt->GetCurrentLabel() != "idle")
            m_speedo.pStgt->AutoPlay("idle");
    } else if (!m_speedo.pStgt->IsStopped()) {
        m_speedo.pStgt->Stop();
    }
}

int QorHUD::Build3DSpeedChronoList()
{
    QorHUD* pHud = GetInstance();
    if (!pHud)
        return 0;
    // Released before the checks below, so a car change or a switch to spectating leaves no old
    // cockpit display behind.
    Release3DSpeedChronoList();
    Speedo& speedo = pHud->m_speedo;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
        pNetwork && pNetwork->IsSessionActive()) {
        const int iSlot = pNetwork->GetLocalSlotIndex();
        const bool bSpectatorDisplay = g_pQorGameEngine && g_pQorGameEngine->GetDebugSettings().m_bSpectatorDisplay;
        // A spectator without the debug display, or a player with no slot, gets no cockpit
        // display; that is success, not failure.
        if (iSlot < 0 || (pNetwork->IsSpectatorSlot(iSlot) && !bSpectatorDisplay))
            return 0;
    }
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const QorRacePlayer* pPlayer = pManager ? pManager->GetCurrentRacePlayer() : nullptr;
    if (!pPlayer || !pPlayer->m_pCar)
        return kStatusFailed;
    std::string sPath = pPlayer->m_pCar->m_sCockpitHud;
    // A colon marks a full path, such as one starting with DATA:, which is used as it stands;
    // anything else is a name put into kCockpitScenePattern.
    if (sPath.find(':') == std::string::npos) {
        char acPath[256];
        std::snprintf(acPath, sizeof(acPath), kCockpitScenePattern, sPath.c_str());
        sPath = acPath;
    }
    Graphics::FlashRenderer::Desc desc;
    if (int iStatus = Graphics::GetFlashResourceManager()->Load(sPath.c_str(), desc.pResource))
        return iStatus;
    desc.size = Graphics::HudCoords(0.f, 0.f, 0.2f, 0.2f);
    FlashPtr pFlash(new Graphics::FlashRenderer());
    if (int iStatus = pFlash->Create(desc))
        return iStatus;
    speedo.pInCarList->AddNode(pFlash.Get());
    speedo.pInCarList->SetVisible(true);
    pFlash->SetVisible(true);
    // Release3DSpeedChronoList goes by pInCar, so it has to be set before the lookups below: if
    // one fails, the half-built display can still be removed.
    speedo.pInCar = pFlash;
    speedo.bVisible = true;
    constexpr const char* kFunction = "QorHUD::Build3DSpeedChronoList";
    speedo.pInCarContent = pFlash->GetSymbol("Content");
    if (!speedo.pInCarContent)
        return Missing(kFunction, "Content");
    Graphics::FlashRenderer& content = *speedo.pInCarContent;
    Graphics::HudTextLabel* pKmph = FindLabel(&content, "TXT_KMPH");
    speedo.pInCarSpeed = FindLabel(&content, "TXT_Speed");
    speedo.pInCarGear = FindLabel(&content, "TXT_Gear");
    if (!pKmph || !speedo.pInCarSpeed || !speedo.pInCarGear)
        return Missing(kFunction, "TXT_KMPH, TXT_Speed or TXT_Gear");
    pKmph->SetText(u"KMPH");
    speedo.pInCarTacho = content.GetSymbol("Tacho_Gauge");
    if (!speedo.pInCarTacho)
        return Missing(kFunction, "Tacho_Gauge");
    speedo.pInCarSpeed->SetText(u"0");
    speedo.pInCarSpeed->SetVisible(true);
    speedo.pInCarGear->SetText(u"N");
    speedo.pInCarGear->SetVisible(true);
    speedo.pInCarChrono = FindLabel(&content, "TXT_Chrono");
    if (!speedo.pInCarChrono)
        return Missing(kFunction, "TXT_Chrono");
    speedo.pInCarChrono->SetText(Widen(kZeroTime));
    content.PlayThenPause("idle_start", "");
    // Matches the idle_start pose just set, so UpdateInCarDisplay acts once the engine is seen
    // running.
    speedo.bEngineRunningShown = false;
    return 0;
}

void QorHUD::Release3DSpeedChronoList()
{
    QorHUD* pHud = GetInstance();
    if (!pHud || !pHud->m_speedo.pInCar)
        return;
    Speedo& speedo = pHud->m_speedo;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudItemList* pList = pGui->GetHudItemList(0))
            pList->Remove3DList(speedo.pInCarList.Get());
    speedo.pAnchor = nullptr;
    speedo.bAnchorSearched = false;
    // Unlinked while the pointer still holds it; pInCarList itself stays for the next build.
    speedo.pInCar->Unlink();
    speedo.pInCar = nullptr;
    speedo.pInCarContent = nullptr;
    speedo.pInCarSpeed = nullptr;
    speedo.pInCarGear = nullptr;
    speedo.pInCarChrono = nullptr;
    speedo.pInCarTacho = nullptr;
    speedo.bVisible = false;
}

void QorHUD::Set3DListVisible(bool bShow)
{
    QorHUD* pHud = GetInstance();
    if (!pHud)
        return;
    // The wish is stored even when no cockpit display or GUI exists yet.
    pHud->m_b3DListVisible = bShow;
    if (!pHud->m_speedo.pInCar)
        return;
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    Graphics::HudItemList* pList = pGui ? pGui->GetHudItemList(0) : nullptr;
    if (!pList)
        return;
    // Removing first keeps a repeated show from adding the list twice.
    pList->Remove3DList(pHud->m_speedo.pInCarList.Get());
    if (bShow)
        pList->Add3DList(pHud->m_speedo.pInCarList.Get());
}

void QorHUD::UpdateInCarDisplay()
{
    const QorVehicle* pCar = m_pRaceStats ? dynamic_cast<const QorVehicle*>(m_pRaceStats->GetVehicle()) : nullptr;
    if (!pCar || !m_speedo.pInCarContent)
        return;
    const VA2VehicleSDK* pSdk = pCar->m_pVehicleSDK;
    // The engine counts as running only above 1.01 times idle: with an idle of 100 rad/s it must
    // pass 101, so mere idling shows the paused pose.
    const bool bRunning = pSdk && pSdk->m_pVehicle &&
                          pSdk->m_pVehicle->mDriveDynData.getEngineRotationSpeed() > 1.01f * pSdk->GetEngineIdleOmega();
    // Acts on changes only, so the animation is not started anew on each call.
    if (bRunning == m_speedo.bEngineRunningShown)
        return;
    m_speedo.bEngineRunningShown = bRunning;
    if (bRunning)
        m_speedo.pInCarContent->AutoPlay("idle", nullptr, true);
    else
        m_speedo.pInCarContent->PlayThenPause("idle_start", "");
}
