#pragma once
// The four-wheel-drive car of the vehicle layer: build data, running state and the
// per-step dynamics (raycast suspension, tyres with relaxation, engine, clutch, gearbox,
// automatic gearbox, differentials, brakes, Ackermann steering). The chassis is a dynamic
// physics actor; each update changes its velocities, the physics step moves it.
#include <cstdint>
#include <memory>

#include "platform/vehicle/DriveTrainSolver.h"
#include "platform/vehicle/VehicleSimData.h"

namespace Brenmor::Vehicle {

struct PxVehicleDriveDynData {
    float mControlAnalogVals[eMAX_NB_ANALOG_INPUTS] = {};
    bool mUseAutoGears = true;
    bool mGearUpPressed = false;   // consumed by the next update (manual gearbox)
    bool mGearDownPressed = false;
    // Per wheel: forget the tyre's deflection at the next update (a rebuilt car starts
    // with relaxed tyres).
    bool mWheelRestFlags[kWheelCount] = {};
    uint32_t mCurrentGear = eNEUTRAL;
    uint32_t mTargetGear = eNEUTRAL;
    float mEnginespeed = 0.f;        // rad/s
    float mGearSwitchTime = 0.f;     // s since the running gear change started
    float mAutoBoxSwitchTime = 0.f;  // s since the last automatic shift
    float mTurboSpeed = 0.f;         // turbo rev/min
    float mDumpValveFlowRate = 0.f;  // 0..1
    float mEngineTorque = 0.f;       // N m the engine made in the last sub-step
    float mClutchTorque = 0.f;       // N m through the clutch in the last sub-step
    // A running engine never turns below its idle speed; a stopped one (failed, switched
    // off by its owner) makes no torque and is not held at idle. The rest state keeps it.
    bool mEngineRunning = true;

    void setAnalogInput(uint32_t i, float f);
    float getAnalogInput(uint32_t i) const { return i < eMAX_NB_ANALOG_INPUTS ? mControlAnalogVals[i] : 0.f; }
    void setUseAutoGears(bool b) { mUseAutoGears = b; }
    bool getUseAutoGears() const { return mUseAutoGears; }
    void setGearUp(bool b) { mGearUpPressed = b; }
    void setGearDown(bool b) { mGearDownPressed = b; }
    uint32_t getCurrentGear() const { return mCurrentGear; }
    uint32_t getTargetGear() const { return mTargetGear; }
    // Both gears at once, no change time (teleports, resets).
    void forceGearChange(uint32_t g);
    void setCurrentGear(uint32_t g) { mCurrentGear = g; }
    void setTargetGear(uint32_t g) { mTargetGear = g; }
    // Starts a change to g that takes the gearbox's switch time.
    void startGearChange(uint32_t g) { mTargetGear = g; }
    float getEngineRotationSpeed() const { return mEnginespeed; }
    void setEngineRotationSpeed(float f) { mEnginespeed = f >= 0.f ? f : 0.f; }
    void setEngineRunning(bool b) { mEngineRunning = b; }
    bool isEngineRunning() const { return mEngineRunning; }
    void setToRestState();
};

struct PxVehicleWheelsDynData {
    float mWheelSpeeds[kWheelCount] = {};          // rad/s, positive rolling forward
    float mWheelRotationAngles[kWheelCount] = {};  // rad, -pi..pi
    float mLongDeflection[kWheelCount] = {};       // m, tyre tread deflection state
    float mLatDeflection[kWheelCount] = {};        // m
    float mJounce[kWheelCount] = {};               // m, last update
    // Since the caller last cleared them: summed excess of jounce over max compression
    // (m, once per update) and how many updates found the suspension past its limit.
    float mSuspOverCompression[kWheelCount] = {};
    uint32_t mSuspLimitHitCount[kWheelCount] = {};

    float getWheelRotationSpeed(uint32_t i) const { return mWheelSpeeds[i < kWheelCount ? i : 0]; }
    void setWheelRotationSpeed(uint32_t i, float f);
    float getWheelRotationAngle(uint32_t i) const { return mWheelRotationAngles[i < kWheelCount ? i : 0]; }
    void setWheelRotationAngle(uint32_t i, float f);
    void setToRestState();
};

class PxVehicleDrive4W {
public:
    static PxVehicleDrive4W* allocate(uint32_t nbWheels);
    void free();
    void release() { free(); }

