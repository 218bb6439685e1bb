#pragma once
// Small shared records of the physics layer and the conversions between the engine's
// maths types and Bullet's. The world is Z up, gravity along -Z, units are SI.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "platform/math/Matrix34.h"

namespace Brenmor::Physics {

class PhysicActor;
class PhysicalMaterial;

inline btVector3 ToBt(const Math::Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Math::Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Math::Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Math::Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

inline btTransform ToBt(const Math::Matrix34& m)
{
    btMatrix3x3 basis(m.xAxis.x, m.yAxis.x, m.zAxis.x,
                      m.xAxis.y, m.yAxis.y, m.zAxis.y,
                      m.xAxis.z, m.yAxis.z, m.zAxis.z);
    return btTransform(basis, ToBt(m.translation));
}

inline Math::Matrix34 FromBt(const btTransform& t)
{
    const btMatrix3x3& b = t.getBasis();
    Math::Matrix34 m;
    m.xAxis = FromBt(b.getColumn(0));
    m.yAxis = FromBt(b.getColumn(1));
    m.zAxis = FromBt(b.getColumn(2));
    m.translation = FromBt(t.getOrigin());
    return m;
}

// Four 32-bit words attached to a shape. Simulation data: word0 is the collision group
// (0..31). Query data: word0 is the query group (0..31) that ray and sweep filters test,
// word1 a material flag word used when the hit material gives no flags.
struct FilterData {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
    constexpr bool operator==(const FilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
};

// How AddForce/AddTorque interpret their vector (numbering as the game data uses it).
enum class ForceMode : int {
    Force = 0,          // N, applied over the next step
    Impulse = 1,        // N s, immediate
    VelocityChange = 2, // m/s, immediate, mass ignored
    Acceleration = 3,   // m/s^2, over the next step, mass ignored
};

// Extra per-shape test of a query: true lets the shape block the query.
using QueryShapeFilterFn = bool (*)(const FilterData& shapeQueryFilter, const void* pUserData);

// The two filter words of a scene query.
struct QueryFilter {
    static constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
    static constexpr uint32_t kStatic = 1u;  // word1 bit: static actors
    static constexpr uint32_t kDynamic = 2u; // word1 bit: dynamic and kinematic actors

    uint32_t word0 = kAllGroups;          // bit n set: shapes of query group n can be hit
    uint32_t word1 = kStatic | kDynamic;  // which kinds of actor can be hit; 0 means both
    const PhysicActor* pIgnore = nullptr; // an actor the query passes through (the caster)
    QueryShapeFilterFn pShapeFilter = nullptr; // optional, after the group test
    const void* pShapeFilterData = nullptr;
    // Rays only: triangles seen from behind are passed through. A wheel's suspension ray
    // starts inside the car; with the car on its roof that is under the road, and the
    // road's underside must not hold the wheel up.
    bool bFrontFacesOnly = false;
};

// Closest hit of a ray or sweep.
struct RaycastHit {
    PhysicActor* actor = nullptr;
    uint32_t shapeIndex = 0;       // shape of the actor that was hit
    int32_t faceIndex = -1;        // triangle index for triangle meshes, -1 otherwise
    Math::Vector3 position;        // world, m
    Math::Vector3 normal;          // world, unit, facing the caster
    float distance = 3.4028235e38f; // m along the query direction
    const PhysicalMaterial* material = nullptr; // material of the hit triangle or shape
    uint32_t materialFlags = 0;    // flag word of that material (0 without material)
    FilterData queryFilterData;    // query filter data of the hit shape
    bool valid = false;
};
using SweepHit = RaycastHit;

} // namespace Brenmor::Physics
