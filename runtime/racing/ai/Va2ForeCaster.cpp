/*
 * Sums, for each active AI car, the sideways pushes that entities and road borders put on its aim
 * point. AddEntity and CreateDriverForecast fill two tables, one of things on the road and one of
 * driver forecasts by vehicle list index. Update first moves the capsules, which also clears the
 * drivers' sums, then adds the entity pushes and last the border pushes, since the border pass
 * starts from the aim point as shifted by the entities. The results stay in the driver forecasts
 * until the next Update. UpdateSettingValue hands changed settings on to the existing forecasts
 * and entities.
 */
#include "runtime/racing/ai/Va2ForeCaster.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/render/RenderUtils.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2Attractor.h"
#include "runtime/racing/ai/Va2ForecastEntity.h"
#include "runtime/racing/ai/Va2Obstacle.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2Geometry.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2TunableProperty.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;

QMU_IMPLEMENT_TYPE(Va2ForeCaster, "Va2ForeCaster", GameServices::Component)

namespace {

// The display names repeat those given in RegisterMembers; keep the two lists in step.
const Va2TunableProperty::SettingRange kRanges[] = {
    {"Display forecast", 1.f, 0.f, 1.f},
    {"Forecast time", 0.05f, 0.1f, 2.f},
    {"Borders range", 0.1f, 0.1f, 20.f},
    {"Borders weight", 0.1f, 0.1f, 20.f},
    {"Attractive range", 0.1f, 0.1f, 20.f},
    {"Attractive weight", 0.1f, 0.1f, 20.f},
    {"Obstacle range", 0.1f, 0.1f, 20.f},
    {"Obstacle weight", 0.1f, 0.1f, 20.f},
    {"Vehicle range", 0.1f, 0.1f, 20.f},
    {"Vehicle weight", 0.1f, 0.1f, 20.f},
    {"Forecast capsule length", 0.1f, 0.1f, 20.f},
    {"Forecast capsule width", 0.1f, 0.1f, 20.f},
};

constexpr int kLogChannel = 2;

// Range and weight settings of each entity kind (attractor, obstacle, vehicle).
struct KindKeys {
    // Key format whose %s takes the component's setting prefix; SettingId turns it into a tree id.
    const char* pRange;
    const char* pWeight;
};
// Ordered by entity kind and indexed with kind - 1, so a vehicle (3) reads element 2. The keys
// must stay equal to those in RegisterMembers, or entities would read other settings than the ones
// tuned.
const KindKeys kKindKeys[] = {
    {"%s.AttractiveRange", "%s.AttractiveWeight"},
    {"%s.ObstacleRange", "%s.ObstacleWeight"},
    {"%s.VehicleRange", "%s.VehicleWeight"},
};

// The forecaster works only while the physics moves the world: the capsules' motion is
// what the steps did to their actors.
bool IsSimulationRunning()
{
    // A missing manager, a missing scene and a step count of zero all count as not running.
    const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
    return pPhysics && pPhysics->GetScene() && pPhysics->GetStepCount() > 0;
}

// B on the clockwise side of the ray O -> A seen from the tip of N; on the ray counts.
bool OnClockwiseSide(const Vector3& a, const Vector3& n, const Vector3& o, const Vector3& b)
{
    // The sign of the cross product along N gives the side. With O at the origin, A at (0,-1,0), N
    // up and B at (-1,0,0), the cross product's z is 0*0 - (-1)*(-1) = -1, so B lies clockwise,
    // which is to the right of a car facing -Y.
    return (a - o).Cross(b - o).Dot(n) <= 0.f;
}

// Colours of the border pass's cases in the debug drawing.
const Math::Color kOutsideRight{1.f, 0.f, 0.f};
const Math::Color kNearRight{1.f, 0.5f, 0.f};
const Math::Color kNearLeft{0.f, 0.5f, 1.f};
const Math::Color kOutsideLeft{0.f, 0.f, 1.f};
const Math::Color kNoPush{0.f, 1.f, 0.f};

} // namespace

