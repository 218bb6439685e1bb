#include "platform/vehicle/DriveTrainSolver.h"

#include <algorithm>
#include <cmath>

namespace Brenmor::Vehicle {

void DriveTrainSolver::Setup(const PxVehicleDriveSimData4W& drive, const PxVehicleWheelsSimData& wheels,
                             const PxVehicleDifferential4WData& diff, float ratio, bool bClutchIn)
{
    const float f = diff.mFrontRearSplit, fl = diff.mFrontLeftRightSplit, rl = diff.mRearLeftRightSplit;
    switch (diff.mType) {
    case eDIFF_TYPE_LS_FRONTWD:
    case eDIFF_TYPE_OPEN_FRONTWD:
        m_split[0] = fl;
        m_split[1] = 1.f - fl;
        m_split[2] = m_split[3] = 0.f;
        break;
    case eDIFF_TYPE_LS_REARWD:
    case eDIFF_TYPE_OPEN_REARWD:
        m_split[0] = m_split[1] = 0.f;
        m_split[2] = rl;
        m_split[3] = 1.f - rl;
        break;
    default:
        m_split[0] = f * fl;
        m_split[1] = f * (1.f - fl);
        m_split[2] = (1.f - f) * rl;
        m_split[3] = (1.f - f) * (1.f - rl);
        break;
    }
    m_fRatio = ratio;
    m_fClutch = (bClutchIn && ratio != 0.f) ? drive.getClutchData().mStrength : 0.f;
    m_clutchJ[0] = 1.f;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        m_clutchJ[i + 1] = -ratio * m_split[i];
        m_wheelMOI[i] = wheels.getWheelData(i).mMOI;
        m_wheelDamping[i] = wheels.getWheelData(i).mDampingRate;
    }
    m_fEngineMOI = drive.getEngineData().mMOI;

    // Limited-slip couplings: wheel pairs (and front against rear) whose speed ratio may
    // not exceed the bias.
    m_iNbCouplings = 0;
    auto addPair = [&](int a, int b, float bias) {
        Coupling& c = m_couplings[m_iNbCouplings++];
        for (float& x : c.j)
            x = 0.f;
        c.j[a + 1] = 1.f;
        c.j[b + 1] = -1.f;
        c.bias = bias;
    };
    const bool bFront = diff.mType == eDIFF_TYPE_LS_4WD || diff.mType == eDIFF_TYPE_LS_FRONTWD;
    const bool bRear = diff.mType == eDIFF_TYPE_LS_4WD || diff.mType == eDIFF_TYPE_LS_REARWD;
    if (bFront)
        addPair(0, 1, diff.mFrontBias);
    if (bRear)
        addPair(2, 3, diff.mRearBias);
    if (diff.mType == eDIFF_TYPE_LS_4WD) {
        Coupling& c = m_couplings[m_iNbCouplings++];
        c.j[0] = 0.f;
        c.j[1] = c.j[2] = 0.5f;
        c.j[3] = c.j[4] = -0.5f;
        c.bias = diff.mCentreBias;
    }
}

void DriveTrainSolver::Eliminate(float a[N][N], float multipliers[N][N])
{
    // The matrix is symmetric positive definite (inertia + damping on the diagonal plus
    // rank-one couplings), so elimination without pivoting is safe.
    for (int k = 0; k < N; ++k) {
        const float inv = 1.f / a[k][k];
        for (int r = k + 1; r < N; ++r) {
            const float m = a[r][k] * inv;
            multipliers[r][k] = m;
            if (m == 0.f)
                continue;
            for (int c = k; c < N; ++c)
                a[r][c] -= m * a[k][c];
        }
    }
}

void DriveTrainSolver::Substitute(const float a[N][N], const float multipliers[N][N], float b[N], float x[N])
{
    for (int k = 0; k < N; ++k) {
        for (int r = k + 1; r < N; ++r) {
            const float m = multipliers[r][k];
            if (m == 0.f)
                continue;
            b[r] -= m * b[k];
        }
    }
    for (int k = N - 1; k >= 0; --k) {
        float s = b[k];
        for (int c = k + 1; c < N; ++c)
            s -= a[k][c] * x[c];
        x[k] = s / a[k][k];
    }
}

