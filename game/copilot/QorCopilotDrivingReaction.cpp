#include "game/copilot/QorCopilotDrivingReaction.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorCopilotDrivingReaction, "QorCopilotDrivingReaction", Brenmor::GameServices::Component)

QorCopilotDrivingReaction::QorCopilotDrivingReaction(Brenmor::GameServices::Actor& owner,
                                                     Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorCopilotDrivingReaction::~QorCopilotDrivingReaction() = default;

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
