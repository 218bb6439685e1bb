// Where the AI driver puts its aim point on its racing line: each frame at the distance of its
// look-ahead, found from where the aim lay the frame before. Whatever the walk along the line,
// the point and direction are those the curve gives at that distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/math/CatmullSpline.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"

using namespace QorTest;
using Brenmor::Math::Vector3;

namespace {

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

// A closed stage loop of uneven bends: wide sweepers, a hairpin and a crest, points 15 to 60 m apart.
std::vector<Va2PathTest::ControlPoint> WindingLoop()
{
    std::vector<Va2PathTest::ControlPoint> points;
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(i) * 0.157f;
        const float r = 300.f + 80.f * std::sin(3.f * a) + (i == 17 ? -150.f : 0.f);
        points.push_back({{r * std::cos(a), r * std::sin(a), 20.f * std::sin(5.f * a)}, std::nullopt});
    }
    return points;
}

} // namespace

TEST(Va2AiDriverAim, AimPointAndDirectionAreTheCurvesAtTheDistanceWhateverTheWalk)
{
    EditModeScope scope;
    ActorScope road("AimRoad");
    Va2PathTest::MakePath(*road, WindingLoop(), true);
    const Va2FastPath path(*road);
    ASSERT_NE(path.GetSpline(), nullptr);
    const Brenmor::GameServices::CatmullSpline& spline = *path.GetSpline();
    const float fLength = spline.GetLength();
    ASSERT_GT(fLength, 1000.f);

    // Frame after frame a little further on, over the loop's end, with the odd step back (a
    // car sliding), jumps (a reset) and distances outside the loop.
    std::vector<float> distances;
    for (float d = 0.f; d < fLength * 1.3f; d += 0.37f + 0.2f * std::sin(d))
        distances.push_back(d);
    for (float d = 500.f; d > 400.f; d -= 1.9f)
        distances.push_back(d);
    for (const float d : {fLength - 0.001f, fLength, 0.f, -3.f, -fLength - 25.f, 2.f * fLength + 7.f, 123.45f})
        distances.push_back(d);

    Va2AiDriver driver(nullptr, true);
    int iCase = 0;
    for (const float d : distances) {
        driver.PlaceAim(spline, d);
        Vector3 position, direction;
        spline.GetPosDirAtDistance(d, position, direction);
        ASSERT_TRUE(SameBits(driver.m_vAimPoint, position)) << "case " << iCase << " at " << d << " m";
        ASSERT_TRUE(SameBits(driver.m_vAimDirection, direction)) << "case " << iCase << " at " << d << " m";
        ++iCase;
    }
}
