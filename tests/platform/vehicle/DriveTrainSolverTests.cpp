// Partial braking in the drive train: a brake weaker than what stops the wheel within the
// step slows it by T h / I and no more; a stronger one holds it at zero. Expectations come
// from each shaft's equation of motion, I dw/dt = sum of torques, written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/vehicle/DriveTrainSolver.h"

using namespace Brenmor::Vehicle;

namespace {

constexpr float kH = 0.01f;         // s, one sub-step
constexpr float kWheelMOI = 1.f;    // kg m^2
constexpr float kEngineMOI = 1.f;   // kg m^2
constexpr float kClutchK = 10.f;    // N m s / rad
constexpr float kRatio = 4.f;       // engine turns per wheel turn

struct BrakeCase {
    const char* name;
    bool bClutchIn;
    float fRatio;          // gear x final, negative in reverse
    float fEngineSpeed;    // rad/s before the step
    float fClutchCapacity; // N m
    float fWheelSpeed;     // rad/s before the step, all four wheels
    float fBrake;          // N m on each wheel
    float fTyre;           // N m from the road on each wheel
    float fExpectedWheel;  // rad/s after the step
    float fExpectedEngine; // rad/s after the step, < 0: not checked (clutch out)
};

// Clutch out: each wheel alone, I (w1 - w0) / h = -sign(w0) T; it stops at 1000 N m.
// Clutch slipping at 50 N m (engine at 300 rad/s, far above 4 x the wheels): the clutch
// passes +50 N m into the drive shaft, 4 x 0.25 x 50 = +50 N m on each wheel, so
//   w1 = w0 + (50 - sign(w0) T) h / I, engine 300 - 50 h / Ie = 299.5.
// Clutch holding (engine in step with the wheels, capacity never reached): engine E and
// wheels W coupled by the clutch torque C = K (E - r W), backward Euler,
//   Ie (E1 - E0) / h = -C1,   Iw (W1 - W0) / h = r/4 C1 - T.
// With r = 4, E0 = 40, W0 = 10, T = 500: 110 E1 - 40 W1 = 4000, -10 E1 + 140 W1 = 500,
// so W1 = 95/15 and E1 = 580/15. In reverse (r = -4, W0 = -10) the wheel mirrors.
// A brake that would stop the wheel alone but not the engine behind it: r = 4, E0 = 4,
// W0 = 1, T = 120 (the wheel alone stops under 100): 110 E1 - 40 W1 = 400,
// -10 E1 + 140 W1 = -20, so W1 = 0.12 and E1 = 3.68; the brake slides all the step.
// Road torque with the clutch out: I (w1 - w0) / h = T_road - T_brake while the wheel
// slides; a brake at least as strong as what the road asks holds a wheel at rest.
const BrakeCase kBrakeCases[] = {
    {"ClutchOutForwardPartial", false, kRatio, 0.f, 0.f, 10.f, 500.f, 0.f, 5.f, -1.f},
    {"ClutchOutBackwardPartial", false, kRatio, 0.f, 0.f, -10.f, 500.f, 0.f, -5.f, -1.f},
    {"ClutchOutForwardNearlyStopping", false, kRatio, 0.f, 0.f, 10.f, 990.f, 0.f, 0.1f, -1.f},
    {"ClutchOutForwardLocks", false, kRatio, 0.f, 0.f, 10.f, 1500.f, 0.f, 0.f, -1.f},
    {"ClutchOutBackwardLocks", false, kRatio, 0.f, 0.f, -10.f, 1500.f, 0.f, 0.f, -1.f},
    {"ClutchSlipsForwardPartial", true, kRatio, 300.f, 50.f, 10.f, 500.f, 0.f, 5.5f, 299.5f},
    {"ClutchSlipsBackwardPartial", true, kRatio, 300.f, 50.f, -10.f, 500.f, 0.f, -4.5f, 299.5f},
    {"ClutchSlipsForwardLocks", true, kRatio, 300.f, 50.f, 10.f, 6000.f, 0.f, 0.f, 299.5f},
    {"ClutchSlipsBackwardLocks", true, kRatio, 300.f, 50.f, -10.f, 6000.f, 0.f, 0.f, 299.5f},
    {"ClutchHoldsForwardPartial", true, kRatio, 40.f, 1e6f, 10.f, 500.f, 0.f, 95.f / 15.f, 580.f / 15.f},
    {"ClutchOutRoadTurnsAHeldWheel", false, kRatio, 0.f, 0.f, 0.f, 200.f, 300.f, 1.f, -1.f},
    {"ClutchOutRoadTurnsAHeldWheelBackward", false, kRatio, 0.f, 0.f, 0.f, 200.f, -300.f, -1.f, -1.f},
    {"ClutchOutBrakeHoldsAgainstTheRoad", false, kRatio, 0.f, 0.f, 0.f, 400.f, 300.f, 0.f, -1.f},
    {"ClutchOutRoadAndBrakeSlowTogether", false, kRatio, 0.f, 0.f, 10.f, 500.f, -300.f, 2.f, -1.f},
    {"ClutchSlipsRoadTurnsAHeldWheel", true, kRatio, 300.f, 50.f, 0.f, 200.f, 300.f, 1.5f, 299.5f},
    {"ClutchHoldsEngineKeepsTheWheelTurning", true, kRatio, 4.f, 1e6f, 1.f, 120.f, 0.f, 0.12f, 3.68f},
    {"ClutchHoldsEngineKeepsTheWheelTurningBackward", true, -kRatio, 4.f, 1e6f, -1.f, 120.f, 0.f, -0.12f, 3.68f},
    {"ClutchHoldsBackwardPartial", true, -kRatio, 40.f, 1e6f, -10.f, 500.f, 0.f, -95.f / 15.f, 580.f / 15.f},
};

void PrintTo(const BrakeCase& c, std::ostream* os) { *os << c.name; }

class DriveTrainBrakeTest : public ::testing::TestWithParam<BrakeCase> {};

} // namespace

