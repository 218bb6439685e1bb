#pragma once
// The credits roll: a long text (the meta label laid out from "DATA:/TUNING/METALABEL/CREDITS.CFG")
// scrolls up the screen over a darkened backdrop. The player pauses it ("Y"), rewinds it
// ("LB"), runs it fast forward ("RB") or leaves (cancel); once the text has left the screen
// the backdrop fades and the menu pops itself.
//
// Use: construct, Create once (Create(nullptr, nullptr): the menu declares nothing in Lua),
// then open it through the GUI manager; Manage runs the roll each frame.
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/gui/HudWidgets.h"

class QorCreditsMenu : public QorNavigationMenu {
public:
    static constexpr const char* kCreditsFile = "DATA:/TUNING/METALABEL/CREDITS.CFG";
    static constexpr const char* kBackdropTexture = "DATA:/ENGINE/TEXTURES/WHITE.PTX";
    static constexpr const char* kWantedCamera = "Main_OnLine_2";
    // Speeds in HUD units per second; negative moves the text up.
    static constexpr float kNormalSpeed = -150.f;
    static constexpr float kFastForwardSpeed = -750.f;
    static constexpr float kRewindSpeed = 750.f;
    static constexpr float kPausedSpeed = 0.f;
    static constexpr float kSpeedRate = 6.f;        // per second: how fast the speed eases to its target
    static constexpr float kBackdropAlpha = 0.4f;   // the darkest the backdrop gets
    static constexpr float kTextX = -300.f;         // HUD units
    static constexpr float kScreenHeight = 1080.f;  // HUD units
    // Engine inputs: pause (two ids), fast forward and rewind presses, and the shoulder
    // controls held on pads (device family mask 12) for a continuous run.
    static constexpr uint32_t kPauseInput = 9;
    static constexpr uint32_t kPauseInput2 = 95;
    static constexpr uint32_t kFastForwardInput = 5;
    static constexpr uint32_t kRewindInput = 4;
    static constexpr uint32_t kPadFamilyMask = 12;
    static constexpr int kFastForwardControl = 80;
    static constexpr int kRewindControl = 72;
    // The longest credits file read; the rest is left out.
    static constexpr size_t kMaxCreditsBytes = 256 * 1024;

    enum RollState { ROLL_FADE_IN = 0, ROLL_ROLLING = 1, ROLL_FADE_OUT = 2, ROLL_DONE = 3 };

    QorCreditsMenu();
    // Unlinks the text and the backdrop.
    ~QorCreditsMenu() override;

    void MoveLeft() override {}
    void MoveRight() override {}
    // Starts the roll from the top with a transparent backdrop.
    void Open() override;
    // Hides the roll and resets it.
    void Close() override;
    // Speed easing, fades and scrolling; pops the menu once the roll is over. 0.
    int Manage() override;
    // Title, cancel, inputs, the text and the backdrop. 0 or the failing status (the
    // navigation menu's, then the text label's).
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    void OnSelectionChanged() override {}

    void TogglePause() { m_bPaused = !m_bPaused; }
    void RequestFastForward() { m_bFastForward = true; }
    void RequestRewind() { m_bRewind = true; }

    float GetScrollOffset() const { return m_fScrollOffset; }
    float GetSpeed() const { return m_fSpeed; }
    bool IsPaused() const { return m_bPaused; }
    int GetRollState() const { return m_eRollState; }
    float GetBackdropAlpha() const { return m_fBackdropAlpha; }
    Brenmor::Graphics::HudMetaLabel* GetTextLabel() const { return m_pText.Get(); }
    Brenmor::Graphics::HudPanel* GetBackdrop() const { return m_pBackdrop.Get(); }
    // Tests: a roll without its backdrop.
    void DropBackdrop();

private:
    void UpdateSpeed(float fDt);
    void SetBackdropAlpha(float fAlpha);

    float m_fScrollOffset = 0.f; // HUD units, <= 0; 0 with the text just below the screen
    float m_fSpeed = kNormalSpeed;
    bool m_bPaused = false;
    bool m_bFastForward = false;
    bool m_bRewind = false;
    Brenmor::StrongPtr<Brenmor::Graphics::HudMetaLabel> m_pText;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pBackdrop;
    // Kept apart from the panel's 8-bit colour so that fades of small frame steps still
    // progress (a rounded alpha could stand still and the roll never end).
    float m_fBackdropAlpha = 0.f;
    int m_eRollState = ROLL_FADE_IN;
};
