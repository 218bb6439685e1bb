#pragma once
// One sub-step of the drive train: engine, clutch, gearbox and differentials coupled to
// the four wheels' spin. Couplings are solved implicitly (backward Euler) so a stiff
// clutch or a locking differential stays stable at any sub-step; brakes then act as
// friction that can stop a wheel dead.
#include <cstdint>

#include "platform/vehicle/VehicleSimData.h"

namespace Brenmor::Vehicle {

class DriveTrainSolver {
public:
    // ratio: total ratio engine/drive shaft (gear x final), 0 when the gearbox is open.
    void Setup(const PxVehicleDriveSimData4W& drive, const PxVehicleWheelsSimData& wheels,
               const PxVehicleDifferential4WData& diff, float ratio, bool bClutchIn);
    // Advances engine and wheel speeds (rad/s) by h seconds under the given torques (N m):
    // engine torque, engine damping rate (N m s / rad), tyre torques on the wheels,
    // brake torques (>= 0), the limited-slip coupling and the clutch's torque capacity
    // (none: the clutch is open).
    void Solve(float h, float& engineSpeed, float wheelSpeeds[kWheelCount], float engineTorque, float engineDamping,
               const float tyreTorque[kWheelCount], const float brakeTorque[kWheelCount], float lsdCoupling,
               float clutchCapacity);
    float GetClutchTorque() const { return m_fClutchTorque; }
    // Share of the drive torque each wheel gets from an open differential.
    float GetSplit(uint32_t i) const { return m_split[i]; }

    static constexpr int kNbShafts = kWheelCount + 1; // the engine, then the four wheels
    // Solves a x = b in two halves: the elimination of a (in place, keeping its
    // multipliers), then b taken through the same steps and the back substitution. A pass
    // that changes only b reuses the first half. Eliminate tells whether every multiplier
    // under the diagonal came out non-zero (a coupled clutch ties each shaft to all the
    // others): the second half then runs every step without testing its multiplier.
    static bool Eliminate(float a[kNbShafts][kNbShafts], float multipliers[kNbShafts][kNbShafts]);
    static void Substitute(const float a[kNbShafts][kNbShafts], const float multipliers[kNbShafts][kNbShafts],
                           bool bDense, const float b[kNbShafts], float x[kNbShafts]);

private:
    static constexpr int N = kNbShafts;
    struct Coupling {
        float j[N];
        float bias;
        // the shafts on each side of the coupling (j > 0, j < 0), in shaft order
        int fast[N], slow[N];
        int nbFast, nbSlow;
    };
    // What the system matrix of a pass is made of, beside the set-up: two passes (or two
    // sub-steps) with equal keys have the same matrix bit for bit, so the second reuses the
    // first's elimination. Floats are kept as their bits: -0 and NaN compare exactly.
    struct MatrixKey {
        uint32_t h = 0, engineDamping = 0, lsdCoupling = 0, clutch = 0;
        uint32_t lsdLocks = 0, wheelLocks = 0; // bit masks
        bool operator==(const MatrixKey&) const = default;
    };
    // The matrix before the clutch and the brakes: inertia and damping over h, and the
    // limited-slip couplings that lock.
    void BuildMatrix(float h, float engineDamping, uint32_t lsdLocks, float lsdCoupling, float a[N][N]) const;

    float m_split[kWheelCount] = {};
    float m_clutchJ[N] = {};
    float m_fRatio = 0.f;
    float m_fClutch = 0.f;        // N m s / rad, 0 when open
    float m_fEngineMOI = 1.f;
    float m_wheelMOI[kWheelCount] = {};
    float m_wheelDamping[kWheelCount] = {};
    Coupling m_couplings[3] = {};
    int m_iNbCouplings = 0;
    float m_fClutchTorque = 0.f;

    // The last eliminated matrix and its key; forgotten by Setup.
    bool m_bCacheValid = false;
    MatrixKey m_cacheKey;
    float m_cacheA[N][N] = {};
    float m_cacheMultipliers[N][N] = {};
    bool m_bCacheDense = false; // every multiplier of the cached elimination is non-zero
};

} // namespace Brenmor::Vehicle
