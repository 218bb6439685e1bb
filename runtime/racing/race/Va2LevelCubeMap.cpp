#include "runtime/racing/race/Va2LevelCubeMap.h"

#include <algorithm>

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2LevelCubeMap, "Va2LevelCubeMap", GameServices::Component)

namespace {

std::vector<Va2LevelCubeMap*>& CubeMaps()
{
    static std::vector<Va2LevelCubeMap*> s_list;
    return s_list;
}

} // namespace

Va2LevelCubeMap::Va2LevelCubeMap(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    CubeMaps().push_back(this);
}

Va2LevelCubeMap::~Va2LevelCubeMap()
{
    auto& list = CubeMaps();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Va2LevelCubeMap*>& Va2LevelCubeMap::GetInstances()
{
    return CubeMaps();
}

void Va2LevelCubeMap::RegisterMembers()
{
    Core::MemberTable<Va2LevelCubeMap> t;
    if (!t.IsNew())
        return;
    t.Field("CubeMap", &Va2LevelCubeMap::m_cubeMap);
}
