/*
 * Builds a Catmull-Rom curve from an actor's children and answers geometric questions about it:
 * the nearest point, the point a step further on, the distance to the control polygon and the side
 * of the line. The constructors do the building, and the const queries only read the curve,
 * leaving positions along it in the caller's Va2PathProjection. A path without enough control
 * points still answers, with an invalid projection or a simple fallback value.
 */
#include "runtime/racing/paths/Va2FastPath.h"

#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/paths/Va2Geometry.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

constexpr int kLogChannel = 2;

} // namespace

Va2FastPath::Va2FastPath(const GameServices::Actor& pathActor)
{
    const Va2FastPathComp* pComp = GetComponent<Va2FastPathComp>(&pathActor);
    if (pComp)
        m_bClosed = pComp->m_bLoop;
    else
        QMU_LOG(Core::LOG_WARNING, kLogChannel, "path actor '%s' has no Va2FastPathComp; built as an open path",
                pathActor.GetName().c_str());
    const std::vector<GameServices::Actor*>& children = pathActor.GetChildren();
    // m_bClosed is already set at this exit, so an actor without children keeps its loop flag
    // while m_pSpline stays null and GetCpCount() gives 0.
    if (children.empty())
        return;
    m_pSpline = std::make_unique<GameServices::CatmullSpline>();
    m_pSpline->Reserve(children.size());
    for (const GameServices::Actor* pChild : children)
        m_pSpline->AddCp(pChild->GetPos(), GameServices::SplineControlPointData());
    // The spline is told before Rebuild, so that the rebuild sees it. A later SetClosed() on the
    // path changes m_bClosed alone and leaves the curve as built.
    m_pSpline->SetClosed(m_bClosed);
    m_pSpline->Rebuild(-1, &pathActor, true);
}

Va2FastPath::~Va2FastPath() = default;

void Va2FastPath::Project(const Vector3& position, Va2PathProjection& out) const
{
    if (!m_pSpline || m_pSpline->GetCpCount() < 2) {
        // This Fill overload repeats the test and writes the invalid result, keeping the caller's
        // section.
        Fill(position, GameServices::SplinePosition(), out);
        return;
    }
    Fill(m_pSpline->ProjectOnSpline(position), out);
}

void Va2FastPath::Project(const Vector3& position, Va2PathProjection& out, GameServices::SplineTracker& tracker) const
{
    if (!m_pSpline || m_pSpline->GetCpCount() < 2) {
        Fill(position, GameServices::SplinePosition(), out);
        return;
    }
    Fill(tracker.ProjectWithPoint(*m_pSpline, position), out);
}

// Leaves m_pSection alone: a path does not know its section, so the multi-path writes it
// afterwards.
void Va2FastPath::Fill(const GameServices::SplineProjection& found, Va2PathProjection& out)
{
    out.m_iSegment = found.where.iSegment;
    out.m_fT = found.where.fT;
    out.m_fDistanceAlong = found.where.fDistance;
    out.m_vNearestPoint = found.point;
    out.m_vDirection = found.direction;
    out.m_fSquaredDistance = found.fDistanceSquare;
    out.m_bValid = true;
}

void Va2FastPath::Fill(const Vector3& position, const GameServices::SplinePosition& where, Va2PathProjection& out) const
{
    if (!m_pSpline || m_pSpline->GetCpCount() < 2) {
        Va2MultiPathSection* pSection = out.m_pSection;
        out.SetInvalid();
        out.m_pSection = pSection;
        return;
    }
    out.m_iSegment = where.iSegment;
    out.m_fT = where.fT;
    out.m_fDistanceAlong = where.fDistance;
    m_pSpline->GetPosDirAtProjectedDistance(where.iSegment, where.fT, out.m_vNearestPoint, out.m_vDirection);
    out.m_fSquaredDistance = Math::VectorDistanceSquare(position, out.m_vNearestPoint);
    out.m_bValid = true;
}

Vector3 Va2FastPath::MoveOnPath(Va2PathProjection& cursor, float fStep) const
{
    const int iCount = GetCpCount();
    if (iCount == 0)
        return Vector3();
    if (iCount == 1)
        return m_pSpline->GetCP(0);
    const float fLength = m_pSpline->m_fLength;
    cursor.m_fDistanceAlong += fStep;
    // Length 1000, cursor at 990, step 30: 1020 becomes 20. The test reads the spline's own flag,
    // not m_bClosed.
    if (m_pSpline->m_bClosed && cursor.m_fDistanceAlong > fLength)
        cursor.m_fDistanceAlong -= fLength;
    Vector3 position, direction;
    m_pSpline->GetPosDirAtDistance(cursor.m_fDistanceAlong, position, direction);
    if (cursor.m_fDistanceAlong > fLength) {
        // Past the end of an open line: carry on straight along its last direction.
        QMU_LOG_FN(Core::LOG_INFO, kLogChannel, "Va2FastPath::MoveOnPath", "%f after spline", fStep);
        // Length 1000, cursor 1020: the point moves 20 m on along the direction. The cursor keeps
        // 1020, so the next step goes on from there.
        position += direction * (cursor.m_fDistanceAlong - fLength);
    }
    return position;
}

float Va2FastPath::MinSquaredDistanceToPolygon(const Vector3& position) const
{
    const int iCount = GetCpCount();
    if (iCount == 0)
        return 0.f;
    float fBest = 3.4028235e38f;
    // Four control points make three segments, or four on a loop, where the modulo joins point 3
    // to point 0.
    const int iSegments = m_bClosed ? iCount : iCount - 1;
    for (int i = 0; i < iSegments; ++i) {
        const Vector3& a = m_pSpline->GetCP(i);
        const Vector3& b = m_pSpline->GetCP((i + 1) % iCount);
        const float fDistance = Math::VectorDistanceSquare(position, ClosestPointOnSegment(a, b, position));
        if (fDistance < fBest)
            fBest = fDistance;
    }
    return fBest;
}

bool Va2FastPath::IsOnRightSide(const Vector3& position, const Va2PathProjection& projection, const Vector3& up)
{
    const Vector3 offset = position - projection.m_vNearestPoint;
    // Looking along +Y with up +Z, an offset of (1, 0, 0) gives the cross product (0, 0, -1), so s
    // = -1: on the right.
    const float s = up.Dot(projection.m_vDirection.Cross(offset));
    return s <= 0.f; // false for a NaN as well
}

Va2FastValuePath::Va2FastValuePath(const GameServices::Actor& pathActor) : Va2FastPath(pathActor)
{
    // The base constructor has built the curve by now, so the count is final. Children with values
    // 5, none and 7 give the slots 5, 7, 0.
    m_afValues.assign(static_cast<size_t>(GetCpCount()), 0.f);
    size_t uSlot = 0;
    for (const GameServices::Actor* pChild : pathActor.GetChildren()) {
        const Va2FastValuePathComp* pValue = GetComponent<Va2FastValuePathComp>(pChild);
        if (pValue && uSlot < m_afValues.size())
            m_afValues[uSlot++] = pValue->m_fValue;
    }
}

float Va2FastValuePath::GetValue(int iIndex) const
{
    if (iIndex < 0 || iIndex >= GetValueCount())
        return 0.f;
    return m_afValues[static_cast<size_t>(iIndex)];
}