Va2ForeCaster::Va2ForeCaster(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2ForeCaster::~Va2ForeCaster()
{
    // Repeats what Stop does, so that the listener is also taken off when the component is
    // destroyed without a Stop.
    Va2TunableProperty::StopListening(this);
}

void Va2ForeCaster::RegisterMembers()
{
    Core::MemberTable<Va2ForeCaster> t;
    // The member table is filled once per type; later calls find it already built and leave it
    // alone.
    if (!t.IsNew())
        return;
    using Va2TunableProperty::AddPushed;
    using C = Va2ForeCaster;
    // Each member below shares this hook, which runs with the member's name and can send the new
    // value on to the setting tree.
    const auto after = &C::AfterStore;
    AddPushed(t, "Display forecast", &C::m_bDebugDrawForecast, "%s.DebugDrawForecast", after);
    AddPushed(t, "Forecast time", &C::m_fForecastTime, "%s.ForecastTime", after);
    AddPushed(t, "Borders range", &C::m_fBordersRange, "%s.BordersRange", after);
    AddPushed(t, "Borders weight", &C::m_fBordersWeight, "%s.BordersWeight", after);
    AddPushed(t, "Attractive range", &C::m_fAttractiveRange, "%s.AttractiveRange", after);
    AddPushed(t, "Attractive weight", &C::m_fAttractiveWeight, "%s.AttractiveWeight", after);
    AddPushed(t, "Obstacle range", &C::m_fObstacleRange, "%s.ObstacleRange", after);
    AddPushed(t, "Obstacle weight", &C::m_fObstacleWeight, "%s.ObstacleWeight", after);
    AddPushed(t, "Vehicle range", &C::m_fVehicleRange, "%s.VehicleRange", after);
    AddPushed(t, "Vehicle weight", &C::m_fVehicleWeight, "%s.VehicleWeight", after);
    AddPushed(t, "Forecast capsule length", &C::m_fCapsLength, "%s.CapsLength", after);
    AddPushed(t, "Forecast capsule width", &C::m_fCapsRadius, "%s.CapsRadius", after);
}

int Va2ForeCaster::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    // A failed declaration is not an error: the component still starts, and AfterStore sees from
    // the flag that it has no settings of its own in the tree.
    if (Va2TunableProperty::DeclareForActor(*this, m_prefix, "%s.Va2ForeCaster", GetOwner(), kRanges))
        m_bSettingsDeclared = true;
    return 0;
}

int Va2ForeCaster::Start(Game::GameContext& /*context*/)
{
    // The prefix was built in PostObjectInit, so that has to run first.
    Va2TunableProperty::StartListening(this, *this, GetStaticTypeInfo(), m_prefix.Get());
    return 0;
}

int Va2ForeCaster::Stop(Game::GameContext& /*context*/)
{
    Va2TunableProperty::StopListening(this);
    return 0;
}

void Va2ForeCaster::UpdateSettingValue(uint32_t /*uSettingId*/)
{
    // The id is ignored and everything is read again. ReadBack gets the same reading flag that
    // AfterStore checks, which lets the hook tell values arriving from the tree from values edited
    // on the component.
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), m_prefix.Get(), m_bReadingSettings);
    for (const std::unique_ptr<Va2DriverForecast>& pForecast : m_apDrivers) {
        if (pForecast) {
            // Forecasts and entities hold their own copies of range, weight and capsule size, so
            // new values have to be handed on or they would keep working with the old ones.
            pForecast->ReadSettings();
            CopyCapsule(*pForecast);
        }
    }
    for (int i = 0; i < m_iEntityCount; ++i)
        m_apEntities[i]->ReadSettings();
}

uint32_t Va2ForeCaster::SettingId(const char* pKeyFormat) const
{
    return Va2SettingMgr::ComputeId(Va2SettingPush::MakePath(m_prefix.Get(), pKeyFormat));
}

void Va2ForeCaster::CopyCapsule(Va2DriverForecast& forecast) const
{
    forecast.m_fCapsLength = m_fCapsLength;
    forecast.m_fCapsRadius = m_fCapsRadius;
}

