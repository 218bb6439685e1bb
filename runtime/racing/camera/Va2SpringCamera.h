#pragma once
// One chase-camera set-up on a child actor of the camera-mode manager: three damped springs
// (pitch, yaw, distance), the fields of view and the target offset. Angles are edited in
// degrees and kept in radians. Mirrored in the settings "<manager actor>.SpringCam.<actor>".
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingPush.h"

class Va2SpringCamera : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2SpringCamera, Brenmor::GameServices::Component)

public:
    static constexpr float kDegToRad = 0.017453293f;
    static constexpr float kRadToDeg = 57.29578f;
    static constexpr float kInstantRate = 3.4028235e38f; // rad/s: a delay of 0 or less changes at once

    // A damped spring; angles in radians, distances in metres.
    struct Spring {
        float m_fVelocity = 0.f;
        float m_fMaxExtent = 0.f;
        float m_fValue = 0.f;
        float m_fTargetValue = 0.f;
        float m_fElasticity = 0.f;
        float m_fSponginess = 0.f;
    };

    Va2SpringCamera(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2SpringCamera() override;

    // Builds the prefix and declares the 19 settings; 0x10000 without a parent actor.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to the 19 settings and reads them; the stop (and destruction) leaves them.
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads the 19 settings (angles in degrees) and recomputes the focal rates.
    void UpdateSettingValue(uint32_t uSettingId) override;

    // Property accessors: angles in degrees.
    float GetPitchTargetValue() const { return m_pitch.m_fTargetValue * kRadToDeg; }
    void SetPitchTargetValue(const float& fDegrees);
    float GetPitchElasticity() const { return m_pitch.m_fElasticity; }
    void SetPitchElasticity(const float& f);
    float GetPitchSponginess() const { return m_pitch.m_fSponginess; }
    void SetPitchSponginess(const float& f);
    float GetPitchMaxExtent() const { return m_pitch.m_fMaxExtent * kRadToDeg; }
    void SetPitchMaxExtent(const float& fDegrees);
    float GetYawTargetValue() const { return m_yaw.m_fTargetValue * kRadToDeg; }
    void SetYawTargetValue(const float& fDegrees);
    float GetYawElasticity() const { return m_yaw.m_fElasticity; }
    void SetYawElasticity(const float& f);
    float GetYawSponginess() const { return m_yaw.m_fSponginess; }
    void SetYawSponginess(const float& f);
    float GetYawMaxExtent() const { return m_yaw.m_fMaxExtent * kRadToDeg; }
    void SetYawMaxExtent(const float& fDegrees);
    float GetDistanceTargetValue() const { return m_distance.m_fTargetValue; }
    void SetDistanceTargetValue(const float& f);
    float GetDistanceElasticity() const { return m_distance.m_fElasticity; }
    void SetDistanceElasticity(const float& f);
    float GetDistanceSponginess() const { return m_distance.m_fSponginess; }
    void SetDistanceSponginess(const float& f);
    float GetDistanceMaxExtent() const { return m_distance.m_fMaxExtent; }
    void SetDistanceMaxExtent(const float& f);
    float GetFocalNormal() const { return m_fNormalFocal * kRadToDeg; }
    void SetFocalNormal(const float& fDegrees);
    float GetFocalBoosted() const { return m_fBoostedFocal * kRadToDeg; }
    void SetFocalBoosted(const float& fDegrees);
    float GetFocalChangeDelay() const { return m_fChangeDelay; }
    void SetFocalChangeDelay(const float& fSeconds);
    float GetFocalRestoreDelay() const { return m_fRestoreDelay; }
    void SetFocalRestoreDelay(const float& fSeconds);
    Brenmor::Math::Vector3 GetTargetOffset() const { return m_targetOffset; }
    void SetTargetOffset(const Brenmor::Math::Vector3& offset) { m_targetOffset = offset; }

    const Spring& GetPitchSpring() const { return m_pitch; }
    const Spring& GetYawSpring() const { return m_yaw; }
    const Spring& GetDistanceSpring() const { return m_distance; }
    float GetChangeRate() const { return m_fChangeRate; }
    float GetRestoreRate() const { return m_fRestoreRate; }
    bool AreSettingsDeclared() const { return m_bSettingsRegistered; }
    const char* GetSettingPrefix() const { return m_prefix.Get(); }

    bool m_bDisplayTarget = false;
    bool m_bDisableTargetMovement = false;
    bool m_bDisableAccelMovement = false;
    bool m_bDisableSpeedMovement = false;
    unsigned long m_uCameraId = 0; // "CameraId": order among the manager's set-ups

private:
    // Writes the value just set (in the property's unit) into its setting while live.
    void Push(const char* pKeyFormat, float fValue) const;
    // (boosted - normal) / delay, the instant rate for a delay of 0 or less.
    float FocalRate(float fDelay) const;

    Spring m_pitch;
    Spring m_yaw;
    Spring m_distance;
    float m_fBoostedFocal = 0.f;   // rad
    float m_fNormalFocal = 0.f;    // rad, field of view of the chase camera
    float m_fChangeDelay = 0.f;    // s
    float m_fRestoreDelay = 0.f;   // s
    float m_fChangeRate = 0.f;     // rad/s
    float m_fRestoreRate = 0.f;    // rad/s
    Brenmor::Math::Vector3 m_targetOffset{0.f, 0.f, 0.f}; // m, in the car's frame
    Va2SettingPrefix m_prefix;
    bool m_bSettingsRegistered = false;
    bool m_bReadingSettings = false;
};
