#pragma once
// The engine's terrain component: the heightmap terrain of a stage. Headless it keeps
// its level-of-detail coefficient, which scales the distances at which terrain patches
// switch to coarser levels, and where terrain was last asked to be made ready ahead of a
// camera cut (nothing streams headless; the request is kept for whoever looks).
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

namespace Brenmor::GameServices {

class ObjectFactory;

class HeightmapComponent : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(HeightmapComponent)

public:
    HeightmapComponent(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    // > 0; 1 is the authored detail, larger keeps finer patches farther away.
    float GetTerrainLodCoef() const { return m_fTerrainLodCoef; }
    void SetTerrainLodCoef(float fCoef) { m_fTerrainLodCoef = fCoef; }

    // Makes the terrain around a world position (m) ready before a camera shows it.
    void PreloadFromPos(const Math::Vector3& position)
    {
        m_lastPreloadPos = position;
        ++m_uPreloadCount;
    }
    const Math::Vector3& GetLastPreloadPos() const { return m_lastPreloadPos; }
    unsigned GetPreloadCount() const { return m_uPreloadCount; }

private:
    float m_fTerrainLodCoef = 1.0f;
    Math::Vector3 m_lastPreloadPos;
    unsigned m_uPreloadCount = 0;
};

// Registers the engine's render component types (the heightmap terrain).
void RegisterRenderComponents(ObjectFactory* pFactory);

} // namespace Brenmor::GameServices
