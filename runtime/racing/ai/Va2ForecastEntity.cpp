/*
 * Holds the moving capsule of one thing on the road and, for AI cars, the second capsule around
 * the driver's aim point. A capsule is measured from the actor's collision shapes in the
 * constructor and may be resized by SetCapsule. Update then derives a vehicle's speed and turn
 * from its last pose and lays the capsule ahead on the ground plane, while obstacles and
 * attractors stay where they were created. The driver forecast adds the push sums that the
 * forecaster fills after each Update, and projections onto the borders that are renewed when the
 * car is teleported or changes control.
 */
#include "runtime/racing/ai/Va2ForecastEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine/GameContext.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Actor.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Quaternion;
using Math::Vector3;

namespace {

float FrameTime()
{
    // Without a game context this gives 0, which Update treats as no time passed.
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext ? pContext->GetTime() : 0.f;
}

// A box growing to take in points and boxes, empty until the first one.
struct Bounds {
    // The reversed limits let the first Add win each comparison, so no first-point case is needed.
    // Until then the extent is meaningless, and callers must look at bEmpty first.
    Vector3 vMin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
    Vector3 vMax{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                 -std::numeric_limits<float>::max()};
    bool bEmpty = true;

    void Add(const Vector3& centre, const Vector3& halfExtent)
    {
        // A zero half extent adds a single point, as the mesh vertices do.
        vMin = {std::min(vMin.x, centre.x - halfExtent.x), std::min(vMin.y, centre.y - halfExtent.y),
                std::min(vMin.z, centre.z - halfExtent.z)};
        vMax = {std::max(vMax.x, centre.x + halfExtent.x), std::max(vMax.y, centre.y + halfExtent.y),
                std::max(vMax.z, centre.z + halfExtent.z)};
        bEmpty = false;
    }
};

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Bounds of one collision shape in the actor's frame (the shape's pose is given in it).
void AddShapeBounds(const Physics::ShapeDesc& shape, Bounds& bounds)
{
    const Math::Matrix34& pose = shape.localPose;
    const Vector3& d = shape.dimensions;
    switch (shape.type) {
    case Physics::ShapeType::Box:
        // Box dimensions are full edge lengths. Each axis adds its absolute share, so a 2 by 2 box
        // turned 45 degrees about z reaches 0.707 + 0.707 = 1.414 along x instead of 1.
        bounds.Add(pose.translation,
                   Abs(pose.xAxis) * (0.5f * d.x) + Abs(pose.yAxis) * (0.5f * d.y) + Abs(pose.zAxis) * (0.5f * d.z));
        break;
    // For spheres and capsules d.x is the radius and is not halved.
    case Physics::ShapeType::Sphere: bounds.Add(pose.translation, {d.x, d.x, d.x}); break;
    case Physics::ShapeType::Capsule:
        // d.y is the length of the middle segment along the shape's z axis, without the caps. A
        // radius of 0.5 and a length of 2 reach 1 + 0.5 = 1.5 from the centre along that axis.
        bounds.Add(pose.translation, Abs(pose.zAxis) * (0.5f * d.y) + Vector3(d.x, d.x, d.x));
        break;
    case Physics::ShapeType::TriangleMesh:
        // Vertices are moved one by one, which keeps the box tight for a rotated mesh. A shape
        // without a mesh adds nothing.
        if (shape.mesh)
            for (const Vector3& v : shape.mesh->GetVertices())
                bounds.Add(pose.TransformPoint(v), Vector3());
        break;
    }
}

// Box of every shape of every physics actor of the actor's rigid body, in the actor's frame.
Bounds ShapeBounds(const GameServices::Actor* pActor)
{
    Bounds bounds;
    const auto* pBody = GameServices::GetComponent<GameServices::RigidBody>(pActor);
    // Without a rigid body the box stays empty, and the constructor then leaves the capsule at its
    // defaults.
    if (!pBody)
        return bounds;
    for (uint32_t i = 0; i < pBody->GetPhysicActorCount(); ++i) {
        const Physics::PhysicActor* pPhysics = pBody->GetPhysicActor(i);
        if (!pPhysics)
            continue;
        for (uint32_t j = 0; j < pPhysics->GetShapeCount(); ++j)
            if (const Physics::ShapeDesc* pShape = pPhysics->GetShape(j))
                AddShapeBounds(*pShape, bounds);
    }
    return bounds;
}

