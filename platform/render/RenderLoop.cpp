/*
 * Builds a loop's optional passes: each constructor flag chooses between an enabled pass and a
 * null pointer.
 */
#include "platform/render/RenderLoop.h"

namespace Brenmor::Graphics {

RenderLoop::RenderLoop(bool bHasFXAA, bool bHasSSAO)
    : m_pFXAA(bHasFXAA ? std::make_unique<PostProcess>() : nullptr),
      m_pSSAO(bHasSSAO ? std::make_unique<PostProcess>(Math::Vector3(0.36f, 0.9f, 3.0f)) : nullptr)
{
}

RenderLoop::~RenderLoop() = default;

} // namespace Brenmor::Graphics
