#pragma once
// Names the level's cube map. Every live instance is in a list for the walks over the level.
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2LevelCubeMap : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2LevelCubeMap, Brenmor::GameServices::Component)

public:
    Va2LevelCubeMap(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2LevelCubeMap() override;

    static const std::vector<Va2LevelCubeMap*>& GetInstances();

    Brenmor::Core::TextureResource m_cubeMap; // "CubeMap"
};
