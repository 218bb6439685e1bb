/*
 * Bends a root, middle and end joint so that the end reaches for a target, using the law of
 * cosines instead of iteration. PostUpdate reads the world matrices, SolveTwoBones changes only
 * the middle and end positions, and PlaceJoint writes the results back as local matrices. The root
 * is not moved, and the middle joint has to be placed before the end, whose parent matrix may
 * depend on it.
 */
#include "platform/anim/IKSimple2BonesSolver.h"

#include <algorithm>
#include <cmath>

#include "platform/math/PackedMatrix34.h"

namespace Brenmor::Anim {

void PlaceJoint(Graphics::GraphNode& joint, const Math::Matrix34& parentWorld, const Math::Matrix34& world)
{
    if (!joint.GetParentNode()) {
        joint.SetLocalMatrix(world);
        return;
    }
    Math::Matrix34 local;
    Math::StoreLocalFromWorld(parentWorld, world, local);
    joint.SetLocalMatrix(local);
}

IKSimple2BonesSolver::IKSimple2BonesSolver(Graphics::GraphNode* pRoot, Graphics::GraphNode* pMiddle,
                                           Graphics::GraphNode* pEnd, const Math::Vector3& pole)
    : m_pRoot(pRoot), m_pMiddle(pMiddle), m_pEnd(pEnd), m_pole(pole)
{
}

// Blend runs backwards: 0 applies the full solve and 1 keeps the incoming pose. A value that is
// not finite falls to 0, the full solve.
void IKSimple2BonesSolver::SetSettings(float fBlend, float fSlack)
{
    m_fBlend = std::isfinite(fBlend) ? std::clamp(fBlend, 0.f, 1.f) : 0.f;
    m_fSlack = std::isfinite(fSlack) && fSlack > 0.f ? fSlack : 0.f;
}

bool SolveTwoBones(const Math::Vector3& root, Math::Vector3& middle, Math::Vector3& end, const Math::Vector3& target,
                   const Math::Vector3& pole, float fBlend, float fSlack)
{
    const float a = (middle - root).Length();
    const float b = (end - middle).Length();
    if (!(a > 1e-5f) || !(b > 1e-5f))
        return false;
    Math::Vector3 toTarget = target - root;
    const float fDistance = toTarget.Length();
    if (!(fDistance > 1e-5f))
        return false;
    const Math::Vector3 dir = toTarget / fDistance;
    // With bones of 3 and 2 and a slack of 0.5, a target at 10 is cut to 4.5. The inner max keeps
    // the upper limit from dropping below the lower one under a large slack, which std::clamp does
    // not allow.
    const float fReach = std::clamp(fDistance, std::fabs(a - b) + 1e-4f, std::max(a + b - fSlack, std::fabs(a - b) + 1e-4f));
    // the bend's side: the pole without its part along the reach, else the elbow's current side
    Math::Vector3 side = pole - dir * pole.Dot(dir);
    if (!(side.Length() > 1e-5f)) {
        const Math::Vector3 current = middle - root;
        side = current - dir * current.Dot(dir);
    }
    if (!(side.Length() > 1e-5f))
        return false;
    side = side.Normalized();
    // Bones of 3 and 4 with a reach of 5 give a cosine of (9 + 25 - 16) / 30 = 0.6 and a sine of
    // 0.8: the middle lies 1.8 along the reach and 2.4 to the side.
    const float fCos = std::clamp((a * a + fReach * fReach - b * b) / (2.f * a * fReach), -1.f, 1.f);
    const float fSin = std::sqrt(std::max(0.f, 1.f - fCos * fCos));
    const Math::Vector3 solvedMiddle = root + dir * (a * fCos) + side * (a * fSin);
    const Math::Vector3 solvedEnd = root + dir * fReach;
    const float w = 1.f - fBlend;
    middle = middle + (solvedMiddle - middle) * w;
    end = end + (solvedEnd - end) * w;
    return true;
}

void IKSimple2BonesSolver::PostUpdate(const Math::Vector3& target)
{
    if (!m_pEnd)
        return;
    Math::Matrix34 endParentWorld;
    PostUpdate(target, m_pEnd->GetWorldMatrix(), endParentWorld);
}

void IKSimple2BonesSolver::PostUpdate(const Math::Vector3& target, const Math::Matrix34& endWorld,
                                      Math::Matrix34& endParentWorld)
{
    // each placement is asked once: the root's serves the middle joint's placing, the middle
    // joint's new one the end's and the caller's
    const Graphics::GraphNode* pEndParent = m_pEnd ? m_pEnd->GetParentNode() : nullptr;
    endParentWorld = Math::Matrix34();
    if (!m_pRoot || !m_pMiddle || !m_pEnd || !target.IsValid()) {
        if (pEndParent)
            endParentWorld = pEndParent->GetWorldMatrix();
        return;
    }
    const Math::Matrix34 root = m_pRoot->GetWorldMatrix();
    Math::Matrix34 middle = m_pMiddle->GetWorldMatrix();
    Math::Matrix34 end = endWorld;
    if (!SolveTwoBones(root.translation, middle.translation, end.translation, target, m_pole, m_fBlend, m_fSlack)) {
        if (pEndParent)
            endParentWorld = pEndParent->GetWorldMatrix();
        return;
    }
    // in an arm the middle joint hangs from the root; a joint between them is asked for itself
    const Graphics::GraphNode* pMiddleParent = m_pMiddle->GetParentNode();
    PlaceJoint(*m_pMiddle, (pMiddleParent == m_pRoot || !pMiddleParent) ? root : pMiddleParent->GetWorldMatrix(),
               middle);
    if (pEndParent)
        endParentWorld = pEndParent->GetWorldMatrix(); // the middle joint as just placed
    // Uses the parent matrix read after the middle joint moved; an older one would put the end off
    // its solved place by that move.
    PlaceJoint(*m_pEnd, endParentWorld, end);
}

} // namespace Brenmor::Anim
