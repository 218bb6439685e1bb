#include "platform/physics/Joint.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsScene.h"

namespace Brenmor::Physics {

Joint::~Joint() = default;

void Joint::SetBreakForce(float fForce, float fTorque)
{
    // NaN or negative: treat as unbreakable rather than breaking on garbage
    m_fBreakForce = (std::isfinite(fForce) && fForce >= 0.f) ? fForce : FLT_MAX;
    m_fBreakTorque = (std::isfinite(fTorque) && fTorque >= 0.f) ? fTorque : FLT_MAX;
}

void Joint::Break()
{
    if (m_bBroken)
        return;
    m_bBroken = true;
    if (m_pConstraint)
        m_pConstraint->setEnabled(false);
    // the last weld that held the second actor lets it go now, not at the next step
    if (m_bWeld && m_pScene)
        m_pScene->OnWeldBroken(this);
    for (PhysicActor* p : m_pActors)
        if (p)
            p->WakeUp();
}

void Joint::CheckWeldBreak(float fForce, float fTorque)
{
    if (m_bBroken)
        return;
    m_fLastForce = fForce;
    m_fLastTorque = fTorque;
    if (m_fLastForce > m_fBreakForce || m_fLastTorque > m_fBreakTorque)
        Break();
}

void Joint::CheckBreak()
{
    if (m_bBroken || !m_pFeedback)
        return;
    m_fLastForce = m_pFeedback->m_appliedForceBodyA.length();
    m_fLastTorque = m_pFeedback->m_appliedTorqueBodyA.length();
    if (m_fLastForce > m_fBreakForce || m_fLastTorque > m_fBreakTorque)
        Break();
}

} // namespace Brenmor::Physics