void DriveTrainSolver::Solve(float h, float& engineSpeed, float wheelSpeeds[kWheelCount], float engineTorque,
                             float engineDamping, const float tyreTorque[kWheelCount],
                             const float brakeTorque[kWheelCount], float lsdCoupling, float clutchCapacity)
{
    const float recipH = 1.f / h;
    // A clutch that can pass no torque is open, however its pedal stands.
    const float clutch = clutchCapacity > 0.f ? m_fClutch : 0.f;
    float a[N][N] = {};
    float b[N];
    a[0][0] = m_fEngineMOI * recipH + engineDamping;
    b[0] = m_fEngineMOI * recipH * engineSpeed + engineTorque;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        a[i + 1][i + 1] = m_wheelMOI[i] * recipH + m_wheelDamping[i];
        b[i + 1] = m_wheelMOI[i] * recipH * wheelSpeeds[i] + tyreTorque[i];
    }
    const float speeds[N] = {engineSpeed, wheelSpeeds[0], wheelSpeeds[1], wheelSpeeds[2], wheelSpeeds[3]};
    for (int c = 0; c < m_iNbCouplings; ++c) {
        const Coupling& cp = m_couplings[c];
        // the two sides' speeds: positive and negative parts of the coupling
        float fast = 0.f, slow = 0.f;
        for (int k = 0; k < N; ++k) {
            if (cp.j[k] > 0.f)
                fast += cp.j[k] * speeds[k];
            else if (cp.j[k] < 0.f)
                slow -= cp.j[k] * speeds[k];
        }
        const float hi = std::fmax(std::fabs(fast), std::fabs(slow));
        const float lo = std::fmin(std::fabs(fast), std::fabs(slow));
        if (hi > cp.bias * lo + 1.f) // locking; the margin keeps it open near standstill
            for (int r = 0; r < N; ++r)
                for (int k = 0; k < N; ++k)
                    a[r][k] += lsdCoupling * cp.j[r] * cp.j[k];
    }
    // Nothing couples the shafts: each one on its own (clutch open, no differential locking).
    bool bAnyCoupling = clutch > 0.f;
    for (int r = 1; r < N && !bAnyCoupling; ++r)
        for (int k = 1; k < N && !bAnyCoupling; ++k)
            bAnyCoupling = r != k && a[r][k] != 0.f;
    if (!bAnyCoupling) {
        m_fClutchTorque = 0.f;
        engineSpeed = std::fmax(b[0] / a[0][0], 0.f);
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            const float free = b[i + 1] / a[i + 1][i + 1];
            const float stop = brakeTorque[i] * h / m_wheelMOI[i];
            wheelSpeeds[i] = std::fabs(free) <= stop ? 0.f : free - std::copysign(stop, free);
        }
        return;
    }
    // Up to four passes: the clutch may slip at its capacity, a brake may hold its wheel
    // still (the wheel's speed is then fixed at 0) or slide at its full torque.
    bool bClutchSlips = false;
    bool locked[kWheelCount] = {};
    float brakeApplied[kWheelCount] = {}; // explicit brake torque on sliding wheels
    float x[N] = {};
    // The matrix of the last pass, eliminated, and what it was built from: a pass that only
    // moves a sliding brake's torque changes the right-hand side alone.
    float ac[N][N], multipliers[N][N];
    bool bEliminated = false, bEliminatedCoupled = false;
    bool eliminatedLocks[kWheelCount] = {};
    for (int pass = 0; pass < 4; ++pass) {
        float bc[N];
        const bool bCoupled = clutch > 0.f && !bClutchSlips;
        const bool bSameMatrix = bEliminated && bEliminatedCoupled == bCoupled &&
                                 std::equal(locked, locked + kWheelCount, eliminatedLocks);
        for (int r = 0; r < N; ++r) {
            bc[r] = b[r];
            if (!bSameMatrix)
                for (int k = 0; k < N; ++k)
                    ac[r][k] = a[r][k] + (bCoupled ? clutch * m_clutchJ[r] * m_clutchJ[k] : 0.f);
        }
        if (bClutchSlips)
            for (int k = 0; k < N; ++k)
                bc[k] -= m_clutchJ[k] * m_fClutchTorque;
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            bc[i + 1] += brakeApplied[i];
            if (locked[i]) {
                // x_i = 0: drop its column and make its row trivial
                if (!bSameMatrix) {
                    for (int r = 0; r < N; ++r)
                        ac[r][i + 1] = 0.f;
                    for (int k = 0; k < N; ++k)
                        ac[i + 1][k] = 0.f;
                    ac[i + 1][i + 1] = 1.f;
                }
                bc[i + 1] = 0.f;
            }
        }
        if (!bSameMatrix) {
            Eliminate(ac, multipliers);
            bEliminated = true;
            bEliminatedCoupled = bCoupled;
            std::copy(locked, locked + kWheelCount, eliminatedLocks);
        }
        Substitute(ac, multipliers, bc, x);

        bool bChanged = false;
        if (bCoupled) {
            float slip = 0.f;
            for (int k = 0; k < N; ++k)
                slip += m_clutchJ[k] * x[k];
            m_fClutchTorque = clutch * slip;
            if (std::fabs(m_fClutchTorque) > clutchCapacity) {
                m_fClutchTorque = std::copysign(clutchCapacity, m_fClutchTorque);
                bClutchSlips = true;
                bChanged = true;
            }
        }
        // brakes decide on speeds solved with the clutch as it acts: speeds from a pass whose
        // clutch went over its capacity can point a sliding brake the wrong way
        const bool bClutchJustSlipped = bChanged;
        for (uint32_t i = 0; i < kWheelCount && !bClutchJustSlipped; ++i) {
            const float tb = brakeTorque[i];
            if (!(tb > 0.f))
                continue;
            if (locked[i]) {
                // torque the brake must hold: what the wheel's own equation leaves over
                float held = -b[i + 1];
                for (int k = 0; k < N; ++k)
                    held += (a[i + 1][k] + (bCoupled ? clutch * m_clutchJ[i + 1] * m_clutchJ[k] : 0.f)) * x[k];
                if (bClutchSlips)
                    held += m_clutchJ[i + 1] * m_fClutchTorque;
                if (std::fabs(held) > tb) {
                    locked[i] = false; // the brake cannot hold it: it slides at full torque
                    brakeApplied[i] = std::copysign(tb, held);
                    bChanged = true;
                }
            } else if (brakeApplied[i] == 0.f) {
                const float stop = tb * h / m_wheelMOI[i];
                if (std::fabs(x[i + 1]) <= stop) {
                    locked[i] = true;
                } else {
                    brakeApplied[i] = -std::copysign(tb, x[i + 1]);
                }
                bChanged = true;
            }
        }
        if (!bChanged)
            break;
    }
    if (clutch > 0.f && !bClutchSlips) {
        float slip = 0.f;
        for (int k = 0; k < N; ++k)
            slip += m_clutchJ[k] * x[k];
        m_fClutchTorque = clutch * slip;
    } else if (!(clutch > 0.f)) {
        m_fClutchTorque = 0.f;
    }
    engineSpeed = x[0] > 0.f ? x[0] : 0.f; // the engine does not run backwards
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        float w = locked[i] ? 0.f : x[i + 1];
        // a sliding brake never drives its wheel through zero
        if (brakeApplied[i] != 0.f && w * brakeApplied[i] > 0.f)
            w = 0.f;
        wheelSpeeds[i] = w;
    }
}

} // namespace Brenmor::Vehicle