TEST_P(DriveTrainBrakeTest, BrakeSlowsOrHoldsTheWheel)
{
    const BrakeCase& c = GetParam();
    PxVehicleDriveSimData4W drive;
    PxVehicleEngineData engine;
    engine.mMOI = kEngineMOI;
    drive.setEngineData(engine);
    PxVehicleClutchData clutch;
    clutch.mStrength = kClutchK;
    drive.setClutchData(clutch);
    PxVehicleWheelsSimData wheels;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        PxVehicleWheelData w;
        w.mMOI = kWheelMOI;
        w.mDampingRate = 0.f;
        wheels.setWheelData(i, w);
    }
    PxVehicleDifferential4WData diff; // even split to all four wheels
    diff.mType = eDIFF_TYPE_OPEN_4WD;

    DriveTrainSolver solver;
    solver.Setup(drive, wheels, diff, c.fRatio, c.bClutchIn);
    float engineSpeed = c.fEngineSpeed;
    float speeds[kWheelCount] = {c.fWheelSpeed, c.fWheelSpeed, c.fWheelSpeed, c.fWheelSpeed};
    const float tyre[kWheelCount] = {c.fTyre, c.fTyre, c.fTyre, c.fTyre};
    const float brake[kWheelCount] = {c.fBrake, c.fBrake, c.fBrake, c.fBrake};
    solver.Solve(kH, engineSpeed, speeds, 0.f, 0.f, tyre, brake, 0.f, c.fClutchCapacity);

    for (uint32_t i = 0; i < kWheelCount; ++i)
        EXPECT_NEAR(speeds[i], c.fExpectedWheel, 1e-3f) << "wheel " << i;
    if (c.fExpectedEngine >= 0.f) {
        EXPECT_NEAR(engineSpeed, c.fExpectedEngine, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DriveTrainBrakeTest, ::testing::ValuesIn(kBrakeCases),
                         [](const ::testing::TestParamInfo<BrakeCase>& info) { return std::string(info.param.name); });

TEST(DriveTrainBrakeTest, EachWheelFeelsOnlyItsOwnBrake)
{
    // Clutch out, one wheel per role: unbraked keeps its speed, partial brakes slow by T h / I
    // in either direction, an overwhelming brake holds its wheel.
    PxVehicleDriveSimData4W drive;
    PxVehicleWheelsSimData wheels;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        PxVehicleWheelData w;
        w.mMOI = kWheelMOI;
        w.mDampingRate = 0.f;
        wheels.setWheelData(i, w);
    }
    PxVehicleDifferential4WData diff;
    diff.mType = eDIFF_TYPE_OPEN_4WD;
    DriveTrainSolver solver;
    solver.Setup(drive, wheels, diff, kRatio, false);
    float engineSpeed = 0.f;
    float speeds[kWheelCount] = {20.f, 20.f, -20.f, 20.f};
    const float tyre[kWheelCount] = {};
    const float brake[kWheelCount] = {0.f, 300.f, 700.f, 5000.f};
    solver.Solve(kH, engineSpeed, speeds, 0.f, 0.f, tyre, brake, 0.f, 0.f);
    EXPECT_NEAR(speeds[0], 20.f, 1e-4f);
    EXPECT_NEAR(speeds[1], 17.f, 1e-4f);
    EXPECT_NEAR(speeds[2], -13.f, 1e-4f);
    EXPECT_EQ(speeds[3], 0.f);
}

