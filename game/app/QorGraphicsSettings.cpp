/*
 * Holds the player's graphics choices as indexes into the display modes and the preset lists, and
 * carries them to the renderer and the user settings. Create loads the presets, lists the modes
 * and then works out which indexes describe the running state; that order matters, since the
 * searches need filled lists. Menus change m_current, directly or through ApplyPreset, while
 * m_applied keeps the values Apply compares with to see whether the display must change. Apply
 * updates the live objects, then SaveUserSettings merges the choices into the settings text and
 * runs it over the Lua configuration. Indexes are resolved through At, so one outside its list
 * leaves that setting alone.
 */
#include "game/app/QorGraphicsSettings.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/VirtualPlatform.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaPlatformReaders.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/lua/QMULuaArray.h"
#include "platform/object/Actor.h"
#include "platform/object/EngineEvent.h"
#include "platform/render/GraphicsConfig.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/render/PublicManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/VideoDevice.h"

using Brenmor::Core::LuaScript;
using namespace Brenmor::Graphics;

// Set from Create until Destroy. Both test it first, so a second Create, or a Destroy without an
// instance, returns kFailure and changes nothing.
QorGraphicsSettings* QorGraphicsSettings::s_pInstance = nullptr;

namespace {

const char* const kPresetFile = "COMMON:/Tuning/GraphicPresets.cfg";

// The entry at a 0-based index, or null when the index is outside the list.
template <typename T>
const T* At(const std::vector<T>& list, int iIndex)
{
    // The sign is tested before the size, so -1 gives null. The pointer aims into the vector and
    // is good only until the list is changed.
    return iIndex >= 0 && iIndex < static_cast<int>(list.size()) ? &list[iIndex] : nullptr;
}

// Position of the first entry that matches; the last entry when none does (0 for none).
template <typename T, typename Pred>
int FindPreset(const std::vector<T>& list, Pred matches)
{
    // The first match wins, so of two presets equal in the compared fields the later one is not
    // reported. With four entries and no match the result is 3, which is a fallback and no proof
    // that the preset is in use.
    for (size_t i = 0; i < list.size(); ++i)
        if (matches(list[i]))
            return static_cast<int>(i);
    return list.empty() ? 0 : static_cast<int>(list.size()) - 1;
}

std::string IntText(int iValue) { return std::to_string(iValue); }
std::string BoolText(bool bValue) { return bValue ? "true" : "false"; }
std::string FloatText(float fValue)
{
    // 64 bytes hold the longest float in this format: sign, 39 digits, point and 6 decimals make
    // 47 characters. 0.7f is written as 0.700000; digits past the sixth decimal are lost, which
    // matters because ReadCurrentValues compares floats exactly.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(fValue));
    return buffer;
}
// The quotes belong to the value, because it ends up as a string literal in Lua text that is run.
// A filter other than anisotropic is written as linear.
std::string FilterText(int iFilter) { return iFilter == FILTER_ANISOTROPIC ? "'Anisotropic'" : "'Linear'"; }

// Runs the body with "Engine.<pTable>" open in the Lua host; false when it is missing.
template <typename Body>
bool WithEngineTable(const char* pTable, Body body)
{
    // Each table opened is closed again in reverse order, also when pTable is missing and only
    // "Engine" was opened. The body does not run in that case, so variables it would fill keep the
    // values the caller gave them.
    LuaScript& lua = *LuaScript::GetInstance();
    if (!lua.OpenTable("Engine"))
        return false;
    const bool bOpen = lua.OpenTable(pTable);
    if (bOpen) {
        body(lua);
        lua.CloseTable();
    }
    lua.CloseTable();
    return bOpen;
}

} // namespace

int QorGraphicsSettings::Create()
{
    // The instance stays in place even if a later step fails. Without a usable presets file the
    // lists stay empty: the preset indexes become 0, and Apply skips the steps that need a preset.
    if (s_pInstance)
        return kFailure;
    s_pInstance = new QorGraphicsSettings();
    // the presets are data a user can edit: read once in the sandbox, never run in the game's state
    Brenmor::Core::LuaObject presets;
    if (Brenmor::Core::LuaSandbox::RunFile(Brenmor::Core::VirtualPath(kPresetFile), presets) ==
        Brenmor::Core::LuaSandbox::kOk)
        s_pInstance->m_presets.ReadFromTable(presets);
    else
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGraphicsSettings::Create",
                   "Graphics presets file %s is not used: it is missing or does not run as plain data", kPresetFile);
    s_pInstance->BuildDisplayModes();
    // Has to run before ReadCurrentValues, which copies the whole of m_current, display indexes
    // included, to m_applied.
    int iResult = s_pInstance->FindCurrentVideoMode();
    if (iResult == kOk)
        s_pInstance->ReadCurrentValues();
    return iResult;
}

