#pragma once
// Exhaust flames of the car: the exhaust pipe shakes with the engine speed and a back-fire
// flash shows on gear changes. A slave muzzle copies a master muzzle of the same car. The
// gear changes are recorded, so a replay flashes again where the drive changed gear (with
// fresh random draws: replayed flashes need not match the live ones one for one).
#include <string>

#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/fx/QorVehicleMuzzleReplayable.h"
#include "platform/core/Intrusive.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Random.h"
#include "platform/object/Component.h"
#include "platform/render/SceneGraph.h"

class VA2VehicleSDK;
class QorVehicle;
class QorVehicleSnd;
namespace Brenmor::GameServices {
class Mesh;
class OmniLight;
}

class QorVehicleMuzzle : public Brenmor::GameServices::Component,
                         public QorReplayableElement<QorVehicleMuzzleReplayable> {
    QMU_DECLARE_COMPONENT(QorVehicleMuzzle, Brenmor::GameServices::Component)

public:
    using Element = QorReplayableElement<QorVehicleMuzzleReplayable>;
    static constexpr const char* kElementName = "QorVehicleMuzzle";
    static constexpr uint32_t kActorFlagNotReplayed = 0x10; // actors taken out of play
    static constexpr int kBackFireSoundSlot = 13;            // the car's "BackFire" event
    static constexpr uint8_t kTriggerOnGearUp = 0x1;         // bits of the recorded triggers
    static constexpr uint8_t kTriggerOnGearDown = 0x2;

    QorVehicleMuzzle(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleMuzzle() override;

    // Engine component.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Finds the car's components, the exhaust and flame nodes, the flame mesh and light;
    // 0x10000 when a companion is missing or "Flash Visible Time" is not above 0.
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // Recorded element: one track of (gear, triggers, speed), priority 16.
    int Start() override;
    using Element::Stop;
    void RecordFrame(float fTimeMs) override;
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    void OnStartReplay() override;
    int GetPriority() override { return 16; }

    // The flame off at once (the car hidden, the bumper view): no flash, no light, node hidden.
    void SwitchOff();
    // Every muzzle among the car actor's children switched off.
    static void SwitchOffAll(Brenmor::GameServices::Actor* pCarActor);

    // Whether a gear change from iLastGear to iGear triggers a burst, given which directions
    // trigger, the car's speed (km/h) and whether a wheel touches the ground. Draws the
    // random percentage only when the gear condition holds.
    bool ShouldTrigger(int iGear, int iLastGear, bool bOnUp, bool bOnDown, float fSpeedKmh, bool bOnGround);
    // A burst of 1 to "Flash Max Occurence" flashes, the first at once; nothing with 0.
    void TriggerBurst();
    // Shows (bOn) or hides the flame: rest pose, random roll and stretch, light, back-fire.
    void StartFlash(bool bOn);

    // Headless view of the flame for the game's tests and debug display.
    bool IsFlameVisible() const { return m_pFlameNode && m_pFlameNode->IsVisible(); }
    Brenmor::Graphics::GraphNode* GetFlameNode() const { return m_pFlameNode; }
    Brenmor::Graphics::GraphNode* GetExhaustNode() const { return m_pExhaustNode; }

    bool m_bSlave = false;
    std::string m_sMasterName;          // sibling child actor whose muzzle is the master
    bool m_bCloneVibration = false;
    bool m_bCloneFlash = false;

    std::string m_sDummyExhaustName;    // exhaust node of the car's mesh
    float m_fVibrationFrequency = 0.f;  // Hz, new shaking angles per second; 0 never shakes
    float m_fOffsetRotationX = 0.f;     // rad, full range of the shaking about X
    float m_fOffsetRotationZ = 0.f;     // rad, full range of the shaking about Z
    float m_fRpmMin = 0.f;              // rpm, shaking smallest below
    float m_fRpmMax = 0.f;              // rpm, shaking full at and above; <= 0 never shakes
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
    Brenmor::Graphics::GraphNode* m_pExhaustNode = nullptr; // in the car's model; null: no shaking
    Brenmor::Math::Matrix34 m_mExhaustRest;
    float m_fShakeTimer = 0.f;   // s
    float m_fShakeAngleX = 0.f;  // rad
    float m_fShakeAngleZ = 0.f;  // rad
    Brenmor::GameServices::Mesh* m_pFlameMesh = nullptr;
    Brenmor::Graphics::GraphNode* m_pLightDummy = nullptr;  // in the car's model; null: flame unlinked
    Brenmor::Graphics::GraphNode* m_pFlameNode = nullptr;   // this actor's node
    float m_fFlashTimer = 0.f;   // s
    bool m_bFlashing = false;
    int m_iLastGear = 0;
    int m_iLastReplayGear = 0;
    float m_fLightIntensity = 0.f;
    Brenmor::Math::Matrix34 m_mFlameRest; // -pi/2 about X
    float m_fFlashRoll = 0.f;    // rad, [-pi, pi)
    float m_fFlashTargetYScale = 1.f;
    int m_iPendingFlashes = 0;
    QorVehicleMuzzle* m_pMaster = nullptr;
    Brenmor::GameServices::OmniLight* m_pLight = nullptr;
    uint32_t m_uFlashesShown = 0;  // flashes started since construction (debug display, tests)

private:
    void ShakeMaster(float fFrameTime, const QorVehicleMuzzle& tuning);
    void ShakeSlave(float fFrameTime);
    void FlashMaster(float fFrameTime);
    void FlashSlave();
    void ShowFlame(bool bShow);
    void SetLight(float fIntensity);
    void PlayBackFire();
    // The flame's pose: rest, turned about Y by the roll, stretched along Y.
    Brenmor::Math::Matrix34 FlamePose(float fRoll, float fYScale) const;

    // The actor's node when the flame mesh built none (the flame model has no node file).
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> m_pOwnFlameNode;
    // The flames' own draws, seeded from the actor at start: a flame never shifts the
    // engine's sequence, so showing one cannot change how the rest of the game plays.
    Brenmor::Math::Random m_random;
};
