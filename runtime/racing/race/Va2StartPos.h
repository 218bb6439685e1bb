#pragma once
// The starting grid of a race: Va2StartRace marks a grid actor whose children carry the
// Va2StartPos start positions; Va2ActorPath marks a fence actor that a race path switches on.
#include "platform/object/Component.h"

class Va2StartPos : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2StartPos, Brenmor::GameServices::Component)

public:
    Va2StartPos(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    int GetId() const { return m_iId; }

    int m_iId = 1; // "Id": order on the grid, ascending
};

class Va2StartRace : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2StartRace, Brenmor::GameServices::Component)

public:
    Va2StartRace(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }
};

class Va2ActorPath : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2ActorPath, Brenmor::GameServices::Component)

public:
    Va2ActorPath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }
};
