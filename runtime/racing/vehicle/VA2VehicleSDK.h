#pragma once
// The car's drive over the vehicle layer: owns the drive records (engine, gears, automatic
// gearbox, clutch, differential, chassis and turbo blocks) that its properties edit, finds
// the four wheels' components, and builds the four-wheel drive from all of them when it
// starts. Property setters only store, except the few that also push a block to a drive
// that already exists.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/settings/Va2CurveSetting.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "platform/vehicle/VehicleData.h"
#include "runtime/racing/vehicle/Va2CollisionListener.h"
#include "runtime/racing/vehicle/Va2VehicleDriveInputs.h"

class Va2PhysicWheel;
class Va2TyreGrip;
class Va2InputFilter;
class Va2GarageSetupInfos;
namespace Brenmor::GameServices {
class RigidBody;
}
namespace Brenmor::Physics {
class PhysicActor;
class PhysicsScene;
}
namespace Brenmor::Vehicle {
class PxVehicleDrive4W;
class PxVehicleWheelsSimData;
class PxVehicleDrivableSurfaceToTireFrictionPairs;
class PxBatchQuery;
}

// Declares the getter and setter of a float property.
#define VA2_SDK_FLOAT_ACCESSORS(Name) \
    float Get##Name() const;          \
    void Set##Name(const float& f);

class VA2VehicleSDK : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(VA2VehicleSDK, Brenmor::GameServices::Component)

