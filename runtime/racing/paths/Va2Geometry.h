#pragma once
// Points, segments and planes for the racing lines, the border generator and the AI. The
// 2D functions work on x and y only, the ground plane of the racing library (z is up); the
// points they return lie on their segment, z following it like x and y. Single precision
// throughout, like the rest of the simulation.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace Brenmor::GameServices {
class HeightmapComponent;
}

// A plane: the points X with n . X + d = 0.
struct Va2Plane {
    Brenmor::Math::Vector3 m_vNormal{0.f, 0.f, 1.f}; // unit
    float m_fOffset = 0.f;                           // m
};

// Normalises v in place with a cheap square-root estimate (a few per cent off, so v ends
// close to, not exactly at, unit length) and returns that estimate of its old length. A
// vector whose estimate is 1e-8 or less is left as it is.
float FastNormalize(Brenmor::Math::Vector3& v);

// Parameter of P's projection on the line AB (0 at A, 1 at B, not limited); 0 when A = B.
float SegmentParameter(const Brenmor::Math::Vector3& a, const Brenmor::Math::Vector3& b,
                       const Brenmor::Math::Vector3& p);
// Point of segment AB closest to P; *pT (when given) gets the unclamped parameter.
Brenmor::Math::Vector3 ClosestPointOnSegment(const Brenmor::Math::Vector3& a, const Brenmor::Math::Vector3& b,
                                             const Brenmor::Math::Vector3& p, float* pT = nullptr);

// Plane through A, B and C, its normal along (B - C) x (A - C).
Va2Plane PlaneFromPoints(const Brenmor::Math::Vector3& a, const Brenmor::Math::Vector3& b,
                         const Brenmor::Math::Vector3& c);
// Where the line through O and P meets the plane (beyond the two points too): 1 with the
// point in outPoint; 0 when the line is parallel to the plane and off it; 2 when it lies in
// it (outPoint unchanged then).
int IntersectLinePlane(const Brenmor::Math::Vector3& p, const Va2Plane& plane, const Brenmor::Math::Vector3& o,
                       Brenmor::Math::Vector3& outPoint);

// 2D counterparts of the two above (A = B when both x and y are equal).
float SegmentParameter2D(const Brenmor::Math::Vector3& a, const Brenmor::Math::Vector3& b,
                         const Brenmor::Math::Vector3& p);
Brenmor::Math::Vector3 ClosestPointOnSegment2D(const Brenmor::Math::Vector3& p, const Brenmor::Math::Vector3& a,
                                               const Brenmor::Math::Vector3& b, float* pT = nullptr);
// For a point on the line AB: whether it lies between A and B, ends included (compared on
// y when the line runs along y, else on x).
bool IsWithinSegmentRange2D(const Brenmor::Math::Vector3& p, const Brenmor::Math::Vector3& a,
                            const Brenmor::Math::Vector3& b);
// Intersection of the segments [P1, P2] and [Q1, Q2]: 0 (none), 1 (one point, in
// outPoints[0]) or 2 (the overlap of two collinear segments, from outPoints[0] to
// outPoints[1]).
int IntersectSegments2D(const Brenmor::Math::Vector3& p1, const Brenmor::Math::Vector3& p2,
                        const Brenmor::Math::Vector3& q1, const Brenmor::Math::Vector3& q2,
                        Brenmor::Math::Vector3 outPoints[2]);
// Smallest squared 2D distance between two segments; 0 when they meet.
float SegmentDistanceSquared2D(const Brenmor::Math::Vector3& a1, const Brenmor::Math::Vector3& a2,
                               const Brenmor::Math::Vector3& b1, const Brenmor::Math::Vector3& b2);

// ---- Maths shared by the cameras and the AI ----

// Whether B lies on the clockwise side of the ray O -> A seen from the tip of N (on the ray
// counts as clockwise): ((A - O) x (B - O)) . N <= 0.
bool IsClockwise(const Brenmor::Math::Vector3& a, const Brenmor::Math::Vector3& n, const Brenmor::Math::Vector3& o,
                 const Brenmor::Math::Vector3& b);

// Spherical interpolation from b (t = 0) to a (t = 1) along the shorter arc; a normalised
// linear blend when the two are nearly the same rotation (|a . b| >= 0.99999).
void QuaternionSlerp(Brenmor::Math::Quaternion& out, const Brenmor::Math::Quaternion& a,
                     const Brenmor::Math::Quaternion& b, float t);
Brenmor::Math::Quaternion QuaternionSlerpByValue(const Brenmor::Math::Quaternion& a,
                                                 const Brenmor::Math::Quaternion& b, float t);
// The rotation by c about Y, then b about X, then a about Z (radians), as one quaternion.
Brenmor::Math::Quaternion QuaternionFromEuler(float a, float b, float c);
// x carried from the range [a0, a1] onto [b0, b1] (not limited unless bClamp, then kept
// between b0 and b1); b0 for an empty input range.
float RemapRange(float a0, float b0, float a1, float b1, float x, bool bClamp);
// Angle (radians, 0 to pi) between two unit vectors; safe against a dot product a rounding
// error pushed past 1 or -1.
float AngleBetweenUnitVectors(const Brenmor::Math::Vector3& u, const Brenmor::Math::Vector3& v);
// b x a.
Brenmor::Math::Vector3 Vector3CrossReversed(const Brenmor::Math::Vector3& a, const Brenmor::Math::Vector3& b);
// The terrain: the first heightmap component in the order actors were made; null without one.
Brenmor::GameServices::HeightmapComponent* FindFirstHeightmapComponent();
