/*
 * Drives the replay from a row of buttons: the input handlers only change the asked speed, and
 * Manage, once per frame, redraws the clock, gauge and icons and hands that speed to the replay
 * manager through ApplySpeed. Slow motion works differently, since it lasts only while its input
 * is held: UpdateInputs marks it each frame, and Manage uses up the mark and notices when it stops
 * coming. The pause also silences the audio, and the menu remembers this so that the sound returns
 * when motion resumes or the menu closes. Init must succeed before the menu is opened.
 */
#include "game/menu/race/QorReplayMenu.h"

#include <cmath>
#include <cstdio>

#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "game/common/QorMemberCallback.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/MathHelpers.h"
#include "platform/object/Actor.h"

using namespace Brenmor;

namespace {

constexpr Graphics::Pivot kIconPivot = Graphics::PIVOT_TOP_LEFT; // pivots 5 and 5
constexpr Graphics::Pivot kLabelPivot = Graphics::PIVOT_RIGHT;
constexpr int kLightColor = 204; // grey of the light label and the gauge fill
constexpr int kDarkColor = 17;

QorReplayManager* Replay() { return QorReplayManager::s_pSingletonInstance; }

QorRace* CurrentRace()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetCurrentRace() : nullptr;
}

std::u16string Text(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(pKey).c_str()) : std::u16string();
}

// A time label of the gauge: offset (x, 1), vertical alignment 2 and pivot 2.
StrongPtr<Graphics::HudTextLabel> MakeTimeLabel(const char* pName, float fOffsetX, int iAlign, int iColor,
                                               float fFontSize, float fScale, int& iStatus)
{
    StrongPtr<Graphics::HudTextLabel> pLabel(new Graphics::HudTextLabel());
    Graphics::HudTextLabel::Desc desc;
    desc.sName = pName;
    desc.sFontPath = QorReplayMenu::kFontPath;
    desc.fFontSize = fFontSize;
    desc.eAlign = iAlign;
    desc.position = Graphics::HudCoords(fOffsetX, 1.f, 0.f, 0.f);
    desc.vScale = Math::Vector2(fScale, fScale);
    desc.eAnchor = kLabelPivot;
    desc.ePivot = kLabelPivot;
    desc.uColor = Graphics::MakeColor32(iColor, iColor, iColor, 255);
    iStatus = pLabel->Create(desc);
    return iStatus == 0 ? pLabel : StrongPtr<Graphics::HudTextLabel>();
}

} // namespace

QorReplayMenu::QorReplayMenu()
{
    m_abFlags[0] = 0;
    m_abFlags[1] = 1;
}

// The nodes were added to parents that can outlive this menu, the scene under the HUD root for
// one, so each is unlinked rather than just released.
QorReplayMenu::~QorReplayMenu()
{
    if (m_pScene)
        m_pScene->Unlink();
    if (m_pLightLabel)
        m_pLightLabel->Unlink();
    if (m_pDarkLabel)
        m_pDarkLabel->Unlink();
    if (m_pGaugeFill)
        m_pGaugeFill->Unlink();
}

