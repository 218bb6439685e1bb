#pragma once
// The point the 3D sounds are heard from. One sits on each car that the cameras may
// follow; the camera code switches the followed car's listener on and hands it the
// camera's place every frame, so the car is heard from where it is seen.
#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"

namespace Brenmor::GameServices {

class SoundListener3D : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(SoundListener3D)

public:
    SoundListener3D(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    // Where the listener stands (world); bWorld says the matrix is already in world space
    // (otherwise it is relative to the attachment). Counts the placements.
    void SetTransform(const Math::Matrix34& transform, bool bWorld);
    const Math::Matrix34& GetTransform() const { return m_transform; }
    bool IsTransformWorld() const { return m_bTransformWorld; }
    uint32_t GetTransformCount() const { return m_uTransformCount; }
    // Both flags set: this listener is the one the mix is heard from.
    bool IsListening() const { return m_bEnabled && m_bActive; }

    bool m_bEnabled = false; // first enable flag: the listener may be used
    bool m_bActive = false;  // second enable flag: the listener is the current one
    // Actor the listener rides on by itself; null while someone else places it through
    // SetTransform. Non-owning, cleared by whoever placed it there.
    const Actor* m_pAttachment = nullptr;

private:
    Math::Matrix34 m_transform;
    bool m_bTransformWorld = true;
    uint32_t m_uTransformCount = 0;
};

} // namespace Brenmor::GameServices
