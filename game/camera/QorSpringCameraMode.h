#pragma once
// The camera the player sees while racing: the racing library's spring chase camera with
// a speed-dependent height, shake and pull, a look-around on the right stick or the look
// keys, collision with the scenery by a sphere sweep, impact shakes, pad vibration and a
// speed radial blur. When the player picks one of the car's mounted views (bumper, bonnet,
// cockpit...) the same mode shows that view instead (QorSpringCameraModeCarView.cpp).
#include <cstdint>

#include "game/camera/QorGameCameraViews.h"
#include "game/enums/QorMenuEnums.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Quaternion.h"
#include "runtime/racing/camera/Va2SpringCameraMode.h"

class QMUCamera;
class Va2Vehicle;
class QorHumanController;
class QorVehicle;
class QorGameCameraViews;
namespace Brenmor::Graphics {
class PostProcessManager;
}

class QorSpringCameraMode : public Va2SpringCameraMode {
public:
    // Radial blur set-up of a view: six floats in this order.
    struct BlurSettings {
        float fBlurWidth = 0.f;
        float fRadialMaskStart = 0.f;
        float fRadialMaskEndStill = 0.f; // at standstill
        float fRadialMaskEnd200 = 0.f;   // at 200 km/h
        float fHeightMaskStart = 0.f;
        float fHeightMaskEnd = 0.f;
    };
    enum BlurIndex : int { BLUR_CHASE = 0, BLUR_BUMPER = 1, BLUR_COUNT = 2 };

    static constexpr const char* kBlurPostProcess = "SpeedRadialBlur";
    static constexpr const char* kBlurMaterial = "Data:/Engine/PostProcess/SpeedRadialBlur.PMA";
    static constexpr const char* kBlurMaskMaterial = "Data:/Engine/PostProcess/SpeedRadialBlurMask.PMA";
    // Right stick and look keys (driving events).
    static constexpr uint32_t kRightStickX = 0x80000029;
    static constexpr uint32_t kRightStickY = 0x8000002a;
    static constexpr uint32_t kLookBackEvent = 106;
    static constexpr uint32_t kLookLeftEvent = 107;
    static constexpr uint32_t kLookRightEvent = 108;
    // Sweep filter: scenery queries skip this group besides the followed car's own.
    static constexpr uint32_t kSweepIgnoredGroupBit = 0x400;

    QorSpringCameraMode(const char* pName, Va2CameraModeMgr* pManager, Va2SpringCamera* pSpringCamera);
    ~QorSpringCameraMode() override;

    // Springs at rest, motion state cleared, callbacks registered, collision sizes from the
    // car's first physics shape, camera distances from the profile.
    void Enter(QMUCamera* pCamera) override;
    // Callbacks removed, shakes cleared.
    void Exit(QMUCamera* pCamera) override;
    // The spring update, then the chase or car-mounted view (countdown to replay, or
    // without a race) and the radial blur.
    void Update(QMUCamera* pCamera, float fSeconds) override;
    // The car view from the physics pose (outside replays) and one spring step; the yaw is
    // measured on the car's side it lies (no wall ray: the chase update sweeps).
    void OnAfterPhysicsStep() override;
    Brenmor::Math::Vector3 GetListenerOffset() const override { return m_listenerOffset; }
    // As the racing mode, with the distance target moved by the player's third-person
    // distance (0.4 m nearer to 0.4 m farther).
    void ResetSprings(bool bKeepState) override;

    // True when the followed car's current view is the cockpit.
    bool IsCockpitView() const;
    // The chase view of the car (height, speed drop, shake, pull, look-around, collision),
    // fDt the frame's game time (s).
    void UpdateRunChaseCam(Va2Vehicle* pVehicle, float fDt);
    // The car-mounted view of the current view entry from the car pose: fDt the physics step
    // (s). Nothing without a current entry.
    void ComputeCarViewMatrix(Va2Vehicle* pVehicle, float fDt, const Brenmor::Math::Matrix34& pose);
    // The car view for this frame: recomputed when the view changed, head look, lenses.
    void UpdateCarView(Va2Vehicle* pVehicle, const QorGameCameraViews::View& entry, float fDt);
    // Turns the driver's head with the right stick or the look keys (cockpit only); fDt the
    // frame's game time.
    void CockpitHeadLook(int iView, Brenmor::Math::Matrix34& matrix, float fDt);
    // Look-around of the chase view on eye E around target T.
    void ChaseLookAround(Va2Vehicle* pVehicle, Brenmor::Math::Vector3& eye, const Brenmor::Math::Vector3& target,
                         float fDt);
    // Keeps the eye out of the scenery: a sphere swept from the target toward the eye.
    void ChaseCollision(Va2Vehicle* pVehicle, Brenmor::Math::Vector3& eye, const Brenmor::Math::Vector3& target,
                        float fDt);
    // Speed radial blur for this frame's view (none when the render loop has no such pass).
    void UpdateRadialBlur(Va2Vehicle* pVehicle);

