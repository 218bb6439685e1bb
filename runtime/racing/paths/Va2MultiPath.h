#pragma once
// The route of a stage as a graph of sections, each a fast path. Va2MultiPath sits on the
// route actor; Va2MultiPathSection on each section actor (a child of the route actor).
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2MultiPathSection;
class Va2FastPath;

class Va2MultiPath : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2MultiPath, Brenmor::GameServices::Component)

public:
    static constexpr int kMaxSections = 64;

    Va2MultiPath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2MultiPath() override;

    float GetLapLength() const { return m_fLapLength; }

    Brenmor::GameServices::EntityProperty m_firstSection; // where the route begins
    bool m_bValuePath = false; // sections carry respawn numbers
    bool m_bDebugDraw = false; // request flag, cleared every frame
    bool m_bLoop = true;       // the route is a closed loop

protected:
    Va2MultiPathSection* m_apSections[kMaxSections] = {}; // in graph-walk order, entry 0 first
    int m_iSectionCount = 0;
    float m_fLapLength = 0.f;     // m, measured at start
    float m_fStartDistance = 0.f; // m along the route, set at race reset
};

class Va2MultiPathSection : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2MultiPathSection, Brenmor::GameServices::Component)

public:
    Va2MultiPathSection(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2MultiPathSection() override;

    Brenmor::GameServices::EntityPropertyVector m_sectionsAfter; // sections a car may drive into next

protected:
    std::vector<Va2MultiPathSection*> m_vPredecessors;
    std::vector<Va2MultiPathSection*> m_vSuccessors; // "SectionsAfter" resolved
    Va2FastPath* m_pPath = nullptr;                  // built by the section's start
};
