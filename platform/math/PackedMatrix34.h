#pragma once
// A Matrix34 held in four SSE registers while chains of placements are multiplied (scene
// nodes, actors under actors). Every lane does the scalar product's own operations in its
// order, so the answers are the scalar operator*'s to the bit; the scalar form stays the
// reference on builds without SSE (QMU_PACKED_MATRIX34 is 0 there).
#include "platform/math/Matrix34.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QMU_PACKED_MATRIX34 1
#else
#define QMU_PACKED_MATRIX34 0
#endif

#if QMU_PACKED_MATRIX34
namespace Brenmor::Math {

static_assert(sizeof(Matrix34) == 48, "the packed loads and stores read and write the matrix's 12 floats in a row");

// One axis (or the translation) a register, in lanes 0-2; lane 3 carries whatever the load
// brought and is never stored.
struct PackedMatrix34 {
    __m128 x, y, z, t;
};

// Loads stay inside the 48 bytes of the matrix: the translation comes with the z axis's last
// value in front and is turned into place.
inline PackedMatrix34 LoadPacked(const Matrix34& m)
{
    PackedMatrix34 p;
    p.x = _mm_loadu_ps(&m.xAxis.x);
    p.y = _mm_loadu_ps(&m.yAxis.x);
    p.z = _mm_loadu_ps(&m.zAxis.x);
    const __m128 zt = _mm_loadu_ps(&m.zAxis.z);
    p.t = _mm_shuffle_ps(zt, zt, _MM_SHUFFLE(0, 3, 2, 1));
    return p;
}

inline void StorePacked(const PackedMatrix34& p, Matrix34& m)
{
    _mm_storeu_ps(&m.xAxis.x, p.x);
    _mm_storeu_ps(&m.yAxis.x, p.y);
    _mm_storeu_ps(&m.zAxis.x, p.z);
    // then (z.z, t.x, t.y, t.z) over the last 16 bytes, which puts the translation in place
    const __m128 zzt = _mm_shuffle_ps(p.z, p.t, _MM_SHUFFLE(0, 0, 2, 2)); // (z.z, z.z, t.x, t.x)
    _mm_storeu_ps(&m.zAxis.z, _mm_shuffle_ps(zzt, p.t, _MM_SHUFFLE(2, 1, 2, 0)));
}

// a.TransformVector(v) lane by lane, in the scalar order: (a.x * v.x + a.y * v.y) + a.z * v.z.
inline __m128 TransformVectorPacked(const PackedMatrix34& a, __m128 v)
{
    const __m128 vx = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 vy = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 vz = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, vx), _mm_mul_ps(a.y, vy)), _mm_mul_ps(a.z, vz));
}

// a * b (b applied first), bit for bit the scalar product.
inline PackedMatrix34 MultiplyPacked(const PackedMatrix34& a, const PackedMatrix34& b)
{
    PackedMatrix34 m;
    m.x = TransformVectorPacked(a, b.x);
    m.y = TransformVectorPacked(a, b.y);
    m.z = TransformVectorPacked(a, b.z);
    m.t = _mm_add_ps(TransformVectorPacked(a, b.t), a.t);
    return m;
}

} // namespace Brenmor::Math
#endif

namespace Brenmor::Math {

// The local matrix that places a child at world under a parent placed at parentWorld (a rigid
// placement): parentWorld^-1 * world, the packed product where there is one.
inline void StoreLocalFromWorld(const Matrix34& parentWorld, const Matrix34& world, Matrix34& local)
{
#if QMU_PACKED_MATRIX34
    StorePacked(MultiplyPacked(LoadPacked(parentWorld.InverseRigid()), LoadPacked(world)), local);
#else
    local = parentWorld.InverseRigid() * world;
#endif
}

} // namespace Brenmor::Math
