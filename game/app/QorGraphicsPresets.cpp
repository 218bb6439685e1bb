/*
 * Turns the Lua tables of the presets file into four typed lists. ReadFromTable empties the lists,
 * pushes the table on its own Lua stack and runs ReadList once per list, with a small reader for
 * the entry type as the callback. A reader fills a struct that already holds its defaults, so it
 * needs no handling of its own for absent keys.
 */
#include "game/app/QorGraphicsPresets.h"

#include <string>

#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/GraphicsConfig.h"

using Brenmor::Core::LuaScript;

namespace {

// Calls read(L, iEntry, entry) for each table of the array pName of the table at iTable
// from index 1 on.
template <typename Entry, typename ReadFn>
void ReadList(lua_State* L, int iTable, const char* pName, std::vector<Entry>& out, ReadFn read)
{
    out.clear();
    lua_getfield(L, iTable, pName);
    if (lua_istable(L, -1)) {
        const int iList = lua_gettop(L);
        for (int i = 1; i <= QorGraphicsPresets::kMaxPresetsPerList; ++i) {
            lua_rawgeti(L, iList, i);
            // The first index that holds no table ends the list: with tables at 1, 2 and 4, out
            // gets two entries and index 4 is not reached.
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // Built anew on each pass, so a key missing here falls back to its default and not to
            // the value of the entry before.
            Entry entry;
            // The entry is passed by absolute index, which stays right while a reader pushes field
            // values. The reader must leave the stack as it found it, or the pop below takes the
            // wrong value.
            read(L, lua_gettop(L), entry);
            out.push_back(entry);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void ReadShadow(lua_State* L, int t, QorShadowPreset& p)
{
    LuaScript::ReadBoolField(L, t, "EnableShadow", p.bEnableShadow);
    LuaScript::ReadIntField(L, t, "CascadeCount", p.iCascadeCount);
    LuaScript::ReadIntField(L, t, "CascadeShadowMapSize", p.iCascadeShadowMapSize);
    LuaScript::ReadIntField(L, t, "SpotShadowNumber", p.iSpotShadowNumber);
    LuaScript::ReadIntField(L, t, "SpotShadowMapSize", p.iSpotShadowMapSize);
    LuaScript::ReadIntField(L, t, "ShadowQuality", p.iShadowQuality);
}

// The filters are given as names, so the defaults are names too and go through the same
// conversion; the iFilterHigh and iFilterMedium defaults of the struct are always overwritten
// here.
void ReadFiltering(lua_State* L, int t, QorFilteringPreset& p)
{
    std::string sHigh = "Anisotropic";
    std::string sMedium = "Linear";
    LuaScript::ReadStringField(L, t, "TextureFilteringQualityHigh", sHigh);
    LuaScript::ReadStringField(L, t, "TextureFilteringQualityMedium", sMedium);
    p.iFilterHigh = Brenmor::Graphics::FilterFromQualityName(sHigh);
    p.iFilterMedium = Brenmor::Graphics::FilterFromQualityName(sMedium);
    LuaScript::ReadIntField(L, t, "MaxAnisoQualityHigh", p.iMaxAnisoHigh);
    LuaScript::ReadIntField(L, t, "MaxAnisoQualityMedium", p.iMaxAnisoMedium);
}

void ReadScene(lua_State* L, int t, QorScenePreset& p)
{
    LuaScript::ReadIntField(L, t, "CrowdMaxActors", p.iCrowdMaxActors);
    LuaScript::ReadIntField(L, t, "Density", p.iDensity);
    LuaScript::ReadFloatField(L, t, "GlobalDensity", p.fGlobalDensity);
    LuaScript::ReadFloatField(L, t, "LocalDensity", p.fLocalDensity);
    LuaScript::ReadIntField(L, t, "MaxGlobalInstancesPerChunk", p.iMaxGlobalInstancesPerChunk);
    LuaScript::ReadIntField(L, t, "MaxLocalInstancesPerChunk", p.iMaxLocalInstancesPerChunk);
    LuaScript::ReadFloatField(L, t, "TerrainLodCoef", p.fTerrainLodCoef);
}

// The five numbers are 0-based indexes although the Lua arrays start at 1: ShadowQuality = 0 picks
// GraphicsPresetShadow[1]. In a shadow preset the same key is a filtering level instead.
void ReadQuality(lua_State* L, int t, QorQualityPreset& p)
{
    LuaScript::ReadBoolField(L, t, "FXAA", p.bFXAA);
    LuaScript::ReadBoolField(L, t, "SSAO", p.bSSAO);
    LuaScript::ReadIntField(L, t, "ShadowQuality", p.iShadowQuality);
    LuaScript::ReadIntField(L, t, "Filtering", p.iFiltering);
    LuaScript::ReadIntField(L, t, "VegetationDensity", p.iVegetationDensity);
    LuaScript::ReadIntField(L, t, "TerrainQuality", p.iTerrainQuality);
    LuaScript::ReadIntField(L, t, "CrowdDensity", p.iCrowdDensity);
}

} // namespace

void QorGraphicsPresets::ReadFromTable(const Brenmor::Core::LuaObject& table)
{
    // Comes before the test, so a table that cannot be read leaves four empty lists and not the
    // previous presets.
    Clear();
    lua_State* L = table.GetCState();
    if (!L || !table.IsTable())
        return;
    table.Push(L);
    const int iTable = lua_gettop(L);
    ReadList(L, iTable, "GraphicsPresetShadow", shadow, ReadShadow);
    ReadList(L, iTable, "GraphicsPresetFiltering", filtering, ReadFiltering);
    ReadList(L, iTable, "GraphicsPresetScene", scene, ReadScene);
    ReadList(L, iTable, "GraphicsPreset", quality, ReadQuality);
    // Drops the pushed table and anything above it, which returns the stack to its height on
    // entry.
    lua_settop(L, iTable - 1);
}

void QorGraphicsPresets::Clear()
{
    quality.clear();
    shadow.clear();
    filtering.clear();
    scene.clear();
}