int QorReplayMenu::Init()
{
    Graphics::FlashRendererPtr pScene(new Graphics::FlashRenderer());
    if (const int iStatus = pScene->CreateFromFile(kScenePath))
        return iStatus;
    m_pScene = pScene;
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance(); pGui->GetHudRootNode())
        pGui->GetHudRootNode()->AddNode(m_pScene.Get());
    m_pScene->Stop(); // hidden until a replay

    // the skins stay loaded while the menu lives: the icons change every frame
    if (const int iStatus = PreloadSkinset(kSkinsetPath))
        return iStatus;
    SetIcon("Navigation.Bouton1.Icone", "Petit_AccelereAr");
    SetIcon("Navigation.Bouton2.Icone", "Petit_RalentisAr");
    SetIcon("Navigation.Bouton4.Icone", "Petit_RalentisAv");
    SetIcon("Navigation.Bouton5.Icone", "Petit_AccelereAv");
    m_pScene->FillSublabel("Navigation.Bouton1.TXT_Bouton", u"%%LB%%");
    m_pScene->FillSublabel("Navigation.Bouton5.TXT_Bouton", u"%%RB%%");
    m_pScene->FillSublabel("Navigation.Bouton3.TXT_Bouton", u"%%Validate%%");
    m_pScene->FillSublabel("Navigation.Bouton2.TXT_Bouton", u"%%LT%%");
    m_pScene->FillSublabel("Navigation.Bouton4.TXT_Bouton", u"%%RT%%");

    m_pGaugeNode = m_pScene->GetChild("Jauge");
    Graphics::TexturePtr pWhite;
    // One white texture serves as the bar: the panel's grey colour tints it, and Manage stretches
    // it to the progress.
    if (const int iStatus = Graphics::GetTextureManager()->Load(kWhiteTexturePath, pWhite))
        return iStatus;
    m_pGaugeFill = new Graphics::HudPanel();
    {
        Graphics::HudPanel::Desc desc;
        desc.sName = "Jauge";
        desc.eAnchor = Graphics::PIVOT_LEFT;
        desc.ePivot = Graphics::PIVOT_LEFT;
        desc.uColor = Graphics::MakeColor32(kLightColor, kLightColor, kLightColor, 255);
        if (const int iStatus = m_pGaugeFill->Create(desc))
            return iStatus;
        m_pGaugeFill->SetTexture(pWhite);
    }
    Graphics::FontPtr pFont;
    if (const int iStatus = Graphics::GetFontManager()->Load(kFontPath, pFont))
        return iStatus;
    // A font without a positive size falls back to kTextSize, which makes the scale 1 and keeps
    // the division below from meeting zero. Otherwise the scale brings the text to 26 units: a
    // font of size 52 gives 0.5.
    const float fFontSize = pFont && pFont->Get() && pFont->Get()->m_fSize > 0.f ? pFont->Get()->m_fSize : kTextSize;
    const float fScale = kTextSize / fFontSize;
    int iStatus = 0;
    // Both labels become children of the gauge's fill and are anchored at its right side, so they
    // travel with the progress. The offsets of 8 and -8 put the light one beyond that edge and the
    // dark one inside it.
    m_pLightLabel = MakeTimeLabel("TXT_TempsClair", 8.f, 0, kLightColor, fFontSize, fScale, iStatus);
    if (iStatus)
        return iStatus;
    m_pDarkLabel = MakeTimeLabel("TXT_TempsFonce", -8.f, 1, kDarkColor, fFontSize, fScale, iStatus);
    if (iStatus)
        return iStatus;
    if (m_pGaugeNode)
        m_pGaugeNode->AddNode(m_pGaugeFill.Get());
    m_pGaugeFill->AddNode(m_pDarkLabel.Get());
    m_pGaugeFill->AddNode(m_pLightLabel.Get());
    return 0;
}

// The dummy is emptied before the skin goes in because Manage calls this every frame; without that
// the icons would pile up in the node. A missing scene or path is passed over.
void QorReplayMenu::SetIcon(const char* pPath, const char* pSkin)
{
    if (!m_pScene)
        return;
    Graphics::HudNode* pDummy = m_pScene->GetChild(pPath);
    if (!pDummy)
        return;
    pDummy->RemoveAllChildren();
    pDummy->AddSkin(pSkin, kSkinsetPath, pSkin, Graphics::HC_HUDCOORDS_0, kIconPivot, kIconPivot);
}

void QorReplayMenu::SetSpeedText(const char16_t* pText)
{
    if (m_pScene)
        m_pScene->FillSublabel("Lecture.TXT_Vitesse0", pText);
}

