#pragma once
// The game's car: the racing library's vehicle with the game's driving aids, damage and
// dirt, recovery rules, water, rumble and body tilt. Its persisted data are those of
// Va2Vehicle; it adds no property of its own.
#include <memory>
#include <string>
#include <vector>

#include "game/menu/framework/QorLuaMemberFunction.h"
#include "game/vehicle/QorBodyTiltChildren.h"
#include "game/vehicle/QorPaceNotesBox.h"
#include "game/vehicle/QorVehicleReplayElement.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "platform/render/ParticleEffects.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

class QorVehicleSnd;
class QorVehicleShaders;
class QorVehicleBreakables;
class QorCopilotDrivingReaction;
class QorHumanController;
class QorVehicleSurfaceFx;
class QorCopilotAnim;
class Va2PhysicWheel;
class QorRace;
namespace Brenmor::GameServices {
class CatmullSpline;
}
class QorCollisionSpinLimiter;

class QorVehicle : public Va2Vehicle, public QorLuaBoundObject {
    QMU_DECLARE_COMPONENT(QorVehicle, Va2Vehicle)

public:
    static constexpr int kAccelerationHistory = 15;
    static constexpr int kMaxBeamLevel = 4;

    QorVehicle(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicle() override;

    bool ShouldOwnerBeDynamic() const override { return true; }
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int PostManage(Brenmor::Game::GameContext& context) override;
    int PostUpdate(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads the car's four settings whatever the id, then the base's.
    void UpdateSettingValue(uint32_t uSettingId) override;
    // Binds the driving events 100-120 from the player's bindings on layers 0, 5 and 2.
    void BindInputs() override;
    // Gravity comes back on before the base teleport (a respawn may have switched it off).
    void Teleport(const Brenmor::Math::Vector3& position, const Brenmor::Math::Quaternion& orientation) override;
    // Another car took the cameras: this one is seen from outside again (no cockpit display).
    void OnCameraTargetLost() override;
    bool IsGhost() const override { return m_bGhost; }
    // Shows or hides the car; either way its exhaust flames go out.
    void SetVisible(bool bVisible) override;

    // Driving aids. Each toggles and shows its line on the in-game help label.
    int SwitchBrakeHelp();
    int SwitchStabilityHelp();
    int SwitchShiftMode(); // sequential <-> automatic
    // Force-feedback steps of the driving-input handler (Lua); ignored without a wheel.
    int DecrementFFBStrength();
    int IncrementFFBStrength();
    int DecrementFFBVibration();
    int IncrementFFBVibration();

    // Tyres: a QorTyreType value on the wheels named by QorTyrePosition.
    void SetFrontTyres(int iTyreType);
    void SetRearTyres(int iTyreType);
    void SetWheelTyre(const char* pWheelName, int iTyreType);

    // Opacity (0 unseen .. 1 solid) of a car the cameras are not following: it fades out near
    // the followed car along the racing line (2 m to 20 m apart: 0 to 1).
    void UpdateFadeOpacity();
    float ComputeFadeOpacity(const Va2Vehicle& target) const;
    // The forced opacity when set, on the body shaders; an unseen car is hidden.
    void ApplyOpacity(float fOpacity);
    // The opacity the car was last shown with (1 until one is applied).
    float GetOpacity() const { return m_fOpacity; }

    // Camera view (a QorGameCameraViewId value) for the body shaders and the HUD.
    void SetCameraView(int iView);
    void RestoreCameraView();
    // The road's wetness from the weather renderer (dry without one): when it changed, the four
    // tyre grips take it and the friction table is refilled. Not for cars flagged 0x10 or 0x20.
    void UpdateRoadWetness();
    // The headlight beam level from the level's clock (see ApplyClockToBeamLevel); nothing
    // while the level has no clock.
    void UpdateBeamLevel();
    // The beam level for a clock of hours:minutes on the selected rally (none: no rally).
    void ApplyClockToBeamLevel(int iHours, int iMinutes);
    // The car name becomes the text between the last "/" and the last "." of the path.
    void SetCarName(const std::string& sPath);

    float GetEngineRpm() const;   // rpm, 0 without a drive train
    int GetCurrentGear() const;   // 0 reverse, 1 neutral, 2 first...; 1 without a drive train
    // km/h, >= 0: the forward speed's size; 0 while a replay plays (the recording drives the effects).
    float GetSpeedKmhForEffects() const;
    bool IsAcceleratorPressed() const;
    bool IsBrakePressed() const;
    bool IsHandbrakePressed() const;
    // The four physics wheels in QorTyrePosition order; 0x10000 unless all four were found.
    int GetWheelComponents(Va2PhysicWheel* apWheels[4]) const;

    // Debug keys (events 150-155), read while "Debug Vehicle" is on.
    void BindDebugKeys();
    void ApplyDebugPushes();

    // Damage, dirt and contacts (QorVehicleDamage.cpp). While a replay plays, the recording
    // owns both ratios and none of these change them.
    // A hard hit adds damage, limits the spin for a moment and plays the impact sound; a
    // scrape at speed wears the body. One reaction per frame.
    void OnCollisionGameplay(const Brenmor::GameServices::CollisionInfo& info) override;
    // A change of the followed car's side conditions shows the HUD's damage schematic (when
    // the damage display is on).
    void SetSideLifeRatios(float fLeft, float fRight, float fRear, float fFront) override;
    // Dirt grows on dirtying ground with wheel speed, spin and slide; debug reset; clamps.
    void UpdateDirtRatio(Brenmor::Game::GameContext& context);
    // The dirtying ground bit under the wheels (mud, gravel, 0x200000, 0x1000000, deep
    // snow, first that holds), the level's off-road surface standing in on off-road ground.
    uint32_t GetDirtSurfaceFlag() const;
    // Bushes and plants the car drives through break, slow the car and make a sound.
    void UpdateVegetationImpacts();
    // Sparks and the scrape sound while the chassis grinds over tarmac.
    void UpdateScrapeSparks();
    // A landing (wheels back on the ground) plays the plate hit and counts as a contact.
    void UpdateLanding();
    // True while the replay manager plays a replay back.
    static bool IsReplayPlaying();

    // Recovery: putting the car back on the road (see QorVehicleRecovery.cpp). Each step
    // takes the frame time in seconds.
    // Fades the player's screen, puts the car back on its racing line (or upright where it
    // is, without one) and gives it a second without chassis collisions.
    void Respawn();
    // The AI's reset request: back on the racing line where the car is along it.
    void RequestReset() override;
    void UpdateHoldActions(float fFrameTime);   // respawn and restart buttons held 1 s
    // At its end the chassis collides again and the breakable parts take damage again.
    void UpdateCollisionGrace(float fFrameTime);
    void CheckWrongWayAndDistance();            // driving backwards too long, too far off the line
    void CheckUpsideDown(float fFrameTime);     // on its roof, wheels in the air, 2 s
    void CheckStuck(float fFrameTime);          // not moving with both directions tried, 1.5 s
    // The race whose rules apply: the race manager's current race, else the current one.
    static QorRace* GetRecoveryRace();
    // Water: marks the car in water when both front wheels' low points lie on or below the
    // plane (a, b, c, d: a x + b y + c z + d = 0), keeping the water's colour.
    void EnterWater(const Brenmor::Math::Vector4& color, const Brenmor::Math::Vector4& plane);

    // "%s.QorVehicle" for a named actor, else empty.
    std::string GetQorSettingPrefix() const;

    // Rumble and body tilt (QorVehicleRumble.cpp).
    // One sample of the forward acceleration per physics step (not while a replay plays).
    int AfterPhysicsStep(Brenmor::Game::GameContext& context) override;
    // Pitches and rolls the drawn body and its decorative children with the car's motion
    // (or with the recorded motion while a replay plays).
    void UpdateBodyTilt();
    // The car's pad shakes with the wheels on rough ground.
    void UpdateRoughRoadRumble();
    // The local player's pad shakes with wheel spin, sliding, the engine and water.
    void UpdateDrivingRumble();
    // The strongest level the car asked of each pad motor (1, 2) this frame.
    float m_afRumbleThisFrame[2] = {};

    struct AccelerationSample {
        float fTime = 0.f;  // s
        float fValue = 0.f; // m/s^2
    };

    bool m_bReplayJump = false;
    QorPaceNotesBox m_paceNotesBox;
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
    int m_iCarType = -1;                // the car's entry in the race manager's car data; -1: none
    float m_fDistanceRespawnMargin = 0.f; // m added to the race's respawn distance
    // The stage's racing line (not owned; the level outlives the car), null without one.
    const Brenmor::GameServices::CatmullSpline* m_pRacingLine = nullptr;
    std::u16string m_sPlayerName;       // given by the race manager's spawn
    bool m_bGhost = false;              // the ghost car: never respawned by the rules
    bool m_bBrakeHelp = false;
    bool m_bStabilityHelp = false;
    bool m_bSequentialShift = false;    // false: automatic
    bool m_bStopped = false;
    float m_fForcedOpacity = -1.f;      // >= 0 replaces every opacity the car computes
    // The opacity last given to these shaders (null: none given since the start).
    const QorVehicleShaders* m_pOpacitySentTo = nullptr;
    float m_fOpacitySent = 1.f;
    float m_fOpacity = 1.f;             // last applied, forced opacity included
    uint8_t m_uSparkSlotToggle = 0;
    uint8_t m_uVegetationSlotToggle = 0;
    // Pool instances: 0-1 scrape sparks, 2-3 vegetation impacts.
    Brenmor::StrongPtr<Brenmor::Graphics::HHParticleEffectInstance> m_apEffectSlots[4];
    float m_fLastWetness = 0.f;         // road wetness 0-1 last given to the tyre grips
    bool m_bInWater = false;
    bool m_bWasInWater = false;
    Brenmor::Math::Vector4 m_vWaterColor;
    float m_fVegetationBrakingLimit = 0.f; // N
    float m_fVegetationFactor = 1.f;
    std::unique_ptr<QorCollisionSpinLimiter> m_pSpinLimiter; // made at post-initialisation
    float m_fBodyMass = 0.f;            // kg
    float m_fUpsideDownTimer = 0.f;     // s
    float m_fStuckTimer = 0.f;          // s
    uint32_t m_uStuckDirections = 0;
    QorCopilotAnim* m_pCopilotAnim = nullptr; // of "ANIMATIONS"/"CopilotAnim", found at start; read by the pace-note triggers
    QorBodyTiltChildren m_decorativeChildren; // turned with the body (body tilt)
    float m_fRollFactor = 0.f;
    float m_fPitchFactor = 0.f;
    float m_fPreviousForwardSpeed = 0.f; // m/s
    int m_iHistoryIndex = 0;
    AccelerationSample m_aAccelerationHistory[kAccelerationHistory];
    // What the in-game help label shows after the last aid switch (read by the pause menu).
    std::string m_sHelpLabel;

    // The car's recorded element: chassis pose, dirt and damage (the ghost car's plays the ghost).
    QorVehicleReplayElement& GetReplayElement() { return m_replay; }

    // Impact callbacks: owned member callbacks told the impact speed (m/s) of every hard hit
    // (the chase camera shakes with it). Removal takes the first entry of that object and
    // function; a callback may remove itself while it is called.
    class ImpactCallback {
    public:
        virtual ~ImpactCallback() = default;
        virtual void Invoke(float fStrength) = 0;
    };
    template <class T>
    class MemberImpactCallback : public ImpactCallback {
    public:
        MemberImpactCallback(T* pTarget, void (T::*pfnMember)(float)) : m_pTarget(pTarget), m_pfnMember(pfnMember) {}
        void Invoke(float fStrength) override { (m_pTarget->*m_pfnMember)(fStrength); }
        bool Is(const T* pTarget, void (T::*pfnMember)(float)) const
        {
            return m_pTarget == pTarget && m_pfnMember == pfnMember;
        }

    private:
        T* m_pTarget;
        void (T::*m_pfnMember)(float);
    };
    template <class T>
    void AddImpactCallback(T* pTarget, void (T::*pfnMember)(float))
    {
        m_impactCallbacks.push_back(std::make_unique<MemberImpactCallback<T>>(pTarget, pfnMember));
    }
    template <class T>
    bool RemoveImpactCallback(const T* pTarget, void (T::*pfnMember)(float))
    {
        for (auto it = m_impactCallbacks.begin(); it != m_impactCallbacks.end(); ++it) {
            const auto* pMember = dynamic_cast<const MemberImpactCallback<T>*>(it->get());
            if (pMember && pMember->Is(pTarget, pfnMember)) {
                m_impactCallbacks.erase(it);
                return true;
            }
        }
        return false;
    }
    void InvokeImpactCallbacks(float fStrength);
    size_t GetImpactCallbackCount() const { return m_impactCallbacks.size(); }

private:
    // The replay element starts before anything else of the car and stops first.
    int StartReplayElement() { return m_replay.Start(); }
    int StopReplayElement() { return m_replay.Stop(); }
    QorVehicleReplayElement m_replay{*this}; // unregisters itself when the car goes
    std::vector<std::unique_ptr<ImpactCallback>> m_impactCallbacks; // in adding order
    void ClearEffectSlots();
    void ShowHelpLine(const char* pText);
    void StepForceFeedbackStrength(float fStep);
    void StepForceFeedbackVibration(float fStep);
    void PushDrivingAids();
    float ReadAnalogInput(int iInput) const;
};
