#pragma once
// Render loops: the sequence of passes the renderer runs each frame. Headless, a loop
// keeps the settings the game gives it: which of its post-processes are enabled and,
// for the deferred loop, the sun's shadow cascades and the deferred lighting's shadows.
#include <memory>

#include "platform/math/Vector.h"
#include "platform/render/PostProcessManager.h"

namespace Brenmor::Graphics {

// The sun's cascaded shadow maps.
struct CascadeShadowDesc {
    bool bEnabled = true;
    int iShadowMapSize = 2048; // texels per side of each cascade map
    int iCascadeCount = 3;     // 0..4

    bool operator==(const CascadeShadowDesc&) const = default;
};

// Shadow maps of the local lights.
struct ShadowMapSettings {
    int iLightCount = 80;          // lights the deferred lighting handles per frame
    int iSpotShadowCount = 4;      // spot lights that cast shadows at once
    int iSpotShadowMapSize = 1024; // texels per side of each spot shadow map
    int iShadowQuality = 9;        // filtering taps level, 0..9

    bool operator==(const ShadowMapSettings&) const = default;
};

class PostProcess {
public:
    PostProcess() = default;
    explicit PostProcess(const Math::Vector3& vParameters) : m_vParameters(vParameters) {}

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    // The pass's three tuning values (their meaning is the pass's own; the SSAO pass starts
    // at 0.36, 0.9, 3.0).
    const Math::Vector3& GetParameters() const { return m_vParameters; }
    void SetParameters(const Math::Vector3& vParameters) { m_vParameters = vParameters; }

private:
    bool m_bEnabled = true;
    Math::Vector3 m_vParameters;
};

class DeferredLighting {
public:
    bool IsShadowEnabled() const { return m_bShadow; }
    void SetShadowEnabled(bool bEnabled) { m_bShadow = bEnabled; }
    const ShadowMapSettings& GetShadowMaps() const { return m_shadowMaps; }
    // Rebuilds the shadow maps of the local lights for the settings.
    void SetShadowMaps(const ShadowMapSettings& settings) { m_shadowMaps = settings; }

private:
    bool m_bShadow = true;
    ShadowMapSettings m_shadowMaps;
};

class DeferredRenderLoop;

class RenderLoop {
public:
    // A loop with the FXAA and SSAO post-processes it is built with.
    RenderLoop(bool bHasFXAA, bool bHasSSAO);
    virtual ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    // Null when the loop has no such post-process.
    PostProcess* GetFXAA() const { return m_pFXAA.get(); }
    PostProcess* GetSSAO() const { return m_pSSAO.get(); }
    // The game's named post-processes (speed blur, fades...), empty until the game adds them.
    PostProcessManager* GetPostProcessManager() const { return m_pPostProcesses.get(); }
    // This loop as a deferred one, or null for a forward loop.
    virtual DeferredRenderLoop* AsDeferred() { return nullptr; }
    // Whether the loop draws the scene as seen from inside a car (its passes' meaning).
    bool IsInterior() const { return m_bInterior; }
    void SetInterior(bool bInterior) { m_bInterior = bInterior; }
    // How fast the particles live relative to game time (1 normal, 0 frozen): still shots
    // slow them down without slowing the game.
    void SetParticleTimeFactor(float fFactor) { m_fParticleTimeFactor = fFactor; }
    float GetParticleTimeFactor() const { return m_fParticleTimeFactor; }

private:
    bool m_bInterior = false;
    float m_fParticleTimeFactor = 1.f;
    std::unique_ptr<PostProcess> m_pFXAA;
    std::unique_ptr<PostProcess> m_pSSAO;
    std::unique_ptr<PostProcessManager> m_pPostProcesses = std::make_unique<PostProcessManager>();
};

class DeferredRenderLoop : public RenderLoop {
public:
    DeferredRenderLoop(bool bHasFXAA, bool bHasSSAO) : RenderLoop(bHasFXAA, bHasSSAO) {}

    DeferredRenderLoop* AsDeferred() override { return this; }
    const CascadeShadowDesc& GetCascadeShadowDesc() const { return m_cascades; }
    void SetCascadeShadowDesc(const CascadeShadowDesc& desc) { m_cascades = desc; }
    DeferredLighting& GetDeferredLighting() { return m_lighting; }

private:
    CascadeShadowDesc m_cascades;
    DeferredLighting m_lighting;
};

} // namespace Brenmor::Graphics