void QorReplayMenu::Open()
{
    // The old bindings go first because the menu can be opened more than once. All the controls
    // are bound before the legend below, which is generated from this menu.
    ClearBindings();
    if (QorRace* pRace = CurrentRace())
        BindCancel(CallbackPtr(new QorMemberCallback<QorRace>(&QorRace::Generic_ExitReplay, pRace)),
                   Text("GUI_EXIT"));
    BindInput(kInputCycleCamera, QorMakeMemberCallback(this, &QorReplayMenu::CycleCamera), Text("CONTROL_TOGGLE_VIEW"));
    BindSecondary(QorMakeMemberCallback(this, &QorReplayMenu::RestartReplay), Text("GUI_RESTART"));
    BindInput(kInputSpeedDown, QorMakeMemberCallback(this, &QorReplayMenu::SpeedDown));
    BindInput(kInputSpeedUp, QorMakeMemberCallback(this, &QorReplayMenu::SpeedUp));
    BindValidate(QorMakeMemberCallback(this, &QorReplayMenu::TogglePause));
    BindInput(kInputSlowForward, QorMakeMemberCallback(this, &QorReplayMenu::SlowForward));
    BindInput(kInputSlowBackward, QorMakeMemberCallback(this, &QorReplayMenu::SlowBackward));
    BindInput(kInputToggleOverlay, QorMakeMemberCallback(this, &QorReplayMenu::ToggleOverlay), Text("REPLAY_HIDE_HUD"));

    if (m_pScene) {
        m_pScene->ClearDummy("Bouton");
        // the same legend as the end-of-stage menu's
        if (StrongPtr<Graphics::HudStack> pLegend = GenerateInputStack(
                *this, 32.f, "DATA:/FONTS/QOR_Clean_Roman.FNT", "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK", "Titre_G",
                "Titre_C", "Titre_D", Graphics::ToColor(Graphics::MakeColor32(45, 199, 141, 255)),
                Graphics::ToColor(Graphics::MakeColor32(17, 17, 17, 192)), 28.f, 38.f, Graphics::PIVOT_RIGHT)) {
            pLegend->SetName("Bouton");
            m_pScene->AddSubNode("Bouton", pLegend.Get());
        }
        m_pScene->AutoPlay("idle");
    }
    // A replay left in rewind or slow motion must not hand its speed to the next one. The two slow
    // flags are cleared with it, or the first Manage would take a leftover mark for a release.
    m_fSpeed = 1.f;
    m_bSlowHeld = 0;
    m_bSlowWasHeld = 0;
    QMUMenuBase::Open();
}

void QorReplayMenu::Close()
{
    QMUMenuBase::Close();
    if (m_pScene)
        m_pScene->Stop();
    // a replay left while paused must not keep the game silent through what follows
    if (m_bAudioPaused) {
        if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver())
            pAudio->SetPaused(false);
        m_bAudioPaused = 0;
    }
}

