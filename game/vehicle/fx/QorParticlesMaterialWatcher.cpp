/*
 * Compares each loaded particle material's whole blend state with two presets and moves exact
 * matches to the low-resolution pass, leaving others alone.
 */
#include "game/vehicle/fx/QorParticlesMaterialWatcher.h"

using Brenmor::Graphics::BlendInfo;

QMU_IMPLEMENT_TYPE(QorParticlesMaterialWatcher, "QorParticlesMaterialWatcher",
                   Brenmor::Graphics::HHParticlesMaterialWatcher)

void QorParticlesMaterialWatcher::OnParticleMaterialLoaded(Brenmor::Graphics::ParticleMaterial& material)
{
    // Built once, on the first call.
    static const BlendInfo s_darkenAdditiveAlpha = BlendInfo::EnableDarkenAdditiveAlpha();
    static const BlendInfo s_alphaBlend = BlendInfo::EnableAlphaBlend();
    if (material.blending == s_darkenAdditiveAlpha || material.blending == s_alphaBlend)
        SetLowResBlendingPass(material);
}
