/*
 * Stores the matrix it is given unchanged, together with its space flag, and counts the placement.
 */
#include "platform/audio/SoundListener3D.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(SoundListener3D, "Brenmor::GameServices::SoundListener3D", Component)

void SoundListener3D::SetTransform(const Math::Matrix34& transform, bool bWorld)
{
    m_transform = transform;
    m_bTransformWorld = bWorld;
    ++m_uTransformCount;
}

} // namespace Brenmor::GameServices
