// The car's decorative children follow the drawn body's tilt: over a drive of tilts, every
// child's local matrix must be the very bits of tilt * its start matrix, the product the car
// used to take child by child, and every child must read as moved each frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/vehicle/QorBodyTiltChildren.h"
#include "game/vehicle/QorVehicleRumble.h"
#include "platform/object/Actor.h"

using Brenmor::GameServices::Actor;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;
using Brenmor::StringId;

namespace {

Matrix34 Placed(const Vector3& x, const Vector3& y, const Vector3& z, const Vector3& t)
{
    Matrix34 m;
    m.xAxis = x;
    m.yAxis = y;
    m.zAxis = z;
    m.translation = t;
    return m;
}

Matrix34 At(const Vector3& t) { return Placed({1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, t); }

bool SameBits(const Matrix34& a, const Matrix34& b)
{
    const Vector3 av[4] = {a.xAxis, a.yAxis, a.zAxis, a.translation};
    const Vector3 bv[4] = {b.xAxis, b.yAxis, b.zAxis, b.translation};
    for (int i = 0; i < 4; ++i) {
        const float afA[3] = {av[i].x, av[i].y, av[i].z};
        const float afB[3] = {bv[i].x, bv[i].y, bv[i].z};
        if (std::memcmp(afA, afB, sizeof(afA)) != 0)
            return false;
    }
    return true;
}

TEST(QorBodyTiltChildrenTest, EveryChildTakesTheBitsOfTheTiltTimesItsStartMatrixOverADrive)
{
    // The sample car's children (lamps sharing their places, the exhaust, the crew), a turned
    // mirror and a light sharing its axes, and places told apart only by a zero's sign.
    const float s = std::sqrt(0.5f);
    const Matrix34 kStarts[] = {
        At({0.6f, -2.f, 0.05f}),   At({0.6f, -2.f, 0.05f}),  At({0.6f, -2.f, 0.05f}), At({0.6f, 2.f, 0.05f}),
        At({-0.6f, -2.f, 0.05f}),  At({-0.6f, -2.f, 0.05f}), At({-0.6f, -2.f, 0.05f}), At({-0.6f, 2.f, 0.05f}),
        At({0.45f, 2.1f, -0.25f}), At({0.f, 0.f, 0.f}),      At({-0.f, 0.f, -0.f}),
        Placed({s, s, 0.f}, {-s, s, 0.f}, {0.f, 0.f, 1.f}, {0.9f, -0.8f, 0.4f}),
        Placed({s, s, 0.f}, {-s, s, 0.f}, {0.f, 0.f, 1.f}, {0.6f, -2.f, 0.05f}),
        Placed({s, s, -0.f}, {-s, s, 0.f}, {0.f, -0.f, 1.f}, {0.f, 0.f, 0.f}),
    };
    std::vector<std::unique_ptr<Actor>> actors;
    QorBodyTiltChildren children;
    children.Add(nullptr, At({1.f, 1.f, 1.f})); // passed over
    for (const Matrix34& start : kStarts) {
        actors.push_back(std::make_unique<Actor>(StringId("Child"), 0));
        children.Add(actors.back().get(), start);
    }
    ASSERT_EQ(std::size(kStarts) + 1, children.GetCount());

    // A drive: away from rest (zero speed: signed zeros in the tilt), turning both ways,
    // accelerating and braking, at the strengths of the outside, cockpit and bonnet views.
    const float kStrengths[] = {1.f, 0.5f, 0.25f, 0.1f, 0.f};
    int iFrames = 0;
    for (const float fStrength : kStrengths)
        for (int iFrame = 0; iFrame < 600; ++iFrame) {
            const float t = static_cast<float>(iFrame) / 60.f;
            const float fSpeedKmh = iFrame < 20 ? 0.f : 150.f * std::sin(t * 0.35f) * std::sin(t * 0.35f);
            const float fYaw = 1.5f * std::sin(t * 1.7f) * (iFrame % 7 == 0 ? -0.f : 1.f);
            const float fLong = std::clamp(std::cos(t * 0.8f) * 1.3f, -1.f, 1.f);
            const Matrix34 tilt = QorVehicleFeel::TiltRotation(fYaw, fLong, fSpeedKmh, fStrength, 0.06f, 0.08f);
            const uint64_t uBefore = Actor::GetMoveClock();
            children.Apply(tilt);
            for (size_t u = 0; u < actors.size(); ++u) {
                const Matrix34 expected = tilt * kStarts[u];
                ASSERT_TRUE(SameBits(expected, actors[u]->GetLocalTransform()))
                    << "child " << u << ", frame " << iFrame << ", strength " << fStrength;
                ASSERT_FALSE(actors[u]->IsUnmovedSince(uBefore)) << "child " << u << " must read as moved";
            }
            ++iFrames;
        }
    EXPECT_EQ(3000, iFrames);

    // a restarted car lists its children again
    children.Clear();
    EXPECT_EQ(0u, children.GetCount());
    children.Add(actors[11].get(), kStarts[3]);
    const Matrix34 tilt = QorVehicleFeel::TiltRotation(0.7f, -0.4f, 90.f, 1.f, 0.06f, 0.08f);
    children.Apply(tilt);
    EXPECT_TRUE(SameBits(tilt * kStarts[3], actors[11]->GetLocalTransform()));
}

} // namespace
