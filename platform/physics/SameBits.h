#pragma once
// Bit-for-bit comparison of Bullet vectors and transforms: a cached result is reused only
// when its inputs are exactly the same numbers (a float compare would take -0 for 0 and
// fail on NaN).
#include <cstring>

#include <LinearMath/btTransform.h>

namespace Brenmor::Physics {

inline bool SameBits(const btVector3& a, const btVector3& b)
{
    return std::memcmp(&a.x(), &b.x(), sizeof(btScalar)) == 0 && std::memcmp(&a.y(), &b.y(), sizeof(btScalar)) == 0 &&
           std::memcmp(&a.z(), &b.z(), sizeof(btScalar)) == 0;
}

inline bool SameBits(const btTransform& a, const btTransform& b)
{
    return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis()[0], b.getBasis()[0]) &&
           SameBits(a.getBasis()[1], b.getBasis()[1]) && SameBits(a.getBasis()[2], b.getBasis()[2]);
}

} // namespace Brenmor::Physics