void Va2ForeCaster::AddEntity(GameServices::Actor* pActor, int iKind)
{
    // Keeps the kind - 1 index into kKindKeys below within 0..2.
    if (iKind < Va2ForecastEntity::KIND_ATTRACTOR || iKind > Va2ForecastEntity::KIND_VEHICLE)
        return;
    if (!pActor) {
        QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, "Va2ForeCaster::AddEntity", "No actor for an entity of kind %d",
                   iKind);
        return;
    }
    if (m_iEntityCount >= kMaxEntities) {
        QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, "Va2ForeCaster::AddEntity",
                   "More than %d forecast entities: %s is left out", kMaxEntities, pActor->GetName().c_str());
        return;
    }
    // The entity keeps the ids of its kind's range and weight, not the values, so it can read them
    // again by itself whenever a setting changes.
    const KindKeys& keys = kKindKeys[iKind - 1];
    auto pEntity = std::make_unique<Va2ForecastEntity>(pActor, iKind, SettingId(keys.pRange), SettingId(keys.pWeight));
    // A capsule given by the marker component replaces the size measured from the collision
    // shapes. Vehicles, and actors without the component, leave bMarked false and keep the
    // measured size.
    float fLength = 0.f, fRadius = 0.f;
    bool bMarked = false;
    if (iKind == Va2ForecastEntity::KIND_ATTRACTOR) {
        if (const Va2Attractor* pAttractor = GetComponent<Va2Attractor>(pActor)) {
            fLength = pAttractor->m_fCapsuleLength;
            fRadius = pAttractor->m_fCapsuleRadius;
            bMarked = true;
        }
    } else if (iKind == Va2ForecastEntity::KIND_OBSTACLE) {
        if (const Va2Obstacle* pObstacle = GetComponent<Va2Obstacle>(pActor)) {
            fLength = pObstacle->m_fCapsuleLength;
            fRadius = pObstacle->m_fCapsuleRadius;
            bMarked = true;
        }
    }
    // a negative or non-finite capsule from the level keeps the one of the collision shapes
    if (bMarked && !pEntity->SetCapsule(fLength, fRadius))
        QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, "Va2ForeCaster::AddEntity",
                   "%s: capsule length %f and radius %f must be finite and not negative", pActor->GetName().c_str(),
                   fLength, fRadius);
    pEntity->ReadSettings();
    // There is no test for an actor already in the table: adding it twice gives two entities, and
    // both push.
    m_apEntities[m_iEntityCount++] = std::move(pEntity);
}

void Va2ForeCaster::RemoveEntity(const GameServices::Actor* pActor)
{
    // The gap is filled from the end so that the first m_iEntityCount slots stay set. Entity order
    // changes with it, so an index passed to GetEntity may mean another entity after a removal.
    for (int i = 0; i < m_iEntityCount; ++i) {
        if (m_apEntities[i]->m_pActor != pActor)
            continue;
        --m_iEntityCount;
        m_apEntities[i] = std::move(m_apEntities[m_iEntityCount]);
        return;
    }
}

int Va2ForeCaster::VehicleIndex(const Va2Vehicle& vehicle)
{
    // The list position doubles as the slot in m_apDrivers. A car at position 31 gets the last
    // slot; one at position 32 gets -1, as does a car that is not listed.
    const std::vector<Va2Vehicle*>& vehicles = Va2Vehicle::GetVehicleList();
    const auto it = std::find(vehicles.begin(), vehicles.end(), &vehicle);
    const long iIndex = it - vehicles.begin();
    return it != vehicles.end() && iIndex < kMaxDrivers ? static_cast<int>(iIndex) : -1;
}

int Va2ForeCaster::CreateDriverForecast(Va2AiDriver* pDriver, const Va2FastPath* pLeft, const Va2FastPath* pRight)
{
    // Both failure exits come before the slot is cleared, so a refused call leaves an existing
    // forecast as it was.
    Va2Vehicle* pVehicle = pDriver ? pDriver->GetVehicle() : nullptr;
    if (!pVehicle) {
        QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, "Va2ForeCaster::CreateDriverForecast", "The driver has no car");
        return -1;
    }
    const int iIndex = VehicleIndex(*pVehicle);
    if (iIndex < 0) {
        QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, "Va2ForeCaster::CreateDriverForecast",
                   "The car is not among the first %d cars: no forecast", kMaxDrivers);
        return -1;
    }
    const KindKeys& keys = kKindKeys[Va2ForecastEntity::KIND_VEHICLE - 1];
    m_apDrivers[iIndex].reset(); // the old one stops listening before the new one starts
    auto pForecast = std::make_unique<Va2DriverForecast>(pDriver, pVehicle, SettingId(keys.pRange),
                                                         SettingId(keys.pWeight));
    pForecast->ReadSettings();
    CopyCapsule(*pForecast);
    // The paths are kept as plain pointers and must outlive the forecast. Either may be null; the
    // border pass then skips this car. Nothing is projected here: the first projection comes from
    // ResetDriverForecasts, a vehicle event or the border pass.
    pForecast->SetBorders(pLeft, pRight);
    m_apDrivers[iIndex] = std::move(pForecast);
    return iIndex;
}

