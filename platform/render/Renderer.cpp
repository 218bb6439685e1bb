/*
 * Owns the single renderer, created on first use, and records the display and sampler changes
 * asked of it. A display change takes two steps: the request is stored, then ApplyDisplayChange
 * makes it current.
 */
#include "platform/render/Renderer.h"

#include "platform/render/VideoDevice.h"

namespace Brenmor::Graphics {
namespace {
std::unique_ptr<Renderer>& Instance()
{
    static std::unique_ptr<Renderer> s_pRenderer;
    return s_pRenderer;
}
} // namespace

Renderer::Renderer() : m_pRenderLoop(std::make_unique<DeferredRenderLoop>(true, true)) {}

Renderer* Renderer::GetInstance()
{
    // The constructor is private, so std::make_unique could not call it.
    if (!Instance())
        Instance().reset(new Renderer());
    return Instance().get();
}

// Pointers from an earlier GetInstance dangle after this; the next call builds a fresh renderer.
void Renderer::ResetInstance() { Instance().reset(); }

void Renderer::RequestDisplayChange(const DisplaySettings& settings)
{
    m_requested = settings;
    m_bChangeRequested = true;
}

bool Renderer::ApplyDisplayChange()
{
    if (!m_bChangeRequested)
        return false;
    // Requests made before this point collapse into the last one, and count as one reset.
    m_current = m_requested;
    m_bChangeRequested = false;
    VideoDevice::GetInstance()->SetFullscreen(m_current.iWindowMode);
    ++m_iResetCount;
    return true;
}

const SamplerStateDesc& Renderer::GetSamplerStateDesc(int iIndex) const
{
    // Static, so the reference returned for a bad index stays valid.
    static const SamplerStateDesc s_default;
    return iIndex >= 0 && iIndex < kSamplerStateCount ? m_samplers[iIndex] : s_default;
}

bool Renderer::SetSamplerStateDesc(int iIndex, const SamplerStateDesc& desc)
{
    if (iIndex < 0 || iIndex >= kSamplerStateCount)
        return false;
    m_samplers[iIndex] = desc;
    ++m_samplerRebuilds[iIndex];
    return true;
}

int Renderer::GetSamplerStateRebuildCount(int iIndex) const
{
    return iIndex >= 0 && iIndex < kSamplerStateCount ? m_samplerRebuilds[iIndex] : 0;
}

} // namespace Brenmor::Graphics
