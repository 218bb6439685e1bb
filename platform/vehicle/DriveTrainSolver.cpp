#include "platform/vehicle/DriveTrainSolver.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Brenmor::Vehicle {

namespace {

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
// std::fmax and std::fmin of two magnitudes (never -0): a NaN gives way to the other value as
// in the library, without its call.
inline float MaxOfMagnitudes(float a, float b) { return std::isnan(b) || a > b ? a : b; }
inline float MinOfMagnitudes(float a, float b) { return std::isnan(b) || a < b ? a : b; }

} // namespace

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
    // Everything the system matrix is made of besides a pass's key goes through keep():
    // when it all stays the same bit for bit (the usual case from one update to the next),
    // the cached elimination stays good.
    bool bSame = true;
    auto keep = [&bSame](float& member, float value) {
        bSame = bSame && Bits(member) == Bits(value);
        member = value;
    };
    m_fRatio = ratio;
    keep(m_fClutch, (bClutchIn && ratio != 0.f) ? drive.getClutchData().mStrength : 0.f);
    keep(m_clutchJ[0], 1.f);
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        keep(m_clutchJ[i + 1], -ratio * m_split[i]);
        keep(m_wheelMOI[i], wheels.getWheelData(i).mMOI);
        keep(m_wheelDamping[i], wheels.getWheelData(i).mDampingRate);
    }
    keep(m_fEngineMOI, drive.getEngineData().mMOI);

    // Limited-slip couplings: wheel pairs (and front against rear) whose speed ratio may
    // not exceed the bias.
    const int nbCouplingsBefore = m_iNbCouplings;
    m_iNbCouplings = 0;
    auto addCoupling = [&](const float (&j)[N], float bias) {
        bSame = bSame && m_iNbCouplings < nbCouplingsBefore;
        Coupling& c = m_couplings[m_iNbCouplings++];
        c.nbFast = c.nbSlow = 0;
        for (int k = 0; k < N; ++k) {
            keep(c.j[k], j[k]);
            if (j[k] > 0.f)
                c.fast[c.nbFast++] = k;
            else if (j[k] < 0.f)
                c.slow[c.nbSlow++] = k;
        }
        c.bias = bias;
    };
    const bool bFront = diff.mType == eDIFF_TYPE_LS_4WD || diff.mType == eDIFF_TYPE_LS_FRONTWD;
    const bool bRear = diff.mType == eDIFF_TYPE_LS_4WD || diff.mType == eDIFF_TYPE_LS_REARWD;
    if (bFront)
        addCoupling({0.f, 1.f, -1.f, 0.f, 0.f}, diff.mFrontBias);
    if (bRear)
        addCoupling({0.f, 0.f, 0.f, 1.f, -1.f}, diff.mRearBias);
    if (diff.mType == eDIFF_TYPE_LS_4WD)
        addCoupling({0.f, 0.5f, 0.5f, -0.5f, -0.5f}, diff.mCentreBias);

    if (!bSame || m_iNbCouplings != nbCouplingsBefore)
        m_bCacheValid = false;
}

bool DriveTrainSolver::Eliminate(float a[N][N], float multipliers[N][N])
{
    // The matrix is symmetric positive definite (inertia + damping on the diagonal plus
    // rank-one couplings), so elimination without pivoting is safe.
    bool bDense = true;
    for (int k = 0; k < N; ++k) {
        const float inv = 1.f / a[k][k];
        for (int r = k + 1; r < N; ++r) {
            const float m = a[r][k] * inv;
            multipliers[r][k] = m;
            // a NaN multiplier is taken by the tested steps as well: only a zero is skipped
            bDense = bDense && m != 0.f;
            if (m == 0.f)
                continue;
            for (int c = k; c < N; ++c)
                a[r][c] -= m * a[k][c];
        }
    }
    return bDense;
}

void DriveTrainSolver::Substitute(const float a[N][N], const float multipliers[N][N], bool bDense, const float b[N],
                                  float x[N])
{
    // Unrolled over the five shafts so the right-hand side stays in registers.
    float y[N], xs[N];
#pragma GCC unroll 5
    for (int k = 0; k < N; ++k)
        y[k] = b[k];
    if (bDense) {
#pragma GCC unroll 5
        for (int k = 0; k < N; ++k) {
#pragma GCC unroll 5
            for (int r = k + 1; r < N; ++r)
                y[r] -= multipliers[r][k] * y[k];
        }
    } else {
#pragma GCC unroll 5
        for (int k = 0; k < N; ++k) {
#pragma GCC unroll 5
            for (int r = k + 1; r < N; ++r) {
                // a zero step is skipped: it would turn a -0 into +0, or an infinity into NaN
                const float m = multipliers[r][k];
                if (m != 0.f)
                    y[r] -= m * y[k];
            }
        }
    }
#pragma GCC unroll 5
    for (int k = N - 1; k >= 0; --k) {
        float s = y[k];
#pragma GCC unroll 5
        for (int c = k + 1; c < N; ++c)
            s -= a[k][c] * xs[c];
        xs[k] = s / a[k][k];
    }
#pragma GCC unroll 5
    for (int k = 0; k < N; ++k)
        x[k] = xs[k];
}

