/*
 * Traces the left and right edges of the road around a racing line and writes them out as path
 * actors. In edit mode a set flag makes Manage call Generate, which takes control points from the
 * owner's children and triangles from the linked collision mesh. BuildTriangles links those
 * triangles across shared edges and T-junctions, and GenerateOnTriangles walks the links outwards
 * from under each line segment, collecting points where the road ends. The points gather in
 * m_vRightBorder and m_vLeftBorder, which WriteBorderActors reads, so it must follow a successful
 * generation. Surface words, neighbour lists and ray results all refer to triangles by the same
 * index.
 */
#include "runtime/racing/paths/Va2BorderGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/ai/PhysicalMaterialFlagsCallback.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/paths/Va2Geometry.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

constexpr int kLogChannel = 2;
constexpr float kRayLength = 10.f;             // m, cast down from one metre above each segment start
constexpr float kMinRoadUpDot = 0.2f;          // steeper road triangles end the road
constexpr uint32_t kIgnoredSurfaceBit = 0x8000; // shared by every surface, says nothing about road

// Uses the sign of the cross product along up. With a at the origin, b at (1,0,0) and up (0,0,1),
// the point (0,-1,0) gives -1 and is right, while (0,1,0) gives 1 and is left. A point exactly on
// the line gives 0 and counts as right, so every finite point belongs to one side only.
bool IsRightOf(const Vector3& a, const Vector3& b, const Vector3& up, const Vector3& p)
{
    return up.Dot((b - a).Cross(p - a)) <= 0.f;
}

// Flags of a surface name: a named flag group (such as "$GROUND") or the material of that
// name (when loaded), plus the line bit.
uint32_t SurfaceFlagsOfName(const std::string& sName)
{
    // Without a material manager the name contributes no flags, and only the line bit can still be
    // set.
    uint32_t uFlags = 0;
    if (const Physics::PhysicalMaterialManager* pManager = Physics::GetPhysicalMaterialManager())
        uFlags = pManager->GetFlagsOfName(sName);
    // The text may stand anywhere in the name, and the bit is added to whatever the manager
    // returned.
    if (sName.find("$LINE") != std::string::npos)
        uFlags |= kPhysicalMaterialFlagLine;
    return uFlags;
}

// Downward ray against the triangles (both faces): the nearest hit within the length.
int RaycastTriangles(const std::vector<Va2BorderTriangle>& triangles, const Vector3& origin, const Vector3& dir,
                     float fLength, Vector3& outNormal)
{
    // Stays -1 when nothing is hit, in which case outNormal is left untouched. The caller has to
    // test the index before it uses the normal.
    int iBest = -1;
    float fBest = fLength;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Va2BorderTriangle& t = triangles[i];
        const Vector3 e1 = t.m_avVertices[1] - t.m_avVertices[0];
        const Vector3 e2 = t.m_avVertices[2] - t.m_avVertices[0];
        // This is the Möller-Trumbore test: fU and fV are the hit's weights along e1 and e2, and
        // fT is its distance in multiples of dir. fLength is therefore in metres only when dir has
        // unit length.
        const Vector3 p = dir.Cross(e2);
        const float fDet = e1.Dot(p);
        // A determinant near zero means the ray runs parallel to the triangle or the triangle has
        // no area. Dividing by it would give meaningless weights. Taking the absolute value lets
        // both faces be hit.
        if (std::fabs(fDet) < 1e-9f)
            continue;
        const float fInv = 1.f / fDet;
        const Vector3 s = origin - t.m_avVertices[0];
        const float fU = s.Dot(p) * fInv;
        if (fU < 0.f || fU > 1.f)
            continue;
        const Vector3 q = s.Cross(e1);
        const float fV = dir.Dot(q) * fInv;
        if (fV < 0.f || fU + fV > 1.f)
            continue;
        const float fT = e2.Dot(q) * fInv;
        // fBest starts at the ray length, so the same comparison enforces both the range and the
        // nearest hit. At equal distances the later triangle wins.
        if (fT >= 0.f && fT <= fBest) {
            fBest = fT;
            iBest = static_cast<int>(i);
        }
    }
    if (iBest >= 0) {
        // The hit normal faces the ray's origin, as a physics query reports it.
        outNormal = triangles[iBest].m_vNormal;
        if (outNormal.Dot(dir) > 0.f)
            outNormal = outNormal * -1.f;
    }
    return iBest;
}

} // namespace

QMU_IMPLEMENT_TYPE(Va2BorderGenerator, "Va2BorderGenerator", GameServices::Component)

