/*
 * Carries settings from the script's "Engine" table to the video device, the renderer and the
 * crowd manager. Each step starts from the value in force, lets the script overwrite it and hands
 * the result back, so a missing key changes nothing. Tables are opened and closed in nested pairs,
 * and the reads inside depend on which table is open at that moment.
 */
#include "platform/render/GraphicsConfig.h"

#include "platform/lua/LuaPlatformReaders.h"
#include "platform/render/PublicManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/VideoDevice.h"

namespace Brenmor::Graphics {
namespace {

using Core::LuaScript;

// The full-screen value: the built-in script says true or false, the user's settings
// file the engine's number.
void ReadWindowMode(LuaScript& lua, int& iWindowMode)
{
    // The number is tried first and the boolean is read only when that fails; with neither present
    // the mode keeps the value passed in.
    bool bFullscreen = false;
    if (!lua.ReadInt("Fullscreen", iWindowMode) && lua.ReadBool("Fullscreen", bFullscreen))
        iWindowMode = bFullscreen ? 1 : 0;
}

void ConfigureDevice(LuaScript& lua)
{
    VideoDevice* pDevice = VideoDevice::GetInstance();
    Renderer* pRenderer = Renderer::GetInstance();
    DisplaySettings display = pRenderer->GetCurrentDisplay();
    Core::ReadPlatformInt(lua, "Width", display.iWidth);
    Core::ReadPlatformInt(lua, "Height", display.iHeight);
    Core::ReadPlatformInt(lua, "RefreshRate", display.iRefreshRate);
    ReadWindowMode(lua, display.iWindowMode);
    // Full screen can have two types and so does not go through the platform readers; the
    // platform's sub-table is opened by hand. Reading it second lets it win: a common false (0)
    // followed by a platform true ends as 1.
    if (lua.OpenTable(Core::GetVirtualPlatformName())) {
        ReadWindowMode(lua, display.iWindowMode);
        lua.CloseTable();
    }
    pRenderer->SetCurrentDisplay(display);
    pDevice->SetFullscreen(display.iWindowMode);

    bool bValue = pDevice->GetVSync();
    if (Core::ReadPlatformBool(lua, "VSync", bValue))
        pDevice->SetVSync(bValue);
    bValue = pDevice->IsSmartVSyncEnabled();
    if (Core::ReadPlatformBool(lua, "SmartVSync", bValue))
        pDevice->EnableSmartVSync(bValue);
    int iVersion = pDevice->GetDirectXVersion();
    if (Core::ReadPlatformInt(lua, "DirectXVersion", iVersion))
        pDevice->SetDirectXVersion(iVersion);
}

void ConfigureSamplers(LuaScript& lua, const char* pFilterKey, const char* pAnisoKey, int iFirst, int iSecond)
{
    Renderer* pRenderer = Renderer::GetInstance();
    // Both states receive the description read from the first, so whatever the second held before
    // is replaced: after the high-quality call, state 9 equals state 8.
    SamplerStateDesc desc = pRenderer->GetSamplerStateDesc(iFirst);
    std::string sFilter;
    if (Core::ReadPlatformString(lua, pFilterKey, sFilter))
        desc.iMinFilter = desc.iMagFilter = desc.iMipFilter = FilterFromQualityName(sFilter);
    Core::ReadPlatformInt(lua, pAnisoKey, desc.iMaxAnisotropy);
    pRenderer->SetSamplerStateDesc(iFirst, desc);
    pRenderer->SetSamplerStateDesc(iSecond, desc);
}

void ConfigureRenderer(LuaScript& lua)
{
    ConfigureSamplers(lua, "TextureFilteringQualityHigh", "MaxAnisoQualityHigh", kSamplerHighQuality,
                      kSamplerHighQualityAlt);
    ConfigureSamplers(lua, "TextureFilteringQualityMedium", "MaxAnisoQualityMedium", kSamplerMediumQuality,
                      kSamplerMediumQualityAlt);
    int iMaxActors = GameServices::PublicManager::GetMaxActors();
    if (Core::ReadPlatformInt(lua, "PublicMaxActors", iMaxActors))
        GameServices::PublicManager::SetMaxActors(iMaxActors);
}

} // namespace

int FilterFromQualityName(const std::string& sName)
{
    return sName == "Anisotropic" ? FILTER_ANISOTROPIC : FILTER_LINEAR;
}

void ConfigureGraphicsFromScript()
{
    LuaScript& lua = *LuaScript::GetInstance();
    // A table that did not open is not closed; each successful open below has its own close, which
    // returns the script to the table around it.
    if (!lua.OpenTable("Engine"))
        return;
    if (lua.OpenTable("Device")) {
        ConfigureDevice(lua);
        lua.CloseTable();
    }
    if (lua.OpenTable("Renderer")) {
        ConfigureRenderer(lua);
        lua.CloseTable();
    }
    lua.CloseTable();
}

} // namespace Brenmor::Graphics
