#pragma once
// Level-editing tool on a path actor: finds the road edges around the racing line on the
// collision mesh and writes them out as "<path>_Right" and "<path>_Left" path actors.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2FastPath;

// One triangle of the road's collision mesh as the border search walks it.
struct Va2BorderTriangle {
    static constexpr int kMaxNeighbours = 8;
    int m_aiEdgeNeighbours[kMaxNeighbours] = {};  // triangles sharing an edge with this one
    int m_aiSharedEdges[kMaxNeighbours] = {};     // this triangle's edge (0, 1, 2) each one shares
    int m_aiOtherNeighbours[kMaxNeighbours] = {}; // further neighbours: triangles sharing a stretch of an edge (T-junctions)
    Brenmor::Math::Vector3 m_avOtherFirst[kMaxNeighbours];  // first end of the segment shared with each
    Brenmor::Math::Vector3 m_avOtherSecond[kMaxNeighbours]; // second end
    int m_iEdgeNeighbourCount = 0;
    int m_iOtherNeighbourCount = 0;
    Brenmor::Math::Vector3 m_vNormal;                 // unit; zero for a degenerate triangle
    bool m_abFreeEdges[3] = {true, true, true};       // edge 0: v0-v1, edge 1: v1-v2, edge 2: v0-v2
    Brenmor::Math::Vector3 m_vCentre;                 // bounding sphere
    float m_fRadius = 0.f;                            // m
    uint32_t m_uSurfaceFlags = 0;                     // engine flag bits of the surface
    Brenmor::Math::Vector3 m_avVertices[3];
};

class Va2BorderGenerator : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2BorderGenerator, Brenmor::GameServices::Component)

public:
    Va2BorderGenerator(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2BorderGenerator() override;

    // "Road surfaces Id": the getter hands out a copy, the setter replaces the list.
    std::vector<std::string> GetRoadSurfaceIds() const { return m_vRoadSurfaceIds; }
    void SetRoadSurfaceIds(const std::vector<std::string>& ids) { m_vRoadSurfaceIds = ids; }

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Edit mode only: runs a requested generation, then clears the request.
    int Manage(Brenmor::Game::GameContext& context) override;

    // Fills the border lists from the collision mesh and the actor's control points.
    // Returns 0, or 0x10000 (logged) when the line has fewer than two control points.
    int Generate();
    // Down-ray for a segment's start triangle: its index in the triangle list, -1 for a
    // miss (the segment is skipped), -2 for a hit on other geometry (the generation ends);
    // normal gets the hit normal, facing the ray's origin.
    using StartRay = std::function<int(const Brenmor::Math::Vector3& origin, const Brenmor::Math::Vector3& dir,
                                       float fLength, Brenmor::Math::Vector3& normal)>;
    // The same on an already read mesh and line, for the editor and the tests; without a
    // ray the triangles themselves are cast against.
    int GenerateOnTriangles(const std::vector<Va2BorderTriangle>& triangles,
                            const std::vector<Brenmor::Math::Vector3>& controlPoints, bool bClosed,
                            const StartRay& ray = StartRay());

    // Triangles of an indexed mesh with their edge neighbours, free edges, normals and
    // bounding spheres; surfaceFlags holds one word per triangle. Empty (logged) when an
    // index is out of range or the arrays do not match.
    static std::vector<Va2BorderTriangle> BuildTriangles(const std::vector<Brenmor::Math::Vector3>& vertices,
                                                         const std::vector<uint32_t>& indices,
                                                         const std::vector<uint32_t>& surfaceFlags);
    // Joins the triangles of T-junctions: free edges that share a stretch become "other"
    // neighbours over it, and an edge shared end to end that way is not free.
    static void LinkTJunctions(std::vector<Va2BorderTriangle>& triangles);
    // Whether a triangle can hold the border of segment A -> A + D*L on the wanted side
    // (bRight: right of the line seen along D with the up vector).
    static bool IsTriangleRelevant(const Va2BorderTriangle& triangle, const Brenmor::Math::Vector3& a,
                                   const Brenmor::Math::Vector3& d, float fLength, const Brenmor::Math::Vector3& up,
                                   bool bRight, float fMaxDistance);

    // Writes the borders out as "<path>_Right" and "<path>_Left" path actors beside the
    // path actor, one child per border point, cloned from its last control point. Returns
    // 0, or 0x10000 (logged) when the path actor has no parent or no control point.
    int WriteBorderActors();

    const std::vector<Brenmor::Math::Vector3>& GetRightBorder() const { return m_vRightBorder; }
    const std::vector<Brenmor::Math::Vector3>& GetLeftBorder() const { return m_vLeftBorder; }

    bool m_bRegenerate = false;                            // run the generation at the next edit frame
    Brenmor::GameServices::EntityProperty m_collisionMesh; // actor with the road's rigid body
    float m_fConnectionTolerance = 1.f;                    // m; kept, unused by the generation
    float m_fPointMaxDistanceToPath = 50.f;                // m
    float m_fPointMaxDistanceAbovePath = 5.f;              // m, along the local up vector
    float m_fMinDistanceBetweenPoints = 0.5f;              // m

protected:
    bool IsRoad(const Va2BorderTriangle& triangle) const;

    std::vector<std::string> m_vRoadSurfaceIds;            // surface flags that count as road
    std::vector<Brenmor::Math::Vector3> m_vRightBorder;    // along the path
    std::vector<Brenmor::Math::Vector3> m_vLeftBorder;
    Va2FastPath* m_pPath = nullptr;                        // only during a generation
};