    // Callbacks: the followed car's hard hits (impact speed, m/s) and the race's end.
    void OnImpact(float fStrength);
    void OnRaceEnd();

    // Smooth value noise in -1..1 of a phase in 1/65536 steps (32-bit wrapping arithmetic).
    static float CameraNoise(int32_t iPhase);
    // a toward b along a cubic ease-out over the duration (time clamped to 0..d).
    static Brenmor::Math::Vector3 EaseOut(const Brenmor::Math::Vector3& from, const Brenmor::Math::Vector3& to,
                                          float fTime, float fDuration);
    static const BlurSettings& GetBlurSettings(int iIndex);

    QorHumanController* GetHumanController() const { return m_pHumanController; }
    // Entering and every update take the followed car's controller; tools and tests may
    // give one before.
    void SetHumanController(QorHumanController* pController) { m_pHumanController = pController; }
    // The followed car's views (through its human controller), null without.
    QorGameCameraViews* GetViews() const;

    // State, open to the tests and the debug display.
    Brenmor::Math::Vector3 m_listenerOffset{0.f, 0.f, 0.f};
    int32_t m_iSlowNoisePhase = 0; // wraps
    int32_t m_iFastNoisePhase = 0; // wraps
    float m_fHeightOffset = 0.f;   // m, smoothed lift of eye and target
    float m_fSpeedDrop = 0.f;      // m, smoothed lowering with speed
    float m_fPullLimit = 1.5f;     // m, acceleration pull amplitude and least eye distance for it
    float m_fPullGainForward = 1.f;
    float m_fPullGainBackward = 1.5f;
    float m_fPull = 0.f;           // m
    float m_fPreviousSpeed = 0.f;  // m/s
    const BlurSettings* m_pActiveBlur = nullptr; // chosen again every frame
    Brenmor::Math::Quaternion m_headLook;
    Brenmor::Math::Quaternion m_headResult;
    bool m_bHeadIdle = true;
    bool m_bHeadReturning = false;
    float m_fHeadPitch = 0.f;      // rad
    float m_fHeadYaw = 0.f;        // rad
    float m_fFirstPersonAdjustment = 0.5f; // 0..1
    float m_fHeadMaxPitch = 15.f;  // deg
    float m_fHeadMaxYaw = 25.f;    // deg
    float m_fHeadReturnRate = 10.f; // 1/s
    float m_fStickDeadZone = 0.01f;
    float m_fThirdPersonAdjustment = 0.5f; // 0..1
    float m_fLookAngle = 0.f;      // rad
    float m_fLookInputAngle = 0.f; // rad
    float m_fLookRate = 5.f;       // 1/s
    Brenmor::Math::Vector3 m_lookOffset{0.f, 0.f, 0.f};
    bool m_bLookReturning = false;
    bool m_bLookReleased = true;
    float m_fLookAngleApplied = 0.f; // rad
    Brenmor::Math::Vector3 m_prevEye{0.f, 0.f, 0.f};    // also the smoothed car-view position
    Brenmor::Math::Vector3 m_prevTarget{0.f, 0.f, 0.f};
    float m_fCollisionRate = 10.f; // 1/s
    float m_fSweepRadius = 0.f;    // m, from Enter
    bool m_bColliding = false;
    float m_fRecoveryTime = 0.f;   // s
    bool m_bRecovering = false;
    float m_fTooCloseDistance = 0.f; // m, from Enter
    int m_iCurrentView = QorGameCameraViewId::Follow; // view of the last car view computed
    Brenmor::Math::Quaternion m_smoothedViewRotation;
    Brenmor::Math::Matrix34 m_carViewMatrix;
    QMUCamera* m_pEngineCamera = nullptr;

private:
    // Collision sizes from the car's first physics shape and the lenses.
    void ComputeCollisionSizes(const Va2Vehicle& vehicle);
    // Takes this mode's callback off the car it was given to, when that car still lives.
    void ForgetImpactCar();
    // The set-up's distance target moved by the third-person distance.
    float AdjustedDistanceTarget() const;
    // The right stick, or the look keys when the stick rests.
    static void ReadLookInput(float fDeadZone, float& fX, float& fY);
    static Brenmor::Graphics::PostProcessManager* PostProcesses();

    QorHumanController* m_pHumanController = nullptr;
    // The car whose impact list holds this mode's callback (the target may change meanwhile).
    QorVehicle* m_pImpactCar = nullptr;
};