Va2BorderGenerator::Va2BorderGenerator(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

Va2BorderGenerator::~Va2BorderGenerator()
{
    // The component owns m_pPath, so nothing else may delete it.
    delete m_pPath;
}

void Va2BorderGenerator::RegisterMembers()
{
    Core::MemberTable<Va2BorderGenerator> t;
    // The table is filled once; later calls find it already built and must not add the fields a
    // second time.
    if (!t.IsNew())
        return;
    using C = Va2BorderGenerator;
    t.Field("Regenerate", &C::m_bRegenerate);
    t.Field("Collisions mesh", &C::m_collisionMesh);
    t.Field("Connection tolerance", &C::m_fConnectionTolerance);
    t.Field("Point max distance to path", &C::m_fPointMaxDistanceToPath);
    t.Field("Point max distance above path", &C::m_fPointMaxDistanceAbovePath);
    t.Field("Min distance between points", &C::m_fMinDistanceBetweenPoints);
    // This property goes through its getter and setter, unlike the fields above, which are bound
    // directly to members.
    t.Accessor("Road surfaces Id", &C::GetRoadSurfaceIds, &C::SetRoadSurfaceIds);
}

int Va2BorderGenerator::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iStatus = Component::PostObjectInit(desc);
    if (iStatus != 0)
        return iStatus;
    // Manage is asked for only once the base class has initialised without error.
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int Va2BorderGenerator::Manage(Game::GameContext& context)
{
    // An editor tool: a played level never regenerates its borders.
    if (!context.IsEditMode())
        return 0;
    // The flag is cleared whether or not the generation succeeded, so one request means one
    // attempt, not a retry on each frame. Borders already in the level are replaced only when
    // Generate returns 0.
    if (m_bRegenerate) {
        if (Generate() == 0)
            WriteBorderActors();
        m_bRegenerate = false;
    }
    return 0;
}

int Va2BorderGenerator::Generate()
{
    GameServices::Actor* pOwner = GetOwner();
    if (!pOwner)
        return 0x10000;
    // each generation starts afresh: its borders replace the ones written before
    m_vRightBorder.clear();
    // GenerateOnTriangles only appends to the two borders, so without this clearing a second run
    // would add its points after those of the first.
    m_vLeftBorder.clear();
    std::vector<Vector3> controlPoints;
    // The order of the children is the order of the racing line, and their positions are its
    // control points. Null children are skipped and leave no gap in the numbering.
    for (const GameServices::Actor* pChild : pOwner->GetChildren())
        if (pChild)
            controlPoints.push_back(pChild->GetPos());
    bool bClosed = false;
    if (const auto* pPathComp = static_cast<const Va2FastPathComp*>(
            pOwner->GetComponentIntern(Va2FastPathComp::GetStaticTypeInfo())))
        bClosed = pPathComp->m_bLoop;

    // The road: every triangle mesh of the linked rigid body's physics actors, in world space.
    struct MeshRange {
        const Physics::PhysicActor* pActor;
        uint32_t uShape;
        uint32_t uFirstTriangle;
        uint32_t uTriangleCount;
    };
    std::vector<MeshRange> ranges;
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> surfaceFlags;
    GameServices::Actor* pMeshActor = m_collisionMesh.GetEntity();
    const auto* pBody = pMeshActor ? static_cast<const GameServices::RigidBody*>(
                                         pMeshActor->GetComponentIntern(GameServices::RigidBody::GetStaticTypeInfo()))
                                   : nullptr;
    // Without a linked actor or rigid body the loop does not run. The triangle list is then empty
    // and the generation ends with empty borders and status 0, provided there are enough control
    // points.
    for (uint32_t a = 0; pBody && a < pBody->GetPhysicActorCount(); ++a) {
        const Physics::PhysicActor* pActor = pBody->GetPhysicActor(a);
        for (uint32_t s = 0; pActor && s < pActor->GetShapeCount(); ++s) {
            const Physics::ShapeDesc* pShape = pActor->GetShape(s);
            if (!pShape || pShape->type != Physics::ShapeType::TriangleMesh || !pShape->mesh)
                continue;
            const Physics::CollisionMesh& mesh = *pShape->mesh;
            // Must come before this mesh's surface words are added, because their count so far is
            // the index of its first triangle. If the first mesh has 100 triangles, the second
            // starts at 100, and its face 5 is triangle 105 in the combined list.
            ranges.push_back({pActor, s, static_cast<uint32_t>(surfaceFlags.size()), mesh.GetTriangleCount()});
            const Math::Matrix34 pose = pActor->GetGlobalPose() * pShape->localPose;
            // Each mesh counts its vertices from 0, so its indices are shifted by the number of
            // vertices already gathered. The base has to be taken before this mesh's own vertices
            // are appended.
            const uint32_t uBase = static_cast<uint32_t>(vertices.size());
            for (const Vector3& v : mesh.GetVertices())
                vertices.push_back(pose.TransformPoint(v));
            for (uint32_t uIndex : mesh.GetIndices())
                indices.push_back(uBase + uIndex);
            for (uint32_t t = 0; t < mesh.GetTriangleCount(); ++t) {
                const Physics::PhysicalMaterial* pMaterial = mesh.GetTriangleMaterial(static_cast<int32_t>(t));
                // One word is pushed for each triangle, with or without a material, to keep the
                // words in step with the indices. A word of 0 shares no bit with any surface name,
                // so IsRoad rejects that triangle.
                surfaceFlags.push_back(pMaterial ? pMaterial->GetFlags() : 0u);
            }
        }
    }
    // Left empty when there is no physics scene; GenerateOnTriangles then casts its own ray
    // against the triangle list.
    StartRay ray;
    const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
    if (pPhysics && pPhysics->GetScene()) {
        // Through the scene, so that anything lying on the road in front of the mesh is seen.
        const Physics::PhysicsScene* pScene = pPhysics->GetScene();
        // The result is a triangle index, -1 when nothing is hit, or -2 when the hit belongs to
        // none of the gathered meshes. The callers treat the two negative values differently. The
        // ranges are captured by reference, so this function must not outlive the call to
        // Generate.
        ray = [pScene, &ranges](const Vector3& origin, const Vector3& dir, float fLength, Vector3& normal) {
            Physics::RaycastHit hit;
            if (!pScene->Raycast(origin, dir, fLength, hit) || !hit.valid)
                return -1;
            for (const MeshRange& range : ranges) {
                if (range.pActor == hit.actor && range.uShape == hit.shapeIndex && hit.faceIndex >= 0 &&
                    static_cast<uint32_t>(hit.faceIndex) < range.uTriangleCount) {
                    normal = hit.normal;
                    return static_cast<int>(range.uFirstTriangle + static_cast<uint32_t>(hit.faceIndex));
                }
            }
            return -2;
        };
    }
    return GenerateOnTriangles(BuildTriangles(vertices, indices, surfaceFlags), controlPoints, bClosed, ray);
}

int Va2BorderGenerator::WriteBorderActors()
{
    GameServices::Actor* pOwner = GetOwner();
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // The borders become siblings of the owner, not children. Generate reads every child of the
    // owner as a control point, so a border placed there would become part of the racing line at
    // the next run.
    GameServices::Actor* pParent = pOwner ? pOwner->GetParent() : nullptr;
    // The last control point serves as the pattern from which each border actor is cloned.
    const GameServices::Actor* pTemplate =
        pOwner && !pOwner->GetChildren().empty() ? pOwner->GetChildren().back() : nullptr;
    if (!pFactory || !pParent || !pTemplate) {
        QMU_LOG(Core::LOG_ERROR, kLogChannel, "border generator on '%s': no parent or control point to copy",
                pOwner ? pOwner->GetName().c_str() : "?");
        return 0x10000;
    }
    constexpr uint32_t kPointFlags = 0x2 | 0x4 | 0x8;
    const struct {
        const char* pSuffix;
        const std::vector<Vector3>* pPoints;
    } kBorders[] = {{"Right", &m_vRightBorder}, {"Left", &m_vLeftBorder}};
    for (const auto& border : kBorders) {
        char acName[256];
        std::snprintf(acName, sizeof(acName), "%s_%s", pOwner->GetName().c_str(), border.pSuffix);
        // a border written before (by an earlier generation, or saved in the level) is replaced:
        // two path actors of one name would leave the AI to pick either
        if (GameServices::Actor* pEarlier = pParent->FindChild(StringId(acName)))
            pFactory->DestroyActor(pEarlier);
        GameServices::Actor* pBorder = pFactory->CloneActor(*pTemplate, StringId(acName), pParent);
        if (!pBorder)
            continue;
        pBorder->AddFlags(0x1);
        pBorder->SetPos(Vector3(0.f, 0.f, 0.f));
        pBorder->AddFlags(kPointFlags);
        const GameServices::Actor* pPrevious = pBorder;
        // The first point is cloned from the border actor and each later one from the point before
        // it. A failed clone ends the chain, and the border keeps the points made so far.
        for (size_t k = 0; k < border.pPoints->size(); ++k) {
            char acPoint[300];
            std::snprintf(acPoint, sizeof(acPoint), "%s_%zu", acName, k);
            GameServices::Actor* pPoint = pFactory->CloneActor(*pPrevious, StringId(acPoint), pBorder);
            if (!pPoint)
                break;
            pPoint->AddFlags(kPointFlags);
            pPoint->RemoveFlags(0x1);
            pPoint->SetPos((*border.pPoints)[k]);
            pPrevious = pPoint;
        }
        GameServices::CreationDesc desc;
        // The path component is created and the value component removed only after the loop, when
        // nothing more is cloned from the border actor.
        if (GameServices::Component* pPath = pFactory->CreateComponent(*pBorder, StringId("Va2FastPathComp"), desc))
            pPath->SetPropertyFromText(StringId("Loop"), "true");
        if (GameServices::Component* pValues = pBorder->GetComponentIntern(Va2FastValuePathComp::GetStaticTypeInfo()))
            pBorder->RemoveComponent(pValues);
        QMU_LOG(Core::LOG_INFO, kLogChannel, "border generator on '%s': %s written with %zu points",
                pOwner->GetName().c_str(), acName, pBorder->GetChildren().size());
    }
    return 0;
}

std::vector<Va2BorderTriangle> Va2BorderGenerator::BuildTriangles(const std::vector<Vector3>& vertices,
                                                                  const std::vector<uint32_t>& indices,
                                                                  const std::vector<uint32_t>& surfaceFlags)
{
    std::vector<Va2BorderTriangle> triangles;
    // Three indices and one surface word are needed for each triangle, for example 12 indices with
    // 4 words. This and the two checks below return before the list is sized, so a rejected mesh
    // yields an empty list, never a partly filled one.
    if (indices.size() % 3 != 0 || indices.size() / 3 != surfaceFlags.size()) {
        QMU_LOG(Core::LOG_ERROR, kLogChannel, "border mesh: %zu indices for %zu surface words", indices.size(),
                surfaceFlags.size());
        return triangles;
    }
    for (uint32_t uIndex : indices) {
        if (uIndex >= vertices.size()) {
            QMU_LOG(Core::LOG_ERROR, kLogChannel, "border mesh: vertex index %u past the %zu vertices", uIndex,
                    vertices.size());
            return triangles;
        }
    }
    // Besides spoiling the geometry, a NaN coordinate would break the ordering that the position
    // map below relies on.
    for (const Vector3& v : vertices) {
        if (!v.IsValid()) {
            QMU_LOG(Core::LOG_ERROR, kLogChannel, "border mesh: a vertex is not a finite position");
            return triangles;
        }
    }
    const size_t count = surfaceFlags.size();
    triangles.resize(count);
    // Meshes repeat a vertex where two surfaces meet; equal positions are one vertex, or the
    // seam between two surfaces would read as the edge of the road.
    std::map<std::tuple<float, float, float>, uint32_t> firstAt;
    std::vector<uint32_t> welded(vertices.size());
    // Each vertex is mapped to the first index with exactly the same coordinates; there is no
    // tolerance here. If vertices 3 and 9 coincide, both become 3. Welding only affects edge
    // matching, as the triangles keep their own positions.
    for (uint32_t u = 0; u < vertices.size(); ++u)
        welded[u] = firstAt.try_emplace({vertices[u].x, vertices[u].y, vertices[u].z}, u).first->second;
    static constexpr int kEdgeEnds[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::pair<int, int>>> edges; // (triangle, edge)
    for (size_t i = 0; i < count; ++i) {
        Va2BorderTriangle& t = triangles[i];
        for (int k = 0; k < 3; ++k)
            t.m_avVertices[k] = vertices[indices[i * 3 + k]];
        Vector3 normal = (t.m_avVertices[1] - t.m_avVertices[0]).Cross(t.m_avVertices[2] - t.m_avVertices[0]);
        const float fLength = std::sqrt(normal.LengthSquared());
        // A triangle without area gets a zero normal instead of a division by zero. It then fails
        // the kMinRoadUpDot test, so the walk never steps onto it from a neighbour.
        t.m_vNormal = fLength > 0.f ? normal * (1.f / fLength) : Vector3(0.f, 0.f, 0.f);
        t.m_vCentre = (t.m_avVertices[0] + t.m_avVertices[1] + t.m_avVertices[2]) * (1.f / 3.f);
        // The radius reaches the farthest corner, so a sphere around the centre encloses the whole
        // triangle. IsTriangleRelevant depends on that for its distance test.
        for (const Vector3& v : t.m_avVertices)
            t.m_fRadius = std::max(t.m_fRadius, std::sqrt((v - t.m_vCentre).LengthSquared()));
        t.m_uSurfaceFlags = surfaceFlags[i];
        for (int k = 0; k < 3; ++k) {
            const uint32_t u0 = welded[indices[i * 3 + kEdgeEnds[k][0]]];
            const uint32_t u1 = welded[indices[i * 3 + kEdgeEnds[k][1]]];
            // The smaller index comes first, so an edge has one key whichever way its triangles
            // wind. An edge running 4 to 7 in one triangle and 7 to 4 in the other is stored under
            // (4, 7) for both.
            edges[{std::min(u0, u1), std::max(u0, u1)}].push_back({static_cast<int>(i), k});
        }
    }
    // Every sharer is paired with every other one, so an edge used by three triangles gives each
    // of them two neighbours.
    for (const auto& [key, sharers] : edges) {
        for (const auto& [iTri, iEdge] : sharers) {
            for (const auto& [iOther, iOtherEdge] : sharers) {
                if (iOther == iTri)
                    continue;
                Va2BorderTriangle& t = triangles[iTri];
                // Cleared before the slot check, so an edge with a neighbour is not treated as the
                // end of the mesh even when there is no slot left to record that neighbour.
                t.m_abFreeEdges[iEdge] = false;
                // More sharers than slots: the rest stay unknown rather than overrun.
                if (t.m_iEdgeNeighbourCount < Va2BorderTriangle::kMaxNeighbours) {
                    t.m_aiEdgeNeighbours[t.m_iEdgeNeighbourCount] = iOther;
                    t.m_aiSharedEdges[t.m_iEdgeNeighbourCount] = iEdge;
                    ++t.m_iEdgeNeighbourCount;
                }
            }
        }
    }
    // Has to follow the loop above, because it works only on the edges that are still free after
    // whole edges have been matched.
    LinkTJunctions(triangles);
    return triangles;
}

void Va2BorderGenerator::LinkTJunctions(std::vector<Va2BorderTriangle>& triangles)
{
    // At a T-junction a long edge meets two or more shorter edges along it: no edge is shared
    // whole, yet the triangles join. Each pair that shares a stretch of a free edge becomes
    // "other" neighbours over that stretch, and an edge covered end to end is no longer free.
    static constexpr int kEdgeEnds[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    struct FreeEdge {
        int iTri;
        int iEdge;
        Vector3 a, b;
    };
    // The list is a snapshot with its own copies of the end points. Clearing a free flag further
    // down therefore does not stop that edge from being matched against the edges handled later.
    std::vector<FreeEdge> free;
    for (size_t i = 0; i < triangles.size(); ++i)
        for (int k = 0; k < 3; ++k)
            if (triangles[i].m_abFreeEdges[k])
                free.push_back({static_cast<int>(i), k, triangles[i].m_avVertices[kEdgeEnds[k][0]],
                                triangles[i].m_avVertices[kEdgeEnds[k][1]]});
    if (free.size() < 2)
        return;
    // Free edges by the plan cells their bounds cover, so each edge is held only against its
    // neighbours.
    constexpr double kCell = 4.0; // m
    // an edge over more cells than this (hundreds of metres long) is left as it is: a road
    // mesh's edges are a few metres, and a hostile mesh must not make the grid huge
    constexpr int64_t kMaxCellsPerEdge = 4096;
    // Cells are counted in doubles and turned into integers only once they are known to be
    // in reach: an edge out of it (a vertex that is not a number, or one beyond any world) is
    // left as it is instead of overflowing the cell arithmetic.
    constexpr double kMaxCellIndex = 1e15;
    struct CellBox {
        int64_t iX0 = 0, iX1 = -1, iY0 = 0, iY1 = -1; // inclusive; empty when out of reach
    };
    // Covers the edge's bounding box in plan, ignoring height. An edge from (3, 1) to (9, 1)
    // covers x cells 0 to 2 and y cell 0. A rejected edge returns the default box, whose end lies
    // before its start, so the loops over its cells do nothing.
    const auto cellsOf = [&](const FreeEdge& edge) {
        CellBox box;
        const double dX0 = std::floor(std::min<double>(edge.a.x, edge.b.x) / kCell);
        const double dX1 = std::floor(std::max<double>(edge.a.x, edge.b.x) / kCell);
        const double dY0 = std::floor(std::min<double>(edge.a.y, edge.b.y) / kCell);
        const double dY1 = std::floor(std::max<double>(edge.a.y, edge.b.y) / kCell);
        const bool bInReach = dX0 >= -kMaxCellIndex && dX1 <= kMaxCellIndex && dY0 >= -kMaxCellIndex &&
                              dY1 <= kMaxCellIndex; // false for NaN too
        if (!bInReach || (dX1 - dX0 + 1.0) * (dY1 - dY0 + 1.0) > static_cast<double>(kMaxCellsPerEdge))
            return box;
        box.iX0 = static_cast<int64_t>(dX0);
        box.iX1 = static_cast<int64_t>(dX1);
        box.iY0 = static_cast<int64_t>(dY0);
        box.iY1 = static_cast<int64_t>(dY1);
        return box;
    };
    std::vector<CellBox> boxes(free.size());
    std::map<std::pair<int64_t, int64_t>, std::vector<size_t>> cells;
    for (size_t e = 0; e < free.size(); ++e) {
        const CellBox& box = boxes[e] = cellsOf(free[e]);
        for (int64_t x = box.iX0; x <= box.iX1; ++x)
            for (int64_t y = box.iY0; y <= box.iY1; ++y)
                cells[{x, y}].push_back(e);
    }
    std::vector<std::pair<float, float>> covered; // stretches of the edge others share, m along it
    std::vector<size_t> seen;
    for (size_t e = 0; e < free.size(); ++e) {
        const FreeEdge& edge = free[e];
        const float fLength = std::sqrt((edge.b - edge.a).LengthSquared());
        const CellBox& box = boxes[e];
        // Skips edges of no length, whose direction cannot be computed, and edges that were given
        // no cells.
        if (!(fLength > 0.f) || box.iX1 < box.iX0)
            continue;
        const Vector3 u = (edge.b - edge.a) * (1.f / fLength);
        // Grows with the edge: a 10 m edge allows 0.0011 m. The same figure limits the distance
        // from the line, the shortest overlap that counts and the gap allowed between two covered
        // stretches.
        const float fTolerance = 1e-3f + 1e-5f * fLength; // m: vertices written to a file are rounded
        covered.clear();
        seen.clear();
        for (int64_t x = box.iX0; x <= box.iX1; ++x) {
            for (int64_t y = box.iY0; y <= box.iY1; ++y) {
                for (size_t o : cells[{x, y}]) {
                    const FreeEdge& other = free[o];
                    // Two long edges can meet in several cells. The list of those already seen
                    // keeps such a pair from being recorded twice and using up neighbour slots.
                    if (other.iTri == edge.iTri || std::find(seen.begin(), seen.end(), o) != seen.end())
                        continue;
                    seen.push_back(o);
                    // both ends of the other edge on this edge's line
                    const float tc = (other.a - edge.a).Dot(u);
                    const float td = (other.b - edge.a).Dot(u);
                    if ((other.a - (edge.a + u * tc)).LengthSquared() > fTolerance * fTolerance ||
                        (other.b - (edge.a + u * td)).LengthSquared() > fTolerance * fTolerance)
                        continue;
                    // The overlap is clipped to this edge. On a 10 m edge, another one reaching
                    // from -2 to 4 shares the stretch from 0 to 4.
                    const float fFrom = std::max(0.f, std::min(tc, td));
                    const float fTo = std::min(fLength, std::max(tc, td));
                    if (fTo - fFrom <= fTolerance)
                        continue; // they touch at a point at most
                    covered.push_back({fFrom, fTo});
                    Va2BorderTriangle& t = triangles[static_cast<size_t>(edge.iTri)];
                    // more neighbours than slots: the rest stay unknown rather than overrun
                    if (t.m_iOtherNeighbourCount < Va2BorderTriangle::kMaxNeighbours) {
                        t.m_aiOtherNeighbours[t.m_iOtherNeighbourCount] = other.iTri;
                        t.m_avOtherFirst[t.m_iOtherNeighbourCount] = edge.a + u * fFrom;
                        t.m_avOtherSecond[t.m_iOtherNeighbourCount] = edge.a + u * fTo;
                        ++t.m_iOtherNeighbourCount;
                    }
                }
            }
        }
        if (covered.empty())
            continue;
        // Sorting by start lets a single sweep find gaps. On a 10 m edge, stretches 0 to 4 and 4
        // to 10 reach the end, so the edge is no longer free. With 0 to 4 and 5 to 10 the sweep
        // stops at 4 and the edge stays free.
        std::sort(covered.begin(), covered.end());
        float fReached = 0.f;
        for (const auto& [fFrom, fTo] : covered) {
            if (fFrom > fReached + fTolerance)
                break;
            fReached = std::max(fReached, fTo);
        }
        if (fReached >= fLength - fTolerance)
            triangles[static_cast<size_t>(edge.iTri)].m_abFreeEdges[edge.iEdge] = false;
    }
}

// Decides whether a triangle matters to one side of one segment. d must be the unit direction from
// a, since distances along it are compared with fLength. A triangle refused here is neither walked
// nor turned into a border edge.
bool Va2BorderGenerator::IsTriangleRelevant(const Va2BorderTriangle& triangle, const Vector3& a, const Vector3& d,
                                            float fLength, const Vector3& up, bool bRight, float fMaxDistance)
{
    const Vector3 closest = ClosestPointOnSegment(a, a + d * fLength, triangle.m_vCentre);
    // Compares the centre's distance from the segment with the triangle's radius plus the limit,
    // so a large triangle still counts when only part of it may lie near the line.
    const float fReach = triangle.m_fRadius + fMaxDistance;
    if ((triangle.m_vCentre - closest).LengthSquared() > fReach * fReach)
        return false;
    bool bAllBefore = true;
    bool bAllAfter = true;
    bool bOnSide = false;
    for (const Vector3& v : triangle.m_avVertices) {
        const float fAlong = (v - a).Dot(d);
        // A margin of a tenth of the length is allowed at each end. For a 20 m segment a triangle
        // is dropped when all its corners lie at -2 m or less, or all at 22 m or more. One that
        // spans the segment passes, even with no corner inside it.
        bAllBefore = bAllBefore && fAlong <= -0.1f * fLength;
        bAllAfter = bAllAfter && fAlong >= 1.1f * fLength;
        // One corner on the wanted side is enough, so a triangle lying across the line takes part
        // in both passes.
        bOnSide = bOnSide || IsRightOf(a, a + d, up, v) == bRight;
    }
    return !bAllBefore && !bAllAfter && bOnSide;
}

bool Va2BorderGenerator::IsRoad(const Va2BorderTriangle& triangle) const
{
    // One shared flag with any listed name is enough. The ignored bit is masked out first: words
    // 0x8001 and 0x8002 have only 0x8000 in common and do not match. An empty list matches
    // nothing.
    for (const std::string& sName : m_vRoadSurfaceIds)
        if ((SurfaceFlagsOfName(sName) & triangle.m_uSurfaceFlags & ~kIgnoredSurfaceBit) != 0)
            return true;
    return false;
}

// Appends to both borders without clearing them. It returns 0x10000 when there are fewer than two
// control points and 0 otherwise, even when no border point was found.
int Va2BorderGenerator::GenerateOnTriangles(const std::vector<Va2BorderTriangle>& triangles,
                                            const std::vector<Vector3>& controlPoints, bool bClosed,
                                            const StartRay& ray)
{
    const int iPointCount = static_cast<int>(controlPoints.size());
    if (iPointCount < 2) {
        const GameServices::Actor* pOwner = GetOwner();
        QMU_LOG(Core::LOG_ERROR, kLogChannel,
                "border generator on '%s': the racing line has %d control point(s), at least 2 needed",
                pOwner ? pOwner->GetName().c_str() : "?", iPointCount);
        return 0x10000;
    }
    if (triangles.empty())
        return 0;
    if (m_vRoadSurfaceIds.empty())
        m_vRoadSurfaceIds.push_back("$GROUND");

    // Carried from one segment to the next: each start ray is cast along the surface normal of the
    // last hit, so the walk can follow banked road. A segment whose ray finds nothing leaves it
    // unchanged.
    Vector3 up(0.f, 0.f, 1.f);
    // A closed line has one more segment, from the last point back to the first. Five points give
    // five segments when closed and four when open; the modulo below does the wrapping.
    const int iSegmentCount = bClosed ? iPointCount : iPointCount - 1;
    for (int i = 0; i < iSegmentCount; ++i) {
        const Vector3 a = controlPoints[i];
        const Vector3 b = controlPoints[(i + 1) % iPointCount];
        const float fLength = std::sqrt((b - a).LengthSquared());
        // Coinciding control points have no direction to work with. Written this way, the test
        // also skips a length that is not a number.
        if (!(fLength > 0.f))
            continue;
        const Vector3 d = (b - a) * (1.f / fLength);

        Vector3 hitNormal;
        const int iStart = ray ? ray(a + up, up * -1.f, kRayLength, hitNormal)
                               : RaycastTriangles(triangles, a + up, up * -1.f, kRayLength, hitNormal);
        if (iStart == -2 || iStart >= static_cast<int>(triangles.size()))
            break; // something else lies on the road there: keep what was found so far
        // Nothing lies below this start point, so only this segment is skipped.
        if (iStart < 0)
            continue;
        up = hitNormal;

        // Pass 0 collects the left border and pass 1 the right. Each needs its own walk, because
        // the triangles judged relevant depend on the side.
        for (int iPass = 0; iPass < 2; ++iPass) {
            const bool bRight = iPass == 1;
            std::vector<int> stack{iStart};
            std::vector<char> visited(triangles.size(), 0);
            // Marks triangles waiting on the stack, while visited marks finished ones. Together
            // they let a triangle be walked once per pass, so the loop ends even though neighbours
            // refer to each other.
            std::vector<char> stacked(triangles.size(), 0);
            stacked[iStart] = 1;
            std::vector<Vector3> edgePoints;
            static constexpr int kEdgeEnds[3][2] = {{0, 1}, {1, 2}, {0, 2}};
            while (!stack.empty()) {
                const int iTri = stack.back();
                stack.pop_back();
                stacked[iTri] = 0;
                const Va2BorderTriangle& t = triangles[iTri];
                for (int k = 0; k < 3; ++k) {
                    // A free edge has no triangle beyond it, so the road ends there. Both ends are
                    // stored together, whichever side they lie on; the filtering comes later and
                    // relies on the points staying in pairs.
                    if (t.m_abFreeEdges[k]) {
                        edgePoints.push_back(t.m_avVertices[kEdgeEnds[k][0]]);
                        edgePoints.push_back(t.m_avVertices[kEdgeEnds[k][1]]);
                    }
                }
                // a road neighbour is walked on; any other neighbour's shared edge is a border
                auto visit = [&](int iNext, const Vector3& vFirst, const Vector3& vSecond) {
                    if (iNext < 0 || iNext >= static_cast<int>(triangles.size()) || stacked[iNext] || visited[iNext])
                        return;
                    const Va2BorderTriangle& next = triangles[iNext];
                    if (!IsTriangleRelevant(next, a, d, fLength, up, bRight, m_fPointMaxDistanceToPath))
                        return;
                    // The slope is measured against the normal under the segment start, not the
                    // world's vertical. The absolute value makes the result independent of the
                    // triangle's winding.
                    if (IsRoad(next) && std::fabs(up.Dot(next.m_vNormal)) >= kMinRoadUpDot) {
                        stack.push_back(iNext);
                        stacked[iNext] = 1;
                    } else {
                        // The neighbour is not marked here, so each road triangle that touches it
                        // adds its own shared stretch to the border.
                        edgePoints.push_back(vFirst);
                        edgePoints.push_back(vSecond);
                    }
                };
                for (int n = 0; n < t.m_iEdgeNeighbourCount; ++n) {
                    const int k = t.m_aiSharedEdges[n];
                    visit(t.m_aiEdgeNeighbours[n], t.m_avVertices[kEdgeEnds[k][0]], t.m_avVertices[kEdgeEnds[k][1]]);
                }
                for (int n = 0; n < t.m_iOtherNeighbourCount; ++n)
                    visit(t.m_aiOtherNeighbours[n], t.m_avOtherFirst[n], t.m_avOtherSecond[n]);
                visited[iTri] = 1;
            }

            // Keep the edge points on this side that nothing nearer the line hides.
            const Vector3 r = b - a;
            const float fR2 = r.LengthSquared();
            // Gives the position along the segment as a fraction: on a 20 m segment, a point 5 m
            // along gives 100 / 400 = 0.25. Values below 0 or above 1 lie beyond its ends.
            auto paramOf = [&](const Vector3& p) { return (p - a).Dot(r) / fR2; };
            auto onSide = [&](const Vector3& p) { return IsRightOf(a, b, up, p) == bRight; };
            std::vector<std::pair<float, Vector3>> candidates;
            for (size_t p = 0; p < edgePoints.size(); ++p) {
                const Vector3& point = edgePoints[p];
                // Height is measured along up from the segment's start, which drops points on
                // structures above the road.
                if (!onSide(point) || (point - a).Dot(up) > m_fPointMaxDistanceAbovePath)
                    continue;
                const float fU = paramOf(point);
                // The foot of the point on the line. The point is hidden when another border edge
                // crosses the stretch between this foot and the point.
                const Vector3 s = a + r * fU;
                bool bHidden = false;
                // Edge points come in pairs, one pair per border edge.
                for (size_t e = 0; e + 1 < edgePoints.size() && !bHidden; e += 2) {
                    if (e == p)
                        continue;
                    const Vector3& o = edgePoints[e];
                    const Vector3& q = edgePoints[e + 1];
                    if (!onSide(o) || !onSide(q))
                        continue;
                    const float fUo = paramOf(o);
                    const float fUq = paramOf(q);
                    // Strict bounds leave out edges that merely end at the same fraction,
                    // including the edge the point itself belongs to.
                    if (!(fU > std::min(fUo, fUq) && fU < std::max(fUo, fUq)))
                        continue;
                    Vector3 cut;
                    // The plane contains the edge and the up direction, so an edge hides a point
                    // behind it even when the two lie at different heights.
                    if (IntersectLinePlane(point, PlaneFromPoints(o, q, o + up), s, cut) != 1)
                        continue;
                    const Vector3 sp = point - s;
                    const float fSp2 = sp.LengthSquared();
                    if (fSp2 <= 0.f)
                        continue;
                    // 0 is the line and 1 the point. With the point 8 m out, an edge crossing at 5
                    // m gives 0.625 and hides it, while one at 10 m gives 1.25 and does not.
                    const float fT = (cut - s).Dot(sp) / fSp2;
                    bHidden = fT > 0.f && fT < 1.f;
                }
                // Points beyond the ends are not kept for this segment, although edges reaching
                // past the ends have still been used to hide others.
                if (!bHidden && fU >= 0.f && fU <= 1.f)
                    candidates.push_back({fU, point});
            }
            // Puts the points in driving order within the segment. Segments are handled in order
            // too, so each border grows along the racing line. Points at the same fraction keep
            // the order in which the walk found them.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            std::vector<Vector3>& border = bRight ? m_vRightBorder : m_vLeftBorder;
            for (const auto& candidate : candidates)
                if (border.empty() || !border.back().Equals(candidate.second, m_fMinDistanceBetweenPoints))
                    border.push_back(candidate.second);
        }
    }
    return 0;
}
