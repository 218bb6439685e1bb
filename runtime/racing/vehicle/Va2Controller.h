#pragma once
// Controllers of a car: the base (not registered itself) and its three kinds. The human
// controller reads the local player's inputs, the virtual controller carries what the AI
// driver writes into it, the network controller what is received for a remote car. None
// has reflected properties of its own.
#include <cstdint>

#include "platform/object/Component.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

class Va2Vehicle;
class Va2VirtualController;
class VA2VehicleSDK;

class Va2Controller : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2Controller, Brenmor::GameServices::Component)

public:
    Va2Controller(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }

    // Finds the car's Va2Vehicle on the same actor; 0x10000 without one.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;

    virtual void ResetInputs() {}
    virtual void SetVehicle(Va2Vehicle* pVehicle) { m_pVehicle = pVehicle; }
    virtual void OnControllerHook0() {}
    virtual float GetSteering() { return 0.f; }      // -1..1
    virtual float GetThrottleBrake() { return 0.f; } // -1..1, above 0 accelerates
    virtual void SetControlEnabled(bool bEnabled) { m_bControlEnabled = bEnabled; }
    virtual void OnControllerHook1() {}

    Va2Vehicle* GetVehicle() const { return m_pVehicle; }
    bool IsControlEnabled() const { return m_bControlEnabled; }

    Va2Vehicle* m_pVehicle = nullptr;
    bool m_bControlEnabled = true;
    float m_fReceivedThrottleBrake = 0.f; // -1..1, network kind
    float m_fReceivedSteering = 0.f;      // -1..1, network kind
};

class Va2HumanController : public Va2Controller, public Va2VehicleListener {
    QMU_DECLARE_COMPONENT(Va2HumanController, Va2Controller)

public:
    Va2HumanController(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Va2Controller(owner, desc)
    {
    }

    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // The player's start input begins the countdown of a race waiting at its start.
    int Manage(Brenmor::Game::GameContext& context) override;
    void ResetInputs() override;
    void SetVehicle(Va2Vehicle* pVehicle) override;
    float GetSteering() override { return -GetSteeringFromInputs(); }
    float GetThrottleBrake() override { return GetThrottleBrakeFromInputs(); }
    // Throttle-brake (-1..1) of the player's pedals, combined by the car's drift style.
    virtual float GetThrottleBrakeFromInputs();
    // Steering axis, or the right key minus the left key, through a 0.25 dead zone.
    virtual float GetSteeringFromInputs();
    // Hands the car to the AI controller (true) or back to the player (false).
    virtual void SetAIDriving(bool bAI);
    // At the finish the AI drives a player's car over the line.
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override;

    bool m_bFlag = true;
    bool m_bStartInputAllowed = true; // the start input may begin the countdown
    Va2VirtualController* m_pAIController = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
};

class Va2NetworkController : public Va2Controller {
    QMU_DECLARE_COMPONENT(Va2NetworkController, Va2Controller)

public:
    Va2NetworkController(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Va2Controller(owner, desc)
    {
    }

    int Manage(Brenmor::Game::GameContext& context) override;

    int32_t m_iValue = 0;
};

class Va2VirtualController : public Va2Controller {
    QMU_DECLARE_COMPONENT(Va2VirtualController, Va2Controller)

public:
    Va2VirtualController(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Va2Controller(owner, desc)
    {
    }

    int Manage(Brenmor::Game::GameContext& context) override;
    void ResetInputs() override
    {
        m_fThrottleBrake = 0.f;
        m_fSteering = 0.f;
    }
    float GetSteering() override { return m_fSteering; }
    float GetThrottleBrake() override { return m_fThrottleBrake; }
    // Mirrored into the car's AI-driving state, and the car's listeners hear a control change.
    void SetControlEnabled(bool bEnabled) override;
    virtual float GetHandbrake() { return m_fHandbrake; }
    virtual bool GetAIFlag() { return m_bAIFlag; }

    float m_fThrottleBrake = 0.f; // above 0 accelerates, below 0 brakes
    float m_fSteering = 0.f;      // -1..1
    float m_fHandbrake = 0.f;     // 0..1
    bool m_bAIFlag = false;
};
