/*
 * Gives the path code its stateless geometry: projections on segments, plane and segment
 * intersections, quaternion blending and range mapping. The closest-point functions compute an
 * unclamped parameter and share one helper that holds the point to the segment. The 2D segment
 * distance builds on the intersection test and falls back to closest points. Degenerate input such
 * as a segment of no length is mostly caught before a division.
 */
#include "runtime/racing/paths/Va2Geometry.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/object/Actor.h"
#include "platform/render/HeightmapComponent.h"

using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

namespace {

// The z of the 3D cross product: 0 for parallel vectors, positive when b is turned anticlockwise
// from a.
float Cross2D(const Vector3& a, const Vector3& b) { return a.x * b.y - a.y * b.x; }
float DistanceSquared2D(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
bool SamePoint2D(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y; }

// The point at parameter t of segment AB, held to the segment; t itself goes to *pT.
Vector3 PointAtClampedParameter(const Vector3& a, const Vector3& b, float t, float* pT)
{
    // Stored before the clamp, so the caller can tell a projection beyond an end: t = 1.3 is
    // reported as 1.3 while the point returned is B.
    if (pT)
        *pT = t;
    if (t < 0.f)
        return a;
    if (t > 1.f)
        return b;
    return a * (1.f - t) + b * t;
}
bool Between(float v, float a, float b) { return a <= b ? (a <= v && v <= b) : (b <= v && v <= a); }

} // namespace

float FastNormalize(Vector3& v)
{
    const float s = v.Dot(v);
    // Halving the exponent of the float's bit pattern estimates its square root.
    const int32_t i = std::bit_cast<int32_t>(s);
    // Exact for even powers of two: s = 4 gives 2. Between them it reads high: s = 2 gives 1.5
    // instead of 1.414.
    const float l = std::bit_cast<float>(((i - 0x800000) >> 1) + 0x20000000);
    // A zero vector skips the scaling, but its estimate is about 8e-20, so the returned length is
    // not exactly 0.
    if (l > 1e-8f)
        v *= 1.f / l;
    return l;
}

float SegmentParameter(const Vector3& a, const Vector3& b, const Vector3& p)
{
    // Without this a segment of no length would divide 0 by 0.
    if (a == b)
        return 0.f;
    const Vector3 ab = b - a;
    return (p - a).Dot(ab) / ab.LengthSquared();
}

Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p, float* pT)
{
    return PointAtClampedParameter(a, b, a == b ? 0.f : SegmentParameter(a, b, p), pT);
}

Va2Plane PlaneFromPoints(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Va2Plane plane;
    // The three points must not lie on one line, where the cross product is zero and gives no
    // direction.
    plane.m_vNormal = (b - c).Cross(a - c).Normalized();
    // Chosen so that C satisfies n . X + d = 0: a level plane at z = 5 with its normal up has the
    // offset -5.
    plane.m_fOffset = -plane.m_vNormal.Dot(c);
    return plane;
}

int IntersectLinePlane(const Vector3& p, const Va2Plane& plane, const Vector3& o, Vector3& outPoint)
{
    const Vector3& n = plane.m_vNormal;
    const Vector3 d = p - o;
    const float e = -n.Dot(o + n * plane.m_fOffset); // minus O's signed distance from the plane
    const float q = n.Dot(d);
    if (std::fabs(q) < 0.00001f)
        return e == 0.f ? 2 : 0;
    // Plane z = 5, O at the origin, P at (0, 0, 2): e = 5 and q = 2, so the point is O + 2.5 d, at
    // z = 5.
    outPoint = o + d * (e / q);
    return 1;
}

float SegmentParameter2D(const Vector3& a, const Vector3& b, const Vector3& p)
{
    if (SamePoint2D(a, b))
        return 0.f;
    const float abx = b.x - a.x, aby = b.y - a.y;
    return ((p.x - a.x) * abx + (p.y - a.y) * aby) / (abx * abx + aby * aby);
}

