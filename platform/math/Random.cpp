/*
 * Produces pseudo-random numbers from a 64-bit PCG state that every draw advances, so equal seeds
 * and equal call sequences repeat the same results. The Random methods shape raw 32-bit draws into
 * ranges, while the free functions draw from one shared engine instance.
 */
#include "platform/math/Random.h"

namespace Brenmor::Math {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull; // odd: one fixed stream

} // namespace

void Random::Seed(uint64_t uiSeed)
{
    // Standard PCG seeding: step, add the seed, step again.
    m_uiState = 0;
    NextUInt32();
    m_uiState += uiSeed;
    NextUInt32();
}

uint32_t Random::NextUInt32()
{
    const uint64_t old = m_uiState;
    m_uiState = old * kMultiplier + kIncrement;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The masked left shift keeps rot = 0 defined, where a shift by 32 would not be.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double Random::NextUnit()
{
    return static_cast<double>(NextUInt32()) * (1.0 / 4294967296.0);
}

int Random::IntInRange(int lo, int hi)
{
    if (hi < lo) {
        const int t = lo;
        lo = hi;
        hi = t;
    }
    // Widening to 64 bits lets the full int range fit. For 1 to 6 the limit is 4294967292, so the
    // top four draws are retried.
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1u; // 1 .. 2^32
    // Rejection keeps every value equally likely.
    const uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % range);
    uint64_t r;
    do {
        r = NextUInt32();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % range));
}

float Random::FloatInRange(float lo, float hi)
{
    // Equal bounds return without advancing the state.
    if (lo == hi)
        return lo;
    const float f = static_cast<float>(lo + (static_cast<double>(hi) - lo) * NextUnit());
    // Rounding to float can land on hi; keep the interval half open.
    return f == hi ? lo : f;
}

Random& GetEngineRandom()
{
    static Random s_random(0);
    return s_random;
}

void SeedEngineRandom(uint64_t uiSeed)
{
    GetEngineRandom().Seed(uiSeed);
}

uint32_t gen_rand32()
{
    return GetEngineRandom().NextUInt32();
}

// Takes a draw even when a equals b, and rounding to float can return b itself.
float RandomFloatInRange(float a, float b)
{
    const double u = static_cast<double>(gen_rand32()) * (1.0 / 4294967296.0);
    return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

int RandomIntInRange(int a, int b)
{
    // Leaves the larger bound in a, so the unsigned span below cannot wrap.
    if (a < b) {
        const int t = a;
        a = b;
        b = t;
    }
    const double u = static_cast<double>(gen_rand32()) * (1.0 / 4294967296.0);
    const uint32_t span = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    // Adding 0.5 before truncation makes both bounds reachable: for 0 and 2, u = 0.8 gives 2.1,
    // hence 2.
    const uint32_t offset = static_cast<uint32_t>(u * span + 0.5);
    return static_cast<int>(static_cast<uint32_t>(b) + offset);
}

} // namespace Brenmor::Math
