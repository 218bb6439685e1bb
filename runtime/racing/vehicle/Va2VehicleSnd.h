#pragma once
// Sound feed of a car: turns the state of the car's drive into audio event parameters
// (engine speed and load with a slip-driven modulation, transmission, brakes, wheel slip,
// surfaces, suspension end-stops, turbo, plate hits, camera speed). The game's car sound
// fills the event descriptions from its audio bank.
#include <cstdint>

#include "platform/audio/IAudioDriver.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class Va2Vehicle;
class VA2VehicleSDK;
class Va2VehicleSnd;

// What the feed computes each frame from the drive.
struct Va2VehicleSoundValues {
    float fLongitudinalSlip = 0.f;  // -1..1
    float fLateralSlip = 0.f;
    float fRollingSpeed = 0.f;      // 0..1
    float fWheelLoad = 0.f;         // 0..2
    float fEngineRPM = 0.f;         // fraction of the maximum engine speed
    float fTransmissionRPM = 0.f;   // 0.001..1.8
    float fEngineLoad = 0.f;
    int32_t iSuspensionHits = 0;
    float fTransmissionSpeed = 0.f;
    float fTransmissionTorque = 0.f;
    float fBrakeIntensity = 0.f;
    float fTurboRPM = 0.f;
    float fDumpValveFlow = 0.f;
    bool bGearUp = false;
    bool bGearDown = false;
    bool bHandbrakeOn = false;
    VA2VehicleSDK* pVehicleSDK = nullptr;
    Va2VehicleSnd* pOwner = nullptr;
    int32_t iLastGear = 1;          // neutral
    int32_t iHitCounterSum = 0;
    float fModulationPhase = 0.f;   // s
    bool bModulating = false;
    float fAmplitudeFactor = 1.f;
    float fFrequencyFactor = 1.f;
    float fModulation = 0.f;
    float fFrameTime = 0.f;         // s
    float fSmoothedLoad = 0.f;
    float fPreviousRPMRatio = 0.f;
};

class Va2VehicleSnd : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2VehicleSnd, Brenmor::GameServices::Component)

public:
    static constexpr int kEventCount = 26;
    static constexpr int32_t kNoSurfaceEvent = 26;

    Va2VehicleSnd(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2VehicleSnd() override = default;

    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override {}
    void UpdateSettingValue(uint32_t uSettingId) override {}

    // Impact event paths by kind: hard, foliage, glass, stake.
    static constexpr int kImpactKindCount = 4;
    static constexpr const char* kImpactEvents[kImpactKindCount] = {
        "FX/Common/Impact/ImpactHard", "FX/Common/Impact/ImpactFoliage", "FX/Common/Impact/ImpactGlass",
        "FX/Common/Impact/ImpactStake"};
    static constexpr int kPlateHitSlot = 22;
    // A one-shot impact of a kind (0-3) at a world position with its "Intensity"; nothing
    // without an audio driver, for another kind, or when the kind's impact slot is empty.
    virtual void PlayImpact(int iKind, const Brenmor::Math::Vector3& position, float fIntensity);
    // Keeps the intensity; the plate-hit slot is made at the car when missing and, when it
    // is not playing, moved to the car, given "PlateHitIntensity" and started. Nothing
    // without a driver or without the slot's event.
    void PlayPlateHit(float fIntensity);

    // Property setters: each keeps the value in its range (NaN gives the low end).
    float GetSlipThreshold() const { return m_fSlipThreshold; }
    void SetSlipThreshold(const float& f);
    float GetSlipContribution() const { return m_fSlipContribution; }
    void SetSlipContribution(const float& f);
    float GetEngineTorqueContribution() const { return m_fEngineTorqueContribution; }
    void SetEngineTorqueContribution(const float& f);
    float GetEngineSlipProductContribution() const { return m_fEngineSlipProductContribution; }
    void SetEngineSlipProductContribution(const float& f);
    float GetRPMModulationAmplitudePct() const { return m_fRPMModulationAmplitudePct; }
    void SetRPMModulationAmplitudePct(const float& f);
    float GetRPMModulationAmplitudeRandomPct() const { return m_fRPMModulationAmplitudeRandomPct; }
    void SetRPMModulationAmplitudeRandomPct(const float& f);
    float GetRPMModulationFrequency() const { return m_fRPMModulationFrequency; }
    void SetRPMModulationFrequency(const float& f) { m_fRPMModulationFrequency = f; }
    float GetRPMModulationFrequencyRandomPct() const { return m_fRPMModulationFrequencyRandomPct; }
    void SetRPMModulationFrequencyRandomPct(const float& f);

    Brenmor::Audio::IAudioDriver* m_pAudioDriver = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2VehicleSoundValues m_values;
    uint32_t m_auEventDescriptions[kEventCount] = {}; // filled by the subclass; 0: none
    uint32_t m_auEventInstances[kEventCount] = {};    // created on demand; 0: none
    uint32_t m_auImpactEvents[kImpactKindCount] = {}; // by impact kind, filled like the slots; 0: none
    struct EmitterAttributes {
        Brenmor::Audio::Audio3DAttributes attributes;
        Brenmor::Math::Vector3 vEnginePosition;  // world
        Brenmor::Math::Vector3 vExhaustPosition; // world
    } m_emitters;
    int32_t m_iCurrentSurfaceEvent = kNoSurfaceEvent;
    float m_fSurfaceSwitchTime = -1.f; // s, clock of the last surface switch
    struct EmitterFrame {
        Brenmor::Math::Vector3 vPosition;
        Brenmor::Math::Vector3 vForward;
        Brenmor::Math::Vector3 vUp;
        Brenmor::Math::Vector3 vVelocity;
    } m_frame;
    float m_fPlateHitIntensity = 0.f;
    float m_fSlipThreshold = 0.1f;             // 0..1
    float m_fSlipContribution = 1.f;           // 0..1
    float m_fRPMModulationAmplitudePct = 5.f;  // 0..100
    float m_fRPMModulationFrequency = 10.f;    // Hz
    float m_fRunningTime = 0.f;                // s
    bool m_bDebugDisplay = false;
    float m_fEngineTorqueContribution = 1.f;        // 0..1
    float m_fRPMModulationAmplitudeRandomPct = 20.f; // 0..100
    float m_fRPMModulationFrequencyRandomPct = 20.f; // 0..100
    float m_fEngineSlipProductContribution = 1.f;    // 0..1
    bool m_bHandbrakeSent = false;
    bool m_bSettingsDeclared = false;
    bool m_bDebugFlag = false;
    bool m_bFlipExhaust = false;
};
