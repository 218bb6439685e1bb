#pragma once
// The game's car: the racing library's vehicle with the game's driving aids, damage and
// dirt, recovery rules, water, rumble and body tilt. Its persisted data are those of
// Va2Vehicle; it adds no property of its own.
#include <string>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

class QorVehicleSnd;
class QorVehicleShaders;
class QorVehicleBreakables;
class QorCopilotDrivingReaction;
class QorHumanController;
class QorVehicleSurfaceFx;
class QorCopilotAnim;

class QorVehicle : public Va2Vehicle {
    QMU_DECLARE_COMPONENT(QorVehicle, Va2Vehicle)

public:
    static constexpr int kAccelerationHistory = 15;

    QorVehicle(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    bool ShouldOwnerBeDynamic() const override { return true; }

    // A decorative child of the car and its local matrix at start (body tilt).
    struct DecorativeChild {
        Brenmor::GameServices::Actor* pActor = nullptr;
        Brenmor::Math::Matrix34 mLocal;
    };
    struct AccelerationSample {
        float fTime = 0.f;  // s
        float fValue = 0.f; // m/s^2
    };

    bool m_bReplayJump = false;
    bool m_bContact = false;            // touched something since the last frame
    bool m_bDebugVehicle = false;       // "Debug Vehicle" setting
    bool m_bRespawnRequest = false;
    int m_iBeamLevel = 0;               // headlight beam level 0-4
    float m_fDamageRatio = 0.f;         // body damage 0-1
    float m_fDirtRatio = 0.f;           // body dirt 0-1
    float m_fCollisionGraceTimer = 0.f; // s with chassis collisions disabled after a respawn
    float m_fHoldTimer = 0.f;           // s the respawn or restart button has been held; -1 locks
    int m_iHoldAction = 0;              // 0 none, 1 respawn hold, 2 restart hold
    QorVehicleSnd* m_pSnd = nullptr;
    QorVehicleShaders* m_pShaders = nullptr;
    QorVehicleBreakables* m_pBreakables = nullptr;
    QorCopilotDrivingReaction* m_pCopilotReaction = nullptr;
    QorHumanController* m_pHumanController = nullptr;
    QorVehicleSurfaceFx* m_pSurfaceFx = nullptr;
    void* m_pShadowDecal = nullptr;
    bool m_bWheelsGroundedLastFrame = false;
    uint32_t m_uWheelsGroundedCountLastFrame = 0;
    float m_fLastDamageTime = 0.f;      // s of the engine clock
    std::string m_sCarName;             // base name of the car's file
    float m_fDistanceRespawnMargin = 0.f; // m added to the race's respawn distance
    bool m_bBrakeHelp = false;
    bool m_bStabilityHelp = false;
    bool m_bSequentialShift = false;    // false: automatic
    bool m_bStopped = false;
    float m_fForcedOpacity = -1.f;      // >= 0 replaces every opacity the car computes
    uint8_t m_uSparkSlotToggle = 0;
    uint8_t m_uVegetationSlotToggle = 0;
    void* m_apEffectSlots[4] = {};
    float m_fLastWetness = 0.f;
    bool m_bInWater = false;
    bool m_bWasInWater = false;
    Brenmor::Math::Vector4 m_vWaterColor;
    float m_fVegetationBrakingLimit = 0.f; // N
    float m_fVegetationFactor = 1.f;
    void* m_pSpinLimiter = nullptr;
    float m_fBodyMass = 0.f;            // kg
    float m_fUpsideDownTimer = 0.f;     // s
    float m_fStuckTimer = 0.f;          // s
    uint32_t m_uStuckDirections = 0;
    QorCopilotAnim* m_pCopilotAnim = nullptr;
    std::vector<DecorativeChild> m_decorativeChildren;
    float m_fRollFactor = 0.f;
    float m_fPitchFactor = 0.f;
    float m_fPreviousForwardSpeed = 0.f; // m/s
    int m_iHistoryIndex = 0;
    AccelerationSample m_aAccelerationHistory[kAccelerationHistory];
};
