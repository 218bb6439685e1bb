#include "game/race/QorRace.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorRace, "QorRace", Va2Race)

QorRace::QorRace(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc) : Va2Race(owner, desc)
{
}

QorRace::~QorRace() = default;

void QorRace::RebuildCheckPoints()
{
    // The checkpoint actors are the race flow's; nothing is generated until it is in place.
}

void QorRace::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRace> t;
    if (!t.IsNew())
        return;
    t.Field("Reverse Respawn Enable ", &QorRace::m_bReverseRespawnEnable);
    t.Field("Distance Respawn Enable ", &QorRace::m_bDistanceRespawnEnable);
    t.Field("Reverse Angle (radians)", &QorRace::m_fReverseAngle);
    t.Field("Reverse Time Before Display", &QorRace::m_fReverseTimeBeforeDisplay);
    t.Field("Reverse Time Before Respawn", &QorRace::m_fReverseTimeBeforeRespawn);
    t.Field("Spline Square Distance Respawn", &QorRace::m_fSplineSquareDistanceRespawn);
    t.Callback("Generate Checkpoints", &QorRace::RebuildCheckPoints, 0x10);
}
