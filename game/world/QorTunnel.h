#pragma once
// Tunnels of a stage: each tunnel is a pair of portal actors (one start, one end, same
// position in the two lists). At start each pair becomes a section of the stage's racing
// line; every frame the tunnel tells the car the cameras follow whether it is inside one,
// and the car's sound reads that (echo, muffled engine).
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2MultiPath;

class QorTunnel : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorTunnel, Brenmor::GameServices::Component)

public:
    static constexpr int kStatusFailed = 0x10000;

    struct Section {
        int iTunnel = 0;            // index of the portal pair
        float fStartDistance = 0.f; // m along the stage's racing line, of the start portal
        float fEndDistance = 0.f;   // m, of the end portal (may lie before the start one)
    };

    QorTunnel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorTunnel() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Builds the sections from the portal pairs on the stage's racing line. 0 without a
    // route, without a line or with unequal portal lists (no tunnels then); 0x10000 when the
    // route has no path. A route that has not started yet (it comes later in the level) is
    // waited for: the sections are built on the first Manage.
    int Start(Brenmor::Game::GameContext& context) override;
    // Builds a route still waited for, then follows the cameras' car through the sections
    // (during races only).
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // One frame's walk of the sections with the car at fDistance along the line: the
    // current tunnel, and entered / left on the frame they happen.
    void UpdateCarDistance(float fDistance);

    Brenmor::GameServices::EntityPropertyVector m_portalStart; // QorTunnelPortal actors
    Brenmor::GameServices::EntityPropertyVector m_portalEnd;
    std::vector<Section> m_sections;
    float m_fCarDistance = 0.f; // m along the stage's racing line
    int m_iCurrentTunnel = -1;  // -1: outside every tunnel
    bool m_bEntered = false;    // on the frame the car enters / leaves a tunnel
    bool m_bLeft = false;
    bool m_bRoutePending = false; // the route had not laid its sections at our start

private:
    // Sections of the portal pairs along the route's first path; 0x10000 without that path.
    int BuildSections(const Va2MultiPath& route);
    // Tells the cameras' car's sound that this is the stage's tunnel.
    void TellFollowedCar() const;
};

// Marker actor at a tunnel's entrance or exit; no properties of its own.
class QorTunnelPortal : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorTunnelPortal)

public:
    QorTunnelPortal(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorTunnelPortal() override;
};

// The stage's route: the Va2MultiPath of the first actor (in creation order) that has one
// and is marked neither 0x10 nor 0x20 (actors kept out of the stage); null without one.
Va2MultiPath* FindFirstVa2MultiPath();
