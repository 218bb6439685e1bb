/*
 * Joins sections, each with its own path, into one route and measures positions along it. Start
 * walks the section links from the first section, builds each path and works out how far every
 * section lies from the start and from the end of the lap. Projection then picks the nearest
 * section, and its record feeds the start-line distances and the respawn point. Stop clears the
 * paths, links and distances, which must happen before another Start because the walk appends to
 * the link lists and takes -1 as a distance not yet known.
 */
#include "runtime/racing/paths/Va2MultiPath.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

QMU_IMPLEMENT_TYPE(Va2MultiPath, "Va2MultiPath", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2MultiPathSection, "Va2MultiPathSection", GameServices::Component)

namespace {

constexpr int kLogChannel = 2;

// First and last control points of a section's path; false when it has none.
bool FirstControlPoint(const Va2MultiPathSection& section, Vector3& out)
{
    const Va2FastPath* pPath = section.GetPath();
    if (!pPath || pPath->GetCpCount() == 0)
        return false;
    // GetSpline() is not null here, since GetCpCount() gives 0 without a curve.
    out = pPath->GetSpline()->GetCP(0);
    return true;
}

bool LastControlPoint(const Va2MultiPathSection& section, Vector3& out)
{
    const Va2FastPath* pPath = section.GetPath();
    if (!pPath || pPath->GetCpCount() == 0)
        return false;
    out = pPath->GetSpline()->GetCP(pPath->GetCpCount() - 1);
    return true;
}

// Straight gap from the end of one section to the start of the next; 0 when either has no
// control point.
float Gap(const Va2MultiPathSection& from, const Va2MultiPathSection& to)
{
    Vector3 last, first;
    if (!LastControlPoint(from, last) || !FirstControlPoint(to, first))
        return 0.f;
    return Math::VectorDistance(last, first);
}

} // namespace

Va2MultiPathSection* ResolveSection(const GameServices::EntityProperty& link)
{
    return GetComponent<Va2MultiPathSection>(link.GetEntity());
}

// ---- Va2MultiPath ----