    // Takes copies of the build data; the chassis must be a dynamic actor. nbNonDriven
    // is kept (all four wheels can be driven, the differential decides). False when the
    // chassis is unusable.
    bool setup(Physics::PhysicActor* pChassis, const PxVehicleWheelsSimData& wheelsData,
               const PxVehicleDriveSimData4W& driveData, uint32_t nbNonDrivenWheels = 0);

    // Null once the chassis actor has been destroyed: the vehicle then does nothing, and
    // freeing it leaves the dead actor alone.
    Physics::PhysicActor* getRigidDynamicActor() const { return LiveChassis(); }
    // m/s along the chassis's forward axis (-Y) and its right axis (-X).
    float computeForwardSpeed() const;
    float computeSidewaysSpeed() const;
    // Wheels and engine stopped, tyres relaxed, neutral gear, inputs released.
    void setToRestState();

    // Both keep non-finite values out (the field keeps its default) and raise negative
    // rates, coefficients and speeds to 0.
    void setChassisData(const PxVehicleChassisData& d);
    const PxVehicleChassisData& getChassisData() const { return m_chassis; }
    void setTurboData(const PxVehicleTurboData& d);
    const PxVehicleTurboData& getTurboData() const { return m_turbo; }

    // Current steer angle of a wheel (rad, about the up axis: positive left), from the last update.
    float getSteerAngle(uint32_t i) const { return m_fSteer[i < kWheelCount ? i : 0]; }
    // Chassis motion in the car frame, kept by the update: velocities and accelerations.
    Vector3 m_vLocalLinearVelocity;
    Vector3 m_vLocalLinearAcceleration;
    Vector3 m_vLocalAngularVelocity;
    Vector3 m_vLocalAngularAcceleration;

    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleDriveSimData4W mDriveSimData;
    PxVehicleWheelsDynData mWheelsDynData;
    PxVehicleDriveDynData mDriveDynData;

    // The last suspension raycast of each wheel (written by PxVehicleSuspensionRaycasts).
    PxRaycastQueryResult m_hits[kWheelCount];
    bool m_bHitsFresh = false;
    Vector3 m_vRaycastCentreOfMass; // where the chassis was when the rays were cast

    // One update of dt seconds (the vehicle layer's entry point calls it).
    void Update(float dt, const Vector3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& pairs,
                PxWheelQueryResult* pResults, uint32_t uNbResults);
    // Start, direction and length of wheel i's suspension ray for the current pose.
    void ComputeSuspensionRay(uint32_t i, Vector3& start, Vector3& dir, float& length) const;

private:
    PxVehicleDrive4W() = default;
    void UpdateGears(float dt, float fForwardSpeed);
    void ComputeSteer();

    Physics::PhysicActor* LiveChassis() const { return m_chassisLife.expired() ? nullptr : m_pChassis; }

    Physics::PhysicActor* m_pChassis = nullptr;
    std::weak_ptr<const void> m_chassisLife; // expires with the chassis actor
    PxVehicleChassisData m_chassis;
    PxVehicleTurboData m_turbo;
    uint32_t m_uNbNonDriven = 0;
    float m_fSteer[kWheelCount] = {};
    Vector3 m_vLastLinearVelocity;
    Vector3 m_vLastAngularVelocity;
    bool m_bGearSwitching = false;
    float m_fPrevThrottle = 0.f;
    // Kept from update to update so an unchanged drive train reuses its last elimination.
    DriveTrainSolver m_driveTrain;
};

// Default tyre model: brush-type saturation of the combined slip against the friction
// limit (pair friction x the tyre's friction-versus-slip graph x load). shaderData is the
// wheel's PxVehicleTireData.
void PxVehicleDefaultTireForce(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber,
                               float wheelOmega, float wheelRadius, float recipWheelRadius, float restTireLoad,
                               float normalisedTireLoad, float tireLoad, float gravity, float recipGravity,
                               float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag,
                               float& tireAlignMoment);

} // namespace Brenmor::Vehicle