Va2DriverForecast* Va2ForeCaster::GetDriverForecast(int iIndex) const
{
    return iIndex >= 0 && iIndex < kMaxDrivers ? m_apDrivers[iIndex].get() : nullptr;
}

void Va2ForeCaster::DeleteDriverForecast(int iIndex)
{
    if (iIndex >= 0 && iIndex < kMaxDrivers)
        m_apDrivers[iIndex].reset();
}

void Va2ForeCaster::ResetDriverForecasts()
{
    for (const std::unique_ptr<Va2DriverForecast>& pForecast : m_apDrivers)
        if (pForecast)
            pForecast->ProjectOnBorders();
}

float Va2ForeCaster::ApproxSqrt(float s)
{
    // Halving the bits halves the exponent, and the two constants put its bias right again. For
    // 4.0, 0x40800000 becomes 0x40000000, then 0x20000000, then 0x40000000, which is exactly 2.0.
    // For 2.0 the result is 1.5 instead of 1.414. Zero gives a tiny positive number, not 0, so
    // callers must not test the result for zero.
    const int32_t i = std::bit_cast<int32_t>(s);
    return std::bit_cast<float>(((i - 0x800000) >> 1) + 0x20000000);
}

void Va2ForeCaster::Update()
{
    // On this exit the pushes of the last run stay in the forecasts; they are not cleared.
    if (!IsSimulationRunning())
        return;
    // An AI car is an entity twice: as a car on the road and as its driver's forecast. Both move
    // alike from the same state; the entity then takes the motion its twin worked out.
    bool abTwinMoves[kMaxEntities];
    // The comparison has to happen before the loop below moves the driver forecasts. Afterwards
    // the twin would be one step ahead of its entity and the two states would no longer match.
    for (int i = 0; i < m_iEntityCount; ++i) {
        const Va2ForecastEntity* pTwin = FindTwin(*m_apEntities[i]);
        abTwinMoves[i] = pTwin && m_apEntities[i]->m_bEnabled && m_apEntities[i]->MovesAs(*pTwin);
    }
    // Inactive forecasts are moved too, so their speed and turn are up to date when they become
    // active. This step also sets the push sums to zero.
    for (const std::unique_ptr<Va2DriverForecast>& pForecast : m_apDrivers)
        if (pForecast)
            pForecast->Update(m_fForecastTime);
    for (int i = 0; i < m_iEntityCount; ++i) {
        Va2ForecastEntity& entity = *m_apEntities[i];
        if (!entity.m_bEnabled)
            continue;
        // (a forecast whose car went is no longer its twin)
        const Va2ForecastEntity* pTwin = abTwinMoves[i] ? GetDriverForecast(entity.m_iTwinSlot) : nullptr;
        // The driver's Update clears its actor when the car has left the vehicle list. The actors
        // then differ and the entity works out its own motion.
        if (pTwin && pTwin->m_pActor == entity.m_pActor)
            entity.CopyMotion(*pTwin);
        else
            entity.Update(m_fForecastTime);
    }
    // The entity pushes must be complete before the border pass, which shifts the aim point by
    // them before it measures the distance to the borders.
    ApplyEntityInfluences();
    ApplyBorders();
}

const Va2DriverForecast* Va2ForeCaster::FindTwin(Va2ForecastEntity& entity) const
{
    if (entity.m_iKind != Va2ForecastEntity::KIND_VEHICLE || !entity.m_pActor)
        return nullptr;
    // Excludes the entity itself, because a driver forecast is also an entity of the vehicle kind
    // and would otherwise be found as its own twin.
    const auto isTwin = [&](int iSlot) {
        const Va2DriverForecast* pForecast = m_apDrivers[iSlot].get();
        return pForecast && pForecast != &entity && pForecast->m_pActor == entity.m_pActor;
    };
    // The slot found last time is tried first and checked again, which spares the search through
    // all 32 slots in most frames. A stale slot simply fails the check.
    if (entity.m_iTwinSlot >= 0 && entity.m_iTwinSlot < kMaxDrivers && isTwin(entity.m_iTwinSlot))
        return m_apDrivers[entity.m_iTwinSlot].get();
    for (int iSlot = 0; iSlot < kMaxDrivers; ++iSlot) {
        if (isTwin(iSlot)) {
            entity.m_iTwinSlot = iSlot;
            return m_apDrivers[iSlot].get();
        }
    }
    // No slot is remembered for a car without a driver forecast, so the next call searches again.
    entity.m_iTwinSlot = -1;
    return nullptr;
}

