#include "game/career/QorRepairData.h"

#include "game/hud/QorLuaFieldReaders.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaObject.h"

#include <algorithm>

using namespace Brenmor;

bool GarageMeshList::Build(lua_State* L)
{
    m_aMeshes.clear();
    const Core::LuaObject meshes = Core::LuaObject(L, lua_gettop(L)).GetByName("Meshes");
    if (!meshes.IsTable())
        return false;
    for (int i = 1; i <= meshes.GetCount(); ++i) {
        const Core::LuaObject mesh = meshes.GetByIndex(i);
        if (mesh.IsString())
            m_aMeshes.emplace_back(mesh.GetString());
    }
    return true;
}

bool GarageMeshList::SetScriptLua()
{
    QMU_LOG(Core::LOG_ERROR, 0, "GarageMeshList::SetScriptLua not implemented");
    return false;
}

bool GarageMeshList::Contains(StringId sMesh) const
{
    return std::find(m_aMeshes.begin(), m_aMeshes.end(), sMesh) != m_aMeshes.end();
}

bool RepairData::Build(lua_State* L)
{
    m_bLoaded = false;
    const Core::LuaObject table(L, lua_gettop(L));
    auto fail = [&](const char* pKey) {
        m_sMissingKey = pKey;
        return false;
    };
    if (!table.IsTable())
        return fail("(the entry is not a table)");
    if (!LuaTryGetInteger(table["Name"], m_iName))
        return fail("Name");
    if (!LuaTryGetInteger(table["Desc"], m_iDesc))
        return fail("Desc");
    if (!LuaTryGetEnumFromInteger(table["RepairType"], m_RepairType))
        return fail("RepairType");
    if (!LuaTryGetVector3(table["RepairTimes"], m_RepairTimes))
        return fail("RepairTimes");
    if (!LuaTryGetVector3(table["SkillRatios"], m_SkillRatios))
        return fail("SkillRatios");
    if (!LuaTryLoadCustomLoader(table, m_Meshes))
        return fail("Meshes");
    if (!LuaTryGetStringId(table["Camera"], m_sCamera))
        return fail("Camera");
    m_sMissingKey.clear();
    m_bLoaded = true;
    LuaTryGetStringId(table["Anim"], m_sAnim); // optional: without it the car idles
    return true;
}

bool RepairData::SetScriptLua()
{
    QMU_LOG_FN(Core::LOG_ERROR, 0, "RepairData::SetScriptLua", "RepairData::SetScriptLua NOT IMPLEMENTED");
    return false;
}

float RepairData::GetRemovedDamage(int iLevel)
{
    static const float kRemoved[kLevelCount] = {0.3f, 0.6f, 1.0f};
    return iLevel >= 0 && iLevel < kLevelCount ? kRemoved[iLevel] : 0.f;
}

float RepairData::GetDamageLeft(float fDamage, int iLevel)
{
    return std::max(0.f, fDamage - GetRemovedDamage(iLevel));
}
