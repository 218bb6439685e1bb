/*
 * Hands each loaded particle material to the one current watcher, held in a function-local static
 * strong pointer. NotifyMaterialLoaded reads that slot and does nothing while it is null, so
 * SetCurrent(nullptr) switches the watching off.
 */
#include "platform/render/ParticlesMaterialWatcher.h"

namespace Brenmor::Graphics {
namespace {
Core::StrongPtr<HHParticlesMaterialWatcher>& Current()
{
    static Core::StrongPtr<HHParticlesMaterialWatcher> s_pWatcher;
    return s_pWatcher;
}
} // namespace

QMU_IMPLEMENT_ROOT_TYPE(HHParticlesMaterialWatcher, "Brenmor::Graphics::HHParticlesMaterialWatcher")

void HHParticlesMaterialWatcher::SetCurrent(HHParticlesMaterialWatcher* pWatcher) { Current() = pWatcher; }
HHParticlesMaterialWatcher* HHParticlesMaterialWatcher::GetCurrent() { return Current().Get(); }

void HHParticlesMaterialWatcher::NotifyMaterialLoaded(ParticleMaterial& material)
{
    if (HHParticlesMaterialWatcher* pWatcher = GetCurrent())
        pWatcher->OnParticleMaterialLoaded(material);
}

} // namespace Brenmor::Graphics