void DriveTrainSolver::BuildMatrix(float h, float engineDamping, uint32_t lsdLocks, float lsdCoupling,
                                    float a[N][N]) const
{
    const float recipH = 1.f / h;
    for (int r = 0; r < N; ++r)
        for (int k = 0; k < N; ++k)
            a[r][k] = 0.f;
    a[0][0] = m_fEngineMOI * recipH + engineDamping;
    for (uint32_t i = 0; i < kWheelCount; ++i)
        a[i + 1][i + 1] = m_wheelMOI[i] * recipH + m_wheelDamping[i];
    for (int c = 0; c < m_iNbCouplings; ++c) {
        if (!(lsdLocks >> c & 1u))
            continue;
        const Coupling& cp = m_couplings[c];
        for (int r = 0; r < N; ++r)
            for (int k = 0; k < N; ++k)
                a[r][k] += lsdCoupling * cp.j[r] * cp.j[k];
    }
}

void DriveTrainSolver::Solve(float h, float& engineSpeed, float wheelSpeeds[kWheelCount], float engineTorque,
                             float engineDamping, const float tyreTorque[kWheelCount],
                             const float brakeTorque[kWheelCount], float lsdCoupling, float clutchCapacity)
{
    const float recipH = 1.f / h;
    // A clutch that can pass no torque is open, however its pedal stands.
    const float clutch = clutchCapacity > 0.f ? m_fClutch : 0.f;
    float b[N];
    b[0] = m_fEngineMOI * recipH * engineSpeed + engineTorque;
    for (uint32_t i = 0; i < kWheelCount; ++i)
        b[i + 1] = m_wheelMOI[i] * recipH * wheelSpeeds[i] + tyreTorque[i];
    const float speeds[N] = {engineSpeed, wheelSpeeds[0], wheelSpeeds[1], wheelSpeeds[2], wheelSpeeds[3]};
    uint32_t lsdLocks = 0;
    for (int c = 0; c < m_iNbCouplings; ++c) {
        const Coupling& cp = m_couplings[c];
        // the two sides' speeds: positive and negative parts of the coupling
        float fast = 0.f, slow = 0.f;
        for (int n = 0; n < cp.nbFast; ++n)
            fast += cp.j[cp.fast[n]] * speeds[cp.fast[n]];
        for (int n = 0; n < cp.nbSlow; ++n)
            slow -= cp.j[cp.slow[n]] * speeds[cp.slow[n]];
        const float hi = MaxOfMagnitudes(std::fabs(fast), std::fabs(slow));
        const float lo = MinOfMagnitudes(std::fabs(fast), std::fabs(slow));
        if (hi > cp.bias * lo + 1.f) // locking; the margin keeps it open near standstill
            lsdLocks |= 1u << c;
    }
    // The matrix itself is made only when the cached elimination does not fit, or for a
    // held brake's torque.
    float a[N][N];
    bool bMatrixBuilt = false;
    auto matrix = [&]() -> const float(*)[N] {
        if (!bMatrixBuilt) {
            BuildMatrix(h, engineDamping, lsdLocks, lsdCoupling, a);
            bMatrixBuilt = true;
        }
        return a;
    };
    // Nothing couples the shafts: each one on its own (clutch open, no differential locking).
    // Without a locking differential the matrix is diagonal.
    bool bAnyCoupling = clutch > 0.f;
    if (!bAnyCoupling && lsdLocks != 0) {
        matrix();
        for (int r = 1; r < N && !bAnyCoupling; ++r)
            for (int k = 1; k < N && !bAnyCoupling; ++k)
                bAnyCoupling = r != k && a[r][k] != 0.f;
    }
    if (!bAnyCoupling) {
        matrix();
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
    // still (the wheel's speed is then fixed at 0) or slide at its full torque. Each braked
    // wheel is decided once, in the first pass that may decide it; a held wheel is checked
    // again at every later pass. Wheels are kept as bit masks: a wheel's decision in a pass
    // reads nothing another wheel's decision in that pass changes.
    bool bClutchSlips = false;
    uint32_t locked = 0;  // wheels held still by their brakes
    uint32_t sliding = 0; // wheels whose brakes slide: brakeApplied is non-zero
    uint32_t braked = 0;  // wheels with a brake torque > 0
    for (uint32_t i = 0; i < kWheelCount; ++i)
        braked |= (brakeTorque[i] > 0.f ? 1u : 0u) << i;
    float brakeApplied[kWheelCount] = {}; // explicit brake torque on sliding wheels
    float x[N] = {};
    // The eliminated matrix is kept with what it was made from: a pass that only moves a
    // sliding brake's torque, or a later sub-step with the same couplings, changes the
    // right-hand side alone.
    MatrixKey key;
    key.h = Bits(h);
    key.engineDamping = Bits(engineDamping);
    key.lsdLocks = lsdLocks;
    key.lsdCoupling = lsdLocks != 0 ? Bits(lsdCoupling) : 0u;
    for (int pass = 0; pass < 4; ++pass) {
        const bool bCoupled = clutch > 0.f && !bClutchSlips;
        key.clutch = bCoupled ? Bits(clutch) : 0u; // a coupled clutch is > 0: never 0 bits
        key.wheelLocks = locked;
        if (!m_bCacheValid || !(key == m_cacheKey)) {
            const float(*am)[N] = matrix();
            for (int r = 0; r < N; ++r)
                for (int k = 0; k < N; ++k)
                    m_cacheA[r][k] = am[r][k] + (bCoupled ? clutch * m_clutchJ[r] * m_clutchJ[k] : 0.f);
            for (uint32_t i = 0; i < kWheelCount; ++i) {
                if (!(locked >> i & 1u))
                    continue;
                // x_i = 0: drop its column and make its row trivial
                for (int r = 0; r < N; ++r)
                    m_cacheA[r][i + 1] = 0.f;
                for (int k = 0; k < N; ++k)
                    m_cacheA[i + 1][k] = 0.f;
                m_cacheA[i + 1][i + 1] = 1.f;
            }
            m_bCacheDense = Eliminate(m_cacheA, m_cacheMultipliers);
            m_cacheKey = key;
            m_bCacheValid = true;
        }
        float bc[N];
        for (int r = 0; r < N; ++r)
            bc[r] = b[r];
        if (bClutchSlips)
            for (int k = 0; k < N; ++k)
                bc[k] -= m_clutchJ[k] * m_fClutchTorque;
        // every wheel's brake torque is added, a zero too: it turns a -0 into +0
        for (uint32_t i = 0; i < kWheelCount; ++i)
            bc[i + 1] += brakeApplied[i];
        for (uint32_t uLeft = locked, i = 0; uLeft != 0; uLeft >>= 1, ++i)
            if (uLeft & 1u)
                bc[i + 1] = 0.f;
        Substitute(m_cacheA, m_cacheMultipliers, m_bCacheDense, bc, x);

        bool bChanged = false;
        if (bCoupled) {
            float slip = 0.f;
            for (int k = 0; k < N; ++k)
                slip += m_clutchJ[k] * x[k];
            m_fClutchTorque = clutch * slip;
            if (std::fabs(m_fClutchTorque) > clutchCapacity) {
                m_fClutchTorque = std::copysign(clutchCapacity, m_fClutchTorque);
                bClutchSlips = true;
                // brakes decide on speeds solved with the clutch as it acts: speeds from a
                // pass whose clutch went over its capacity can point a sliding brake the
                // wrong way
                continue;
            }
        }
        // held wheels: torque the brake must hold, what the wheel's own equation leaves over
        const uint32_t held = locked;
        for (uint32_t uLeft = held, i = 0; uLeft != 0; uLeft >>= 1, ++i) {
            if (!(uLeft & 1u))
                continue;
            const float tb = brakeTorque[i];
            const float(*am)[N] = matrix();
            float torque = -b[i + 1];
            for (int k = 0; k < N; ++k)
                torque += (am[i + 1][k] + (bCoupled ? clutch * m_clutchJ[i + 1] * m_clutchJ[k] : 0.f)) * x[k];
            if (bClutchSlips)
                torque += m_clutchJ[i + 1] * m_fClutchTorque;
            if (std::fabs(torque) > tb) {
                locked &= ~(1u << i); // the brake cannot hold it: it slides at full torque
                sliding |= 1u << i;
                brakeApplied[i] = std::copysign(tb, torque);
                bChanged = true;
            }
        }
        // braked wheels not yet decided: held still when the brake stops them within the step
        const uint32_t undecided = braked & ~held & ~sliding;
        for (uint32_t uLeft = undecided, i = 0; uLeft != 0; uLeft >>= 1, ++i) {
            if (!(uLeft & 1u))
                continue;
            const float tb = brakeTorque[i];
            const float stop = tb * h / m_wheelMOI[i];
            if (std::fabs(x[i + 1]) <= stop) {
                locked |= 1u << i;
            } else {
                brakeApplied[i] = -std::copysign(tb, x[i + 1]);
                sliding |= 1u << i;
            }
            bChanged = true;
        }
        if (!bChanged)
            break;
    }
    // A clutch that held through every pass had its torque set from the last pass's speeds.
    if (!(clutch > 0.f))
        m_fClutchTorque = 0.f;
    engineSpeed = x[0] > 0.f ? x[0] : 0.f; // the engine does not run backwards
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        float w = locked >> i & 1u ? 0.f : x[i + 1];
        // a sliding brake never drives its wheel through zero
        if ((sliding >> i & 1u) && w * brakeApplied[i] > 0.f)
            w = 0.f;
        wheelSpeeds[i] = w;
    }
}

} // namespace Brenmor::Vehicle
