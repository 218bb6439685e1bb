/*
 * Caps the chassis' maximum angular velocity after an impact and restores it when a timer runs
 * out. Trigger sets the reduced limit and restarts the timer, Update advances it, and Release
 * writes the normal value back. That value is only read here, so it must be stored before the
 * first Release.
 */
#include "game/vehicle/QorCollisionSpinLimiter.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/QorVehicle.h"
#include "platform/physics/RigidBody.h"

using namespace Brenmor;

void QorCollisionSpinLimiter::OnContactModify(void* pPairs, uint32_t uCount)
{
    if (!m_bContactModificationEnabled)
        return;
}

GameServices::RigidBody* QorCollisionSpinLimiter::Chassis() const
{
    return m_pOwner ? m_pOwner->m_pRigidBody : nullptr;
}

void QorCollisionSpinLimiter::Trigger(float fImpact)
{
    // A non-finite impact counts as 0; 7.5 m/s gives 7.5 / 15 x 2 = 1 s.
    const float fClamped = std::isfinite(fImpact) ? std::clamp(fImpact, 0.f, kMaxImpact) : 0.f;
    m_fDuration = fClamped / kMaxImpact * kMaxDuration;
    if (GameServices::RigidBody* pChassis = Chassis())
        pChassis->SetMaxAngularVelocity(m_fReducedMaxAngularVelocity);
    // A hit during limiting starts over with its own duration, even a shorter one.
    m_fElapsed = 0.f;
    m_bLimiting = true;
}

void QorCollisionSpinLimiter::Release()
{
    // a limiter whose car never started has no normal value to give back
    if (GameServices::RigidBody* pChassis = Chassis(); pChassis && m_fNormalMaxAngularVelocity > 0.f)
        pChassis->SetMaxAngularVelocity(m_fNormalMaxAngularVelocity);
    m_fElapsed = 0.f;
    m_bLimiting = false;
}

void QorCollisionSpinLimiter::Update(float fFrameTime)
{
    if (!m_bLimiting)
        return;
    m_fElapsed += fFrameTime;
    if (m_fElapsed > m_fDuration)
        Release();
}