Vector3 ClosestPointOnSegment2D(const Vector3& p, const Vector3& a, const Vector3& b, float* pT)
{
    return PointAtClampedParameter(a, b, SamePoint2D(a, b) ? 0.f : SegmentParameter2D(a, b, p), pT);
}

bool IsWithinSegmentRange2D(const Vector3& p, const Vector3& a, const Vector3& b)
{
    if (a.x == b.x)
        return Between(p.y, a.y, b.y);
    return Between(p.x, a.x, b.x);
}

int IntersectSegments2D(const Vector3& p1, const Vector3& p2, const Vector3& q1, const Vector3& q2, Vector3 outPoints[2])
{
    const Vector3 d1 = p2 - p1;
    const Vector3 d2 = q2 - q1;
    const Vector3 w = q1 - p1;
    const float den = Cross2D(d2, d1);
    if (std::fabs(den) >= 1e-8f) {
        // P from (0, 0) to (4, 0) and Q from (1, -1) to (1, 3): den = -16, s = -4 / -16 = 0.25 and
        // t = -4 / -16 = 0.25, which meets at (1, 0). The point is taken along Q, so its z is Q's.
        const float s = Cross2D(d1, w) / den; // along [Q1, Q2]
        const float t = Cross2D(d2, w) / den; // along [P1, P2]
        if (s < 0.f || s > 1.f || t < 0.f || t > 1.f)
            return 0;
        outPoints[0] = q1 + d2 * s;
        return 1;
    }
    // Both products are needed, since a segment of no length makes its own product 0 whatever the
    // distance.
    if (Cross2D(d2, w) != 0.f || Cross2D(d1, w) != 0.f)
        return 0; // parallel, on two lines
    const bool bPPoint = d1.x == 0.f && d1.y == 0.f;
    const bool bQPoint = d2.x == 0.f && d2.y == 0.f;
    if (bPPoint && bQPoint) {
        if (!SamePoint2D(p1, q1))
            return 0;
        outPoints[0] = q1;
        return 1;
    }
    if (bPPoint) {
        if (!IsWithinSegmentRange2D(p1, q1, q2))
            return 0;
        outPoints[0] = p1;
        return 1;
    }
    if (bQPoint) {
        if (!IsWithinSegmentRange2D(q1, p1, p2))
            return 0;
        outPoints[0] = q1;
        return 1;
    }
    // One line: where Q1 and Q2 fall along [P1, P2].
    float r, o;
    // P has a length here, so at least one component of d1 is not 0 and can be the divisor.
    if (d1.x != 0.f) {
        r = (q1.x - p1.x) / d1.x;
        o = (q2.x - p1.x) / d1.x;
    } else {
        r = (q1.y - p1.y) / d1.y;
        o = (q2.y - p1.y) / d1.y;
    }
    // Q may run against P. With P from x = 0 to 10 and Q from 15 to 4, r = 1.5 and o = 0.4 are
    // swapped, then held to 0.4 and 1: the overlap runs from x = 4 to 10.
    if (r > o)
        std::swap(r, o);
    if (r > 1.f || o < 0.f)
        return 0;
    if (r < 0.f)
        r = 0.f;
    if (o > 1.f)
        o = 1.f;
    outPoints[0] = p1 + d1 * r;
    // Segments that touch end to end share a single point.
    if (r == o)
        return 1;
    outPoints[1] = p1 + d1 * o;
    return 2;
}

float SegmentDistanceSquared2D(const Vector3& a1, const Vector3& a2, const Vector3& b1, const Vector3& b2)
{
    Vector3 points[2];
    if (IntersectSegments2D(a1, a2, b1, b2, points) > 0)
        return 0.f;
    // Segments that do not meet are nearest at an end of one of them, so the four ends cover every
    // case.
    float fBest = DistanceSquared2D(b1, ClosestPointOnSegment2D(b1, a1, a2));
    fBest = std::fmin(fBest, DistanceSquared2D(b2, ClosestPointOnSegment2D(b2, a1, a2)));
    fBest = std::fmin(fBest, DistanceSquared2D(a1, ClosestPointOnSegment2D(a1, b1, b2)));
    fBest = std::fmin(fBest, DistanceSquared2D(a2, ClosestPointOnSegment2D(a2, b1, b2)));
    return fBest;
}

