#pragma once
// The engine's watcher of particle materials: the engine hands it every particle material
// it loads, and a game may derive its own watcher to adjust how materials are drawn.
// Headless: a material is its name, its blending and whether it is drawn in the
// low-resolution blending pass.
#include <cstdint>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/object/TypeInfo.h"

namespace Brenmor::Graphics {

// How a material blends with what is behind it.
struct BlendInfo {
    enum Factor : uint8_t { ZERO, ONE, SRC_ALPHA, INV_SRC_ALPHA, DEST_COLOR };
    enum Operation : uint8_t { ADD, REVERSE_SUBTRACT };

    bool bEnabled = false;
    Factor eSource = ONE;
    Factor eDestination = ZERO;
    Operation eOperation = ADD;

    static BlendInfo EnableAlphaBlend() { return {true, SRC_ALPHA, INV_SRC_ALPHA, ADD}; }
    // Darkens what is behind by the source alpha: dest - src * alpha.
    static BlendInfo EnableDarkenAdditiveAlpha() { return {true, SRC_ALPHA, ONE, REVERSE_SUBTRACT}; }
    static BlendInfo EnableAdditive() { return {true, ONE, ONE, ADD}; }

    bool operator==(const BlendInfo& o) const
    {
        return bEnabled == o.bEnabled && eSource == o.eSource && eDestination == o.eDestination &&
               eOperation == o.eOperation;
    }
};

struct ParticleMaterial {
    std::string sName;
    BlendInfo blending;
    bool bLowResBlendingPass = false;
};

class HHParticlesMaterialWatcher : public Core::Intrusive {
    QMU_DECLARE_TYPE(HHParticlesMaterialWatcher)
public:
    // Called by the engine with each particle material it loads; the engine's own watcher
    // leaves materials as they are.
    virtual void OnParticleMaterialLoaded(ParticleMaterial& material) {}

    // Draws the material in the low-resolution blending pass.
    static void SetLowResBlendingPass(ParticleMaterial& material) { material.bLowResBlendingPass = true; }

    // The watcher the engine uses (null: materials are not watched). The engine holds a
    // reference to it.
    static void SetCurrent(HHParticlesMaterialWatcher* pWatcher);
    static HHParticlesMaterialWatcher* GetCurrent();
    // What the engine's particle loading runs for each material.
    static void NotifyMaterialLoaded(ParticleMaterial& material);
};

} // namespace Brenmor::Graphics
