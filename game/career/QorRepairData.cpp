/*
 * Fills the repair screen's records from Lua tables and works out what a repair level does to a
 * part's damage. Each Build takes its table from the top of the Lua stack; the one for a part
 * reads its fields one after another, loads the nested mesh list on the way and makes the HUD
 * nodes last. Both colour scales go through one interpolation helper, and the damage functions are
 * plain arithmetic that keeps no state.
 */
#include "game/career/QorRepairData.h"

#include "game/hud/QorHudNodeDesc.h"
#include "game/hud/QorLuaFieldReaders.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaObject.h"

#include <algorithm>
#include <cmath>

using namespace Brenmor;

namespace {

// A repair takes time and a mechanic's skill scales it: a file may not give negative,
// infinite or undefined times (a negative one would hand minutes back to the service).
bool IsUsableTriple(const Math::Vector3& v)
{
    // NaN compares false with everything, so the sign test alone would let it through; isfinite is
    // what stops it.
    for (const float f : {v.x, v.y, v.z})
        if (!std::isfinite(f) || f < 0.f)
            return false;
    return true;
}

// The damage scale's three stops at 0, 0.5 and 1 (red, green, blue, alpha).
constexpr Math::Color kDamageStops[3] = {
    {0.0196f, 0.4f, 0.0f, 1.0f}, {0.9922f, 0.2353f, 0.0f, 1.0f}, {0.5333f, 0.0f, 0.0f, 1.0f}};
constexpr Math::Color kFalloffStops[3] = {
    {0.2471f, 0.8745f, 0.0f, 1.0f}, {0.9804f, 0.4392f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};

Math::Color Lerp(const Math::Color& a, const Math::Color& b, float t)
{
    return Math::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Splits the scale at the middle stop and stretches each half to 0..1 for Lerp: 0.75 falls in the
// upper half with t = 2 * 0.75 - 1 = 0.5, midway between stops 1 and 2. At exactly 0.5 the lower
// half gives t = 1, so the halves meet without a jump.
Math::Color OnScale(const Math::Color (&stops)[3], float x)
{
    // std::clamp would pass NaN on into every colour channel, so it becomes 0 first.
    x = std::isnan(x) ? 0.f : std::clamp(x, 0.f, 1.f);
    return x <= 0.5f ? Lerp(stops[0], stops[1], 2.f * x) : Lerp(stops[1], stops[2], 2.f * x - 1.f);
}

} // namespace

bool GarageMeshList::Build(lua_State* L)
{
    m_aMeshes.clear();
    const Core::LuaObject meshes = Core::LuaObject(L, lua_gettop(L)).GetByName("Meshes");
    if (!meshes.IsTable())
        return false;
    // Lua arrays count from 1. Elements that are not strings are skipped without an error, so the
    // list can end up shorter than the table.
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
    // Reset first, so that a record read a second time does not still count as loaded when one of
    // the early returns is taken.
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
    if (!LuaTryGetVector3(table["RepairTimes"], m_RepairTimes) || !IsUsableTriple(m_RepairTimes))
        return fail("RepairTimes");
    if (!LuaTryGetVector3(table["SkillRatios"], m_SkillRatios) || !IsUsableTriple(m_SkillRatios))
        return fail("SkillRatios");
    if (!LuaTryLoadCustomLoader(table, m_Meshes))
        return fail("Meshes");
    if (!LuaTryGetStringId(table["Camera"], m_sCamera))
        return fail("Camera");
    LuaTryGetStringId(table["Anim"], m_sAnim); // optional: without it the car idles
    // Has to follow the reading of RepairType, whose name becomes the segment's name and selects
    // its icon.
    if (!CreateNodes())
        return fail("(its HUD nodes)");
    m_sMissingKey.clear();
    m_bLoaded = true;
    return true;
}

bool RepairData::CreateNodes()
{
    using namespace Graphics;
    const char* pPart = m_RepairType.GetName();
    m_pSegment = CreateTexture(kWhiteTexture, HC_HUDCOORDS_0, PIVOT_TOP_LEFT, PIVOT_TOP_LEFT);
    m_pStateBar = CreateTexture(kWhiteTexture, HC_HUDCOORDS_0, PIVOT_TOP_LEFT, PIVOT_TOP_LEFT);
    m_pRepairBar = CreateTexture(kWhiteTexture, HC_HUDCOORDS_0, PIVOT_TOP_LEFT, PIVOT_TOP_LEFT);
    // The part's name is tested along with the nodes because SetName and AddSkin below both use
    // it.
    if (!m_pSegment || !m_pStateBar || !m_pRepairBar || !pPart)
        return false;
    QorHudStackDesc desc;
    desc.sName = "RepairGauge";
    desc.size = HC_HUDCOORDS_1; // fills the row's gauge: the bars span fractions of it
    m_pGaugeStack = new HudStack();
    if (m_pGaugeStack->Create(desc) != HUD_STATUS_OK)
        return false;
    m_pSegment->SetName(pPart);
    m_pStateBar->SetName("StateBar");
    m_pRepairBar->SetName("RepairBar");
    HudPanel* pIcon = m_pSegment->AddSkin("Icon", kIconSkinset, pPart, HC_HUDCOORDS_0, PIVOT_CENTER, PIVOT_CENTER);
    if (!pIcon)
        return false;
    pIcon->SetSize(HudCoords(kIconSize, kIconSize, 0.f, 0.f));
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
    // kLevelNone is -1 and an ordinary argument here; the range test keeps it from indexing the
    // table.
    return iLevel >= 0 && iLevel < kLevelCount ? kRemoved[iLevel] : 0.f;
}

float RepairData::GetDamageLeft(float fDamage, int iLevel)
{
    // Damage 0.5 at level 0 leaves 0.5 - 0.3 = 0.2; at level 1 the result would be -0.1 and
    // becomes 0.
    return std::max(0.f, fDamage - GetRemovedDamage(iLevel));
}

Math::Color RepairData::GetDamageColor(float x) { return OnScale(kDamageStops, x); }

Math::Color RepairData::GetFalloffColor(float x) { return OnScale(kFalloffStops, x); }
