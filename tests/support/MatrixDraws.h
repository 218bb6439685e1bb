// Turned and placed matrices for tests that compare a fast matrix path with the plain scalar
// product bit for bit: mostly ordinary turns and places at a given scale, and every few draws
// a case where a sum's sign of zero or a rounding would show (quarter turns with -0 entries,
// tiny and huge places).
#pragma once

#include <cstring>
#include <random>

#include "platform/math/Matrix34.h"
#include "platform/math/Quaternion.h"

namespace TestSupport {

inline bool SameBits(const Brenmor::Math::Matrix34& a, const Brenmor::Math::Matrix34& b)
{
    return std::memcmp(&a, &b, sizeof(Brenmor::Math::Matrix34)) == 0;
}

inline Brenmor::Math::Matrix34 DrawTurnAndPlace(std::mt19937& random, float fScale)
{
    using Brenmor::Math::Matrix34;
    using Brenmor::Math::Quaternion;
    using Brenmor::Math::Vector3;
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    Matrix34 m;
    switch (random() % 6) {
    case 0: // a quarter turn about +Z, every zero of it -0 where the sign may show
        m.xAxis = {0.f, 1.f, -0.f};
        m.yAxis = {-1.f, -0.f, -0.f};
        m.zAxis = {-0.f, 0.f, 1.f};
        m.translation = {-0.f, 0.f, -0.f};
        break;
    case 1:
        m.translation = {unit(random) * 1e-30f, unit(random) * 1e20f, -0.f};
        break;
    default: {
        const Quaternion q = Quaternion(unit(random), unit(random), unit(random), unit(random)).Normalized();
        m = Matrix34::FromQuaternion(q, Vector3(unit(random), unit(random), unit(random)) * fScale);
        break;
    }
    }
    return m;
}

} // namespace TestSupport
