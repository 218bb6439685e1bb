#pragma once
// The vehicle-layer records a physics wheel owns (wheel, tyre and suspension blocks) and the
// per-step results it keeps. The wheel component hands the blocks over whole when the car's
// drive is built. Units are SI; angles in radians.
#include <cstdint>

#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "platform/physics/PhysicsTypes.h"

namespace Va2WheelRecords {

struct WheelData {
    float mRadius = 0.35f;           // m
    float mWidth = 0.35f;            // m
    float mMass = 40.f;              // kg
    float mMOI = 2.45f;              // kg m^2: 0.5 x mass x radius^2
    float mDampingRate = 0.25f;      // N m s / rad
    float mMaxBrakeTorque = 1500.f;  // N m
    float mMaxHandBrakeTorque = 0.f; // N m
    float mMaxSteer = 0.f;           // rad
    float mToeAngle = 0.f;           // rad
    float mRecipRadius = 0.f;
    float mRecipMOI = 0.f;
};

// 112 bytes, handed over whole.
struct SuspensionData {
    float mSpringStrength = 35000.f;        // N/m
    float mSpringDamperRate = 4500.f;       // N s/m, compression
    float mHugeCompressionDamperRate = 0.f; // N s/m
    float mExtensionDamperRate = 4500.f;    // N s/m
    float mAntiRollStiffness = 0.f;         // N/m
    float mMaxCompression = 0.3f;           // m
    float mMaxDroop = 0.1f;                 // m
    float mSprungMass = 0.f;                // kg
    float mCamberAtRest = 0.f;              // rad
    float mCamberAtMaxCompression = 0.f;    // rad
    float mCamberAtMaxDroop = 0.f;          // rad
    float mRecipMaxCompression = 1.f;
    float mRecipMaxDroop = 1.f;
    float mHugeCompressionSpeed = 1.5f;     // m/s
    float mBumpStopStrength = 0.f;          // N/m
    float mReserved[13] = {};
};
static_assert(sizeof(SuspensionData) == 112, "the suspension block is 112 bytes");

struct TireData {
    float mLatStiffX = 2.f;
    float mLatStiffY = 17.90493f;
    float mLongitudinalStiffnessPerUnitGravity = 1000.f;
    float mCamberStiffnessPerUnitGravity = 5.729578f;
    // The grip curve: friction multiplier (y) against longitudinal slip (x), three points.
    float mFrictionVsSlipGraph[3][2] = {{0.f, 1.f}, {0.1f, 1.f}, {1.f, 1.f}};
    uint32_t mType = 0;
    float mRecipLongitudinalStiffnessPerUnitGravity = 0.001f;
    float mFrictionVsSlipGraphRecipx1Minusx0 = 10.f;
    float mFrictionVsSlipGraphRecipx2Minusx1 = 1.1111111f;
};

struct WheelQueryResult {
    Brenmor::Math::Vector3 suspLineStart;
    Brenmor::Math::Vector3 suspLineDir;
    float suspLineLength = 0.f;
    bool isInAir = true;
    Brenmor::Physics::PhysicActor* tireContactActor = nullptr;
    uint32_t tireContactShape = 0;
    const Brenmor::Physics::PhysicalMaterial* tireSurfaceMaterial = nullptr;
    int32_t tireSurfaceType = -1;
    Brenmor::Math::Vector3 tireContactPoint;
    Brenmor::Math::Vector3 tireContactNormal;
    float tireFriction = 0.f;
    float suspJounce = 0.f;
    float suspJounceSpeed = 0.f;
    float suspSpringForce = 0.f;
    Brenmor::Math::Vector3 tireLongitudinalDir;
    Brenmor::Math::Vector3 tireLateralDir;
    float longitudinalSlip = 0.f;
    float lateralSlip = 0.f;
    float steerAngle = 0.f;
    Brenmor::Math::Matrix34 localPose;
};

} // namespace Va2WheelRecords