int QorGraphicsSettings::Destroy()
{
    if (!s_pInstance)
        return kFailure;
    s_pInstance->m_presets.Clear();
    s_pInstance->m_displayModes.clear();
    delete s_pInstance;
    s_pInstance = nullptr;
    return kOk;
}

// Groups the 32-bit modes of the device by size, one entry per width and height with its distinct
// refresh rates. The device list is walked from its end: 1280x720 at 60, 1920x1080 at 60 and
// 1920x1080 at 120 give entry 0 as 1920x1080 with rates {120, 60} and entry 1 as 1280x720 with
// {60}. Saved choices are positions in this order, so changing the walk changes what an index
// means.
void QorGraphicsSettings::BuildDisplayModes()
{
    m_displayModes.clear();
    const std::vector<VideoMode>& modes = VideoDevice::GetInstance()->GetVideoModes(0);
    // Testing before the decrement keeps the unsigned index from wrapping, and an empty list runs
    // no pass.
    for (size_t i = modes.size(); i-- > 0;) {
        const VideoMode& mode = modes[i];
        if (mode.iColorDepth != 32)
            continue;
        QorDisplayMode* pEntry = nullptr;
        for (QorDisplayMode& entry : m_displayModes)
            if (entry.iWidth == mode.iWidth && entry.iHeight == mode.iHeight)
                pEntry = &entry;
        if (!pEntry) {
            // push_back may move the entries, so pEntry is looked up again for each mode and not
            // kept across passes.
            m_displayModes.push_back({mode.iWidth, mode.iHeight, {mode.iRefreshRate},
                                      Brenmor::WSprintf(u"%dx%d", mode.iWidth, mode.iHeight)});
            continue;
        }
        std::vector<int>& rates = pEntry->refreshRates;
        if (std::find(rates.begin(), rates.end(), mode.iRefreshRate) == rates.end())
            rates.push_back(mode.iRefreshRate);
    }
}

int QorGraphicsSettings::FindCurrentVideoMode()
{
    // Both results are positions, not sizes or hertz: with rates {120, 60}, a display at 60 gives
    // iRefreshRate 1. A size or rate that is not listed leaves its index at 0.
    const DisplaySettings& display = Renderer::GetInstance()->GetCurrentDisplay();
    m_current.iWindowMode = VideoDevice::GetInstance()->GetFullscreen();
    m_current.iDisplayMode = 0;
    m_current.iRefreshRate = 0;
    for (size_t i = 0; i < m_displayModes.size(); ++i) {
        const QorDisplayMode& mode = m_displayModes[i];
        if (mode.iWidth != display.iWidth || mode.iHeight != display.iHeight)
            continue;
        m_current.iDisplayMode = static_cast<int>(i);
        for (size_t r = 0; r < mode.refreshRates.size(); ++r)
            if (mode.refreshRates[r] == display.iRefreshRate)
                m_current.iRefreshRate = static_cast<int>(r);
        break;
    }
    return kOk;
}

