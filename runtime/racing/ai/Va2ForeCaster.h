#pragma once
// Predicts, for every AI car, how far its aim point must move sideways to stay between the
// road borders, keep clear of other cars and obstacles and be drawn towards attractors.
// Lives on the AI manager's actor; tunable live under "<actor>.Va2ForeCaster".
#include <cstdint>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingPush.h"

class Va2ForecastEntity;
class Va2DriverForecast;

class Va2ForeCaster : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2ForeCaster, Brenmor::GameServices::Component)

public:
    static constexpr int kMaxEntities = 512;
    static constexpr int kMaxDrivers = 32;

    Va2ForeCaster(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2ForeCaster() override;

    // Declares the 12 settings under "<actor>.Va2ForeCaster" (none on an actor flagged 0x8).
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    void UpdateSettingValue(uint32_t uSettingId) override;

    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }

    // All start at 0; the level and the setting tree give the values.
    bool m_bDebugDrawForecast = false;
    float m_fForecastTime = 0.f;     // s every capsule is moved ahead
    float m_fBordersRange = 0.f;     // m from a border where pushing starts
    float m_fBordersWeight = 0.f;    // 0 or less switches the border pass off
    float m_fAttractiveRange = 0.f;  // m
    float m_fAttractiveWeight = 0.f;
    float m_fObstacleRange = 0.f;    // m
    float m_fObstacleWeight = 0.f;
    float m_fVehicleRange = 0.f;     // m
    float m_fVehicleWeight = 0.f;
    float m_fCapsLength = 0.f;       // m, an AI car's forecast capsule
    float m_fCapsRadius = 0.f;       // m

protected:
    Va2ForecastEntity* m_apEntities[kMaxEntities] = {}; // owned once filled
    int m_iEntityCount = 0;
    Va2DriverForecast* m_apDrivers[kMaxDrivers] = {};   // owned, by the vehicle's list index

private:
    void AfterStore(const Brenmor::StringId& name);

    Va2SettingPrefix m_prefix;
    bool m_bSettingsDeclared = false;
    bool m_bReadingSettings = false;
};
