#pragma once
// The entities that make up one race's course: its portals in driving order, the AI
// racing lines, the multi-path, the fences, the starting grid and the minimap.
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2RacePath : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2RacePath, Brenmor::GameServices::Component)

public:
    Va2RacePath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2RacePath() override;

    Brenmor::GameServices::EntityPropertyVector m_checkPoints; // Va2PortalAction, start line first
    Brenmor::GameServices::EntityPropertyVector m_aiPaths;     // Va2FastPathComp
    Brenmor::GameServices::EntityProperty m_paths;             // the multi-path
    Brenmor::GameServices::EntityPropertyVector m_fences;      // Va2ActorPath; stored as "Feinces"
    Brenmor::GameServices::EntityProperty m_startActors;       // Va2StartRace
    Brenmor::Core::TextureResource m_map;                      // minimap image
    Brenmor::Math::Vector2 m_mapOffset{0.f, 0.f};
    float m_fMapAngularOffset = 0.f;                           // rotation of the minimap image
};