// Drops the height, because the forecaster compares capsules in two dimensions only.
Vector3 Ground(const Vector3& v) { return {v.x, v.y, 0.f}; }

float ReadTreeFloat(uint32_t uId)
{
    const Va2SettingMgr* pTree = Va2SettingMgr::GetInstance();
    // A missing setting tree reads as 0, for the range as well as the weight.
    return pTree ? pTree->GetFloat(uId) : 0.f;
}

} // namespace

// ---- Va2ForecastEntity ----

Va2ForecastEntity::Va2ForecastEntity(GameServices::Actor* pActor, int iKind, uint32_t uRangeId, uint32_t uWeightId)
    : m_pActor(pActor), m_uRangeId(uRangeId), m_uWeightId(uWeightId), m_iKind(iKind)
{
    if (pActor) {
        const Math::Matrix34 world = pActor->GetWorldTransform();
        m_vCentre = world.translation;
        m_qRotation = world.ToQuaternion();
        const Bounds bounds = ShapeBounds(pActor);
        if (!bounds.bEmpty) {
            const Vector3 extent = bounds.vMax - bounds.vMin;
            // The actor's forward is -Y and its +X points left. The longer of the two horizontal
            // sizes becomes the capsule's axis and half of the shorter its radius. A car 4.5 long
            // and 2 wide gets a length of 4.5 along -Y and a radius of 1; height plays no part.
            const float fForward = std::fabs(extent.Dot({0.f, -1.f, 0.f}));
            const float fSide = std::fabs(extent.Dot({1.f, 0.f, 0.f}));
            if (fForward >= fSide) {
                m_vAxis = {0.f, -1.f, 0.f};
                m_fLength = fForward;
                m_fRadius = fSide * 0.5f;
            } else {
                m_vAxis = {1.f, 0.f, 0.f};
                m_fLength = fSide;
                m_fRadius = fForward * 0.5f;
            }
        }
    }
    // All rotations start equal, so the first Update sees no turn that never happened.
    m_qPreviousRotation = m_qRotation;
    m_qPredictedRotation = m_qRotation;
    KeepForward(m_qRotation, m_qRotation.Rotate({0.f, -1.f, 0.f}));
    m_vForecastCentre = m_vCentre;
    const Vector3 half = m_qRotation.Rotate(m_vAxis) * (m_fLength * 0.5f);
    m_avEnds[0] = Ground(m_vForecastCentre - half);
    m_avEnds[1] = Ground(m_vForecastCentre + half);
    m_bStatic = iKind == KIND_OBSTACLE || iKind == KIND_ATTRACTOR;
}

bool Va2ForecastEntity::SetCapsule(float fLength, float fRadius)
{
    // The finite test is needed besides the sign test, since a value that is not a number passes
    // every "less than 0" check. Zero is accepted. A refused pair changes nothing.
    if (!std::isfinite(fLength) || !std::isfinite(fRadius) || fLength < 0.f || fRadius < 0.f)
        return false;
    // The axis stays the one chosen from the collision shapes, and the end points follow only at
    // the next Update.
    m_fLength = fLength;
    m_fRadius = fRadius;
    return true;
}

void Va2ForecastEntity::Update(float fForecastTime)
{
    if (m_iKind == KIND_OBSTACLE || m_iKind == KIND_ATTRACTOR) {
        UpdateStatic();
        return;
    }
    // A vehicle whose actor is gone keeps its last forecast.
    if (!m_pActor)
        return;
    m_qPreviousRotation = m_qRotation;
    const Math::Matrix34 world = m_pActor->GetWorldTransform();
    const Quaternion rotation = world.ToQuaternion();
    const Vector3 centre = world.translation + rotation.Rotate(m_vCentreOffset);
    const float fDt = FrameTime();
    // With no time passed the last speed and predicted rotation stay in use, which also avoids a
    // division by zero.
    if (fDt != 0.f) {
        // m_vCentre still holds the previous position here and must not be overwritten earlier.
        // Half a metre in 0.02 s gives 25 m/s, and a forecast time of 0.4 s then puts the capsule
        // 10 m ahead.
        m_vVelocity = (centre - m_vCentre) * (1.f / fDt);
        // Turn rate about the world vertical, from the forward axis's heading change.
        const Vector3 before = ForwardAt(m_qPreviousRotation);
        // Kept for the new rotation, so the next Update and GetForwardAxis need not rotate again.
        // The old heading had to be fetched first, because this call replaces it.
        const Vector3 after = rotation.Rotate({0.f, -1.f, 0.f});
        KeepForward(rotation, after);
        // The flat cross and dot products give a signed angle between -pi and pi. From heading
        // (0,-1) to (1,0) they are 1 and 0, a quarter turn anticlockwise seen from above.
        const float fTurn = std::atan2(before.x * after.y - before.y * after.x, before.x * after.x + before.y * after.y);
        m_qPredictedRotation = Quaternion::FromAngleAxis(fTurn / fDt, {0.f, 0.f, 1.f}) * m_qPreviousRotation;
    }
    m_vCentre = centre;
    m_qRotation = rotation;
    m_vForecastCentre = centre + m_vVelocity * fForecastTime;
    const Vector3 half = m_qPredictedRotation.Rotate(m_vAxis) * (m_fLength * 0.5f);
    m_avEnds[0] = Ground(m_vForecastCentre - half);
    m_avEnds[1] = Ground(m_vForecastCentre + half);
    m_bStatic = false;
}

