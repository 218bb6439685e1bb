#pragma once
// The renderer: its display mode, the mode-switch requests the game makes, the sampler
// states shared by the materials, the local lights' shadow-map settings and the current
// render loop. Headless: nothing is drawn; every request is kept so that tests and tools
// can read what the device would have done.
#include <array>
#include <memory>

#include "platform/render/RenderLoop.h"

namespace Brenmor::Graphics {

struct DisplaySettings {
    int iWidth = 1920;          // pixels
    int iHeight = 1080;         // pixels
    int iRefreshRate = 60;      // Hz
    int iWindowMode = 1;        // the video device's full-screen value
    int iMultiSampleCount = 1;  // samples per pixel of the back buffer

    bool operator==(const DisplaySettings&) const = default;
};

// Texture filters of a sampler state.
enum SamplerFilter : int { FILTER_NONE = 0, FILTER_POINT = 1, FILTER_LINEAR = 2, FILTER_ANISOTROPIC = 3 };

// Defaults: the engine's default render state (anisotropic, at most 2 samples).
struct SamplerStateDesc {
    int iMinFilter = FILTER_ANISOTROPIC; // SamplerFilter
    int iMagFilter = FILTER_ANISOTROPIC; // SamplerFilter
    int iMipFilter = FILTER_ANISOTROPIC; // SamplerFilter
    int iMaxAnisotropy = 2;              // 1..16, used by the anisotropic filter

    bool operator==(const SamplerStateDesc&) const = default;
};

class Renderer {
public:
    static constexpr int kSamplerStateCount = 16;

    static Renderer* GetInstance();
    // Back to the start-up state (tests).
    static void ResetInstance();

    // The mode the back buffer has now.
    const DisplaySettings& GetCurrentDisplay() const { return m_current; }
    // Sets the mode the device starts with (engine start-up).
    void SetCurrentDisplay(const DisplaySettings& settings) { m_current = settings; }
    // Asks for a switch to another mode; ApplyDisplayChange performs it.
    void RequestDisplayChange(const DisplaySettings& settings);
    // Resets the device into the requested mode (the video device takes its full-screen
    // value); false when nothing was requested.
    bool ApplyDisplayChange();
    bool HasPendingDisplayChange() const { return m_bChangeRequested; }
    // Device resets done by ApplyDisplayChange since start-up.
    int GetDisplayResetCount() const { return m_iResetCount; }

    // Sampler states by index; an index out of range reads a default state and changes
    // nothing.
    const SamplerStateDesc& GetSamplerStateDesc(int iIndex) const;
    // Stores the description and rebuilds the sampler state from it; false out of range.
    bool SetSamplerStateDesc(int iIndex, const SamplerStateDesc& desc);
    // Rebuilds of the state since start-up.
    int GetSamplerStateRebuildCount(int iIndex) const;

    const ShadowMapSettings& GetShadowMapSettings() const { return m_shadowMaps; }
    void SetShadowMapSettings(const ShadowMapSettings& settings) { m_shadowMaps = settings; }

    // The loop the renderer runs (a deferred loop with FXAA and SSAO at start-up).
    RenderLoop* GetCurrentRenderLoop() const { return m_pRenderLoop.get(); }
    void SetCurrentRenderLoop(std::unique_ptr<RenderLoop> pLoop) { m_pRenderLoop = std::move(pLoop); }

private:
    Renderer();

    DisplaySettings m_current;
    DisplaySettings m_requested;
    bool m_bChangeRequested = false;
    int m_iResetCount = 0;
    std::array<SamplerStateDesc, kSamplerStateCount> m_samplers;
    std::array<int, kSamplerStateCount> m_samplerRebuilds{};
    ShadowMapSettings m_shadowMaps;
    std::unique_ptr<RenderLoop> m_pRenderLoop;
};

} // namespace Brenmor::Graphics