namespace {

// One sub-step of a drive train whose set-up and state change from step to step.
struct ReuseStep {
    const char* what;
    float fRatio;
    bool bClutchIn;
    uint32_t uDiffType;
    float fWheelMOI;       // kg m^2
    float fH;              // s
    float fEngineDamping;  // N m s / rad
    float fEngineSpeed;    // rad/s
    float fWheelSpeeds[kWheelCount];
    float fTyre;           // N m on each wheel
    float fBrake;          // N m on each wheel
    float fClutchCapacity; // N m
};

const ReuseStep kReuseSteps[] = {
    {"first gear", 12.f, true, eDIFF_TYPE_LS_4WD, 2.f, 0.001f, 0.5f, 200.f, {15.f, 15.f, 15.f, 15.f}, 40.f, 5.f, 1e4f},
    {"the same again", 12.f, true, eDIFF_TYPE_LS_4WD, 2.f, 0.001f, 0.5f, 201.f, {15.1f, 15.f, 15.2f, 15.f}, 40.f, 5.f, 1e4f},
    {"second gear", 8.f, true, eDIFF_TYPE_LS_4WD, 2.f, 0.001f, 0.5f, 201.f, {15.1f, 15.f, 15.2f, 15.f}, 40.f, 5.f, 1e4f},
    {"heavier wheels", 8.f, true, eDIFF_TYPE_LS_4WD, 3.f, 0.001f, 0.5f, 201.f, {15.1f, 15.f, 15.2f, 15.f}, 40.f, 5.f, 1e4f},
    {"more engine drag", 8.f, true, eDIFF_TYPE_LS_4WD, 3.f, 0.001f, 2.f, 201.f, {15.1f, 15.f, 15.2f, 15.f}, 40.f, 5.f, 1e4f},
    {"shorter step", 8.f, true, eDIFF_TYPE_LS_4WD, 3.f, 0.0005f, 2.f, 201.f, {15.1f, 15.f, 15.2f, 15.f}, 40.f, 5.f, 1e4f},
    {"a wheel spins: the differential locks", 8.f, true, eDIFF_TYPE_LS_4WD, 3.f, 0.0005f, 2.f, 201.f, {15.f, 40.f, 15.f, 15.f}, 40.f, 5.f, 1e4f},
    {"open differential", 8.f, true, eDIFF_TYPE_OPEN_4WD, 3.f, 0.0005f, 2.f, 201.f, {15.f, 40.f, 15.f, 15.f}, 40.f, 5.f, 1e4f},
    {"the clutch slips", 8.f, true, eDIFF_TYPE_OPEN_4WD, 3.f, 0.0005f, 2.f, 600.f, {15.f, 15.f, 15.f, 15.f}, 40.f, 5.f, 20.f},
    {"the clutch holds again", 8.f, true, eDIFF_TYPE_OPEN_4WD, 3.f, 0.0005f, 2.f, 120.f, {15.f, 15.f, 15.f, 15.f}, 40.f, 5.f, 1e4f},
    {"brakes hold the wheels", 8.f, true, eDIFF_TYPE_OPEN_4WD, 3.f, 0.0005f, 2.f, 120.f, {0.1f, 0.1f, 0.1f, 0.1f}, 0.f, 1e5f, 1e4f},
    {"clutch pressed", 8.f, false, eDIFF_TYPE_OPEN_4WD, 3.f, 0.0005f, 2.f, 120.f, {15.f, 15.f, 15.f, 15.f}, 40.f, 5.f, 1e4f},
    {"reverse", -10.f, true, eDIFF_TYPE_LS_REARWD, 3.f, 0.0005f, 2.f, 120.f, {-10.f, -10.f, -10.f, -10.f}, -40.f, 5.f, 1e4f},
};

void RunStep(DriveTrainSolver& solver, const ReuseStep& s, float& engineSpeed, float speeds[kWheelCount])
{
    PxVehicleDriveSimData4W drive;
    PxVehicleWheelsSimData wheels;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        PxVehicleWheelData w;
        w.mMOI = s.fWheelMOI;
        wheels.setWheelData(i, w);
    }
    PxVehicleDifferential4WData diff;
    diff.mType = s.uDiffType;
    solver.Setup(drive, wheels, diff, s.fRatio, s.bClutchIn);
    engineSpeed = s.fEngineSpeed;
    std::copy(s.fWheelSpeeds, s.fWheelSpeeds + kWheelCount, speeds);
    const float tyre[kWheelCount] = {s.fTyre, s.fTyre, s.fTyre, s.fTyre};
    const float brake[kWheelCount] = {s.fBrake, s.fBrake, s.fBrake, s.fBrake};
    solver.Solve(s.fH, engineSpeed, speeds, 50.f, s.fEngineDamping, tyre, brake, 400.f, s.fClutchCapacity);
}

} // namespace

