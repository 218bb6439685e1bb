/*
 * Keeps a running collision score and the timers behind the co-driver's mood. Start looks up the
 * two vehicle components on the owning actor and, once both are found, calls Reset to put the
 * state at its opening values. OnCollisionGameplay then filters each reported contact and adds the
 * accepted ones to the score, using the rigid body's velocity and the car's forward speed.
 */
#include "game/copilot/QorCopilotDrivingReaction.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/QorVehicle.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

QMU_IMPLEMENT_TYPE(QorCopilotDrivingReaction, "QorCopilotDrivingReaction", Brenmor::GameServices::Component)

QorCopilotDrivingReaction::QorCopilotDrivingReaction(Brenmor::GameServices::Actor& owner,
                                                     Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorCopilotDrivingReaction::~QorCopilotDrivingReaction() = default;

int QorCopilotDrivingReaction::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    // The callback is registered whatever the base returns, and the caller still gets the base's
    // result.
    const int iResult = Component::PostObjectInit(desc);
    RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    return iResult;
}

int QorCopilotDrivingReaction::Start(Brenmor::Game::GameContext& context)
{
    m_pVehicle = Brenmor::GameServices::GetComponent<QorVehicle>(GetOwner());
    m_pVehicleSDK = Brenmor::GameServices::GetComponent<VA2VehicleSDK>(GetOwner());
    // Leaving here skips Reset, so the state stays as it was; OnCollisionGameplay tests the
    // pointers again for this case.
    if (!m_pVehicle || !m_pVehicleSDK)
        return 0x10000;
    Reset();
    return 0;
}

void QorCopilotDrivingReaction::Reset()
{
    // the base times plus three levels of the per-level times at the default tuning
    m_bActive = true;
    m_fCollisionScore = 0.f;
    // 10 + 3 x 2.5 = 17.5 here, and 1 + 3 x 0.25 = 1.75 for the cooldown.
    m_fCoolnessTime = 17.5f;
    m_fCooldownTime = 1.75f;
    m_fErraticTime = 0.f;
}

void QorCopilotDrivingReaction::OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info)
{
    // The first contact's normal is read below, so an empty contact list must stop here; contacts
    // of the car with itself do not count.
    if (!info.pContacts || info.uContactCount == 0 || !info.pOtherActor || info.pOtherActor == GetOwner())
        return;
    if (!m_pVehicle || !m_pVehicleSDK || !m_pVehicleSDK->m_pRigidBody)
        return;
    // Speed along the first contact's normal: a scrape parallel to a wall gives nearly 0, a
    // head-on hit the full speed. The absolute value makes the normal's direction irrelevant.
    const float fNormalSpeed = std::fabs(m_pVehicleSDK->m_pRigidBody->GetLinearVelocity().Dot(info.pContacts->normal));
    const float fSpeedKmh = m_pVehicle->GetForwardSpeedKmh();
    if (info.iKind != Brenmor::GameServices::CollisionInfo::kImpact || !(fNormalSpeed > 1.f) || fSpeedKmh < 5.f)
        return;
    const float fValue = fSpeedKmh * m_fCollisionSpeedFactor;
    // With the default factor, 80 km/h gives 8: a static obstacle adds 8, a dynamic one is capped
    // at 5. At 20 km/h the value 2 is raised to 5 or 2.5. Hits add up until Reset clears the
    // score.
    m_fCollisionScore += info.bOtherIsDynamic ? std::clamp(fValue, 2.5f, 5.f) : std::clamp(fValue, 5.f, 10.f);
}

void QorCopilotDrivingReaction::RegisterMembers()
{
    using Self = QorCopilotDrivingReaction;
    Brenmor::Core::MemberTable<Self> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Copilot Values");
    t.Field("Coolness Base Time", &Self::m_fCoolnessBaseTime);
    t.Field("Coolness Time Per Level", &Self::m_fCoolnessTimePerLevel);
    t.Field("Cooldown Base Time", &Self::m_fCooldownBaseTime);
    t.Field("Cooldown Time Per Level", &Self::m_fCooldownTimePerLevel);
    t.Field("Max Erratic Time ", &Self::m_fMaxErraticTime);
    t.EndCategory();
    t.BeginCategory("Erratic Driving Values");
    t.Field("Offroad Time Factor", &Self::m_fOffroadTimeFactor);
    t.Field("Air Time Factor", &Self::m_fAirTimeFactor);
    t.Field("Reverse Time Factor", &Self::m_fReverseTimeFactor);
    t.Field("Min Driving Speed", &Self::m_fMinDrivingSpeed);
    t.EndCategory();
    t.BeginCategory("Collision Effect Values");
    t.Field("Collision Speed Factor", &Self::m_fCollisionSpeedFactor);
    t.Field("Min Dynamic Collision Value", &Self::m_fMinDynamicCollisionValue);
    t.Field("Max Dynamic Collision Value", &Self::m_fMaxDynamicCollisionValue);
    t.Field("Min Static Collision Value", &Self::m_fMinStaticCollisionValue);
    t.Field("Max Static Collision Value", &Self::m_fMaxStaticCollisionValue);
    t.EndCategory();
}
