#pragma once
// Keeps a car from spinning wildly after a hard hit: for a short time after an impact the
// chassis may turn at most 1.5 rad/s, then it gets its normal limit back. The time grows
// with the impact speed. It also sits where the physics scene's contact-modification
// callback would go, but modifies nothing: its enable flag is never raised.
#include <cstdint>

namespace Brenmor::GameServices {
class RigidBody;
}

class QorVehicle;

class QorCollisionSpinLimiter {
public:
    static constexpr float kReducedMaxAngularVelocity = 1.5f; // rad/s while limiting
    static constexpr float kMaxImpact = 15.f;                 // m/s: impacts at or above limit longest
    static constexpr float kMaxDuration = 2.f;                // s, for an impact of kMaxImpact

    explicit QorCollisionSpinLimiter(QorVehicle* pOwner) : m_pOwner(pOwner) {}
    virtual ~QorCollisionSpinLimiter() = default;

    // The physics scene's contact hook: returns at once, no contact is changed.
    virtual void OnContactModify(void* pPairs, uint32_t uCount);

    // Starts limiting for fImpact / 15 x 2 s (fImpact clamped to [0, 15], m/s).
    void Trigger(float fImpact);
    // Gives the chassis its normal limit back at once.
    void Release();
    // Counts the limiting time down by the frame time (s) and releases when it is over.
    void Update(float fFrameTime);

    float m_fNormalMaxAngularVelocity = 0.f;  // rad/s, the chassis' own, taken at start
    float m_fReducedMaxAngularVelocity = kReducedMaxAngularVelocity;
    float m_fDuration = 0.f;                  // s
    float m_fElapsed = 0.f;                   // s
    bool m_bLimiting = false;
    bool m_bContactModificationEnabled = false;
    QorVehicle* m_pOwner = nullptr;

private:
    Brenmor::GameServices::RigidBody* Chassis() const;
};
