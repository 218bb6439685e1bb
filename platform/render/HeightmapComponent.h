#pragma once
// The engine's terrain component: the heightmap terrain of a stage. Headless it keeps
// its level-of-detail coefficient, which scales the distances at which terrain patches
// switch to coarser levels.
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

private:
    float m_fTerrainLodCoef = 1.0f;
};

// Registers the engine's render component types (the heightmap terrain).
void RegisterRenderComponents(ObjectFactory* pFactory);

} // namespace Brenmor::GameServices