void Va2ForeCaster::ApplyEntityInfluences()
{
    for (const std::unique_ptr<Va2DriverForecast>& pForecast : m_apDrivers) {
        // Skipped cars keep the zero sums their Update left, so they get no push from this pass.
        if (!pForecast || !pForecast->m_bActive || !pForecast->m_bDriving)
            continue;
        const Vector3 forward = pForecast->GetForwardAxis();
        for (int i = 0; i < m_iEntityCount; ++i) {
            Va2ForecastEntity& entity = *m_apEntities[i];
            // The car is itself in the entity table; without the actor test it would push against
            // itself.
            if (!entity.m_bEnabled || entity.m_pActor == pForecast->m_pActor)
                continue;
            // Uses where both are now, not their forecasts. Something exactly level with the car
            // gives 0 and still counts as in front.
            const bool bInFront = (entity.m_vCentre - pForecast->m_vCentre).Dot(forward) >= 0.f;
            if (bInFront && entity.CanInfluence())
                ApplyInfluence(*pForecast, entity);
        }
    }
}

void Va2ForeCaster::ApplyInfluence(Va2DriverForecast& forecast, Va2ForecastEntity& entity)
{
    const Va2AiDriver* pDriver = forecast.GetDriver();
    if (!pDriver)
        return;
    // Cheap rejection: the two capsules' bounding spheres around the aim point.
    const float fReach = forecast.m_fCapsLength * 0.5f + forecast.m_fCapsRadius + entity.m_fRange + entity.m_fRadius +
                         entity.m_fLength * 0.5f;
    // Compares squares, so entities far away cost no root and no segment distance.
    if ((entity.m_vForecastCentre - pDriver->m_vAimPoint).LengthSquared() >= fReach * fReach)
        return;
    // The forecast's capsule lies around the aim point, not around the car, so pushes answer to
    // where the car is being steered. Both capsules are flat on the ground, and height differences
    // do not count.
    const float fDistance2 = SegmentDistanceSquared2D(forecast.m_avCapsuleEnds[0], forecast.m_avCapsuleEnds[1],
                                                      entity.m_avEnds[0], entity.m_avEnds[1]);
    // Range and radius act as one distance from the entity's centre line. With a range of 3 and a
    // capsule radius of 1 the push starts at 4 m. At 2 m the depth is 2, and a weight of 0.5 gives
    // a push of 1.
    const float fLimit = entity.m_fRange + forecast.m_fCapsRadius;
    if (fDistance2 >= fLimit * fLimit)
        return;
    // Vehicles clear this flag again in their next motion update; obstacles and attractors carry
    // it already.
    entity.m_bStatic = true;
    const float fDepth = fLimit - ApproxSqrt(fDistance2);
    // The rough root can exceed the true one. With a limit of 1.45 and a squared distance of 2,
    // the test above passes (2 < 2.1025), yet the root comes out as 1.5 and the depth as -0.05,
    // which would turn the push round.
    if (fDepth <= 0.f)
        return;
    // The side sums carry a sign, so pushes from left and right cancel out. The plain sums add up
    // sizes and still show how much is acting on the car when the side sum is near zero.
    const float fPush = entity.GetWeight() * fDepth;
    const bool bClockwise = OnClockwiseSide(forecast.m_vForecastCentre + forecast.GetForwardAxis(), forecast.GetUpAxis(),
                                            forecast.m_vForecastCentre, entity.m_vForecastCentre);
    // Something on the right pushes the aim point left (+X), whatever pulls draws it over.
    if (entity.IsAttractor()) {
        forecast.m_fAttractionSide += bClockwise ? -fPush : fPush;
        forecast.m_fAttraction += fPush;
    } else {
        forecast.m_fAvoidanceSide += bClockwise ? -fPush : fPush;
        forecast.m_fAvoidance += fPush;
    }
}

void Va2ForeCaster::ApplyBorders()
{
    // Written as a negated comparison so that a weight that is not a number switches the pass off
    // too.
    if (!(m_fBordersWeight > 0.f))
        return;
    for (int i = 0; i < kMaxDrivers; ++i) {
        Va2DriverForecast* pForecast = m_apDrivers[i].get();
        if (pForecast && pForecast->m_bActive && pForecast->m_bDriving && pForecast->m_pLeftBorder &&
            pForecast->m_pRightBorder && pForecast->GetDriver())
            ApplyBorders(*pForecast, i);
    }
}

