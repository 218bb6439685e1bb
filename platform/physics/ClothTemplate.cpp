/*
 * Collects the spheres and capsules a cloth would touch in the current frame, stamped with the
 * index of the frame they belong to. The add calls and Manage compare that stamp with the game's
 * frame index and empty both lists when it differs, so whichever runs first in a frame clears and
 * the later ones keep what is there. Capsules hold sphere indices, so a capsule can only be added
 * after both of its spheres.
 */
#include "platform/physics/ClothTemplate.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(ClothTemplate, "Brenmor::GameServices::ClothTemplate", Component)

namespace {

// Without a game context this answers 0, which equals the initial stamp, so a fresh cloth then
// keeps its shapes from call to call.
uint64_t CurrentFrame()
{
    return Game::GameContext::s_pInstance ? Game::GameContext::s_pInstance->GetFrameIndex() : 0;
}

} // namespace

void ClothTemplate::BeginFrameIfNew()
{
    const uint64_t uFrame = CurrentFrame();
    if (uFrame == m_uShapesFrame)
        return;
    m_spheres.clear();
    m_capsules.clear();
    m_uShapesFrame = uFrame;
}

int ClothTemplate::Manage(Game::GameContext& context)
{
    // Shapes added earlier in this frame (by components updated before the cloth) stay.
    if (m_uShapesFrame != context.GetFrameIndex()) {
        m_spheres.clear();
        m_capsules.clear();
        m_uShapesFrame = context.GetFrameIndex();
    }
    return 0;
}

int ClothTemplate::AddCollisionSphere(const Math::Vector3& vCenter, float fRadius)
{
    // Runs before the checks, so even a refused sphere drops the shapes of an earlier frame.
    BeginFrameIfNew();
    if (!vCenter.IsValid() || !std::isfinite(fRadius) || fRadius <= 0.f) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "ClothTemplate::AddCollisionSphere", "Invalid collision sphere (radius %g)",
                   static_cast<double>(fRadius));
        return -1;
    }
    if (m_spheres.size() >= kMaxSpheres) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "ClothTemplate::AddCollisionSphere", "Too many collision spheres (max %u)",
                   static_cast<unsigned>(kMaxSpheres));
        return -1;
    }
    m_spheres.push_back({vCenter, fRadius});
    return static_cast<int>(m_spheres.size()) - 1;
}

bool ClothTemplate::AddCollisionCapsule(int iFirstSphere, int iSecondSphere)
{
    // In a new frame this empties the spheres first, so indices kept from the last frame are
    // refused: 0 and 1 fail against a count of 0.
    BeginFrameIfNew();
    const int iCount = static_cast<int>(m_spheres.size());
    if (iFirstSphere < 0 || iFirstSphere >= iCount || iSecondSphere < 0 || iSecondSphere >= iCount) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "ClothTemplate::AddCollisionCapsule", "Capsule joins unknown spheres %d and %d",
                   iFirstSphere, iSecondSphere);
        return false;
    }
    if (m_capsules.size() >= kMaxCapsules) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "ClothTemplate::AddCollisionCapsule", "Too many collision capsules (max %u)",
                   static_cast<unsigned>(kMaxCapsules));
        return false;
    }
    m_capsules.push_back({iFirstSphere, iSecondSphere});
    return true;
}

} // namespace Brenmor::GameServices
