#pragma once
// The game's particle-material watcher: smoke and dust drawn with alpha or darkening
// blending go to the low-resolution blending pass, which keeps thick dust clouds cheap.
#include "platform/render/ParticlesMaterialWatcher.h"

class QorParticlesMaterialWatcher : public Brenmor::Graphics::HHParticlesMaterialWatcher {
    QMU_DECLARE_TYPE(QorParticlesMaterialWatcher)
public:
    void OnParticleMaterialLoaded(Brenmor::Graphics::ParticleMaterial& material) override;
};
