#pragma once
// The route of a stage as a graph of sections, each a fast path. Va2MultiPath sits on the
// route actor; Va2MultiPathSection on each section actor (a child of the route actor, and
// itself a path actor with its control points as children). The race projects every car
// on the route each frame to rank the cars and keep their respawn points.
#include <memory>
#include <vector>

#include "platform/object/Component.h"
#include "platform/math/SplineTracker.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/paths/Va2PathProjection.h"

class Va2MultiPathSection;
class Va2FastPath;
class Va2VehicleRaceStats;

class Va2MultiPath : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2MultiPath, Brenmor::GameServices::Component)

public:
    static constexpr int kMaxSections = 64;
    static constexpr int kStatusFailed = 0x10000;

    Va2MultiPath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2MultiPath() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Walks the graph from "FirstSection", building every section's path, and measures
    // the lap. 0x10000 (logged) for a looping route whose closing section branches, or a
    // route of more sections than the table holds; the sections built so far stay built.
    int Start(Brenmor::Game::GameContext& context) override;
    // Clears the path of every section under the route actor or in the table, and empties
    // the table.
    int Stop(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;

    // The projection on the nearest section (its section recorded); out is left alone when
    // the route has no section.
    void Project(Va2PathProjection& out, const Brenmor::Math::Vector3& position) const;
    // The same, each section searched through the car's tracker (see Va2FastPath::Project).
    void Project(Va2PathProjection& out, const Brenmor::Math::Vector3& position,
                 Brenmor::GameServices::SplineTracker& tracker) const;
    // Projects the car of the statistics into their projection record (once per car position:
    // the car's other readers share the search) and, on a valued
    // route while the car touches the ground, moves its respawn point to the projection
    // unless the control point there is marked -1.
    void UpdateRespawnPoint(Va2VehicleRaceStats& stats) const;
    // The race start's distance along the route; a start before the first section counts
    // back from the end of the lap.
    void SetStartDistance(const Brenmor::Math::Vector3& position);
    // How far a car at the projection still drives to the start line; 0 without a section.
    float GetDistanceToStart(const Va2PathProjection& projection) const;

    float GetLapLength() const { return m_fLapLength; }
    float GetStartDistance() const { return m_fStartDistance; }
    int GetSectionCount() const { return m_iSectionCount; }
    // Section i in walk order (0 is the first section); null outside the table.
    Va2MultiPathSection* GetSection(int i) const
    {
        // the table's own size bounds the index too, so no caller can read past it
        return i >= 0 && i < m_iSectionCount && i < kMaxSections ? m_apSections[i] : nullptr;
    }

    Brenmor::GameServices::EntityProperty m_firstSection; // where the route begins
    bool m_bValuePath = false; // sections carry respawn numbers
    bool m_bDebugDraw = false; // request flag, cleared every frame
    bool m_bLoop = true;       // the route is a closed loop

protected:
    int AddSection(Va2MultiPathSection* pSection);
    void ProjectWith(Va2PathProjection& out, const Brenmor::Math::Vector3& position,
                     Brenmor::GameServices::SplineTracker* pTracker) const;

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

    // Builds the section's path from its actor (valued or not) and appends the resolved
    // "SectionsAfter" to the successors; links to actors without a section are skipped.
    void BuildPath(bool bValued);
    // Deletes the path and forgets the distances and both neighbour lists.
    void ClearPath();

    // Length of the section's path, 0 without one.
    float GetLength() const;
    const Va2FastPath* GetPath() const { return m_pPath.get(); }
    const std::vector<Va2MultiPathSection*>& GetPredecessors() const { return m_vPredecessors; }
    const std::vector<Va2MultiPathSection*>& GetSuccessors() const { return m_vSuccessors; }
    float GetStartDistance() const { return m_fStartDistance; }
    float GetRemainingDistance() const { return m_fRemainingDistance; }

    Brenmor::GameServices::EntityPropertyVector m_sectionsAfter; // sections a car may drive into next

protected:
    friend class Va2MultiPath;

    std::vector<Va2MultiPathSection*> m_vPredecessors; // sections whose walk led here
    std::vector<Va2MultiPathSection*> m_vSuccessors;   // "SectionsAfter" resolved
    std::unique_ptr<Va2FastPath> m_pPath;               // built by the route's walk
    float m_fStartDistance = -1.f;     // m, shortest way from the route's start; -1 unknown
    float m_fRemainingDistance = -1.f; // m, shortest way from this end to the route's end; -1 unknown
};

// The section that an entity link names, or null.
Va2MultiPathSection* ResolveSection(const Brenmor::GameServices::EntityProperty& link);
