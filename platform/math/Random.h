#pragma once
// Seeded random numbers. Simulation and game code draw from the engine's source (set
// from the run's seed) or from a Random of their own; the same seed gives the same
// sequence on every platform and compiler because the generator is our own (PCG32,
// 64-bit state, 32-bit output) and uses only integer arithmetic.
#include <cstdint>

namespace Brenmor::Math {

class Random {
public:
    explicit Random(uint64_t uiSeed = 0) { Seed(uiSeed); }

    void Seed(uint64_t uiSeed);
    // Next 32 random bits.
    uint32_t NextUInt32();
    // Uniform in [0, 1): the next 32 bits times 2^-32.
    double NextUnit();
    // Uniform integer in [lo, hi], both included; the bounds may come in either order.
    int IntInRange(int lo, int hi);
    // Uniform float in [lo, hi); lo == hi gives lo.
    float FloatInRange(float lo, float hi);

    uint64_t GetState() const { return m_uiState; }

private:
    uint64_t m_uiState = 0;
};

// The engine's source. Seeded with 0 at start; the engine seeds it from the run's seed.
Random& GetEngineRandom();
void SeedEngineRandom(uint64_t uiSeed);
// The engine's 32-bit random integer (unsigned), from the engine's source.
uint32_t gen_rand32();

// a + (b - a) * u with u = gen_rand32() * 2^-32, so a float between a and b.
float RandomFloatInRange(float a, float b);
// For a >= b: b + integer part of (u * (a - b) + 0.5), a - b taken as unsigned 32-bit,
// which lies in [b, a]. Reversed bounds (a < b) are swapped first so the result still
// lies between them.
int RandomIntInRange(int a, int b);

} // namespace Brenmor::Math
