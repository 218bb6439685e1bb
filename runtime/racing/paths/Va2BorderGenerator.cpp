#include "runtime/racing/paths/Va2BorderGenerator.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2BorderGenerator, "Va2BorderGenerator", GameServices::Component)

Va2BorderGenerator::Va2BorderGenerator(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

Va2BorderGenerator::~Va2BorderGenerator() = default;

void Va2BorderGenerator::RegisterMembers()
{
    Core::MemberTable<Va2BorderGenerator> t;
    if (!t.IsNew())
        return;
    using C = Va2BorderGenerator;
    t.Field("Regenerate", &C::m_bRegenerate);
    t.Field("Collisions mesh", &C::m_collisionMesh);
    t.Field("Connection tolerance", &C::m_fConnectionTolerance);
    t.Field("Point max distance to path", &C::m_fPointMaxDistanceToPath);
    t.Field("Point max distance above path", &C::m_fPointMaxDistanceAbovePath);
    t.Field("Min distance between points", &C::m_fMinDistanceBetweenPoints);
    t.Accessor("Road surfaces Id", &C::GetRoadSurfaceIds, &C::SetRoadSurfaceIds);
}
