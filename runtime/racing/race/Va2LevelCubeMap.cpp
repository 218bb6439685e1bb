/*
 * Makes each cube map component findable by race code without a level search: the constructor
 * enters it in the shared instance list and the destructor takes it out, so the list holds no
 * pointer to a destroyed component.
 */
#include "runtime/racing/race/Va2LevelCubeMap.h"

#include "platform/object/MemberMap.h"
#include "runtime/racing/race/Va2InstanceList.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2LevelCubeMap, "Va2LevelCubeMap", GameServices::Component)

Va2LevelCubeMap::Va2LevelCubeMap(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    Va2InstanceList<Va2LevelCubeMap>::Add(this);
}

Va2LevelCubeMap::~Va2LevelCubeMap()
{
    Va2InstanceList<Va2LevelCubeMap>::Remove(this);
}

const std::vector<Va2LevelCubeMap*>& Va2LevelCubeMap::GetInstances()
{
    return Va2InstanceList<Va2LevelCubeMap>::Get();
}

void Va2LevelCubeMap::RegisterMembers()
{
    Core::MemberTable<Va2LevelCubeMap> t;
    if (!t.IsNew())
        return;
    t.Field("CubeMap", &Va2LevelCubeMap::m_cubeMap);
}
