/*
 * Holds a line's control points in the actor's frame and turns them into a world-space curve on
 * demand. The setters store the data and drop the built curve; GetWorldSpline builds it again on
 * its next call and keeps it together with the transform it was built for. An actor that moves
 * calls no setter here, so that stored transform is what reveals the move.
 */
#include "platform/world/SplineComponent.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(Spline, "Spline", Component)

namespace {

const char* OwnerName(const Component& component)
{
    return component.GetOwner() ? component.GetOwner()->GetName().c_str() : "?";
}

// The comparison is exact, with no tolerance, so even a tiny move counts as a change. A NaN in
// either matrix never compares equal, which makes the curve rebuild on each call.
bool SameTransform(const Math::Matrix34& a, const Math::Matrix34& b)
{
    return a.xAxis.x == b.xAxis.x && a.xAxis.y == b.xAxis.y && a.xAxis.z == b.xAxis.z && a.yAxis.x == b.yAxis.x &&
           a.yAxis.y == b.yAxis.y && a.yAxis.z == b.yAxis.z && a.zAxis.x == b.zAxis.x && a.zAxis.y == b.zAxis.y &&
           a.zAxis.z == b.zAxis.z && a.translation.x == b.translation.x && a.translation.y == b.translation.y &&
           a.translation.z == b.translation.z;
}

} // namespace

Spline::Spline(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

Spline::~Spline() = default;

void Spline::RegisterMembers()
{
    Core::MemberTable<Spline> t;
    if (!t.IsNew())
        return;
    t.Accessor("Points", &Spline::GetPoints, &Spline::SetPoints);
    t.Accessor("Closed", &Spline::GetClosed, &Spline::SetClosed);
}

void Spline::SetPoints(const std::vector<float>& afPoints)
{
    const char* const pFunction = "Spline::SetPoints";
    // An empty list passes every check and clears the line.
    if (afPoints.size() % 3 != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "%s: %zu numbers are not whole x y z points; the line is unchanged",
                   OwnerName(*this), afPoints.size());
        return;
    }
    if (afPoints.size() / 3 > kMaxPoints) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "%s: %zu points, more than %zu; the line is unchanged",
                   OwnerName(*this), afPoints.size() / 3, kMaxPoints);
        return;
    }
    // All numbers are checked before anything is stored, so a refusal keeps both the old points
    // and the built curve. The log names the point, not the number: index 7 is the y of point 2.
    for (size_t i = 0; i < afPoints.size(); ++i) {
        // This must come before the range test: a NaN compares false with any limit and would slip
        // through it.
        if (!std::isfinite(afPoints[i])) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction,
                       "%s: point %zu has a coordinate that is not a finite number; the line is unchanged",
                       OwnerName(*this), i / 3);
            return;
        }
        if (std::fabs(afPoints[i]) > kMaxCoordinate) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction,
                       "%s: point %zu lies farther than 1000 km from the actor (%g m); the line is unchanged",
                       OwnerName(*this), i / 3, static_cast<double>(afPoints[i]));
            return;
        }
    }
    m_afPoints = afPoints;
    m_pWorld.reset();
}

void Spline::SetClosed(const bool& bClosed)
{
    m_bClosed = bClosed;
    m_pWorld.reset();
}

// The pointer stays owned by the component and dies with the curve, at the next setter call that
// takes effect or the next rebuild here, so callers should fetch it again rather than keep it.
const CatmullSpline* Spline::GetWorldSpline() const
{
    // Six numbers are two points, the least that make a line.
    if (m_afPoints.size() < 6)
        return nullptr;
    const Math::Matrix34 world = GetOwner() ? GetOwner()->GetWorldTransform() : Math::Matrix34();
    if (m_pWorld && SameTransform(world, m_builtAt))
        return m_pWorld.get();
    auto pLine = std::make_unique<CatmullSpline>();
    pLine->Reserve(m_afPoints.size() / 3);
    for (size_t i = 0; i + 2 < m_afPoints.size(); i += 3)
        pLine->AddCp(world.TransformPoint(Math::Vector3(m_afPoints[i], m_afPoints[i + 1], m_afPoints[i + 2])));
    pLine->SetClosed(m_bClosed);
    pLine->Rebuild(-1, nullptr, true);
    m_pWorld = std::move(pLine);
    m_builtAt = world;
    return m_pWorld.get();
}

} // namespace Brenmor::GameServices
