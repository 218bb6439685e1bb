#pragma once
// Sound feed of a car: turns the state of the car's drive into audio event parameters
// (engine speed and load with a slip-driven modulation, transmission, brakes, wheel slip,
// surfaces, suspension end-stops, turbo, plate hits, camera speed). The game's car sound
// fills the event descriptions from its audio bank.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/audio/IAudioDriver.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class Va2Vehicle;
class VA2VehicleSDK;
class Va2VehicleSnd;

// What the feed reads from the drive each frame (gathered by UpdateSoundValues, or given
// directly by a caller that has no drive).
struct Va2VehicleSoundInputs {
    static constexpr int kWheelCount = 4;
    float afLateralSlip[kWheelCount] = {};      // rad
    float afLongitudinalSlip[kWheelCount] = {};
    float afRollingSpeed[kWheelCount] = {};     // m/s, |wheel rotation speed| x radius
    float afSuspensionForce[kWheelCount] = {};  // N
    float afBrakeRatio[kWheelCount] = {};       // brake torque / maximum brake torque, 0..1
    float fChassisSpeed = 0.f;     // m/s, length of the chassis velocity
    float fReferenceSpeed = 0.f;   // m/s, the speed the slip and rolling values are measured against
    float fMass = 0.f;             // kg of the chassis
    float fEngineSpeedRatio = 0.f; // engine speed / the engine's maximum speed
    float fThrottle = 0.f;         // analog input 0, 0..1
    bool bHandbrake = false;       // analog input 2 is not 0
    float fTurboRPM = 0.f;         // turbo rev/min
    float fDumpValveFlow = 0.f;    // 0..1
    uint32_t uCurrentGear = 1;     // 0 reverse, 1 neutral, 2 first...
    float fCurrentGearRatio = 0.f;
    float fSecondGearRatio = 0.f;  // ratio of gear 2 (the first forward gear)
    int32_t iEndStopSum = 0;       // the four suspension end-stop counters summed
};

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
    // Event slots the feed plays itself.
    enum EventSlot : int {
        SLOT_ENGINE_FRONT = 0,
        SLOT_ENGINE_EXHAUST = 1,
        SLOT_TRANSMISSION = 2,
        SLOT_BRAKE = 3,
        SLOT_HANDBRAKE = 4,
        SLOT_CAMERA_WIND = 5,
        SLOT_GEAR_LEVER = 6,
        SLOT_GEAR_UP_FRONT = 7,
        SLOT_GEAR_UP_EXHAUST = 8,
        SLOT_GEAR_DOWN_FRONT = 9,
        SLOT_GEAR_DOWN_EXHAUST = 10,
        SLOT_GEARBOX = 11,
        SLOT_ALS = 12,
        SLOT_BACKFIRE = 13,
        SLOT_TIRES_ASPHALT = 14,
        SLOT_TIRES_GRAVEL = 15,
        SLOT_TIRES_GRAVEL_WET = 16,
        SLOT_TIRES_MUD = 17,
        SLOT_TIRES_SNOW = 18,
        SLOT_TIRES_SNOW_POWDER = 19,
        SLOT_TIRES_GRASS = 20,
        SLOT_SUSPENSION_HIT = 21,
        SLOT_PLATE_HIT = 22,
        SLOT_TURBO = 23,
        SLOT_WATER = 24,
        SLOT_SCRAPE = 25,
    };
    // The parameters the feed sets, by their place in kParameterNames.
    enum SoundParameter : uint8_t {
        PARAM_ENGINE_RPM,
        PARAM_ENGINE_LOAD,
        PARAM_SUSP_LIMIT_HIT_COUNT,
        PARAM_TRANSMISSION_RPM,
        PARAM_TRANSMISSION_LOAD,
        PARAM_TURBO_RPM,
        PARAM_DUMP_VALVE_FLOW,
        PARAM_BRAKE_INTENSITY,
        PARAM_WHEEL_ROLLING_SPEED,
        PARAM_CAMERA_SPEED,
        PARAM_WHEEL_LAT_SLIP,
        PARAM_WHEEL_LONG_SLIP,
        PARAM_WHEEL_LOAD,
        PARAM_WETNESS,
        PARAM_COUNT, // none
    };
    static constexpr const char* kParameterNames[PARAM_COUNT] = {
        "EngineRPM",    "EngineLoad",    "SuspLimitHitCount", "TransmissionRPM", "TransmissionLoad",
        "TurboRPM",     "DumpValveFlow", "BrakeIntensity",    "WheelRollingSpeed", "CameraSpeed",
        "WheelLatSlip", "WheelLongSlip", "WheelLoad",         "Wetness"};
    // Least time between two tyre-surface switches, so a patchy edge does not chatter.
    static constexpr float kSurfaceSwitchSeconds = 0.1f;

    Va2VehicleSnd(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2VehicleSnd() override;

    // Finds the car's Va2Vehicle (0x10000 without one) and declares "%s.Va2Sound.Debug Display".
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // 0x10000 without an audio driver; takes the drive and its gear, listens to the setting.
    int Start(Brenmor::Game::GameContext& context) override;
    // Releases every event instance.
    int Stop(Brenmor::Game::GameContext& context) override;
    // The sound values from the drive, the emitters from the car, then the engine, camera and
    // surface events. Nothing while the component-skip flag is set.
    int Manage(Brenmor::Game::GameContext& context) override;
    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override {}
    void UpdateSettingValue(uint32_t uSettingId) override;

    // Impact event paths by kind: hard, foliage, glass, stake.
    static constexpr int kImpactKindCount = 4;
    static constexpr const char* kImpactEvents[kImpactKindCount] = {
        "FX/Common/Impact/ImpactHard", "FX/Common/Impact/ImpactFoliage", "FX/Common/Impact/ImpactGlass",
        "FX/Common/Impact/ImpactStake"};
    static constexpr int kPlateHitSlot = SLOT_PLATE_HIT;
    // A one-shot impact of a kind (0-3) at a world position with its "Intensity"; nothing
    // without an audio driver, for another kind, or when the kind's impact slot is empty.
    virtual void PlayImpact(int iKind, const Brenmor::Math::Vector3& position, float fIntensity);
    // Keeps the intensity; the plate-hit slot is made at the car when missing and, when it
    // is not playing, moved to the car, given "PlateHitIntensity" and started. Nothing
    // without a driver or without the slot's event.
    void PlayPlateHit(float fIntensity);
    // Plays a slot's event again from its start at a position (a backfire: slot 13); nothing
    // for a slot out of range or without its event.
    void RestartSound(int iSlot, const Brenmor::Math::Vector3& position);

    // Own per-frame steps, in the order Manage runs them.
    virtual void UpdateSoundValues();
    virtual void UpdateEngineEvents();
    virtual void UpdateCameraSpeed();
    // The tyre sound of the ground under the car, with the wheels' slip, speed and load; on
    // asphalt also the weather renderer's road wetness ("Wetness").
    virtual void UpdateSurfaceEvents(bool bAnyWheelOnGround);
    // Tyre event slot of the ground's material flags; kNoSurfaceEvent for none.
    virtual int32_t GetSurfaceEvent(uint32_t uMaterialFlags) const;

    // The sound values of one frame of dt seconds from what the drive gave; the modulation
    // draws its random factors from the engine's source at the start of each slip episode.
    void ComputeSoundValues(const Va2VehicleSoundInputs& in, float dt);
    // What the drive gives this frame; false without a built drive.
    bool GatherInputs(Va2VehicleSoundInputs& out) const;
    // Values the audio cannot use (not finite, denormal) become 0.001; the transmission speed
    // follows the engine's within [0.001, 1.8]. Replays run it after restoring a record.
    void SanitiseSoundValues();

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
    // What SendParameters last gave each slot's instance: a loop fed every frame is only told
    // what changed (an instance keeps its position and parameters until they are set again).
    static constexpr size_t kMaxSentParameters = 4;
    struct SentToSlot {
        uint32_t uInstance = 0; // the instance told; another (or a new one) is told everything
        Brenmor::Audio::Audio3DAttributes attributes;
        // a slot may be sent other parameters another time; PARAM_COUNT: none
        SoundParameter aeParameters[kMaxSentParameters] = {PARAM_COUNT, PARAM_COUNT, PARAM_COUNT, PARAM_COUNT};
        float afValues[kMaxSentParameters] = {};
    };
    SentToSlot m_aSent[kEventCount];
    // What SendParameters gathered for the driver and not yet given: a frame's loops go to it in
    // one call, before any other call of the feed's (so the driver hears everything in order).
    struct PendingSends {
        static constexpr size_t kUpdates = kEventCount;
        Brenmor::Audio::AudioInstanceUpdate aUpdates[kUpdates];
        Brenmor::Audio::Audio3DAttributes aAttributes[kUpdates];
        Brenmor::Audio::AudioParameterValue aValues[kUpdates * kMaxSentParameters];
        size_t uUpdates = 0;
        size_t uValues = 0;
    } m_pending;
    // A loop the engine step feeds every frame: its slot, the emitter it follows and the sound
    // values it is given, in the order they are sent.
    struct LoopFeed {
        EventSlot eSlot;
        bool bExhaust;    // at the exhaust emitter, else the engine's
        bool bHeld;       // made held: it waits for a shift to start it
        uint8_t uCount;   // parameters, at most kMaxSentParameters
        SoundParameter aeParameters[kMaxSentParameters];
        float Va2VehicleSoundValues::*apValues[kMaxSentParameters];
    };
    uint32_t m_auImpactEvents[kImpactKindCount] = {}; // by impact kind, filled like the slots; 0: none
    struct EmitterAttributes {
        Brenmor::Audio::Audio3DAttributes engine;  // world; the position is the engine emitter's
        Brenmor::Audio::Audio3DAttributes exhaust; // world; the position is the exhaust emitter's
    } m_emitters;
    // Emitter offsets in the car's frame (Z up, forward -Y), set by the subclass.
    Brenmor::Math::Vector3 m_vEngineEmitterOffset;  // m
    Brenmor::Math::Vector3 m_vExhaustEmitterOffset; // m
    int32_t m_iCurrentSurfaceEvent = kNoSurfaceEvent;
    float m_fSurfaceSwitchTime = -1.f; // s, clock of the last surface switch; negative: never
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

protected:
    // The slot's instance, made from its description at the position when missing (held:
    // waiting for a start); null when the slot has no event or the driver refuses.
    uint32_t* EnsureInstance(int iSlot, const Brenmor::Audio::Audio3DAttributes& attributes, bool bHeld)
    {
        // a dozen slots a frame, nearly always made already
        if (iSlot >= 0 && iSlot < kEventCount && m_auEventInstances[iSlot] != 0 && Brenmor::Audio::GetAudioDriver())
            return &m_auEventInstances[iSlot];
        return MakeInstance(iSlot, attributes, bHeld);
    }
    // EnsureInstance for a slot without its instance (or without a driver).
    uint32_t* MakeInstance(int iSlot, const Brenmor::Audio::Audio3DAttributes& attributes, bool bHeld);
    // Moves the slot's instance and sets its parameters (in order); nothing without it. What
    // changed waits in m_pending for the step's other sends; FlushSends gives it to the driver.
    void SendParameters(int iSlot, const Brenmor::Audio::Audio3DAttributes& attributes,
                        std::initializer_list<std::pair<SoundParameter, float>> parameters);
    // SendParameters for a list of parameters.
    void SendParameterList(int iSlot, const Brenmor::Audio::Audio3DAttributes& attributes,
                           const std::pair<SoundParameter, float>* pParameters, size_t uParameters);
    // EnsureInstance and SendParameters for each loop in turn (a dozen a frame): with every
    // parameter numbered, a loop is compared and gathered from the table without the general
    // send's checks; same sends in the same order.
    void SendLoops(const LoopFeed* pFeeds, size_t uFeeds);
    // Gives the driver what SendParameters gathered, in one call. Every step that sends ends
    // with it, and every other call to the driver comes after it.
    void FlushSends();
    // Plays the slot from its start: an existing instance is restarted, a missing one made.
    void StartEvent(int iSlot, const Brenmor::Audio::Audio3DAttributes& attributes);
    // Emitter frame and emitter attributes from the car's world matrix and chassis.
    void UpdateEmitters();
    // Clock of the running game (s), for the surface switch.
    double m_dClock = 0.0;
    std::string m_sSettingPrefix; // "<actor>.Va2Sound"
};