// The solver keeps its last elimination for the next pass or sub-step with the same matrix:
// a solver that has seen other set-ups and states must answer every step exactly as a new
// one does, whatever changed in between.
TEST(DriveTrainSolverReuse, AnswersEveryStepAsANewSolverDoes)
{
    DriveTrainSolver reused;
    for (const ReuseStep& s : kReuseSteps) {
        float engineReused, speedsReused[kWheelCount];
        RunStep(reused, s, engineReused, speedsReused);
        DriveTrainSolver fresh;
        float engineFresh, speedsFresh[kWheelCount];
        RunStep(fresh, s, engineFresh, speedsFresh);
        EXPECT_EQ(std::bit_cast<uint32_t>(engineReused), std::bit_cast<uint32_t>(engineFresh)) << s.what;
        EXPECT_EQ(std::bit_cast<uint32_t>(reused.GetClutchTorque()), std::bit_cast<uint32_t>(fresh.GetClutchTorque()))
            << s.what;
        for (uint32_t i = 0; i < kWheelCount; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(speedsReused[i]), std::bit_cast<uint32_t>(speedsFresh[i]))
                << s.what << ", wheel " << i;
    }
}

namespace {

constexpr int kShafts = DriveTrainSolver::kNbShafts;

// A drive train's matrix with the clutch coupled: inertia and damping over h on the
// diagonal plus the clutch's rank-one coupling of the engine with every wheel (and a
// locking differential's, when asked), as the solver builds it.
void CoupledMatrix(uint32_t& seed, float a[kShafts][kShafts])
{
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) * (1.f / 16777216.f);
    };
    const float recipH = 1.f / next(0.0005f, 0.02f);
    const float ratio = next(-15.f, 15.f);
    const float split[kWheelCount] = {next(0.05f, 0.5f), next(0.05f, 0.5f), next(0.05f, 0.5f), next(0.05f, 0.5f)};
    const float j[kShafts] = {1.f, -ratio * split[0], -ratio * split[1], -ratio * split[2], -ratio * split[3]};
    const float clutch = next(1.f, 5000.f);
    const float lsd = next(0.f, 1.f) < 0.5f ? 400.f : 0.f;
    const float lsdJ[kShafts] = {0.f, 1.f, -1.f, 0.f, 0.f};
    for (int r = 0; r < kShafts; ++r)
        for (int k = 0; k < kShafts; ++k)
            a[r][k] = (r == k ? next(0.1f, 3.f) * recipH + next(0.f, 2.f) : 0.f) + lsd * lsdJ[r] * lsdJ[k] +
                      clutch * j[r] * j[k];
}

} // namespace

