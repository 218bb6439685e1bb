#pragma once
// The entities that make up one race's course: its portals in driving order, the AI
// racing lines, the multi-path, the fences, the starting grid and the minimap. The race
// numbers its portals and switches its fences through it.
#include <cstdint>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2PortalAction;
class Va2StartRace;
class Va2ActorPath;

class Va2RacePath : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2RacePath, Brenmor::GameServices::Component)

public:
    Va2RacePath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2RacePath() override;

    // 0 when the portal list starts with a start line, ends with a checkpoint or an end
    // line, names each portal once and every reference resolves (the starting grid too,
    // outside the editor); 0x10000 otherwise.
    virtual int Validate();
    // Numbers the listed portals (start line -1, then 0, 1, ...), starts them and stops
    // every other portal of the level; answers the number of portals after the start line,
    // or -1 (and changes nothing) when the path does not validate.
    virtual int ActivateCheckpoints();
    virtual void Unused() {}
    // Starts the listed fences and stops every other fence of the level.
    virtual void ActivateFences();

    // The listed portal i, or null when it does not resolve. Asked for every frame (HUD,
    // race, pace notes): the answers are kept while no actor or component came or went and
    // the named actors still carry their names.
    Va2PortalAction* GetCheckPoint(size_t i) const;
    // The starting grid, or null.
    Va2StartRace* GetStartRace() const;

    Brenmor::GameServices::EntityPropertyVector m_checkPoints; // Va2PortalAction, start line first
    Brenmor::GameServices::EntityPropertyVector m_aiPaths;     // Va2FastPathComp
    Brenmor::GameServices::EntityProperty m_paths;             // the multi-path
    Brenmor::GameServices::EntityPropertyVector m_fences;      // Va2ActorPath; stored as "Feinces"
    Brenmor::GameServices::EntityProperty m_startActors;       // Va2StartRace
    Brenmor::Core::TextureResource m_map;                      // minimap image
    Brenmor::Math::Vector2 m_mapOffset{0.f, 0.f};
    float m_fMapAngularOffset = 0.f;                           // rad, rotation of the minimap image

private:
    // The portals as last resolved, one per listed name (null: it did not resolve), and the
    // actor list's version they were found under.
    struct ResolvedCheckPoint {
        Brenmor::StringId name;
        Va2PortalAction* pPortal = nullptr;
    };
    mutable std::vector<ResolvedCheckPoint> m_resolved;
    mutable uint64_t m_uResolvedVersion = UINT64_MAX;
};
