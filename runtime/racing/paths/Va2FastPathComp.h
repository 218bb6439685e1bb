#pragma once
// Racing lines laid out in the level. Va2FastPathComp marks a path actor whose children are
// the control points; Va2FastValuePathComp sits on a control point and carries its number.
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2FastPathComp : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2FastPathComp, Brenmor::GameServices::Component)

public:
    Va2FastPathComp(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2FastPathComp() override;

    // Adds the "Draw AI paths" switch to the debug menu when it is not there yet.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;

    // Editor button: reverses the order of the control points (the children), leaving
    // their places as they are.
    void Reverse();
    // Editor button: rebuilds the control points from the road source. The engine has no
    // road component yet, so there is never a road to copy and nothing changes.
    void RebuildFromRoad() {}

    // "Draw AI paths" of the debug menu: draw every racing line.
    static bool s_bDrawAIPaths;

    bool m_bLoop = false;                           // the path closes on itself
    bool m_bDebugDraw = false;                      // draw the control polygon every frame
    Brenmor::GameServices::EntityProperty m_roadSource; // actor with a road to rebuild from
    bool m_bRecursiveRoad = true;                   // follow the chain of next roads
};

class Va2FastValuePathComp : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2FastValuePathComp, Brenmor::GameServices::Component)

public:
    Va2FastValuePathComp(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }

    // Asks for the per-frame ground snap, only while the level is edited.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Ground snap: a point shown in the scene with "Ground Snap" on drops (or rises) onto
    // the first physics surface within 2 m above or below it; one already within 0.1 m of
    // it stays where it is.
    int PostManage(Brenmor::Game::GameContext& context) override;

    float m_fValue = 0.f;     // the control point's number; -1 on a multi-path: no respawn point here
    bool m_bGroundSnap = true; // keep the point on the ground while the level is edited
};