// With every shaft coupled to the others no multiplier of the elimination is zero, and the
// substitution runs its steps without testing them: its answer must be the tested steps'
// bit for bit, for every right-hand side (signed zeros and infinities included).
TEST(DriveTrainSolverSubstitute, UntestedStepsAnswerAsTheTestedOnes)
{
    uint32_t seed = 12345u;
    int iDense = 0;
    for (int iCase = 0; iCase < 2000; ++iCase) {
        float a[kShafts][kShafts], m[kShafts][kShafts] = {};
        CoupledMatrix(seed, a);
        if (!DriveTrainSolver::Eliminate(a, m))
            continue;
        ++iDense;
        for (int iRhs = 0; iRhs < 8; ++iRhs) {
            float b[kShafts];
            for (int k = 0; k < kShafts; ++k) {
                seed = seed * 1664525u + 1013904223u;
                b[k] = (static_cast<float>(seed >> 8) * (1.f / 16777216.f) - 0.5f) * 2e4f;
            }
            if (iRhs == 6)
                b[1] = b[3] = -0.f; // held wheels: their rows' right-hand side is a zero
            if (iRhs == 7)
                b[0] = b[2] = b[4] = 0.f;
            float xDense[kShafts], xTested[kShafts];
            DriveTrainSolver::Substitute(a, m, true, b, xDense);
            DriveTrainSolver::Substitute(a, m, false, b, xTested);
            for (int k = 0; k < kShafts; ++k)
                ASSERT_EQ(std::bit_cast<uint32_t>(xDense[k]), std::bit_cast<uint32_t>(xTested[k]))
                    << "case " << iCase << ", right-hand side " << iRhs << ", shaft " << k;
        }
    }
    EXPECT_GT(iDense, 1900); // the coupled matrices do take the untested steps
}

// A zero multiplier (a shaft nothing couples) makes the elimination sparse: the untested
// steps would turn a held wheel's -0 into +0 there, so such a matrix must not be called dense.
TEST(DriveTrainSolverSubstitute, ASparseEliminationIsNotDense)
{
    float a[kShafts][kShafts] = {}, m[kShafts][kShafts] = {};
    uint32_t seed = 7u;
    CoupledMatrix(seed, a);
    for (int k = 0; k < kShafts; ++k)
        if (k != 3)
            a[3][k] = a[k][3] = 0.f; // wheel 2 (shaft 3) on its own
    EXPECT_FALSE(DriveTrainSolver::Eliminate(a, m));
    float b[kShafts] = {100.f, 50.f, -20.f, -0.f, 30.f}, x[kShafts];
    DriveTrainSolver::Substitute(a, m, false, b, x);
    EXPECT_EQ(std::bit_cast<uint32_t>(x[3]), std::bit_cast<uint32_t>(-0.f));
}

namespace {

// 64-bit FNV-1a over the bits of the solver's answers.
struct AnswerHash {
    uint64_t u = 1469598103934665603ull;
    void Add(float f)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(f);
        for (int k = 0; k < 4; ++k) {
            u ^= (bits >> (8 * k)) & 0xffu;
            u *= 1099511628211ull;
        }
    }
};

