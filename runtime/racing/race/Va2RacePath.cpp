#include "runtime/racing/race/Va2RacePath.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2RacePath, "Va2RacePath", GameServices::Component)

Va2RacePath::Va2RacePath(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2RacePath::~Va2RacePath() = default;

void Va2RacePath::RegisterMembers()
{
    Core::MemberTable<Va2RacePath> t;
    if (!t.IsNew())
        return;
    t.Field("CheckPoints", &Va2RacePath::m_checkPoints);
    t.Field("AiPaths", &Va2RacePath::m_aiPaths);
    t.Field("Paths", &Va2RacePath::m_paths);
    t.Field("Feinces", &Va2RacePath::m_fences); // levels store the fence list under this spelling
    t.Field("StartActors", &Va2RacePath::m_startActors);
    t.Field("Map", &Va2RacePath::m_map);
    t.Field("MapOffset", &Va2RacePath::m_mapOffset);
    t.Field("MapAngularOffset", &Va2RacePath::m_fMapAngularOffset);
}
