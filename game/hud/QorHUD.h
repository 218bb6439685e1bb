#pragma once
// The game's in-race HUD over the racing library's HUD base. No properties. Each frame it
// follows the race's state; so far it runs the start countdown: once the race is counting
// down it gives the race the countdown's length and lets its timer run, which is what lets
// the cars go. Nothing is drawn.
#include "game/hud/QorHUDReplayableElement.h"
#include "platform/math/Color.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

class QorVehicleRaceStats;

class QorHUD : public Va2BaseHUD {
    QMU_DECLARE_COMPONENT(QorHUD, Va2BaseHUD)

public:
    static constexpr float kWrongWayFadeMax = 2.f; // s

    QorHUD(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorHUD() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Starts the replay element (it registers with the replay manager); nothing in the editor.
    int Start(Brenmor::Game::GameContext& context) override;
    // Takes the replay element out of the replay manager; nothing in the editor.
    int Stop(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    void OnRaceReset() override;

    // First frame of the race's countdown state.
    void OnCountdownStart();
    // Starts the countdown once: the race's timer gets the countdown's length and runs.
    void UpdateCountdown();
    // Seconds the countdown lasts (the countdown scene's animation when there is one).
    float GetCountdownLength() const;

    QorVehicleRaceStats* m_pRaceStats = nullptr; // of the car the HUD follows
    int m_iPreviousRaceState = 0;
    bool m_bCountdownStarted = false;
    float m_fSpeed = 0.f;       // m/s
    float m_fEngineSpeed = 0.f; // rpm
    int m_iGear = 1;            // 0 reverse, 1 neutral, n + 1 the nth gear
    float m_fWrongWayFadeTime = 0.f; // s
    float m_fFadeGreyFactor = 1.f;
    Brenmor::Math::Color m_fadeColor{1.f, 1.f, 1.f, 1.f};
    int m_iFadePostProcess = -1; // index of "FadeToColor", -1 until found
    bool m_b3DListVisible = false; // the in-world 3D list, shown in the cockpit views
    // Records the dashboard values above and gives them back during a replay.
    QorHUDReplayableElement m_replayElement{*this};
};
