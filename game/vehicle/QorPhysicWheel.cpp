/*
 * Stands between whoever places the wheel and its visual: each offset and rotation handed in is
 * stored first, then passed to the base only while no replay runs. The replay element records the
 * stored values and shows replayed ones through ShowPlacement. Start looks up the car before
 * anything else, since the ghost test needs it.
 */
#include "game/vehicle/QorPhysicWheel.h"

#include "game/vehicle/QorVehicle.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorPhysicWheel, "QorPhysicWheel", Va2PhysicWheel)

QorPhysicWheel::QorPhysicWheel(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Va2PhysicWheel(owner, desc)
{
}

QorPhysicWheel::~QorPhysicWheel() = default;

void QorPhysicWheel::RegisterMembers()
{
    Core::MemberTable<QorPhysicWheel> t; // an empty table of its own
}

int QorPhysicWheel::Start(Game::GameContext& context)
{
    GameServices::Actor* pCar = GetOwner() ? GetOwner()->GetParent() : nullptr;
    m_pVehicle = pCar ? GameServices::GetComponent<QorVehicle>(pCar) : nullptr;
    if (!m_pVehicle)
        return 0x10000;
    // The ghost car's wheels are never recorded nor played: the ghost is its chassis track.
    if (!m_pVehicle->m_bGhost)
        if (int iStatus = StartReplayElement())
            return iStatus;
    if (context.IsComponentSkip())
        return 0;
    if (int iStatus = Va2PhysicWheel::Start(context))
        return iStatus;
    m_replay.ClearTracks();
    m_pVehicleSDK = GameServices::GetComponent<VA2VehicleSDK>(pCar);
    if (!m_pVehicleSDK)
        return 0x10000;
    const int32_t a = m_iRearAxle;
    const int32_t s = m_iRightSide;
    // Rear axle 1 with right side 0 gives 2, so the four wheels take 0 to 3. Any other value
    // leaves the index as it was, -1 on a new wheel, and the recorded spin is then 0.
    if ((a == 0 || a == 1) && (s == 0 || s == 1))
        m_iWheelIndex = 2 * a + s;
    return 0;
}

int QorPhysicWheel::Stop(Game::GameContext& context)
{
    Va2PhysicWheel::Stop(context);
    if (m_pVehicle)
        if (int iStatus = StopReplayElement())
            return iStatus;
    return 0;
}

void QorPhysicWheel::SetVisualRotation(const Math::Vector3& euler)
{
    m_vLastRotation = euler;
    if (!IsReplaying())
        Va2PhysicWheel::SetVisualRotation(euler);
}

void QorPhysicWheel::SetPosition(const Math::Vector3& offset)
{
    m_vLastOffset = offset;
    if (!IsReplaying())
        Va2PhysicWheel::SetPosition(offset);
}

void QorPhysicWheel::ShowPlacement(const Math::Vector3& offset, const Math::Vector3& euler)
{
    // The qualified calls bypass the overrides above, which would overwrite the stored placement
    // and hold the new one back during a replay.
    Va2PhysicWheel::SetPosition(offset);
    Va2PhysicWheel::SetVisualRotation(euler);
}
