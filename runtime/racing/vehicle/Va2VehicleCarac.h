#pragma once
// How a car behaves for planning: braking and coasting times from top speed, steering
// times, and the turning radius it can hold at each reference speed. Values are reflected
// properties and live tunables under "<actor>.Va2VehicleCarac".
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class Va2VehicleCarac : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2VehicleCarac, Brenmor::GameServices::Component)

public:
    // Actor flag that keeps a component from declaring its live settings.
    static constexpr uint32_t kActorFlagNoSettings = 0x8;

    Va2VehicleCarac(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }
    ~Va2VehicleCarac() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads every setting; reference speeds that do not ascend are corrected in the tree.
    void UpdateSettingValue(uint32_t uSettingId) override;

    struct SteeringInfo {
        float fSpeed = 0.f;               // m/s
        float fTurningRadius = 0.f;       // m
        float fTimeToMaxSteering = 0.f;   // s
        float fBrakingDeceleration = 0.f; // m/s per s
        float fDeceleration = 0.f;        // m/s per s
        float fTimeToResetSteering = 0.f; // s
    };
    void GetSteeringInfo(float fSpeed, SteeringInfo& out) const;
    // Turning radius (m) the car holds at a speed (m/s): linear between reference speeds,
    // extrapolated along the first and last segments; 0 for an empty table.
    float GetTurningRadiusAtSpeed(float fSpeed) const;
    // Speed (m/s) at which the table gives the radius.
    float GetSpeedForRadius(float fRadius) const;

    float GetBrakingTime() const { return m_fBrakingTime; }
    void SetBrakingTime(const float& f);
    float GetDecelerationTime() const { return m_fDecelerationTime; }
    void SetDecelerationTime(const float& f);
    float GetTimeToMaxSteering() const { return m_fTimeToMaxSteering; }
    void SetTimeToMaxSteering(const float& f);
    float GetTimeToResetSteering() const { return m_fTimeToResetSteering; }
    void SetTimeToResetSteering(const float& f);
    std::vector<float> GetSpeedRef() const { return m_afSpeedRef; }
    void SetSpeedRef(const std::vector<float>& v);
    std::vector<float> GetTurningRadius() const { return m_afTurningRadius; }
    void SetTurningRadius(const std::vector<float>& v);

    float GetBrakingDeceleration() const { return m_fBrakingDeceleration; }
    float GetDeceleration() const { return m_fDeceleration; }
    const std::string& GetSettingPrefix() const { return m_sSettingPrefix; }
    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }

protected:
    bool ShouldPush() const;

    float m_fBrakingTime = 0.f;         // s from top speed to standstill
    float m_fDecelerationTime = 0.f;    // s coasting from top speed
    float m_fTimeToMaxSteering = 0.f;   // s
    float m_fTimeToResetSteering = 0.f; // s
    float m_fBrakingDeceleration = 0.f; // m/s per s: top speed / braking time
    float m_fDeceleration = 0.f;        // m/s per s: top speed / deceleration time
    std::vector<float> m_afSpeedRef;     // km/h, ascending
    std::vector<float> m_afTurningRadius; // m, one per reference speed
    bool m_bSettingsDeclared = false;
    std::string m_sSettingPrefix; // "<actor>.Va2VehicleCarac", at most 130 characters
};
