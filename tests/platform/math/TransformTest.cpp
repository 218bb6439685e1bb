/*
 * Checks quaternions, matrices, packed rotations and rays, partly against each other and partly
 * against values worked out by hand. Most tests build a rotation, carry it through a conversion or
 * a transform, and compare the result with the input or with a known direction. Quaternions are
 * compared as rotations where a conversion may flip their sign, and directly where the sign must
 * survive. The tests share only the two comparison helpers, so they can run in any order.
 */
#include "platform/math/MathHelpers.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Brenmor::Math;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float fTolerance = 1e-5f)
{
    // The values are streamed because a failed EXPECT_TRUE would otherwise show only that the
    // comparison was false.
    EXPECT_TRUE(a.Equals(b, fTolerance)) << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y << "," << b.z;
}
// q and -q are the same rotation.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float fTolerance = 1e-4f)
{
    // Both inputs must be unit length. The dot product is then the cosine of half the angle
    // between the rotations, so the default 1e-4 lets through a difference of about 0.028 radians.
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.f, fTolerance);
}
} // namespace

TEST(Transform, QuaternionMatrixRoundTrips)
{
    struct Case {
        float fAngle;
        Vector3 axis;
    };
    // A half turn has w near 0 and a matrix trace of -1, where a conversion that divides by w
    // breaks down. The axes {1, 1, 0} and {-1, 2, 3} are not unit length, yet the rotations built
    // from them must be.
    const Case cases[] = {
        {0.f, {0, 0, 1}},  {0.5f, {0, 0, 1}},  {kPi, {1, 0, 0}},   {-2.f, {1, 1, 0}},
        {3.f, {0, 1, 0}},  {1.2f, {-1, 2, 3}}, {kPi, {0, 0, 1}},   {kHalfPi, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = QuaternionRotationAngleAxis(c.fAngle, c.axis);
        const Matrix34 m = Matrix34::FromQuaternion(q, Vector3(1, 2, 3));
        ExpectSameRotation(m.ToQuaternion(), q);
        ExpectSameRotation(QuaternionRotationMatrix(m), q);
        // Inverse undoes the transform.
        const Vector3 p(4.f, -5.f, 6.f);
        ExpectNear(m.InverseRigid().TransformPoint(m.TransformPoint(p)), p, 1e-4f);
        ExpectNear((m * m.InverseRigid()).translation, Vector3(), 1e-4f);
        // Conjugate rotates back.
        ExpectNear(q.Conjugate().Rotate(q.Rotate(p)), p, 1e-4f);
        EXPECT_TRUE(m.IsValid());
    }
}

TEST(Transform, RotationFromUnnormalisedAxes)
{
    // First axis S = U x F (not normalised), second U x S, third U.
    const Vector3 F = Vector3(1.f, 1.f, 0.f).Normalized();
    const Vector3 U(0.f, 0.f, 1.f);
    Matrix34 frame;
    // U x F is (-0.707, 0.707, 0), so xAxis is about (-2.12, 2.12, 0) and yAxis (-2.12, -2.12, 0):
    // both have length 3 while zAxis has length 1. The conversion has to ignore these lengths.
    frame.xAxis = U.Cross(F) * 3.f;
    frame.yAxis = U.Cross(frame.xAxis);
    frame.zAxis = U;
    const Quaternion q = QuaternionRotationMatrix(frame);
    ExpectNear(q.Rotate(Vector3(1, 0, 0)), frame.xAxis.Normalized(), 1e-4f);
    ExpectNear(q.Rotate(Vector3(0, 0, 1)), U, 1e-4f);
}

TEST(Transform, MatrixHelpers)
{
    Matrix34 m;
    m.translation = Vector3(7, 8, 9);
    // The translation is set first so that the next check shows SetRotation leaving it alone.
    m.SetRotation(QuaternionRotationAngleAxis(kHalfPi, Vector3(0, 0, 1)));
    EXPECT_EQ(m.GetO(), Vector3(7, 8, 9));
    ExpectNear(m.Rotate(Vector3(1, 0, 0)), Vector3(0, 1, 0));
    ExpectNear(VectorTransform(Vector3(1, 0, 0), m), Vector3(0, 1, 0));
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), and a point then gains the translation (7, 8,
    // 9); a vector does not.
    ExpectNear(PointTransform(Vector3(1, 0, 0), m), Vector3(7, 9, 9));

    Matrix34 flat = m;
    flat.zAxis = Vector3();
    EXPECT_FALSE(flat.IsValid());
    Matrix34 nan = m;
    nan.translation.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(nan.IsValid());
    EXPECT_FALSE(Vector3(0, std::numeric_limits<float>::infinity(), 0).IsValid());
    // The tolerance applies to each component: the differences are 0.4, 0 and 0.4, although the
    // points lie about 0.57 apart.
    EXPECT_TRUE(Vector3(1.f, 2.f, 3.f).Equals(Vector3(1.4f, 2.f, 2.6f), 0.5f));
    EXPECT_FALSE(Vector3(1.f, 2.f, 3.f).Equals(Vector3(1.6f, 2.f, 3.f), 0.5f));
    EXPECT_EQ(V_VECTOR2_1, Vector2(1.f, 1.f));
}

TEST(Transform, AngleAxisTurnsOneDirectionOntoAnother)
{
    struct Case {
        Vector3 from, to;
    };
    // Besides a general turn, these cover equal directions and opposite ones, where the cross
    // product is zero and gives no axis, and a target that is not unit length.
    const Case cases[] = {
        {{0, -1, 0}, {1, 0, 0}}, {{0, -1, 0}, {0, -1, 0}}, {{0, -1, 0}, {0, 1, 0}}, {{0, -1, 0}, {0.3f, 0.2f, -0.9f}},
        {{1, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        const AngleAxis rotation(c.from, c.to);
        const Matrix34 m = rotation.Apply(Matrix34::Identity());
        ExpectNear(m.TransformVector(c.from), c.to.Normalized(), 1e-4f);
        EXPECT_TRUE(m.IsValid());
    }
}

TEST(Transform, PackedRotationKeepsTheRotation)
{
    const Quaternion cases[] = {
        Quaternion(),
        QuaternionRotationAngleAxis(1.f, Vector3(0, 0, 1)),
        QuaternionRotationAngleAxis(-2.5f, Vector3(1, 2, 3)),
        Quaternion(0.1f, -0.2f, 0.3f, -0.9f).Normalized(), // negative w
        Quaternion(0.f, 0.f, 1.f, 0.f),
    };
    for (const Quaternion& q : cases) {
        const Quat3s16Normalized packed = PackQuaternion16(q);
        // The lowest bit of the packed z carries the sign of w, at the cost of one step of
        // precision in z.
        EXPECT_EQ(packed.z & 1, q.Normalized().w < 0.f ? 1 : 0);
        Quaternion unpacked;
        unpacked = packed;
        EXPECT_NEAR(unpacked.Dot(unpacked), 1.f, 1e-5f);
        // Same rotation: the sign of w is kept, so the quaternion itself matches closely.
        EXPECT_GT(unpacked.Dot(q.Normalized()), 0.9995f);
    }
    // Truncation toward zero of each component.
    const Quat3s16Normalized packed = PackQuaternion16(Quaternion(0.5f, -0.5f, 0.5f, 0.5f));
    // 0.5 * 32767 is 16383.5, which truncates to 16383; the negative component goes to -16383,
    // where rounding down would give -16384.
    EXPECT_EQ(packed.x, 16383);
    EXPECT_EQ(packed.y, -16383);
    EXPECT_EQ(packed.z, 16382); // 16383 with its lowest bit cleared: w >= 0
}

TEST(Transform, RayFromSegment)
{
    const Ray r = Ray::BuildFromSegment(Vector3(0, 0, 2), Vector3(0, 0, -2));
    EXPECT_EQ(r.direction, Vector3(0, 0, -4)); // not normalised unless asked
    EXPECT_EQ(r.fLength, 4.f);
    // With the direction left unnormalised, the parameter is a fraction of the segment: 2 + 0.5 *
    // -4 = 0.
    EXPECT_EQ(r.GetPoint(0.5f), Vector3(0, 0, 0));
    EXPECT_EQ(Ray::BuildFromSegment(Vector3(), Vector3(0, 3, 0), true).direction, Vector3(0, 1, 0));
}