int QorReplayMenu::Manage()
{
    QorReplayManager* pReplay = Replay();
    if (!pReplay || !pReplay->IsReplaying())
        return 0; // the displays stay as they are

    const float fTime = pReplay->GetReplayTime();
    const std::u16string sTime = Graphics::GuiUtf8ToWide(QMUUtils::FormatTimeMs(Math::ToIntegerClamped<int>(fTime)));
    if (m_pLightLabel)
        m_pLightLabel->SetText(sTime);
    if (m_pDarkLabel)
        m_pDarkLabel->SetText(sTime);

    const float fLength = pReplay->GetRecordedLength();
    // The clock and the recorded length are in the same unit, so their ratio is the filled share:
    // 90000 of 120000 gives 0.75, which shows the dark label. An empty recording counts as 0
    // rather than dividing by zero.
    const float fProgress = fLength > 0.f ? fTime / fLength : 0.f;
    if (m_pGaugeFill)
        m_pGaugeFill->SetSize(Graphics::HudCoords(Math::Vector2(0.f, 0.f), Math::Vector2(fProgress, 1.f), 1));
    // the time stays readable: dark on the filled part past half, light on the empty part
    if (m_pDarkLabel)
        m_pDarkLabel->SetVisible(fProgress > 0.5f);
    if (m_pLightLabel)
        m_pLightLabel->SetVisible(!(fProgress > 0.5f));

    SetIcon("Navigation.Bouton3.Icone", m_fSpeed != 0.f ? "Petit_Pause" : "Petit_Lecture");

    // The release is found by a hand-over between two flags. A slow input sets m_bSlowHeld, this
    // branch copies it to m_bSlowWasHeld, and the reset below clears it. If no slow input has set
    // it again by the next frame, the button was let go. This needs UpdateInputs to run between
    // two calls of Manage while the button is down.
    if (m_bSlowHeld) {
        m_bSlowWasHeld = 1;
    } else {
        if (m_bSlowWasHeld) {
            // Letting go returns to normal playback, whatever speed came before the slow motion,
            // except when a slow rewind has reached the start, where the replay stays stopped.
            m_fSpeed = pReplay->IsReplayAtStart() ? 0.f : 1.f;
            m_bSlowWasHeld = 0;
        }
        const char* pIcon = m_fSpeed > 1.f    ? "Grand_AccelereD"
                            : m_fSpeed == 1.f ? "Grand_Lecture"
                            : m_fSpeed == 0.f ? "Grand_Pause"
                                              : "Grand_AccelereG";
        SetIcon("Lecture.Icone", pIcon);
        char acSpeed[16];
        // The text drops the sign, so the direction is told by the icon alone: -2 shows
        // Grand_AccelereG with x2. While slow motion is held neither is touched, and what Slow
        // wrote stays.
        std::snprintf(acSpeed, sizeof(acSpeed), "x%d", Math::ToIntegerClamped<int>(std::fabs(m_fSpeed)));
        SetSpeedText(Graphics::GuiUtf8ToWide(acSpeed).c_str());
    }

    m_bSlowHeld = 0;
    // The speed goes out after a slow release has been worked out above, so the replay gets the
    // restored speed in the same frame.
    ApplySpeed();

    if (pReplay->IsReplayEnded())
        ExitReplay();
    return 0;
}

void QorReplayMenu::UpdateInputs()
{
    const Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (!pInput)
        return;
    // When both slow inputs are held, forward wins.
    if (pInput->GetEventState(kInputSlowForward, Input::kAnyPlayer) >= Input::kPressThreshold)
        SlowForward();
    else if (pInput->GetEventState(kInputSlowBackward, Input::kAnyPlayer) >= Input::kPressThreshold)
        SlowBackward();
}

void QorReplayMenu::ApplySpeed()
{
    if (QorReplayManager* pReplay = Replay()) {
        bool bApply = true;
        // A replay at its end takes a stop or a rewind, and any speed if its clock is also at the
        // start. A forward speed elsewhere is refused and becomes a pause through TogglePause,
        // which turns any speed but 0 into 0.
        if (pReplay->IsReplayEnded())
            bApply = m_fSpeed <= 0.f || pReplay->IsReplayAtStart();
        else if (pReplay->IsReplayAtStart() && m_fSpeed < 0.f)
            bApply = false; // nothing before the start: the replay pauses there
        if (bApply)
            pReplay->SetTimeFactor(m_fSpeed);
        else
            TogglePause();
    }
    // stepped out of the pause by a speed input: the sound comes back with the motion
    if (m_bAudioPaused && m_fSpeed != 0.f) {
        m_bAudioPaused = 0;
        if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver())
            pAudio->SetPaused(false);
    }
}

void QorReplayMenu::TogglePause()
{
    // Slow motion owns the speed while it is held and until Manage has seen the release, so a
    // pause asked in between is dropped.
    if (m_bSlowHeld || m_bSlowWasHeld)
        return;
    // The speed before the pause is not kept: pausing at 4 and resuming gives 1.
    m_fSpeed = m_fSpeed == 0.f ? 1.f : 0.f;
    m_bAudioPaused = m_fSpeed == 0.f ? 1 : 0;
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver())
        pAudio->SetPaused(m_bAudioPaused != 0);
}