bool Va2ForecastEntity::MovesAs(const Va2ForecastEntity& other) const
{
    // Update reads these (and the frame time and forecast time both get): the same bits give
    // the same motion.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    // The radius, the previous rotation and the forecast centre are left out on purpose: Update
    // does not read the first and overwrites the other two before using them. A new input to
    // Update must be added here, or twins could copy a motion that is not theirs.
    return m_iKind == KIND_VEHICLE && other.m_iKind == KIND_VEHICLE && m_pActor && m_pActor == other.m_pActor &&
           same(m_qRotation, other.m_qRotation) && same(m_vCentre, other.m_vCentre) &&
           same(m_vVelocity, other.m_vVelocity) && same(m_qPredictedRotation, other.m_qPredictedRotation) &&
           same(m_vCentreOffset, other.m_vCentreOffset) && same(m_vAxis, other.m_vAxis) &&
           same(m_fLength, other.m_fLength);
}

void Va2ForecastEntity::CopyMotion(const Va2ForecastEntity& other)
{
    // The kept forward axis is not copied. ForwardAt notices that it belongs to another rotation
    // and works the axis out afresh.
    m_qPreviousRotation = other.m_qPreviousRotation;
    m_vVelocity = other.m_vVelocity;
    m_qPredictedRotation = other.m_qPredictedRotation;
    m_vCentre = other.m_vCentre;
    m_qRotation = other.m_qRotation;
    m_vForecastCentre = other.m_vForecastCentre;
    m_avEnds[0] = other.m_avEnds[0];
    m_avEnds[1] = other.m_avEnds[1];
    m_bStatic = false;
}

void Va2ForecastEntity::UpdateStatic()
{
    m_qPreviousRotation = m_qRotation;
    if (m_pActor)
        m_qRotation = m_pActor->GetWorldTransform().ToQuaternion();
    // The centre is the one taken at construction: an obstacle or attractor whose actor moves is
    // not followed, only its rotation is read again.
    m_vForecastCentre = m_vCentre;
    const Vector3 half = m_qPreviousRotation.Rotate(m_vAxis) * (m_fLength * 0.5f);
    m_avEnds[0] = Ground(m_vForecastCentre - half);
    m_avEnds[1] = Ground(m_vForecastCentre + half);
    m_bStatic = true;
}

// The headless renderer draws no world-space lines; the forecaster's text and border
// marks say what the capsules do.
void Va2ForecastEntity::DrawDebug() const {}

void Va2ForecastEntity::ReadSettings()
{
    m_fRange = ReadTreeFloat(m_uRangeId);
    m_fWeight = ReadTreeFloat(m_uWeightId);
}

Vector3 Va2ForecastEntity::GetForwardAxis() const { return ForwardAt(m_qRotation); }

Vector3 Va2ForecastEntity::ForwardAt(const Quaternion& rotation) const
{
    // Compares bits, so the kept axis is used only for exactly the rotation it was made from;
    // anything else is rotated anew.
    if (std::memcmp(&rotation, &m_qKeptForwardOf, sizeof(rotation)) == 0)
        return m_vKeptForward;
    return rotation.Rotate({0.f, -1.f, 0.f});
}

