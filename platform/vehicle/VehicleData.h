#pragma once
// Records of the four-wheel vehicle layer: what a car is built from (wheel, tyre and
// suspension records per wheel; engine, gears, automatic gearbox, clutch, differential
// and steering geometry for the drive) and what it reports each step (wheel query
// results). Car frame: Z up, forward -Y, right -X. Units are SI; angles in radians.
// Wheels: 0 front left, 1 front right, 2 rear left, 3 rear right. Gears: 0 reverse,
// 1 neutral, 2 first and upward.
#include <cstdint>

#include "platform/physics/PhysicsTypes.h"

namespace Brenmor::Vehicle {

using Math::Vector3;

constexpr uint32_t kWheelCount = 4;
constexpr uint32_t kMaxGears = 32;
constexpr uint32_t kMaxTorqueCurvePoints = 8;
constexpr uint32_t kMaxSurfaceTypes = 32;

enum Wheel : uint32_t { eFRONT_LEFT = 0, eFRONT_RIGHT = 1, eREAR_LEFT = 2, eREAR_RIGHT = 3 };

// Analog inputs of the drive: pedals and switches 0..1, the two steering inputs -1..1.
// Their difference, right - left, steers: a positive value turns the front wheels left
// (a positive turn about the up axis).
enum AnalogInput : uint32_t {
    eANALOG_INPUT_ACCEL = 0,
    eANALOG_INPUT_BRAKE = 1,
    eANALOG_INPUT_HANDBRAKE = 2,
    eANALOG_INPUT_STEER_LEFT = 3,
    eANALOG_INPUT_STEER_RIGHT = 4,
    // Above 0.5 the clutch is released: the engine runs free of the wheels. The driving
    // aids raise it while the car stands or brakes hard without throttle.
    eANALOG_INPUT_CLUTCH_RELEASE = 5,
    eMAX_NB_ANALOG_INPUTS = 6,
};

enum Gear : uint32_t { eREVERSE = 0, eNEUTRAL = 1, eFIRST = 2, eSECOND = 3, eTHIRD = 4 };

struct PxVehicleWheelData {
    float mRadius = 0.35f;            // m, > 0
    float mWidth = 0.35f;             // m
    float mMass = 40.f;               // kg
    float mMOI = 2.45f;               // kg m^2, spin inertia about the axle, > 0
    float mDampingRate = 0.25f;       // N m s / rad, rolling loss
    float mMaxBrakeTorque = 1500.f;   // N m at full brake
    float mMaxHandBrakeTorque = 0.f;  // N m at full handbrake
    float mMaxSteer = 0.f;            // rad at full steer, 0..pi/2
    float mToeAngle = 0.f;            // rad, added to the steer angle
    float mRecipRadius = 0.f;         // kept by the vehicle
    float mRecipMOI = 0.f;            // kept by the vehicle
};

// Suspension record, 112 bytes, handed over whole. The spring holds the sprung mass at
// jounce 0 (the wheel at its centre offset); jounce grows with compression.
struct PxVehicleSuspensionData {
    float mSpringStrength = 35000.f;            // N/m
    float mSpringDamperRateCompression = 4500.f; // N s/m while compressing up to the knee speed
    float mHugeCompressionDamperRate = 0.f;     // N s/m above the knee speed; 0: the compression rate
    float mExtensionDamperRate = 4500.f;        // N s/m while extending
    float mAntiRollStiffness = 0.f;             // N/m of jounce difference across the axle
    float mMaxCompression = 0.3f;               // m of travel above the rest position
    float mMaxDroop = 0.1f;                     // m of travel below it
    float mSprungMass = 0.f;                    // kg carried by this spring
    float mCamberAtRest = 0.f;                  // rad
    float mCamberAtMaxCompression = 0.f;        // rad
    float mCamberAtMaxDroop = 0.f;              // rad
    float mRecipMaxCompression = 1.f;
    float mRecipMaxDroop = 1.f;
    float mHugeCompressionSpeed = 1.5f;         // m/s, the knee of the compression damper
    float mBumpStopStrength = 0.f;              // N/m beyond max compression; 0: 10 x the spring
    float mReserved[13] = {};
};
static_assert(sizeof(PxVehicleSuspensionData) == 112, "the suspension block is 112 bytes");

struct PxVehicleTireData {
    float mLatStiffX = 2.f;                     // normalised load where lateral stiffness stops growing
    float mLatStiffY = 17.90493f;               // lateral stiffness per unit rest load, 1/rad
    float mLongitudinalStiffnessPerUnitGravity = 1000.f; // kg: N per unit slip per m/s^2
    float mCamberStiffnessPerUnitGravity = 5.729578f;    // kg: N per rad per m/s^2
    // Friction multiplier (y) against longitudinal slip (x), three points, x rising.
    float mFrictionVsSlipGraph[3][2] = {{0.f, 1.f}, {0.1f, 1.f}, {1.f, 1.f}};
    uint32_t mType = 0;                         // tyre type in the friction table
    float mRecipLongitudinalStiffnessPerUnitGravity = 0.001f;
    float mFrictionVsSlipGraphRecipx1Minusx0 = 10.f;
    float mFrictionVsSlipGraphRecipx2Minusx1 = 1.1111111f;
};

struct PxVehicleEngineData {
    // Torque (as a fraction of the peak) against engine speed (as a fraction of the
    // maximum), points with x rising.
    float mTorqueCurve[kMaxTorqueCurvePoints][2] = {{0.f, 0.8f}, {0.33f, 1.f}, {1.f, 0.8f}};
    uint32_t mNbTorqueCurvePoints = 3;
    float mMOI = 1.f;                                   // kg m^2
    float mPeakTorque = 500.f;                          // N m
    float mMaxOmega = 600.f;                            // rad/s, the rev limiter
    float mDampingRateFullThrottle = 0.15f;             // N m s / rad
    float mDampingRateZeroThrottleClutchEngaged = 2.f;  // N m s / rad
    float mDampingRateZeroThrottleClutchDisengaged = 0.35f;
    float mIdleOmega = 60.f;                            // rad/s the idle governor keeps
};

struct PxVehicleGearsData {
    float mRatios[kMaxGears] = {-4.f, 0.f, 4.f, 2.f, 1.5f, 1.1f, 1.f};
    float mFinalRatio = 4.f;
    uint32_t mNbRatios = 7;        // reverse + neutral + forward gears
    float mSwitchTime = 0.5f;      // s with the drive open while changing gear
};

struct PxVehicleAutoBoxData {
    float mUpRatios[kMaxGears] = {};   // shift up above this fraction of max engine speed
    float mDownRatios[kMaxGears] = {}; // shift down below it
    float mLatency = 2.f;              // s between two automatic shifts
    float mMaxSlipPercent = 20.f;      // no automatic shift while a driven wheel slips more
    bool mNeverShiftDownUnderThrottle = false;
    float mMinSpeedForFirstGear = 1000.f; // m/s: back to first only below this speed
    PxVehicleAutoBoxData()
    {
        for (uint32_t i = 0; i < kMaxGears; ++i) {
            mUpRatios[i] = 0.65f;
            mDownRatios[i] = 0.5f;
        }
    }
};

struct PxVehicleClutchData {
    float mStrength = 10.f;            // N m s / rad of slip between engine and gearbox
    uint32_t mAccuracyMode = 1;        // kept; the coupling is always solved exactly
    uint32_t mEstimateIterations = 5;  // kept
};

enum PxVehicleDifferential4WType : uint32_t {
    eDIFF_TYPE_LS_4WD = 0,
    eDIFF_TYPE_LS_FRONTWD = 1,
    eDIFF_TYPE_LS_REARWD = 2,
    eDIFF_TYPE_OPEN_4WD = 3,
    eDIFF_TYPE_OPEN_FRONTWD = 4,
    eDIFF_TYPE_OPEN_REARWD = 5,
    eMAX_NB_DIFF_TYPES = 6,
};

struct PxVehicleDifferential4WData {
    float mFrontRearSplit = 0.5f;      // share of the drive torque sent to the front axle
    float mFrontLeftRightSplit = 0.5f; // share of the front torque sent to the left wheel
    float mRearLeftRightSplit = 0.5f;
    float mCentreBias = 1.3f;          // limited slip: largest speed ratio front/rear, >= 1
    float mFrontBias = 1.3f;           // ... left/right on the front axle
    float mRearBias = 1.3f;
    uint32_t mType = eDIFF_TYPE_LS_4WD;
};

struct PxVehicleAckermannGeometryData {
    float mAccuracy = 1.f;        // 0: both front wheels at the commanded angle, 1: full Ackermann
    float mFrontWidth = 0.f;      // m between the front wheels
    float mRearWidth = 0.f;       // m between the rear wheels
    float mAxleSeparation = 0.f;  // m between the axles
};

// Chassis values, 16 floats in this order.
struct PxVehicleChassisData {
    float mFrontDownforceCoefficient = 0.f; // N per (m/s)^2 on the front axle
    float mRearDownforceCoefficient = 0.f;  // N per (m/s)^2 on the rear axle
    float mFrontAxleDistance = 0.f;         // m ahead of the centre of mass (along -Y)
    float mRearAxleDistance = 0.f;          // m behind it
    float mAeroSaturationSpeed = 55.55f;    // m/s above which downforce stops growing
    float mStabilisationWhenFlying = 0.f;   // 1/s damping of pitch and roll rate with no wheel down
    float mExtraGravityOnGround = 0.f;      // m/s^2 pulled down with a wheel down
    float mExtraGravityInAir = 0.f;         // m/s^2 pulled down with no wheel down
    float mTireTorqueRatios[3] = {1.f, 1.f, 1.f}; // scale of the tyre forces' torque about the car's x, y, z
    float mStabilisationByAxes[3] = {1.f, 0.f, 0.f}; // 1/s damping of rotation about the car's x, y, z on ground
    float mReserved[2] = {};
};
static_assert(sizeof(PxVehicleChassisData) == 16 * sizeof(float), "16 chassis values");

// Turbo values, 8 floats in this order.
struct PxVehicleTurboData {
    float mMaxRPM = 190000.f;            // turbo rev/min at full boost
    float mInertia = 1.f;                // s to spool to the target speed
    float mDampingUnload = 0.5f;         // 1/s decay with the throttle closed
    float mMinRPMToAddTorque = 60000.f;  // no boost below
    float mMaxEngineTorqueAdded = 0.f;   // N m at full boost
    float mDumpValveOpenMinRPM = 90000.f; // throttle lift above this vents the dump valve
    float mReserved[2] = {};
};
static_assert(sizeof(PxVehicleTurboData) == 8 * sizeof(float), "8 turbo values");

// Closest hit of one suspension ray.
using PxRaycastHit = Physics::RaycastHit;

struct PxRaycastQueryResult {
    PxRaycastHit block;
    bool hasBlock = false;
};

// What a wheel did in the last update.
struct PxWheelQueryResult {
    Vector3 suspLineStart;            // world, wheel centre at max compression
    Vector3 suspLineDir;              // world, unit, along the travel direction
    float suspLineLength = 0.f;       // m
    bool isInAir = true;
    Physics::PhysicActor* tireContactActor = nullptr;
    uint32_t tireContactShape = 0;
    const Physics::PhysicalMaterial* tireSurfaceMaterial = nullptr;
    int32_t tireSurfaceType = -1;     // friction table surface, -1: none known
    Vector3 tireContactPoint;         // world
    Vector3 tireContactNormal;        // world, unit
    float tireFriction = 0.f;         // friction of the pair surface x tyre type
    float suspJounce = 0.f;           // m, compression from rest, -max droop .. max compression
    float suspJounceSpeed = 0.f;      // m/s, positive while compressing
    float suspSpringForce = 0.f;      // N, spring + dampers, >= 0
    Vector3 tireLongitudinalDir;      // world, unit
    Vector3 tireLateralDir;           // world, unit, towards the wheel's right
    float longitudinalSlip = 0.f;     // (wheel speed - ground speed) / |ground speed|
    float lateralSlip = 0.f;          // rad, positive while sliding towards the right
    float steerAngle = 0.f;           // rad, about the up axis: positive turns the wheel left
    Math::Matrix34 localPose;         // wheel pose in the chassis actor frame
};

struct PxVehicleWheelQueryResult {
    PxWheelQueryResult* wheelQueryResults = nullptr;
    uint32_t nbWheelQueryResults = 0;
};

// Tyre model called for every wheel on the ground with a load at every sub-step (an
// unloaded tyre makes no force and is not passed to it). Slips as in
// PxWheelQueryResult. Outputs: wheelTorque (N m on the wheel, positive spinning it
// forward), tireLongForceMag (N, positive forward), tireLatForceMag (N, positive towards
// the wheel's right), tireAlignMoment (N m about the contact normal).
using PxVehicleComputeTireForce = void (*)(const void* shaderData, float tireFriction, float longSlip, float latSlip,
                                           float camber, float wheelOmega, float wheelRadius, float recipWheelRadius,
                                           float restTireLoad, float normalisedTireLoad, float tireLoad, float gravity,
                                           float recipGravity, float& wheelTorque, float& tireLongForceMag,
                                           float& tireLatForceMag, float& tireAlignMoment);

// The same tyre model for the four wheels of a sub-step in one call. The values of the
// per-wheel call sit a lane per wheel; `mask` has a bit for each wheel to compute (on the
// ground with a load), and the model reads and writes only those lanes. The lanes that
// hold for a whole update (shader data, friction, camber, radii, rest loads, gravity) are
// filled once per update, the slips, spins and loads once per sub-step.
struct PxVehicleTireForceBatch {
    const void* shaderData[kWheelCount] = {};
    float tireFriction[kWheelCount] = {};
    float camber[kWheelCount] = {};
    float wheelRadius[kWheelCount] = {};
    float recipWheelRadius[kWheelCount] = {};
    float restTireLoad[kWheelCount] = {};
    float gravity = 0.f;
    float recipGravity = 0.f;
    uint32_t mask = 0;
    float longSlip[kWheelCount] = {};
    float latSlip[kWheelCount] = {};
    float wheelOmega[kWheelCount] = {};
    float normalisedTireLoad[kWheelCount] = {};
    float tireLoad[kWheelCount] = {};
    // outputs
    float wheelTorque[kWheelCount] = {};
    float tireLongForceMag[kWheelCount] = {};
    float tireLatForceMag[kWheelCount] = {};
    float tireAlignMoment[kWheelCount] = {};
};
using PxVehicleComputeTireForceBatch = void (*)(PxVehicleTireForceBatch& batch);

} // namespace Brenmor::Vehicle
