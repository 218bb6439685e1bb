#pragma once
// The drive records a car's vehicle physics component owns (engine, gears, automatic
// gearbox, clutch, differential, chassis and turbo blocks), in the vehicle layer's layout.
// Units are SI; angles in radians. Gears: 0 reverse, 1 neutral, 2 first and upward.
#include <cstdint>

namespace Va2DriveRecords {

constexpr uint32_t kMaxGears = 32;
constexpr uint32_t kMaxTorqueCurvePoints = 8;

struct EngineData {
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

struct GearsData {
    float mRatios[kMaxGears] = {-4.f, 0.f, 4.f, 2.f, 1.5f, 1.1f, 1.f};
    float mFinalRatio = 4.f;
    uint32_t mNbRatios = 7;        // reverse + neutral + forward gears
    float mSwitchTime = 0.5f;      // s with the drive open while changing gear
};

struct AutoBoxData {
    float mUpRatios[kMaxGears] = {};   // shift up above this fraction of max engine speed
    float mDownRatios[kMaxGears] = {}; // shift down below it
    float mLatency = 2.f;              // s between two automatic shifts
    float mMaxSlipPercent = 20.f;      // no automatic shift while a driven wheel slips more
    bool mNeverShiftDownUnderThrottle = false;
    float mMinSpeedForFirstGear = 1000.f; // m/s: back to first only below this speed
    AutoBoxData()
    {
        for (uint32_t i = 0; i < kMaxGears; ++i) {
            mUpRatios[i] = 0.65f;
            mDownRatios[i] = 0.5f;
        }
    }
};

struct ClutchData {
    float mStrength = 10.f;            // N m s / rad of slip between engine and gearbox
    uint32_t mAccuracyMode = 1;        // kept; the coupling is always solved exactly
    uint32_t mEstimateIterations = 5;  // kept
};

struct DifferentialData {
    float mFrontRearSplit = 0.5f;      // share of the drive torque sent to the front axle
    float mFrontLeftRightSplit = 0.5f; // share of the front torque sent to the left wheel
    float mRearLeftRightSplit = 0.5f;
    float mCentreBias = 1.3f;          // limited slip: largest speed ratio front/rear, >= 1
    float mFrontBias = 1.3f;           // ... left/right on the front axle
    float mRearBias = 1.3f;
    uint32_t mType = 0;
};

// Chassis values, 16 floats in this order.
struct ChassisData {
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

// Turbo values, 8 floats in this order.
struct TurboData {
    float mMaxRPM = 190000.f;            // turbo rev/min at full boost
    float mInertia = 1.f;                // s to spool to the target speed
    float mDampingUnload = 0.5f;         // 1/s decay with the throttle closed
    float mMinRPMToAddTorque = 60000.f;  // no boost below
    float mMaxEngineTorqueAdded = 0.f;   // N m at full boost
    float mDumpValveOpenMinRPM = 90000.f; // throttle lift above this vents the dump valve
    float mReserved[2] = {};
};

} // namespace Va2DriveRecords