// Translates the running state back into preset indexes. Shadows, vegetation and terrain are
// compared with the Lua configuration, filtering with the renderer's samplers, and crowd with the
// limit held by PublicManager.
void QorGraphicsSettings::ReadCurrentValues()
{
    const VideoDevice* pDevice = VideoDevice::GetInstance();
    m_current.bVSync = pDevice->GetVSync();
    m_current.bSmartVSync = pDevice->IsSmartVSyncEnabled();

    // What the configuration holds; the preset searches below compare against it.
    QorShadowPreset shadow{true, 0, 0, 0, 0, 0};
    float fTerrainLodCoef = 1.0f;
    // These keys are the ones SetUserSettingKeys writes, so a change to a name there must be made
    // here too, or the saved choice is not recognised on the next start.
    WithEngineTable("Renderer", [&](LuaScript& lua) {
        lua.ReadBool("FXAAActive", m_current.bFXAA);
        lua.ReadBool("SSAOActive", m_current.bSSAO);
        Brenmor::Core::ReadPlatformBool(lua, "EnableShadow", shadow.bEnableShadow);
        Brenmor::Core::ReadPlatformInt(lua, "CascadeCount", shadow.iCascadeCount);
        Brenmor::Core::ReadPlatformInt(lua, "CascadeShadowMapSize", shadow.iCascadeShadowMapSize);
        Brenmor::Core::ReadPlatformInt(lua, "ShadowCount", shadow.iSpotShadowNumber);
        Brenmor::Core::ReadPlatformInt(lua, "SpotShadowMapSize", shadow.iSpotShadowMapSize);
        Brenmor::Core::ReadPlatformInt(lua, "ShadowQuality", shadow.iShadowQuality);
        Brenmor::Core::ReadPlatformFloat(lua, "TerrainLodCoef", fTerrainLodCoef);
    });
    int iDensity = 0;
    float fLocalDensity = 0.0f;
    int iMaxLocalInstances = 0;
    WithEngineTable("GIS", [&](LuaScript& lua) {
        lua.ReadInt("Density", iDensity);
        lua.ReadFloat("LocalDensity", fLocalDensity);
        lua.ReadInt("MaxLocalInstancesPerChunk", iMaxLocalInstances);
    });
    const Renderer* pRenderer = Renderer::GetInstance();
    const SamplerStateDesc& high = pRenderer->GetSamplerStateDesc(kSamplerHighQuality);
    const SamplerStateDesc& medium = pRenderer->GetSamplerStateDesc(kSamplerMediumQuality);
    const int iMaxActors = Brenmor::GameServices::PublicManager::GetMaxActors();

    // Uses the struct's own equality, so all six fields must agree; a field added to
    // QorShadowPreset must also be read above, or no preset matches on it except by chance.
    m_current.iShadow = FindPreset(m_presets.shadow, [&](const QorShadowPreset& p) { return p == shadow; });
    m_current.iFiltering = FindPreset(m_presets.filtering, [&](const QorFilteringPreset& p) {
        // Comparing the minification filter is enough, since ApplyFiltering gives the
        // minification, magnification and mip filters one value.
        return p.iFilterHigh == high.iMinFilter && p.iFilterMedium == medium.iMinFilter &&
               p.iMaxAnisoHigh == high.iMaxAnisotropy && p.iMaxAnisoMedium == medium.iMaxAnisotropy;
    });
    // The three searches below go through the same scene list but compare different fields, so
    // they may settle on different entries, such as 2 for vegetation and 0 for crowd.
    // fGlobalDensity and iMaxGlobalInstancesPerChunk take no part in them.
    m_current.iVegetation = FindPreset(m_presets.scene, [&](const QorScenePreset& p) {
        return p.iDensity == iDensity && p.fLocalDensity == fLocalDensity &&
               p.iMaxLocalInstancesPerChunk == iMaxLocalInstances;
    });
    m_current.iTerrain =
        FindPreset(m_presets.scene, [&](const QorScenePreset& p) { return p.fTerrainLodCoef == fTerrainLodCoef; });
    m_current.iCrowd =
        FindPreset(m_presets.scene, [&](const QorScenePreset& p) { return p.iCrowdMaxActors == iMaxActors; });
    // Makes the detected state the baseline against which Apply looks for a display change.
    m_applied = m_current;
}

