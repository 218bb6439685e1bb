#pragma once
// Driving wear monitor: measures how the car is driven while a race runs (per wheel: time
// and distance on the ground and in the air, on and off the road, on a surface that suits
// the tyres or not, slip, steering and suspension movement, suspension-limit hits, braking;
// for the car: engine revolutions, time at 5000 rpm or more, distance with the handbrake
// on) and loads the driving wear rules file (docs/driving-wear.md), which gives a wear amount per
// repair type for a driving context. The wear-and-tear manager reads the rules of the
// EndRace context. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/object/Component.h"
#include "runtime/factory/QMUFactory.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class QorVehicle;
class VA2VehicleSDK;
class Va2PhysicWheel;
namespace Brenmor::Core {
class LuaObject;
}

// One rule of the driving wear rules file.
struct DrivingWAT {
    static constexpr int kNoContext = 11; // "The end": a rule that names no context

    int iContext = kNoContext;     // QorDrivingWATContext
    float fDistance = 1.f;         // the amount of the context the damages refer to, > 0
    float fSpeedMin = 0.f;         // kept with the rule
    std::vector<int> repairTypes;  // QorRepairType values the rule wears
    std::vector<float> damages;    // damage for each repair type, by position

    // Keys "Context", "Distance", "SpeedMin", "RepairTypes", "Damages". False (the rule is
    // skipped) for a nil or wrongly typed list entry, a context or repair type out of its
    // enumeration, or a number that is not finite.
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};

// Statistics of one wheel since the last reset. Times in s; a "distance" is the wheel's
// rolling speed in km/h times the frame time (a relative measure, not metres).
struct QorWheelDrivingData {
    static constexpr uint32_t kOffRoadFlag = 0x1000; // surface flag of the land beside the road

    // Unbinds and resets the record, then binds it to the wheel. 0x10000 without a wheel
    // or drive train.
    int Init(VA2VehicleSDK* pVehicleSDK, Va2PhysicWheel* pWheel, int iIndex);
    void Reset();
    // One frame of dt s. 0x10000 for an unbound record; nothing sampled (0) while the drive
    // train has no built vehicle.
    int Sample(float dt);
    void Print() const;

    bool m_bDisplay = false;
    Va2PhysicWheel* m_pWheel = nullptr;       // not owned
    VA2VehicleSDK* m_pVehicleSDK = nullptr;   // not owned; its built vehicle is read each frame
    int m_iIndex = 0;                         // 0 FL, 1 FR, 2 RL, 3 RR
    float m_fTotalTime = 0.f;
    float m_fTotalDistance = 0.f;
    float m_fGroundTime = 0.f;
    float m_fGroundDistance = 0.f;
    float m_fAirTime = 0.f;
    float m_fOffRoadTime = 0.f;
    float m_fOffRoadDistance = 0.f;
    float m_fOnRoadTime = 0.f;
    float m_fOnRoadDistance = 0.f;
    float m_fMatchingSurfaceTime = 0.f;
    float m_fMatchingSurfaceDistance = 0.f;
    float m_fNonMatchingSurfaceTime = 0.f;
    float m_fNonMatchingSurfaceDistance = 0.f;
    float m_fLatSlipSum = 0.f;        // rad s
    float m_fLongSlipSum = 0.f;       // s
    float m_fPrevSteerAngle = 0.f;    // rad, absolute
    float m_fSteerAngleSum = 0.f;     // rad s
    float m_fPrevSuspJounce = 0.f;    // m
    float m_fSuspJounceSum = 0.f;     // m s
    uint32_t m_uSuspLimitHitCount = 0; // hits since the last reset
    uint32_t m_uSuspLimitHitBase = 0;  // the vehicle's own hit count when last read
    float m_fBrakeIntensityDistance = 0.f;
};

// Statistics of the car since the last reset.
struct QorCarDrivingData {
    static constexpr float kRedRpm = 5000.f; // rev/min

    // 0x10000 without the vehicle or its drive train; both are kept otherwise.
    int Init(QorVehicle* pVehicle, VA2VehicleSDK* pVehicleSDK);
    void Reset();
    // One frame of dt s. 0x10000 without a drive train; nothing sampled (0) while it has no
    // built vehicle.
    int Sample(float dt);
    void Print() const;

    bool m_bDisplay = false;
    QorVehicle* m_pVehicle = nullptr;        // not owned
    VA2VehicleSDK* m_pVehicleSDK = nullptr;  // not owned
    float m_fRpmSum = 0.f;                   // rev/min s
    float m_fRedRpmThreshold = kRedRpm;      // rev/min
    float m_fRedRpmTime = 0.f;               // s
    float m_fHandbrakingDistance = 0.f;      // m
};

class QorWearAndTearMonitor : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(QorWearAndTearMonitor, Brenmor::GameServices::Component)

public:
    static constexpr int kWheelCount = 4;
    static constexpr const char* kFactoryName = "DrivingWAT";
    // Setting names under "<actor>.WearAndTearMonitor", in the order they are declared.
    static constexpr int kSettingCount = 6;
    static constexpr const char* kSettingNames[kSettingCount] = {
        "Reset Data", "Global Data", "FrontLeft Wheel Data", "FrontRight Wheel Data", "RearLeft Wheel Data",
        "RearRight Wheel Data"};

    // Publishes QorDrivingWATContext to Lua for the rules file.
    QorWearAndTearMonitor(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorWearAndTearMonitor() override;

    // Declares the settings (once), loads the rules and asks for the per-frame call. 0x10000
    // for an empty path, a file that is missing, does not run or holds no rule.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to the settings, binds the vehicle, the drive train and the four wheels and
    // resets the statistics. 0x10000 when one is missing. Nothing while editing.
    int Start(Brenmor::Game::GameContext& context) override;
    // Samples the four wheels and the car once per frame while the race runs (or without a
    // race). Nothing while editing.
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // "Reset Data" at 1 resets every record once and puts the setting back to 0; the other
    // settings switch the debug text of the car and of each wheel.
    void UpdateSettingValue(uint32_t uSettingId) override;

    // Wear of a repair type for a driving context: the first rule (in name order) of that
    // context that lists the repair type gives its damage at that position divided by its
    // "Distance"; 0 when no rule does.
    float GetDrivingWear(int iContext, int iRepairType) const;
    static float FindDrivingWear(const QMUFactory<DrivingWAT>& rules, int iContext, int iRepairType);
    // Resets the car record and the four wheel records.
    void ResetData();

    // "<actor>.WearAndTearMonitor", empty for an actor without a name.
    std::string GetSettingGroup() const;
    const QMUFactory<DrivingWAT>& GetRules() const { return m_DrivingWATFactory; }

    bool m_bResetData = false;
    bool m_bSettingsDeclared = false;
    QorVehicle* m_pVehicle = nullptr;       // sibling, not owned
    VA2VehicleSDK* m_pVehicleSDK = nullptr; // sibling, not owned
    QorWheelDrivingData m_aWheelData[kWheelCount]; // FL, FR, RL, RR
    QorCarDrivingData m_CarData;
    std::string m_strDrivingWATFile; // virtual path of the rules file
    // The rules, read in the Lua sandbox: users edit the file.
    QMUFactory<DrivingWAT> m_DrivingWATFactory;

private:
    bool m_bListening = false;
};
