#pragma once
// Tuning of the AI drivers. The AI manager's actor carries the default set; a car actor may
// carry its own. Every value is also a live setting under "<actor>.AISettings".
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingPush.h"

class Va2AISettings : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2AISettings, Brenmor::GameServices::Component)

public:
    Va2AISettings(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2AISettings() override;

    // Declares the 37 settings under "<actor>.AISettings" with the current values as
    // defaults (none on an actor flagged 0x8).
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to the 37 settings and reads them all once.
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads every value from the tree, whatever the id.
    void UpdateSettingValue(uint32_t uSettingId) override;

    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }
    const char* GetSettingPrefix() const { return m_prefix.Get(); }

    // Recovery timers (s) and speeds (m/s).
    float m_fJamSpeed = 3.f;
    float m_fCollisionCheck = 0.5f;
    float m_fBigJamSpeed = 10.f;
    float m_fBigJamCheck = 3.f;
    float m_fAntiJamStart = 0.5f;
    float m_fAntiBigJamStart = 15.f;
    float m_fAntiReverseStart = 0.5f;
    float m_fAntiReverseDelay = 1.5f;
    float m_fAntiReverseReload = 2.2f;
    float m_fAntiJamDelay = 1.5f;
    float m_fAntiBigJamDelay = 3.f;
    float m_fAntiJamReload = 2.2f;
    float m_fAntiBigJamReload = 0.f;
    float m_fStartModeDelay = 1.f;
    float m_fReverseDot = 85.f;          // degrees off the path that count as wrong way
    float m_fStopAntiReverseDot = 75.f;  // degrees
    // Aim look-ahead.
    float m_fForecastTime = 0.55f;       // s
    float m_fForecastTimeMin = 0.1f;     // s
    float m_fForecastTimeMax = 1.f;      // s
    bool m_bUseSpeedForecastTime = false;
    bool m_bForecastFarthest = true;
    float m_fMinForecastDist = 20.f;     // m
    bool m_bDebugInfoOn = false;
    // Steering PID.
    float m_fPIDProportionnal = 0.04f;
    float m_fPIDIntegral = 0.09f;
    float m_fPIDDerivate = 0.003f;
    float m_fPIDIntegralDuration = 0.3f; // s
    bool m_bDrawPath = false;
    bool m_bDrawPID = false;
    bool m_bDrawSpeedControl = false;
    bool m_bForceMode = false;
    int m_iForcedMode = 0;               // 0..4
    int m_iRailModeDist = 0;
    // Speed control.
    float m_fSpeedCtrlMinError = 1.f;
    float m_fSpeedCtrlMaxError = 20.f;
    float m_fSpeedCtrlMaxReduction = 0.f; // fraction 0..1
    float m_fSpeedCtrlMinSpeed = 20.f;    // km/h

private:
    void AfterStore(const Brenmor::StringId& name);
    void AfterStoreAsFloat(const Brenmor::StringId& name);

    Va2SettingPrefix m_prefix;
    bool m_bSettingsDeclared = false;
    bool m_bReadingSettings = false; // values coming from the tree are not pushed back
};