void QuaternionSlerp(Quaternion& out, const Quaternion& a, const Quaternion& b, float t)
{
    Quaternion to = a;
    float fCos = b.Dot(a);
    // A quaternion and its negative are the same rotation, so a negative dot product means the
    // other sign lies nearer.
    if (fCos < 0.f) { // the same rotation the short way round
        to = Quaternion(-a.x, -a.y, -a.z, -a.w);
        fCos = -fCos;
    }
    float wFrom = 1.f - t, wTo = t;
    // Nearer than this the sine approaches 0 and the division loses its precision, so the linear
    // weights stay and the result is normalised instead.
    if (fCos < 0.99999f) {
        const float fAngle = std::acos(fCos);
        const float fSin = std::sin(fAngle);
        wFrom = std::sin((1.f - t) * fAngle) / fSin;
        wTo = std::sin(t * fAngle) / fSin;
        out = Quaternion(b.x * wFrom + to.x * wTo, b.y * wFrom + to.y * wTo, b.z * wFrom + to.z * wTo,
                         b.w * wFrom + to.w * wTo);
        return;
    }
    out = Quaternion(b.x * wFrom + to.x * wTo, b.y * wFrom + to.y * wTo, b.z * wFrom + to.z * wTo,
                     b.w * wFrom + to.w * wTo)
              .Normalized();
}

Quaternion QuaternionSlerpByValue(const Quaternion& a, const Quaternion& b, float t)
{
    Quaternion out;
    QuaternionSlerp(out, a, b, t);
    return out;
}

Quaternion QuaternionFromEuler(float a, float b, float c)
{
    // Quaternion components take the sine and cosine of half the rotation angle.
    const float ca = std::cos(0.5f * a), sa = std::sin(0.5f * a);
    const float cb = std::cos(0.5f * b), sb = std::sin(0.5f * b);
    const float cc = std::cos(0.5f * c), sc = std::sin(0.5f * c);
    return Quaternion(cc * ca * sb - sc * sa * cb, sc * ca * cb + cc * sa * sb, cc * sa * cb + sc * ca * sb,
                      cc * ca * cb - sc * sa * sb);
}

float RemapRange(float a0, float b0, float a1, float b1, float x, bool bClamp)
{
    if (a1 == a0)
        return b0;
    float y = b0 + (b1 - b0) * (x - a0) / (a1 - a0);
    if (bClamp) {
        // The output range may run downwards, so its ends are sorted first. Mapping 15 from [0,
        // 10] onto [100, 0] gives -50, held to 0.
        const float lo = b0 < b1 ? b0 : b1, hi = b0 < b1 ? b1 : b0;
        y = y < lo ? lo : (y > hi ? hi : y);
    }
    return y;
}

float AngleBetweenUnitVectors(const Vector3& u, const Vector3& v)
{
    const float d = u.Dot(v);
    if (d >= 1.f)
        return 0.f;
    if (d <= -1.f)
        return 3.1415927f;
    return std::acos(d);
}

Vector3 Vector3CrossReversed(const Vector3& a, const Vector3& b) { return b.Cross(a); }

Brenmor::GameServices::HeightmapComponent* FindFirstHeightmapComponent()
{
    for (const Brenmor::GameServices::Actor* pActor : Brenmor::GameServices::Actor::GetActorList()) {
        if (auto* pHeightmap = Brenmor::GetComponent<Brenmor::GameServices::HeightmapComponent>(pActor))
            return pHeightmap;
    }
    return nullptr;
}

bool IsClockwise(const Vector3& a, const Vector3& n, const Vector3& o, const Vector3& b)
{
    // With N up and O at the origin, A = (1, 0, 0) and B = (0, -1, 0) give -1: clockwise.
    return (a - o).Cross(b - o).Dot(n) <= 0.f;
}
