#pragma once
// Exhaust flames of the car: the exhaust pipe shakes with the engine speed and a back-fire
// flash shows on gear changes. A slave muzzle copies a master muzzle of the same car.
#include <string>

#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"

class VA2VehicleSDK;
class QorVehicle;
class QorVehicleSnd;

class QorVehicleMuzzle : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleMuzzle, Brenmor::GameServices::Component)

public:
    QorVehicleMuzzle(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    bool m_bSlave = false;
    std::string m_sMasterName;          // sibling child actor whose muzzle is the master
    bool m_bCloneVibration = false;
    bool m_bCloneFlash = false;

    std::string m_sDummyExhaustName;    // exhaust node of the car's mesh
    float m_fVibrationFrequency = 0.f;  // Hz, new shaking angles per second
    float m_fOffsetRotationX = 0.f;     // rad, full range of the shaking about X
    float m_fOffsetRotationZ = 0.f;     // rad, full range of the shaking about Z
    float m_fRpmMin = 0.f;              // rpm, shaking smallest below
    float m_fRpmMax = 0.f;              // rpm, shaking full at and above
    bool m_bInverseVibration = false;

    bool m_bDebugTriggerWithPad = false;    // stored only
    std::string m_sDummyLightName;          // node carrying the flame
    float m_fFlashVisibleTime = 0.f;        // s, > 0 for the component to start
    unsigned long m_uFlashVisibleRandomPercentage = 100; // % chance that a gear change flashes
    float m_fFlashMinYScale = 1.f;
    float m_fFlashMaxYScale = 1.f;
    unsigned long m_uFlashMaxOccurence = 1; // flashes per burst, 0 disables
    float m_fMinimumVehicleSpeed = 50.f;    // km/h
    bool m_bTriggerWhenGearIncrease = true;
    bool m_bTriggerWhenGearDecrease = true;

    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    QorVehicleSnd* m_pVehicleSnd = nullptr;
    Brenmor::Math::Matrix34 m_mExhaustRest;
    float m_fShakeTimer = 0.f;   // s
    float m_fShakeAngleX = 0.f;  // rad
    float m_fShakeAngleZ = 0.f;  // rad
    float m_fFlashTimer = 0.f;   // s
    bool m_bFlashing = false;
    int m_iLastGear = 0;
    int m_iLastReplayGear = 0;
    float m_fLightIntensity = 0.f;
    Brenmor::Math::Matrix34 m_mFlameRest; // -pi/2 about X
    float m_fFlashRoll = 0.f;    // rad
    float m_fFlashTargetYScale = 1.f;
    int m_iPendingFlashes = 0;
    QorVehicleMuzzle* m_pMaster = nullptr;
};
