// The car state: the local car's pose, motion and driver inputs sent 15 times a second, a
// remote one's received into its player's history, and the remote car replayed from that
// history every frame.
#include <algorithm>
#include <cstdint>

#include "game/network/QorRPC.h"
#include "game/network/QorRPCMessages.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleData.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/VehicleStateHistory.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;
using Network::VehicleSnapshot;
using Network::VehicleStateHistory;

namespace {

// The car body's physics actor, or null.
Physics::PhysicActor* BodyOf(const QorVehicle& car)
{
    return car.m_pRigidBody ? car.m_pRigidBody->GetPhysicActor(0) : nullptr;
}

// The drive's dynamic data, or null before the drive is built.
Vehicle::PxVehicleDriveDynData* DriveOf(const QorVehicle& car)
{
    return car.m_pVehicleSDK && car.m_pVehicleSDK->m_pVehicle ? &car.m_pVehicleSDK->m_pVehicle->mDriveDynData
                                                               : nullptr;
}

// Whether the car takes the inputs its driver sent: it is in play and its engine runs.
// Otherwise it only rolls to a stop.
bool TakesRemoteInputs(const QorVehicle& car) { return !car.m_bInactive && car.IsMotorAlive(); }

void Copy3(const float afFrom[3], float afTo[3])
{
    afTo[0] = afFrom[0];
    afTo[1] = afFrom[1];
    afTo[2] = afFrom[2];
}

uint32_t ReadBigEndian32(const unsigned char* pBytes)
{
    return (static_cast<uint32_t>(pBytes[0]) << 24) | (static_cast<uint32_t>(pBytes[1]) << 16) |
           (static_cast<uint32_t>(pBytes[2]) << 8) | static_cast<uint32_t>(pBytes[3]);
}

} // namespace

void QorRPC::SendVehicleState(Network::RaknetNetworkManager* pManager, const RakNet::AddressOrGUID& target, int iSlot)
{
    QorVehicle* pCar = FindSlotCar(iSlot);
    Physics::PhysicActor* pBody = pCar ? BodyOf(*pCar) : nullptr;
    if (!pBody)
        return;
    QorRPCMessages::VehicleState state;
    state.uSlot = static_cast<uint8_t>(iSlot);
    const Math::Vector3 position = pBody->GetGlobalPosition();
    const Math::Quaternion orientation = pBody->GetGlobalOrientation();
    const Math::Vector3 linear = pBody->GetLinearVelocity();
    const Math::Vector3 angular = pBody->GetAngularVelocity();
    const float afPosition[3] = {position.x, position.y, position.z};
    const float afLinear[3] = {linear.x, linear.y, linear.z};
    const float afAngular[3] = {angular.x, angular.y, angular.z};
    Copy3(afPosition, state.afPosition);
    Copy3(afLinear, state.afLinearVelocity);
    Copy3(afAngular, state.afAngularVelocity);
    state.afOrientation[0] = orientation.x;
    state.afOrientation[1] = orientation.y;
    state.afOrientation[2] = orientation.z;
    state.afOrientation[3] = orientation.w;
    state.bTeleported = pCar->m_bTeleported;
    pCar->m_bTeleported = false;
    if (const Vehicle::PxVehicleDriveDynData* pDrive = DriveOf(*pCar)) {
        state.fSteering = pDrive->getAnalogInput(Vehicle::eANALOG_INPUT_STEER_RIGHT);
        state.fThrottle = pDrive->getAnalogInput(Vehicle::eANALOG_INPUT_ACCEL);
        state.fBrake = pDrive->getAnalogInput(Vehicle::eANALOG_INPUT_BRAKE);
        state.bHandbrake = pDrive->getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE) != 0.f;
        state.fEngineSpeed = pDrive->getEngineRotationSpeed();
    }
    // the gear the car shows: 1 (neutral) without a drive, 4 while its gearbox is held
    state.uGear = static_cast<uint8_t>(
        std::min<uint32_t>(pCar->m_pVehicleSDK ? pCar->m_pVehicleSDK->GetCurrentGear() : Vehicle::eNEUTRAL, 7u));
    state.uLightMode = static_cast<uint8_t>(std::clamp(pCar->m_iBeamLevel, 0, 7));
    RakNet::BitStream payload;
    QorRPCMessages::WriteVehicleState(payload, state);
    // A lost state is made good by the next one, but a lost teleport is not: the others would
    // draw the car sliding across the stage to where it was put. The state that carries the
    // flag goes reliably, on the states' own channel, so no later state overtakes it.
    const RakNet::PacketReliability eReliability =
        state.bTeleported ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED;
    Send(MSG_VehicleState, payload, RakNet::HIGH_PRIORITY, eReliability, 2, target, IsBroadcastTarget(target));
}

