#pragma once
// A wheel of the game's car: the racing library's physics wheel whose offset, rotation and
// spin are recorded and replayed. No property of its own.
#include "game/vehicle/QorPhysicWheelReplayElement.h"
#include "platform/math/Vector.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

class QorVehicle;
class VA2VehicleSDK;

class QorPhysicWheel : public Va2PhysicWheel {
    QMU_DECLARE_COMPONENT(QorPhysicWheel, Va2PhysicWheel)

public:
    QorPhysicWheel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorPhysicWheel() override;

    bool ShouldOwnerBeDynamic() const override { return true; }
    // 0x10000 when the wheel's parent is not a game car with its drive train.
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Keep the placement for the recording; during a replay the recorded one is shown.
    void SetVisualRotation(const Brenmor::Math::Vector3& euler) override;
    void SetPosition(const Brenmor::Math::Vector3& offset) override;
    // Places the wheel as the base does, whatever is replaying (the replayed placement).
    void ShowPlacement(const Brenmor::Math::Vector3& offset, const Brenmor::Math::Vector3& euler);
    QorPhysicWheelReplayElement& GetReplayElement() { return m_replay; }

    Brenmor::Math::Vector3 m_vLastOffset;   // m, last offset given to the visual position
    Brenmor::Math::Vector3 m_vLastRotation; // rad, last angles given to the visual rotation
    QorVehicle* m_pVehicle = nullptr;       // set at start
    VA2VehicleSDK* m_pVehicleSDK = nullptr; // set at start
    int32_t m_iWheelIndex = -1;             // 2 x rear axle + right side, set at start

private:
    // The ghost car has no wheel component of its own kind yet, so every game wheel records.
    int StartReplayElement() { return m_replay.Start(); }
    int StopReplayElement() { return m_replay.Stop(); }
    bool IsReplaying() const { return m_replay.IsReplaying(); }

    QorPhysicWheelReplayElement m_replay{*this}; // unregisters itself when the wheel goes
};