void Va2ForecastEntity::KeepForward(const Quaternion& rotation, const Vector3& forward)
{
    // Rotation and axis belong together; changing one without the other would make ForwardAt
    // return a wrong heading.
    m_qKeptForwardOf = rotation;
    m_vKeptForward = forward;
}
// Points to the car's left, so a positive shift along it moves a point left.
Vector3 Va2ForecastEntity::GetSideAxis() const { return m_qRotation.Rotate({1.f, 0.f, 0.f}); }
Vector3 Va2ForecastEntity::GetUpAxis() const { return m_qRotation.Rotate({0.f, 0.f, 1.f}); }

// ---- Va2DriverForecast ----

Va2DriverForecast::Va2DriverForecast(Va2AiDriver* pDriver, Va2Vehicle* pVehicle, uint32_t uRangeId,
                                     uint32_t uWeightId)
    : Va2ForecastEntity(pVehicle ? pVehicle->GetOwner() : nullptr, KIND_VEHICLE, uRangeId, uWeightId),
      m_pDriver(pDriver), m_pVehicle(pVehicle)
{
    // The car reports these two events through OnVehicleEvent, after which the old border
    // projections no longer fit.
    if (m_pVehicle) {
        m_pVehicle->AddListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
        m_pVehicle->AddListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, this);
    }
}

Va2DriverForecast::~Va2DriverForecast()
{
    // Asks GetVehicle instead of using the pointer directly, since the car may have been destroyed
    // before its forecast.
    if (Va2Vehicle* pVehicle = GetVehicle()) {
        pVehicle->RemoveListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
        pVehicle->RemoveListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, this);
    }
}

Va2Vehicle* Va2DriverForecast::GetVehicle() const
{
    if (!m_pVehicle)
        return nullptr;
    // Only compares the stored pointer with the live cars and never follows it, so it works even
    // when the car no longer exists.
    const std::vector<Va2Vehicle*>& vehicles = Va2Vehicle::GetVehicleList();
    return std::find(vehicles.begin(), vehicles.end(), m_pVehicle) != vehicles.end() ? m_pVehicle : nullptr;
}

void Va2DriverForecast::Update(float fForecastTime)
{
    // Must come before the base Update, which would otherwise read the transform of an actor that
    // may be gone. With a null actor it returns early.
    if (!GetVehicle())
        m_pActor = nullptr; // the car went first: the entity stays where it was last seen
    Va2ForecastEntity::Update(fForecastTime);
    // Reads the driver's aim, so the aim points of this frame have to be placed before the
    // forecaster runs.
    if (m_pDriver) {
        const Vector3 half = m_pDriver->m_vAimDirection * (m_fCapsLength * 0.5f);
        m_avCapsuleEnds[0] = Ground(m_pDriver->m_vAimPoint - half);
        m_avCapsuleEnds[1] = Ground(m_pDriver->m_vAimPoint + half);
    }
    // The forecaster's passes only add to these sums, so they start from zero here even when the
    // car is gone.
    m_fAttractionSide = 0.f;
    m_fAttraction = 0.f;
    m_fAvoidanceSide = 0.f;
    m_fAvoidance = 0.f;
}

void Va2DriverForecast::DrawDebug() const {}

void Va2DriverForecast::OnVehicleEvent(const Va2VehicleEvent& event, void* /*pData*/)
{
    if (event.iKind == VA2_VEHICLE_EVENT_TELEPORTED || event.iKind == VA2_VEHICLE_EVENT_CONTROL_CHANGED)
        ProjectOnBorders();
}

void Va2DriverForecast::ProjectOnBorders()
{
    const Va2Vehicle* pVehicle = GetVehicle();
    const GameServices::Actor* pCar = pVehicle ? pVehicle->GetOwner() : nullptr;
    if (!pCar)
        return;
    // Projects the car itself, while the border pass later projects its shifted aim point into the
    // same two results. No tracker is passed here, unlike in that pass.
    const Vector3 position = pCar->GetPos();
    if (m_pLeftBorder)
        m_pLeftBorder->Project(position, m_leftProjection);
    if (m_pRightBorder)
        m_pRightBorder->Project(position, m_rightProjection);
}

void Va2DriverForecast::SetBorders(const Va2FastPath* pLeft, const Va2FastPath* pRight)
{
    // Projections made on earlier borders are not renewed here; call ProjectOnBorders if they are
    // needed before the next border pass.
    m_pLeftBorder = pLeft;
    m_pRightBorder = pRight;
}