// Finds the whole quality level that equals the current choices. Levels are numbered from 1
// because 0 means that none fits: a match at list position 2 returns 3, and ApplyPreset(3) reads
// position 2 again. Window mode, resolution, refresh rate and VSync are not part of a level.
int QorGraphicsSettings::GetPresetIndex() const
{
    for (size_t i = 0; i < m_presets.quality.size(); ++i) {
        const QorQualityPreset& p = m_presets.quality[i];
        if (p.bFXAA == m_current.bFXAA && p.bSSAO == m_current.bSSAO && p.iShadowQuality == m_current.iShadow &&
            p.iFiltering == m_current.iFiltering && p.iVegetationDensity == m_current.iVegetation &&
            p.iTerrainQuality == m_current.iTerrain && p.iCrowdDensity == m_current.iCrowd)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Copies a level into m_current and nothing more; the renderer is not touched until Apply. Number
// 0, the answer for no matching level, becomes index -1 and changes nothing.
void QorGraphicsSettings::ApplyPreset(int iPreset)
{
    const QorQualityPreset* p = At(m_presets.quality, iPreset - 1);
    if (!p)
        return;
    m_current.bFXAA = p->bFXAA;
    m_current.bSSAO = p->bSSAO;
    m_current.iShadow = p->iShadowQuality;
    m_current.iFiltering = p->iFiltering;
    m_current.iVegetation = p->iVegetationDensity;
    m_current.iTerrain = p->iTerrainQuality;
    m_current.iCrowd = p->iCrowdDensity;
}

int QorGraphicsSettings::Apply(uint8_t& uResult, const Values& v, bool bForce)
{
    VideoDevice* pDevice = VideoDevice::GetInstance();
    Renderer* pRenderer = Renderer::GetInstance();
    // Direct3D 9 fixes the presentation interval when the device is created or reset, so there a
    // changed VSync has to go through the display change path even if the mode is the same.
    const bool bVSyncNeedsReset = pDevice->GetDirectXVersion() == 9 && v.bVSync != m_applied.bVSync;
    const bool bModeChange = bForce || v.iWindowMode != m_applied.iWindowMode ||
                             v.iDisplayMode != m_applied.iDisplayMode || v.iRefreshRate != m_applied.iRefreshRate ||
                             bVSyncNeedsReset;
    // Set ahead of the display change below, which is the step that a VSync change waits for on
    // version 9.
    pDevice->SetVSync(v.bVSync);
    pDevice->EnableSmartVSync(v.bSmartVSync);

    uResult = 0;
    if (bModeChange) {
        // The rate index counts within the chosen mode, so it can be checked only once the mode is
        // known. Either index being out of range leaves uResult at 0.
        const QorDisplayMode* pMode = At(m_displayModes, v.iDisplayMode);
        const int* pRate = pMode ? At(pMode->refreshRates, v.iRefreshRate) : nullptr;
        if (pRate) {
            // Starts from a copy of the current settings, so fields not set here keep their
            // values.
            DisplaySettings display = pRenderer->GetCurrentDisplay();
            display.iWidth = pMode->iWidth;
            display.iHeight = pMode->iHeight;
            display.iRefreshRate = *pRate;
            display.iWindowMode = v.iWindowMode;
            pRenderer->RequestDisplayChange(display);
            pRenderer->ApplyDisplayChange();
            uResult = 1;
        } else {
            // an index past the lists names no mode: keep the one the device has
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorGraphicsSettings::Apply",
                       "No display mode %d / refresh rate %d; the display is kept", v.iDisplayMode, v.iRefreshRate);
        }
    }

    // A renderer may have no loop, and a loop may lack either effect; the choice still reaches the
    // configuration through the save below.
    if (RenderLoop* pLoop = pRenderer->GetCurrentRenderLoop()) {
        if (PostProcess* pFXAA = pLoop->GetFXAA())
            pFXAA->SetEnabled(v.bFXAA);
        if (PostProcess* pSSAO = pLoop->GetSSAO())
            pSSAO->SetEnabled(v.bSSAO);
    }
    // Each step below is skipped when its index names no preset (an empty or short list).
    ApplyShadows(v.iShadow);
    ApplyFiltering(v.iFiltering);
    // Crowd, terrain and vegetation index one shared list and each takes its own fields from the
    // entry: v.iCrowd = 2 uses only iCrowdMaxActors of entry 2, whatever terrain uses.
    if (const QorScenePreset* pCrowd = At(m_presets.scene, v.iCrowd))
        Brenmor::GameServices::PublicManager::SetMaxActors(pCrowd->iCrowdMaxActors);
    if (const QorScenePreset* pTerrain = At(m_presets.scene, v.iTerrain)) {
        for (Brenmor::GameServices::Actor* pActor : Brenmor::GameServices::Actor::GetActorList())
            if (auto* pHeightmap = Brenmor::GetComponent<Brenmor::GameServices::HeightmapComponent>(pActor))
                pHeightmap->SetTerrainLodCoef(pTerrain->fTerrainLodCoef);
    }
    // vegetation takes effect only through the configuration written here
    const int iResult = SaveUserSettings(false);
    // Sent after the save so that listeners reading the configuration find the values just merged.
    // It goes out even if the save failed, because the changes made to the renderer above stand.
    Brenmor::GameServices::SendEventImmediate(Brenmor::GameServices::Event::s_evPlatformSettingsChanged);
    m_uPending = 1;
    return iResult;
}

void QorGraphicsSettings::ApplyShadows(int iShadow) const
{
    const QorShadowPreset* p = At(m_presets.shadow, iShadow);
    if (!p)
        return;
    // The light count is no part of a preset: it comes from the configuration, and the default
    // stands when the Renderer table is missing.
    int iLightCount = kDefaultLightCount;
    WithEngineTable("Renderer", [&](LuaScript& lua) { Brenmor::Core::ReadPlatformInt(lua, "LightCount", iLightCount); });
    const ShadowMapSettings shadowMaps{iLightCount, p->iSpotShadowNumber, p->iSpotShadowMapSize, p->iShadowQuality};
    Renderer* pRenderer = Renderer::GetInstance();
    pRenderer->SetShadowMapSettings(shadowMaps);
    // A count of 0 turns the cascades off through the first member: CascadeCount 0 with size 1024
    // gives {false, 1024, 0}.
    const CascadeShadowDesc cascades{p->iCascadeCount != 0, p->iCascadeShadowMapSize, p->iCascadeCount};
    RenderLoop* pLoop = pRenderer->GetCurrentRenderLoop();
    // Cascades and the shadow switch exist on the deferred loop alone. With another loop, or none,
    // just the shadow map settings given to the renderer above take effect.
    if (DeferredRenderLoop* pDeferred = pLoop ? pLoop->AsDeferred() : nullptr) {
        pDeferred->SetCascadeShadowDesc(cascades);
        pDeferred->GetDeferredLighting().SetShadowEnabled(p->bEnableShadow);
        pDeferred->GetDeferredLighting().SetShadowMaps(shadowMaps);
    }
}

void QorGraphicsSettings::ApplyFiltering(int iFiltering) const
{
    const QorFilteringPreset* p = At(m_presets.filtering, iFiltering);
    if (!p)
        return;
    Renderer* pRenderer = Renderer::GetInstance();
    auto setSampler = [pRenderer](int iSampler, int iFilter, int iMaxAniso) {
        // The description is copied, changed and set back, so that sampler fields outside
        // filtering are kept.
        SamplerStateDesc desc = pRenderer->GetSamplerStateDesc(iSampler);
        desc.iMinFilter = desc.iMagFilter = desc.iMipFilter = iFilter;
        desc.iMaxAnisotropy = iMaxAniso;
        pRenderer->SetSamplerStateDesc(iSampler, desc);
    };
    setSampler(kSamplerHighQuality, p->iFilterHigh, p->iMaxAnisoHigh);
    // Each alternate sampler must get the same values as its partner; ReadCurrentValues looks at
    // the main two only and would not notice a difference.
    setSampler(kSamplerHighQualityAlt, p->iFilterHigh, p->iMaxAnisoHigh);
    setSampler(kSamplerMediumQuality, p->iFilterMedium, p->iMaxAnisoMedium);
    setSampler(kSamplerMediumQualityAlt, p->iFilterMedium, p->iMaxAnisoMedium);
}

// Writes m_current into the parsed settings tree as Lua value texts. Device, shadow, filtering,
// crowd and terrain keys go under the name of the platform, while the anti-aliasing, occlusion and
// GIS keys are shared, which mirrors how ReadCurrentValues reads them.
void QorGraphicsSettings::SetUserSettingKeys(QMULuaArray& root) const
{
    const std::string sPlatform = Brenmor::Core::GetVirtualPlatformName();
    const std::string sDevice = "Engine.Device." + sPlatform + ".";
    const std::string sRenderer = "Engine.Renderer." + sPlatform + ".";
    auto set = [&root](const std::string& sPath, const std::string& sValue) { root.SetValue(sPath.c_str(), sValue); };
    const Values& v = m_current;

    // Keys whose value names no mode or preset are left as the file has them.
    if (const QorDisplayMode* pMode = At(m_displayModes, v.iDisplayMode)) {
        set(sDevice + "Width", IntText(pMode->iWidth));
        set(sDevice + "Height", IntText(pMode->iHeight));
        // Tested apart from the size: a valid mode with a bad rate index still saves width and
        // height.
        if (const int* pRate = At(pMode->refreshRates, v.iRefreshRate))
            set(sDevice + "RefreshRate", IntText(*pRate));
    }
    set(sDevice + "Fullscreen", IntText(v.iWindowMode));
    set(sDevice + "VSync", BoolText(v.bVSync));
    set(sDevice + "SmartVSync", BoolText(v.bSmartVSync));
    set("Engine.Renderer.FXAAActive", BoolText(v.bFXAA));
    set("Engine.Renderer.SSAOActive", BoolText(v.bSSAO));
    // The spot shadow number is stored as ShadowCount here, although the presets file calls it
    // SpotShadowNumber.
    if (const QorShadowPreset* p = At(m_presets.shadow, v.iShadow)) {
        set(sRenderer + "EnableShadow", BoolText(p->bEnableShadow));
        set(sRenderer + "CascadeCount", IntText(p->iCascadeCount));
        set(sRenderer + "CascadeShadowMapSize", IntText(p->iCascadeShadowMapSize));
        set(sRenderer + "ShadowCount", IntText(p->iSpotShadowNumber));
        set(sRenderer + "SpotShadowMapSize", IntText(p->iSpotShadowMapSize));
        set(sRenderer + "ShadowQuality", IntText(p->iShadowQuality));
    }
    if (const QorFilteringPreset* p = At(m_presets.filtering, v.iFiltering)) {
        set(sRenderer + "TextureFilteringQualityHigh", FilterText(p->iFilterHigh));
        set(sRenderer + "TextureFilteringQualityMedium", FilterText(p->iFilterMedium));
        set(sRenderer + "MaxAnisoQualityHigh", IntText(p->iMaxAnisoHigh));
        set(sRenderer + "MaxAnisoQualityMedium", IntText(p->iMaxAnisoMedium));
    }
    if (const QorScenePreset* p = At(m_presets.scene, v.iCrowd))
        set(sRenderer + "PublicMaxActors", IntText(p->iCrowdMaxActors));
    if (const QorScenePreset* p = At(m_presets.scene, v.iTerrain))
        set(sRenderer + "TerrainLodCoef", FloatText(p->fTerrainLodCoef));
    // Vegetation has no direct call in Apply, so these three keys are the way the choice takes
    // effect.
    if (const QorScenePreset* p = At(m_presets.scene, v.iVegetation)) {
        set("Engine.GIS.Density", IntText(p->iDensity));
        set("Engine.GIS.LocalDensity", FloatText(p->fLocalDensity));
        set("Engine.GIS.MaxLocalInstancesPerChunk", IntText(p->iMaxLocalInstancesPerChunk));
    }
}

// Merges the current choices into the user's settings and makes the live Lua tables take them.
// With bWrite false, as Apply calls it, the file is read but not written, so the change lasts for
// the session. A file that cannot be read or parsed ends the call before the live tables are
// touched.
int QorGraphicsSettings::SaveUserSettings(bool bWrite)
{
    const char* const pFunction = "QorGraphicsSettings::SaveUserSettings";
    const std::string sPath = Brenmor::Game::UserSettingsFile::GetHostPath();
    std::string sText;
    if (Brenmor::Game::UserSettingsFile::Read(sPath, sText) != kOk)
        return kFailure;
    // The file is outside input: it is parsed in the configuration sandbox, and only the
    // data it sets (never its code) reaches the text run below.
    QMULuaArray root;
    if (!root.Build(sText, "=UserSettings.cfg")) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction,
                   "The user settings file %s does not parse; the settings were not saved", sPath.c_str());
        return kFailure;
    }
    SetUserSettingKeys(root);
    // The Engine branch needs no null test because SetUserSettingKeys has just set keys under it,
    // whatever the indexes are; UserSettings may be absent. Only these two branches are carried
    // over, so other top-level names in the file do not reach the new text.
    std::string sNewText = root.GetBranch("Engine")->LineDump("Engine");
    if (const QMULuaArray* pUser = root.GetBranch("UserSettings"); pUser && !pUser->IsEmpty())
        sNewText += pUser->Dump("UserSettings");

    // the new text is built from the user's file: it too runs in the sandbox, over data copies
    // of the live tables, which then take its values
    int iResult = Brenmor::Core::LuaSandbox::RunOverGlobals(sNewText.data(), sNewText.size(), "=UserSettings",
                                                            {"Engine", "UserSettings"});
    // the original skipped a file it could not open without a word; the caller now learns it
    if (bWrite && Brenmor::Game::UserSettingsFile::Write(sPath, sNewText) != kOk)
        iResult = kFailure;
    // A successful write does not replace a failure of the sandbox run, so kOk means that each
    // step asked for worked.
    return iResult;
}
