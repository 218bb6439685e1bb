#pragma once
// The car's drive over the vehicle layer: owns the drive records (engine, gears, automatic
// gearbox, clutch, differential, chassis and turbo blocks) that its properties edit, finds
// the four wheels' components, and builds the four-wheel drive from all of them when it
// starts. Property setters only store, except the few that also push a block to a drive
// that already exists.
#include <cstdint>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "platform/vehicle/VehicleData.h"
#include "runtime/racing/vehicle/Va2VehicleDriveInputs.h"

class Va2PhysicWheel;
class Va2TyreGrip;
class Va2InputFilter;
namespace Brenmor::Vehicle {
class PxVehicleDrive4W;
}

// Declares the getter and setter of a float property.
#define VA2_SDK_FLOAT_ACCESSORS(Name) \
    float Get##Name() const;          \
    void Set##Name(const float& f);

class VA2VehicleSDK : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(VA2VehicleSDK, Brenmor::GameServices::Component)

public:
    static constexpr int kWheelCount = 4;
    // Wheel actors, children of the car actor, in wheel order.
    static constexpr const char* kWheelActorNames[kWheelCount] = {"front_left_wheel", "front_right_wheel",
                                                                  "rear_left_wheel", "rear_right_wheel"};
    static constexpr uint32_t kFirstForwardGear = 2; // after reverse and neutral
    static constexpr float kMinPeakTorque = 1.1920929e-7f; // N m

    VA2VehicleSDK(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~VA2VehicleSDK() override;

    void UpdateSettingValue(uint32_t uSettingId) override {}

    // Finds the four wheel actors by name and their wheel and grip components; a missing
    // wheel leaves its slot null.
    void FindWheels();

    // Transmission
    VA2_SDK_FLOAT_ACCESSORS(GearboxSwitchTime)
    VA2_SDK_FLOAT_ACCESSORS(GearboxFinalRatio)
    VA2_SDK_FLOAT_ACCESSORS(GearboxReverseRatio) // reads positive; stored as the negative reverse gear
    std::vector<float> GetGearboxRatios() const;  // forward gears, first upward
    void SetGearboxRatios(const std::vector<float>& v);
    VA2_SDK_FLOAT_ACCESSORS(AutoGearboxUpRatio)
    VA2_SDK_FLOAT_ACCESSORS(AutoGearboxDownRatio)
    VA2_SDK_FLOAT_ACCESSORS(AutoGearboxLatencyTime)
    VA2_SDK_FLOAT_ACCESSORS(AutoGearboxMaxSlipPct)
    bool GetNeverDownWhenThrottle() const { return m_autoBox.mNeverShiftDownUnderThrottle; }
    void SetNeverDownWhenThrottle(const bool& b) { m_autoBox.mNeverShiftDownUnderThrottle = b; }
    VA2_SDK_FLOAT_ACCESSORS(MinSpeedKmhBackToFirst)
    VA2_SDK_FLOAT_ACCESSORS(ClutchStrength)
    // Engine
    VA2_SDK_FLOAT_ACCESSORS(EngineMOI)
    VA2_SDK_FLOAT_ACCESSORS(EnginePeakTorque)
    VA2_SDK_FLOAT_ACCESSORS(EngineMaxOmega)
    VA2_SDK_FLOAT_ACCESSORS(EngineDampingFullThrottle)
    VA2_SDK_FLOAT_ACCESSORS(EngineDampingZeroThrottleClutchEngaged)
    VA2_SDK_FLOAT_ACCESSORS(EngineDampingZeroThrottleClutchDisengaged)
    Brenmor::Math::Vector2 GetTorqueCurveP1() const { return GetTorqueCurvePoint(0); }
    void SetTorqueCurveP1(const Brenmor::Math::Vector2& v) { SetTorqueCurvePoint(0, v); }
    Brenmor::Math::Vector2 GetTorqueCurveP2() const { return GetTorqueCurvePoint(1); }
    void SetTorqueCurveP2(const Brenmor::Math::Vector2& v) { SetTorqueCurvePoint(1, v); }
    Brenmor::Math::Vector2 GetTorqueCurveP3() const { return GetTorqueCurvePoint(2); }
    void SetTorqueCurveP3(const Brenmor::Math::Vector2& v) { SetTorqueCurvePoint(2, v); }
    Brenmor::Math::Vector2 GetTorqueCurvePoint(int iPoint) const;
    void SetTorqueCurvePoint(int iPoint, const Brenmor::Math::Vector2& v); // both coordinates within [0, 1]
    VA2_SDK_FLOAT_ACCESSORS(EngineIdleOmega)
    // Differential
    Brenmor::Core::GenericStringEnum GetDifferentialType() const;
    void SetDifferentialType(const Brenmor::Core::GenericStringEnum& e);
    VA2_SDK_FLOAT_ACCESSORS(FrontRearSplit)
    VA2_SDK_FLOAT_ACCESSORS(FrontLeftRightSplit)
    VA2_SDK_FLOAT_ACCESSORS(RearLeftRightSplit)
    VA2_SDK_FLOAT_ACCESSORS(CentreBias)
    VA2_SDK_FLOAT_ACCESSORS(FrontBias)
    VA2_SDK_FLOAT_ACCESSORS(RearBias)
    // Chassis
    Brenmor::Math::Vector3 GetInertiaTensor() const { return m_vInertiaTensor; }
    void SetInertiaTensor(const Brenmor::Math::Vector3& v);
    VA2_SDK_FLOAT_ACCESSORS(StabilisationWhenFlying)
    Brenmor::Math::Vector3 GetStabilisationByAxes() const;
    void SetStabilisationByAxes(const Brenmor::Math::Vector3& v);
    VA2_SDK_FLOAT_ACCESSORS(FrontAntiRollStrength)
    VA2_SDK_FLOAT_ACCESSORS(RearAntiRollStrength)
    VA2_SDK_FLOAT_ACCESSORS(AeroSaturationSpeedKmh)
    float GetFrontAeroDownforce() const { return m_fFrontAeroDownforceKg; }
    void SetFrontAeroDownforce(const float& f);
    float GetRearAeroDownforce() const { return m_fRearAeroDownforceKg; }
    void SetRearAeroDownforce(const float& f);
    VA2_SDK_FLOAT_ACCESSORS(ChassisToRoadFriction)
    // Turbo
    VA2_SDK_FLOAT_ACCESSORS(TurboMaxRPM)
    VA2_SDK_FLOAT_ACCESSORS(TurboInertia)
    VA2_SDK_FLOAT_ACCESSORS(TurboDampingUnload)
    VA2_SDK_FLOAT_ACCESSORS(TurboMinRPMToAddTorque)
    VA2_SDK_FLOAT_ACCESSORS(TurboMaxEngineTorqueAdded)
    VA2_SDK_FLOAT_ACCESSORS(TurboDumpValveOpenMinRPM)
    bool GetOptimizeSuspensionHeight() const { return m_bOptimizeSuspensionHeight; }
    void SetOptimizeSuspensionHeight(const bool& b) { m_bOptimizeSuspensionHeight = b; }
    // Custom
    VA2_SDK_FLOAT_ACCESSORS(TorqueFactor)
    VA2_SDK_FLOAT_ACCESSORS(AbsFrontBias)
    VA2_SDK_FLOAT_ACCESSORS(AbsRearBias)
    VA2_SDK_FLOAT_ACCESSORS(AeroRearLongitudinalGrip)
    VA2_SDK_FLOAT_ACCESSORS(AeroRearLateralGrip)
    VA2_SDK_FLOAT_ACCESSORS(AeroFrontLongitudinalGrip)
    VA2_SDK_FLOAT_ACCESSORS(AeroFrontLateralGrip)
    VA2_SDK_FLOAT_ACCESSORS(RearLongitudinalGrip)
    VA2_SDK_FLOAT_ACCESSORS(RearLateralGrip)
    VA2_SDK_FLOAT_ACCESSORS(FrontLongitudinalGrip)
    VA2_SDK_FLOAT_ACCESSORS(FrontLateralGrip)
    VA2_SDK_FLOAT_ACCESSORS(ExtraGripOnBrake)
    Brenmor::Math::Vector3 GetTiresTorqueRatios() const;
    void SetTiresTorqueRatios(const Brenmor::Math::Vector3& v);
    VA2_SDK_FLOAT_ACCESSORS(TireFrictionMultiplier)
    bool GetWheelMassSimulation() const { return m_bWheelMassSimulation; }
    void SetWheelMassSimulation(const bool& b) { m_bWheelMassSimulation = b; }
    VA2_SDK_FLOAT_ACCESSORS(TireContactThreshold)
    VA2_SDK_FLOAT_ACCESSORS(ExtraGravityInAir)
    VA2_SDK_FLOAT_ACCESSORS(ExtraGravityOnGround)
    VA2_SDK_FLOAT_ACCESSORS(PivotToChassisOffset)
    VA2_SDK_FLOAT_ACCESSORS(BoostPower)
    VA2_SDK_FLOAT_ACCESSORS(BoostMaxSpeedKmh)
    VA2_SDK_FLOAT_ACCESSORS(FullAquaplaningSpeedKmh)

    // Ratio of the highest forward gear (the last entry of the gear table).
    float GetTopGearRatio() const { return m_gears.mRatios[m_gears.mNbRatios > 0 ? m_gears.mNbRatios - 1 : 0]; }

    // Blocks handed to a drive that already exists; nothing before the drive is built.
    void PushGearsData();
    void PushEngineData();
    void PushChassisData();
    // Turns an axle's downforce at the aero saturation speed (kg) into its coefficient and
    // hands the chassis block on; nothing before the drive is built.
    void PushAeroDownforce(float fDownforceKg, float& fCoefficient);

    // Motion of the built drive (all safe without one).
    // Places the chassis at the pose; the orientation is normalised in place. Non-finite or
    // non-unit input is logged and moves nothing.
    void Teleport(Brenmor::Math::Quaternion& orientation, const Brenmor::Math::Vector3& position);
    // Chassis and wheels still, engine stopped, neutral gear, drive at rest.
    void ResetDynamics();
    float GetForwardSpeed() const;       // m/s along the car's forward axis; 0 without drive
    float GetAverageLateralSlip() const; // mean |lateral slip| of the four wheels, >= 0
    bool IsEngineAtLimiter() const;      // engine above 1.01 x its maximum speed
    bool AreAllWheelsInAir() const;      // no wheel reports ground contact
    // m/s the gearing allows at the engine's maximum speed (top gear, final ratio, front-left radius).
    float GetTopSpeed() const;

    Va2InputFilter* m_pInputFilter = nullptr; // the driving device's filter, attached from outside
    Va2VehicleDriveInputs m_driveInputs;      // runs at each physics step before the vehicle update
    // References of the force feedback: the spring reaches full strength at top speed when
    // the spring reference is 300; the damper load ratio is scaled by the damping reference.
    float m_fFfbSpringReference = 300.f;
    float m_fFfbDampingReference = 1.f;

    Va2PhysicWheel* m_apWheels[kWheelCount] = {}; // front left, front right, rear left, rear right
    Va2TyreGrip* m_apTyreGrips[kWheelCount] = {};
    Brenmor::Vehicle::PxVehicleDrive4W* m_pVehicle = nullptr; // the built drive; null before start

    Brenmor::Vehicle::PxVehicleGearsData m_gears;
    Brenmor::Vehicle::PxVehicleEngineData m_engine;
    Brenmor::Vehicle::PxVehicleClutchData m_clutch;
    Brenmor::Vehicle::PxVehicleAutoBoxData m_autoBox;
    Brenmor::Vehicle::PxVehicleDifferential4WData m_diff;
    Brenmor::Vehicle::PxVehicleChassisData m_chassis;
    Brenmor::Vehicle::PxVehicleTurboData m_turbo;

    float m_fAutoGearboxUpRatio = 0.65f;     // fraction of the maximum engine speed, every gear
    float m_fAutoGearboxDownRatio = 0.5f;
    float m_fMinSpeedKmhBackToFirst = 3600.f; // km/h
    Brenmor::Math::Vector3 m_vInertiaTensor{1.51f, 0.39f, 1.55f}; // kg m^2 per kg of the chassis
    float m_fFrontAntiRollStrength = 0.f;     // N/m
    float m_fRearAntiRollStrength = 0.f;      // N/m
    float m_fAeroSaturationSpeedKmh = 200.f;  // km/h
    float m_fFrontAeroDownforceKg = 0.f;      // kg at the saturation speed
    float m_fRearAeroDownforceKg = 0.f;       // kg at the saturation speed
    float m_fChassisToRoadFriction = 0.f;
    bool m_bOptimizeSuspensionHeight = false;
    float m_fTorqueFactor = 0.f;
    float m_fAbsFrontBias = 0.5f;             // 0..1
    float m_fAbsRearBias = 0.8f;              // 0..1
    float m_fAeroRearLongitudinalGrip = 1.55f;
    float m_fAeroRearLateralGrip = 1.55f;
    float m_fAeroFrontLongitudinalGrip = 1.1f;
    float m_fAeroFrontLateralGrip = 1.1f;
    float m_fRearLongitudinalGrip = 1.f;
    float m_fRearLateralGrip = 1.5f;
    float m_fFrontLongitudinalGrip = 1.f;
    float m_fFrontLateralGrip = 1.5f;
    float m_fExtraGripOnBrake = 0.f;
    float m_fTireFrictionMultiplier = 1.f;
    bool m_bWheelMassSimulation = false;
    float m_fTireContactThreshold = 0.04f;    // m
    float m_fPivotToChassisOffset = 0.1f;     // m
    float m_fBoostPower = 10000.f;
    float m_fBoostMaxSpeedKmh = 250.f;        // km/h
    float m_fFullAquaplaningSpeedKmh = 1000.f; // km/h
};

#undef VA2_SDK_FLOAT_ACCESSORS
