#pragma once
// Per-wheel surface particles of the car (smoke, dust, stones, spray, water, impacts),
// raised from the vehicle effect pool by the rules of the ground each wheel touches.
// Every frame the car's state is copied into the inputs below and the rules start, stop
// and feed the 36 emitter slots. Headless, the instances record what they were sent.
#include <cstdint>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/render/ParticleEffects.h"
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/fx/QorVehicleSurfaceFxReplayable.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

namespace Brenmor::GameServices {
struct CollisionInfo;
}
class QorVehicle;
class VA2VehicleSDK;
class QorWearAndTearManager;
class Va2SkidMarks;
class Va2PhysicWheel;
class QorVehicleFxPool;

class QorVehicleSurfaceFx : public Brenmor::GameServices::Component,
                            public QorReplayableElement<QorVehicleSurfaceFxReplayable> {
    QMU_DECLARE_COMPONENT(QorVehicleSurfaceFx, Brenmor::GameServices::Component)

public:
    static constexpr int kEmitterCount = 36;
    // Wheel indices of the wheel pointers and of most per-wheel inputs.
    enum Wheel : int { FL = 0, FR = 1, RL = 2, RR = 3 };
    // Ground contact bits of a wheel's physical material.
    static constexpr uint32_t kContactOffroad = 0x1000;
    static constexpr uint32_t kContactMud = 0x280000;
    static constexpr uint32_t kContactTarmac = 0x400000;
    static constexpr uint32_t kContactGravel = 0x800000;
    static constexpr uint32_t kContactSnow = 0x1000000;
    static constexpr uint32_t kContactDeepSnow = 0x2000000;
    // Attribute value kinds of the particle engine.
    static constexpr int kAttributeFloat = 28;
    static constexpr int kAttributeFloat4 = 31;
    static constexpr int kAttributeInt = 22;

    // Fixed tuning of the rules (written at every layout).
    struct Tuning {
        float fAccelSmokeTopSpeedKmh = 0.f;    // km/h, acceleration smoke up to this speed
        float fAccelSmokeWheelSpeedScale = 0.f; // m/s
        float fBrakeSmokeMinSpeedKmh = 0.f;    // km/h
        float fBrakeSmokeFrontSlip = 0.f;      // |longitudinal slip| a front wheel needs
        float fBrakeSmokeRearSlip = 0.f;       // |longitudinal slip| a rear wheel needs
        float fDriftMinSpeedKmh = 0.f;         // km/h
        float fDriftSmokeSpeedScale = 0.f;     // km/h
        float fDriftMaxAlignment = 0.f;        // |velocity . forward| at most
        float fDriftMinAverageSlip = 0.f;
        float fDriftSideThreshold = 0.f;
        float fDriftSmokeMinLateralSlip = 0.f;
        Brenmor::Math::Vector3 vDustColor;
        Brenmor::Math::Vector3 vSnowColor;
        float fFrontWheelSpeedScale = 0.f;     // m/s
        float fRearWheelSpeedScale = 0.f;      // m/s
        float fRearStoneWheelSpeedScale = 0.f; // m/s
        float fLateralSlipGain = 0.f;
        float fLongitudinalSlipGain = 0.f;
        float fSpeedScale = 0.f;               // km/h
        float fFastSpeedOffset = 0.f;          // km/h
        float fFrontStoneFastOffset = 0.f;     // km/h
        float fRearStoneFastOffset = 0.f;      // km/h
        float fDustTrailGain = 0.f;
        float fDriftTurnSpeedScale = 0.f;      // km/h
        float fDriftTurnFastSpeedScale = 0.f;  // km/h
    };

    QorVehicleSurfaceFx(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleSurfaceFx() override;

    // Engine component.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Resets, finds the wheels and lays the emitters out: 0x10000 without the effect pool or
    // when the wheels are not all found (the rules then stay off until a Start succeeds).
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // The culling box is copied unchanged; the culling matrix follows at the next layout.
    Brenmor::Math::Vector3 GetCullingDimensions() const { return m_vCullingDimensions; }
    void SetCullingDimensions(const Brenmor::Math::Vector3& v) { m_vCullingDimensions = v; }
    Brenmor::Math::Vector3 GetCullingCenter() const { return m_vCullingCenter; }
    void SetCullingCenter(const Brenmor::Math::Vector3& v) { m_vCullingCenter = v; }

    // Back to the start state. Stops this car's running effects (never another car's),
    // empties the slots and clears inputs, layout and state.
    void ResetState();
    // The four physics wheels, from the drive train's list or the wheel child actors:
    // 0, or 0x10000 (logged) when not all four are found or one reports axle or side 2.
    int FindWheels();
    // Anchors, offsets, tuning and culling box from the wheels' current places.
    void ComputeEmitterLayout();
    // Copies the car's state into the inputs (needs the car and its drive train).
    void RefreshInputs();
    // Engine wear level 0-3 of the engine part's used share of its life: above a quarter 1,
    // above half 2, above three quarters 3.
    static int EngineWearLevel(float fUsedRatio);

    // Starts the slot's effect at a car-space place unless it runs already; nothing for an
    // invalid place or effect value.
    void StartEmitter(int iSlot, const Brenmor::Math::Vector3& position, float fRotX, float fRotY, float fRotZ,
                      int iEffect);
    void StopEmitter(int iSlot)
    {
        // the rules stop many empty slots every frame: nothing to do there
        if (iSlot >= 0 && iSlot < kEmitterCount && m_apEmitters[iSlot])
            StopHeldEmitter(iSlot);
    }
    // Stops slots 0 to 31 and clears the drift-turn state (water, engine and collisions kept).
    void StopAllEmitters();
    // The slot's instance while it still runs under this car; null otherwise (a pool-wide
    // stop may have freed it for another car).
    Brenmor::Graphics::HHParticleEffectInstance* GetEmitter(int iSlot) const
    {
        if (iSlot < 0 || iSlot >= kEmitterCount || !m_apEmitters[iSlot])
            return nullptr;
        return HeldEmitterIfOurs(iSlot);
    }

    // Ground contact of a wheel (FL, FR, RL, RR). The off-road ground counts as the level's
    // off-road surface where a surface level exists. The rules ask these many times a frame:
    // they are read here, the level only when the wheel is on off-road ground.
    uint32_t GetContactFlags(int iWheel) const
    {
        const Va2PhysicWheel* pWheel = m_apWheels[iWheel & 3];
        return pWheel ? pWheel->m_uSurfaceMask : 0u;
    }
    bool IsWheelInAir(int iWheel) const
    {
        const Va2PhysicWheel* pWheel = m_apWheels[iWheel & 3];
        return !pWheel || pWheel->m_stepResults.isInAir;
    }
    bool IsTarmacContact(int iWheel) const { return (GetContactFlags(iWheel) & kContactTarmac) != 0; }
    bool IsGravelContact(int iWheel) const
    {
        const uint32_t u = GetContactFlags(iWheel);
        return (u & kContactGravel) || ((u & kContactOffroad) && IsGravelLevel());
    }
    bool IsMudContact(int iWheel) const
    {
        const uint32_t u = GetContactFlags(iWheel);
        return (u & kContactMud) || ((u & kContactOffroad) && IsMudLevel());
    }
    bool IsSnowContact(int iWheel) const
    {
        const uint32_t u = GetContactFlags(iWheel);
        return (u & kContactSnow) || ((u & (kContactDeepSnow | kContactOffroad)) && IsDeepSnowLevel());
    }
    bool IsOffroadContact(int iWheel) const { return (GetContactFlags(iWheel) & (kContactDeepSnow | kContactOffroad)) != 0; }
    bool IsGrassContact(int iWheel) const { return (GetContactFlags(iWheel) & kContactOffroad) != 0; }
    // The level's off-road surface is gravel, mud or deep snow.
    static bool IsGravelLevel();
    static bool IsMudLevel();
    static bool IsDeepSnowLevel();
    // Strong precipitation selected for the race and a weather renderer to show it.
    static bool IsWetWeather();
    // The weather renderer's rain amount, 0 without one.
    static float GetRainIntensity();

    // Per-wheel inputs by wheel index (the slip arrays are stored FL, RL, FR, RR).
    float GetLateralSlip(int iWheel) const;
    float GetLongitudinalSlip(int iWheel) const;
    float GetGroundSpeed(int iWheel) const { return m_afWheelGroundSpeed[iWheel & 3]; }

    // Smoke colours (r, g, b, a) by the ground under one wheel, an axle or the car, as this
    // frame's rules see it (see ClassifyGround).
    Brenmor::Math::Vector4 WheelSmokeColor(int iWheel, bool bUseLevelColor, float fAlpha) const;
    Brenmor::Math::Vector4 AxleSmokeColor(int iWheelA, int iWheelB, float fAlpha) const;
    Brenmor::Math::Vector4 CarSmokeColor(bool bUseLevelColor, float fAlpha) const;

    // Attribute names the rules feed, and their texts in the effects.
    enum Attribute : int {
        ATTR_POWER,              // "Power"
        ATTR_SPEED_EDITOR,       // "SpeedEditor"
        ATTR_DIRECTION,          // "Direction"
        ATTR_AMOUNT,             // "AmountOfParticles"
        ATTR_WET_AND_DRY,        // "WetAndDryBalance"
        ATTR_CUSTOM_COLOR,       // "CustomColor"
        ATTR_LEFT_RIGHT,         // "LeftRightAttribute"
        ATTR_IS_GRASS,           // "IsGrass"
        ATTR_GRASS_COLOR,        // "GrassColor"
        ATTR_WORLD_SIMULATION,   // "WorldSimulation"
        ATTR_LEFT_POWER,         // "LeftPower"
        ATTR_RIGHT_POWER,        // "RightPower"
        ATTR_SPEED_SIMULATION,   // "SpeedSimulation"
        ATTR_IS_WOOD,            // "IsWood"
        ATTR_IS_ROCK,            // "IsRock"
        ATTR_IS_METAL,           // "IsMetal"
        kAttributeCount
    };
    static const char* const kAttributeNames[kAttributeCount];
    // A running slot's instance with the slot's attributes, for a rule that sets several
    // attributes of one slot in a row: the slot is looked at once, not per attribute.
    struct EmitterFeed {
        Brenmor::Graphics::HHParticleEffectInstance* pEffect = nullptr; // null: nothing to feed
        Brenmor::Graphics::HHParticleAttributeSlot* pSlots = nullptr;  // by Attribute
        explicit operator bool() const { return pEffect != nullptr; }
        void Float(Attribute eName, float fValue) const { pEffect->SetFloatAttribute(pSlots[eName], fValue); }
        void Color(Attribute eName, const Brenmor::Math::Vector4& color) const
        {
            pEffect->SetFloat4Attribute(pSlots[eName], color);
        }
        void Int(Attribute eName, int32_t iValue) const { pEffect->SetIntAttribute(pSlots[eName], iValue); }
    };
    // The feed of the slot's instance while it runs under this car (see GetEmitter).
    EmitterFeed GetFeed(int iSlot)
    {
        // the update rules ask for some 25 slots per car and frame, most of them empty
        if (iSlot < 0 || iSlot >= kEmitterCount || !m_apEmitters[iSlot])
            return EmitterFeed();
        Brenmor::Graphics::HHParticleEffectInstance* p = HeldEmitterIfOurs(iSlot);
        return p ? EmitterFeed{p, m_aAttributeSlots[iSlot]} : EmitterFeed();
    }
    // Attributes of the slot's instance; nothing for an empty slot.
    void SetFloatAttribute(int iSlot, Attribute eName, float fValue);
    void SetColorAttribute(int iSlot, Attribute eName, const Brenmor::Math::Vector4& color);
    void SetIntAttribute(int iSlot, Attribute eName, int32_t iValue);
    // The car's world matrix times the culling matrix, as the instance's culling shape.
    void SendCullingTransform(int iSlot);

    // Tarmac and wet-road rules.
    void UpdateAccelerationSmoke();
    void UpdateBrakeSmoke();
    void UpdateTarmacDriftSmoke();
    void UpdateWetRoadSpray();
    // Loose-ground rules.
    void StartOffroadSmoke();
    void UpdateOffroadSmoke();
    void StartRocks();
    void UpdateRocks();
    void StartDriftTurn();
    void UpdateDriftTurn(float fFrameTime);
    // Water crossing, worn-engine smoke and the end of the scrape frame.
    void UpdateWaterCrossing(Brenmor::Game::GameContext& context);
    void UpdateEngineSmoke();
    void EndScrapeFrame();

    // Each wheel's ground classes (the Is...Contact answers) for this frame's rules, worked out
    // once at the top of Manage: the rules ask them some 70 times per car and frame, and the
    // off-road ones read the level's surface each time.
    void ClassifyGround();
    enum GroundClass : uint8_t {
        GROUND_TARMAC = 1, GROUND_GRAVEL = 2, GROUND_MUD = 4, GROUND_SNOW = 8, GROUND_OFFROAD = 16, GROUND_GRASS = 32
    };
    uint8_t m_auGround[4] = {}; // GroundClass bits by wheel index
    // Whether a slot from iFirst to iLast holds an instance: a rule that only feeds running
    // slots has nothing to send (nor to work out) when none does.
    bool AnyHeld(int iFirst, int iLast) const
    {
        for (int i = iFirst; i <= iLast; ++i)
            if (m_apEmitters[i])
                return true;
        return false;
    }
    bool OnTarmac(int iWheel) const { return (m_auGround[iWheel & 3] & GROUND_TARMAC) != 0; }
    bool OnGravel(int iWheel) const { return (m_auGround[iWheel & 3] & GROUND_GRAVEL) != 0; }
    bool OnMud(int iWheel) const { return (m_auGround[iWheel & 3] & GROUND_MUD) != 0; }
    bool OnSnow(int iWheel) const { return (m_auGround[iWheel & 3] & GROUND_SNOW) != 0; }
    bool OnOffroad(int iWheel) const { return (m_auGround[iWheel & 3] & GROUND_OFFROAD) != 0; }
    bool OnGrass(int iWheel) const { return (m_auGround[iWheel & 3] & GROUND_GRASS) != 0; }

    // Whether the last Start (or snapshot read) found the wheels and laid the emitters out.
    bool IsLaidOut() const { return m_bLaidOut; }

    bool m_bEnabled = false;
    QorVehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    QorWearAndTearManager* m_pWearAndTear = nullptr;
    Va2SkidMarks* m_apSkidMarks[4] = {};
    QorVehicleFxPool* m_pFxPool = nullptr;
    // Taken from the pool; held so that a pool release cannot leave a dangling slot.
    Brenmor::StrongPtr<Brenmor::Graphics::HHParticleEffectInstance> m_apEmitters[kEmitterCount];
    // Each slot's attributes, found by name once per instance the slot holds (the rules set
    // the same ones every frame).
    Brenmor::Graphics::HHParticleAttributeSlot m_aAttributeSlots[kEmitterCount][kAttributeCount];
    // The slot's instance has the culling box size: set when it was taken from the pool, and
    // again after a new layout (the size changes only there; nobody else sets it).
    bool m_abCullingSizeSent[kEmitterCount] = {};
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

    // Layout, car space (z up), from the wheel actors' places.
    float m_fLateralOffset = 0.f;                  // m
    float m_fGroundOffset = 0.f;                   // m, minus the front-left wheel radius
    Brenmor::Math::Vector3 m_avWheelPos[4];        // FL FR RL RR
    Brenmor::Math::Vector3 m_avGroundAnchor[4];    // FL FR RL RR
    Brenmor::Math::Vector3 m_vLeftMid;
    Brenmor::Math::Vector3 m_vRightMid;
    Brenmor::Math::Vector3 m_vCentre;
    Brenmor::Math::Vector3 m_vRearMid;
    Brenmor::Math::Vector3 m_vFrontMid;
    Brenmor::Math::Vector3 m_vFrontWheelsMid;
    Brenmor::Math::Vector3 m_vGroundDrop;
    Brenmor::Math::Vector3 m_vBrakeOffset;
    Brenmor::Math::Vector3 m_vLeftSprayOffset;
    Brenmor::Math::Vector3 m_vRightSprayOffset;
    float m_fSprayYaw = 0.f;                       // rad
    Brenmor::Math::Vector3 m_vRearTrailOffset;
    Brenmor::Math::Vector3 m_vFrontTrailOffset;
    Brenmor::Math::Vector3 m_vMudTrailOffset;
    Tuning m_tuning;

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
    bool m_bLaidOut = false;          // the rules need the four wheels and the layout

    // ---- Water crossing, engine smoke and collisions (QorVehicleSurfaceFxWater.cpp) ----
    static constexpr int kSlotWater = 32;
    static constexpr int kSlotEngineSmoke = 33;
    static constexpr int kSlotImpact = 34;
    static constexpr int kSlotScrape = 35;
    static constexpr int kEffectImpact = 14;     // pool effects of those slots
    static constexpr int kEffectFrictions = 15;
    static constexpr int kEffectRiver = 24;
    static constexpr int kEffectMotorSmoke = 28;
    // A contact with another actor: sparks and debris of wood, rock or metal where the body
    // hit (an impact) or scrapes along it.
    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override;
    void HandleCollision(const Brenmor::GameServices::CollisionInfo& info);
    void UpdateWaterSplash();
    // iKind: 0 wood, 1 rock, 2 metal.
    void StartImpactEmitter(const Brenmor::Math::Vector3& position, int iKind);
    void UpdateScrapeEmitter(const Brenmor::Math::Vector3& position, int iKind);
    void SetCollisionAttributes(int iSlot, int iKind);

    // ---- Recorded element (QorVehicleSurfaceFxReplay.cpp) ----
    static constexpr int kReplayPriority = 14;
    // Registers as "QorVehicleSurfaceFx" with one empty track; not on the ghost car.
    int Start() override;
    // The inputs at fTimeMs, and at the end of the recording the road effects stop.
    void RecordFrame(float fTimeMs) override;
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    int GetPriority() override { return kReplayPriority; }
    bool IsReplaySkipped() const;

    // ---- Effect snapshots (QorVehicleSurfaceFxSnapshot.cpp, docs/fx-snapshot.md) ----
    // bRead false writes the inputs to the file; true resets the component, lays it out again
    // and, when the file reads, keeps its inputs every frame (snapshot mode). 0 or the status.
    int SerializeSnapshot(bool bRead, const std::string& sPath);

private:
    // GetEmitter and StopEmitter past their empty-slot test.
    Brenmor::Graphics::HHParticleEffectInstance* HeldEmitterIfOurs(int iSlot) const;
    void StopHeldEmitter(int iSlot);
};