// Steps down the ladder 4, 2, 1, -1, -2, -4 and stays at the bottom. A pause is not a rung of its
// own: from 0 the step goes straight to -1, as it does from forward slow motion at 0.1. The exact
// comparisons hold because these speeds are assigned as constants, not calculated.
void QorReplayMenu::SpeedDown()
{
    if (m_fSpeed == 4.f)
        m_fSpeed = 2.f;
    else if (m_fSpeed == 2.f)
        m_fSpeed = 1.f;
    else if (m_fSpeed >= 0.f && m_fSpeed <= 1.f)
        m_fSpeed = -1.f;
    else if (m_fSpeed == -1.f)
        m_fSpeed = -2.f;
    else if (m_fSpeed == -2.f)
        m_fSpeed = -4.f;
}

// The mirror of SpeedDown: -4, -2, -1, 1, 2, 4. From a pause, or from backward slow motion at
// -0.1, the step goes to 1.
void QorReplayMenu::SpeedUp()
{
    if (m_fSpeed == -4.f)
        m_fSpeed = -2.f;
    else if (m_fSpeed == -2.f)
        m_fSpeed = -1.f;
    else if (m_fSpeed >= -1.f && m_fSpeed <= 0.f)
        m_fSpeed = 1.f;
    else if (m_fSpeed == 1.f)
        m_fSpeed = 2.f;
    else if (m_fSpeed == 2.f)
        m_fSpeed = 4.f;
}

void QorReplayMenu::Slow(float fSpeed, const char* pIcon)
{
    // Only the first slow input of a frame sets the speed and the icon. The handler can be reached
    // both from its binding and from UpdateInputs, and the mark keeps a second call from changing
    // the direction until Manage clears it.
    if (!m_bSlowHeld) {
        SetIcon("Lecture.Icone", pIcon);
        SetSpeedText(u"x0.1");
        m_fSpeed = fSpeed;
    }
    m_bSlowHeld = 1;
}

void QorReplayMenu::SlowForward() { Slow(kSlowSpeed, "Grand_RalentisAv"); }

void QorReplayMenu::SlowBackward() { Slow(-kSlowSpeed, "Grand_RalentisAr"); }

void QorReplayMenu::CycleCamera()
{
    // the replay director cycles its own choices; without one the car's views step on
    if (QorScenaricCameraMgr* pDirector = QorScenaricCameraMgr::s_pSingletonInstance) {
        pDirector->CycleCamera();
        return;
    }
    QorRace* pRace = CurrentRace();
    QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    GameServices::Actor* pActor = pStats ? pStats->GetOwner() : nullptr;
    auto* pCar = pActor ? GameServices::GetComponent<QorVehicle>(pActor) : nullptr;
    auto* pViews = pActor ? GameServices::GetComponent<QorGameCameraViews>(pActor) : nullptr;
    if (!pCar || !pViews)
        return;
    pCar->SetCameraView(pViews->SelectNextView());
}

// Only the scene is stopped; the bindings and the speed stay, so the replay can still be
// controlled and the same input brings the bar back.
void QorReplayMenu::ToggleOverlay()
{
    if (!m_pScene)
        return;
    if (!m_pScene->IsStopped())
        m_pScene->Stop();
    else
        m_pScene->AutoPlay("idle");
}

void QorReplayMenu::RestartReplay()
{
    // Only the asked speed changes here. The next ApplySpeed sends it on and, if the replay was
    // paused, turns the sound back on.
    m_fSpeed = 1.f;
    if (QorRace* pRace = CurrentRace())
        pRace->RestartReplay();
}

void QorReplayMenu::ExitReplay()
{
    if (QorRace* pRace = CurrentRace())
        pRace->Generic_ExitReplay();
}