public:
    static constexpr int kWheelCount = 4;
    static constexpr int kMaxTableTyreTypes = 64; // tyre types a friction table holds, all wheels together
    // Wheel actors, children of the car actor, in wheel order.
    static constexpr const char* kWheelActorNames[kWheelCount] = {"front_left_wheel", "front_right_wheel",
                                                                  "rear_left_wheel", "rear_right_wheel"};
    static constexpr uint32_t kFirstForwardGear = 2; // after reverse and neutral
    static constexpr float kMinPeakTorque = 1.1920929e-7f; // N m

    VA2VehicleSDK(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~VA2VehicleSDK() override;

    // Engine hooks of the built drive (VA2VehicleSDKBuild.cpp, VA2VehicleSDKStep.cpp).
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    int BeforePhysicsStep(Brenmor::Game::GameContext& context) override;
    int AfterPhysicsStep(Brenmor::Game::GameContext& context) override;
    // Re-reads the live settings; a changed value goes through its property's rule and asks
    // for a restart, since most values reach the vehicle only when it is built again.
    void UpdateSettingValue(uint32_t uSettingId) override;
    void AddSettingListeners();    // then re-reads every setting
    void RemoveSettingListeners(); // the drive and both graphs
    // Writes the corrected gear ratios back to their settings once a re-read changed them.
    void WriteBackRatioSettings();

    // Collision listeners (the AI's jam detection): every chassis contact report with
    // another body is passed on to each of them. The first free of the eight slots takes a
    // new listener; with all eight used it is not registered (false).
    static constexpr int kCollisionListenerSlots = 8;
    bool AddCollisionListener(Va2CollisionListener* pListener);
    // Frees the first slot that holds the listener.
    void RemoveCollisionListener(Va2CollisionListener* pListener);
    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override;
    Va2CollisionListener* m_apCollisionListeners[kCollisionListenerSlots] = {};

    // Finds the four wheel actors by name and their wheel and grip components; a missing
    // wheel leaves its slot null.
    void FindWheels();

    // Building (VA2VehicleSDKBuild.cpp). The garage setup, when given and initialised and
    // outside edit mode, replaces heights, springs, dampers, anti-roll, differential biases,
    // brake torques and the final ratio of the built vehicle.
    void SetupVehicle(Va2GarageSetupInfos* pGarage, Brenmor::Vehicle::PxVehicleDrive4W* pVehicle);
    // Frees the vehicle and builds a new one with the garage setup; false when the drive was
    // never started (nothing to rebuild).
    bool RecreatePhysXVehicle(Va2GarageSetupInfos* pGarage);
    // Frees what Start built (vehicle, wheel data, friction table, ray query); nothing for a
    // drive that was never started.
    void ReleaseBuiltDrive();
    // Live suspension changes of one wheel (0..3) on the built vehicle; nothing without one.
    void SetSuspensionDamping(int iWheel, float fExtension, float fCompression);
    void SetSpringStrength(int iWheel, float fStrength); // N/m, below 1 gives 1
    // Friction table (VA2VehicleSDKFriction.cpp): built at start from the world surfaces
    // and each wheel's own tyre grip; refilled when grip changes.
    void BuildFrictionTable();
    void UpdateTireFrictionPairs();
    // Grip factor of the friction table's tyre type: wheel x the world's tyre types + the
    // wheel's tyre type (a block per wheel, in wheel order).
    float GetTableGripFactor(int iTableTyreType, int iSurface) const;
    // 1 when no vehicle; 4 while the gearbox is held; else the vehicle's gear (0 reverse).
    uint32_t GetCurrentGear() const;

    // Debug views (VA2VehicleSDKTelemetry.cpp). Telemetry groups, one set per car, live
    // from the build to the stop and read the drive through the component, so a rebuilt
    // vehicle is followed.
    static constexpr int kTelemetryGroupCount = 6;
    static constexpr const char* kTelemetryGroupNames[kTelemetryGroupCount] = {
        "Inputs", "Turbo", "Engine", "Chassis Angular", "Chassis Linear", "Brake"};
    static constexpr int kTelemetryFrequency = 2; // frames between two samples
    void CreateTelemetry();
    void DestroyTelemetry();
    // Feeds and draws the torque curve and gear ratio graphs whose draw flag is on.
    void DrawCurves();

    // Per step (VA2VehicleSDKStep.cpp).
    // The cars whose step work this one's hook does at once: itself, then the drives the
    // running pass calls after it before anything that could read or change another car.
    void CollectStepBatch(uint32_t uKind, std::vector<VA2VehicleSDK*>& batch);
    // Before the step: the chassis made ready (serial), then the wheels' rays (one car's
    // own work, safe beside other cars').
    Brenmor::Physics::PhysicsScene* PrepareSuspensionRays();
    void CastSuspensionRays();
    // After the step: the inputs, brakes, grip and the vehicle update, one car's own work
    // (safe beside other cars'); then what it hands to the wheels and the frame (serial).
    Brenmor::Physics::PhysicsScene* GetDriveScene() const;
    void StepDrive(float dt);
    void FinishDriveStep();
    void ApplyBrakes();
    void UpdateGripFactors(float fForwardSpeed);
    void UpdateHandbrakeSplit();
    void UpdateGroundContact();
    void UpdateSurfaceDrag();
    void UpdateGroundScrape();
    void UpdateWheelActors();
    // Tyre model of the car: the layer's brush model with lateral, longitudinal and friction
    // factors from the wheel's tyre-force record (its shader data).
    static void ComputeTireForces(const void* pShaderData, float fTireFriction, float fLongSlip, float fLatSlip,
                                  float fCamber, float fWheelOmega, float fWheelRadius, float fRecipWheelRadius,
                                  float fRestTireLoad, float fNormalisedTireLoad, float fTireLoad, float fGravity,
                                  float fRecipGravity, float& fWheelTorque, float& fTireLongForceMag,
                                  float& fTireLatForceMag, float& fTireAlignMoment);
    // The same model for the four wheels of a sub-step in one call.
    static void ComputeTireForceBatch(Brenmor::Vehicle::PxVehicleTireForceBatch& batch);
    // Suspension rays are blocked only by shapes whose query word 0 is 0 or 6.
    static bool PreFilterSuspensionRaycast(const Brenmor::Physics::FilterData& rayFilter,
                                           const Brenmor::Physics::FilterData& shapeFilter);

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
    // m the chassis travelled between the last two frame updates (0 before the first).
    float GetLastUpdateDistance() const { return m_fLastUpdateDistance; }
    // m/s the gearing allows at the engine's maximum speed (top gear, final ratio, front-left
    // radius): as built once the drive has started (the garage may change the final ratio),
    // from the properties before.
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

    // What the tyre model of one wheel reads and leaves behind.
    struct TyreForceRecord {
        VA2VehicleSDK* pOwner = nullptr;
        int iWheel = 0;
        float fLateralFactor = 1.f;      // grip factors of the axle, aero included
        float fLongitudinalFactor = 1.f;
        float fFrictionFactor = 1.f;     // 1, lowered while aquaplaning (>= 0.2)
        float fLastLateralForce = 0.f;   // N
        float fLastLongitudinalForce = 0.f; // N
        float fLastAligningMoment = 0.f; // N m
        float fLastTireFriction = 0.f;   // friction of the table pair under the tyre
        Brenmor::Vehicle::PxVehicleTireData tire; // the wheel's tyre block as built
    };
    struct GroundContact {
        Brenmor::Math::Vector3 vMeanPosition; // world
        Brenmor::Math::Vector3 vMeanNormal;   // world
        uint32_t uMaterialMask = 0;           // largest mask of the four hits
        float fMeanHeight = 0.f;              // m
        float fMeanDistance = 0.f;            // m
    };

    // Built drive state (valid between Start and Stop).
    Brenmor::GameServices::RigidBody* m_pRigidBody = nullptr;
    Brenmor::Physics::PhysicActor* m_pChassis = nullptr;
    Va2GarageSetupInfos* m_pGarageSetup = nullptr;
    Brenmor::Vehicle::PxVehicleWheelsSimData* m_pWheelsSimData = nullptr; // owned
    Brenmor::Vehicle::PxVehicleDrivableSurfaceToTireFrictionPairs* m_pFrictionPairs = nullptr; // owned
    Brenmor::Vehicle::PxBatchQuery* m_pBatchQuery = nullptr; // owned, made by the first step
    Brenmor::Vehicle::PxRaycastQueryResult m_raycastResults[kWheelCount];
    Brenmor::Vehicle::PxWheelQueryResult m_wheelQueryResults[kWheelCount];
    TyreForceRecord m_tyreForces[kWheelCount];
    Brenmor::Math::Vector3 m_avWheelPositions[kWheelCount]; // car frame, at start
    float m_afBaseMaxBrakeTorque[kWheelCount] = {};          // N m, as built
    float m_afBrakeForce[kWheelCount] = {};                  // N m, last brake step
    int m_iNbTyreTypes = 1;          // the world's tyre types at start, 1..16 (the table holds as many for each wheel)
    int m_iNbSurfaces = 1;           // the world's surfaces at start, <= 32
    float m_fBaseFrontRearSplit = 0.5f; // split restored when the handbrake is released
    float m_fBuiltTopSpeed = 0.f;    // m/s, at the last setup
    bool m_bStarted = false;
    bool m_bDisplayDebugInfo = false;
    bool m_bDetailedDebugInfo = false;
    bool m_bSettingsDeclared = false;
    bool m_bRatioSettingsDirty = false;
    bool m_bUseAutoGears = true;
    bool m_bHoldGear = false;   // gearbox broken: neutral off throttle, third on it, no gear keys
    bool m_bEngineStop = false;
    bool m_bAquaplaning = false;
    GroundContact m_groundContact;
    float m_fGroundScrapeAmount = 0.f;        // m, summed over-compression since the last Manage
    Brenmor::Math::Vector3 m_vGroundScrapePoint; // car frame
    float m_fSurfaceDragCoefficient = 0.f;    // N per (m/s)^2
    Brenmor::Math::Vector3 m_vChassisPositionBeforeStep;
    uint64_t m_uRaysPass = 0;  // the BeforePhysicsStep pass whose rays are cast (0: none)
    uint64_t m_uDrivePass = 0; // the AfterPhysicsStep pass whose drive update is done (0: none)
    float m_fDistanceSinceManage = 0.f;       // m
    float m_fLastUpdateDistance = 0.f;        // m, the distance of the last frame update

    uint32_t m_auTelemetryGroups[kTelemetryGroupCount] = {}; // value-tracker ids, 0: none
    // Settings of the chassis body: solver passes for the stiff wheel contacts, and a sleep
    // threshold of 0 so a car standing still is never put to sleep under its driver.
    static constexpr uint32_t kChassisSolverIterations = 15;
    static constexpr float kChassisSleepThreshold = 0.f;

    Va2CurveSetting m_torqueCurveGraph;  // "Engine torque curve"
    Va2CurveSetting m_gearRatiosGraph;   // "Gearbox ratios"

    // "<actor>.Va2VehicleSDK", empty for an actor without a name.
    std::string GetSettingGroup() const;
};

#undef VA2_SDK_FLOAT_ACCESSORS