void QorRPC::Receive_VehicleState(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
{
    QorRPC& rpc = static_cast<QorRPC&>(self);
    // the time stamp, already on this peer's clock: bytes 1 to 4 of the frame
    if (!packet.data || packet.length < 6 || packet.data[0] != RakNet::ID_TIMESTAMP) {
        Refuse(packet, "vehicle state", "it carries no time stamp");
        return;
    }
    const uint32_t uTime = ReadBigEndian32(packet.data + 1);
    QorRPCMessages::VehicleState state;
    if (!QorRPCMessages::ReadVehicleState(stream, state)) {
        Refuse(packet, "vehicle state", "the message is short or unreadable");
        return;
    }
    if (state.uSlot >= Network::kNetworkSlotCount) {
        Refuse(packet, "vehicle state", "its slot index is past the eight slots");
        return;
    }
    QorVehicle* pCar = nullptr;
    if (!rpc.RequireSenderCar(packet, state.uSlot, "vehicle state", pCar))
        return;
    if (!QorRPCMessages::IsPlausible(state)) {
        Refuse(packet, "vehicle state", "its position or motion is not a place a car can be");
        return;
    }

    VehicleStateHistory& history = rpc.GetHistory(state.uSlot);
    VehicleSnapshot& snapshot = history.PushSnapshot();
    snapshot = VehicleSnapshot();
    snapshot.uMarker = RakNet::ID_TIMESTAMP;
    snapshot.uTime = uTime;
    snapshot.uMessage = static_cast<uint8_t>(kMessageBase + MSG_VehicleState);
    Copy3(state.afPosition, snapshot.afPosition);
    for (int i = 0; i < 4; ++i)
        snapshot.afOrientation[i] = state.afOrientation[i];
    Copy3(state.afLinearVelocity, snapshot.afLinearVelocity);
    Copy3(state.afAngularVelocity, snapshot.afAngularVelocity);
    snapshot.fSteering = state.fSteering;
    snapshot.uGear = state.uGear;
    snapshot.uLightMode = state.uLightMode;
    snapshot.fThrottle = state.fThrottle;
    snapshot.fBrake = state.fBrake;
    snapshot.bHandbrake = state.bHandbrake;
    snapshot.fEngineSpeed = state.fEngineSpeed;
    if (state.bTeleported) {
        // the car jumped (a respawn): no blending from where it was, the replay starts again here
        history.iCount = 0;
        history.uRenderTime = uTime;
        if (pCar) {
            const Math::Quaternion orientation(state.afOrientation[0], state.afOrientation[1], state.afOrientation[2],
                                               state.afOrientation[3]);
            pCar->Teleport(Math::Vector3(state.afPosition[0], state.afPosition[1], state.afPosition[2]), orientation);
            if (pCar->m_pVehicleSDK)
                pCar->m_pVehicleSDK->ResetDynamics();
        }
    }
    history.uLastReceived = rpc.Now();
}

void QorRPC::ApplyRemoteState(float fFrameTime, int iSlot)
{
    if (iSlot < 0 || iSlot >= Network::kNetworkSlotCount)
        return;
    WatchRace(); // this game's race clock, looked at every frame a remote car moves
    QorVehicle* pCar = FindSlotCar(iSlot);
    Physics::PhysicActor* pBody = pCar ? BodyOf(*pCar) : nullptr;
    if (!pBody)
        return;
    Network::ReplayBody body;
    const Math::Vector3 position = pBody->GetGlobalPosition();
    const Math::Quaternion orientation = pBody->GetGlobalOrientation();
    body.afPosition[0] = position.x;
    body.afPosition[1] = position.y;
    body.afPosition[2] = position.z;
    body.afOrientation[0] = orientation.x;
    body.afOrientation[1] = orientation.y;
    body.afOrientation[2] = orientation.z;
    body.afOrientation[3] = orientation.w;
    VehicleSnapshot sample;
    if (!Network::StepReplay(GetHistory(iSlot), fFrameTime, Now(), body, sample))
        return; // not two states yet: the car stays where it is
    pBody->SetLinearVelocity(
        Math::Vector3(body.afLinearVelocity[0], body.afLinearVelocity[1], body.afLinearVelocity[2]));
    pBody->SetAngularVelocity(
        Math::Vector3(body.afAngularVelocity[0], body.afAngularVelocity[1], body.afAngularVelocity[2]));
    pBody->SetGlobalPose(
        Math::Quaternion(body.afOrientation[0], body.afOrientation[1], body.afOrientation[2], body.afOrientation[3]),
        Math::Vector3(body.afPosition[0], body.afPosition[1], body.afPosition[2]));

    Vehicle::PxVehicleDriveDynData* pDrive = DriveOf(*pCar);
    if (!pDrive)
        return;
    if (!TakesRemoteInputs(*pCar)) {
        pDrive->setAnalogInput(Vehicle::eANALOG_INPUT_STEER_RIGHT, 0.f);
        pDrive->setAnalogInput(Vehicle::eANALOG_INPUT_ACCEL, 0.f);
        pDrive->setAnalogInput(Vehicle::eANALOG_INPUT_BRAKE, 1.f);
        return;
    }
    pDrive->setAnalogInput(Vehicle::eANALOG_INPUT_STEER_RIGHT, sample.fSteering);
    pDrive->setAnalogInput(Vehicle::eANALOG_INPUT_ACCEL, sample.fThrottle);
    pDrive->setAnalogInput(Vehicle::eANALOG_INPUT_BRAKE, sample.fBrake);
    pDrive->setAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE, sample.bHandbrake ? 1.f : 0.f);
    // a gear this car does not have stays out of its gearbox
    const uint32_t uGearCount = std::max<uint32_t>(pCar->m_pVehicleSDK->m_gears.mNbRatios, 1u);
    pDrive->setTargetGear(std::min<uint32_t>(sample.uGear, uGearCount - 1));
    pDrive->setEngineRotationSpeed(sample.fEngineSpeed);
    pCar->m_iBeamLevel = std::min<int>(sample.uLightMode, QorVehicle::kMaxBeamLevel);
}