// A long run of sub-steps through every kind of drive train, gear and pedal: the clutch
// holding, slipping and open, brakes sliding, holding their wheel and letting it go again,
// limited-slip differentials locking, rolling resistance on every wheel, wheels and torques
// at -0. Each step starts from the speeds the last one left, on one solver kept throughout.
uint64_t HashOfLongRun()
{
    uint32_t seed = 2024u;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) * (1.f / 16777216.f);
    };
    const uint32_t kDiffs[] = {eDIFF_TYPE_LS_4WD, eDIFF_TYPE_LS_FRONTWD, eDIFF_TYPE_LS_REARWD, eDIFF_TYPE_OPEN_4WD,
                               eDIFF_TYPE_OPEN_FRONTWD, eDIFF_TYPE_OPEN_REARWD};
    AnswerHash hash;
    DriveTrainSolver solver;
    float engine = 100.f, wheels[kWheelCount] = {5.f, 5.f, 5.f, 5.f};
    for (int iStep = 0; iStep < 6000; ++iStep) {
        // the set-up holds for a few steps at a time, as it does over an update's sub-steps
        static PxVehicleDriveSimData4W drive;
        static PxVehicleWheelsSimData wheelData;
        static PxVehicleDifferential4WData diff;
        static float ratio = 0.f, h = 0.001f, damping = 0.5f, capacity = 1e4f;
        static bool bClutchIn = true;
        if (iStep % 10 == 0) {
            diff.mType = kDiffs[static_cast<uint32_t>(next(0.f, 5.999f))];
            diff.mFrontRearSplit = next(0.2f, 0.8f);
            const float gear = next(-1.f, 6.f);
            ratio = gear < 0.f ? -12.f : gear < 1.f ? 0.f : 14.f / gear;
            bClutchIn = next(0.f, 1.f) < 0.85f;
            h = next(0.f, 1.f) < 0.5f ? 1.f / 600.f : 1.f / 1200.f;
            damping = next(0.1f, 3.f);
            capacity = next(0.f, 1.f) < 0.2f ? next(5.f, 60.f) : next(0.f, 1.f) < 0.1f ? 0.f : 1e4f;
            for (uint32_t i = 0; i < kWheelCount; ++i) {
                PxVehicleWheelData w;
                w.mMOI = next(0.5f, 2.f);
                w.mDampingRate = next(0.f, 0.5f);
                wheelData.setWheelData(i, w);
            }
            solver.Setup(drive, wheelData, diff, ratio, bClutchIn);
        }
        const bool bHardBrake = next(0.f, 1.f) < 0.15f;
        float tyre[kWheelCount], brake[kWheelCount];
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            tyre[i] = next(-400.f, 400.f);
            // rolling resistance nearly always, now and then a pedal or a handbrake
            brake[i] = next(0.f, 1.f) < 0.05f ? 0.f : next(0.f, 15.f) + (bHardBrake ? next(0.f, 3000.f) : 0.f);
        }
        if (iStep % 97 == 0)
            wheels[1] = wheels[3] = -0.f;
        if (iStep % 53 == 0)
            wheels[0] += 30.f; // one wheel spins up: the differential locks
        if (iStep % 71 == 0)
            tyre[2] = 0.f;
        if (iStep % 7 == 0)
            wheels[1] = tyre[1] = -0.f; // an unloaded tyre's torque is -0 at times
        solver.Solve(h, engine, wheels, next(0.f, 300.f), damping, tyre, brake, 400.f, capacity);
        hash.Add(engine);
        hash.Add(solver.GetClutchTorque());
        for (uint32_t i = 0; i < kWheelCount; ++i)
            hash.Add(wheels[i]);
        // keep the run in a car's range
        engine = std::min(engine, 800.f);
        for (float& w : wheels)
            w = std::clamp(w, -150.f, 150.f);
    }
    return hash.u;
}

} // namespace

// Every answer of the long run, bit for bit, as the solver gave them before its passes were
// reworked (recorded from that solver).
TEST(DriveTrainSolverRecorded, LongRunAnswersAsRecorded)
{
    EXPECT_EQ(HashOfLongRun(), 0x2a032fa5064a763eull);
}
