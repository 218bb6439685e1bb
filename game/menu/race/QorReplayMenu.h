#pragma once
// The transport bar of the replay of the stage just driven: play and pause, stepped fast
// forward and rewind, slow motion forward and backward while a button is held, restart,
// camera change, hiding the bar, and leaving the replay. The replay manager does the
// playback; the menu only sets its speed and reads its clock.
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUMenuBase.h"

#include <cstdint>

class QorRace;
class QorReplayManager;

class QorReplayMenu : public QMUMenuBase {
public:
    static constexpr const char* kScenePath = "DATA:/GUI_QOR5/FLASH/Ingame/Replay.FLS";
    static constexpr const char* kSkinsetPath = "DATA:/GUI_QOR5/TEXTURES/INGAME/REPLAY.PSK";
    static constexpr const char* kWhiteTexturePath = "DATA:/Textures/COMMON_MAP/white.ptx";
    static constexpr const char* kFontPath = "DATA:/FONTS/Hit_The_Road.FNT";
    static constexpr float kTextSize = 26.f; // HUD units of the time labels
    static constexpr float kSlowSpeed = 0.1f;
    // Input events of the controls (the engine's numbers for the pad's shoulder buttons,
    // triggers and face buttons).
    static constexpr uint32_t kInputCycleCamera = 9;
    static constexpr uint32_t kInputSpeedDown = 44;
    static constexpr uint32_t kInputSpeedUp = 43;
    static constexpr uint32_t kInputSlowForward = 6;
    static constexpr uint32_t kInputSlowBackward = 7;
    static constexpr uint32_t kInputToggleOverlay = 19;

    QorReplayMenu();
    ~QorReplayMenu() override;

    // The scene (hidden), its button icons and captions, the gauge and its time labels; 0 or
    // the failing status.
    int Init();
    // Binds the controls, shows the bar and plays at speed 1.
    void Open() override;
    void Close() override;
    // The time, the gauge and the icons follow the replay clock; the asked speed goes to the
    // replay manager; the end of the replay leaves it.
    int Manage() override;
    // Slow motion goes on for as long as its input is held.
    void UpdateInputs() override;

    // The asked speed goes to the replay manager, or the replay pauses where it cannot go on.
    void ApplySpeed();
    void TogglePause();
    void SpeedDown();
    void SpeedUp();
    void SlowBackward();
    void SlowForward();
    void CycleCamera();
    void ToggleOverlay();
    void RestartReplay();
    void ExitReplay();

    float GetSpeed() const { return m_fSpeed; }
    Brenmor::Graphics::FlashRenderer* GetScene() const { return m_pScene.Get(); }
    Brenmor::Graphics::HudPanel* GetGaugeFill() const { return m_pGaugeFill.Get(); }
    Brenmor::Graphics::HudTextLabel* GetLightLabel() const { return m_pLightLabel.Get(); }
    Brenmor::Graphics::HudTextLabel* GetDarkLabel() const { return m_pDarkLabel.Get(); }

private:
    // Empties the dummy at the path and shows the skin of REPLAY.PSK in it.
    void SetIcon(const char* pPath, const char* pSkin);
    void SetSpeedText(const char16_t* pText);
    void Slow(float fSpeed, const char* pIcon);

    Brenmor::Graphics::FlashRendererPtr m_pScene;
    Brenmor::Graphics::HudNode* m_pGaugeNode = nullptr; // the scene's "Jauge"; the scene owns it
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pGaugeFill;
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pLightLabel; // on the gauge's empty part
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pDarkLabel;  // on the gauge's filled part
    float m_fSpeed = 1.f;       // asked replay speed: 0 paused, negative backwards
    uint8_t m_bSlowHeld = 0;    // a slow-motion input was handled this frame
    uint8_t m_bSlowWasHeld = 0; // a slow-motion input was held on an earlier frame
    uint8_t m_bAudioPaused = 0; // the pause silenced the game's audio; leaving gives it back
};
