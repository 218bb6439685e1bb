#pragma once
// Per-wheel surface particles of the car (smoke, dust, stones, spray, water, impacts),
// raised from the vehicle effect pool by the rules of the ground each wheel touches.
// Headless, the component keeps its inputs and layout; the emitters are the pool's.
#include <cstdint>

#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

class QorVehicle;
class VA2VehicleSDK;
class QorWearAndTearManager;
class Va2SkidMarks;
class Va2PhysicWheel;
class QorVehicleFxPool;

class QorVehicleSurfaceFx : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleSurfaceFx, Brenmor::GameServices::Component)

public:
    static constexpr int kEmitterCount = 36;

    QorVehicleSurfaceFx(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // The culling box is copied unchanged; the culling matrix follows at the next layout.
    Brenmor::Math::Vector3 GetCullingDimensions() const { return m_vCullingDimensions; }
    void SetCullingDimensions(const Brenmor::Math::Vector3& v) { m_vCullingDimensions = v; }
    Brenmor::Math::Vector3 GetCullingCenter() const { return m_vCullingCenter; }
    void SetCullingCenter(const Brenmor::Math::Vector3& v) { m_vCullingCenter = v; }

    bool m_bEnabled = false;
    QorVehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    QorWearAndTearManager* m_pWearAndTear = nullptr;
    Va2SkidMarks* m_apSkidMarks[4] = {};
    QorVehicleFxPool* m_pFxPool = nullptr;
    void* m_apEmitters[kEmitterCount] = {}; // borrowed from the pool
    Va2PhysicWheel* m_apWheels[4] = {};     // FL, FR, RL, RR

    // Inputs, refreshed every frame (or from a replay or a snapshot).
    bool m_bAnyWheelOnGround = false;
    bool m_bMaterialDiffers = false;
    float m_afWheelGroundSpeed[4] = {}; // m/s, signed rim speed, FL FR RL RR
    uint32_t m_uMaterialWord = 0;
    float m_fSpeedKmh = 0.f;
    float m_fSimulationValue = 0.f;     // rad/s, yaw rate written by the car
    float m_fReservedValue = 0.f;       // forward acceleration / 10, [-1, 1]
    float m_afLateralSlip[4] = {};      // FL RL FR RR
    float m_fMeanLateralSlip = 0.f;
    float m_afLongitudinalSlip[4] = {}; // FL RL FR RR
    Brenmor::Math::Vector3 m_vVelocityDir;
    Brenmor::Math::Vector3 m_vForwardDir{0.f, 1.f, 0.f};
    float m_fAverageLateralSlip = 0.f;
    bool m_bBraking = false;
    bool m_bSnapshotMode = false;
    int m_iEngineWearLevel = 0; // 0-3

    float m_fAmountFactor = 1.f; // scales every particle amount
    Brenmor::Math::Matrix34 m_mCulling;
    Brenmor::Math::Vector3 m_vCullingDimensions; // m, size of the effects' culling box
    Brenmor::Math::Vector3 m_vCullingCenter;     // m, in the car's frame
    Brenmor::Math::Vector3 m_vCullingShapeSize;
    bool m_bDrawBox = false;
    bool m_bScrapeThisFrame = false;
    bool m_bScrapeLastFrame = false;
    bool m_bDriftTurnLeft = false;
    bool m_bDriftTurnRight = false;
    bool m_bDriftTurnEnding = false;
    float m_fDriftTurnFadeTime = 0.f; // s
};
