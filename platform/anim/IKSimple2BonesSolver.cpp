#include "platform/anim/IKSimple2BonesSolver.h"

#include <algorithm>
#include <cmath>

namespace Brenmor::Anim {

IKSimple2BonesSolver::IKSimple2BonesSolver(Graphics::GraphNode* pRoot, Graphics::GraphNode* pMiddle,
                                           Graphics::GraphNode* pEnd, const Math::Vector3& pole)
    : m_pRoot(pRoot), m_pMiddle(pMiddle), m_pEnd(pEnd), m_pole(pole)
{
}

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
    if (!m_pRoot || !m_pMiddle || !m_pEnd || !target.IsValid())
        return;
    const Math::Vector3 root = m_pRoot->GetWorldMatrix().translation;
    Math::Matrix34 middle = m_pMiddle->GetWorldMatrix();
    Math::Matrix34 end = m_pEnd->GetWorldMatrix();
    if (!SolveTwoBones(root, middle.translation, end.translation, target, m_pole, m_fBlend, m_fSlack))
        return;
    m_pMiddle->ForceWorldMatrix(middle);
    m_pEnd->ForceWorldMatrix(end);
}

} // namespace Brenmor::Anim
