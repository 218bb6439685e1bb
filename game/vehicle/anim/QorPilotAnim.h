#pragma once
// The driver's animation: steering, idle poses by speed, the handbrake reach finished by a
// two-bone hand IK, and gear changes, live and in replays. Uses the component base table.
//
// Actor layout: the car carries QorVehicle; a child group actor ("ANIMATIONS") holds the
// driver (this component, an AnimAutomate, a Mesh with the driver's skeleton) and its
// sibling "Wheel_Brake" (an AnimAutomate and a Mesh with the nodes "Dummy_Break" and "Break",
// the handbrake lever). The steering and the handbrake are recorded (priority 6).
#include <memory>

#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/anim/QorPilotAnimReplayable.h"
#include "platform/math/Random.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

class QorVehicle;
namespace Brenmor::GameServices {
class AnimAutomate;
}
namespace Brenmor::Graphics {
class GraphNode;
}
namespace Brenmor::Anim {
class IKSimple2BonesSolver;
}

class QorPilotAnim : public Brenmor::GameServices::Component, public QorReplayableElement<QorPilotAnimReplayable> {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorPilotAnim)

public:
    using Element = QorReplayableElement<QorPilotAnimReplayable>;
    static constexpr const char* kWheelActorName = "Wheel_Brake";
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;
    static constexpr float kIdleSpeedKmh = 20.f;       // seated below, braced above
    static constexpr float kBrakeBlend = 100.f;        // arm channel weight while the handbrake holds it
    static constexpr float kTurnLeftGearLimit = 0.5090909f;  // turn progress past which a shift is not shown
    static constexpr float kTurnRightGearLimit = 0.47272727f;

    QorPilotAnim(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorPilotAnim() override;

    // Binds the driver's automate and the car two levels up; 0x10000 when one is missing.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Binds "Wheel_Brake"'s automate and sets up the channels; 0x10000 without it.
    int Start(Brenmor::Game::GameContext& context) override;
    int PostManage(Brenmor::Game::GameContext& context) override;
    // Builds the hand IK on the first call, then moves the hand onto the lever.
    int PostUpdate(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // Recorded element.
    int Start() override;
    using Element::Stop;
    void RecordFrame(float fTimeMs) override;
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    int GetPriority() override { return 6; }

    // 0x10000 when a node is missing or the solver exists already.
    int InitHandIK(Brenmor::Graphics::GraphNode* pLever, Brenmor::Graphics::GraphNode* pHand,
                   Brenmor::Graphics::GraphNode* pArm, Brenmor::Graphics::GraphNode* pForearm);
    void UpdateHandIK();

    QorVehicle* m_pCar = nullptr;          // on the driver actor's grandparent
    Brenmor::GameServices::AnimAutomate* m_pDriverAutomate = nullptr;
    Brenmor::GameServices::AnimAutomate* m_pWheelAutomate = nullptr; // of the "Wheel_Brake" actor
    Brenmor::GameServices::Actor* m_pWheelActor = nullptr;
    float m_fBrakeBlend = 0.f;             // 100 while the handbrake animation holds the arm
    float m_fSteering = 0.f;               // [-1, 1], recorded; above 0 turns left
    bool m_bHandbrakeOn = false;           // recorded
    bool m_bHandIKPending = true;          // until the hand IK set-up was tried
    Brenmor::Graphics::GraphNode* m_pHandIKTarget = nullptr; // the "Break" node
    Brenmor::Graphics::GraphNode* m_pHand = nullptr;         // "RightHand"
    std::unique_ptr<Brenmor::Anim::IKSimple2BonesSolver> m_pHandIKSolver;
    float m_fHandIKBlend = 0.f;            // 0 the animated hand, 1 on the lever
    int m_iLastGear = 0;
    float m_fGearAnimDirection = 0.f;      // 1 forward, -1 backward, 0 none
    int m_iLastRaceState = -1;

private:
    // The settling rates' own draws: the driver's look never shifts the engine's sequence.
    Brenmor::Math::Random m_random{0x70696C6F74ull};

    void UpdateTurning(float fSteering, float fSpeedKmh);
    // Writes the playback rate into the driver's and the wheel's channel-0 orders.
    void SetTurnRate(float fRate);
    void LoopBoth(int iDriverOrder, int iWheelOrder);
    void UpdateGear(int iGear, const Brenmor::StringId& state, float fProgress);
};
