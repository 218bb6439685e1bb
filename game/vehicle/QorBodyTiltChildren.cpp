/*
 * Turns a car's attached children with its body at little cost per frame. Add splits each start
 * matrix into axes and place and stores both as indices into lists of distinct values; Apply tilts
 * each distinct value once, then assembles every child's matrix from the results.
 */
#include "game/vehicle/QorBodyTiltChildren.h"

#include <cstring>

#include "platform/object/Actor.h"

using namespace Brenmor;

namespace {

// Compares bits, not values: 0 and -0 differ, as they could give different product bits. Copying
// to arrays keeps any padding out of the comparison.
bool SameBits(const Math::Vector3& a, const Math::Vector3& b)
{
    const float afA[3] = {a.x, a.y, a.z};
    const float afB[3] = {b.x, b.y, b.z};
    return std::memcmp(afA, afB, sizeof(afA)) == 0;
}

} // namespace

void QorBodyTiltChildren::Clear()
{
    m_aAxes.clear();
    m_aPlaces.clear();
    m_aChildren.clear();
    m_aTurnedAxes.clear();
    m_aMovedPlaces.clear();
}

void QorBodyTiltChildren::Add(GameServices::Actor* pActor, const Math::Matrix34& mLocal)
{
    Child child;
    child.pActor = pActor;
    // The list's size stands for "not found" and is also the index the new entry gets if the
    // search fails.
    child.uAxes = static_cast<uint32_t>(m_aAxes.size());
    for (size_t u = 0; u < m_aAxes.size(); ++u)
        if (SameBits(m_aAxes[u].x, mLocal.xAxis) && SameBits(m_aAxes[u].y, mLocal.yAxis) &&
            SameBits(m_aAxes[u].z, mLocal.zAxis)) {
            child.uAxes = static_cast<uint32_t>(u);
            break;
        }
    if (child.uAxes == m_aAxes.size())
        m_aAxes.push_back({mLocal.xAxis, mLocal.yAxis, mLocal.zAxis});
    child.uPlace = static_cast<uint32_t>(m_aPlaces.size());
    for (size_t u = 0; u < m_aPlaces.size(); ++u)
        if (SameBits(m_aPlaces[u], mLocal.translation)) {
            child.uPlace = static_cast<uint32_t>(u);
            break;
        }
    if (child.uPlace == m_aPlaces.size())
        m_aPlaces.push_back(mLocal.translation);
    m_aChildren.push_back(child);
    // Sized here so that Apply can write by index without allocating.
    m_aTurnedAxes.resize(m_aAxes.size());
    m_aMovedPlaces.resize(m_aPlaces.size());
}

void QorBodyTiltChildren::Apply(const Math::Matrix34& tilt)
{
    // as Matrix34's product: each axis turned, the place transformed
    for (size_t u = 0; u < m_aAxes.size(); ++u) {
        m_aTurnedAxes[u].x = tilt.TransformVector(m_aAxes[u].x);
        m_aTurnedAxes[u].y = tilt.TransformVector(m_aAxes[u].y);
        m_aTurnedAxes[u].z = tilt.TransformVector(m_aAxes[u].z);
    }
    for (size_t u = 0; u < m_aPlaces.size(); ++u)
        m_aMovedPlaces[u] = tilt.TransformPoint(m_aPlaces[u]);
    for (const Child& child : m_aChildren) {
        if (!child.pActor)
            continue;
        const Axes& axes = m_aTurnedAxes[child.uAxes];
        Math::Matrix34 local;
        local.xAxis = axes.x;
        local.yAxis = axes.y;
        local.zAxis = axes.z;
        local.translation = m_aMovedPlaces[child.uPlace];
        child.pActor->SetLocalTransform(local);
    }
}