Va2MultiPath::Va2MultiPath(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2MultiPath::~Va2MultiPath() = default;

void Va2MultiPath::RegisterMembers()
{
    Core::MemberTable<Va2MultiPath> t;
    if (!t.IsNew())
        return;
    t.Field("FirstSection", &Va2MultiPath::m_firstSection);
    t.Field("ValuePath", &Va2MultiPath::m_bValuePath);
    t.Field("DebugDraw", &Va2MultiPath::m_bDebugDraw);
    t.Field("Loop", &Va2MultiPath::m_bLoop);
}

int Va2MultiPath::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iStatus = Component::PostObjectInit(desc);
    if (iStatus != 0)
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int Va2MultiPath::Start(Game::GameContext& /*context*/)
{
    Va2MultiPathSection* pFirst = ResolveSection(m_firstSection);
    if (!pFirst)
        return 0;
    m_fLapLength = -1.f;
    // Set before the walk, because AddSection derives the start of each later section from this
    // one.
    pFirst->m_fStartDistance = 0.f;
    const int iStatus = AddSection(pFirst);
    if (iStatus != 0)
        return iStatus;
    // The lap closes through the shortest way back into the first section.
    for (const Va2MultiPathSection* pPrevious : pFirst->m_vPredecessors) {
        // A last section that starts at 3000 m, is 900 m long and ends 100 m short of the first
        // gives a lap of 4000 m on a loop.
        float fCandidate = pPrevious->m_fStartDistance + pPrevious->GetLength();
        if (m_bLoop)
            fCandidate += Gap(*pPrevious, *pFirst);
        if (m_fLapLength == -1.f || m_fLapLength > fCandidate)
            m_fLapLength = fCandidate;
    }
    // A single section that does not loop has no predecessor, so its own length is the lap.
    if (m_fLapLength == -1.f)
        m_fLapLength = pFirst->GetLength();
    return 0;
}

int Va2MultiPath::AddSection(Va2MultiPathSection* pSection)
{
    // A section reached a second time, by a branch or a way back, ends the walk here, so its path
    // is built only once.
    if (std::find(m_apSections, m_apSections + m_iSectionCount, pSection) != m_apSections + m_iSectionCount)
        return 0;
    if (m_iSectionCount >= kMaxSections) {
        QMU_LOG(Core::LOG_ERROR, kLogChannel, "multi-path '%s': more than %d sections; '%s' and beyond are left out",
                GetOwner()->GetName().c_str(), kMaxSections, pSection->GetOwner()->GetName().c_str());
        // The status passes up through every level of the recursion and out of Start.
        return kStatusFailed;
    }
    // Must come before the successor list is read below, because BuildPath fills it from the
    // section's links.
    pSection->BuildPath(m_bValuePath);
    // Entered before the recursion, so that a way back to this section is recognised. In the first
    // call this also makes pSection itself the first section.
    m_apSections[m_iSectionCount++] = pSection;

    Va2MultiPathSection* pFirst = m_apSections[0];
    std::vector<Va2MultiPathSection*>& successors = pSection->m_vSuccessors;
    // On a loop a section closes the lap when it leads nowhere or straight back to the first
    // section.
    const bool bClosing =
        successors.empty() || std::find(successors.begin(), successors.end(), pFirst) != successors.end();
    if (m_bLoop && bClosing) {
        // A closing section must have the first section as its only way on, since its remaining
        // distance is a single gap.
        if (successors.size() > 1) {
            QMU_LOG(Core::LOG_ERROR, kLogChannel,
                    "multi-path '%s': section '%s' closes the loop but leads to %zu sections",
                    GetOwner()->GetName().c_str(), pSection->GetOwner()->GetName().c_str(), successors.size());
            return kStatusFailed;
        }
        pFirst->m_vPredecessors.push_back(pSection);
        // An implied closing is written into the list, so the link can be followed like one set in
        // the level.
        if (successors.empty())
            successors.push_back(pFirst);
        pSection->m_fRemainingDistance = Gap(*pSection, *pFirst);
        return 0;
    }
    // The end of a route that does not loop: nothing is left to drive after it.
    if (successors.empty()) {
        pSection->m_fRemainingDistance = 0.f;
        return 0;
    }
    // Index loop: the walk below may append to lists of sections met again, never to this
    // one's successors, but stay safe if it did.
    for (size_t i = 0; i < successors.size(); ++i) {
        Va2MultiPathSection* pNext = successors[i];
        if (!pNext)
            break;
        pNext->m_vPredecessors.push_back(pSection);
        // Where branches meet, the shorter way counts: arrivals at 800 m and 700 m leave the
        // section starting at 700 m.
        const float fHere = pSection->m_fStartDistance + pSection->GetLength();
        if (pNext->m_fStartDistance == -1.f || pNext->m_fStartDistance > fHere)
            pNext->m_fStartDistance = fHere;
        const int iStatus = AddSection(pNext);
        if (iStatus != 0)
            return iStatus;
        // Read only after the recursion, which sets the next section's remaining distance. A next
        // section of 300 m with 200 m after it leaves 500 m here, and the smallest such sum is
        // kept.
        const float fOnward = pNext->m_fRemainingDistance + pNext->GetLength();
        if (pSection->m_fRemainingDistance == -1.f || pSection->m_fRemainingDistance > fOnward)
            pSection->m_fRemainingDistance = fOnward;
    }
    return 0;
}

int Va2MultiPath::Stop(Game::GameContext& /*context*/)
{
    for (GameServices::Actor* pChild : GetOwner()->GetChildren()) {
        if (Va2MultiPathSection* pSection = GetComponent<Va2MultiPathSection>(pChild))
            pSection->ClearPath();
    }
    // Sections placed elsewhere in the level are cleared too, so that a new start does not
    // find their old successors still there.
    for (int i = 0; i < m_iSectionCount; ++i)
        m_apSections[i]->ClearPath();
    std::fill(m_apSections, m_apSections + kMaxSections, nullptr);
    m_iSectionCount = 0;
    return 0;
}

int Va2MultiPath::Manage(Game::GameContext& /*context*/)
{
    m_bDebugDraw = false;
    return 0;
}

void Va2MultiPath::Project(Va2PathProjection& out, const Vector3& position) const
{
    ProjectWith(out, position, nullptr);
}

void Va2MultiPath::Project(Va2PathProjection& out, const Vector3& position, GameServices::SplineTracker& tracker) const
{
    ProjectWith(out, position, &tracker);
}

void Va2MultiPath::ProjectWith(Va2PathProjection& out, const Vector3& position,
                               GameServices::SplineTracker* pTracker) const
{
    // A route of one section (a stage) has that section's projection as its answer: it is
    // written in place rather than through two copies, for every car every frame. The fill
    // sets every field but the section, as it does on a fresh record.
    if (m_iSectionCount == 1) {
        Va2MultiPathSection* pSection = m_apSections[0];
        const Va2FastPath* pPath = pSection->GetPath();
        const Vector3 at = position; // (the position may be a field of the record written)
        if (pPath && pTracker)
            pPath->Project(at, out, *pTracker);
        else if (pPath)
            pPath->Project(at, out);
        else
            out = Va2PathProjection();
        // Written last, since the fill does not set the section and the branch without a path
        // replaces the whole record.
        out.m_pSection = pSection;
        return;
    }
    bool bKept = false;
    Va2PathProjection best;
    for (int i = 0; i < m_iSectionCount; ++i) {
        Va2MultiPathSection* pSection = m_apSections[i];
        const Va2FastPath* pPath = pSection->GetPath();
        Va2PathProjection candidate;
        if (pPath && pTracker)
            pPath->Project(position, candidate, *pTracker);
        else if (pPath)
            pPath->Project(position, candidate);
        // The first section is taken whatever its result, so a route with sections always names
        // one. Later ones must be strictly nearer, so a tie goes to the earlier section.
        if (!bKept || candidate.m_fSquaredDistance < best.m_fSquaredDistance) {
            best = candidate;
            best.m_pSection = pSection;
            bKept = true;
        }
    }
    // A route that has not been started has no sections, and the caller's record stays as it was.
    if (bKept)
        out = best;
}

void Va2MultiPath::SetStartDistance(const Vector3& position)
{
    const Va2MultiPathSection* pFirst = GetSection(0);
    if (!pFirst || !pFirst->GetPath())
        return;
    Va2PathProjection projection;
    // Only the first section is searched. It starts at 0, so the distance along it is also the
    // distance along the route.
    pFirst->GetPath()->Project(position, projection);
    if (!projection.IsValid())
        return;
    float d = projection.m_fDistanceAlong;
    if (d == 0.f) // before the beginning of the route: count back from the end of the lap
        d = m_fLapLength - Math::VectorDistance(position, projection.m_vNearestPoint);
    m_fStartDistance = d;
}

float Va2MultiPath::GetDistanceToStart(const Va2PathProjection& projection) const
{
    const Va2MultiPathSection* pSection = projection.m_pSection;
    if (!pSection)
        return 0.f;
    const float a = projection.m_fDistanceAlong;
    const float c = pSection->m_fStartDistance + a;
    const float s = m_fStartDistance;
    // Start line at 3970 m and car at 3900 m: 70 m to go. A car exactly on the line does not pass
    // this test and gets the whole way round.
    if (s > c)
        return s - c;
    // On past the start line: to the end of the route and round to the start again.
    return (pSection->GetLength() - a) + s + pSection->m_fRemainingDistance;
}

void Va2MultiPath::UpdateRespawnPoint(Va2VehicleRaceStats& stats) const
{
    GameServices::Actor* pCar = stats.GetOwner();
    Va2Vehicle* pVehicle = stats.GetVehicle() ? stats.GetVehicle() : GetComponent<Va2Vehicle>(pCar);
    // The vehicle's own tracker lets the search begin where this car was last found.
    if (pVehicle)
        Project(stats.m_projection, pCar->GetPos(), pVehicle->GetLineTracker());
    else
        Project(stats.m_projection, pCar->GetPos());
    // The projection above is refreshed on every route; only the respawn point needs the control
    // point values.
    if (!m_bValuePath)
        return;
    // With no ground material under the car, the previous respawn point stays in force.
    if (!pVehicle || !pVehicle->m_pVehicleSDK || pVehicle->m_pVehicleSDK->m_groundContact.uMaterialMask == 0)
        return;
    const Va2PathProjection& projection = stats.m_projection;
    if (!projection.IsValid() || !projection.m_pSection)
        return;
    const auto* pPath = dynamic_cast<const Va2FastValuePath*>(projection.m_pSection->GetPath());
    if (!pPath)
        return;
    const int iCount = pPath->GetCpCount();
    // The values belong to control points and the segment number serves as their index; the modulo
    // keeps it within the path.
    if (iCount > 0 && pPath->GetValue(projection.m_iSegment % iCount) == -1.f)
        return; // marked as no place to respawn
    // Flattened to the ground plane, so that the car respawns level even where the line climbs.
    const Vector3 forward = Vector3(projection.m_vDirection.x, projection.m_vDirection.y, 0.f).Normalized();
    const Vector3 side = Vector3(0.f, 0.f, 1.f).Cross(forward).Normalized();
    const Vector3 up = forward.Cross(side);
    Math::Matrix34 frame;
    // For a line along +Y, side is (-1, 0, 0), the y axis (0, -1, 0) and up (0, 0, 1): a
    // right-handed frame, a half turn about z.
    frame.xAxis = side;
    frame.yAxis = -forward; // a car drives along its local -Y
    frame.zAxis = up;
    pVehicle->m_vRespawnPosition = projection.m_vNearestPoint;
    pVehicle->m_qRespawnOrientation = frame.ToQuaternion();
}

// ---- Va2MultiPathSection ----

Va2MultiPathSection::Va2MultiPathSection(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

Va2MultiPathSection::~Va2MultiPathSection() = default;

void Va2MultiPathSection::RegisterMembers()
{
    Core::MemberTable<Va2MultiPathSection> t;
    if (!t.IsNew())
        return;
    t.Field("SectionsAfter", &Va2MultiPathSection::m_sectionsAfter);
}

// Takes the section's own actor as the path actor, so the actor's children are the control points.
// Links are appended without emptying the list, so ClearPath must run between two builds.
void Va2MultiPathSection::BuildPath(bool bValued)
{
    const GameServices::Actor& actor = *GetOwner();
    if (bValued)
        m_pPath = std::make_unique<Va2FastValuePath>(actor);
    else
        m_pPath = std::make_unique<Va2FastPath>(actor);
    for (size_t i = 0; i < m_sectionsAfter.size(); ++i) {
        // Links that lead to no section are dropped here, so they do not count as successors when
        // the walk looks for the end of the route.
        if (Va2MultiPathSection* pNext = ResolveSection(m_sectionsAfter[i]))
            m_vSuccessors.push_back(pNext);
    }
}

void Va2MultiPathSection::ClearPath()
{
    // The path doubles as the mark of a built section, which makes a second call harmless.
    if (!m_pPath)
        return;
    m_pPath.reset();
    // -1 means not yet known: the next walk then accepts the first distance it finds instead of
    // comparing it with an old one.
    m_fStartDistance = -1.f;
    m_fRemainingDistance = -1.f;
    m_vSuccessors.clear();
    m_vPredecessors.clear();
}

float Va2MultiPathSection::GetLength() const { return m_pPath ? m_pPath->GetLength() : 0.f; }