void Va2ForeCaster::ApplyBorders(Va2DriverForecast& forecast, int iIndex)
{
    const float fRange = m_fBordersRange;
    const float fWeight = m_fBordersWeight;
    const Vector3 up = forecast.GetUpAxis();
    // The point the steering aims at: the aim point shifted by the pushes so far.
    const Vector3 point = forecast.GetDriver()->m_vAimPoint -
                          forecast.GetSideAxis() * (forecast.m_fAvoidanceSide - forecast.m_fAttractionSide);
    Va2PathProjection& left = forecast.m_leftProjection;
    Va2PathProjection& right = forecast.m_rightProjection;
    // The right border is searched first: beyond it or near it, it alone sets the push and the
    // left border need not be searched (its projection then keeps last search's answer).
    forecast.m_pRightBorder->Project(point, right, forecast.m_borderTracker);
    bool bLeftSearched = false;
    // Searches the left border at most once per call, however many of the branches below ask for
    // it.
    const auto searchLeft = [&]() {
        if (!bLeftSearched)
            forecast.m_pLeftBorder->Project(point, left, forecast.m_borderTracker);
        bLeftSearched = true;
    };
    // a border without a curve tells nothing (a left border has one when it has two points)
    if (forecast.m_pLeftBorder->GetCpCount() < 2) {
        searchLeft();
        return;
    }
    if (!right.IsValid())
        return;
    // The exact square decides whether the point is within range; the rough root only sets the
    // strength of the push.
    const float fRight2 = right.m_fSquaredDistance;
    const float fRight = ApproxSqrt(fRight2);
    float fPush = 0.f;
    Math::Color colour = kNoPush;
    // The push runs on smoothly across the border. With a range of 2 and a weight of 1 its size is
    // 1.5 half a metre inside, 2 on the line, 2.5 half a metre outside and 4 from 2 m outside on.
    if (Va2FastPath::IsOnRightSide(point, right, up)) {
        // beyond the right border: the push grows with the distance up to twice the range
        fPush = -std::min(fRight + fRange, 2.f * fRange) * fWeight;
        colour = kOutsideRight;
    } else if (fRight2 < fRange * fRange) {
        fPush = -(fRange - fRight) * fWeight;
        colour = kNearRight;
    } else {
        searchLeft();
        const float fLeft2 = left.m_fSquaredDistance;
        const float fLeft = ApproxSqrt(fLeft2);
        // On the right of the left border means on the road. The left side mirrors the right one
        // with the sign turned, so these pushes move the aim point to the right.
        if (Va2FastPath::IsOnRightSide(point, left, up)) {
            if (fLeft2 < fRange * fRange) {
                fPush = (fRange - fLeft) * fWeight;
                colour = kNearLeft;
            }
        } else {
            fPush = std::min(fLeft + fRange, 2.f * fRange) * fWeight;
            colour = kOutsideLeft;
        }
    }
    // Borders count as something to avoid and join the same sums as obstacles and cars.
    forecast.m_fAvoidanceSide += fPush;
    forecast.m_fAvoidance += std::fabs(fPush);

    if (m_bDebugDrawForecast) {
        searchLeft(); // the display shows where the point is along both borders
        // Four places on the screen: odd indices in the right column, indices from 2 up in the
        // lower row. Car 3 prints its left position at 600, 530.
        const float fX = (iIndex & 1) ? 600.f : 350.f;
        const float fY = iIndex >= 2 ? 450.f : 0.f;
        const Math::Color white{1.f, 1.f, 1.f};
        Graphics::RenderUtils::Printf2D(fX, 80.f + fY, white, 1.f, "left pos: %f", left.m_fDistanceAlong);
        Graphics::RenderUtils::Printf2D(fX, 180.f + fY, white, 1.f, "right pos: %f", right.m_fDistanceAlong);
        Graphics::RenderUtils::AddColorQuad({fX, 130.f + fY}, {40.f, 20.f}, colour);
    }
}

void Va2ForeCaster::AfterStore(const StringId& name)
{
    // Values read from the tree pass through this hook as well, so both flags are asked before
    // anything is pushed.
    if (Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        Va2TunableProperty::Push(*this, name, m_prefix.Get());
}
