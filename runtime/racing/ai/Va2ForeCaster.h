#pragma once
// Predicts, for every AI car, how far its aim point must move sideways to stay between the
// road borders, keep clear of other cars and obstacles and be drawn towards attractors.
// Lives on the AI manager's actor; tunable live under "<actor>.Va2ForeCaster".
#include <cstdint>
#include <memory>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingPush.h"

namespace Brenmor::GameServices {
class Actor;
}
class Va2AiDriver;
class Va2DriverForecast;
class Va2FastPath;
class Va2ForecastEntity;
class Va2Vehicle;

class Va2ForeCaster : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2ForeCaster, Brenmor::GameServices::Component)

public:
    static constexpr int kMaxEntities = 512;
    static constexpr int kMaxDrivers = 32;

    Va2ForeCaster(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2ForeCaster() override;

    // Declares the 12 settings under "<actor>.Va2ForeCaster" (none on an actor flagged 0x8).
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to the 12 settings and reads them all (an actor without settings reads 0s).
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads every value, then the range and weight of every entity and the capsule size
    // of every AI car's forecast.
    void UpdateSettingValue(uint32_t uSettingId) override;

    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }

    // A thing on the road for the forecast: 1 attractor, 2 obstacle, 3 vehicle (any other
    // kind, a null actor or a full table: nothing, logged). Attractors and obstacles take
    // their capsule from their Va2Attractor or Va2Obstacle component.
    virtual void AddEntity(Brenmor::GameServices::Actor* pActor, int iKind);
    // Deletes the first entity of the actor, if any (the last one fills its slot).
    void RemoveEntity(const Brenmor::GameServices::Actor* pActor);
    int GetEntityCount() const { return m_iEntityCount; }
    Va2ForecastEntity* GetEntity(int i) const { return i >= 0 && i < m_iEntityCount ? m_apEntities[i].get() : nullptr; }

    // Makes the forecast of the driver's car at the car's list index (replacing one already
    // there) and returns the index; -1 (logged) without a car or past index 31.
    int CreateDriverForecast(Va2AiDriver* pDriver, const Va2FastPath* pLeft, const Va2FastPath* pRight);
    // Null outside 0..31 or for an empty slot.
    Va2DriverForecast* GetDriverForecast(int iIndex) const;
    void DeleteDriverForecast(int iIndex);
    // Every forecast re-projects its car onto its borders (the race put the cars back).
    void ResetDriverForecasts();

    // Per frame, after the aim points are placed and before driving: moves every capsule
    // ahead and sums the pushes on every active AI car. Nothing while physics is not running.
    virtual void Update();
    // Pushes of the other capsules on every active AI car.
    virtual void ApplyEntityInfluences();
    // Pushes of the road borders on every active AI car that has both; off while
    // "Borders weight" is 0 or less.
    virtual void ApplyBorders();

    // The car's position in Va2Vehicle::GetVehicleList(), or -1 when absent or past 31.
    static int VehicleIndex(const Va2Vehicle& vehicle);
    // Cheap square root (s >= 0): the float's bits read as an integer, less 2^23, halved,
    // plus 2^29, read back as a float. Within a few per cent of the true root.
    static float ApproxSqrt(float s);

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
    // The push of one entity on one AI car, when their capsules come within range.
    void ApplyInfluence(Va2DriverForecast& forecast, Va2ForecastEntity& entity);
    void ApplyBorders(Va2DriverForecast& forecast, int iIndex);
    // The driver forecast of the entity's car, when the entity is a car that has one.
    const Va2DriverForecast* FindTwin(Va2ForecastEntity& entity) const;

    std::unique_ptr<Va2ForecastEntity> m_apEntities[kMaxEntities]; // the first m_iEntityCount are set
    int m_iEntityCount = 0;
    std::unique_ptr<Va2DriverForecast> m_apDrivers[kMaxDrivers];   // by the vehicle's list index

private:
    void AfterStore(const Brenmor::StringId& name);
    // Setting-tree id of a key format ("%s.VehicleRange") under this component's prefix.
    uint32_t SettingId(const char* pKeyFormat) const;
    void CopyCapsule(Va2DriverForecast& forecast) const;

    Va2SettingPrefix m_prefix;
    bool m_bSettingsDeclared = false;
    bool m_bReadingSettings = false;
};
