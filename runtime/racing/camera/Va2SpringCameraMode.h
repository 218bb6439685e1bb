#pragma once
// The racing library's chase camera: the springs of one Va2SpringCamera set-up, fed after
// every physics step with where the camera really is relative to the followed car, pull
// the camera toward the set-up's pitch, yaw and distance. The game's chase mode derives
// from it and reuses the spring law and the target and direction operations.
#include "platform/math/Quaternion.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2SpringCamera.h"

class Va2SpringCameraMode : public Va2CameraMode {
public:
    using Spring = Va2SpringCamera::Spring;

    Va2SpringCameraMode(const char* pName, Va2CameraModeMgr* pManager, Va2SpringCamera* pSpringCamera);

    // Base enter, springs copied from the set-up and put at rest, field of view from it.
    void Enter(QMUCamera* pCamera) override;
    // Look-at, up vector eased toward GetUp, lenses into the engine mode.
    void Update(QMUCamera* pCamera, float fSeconds) override;
    // One spring step of pitch, yaw and distance from the measured camera place.
    void OnAfterPhysicsStep() override;

    // Copies the set-up's springs; bKeepState keeps the current velocities and values
    // (a new set-up pulls from where the camera is), otherwise every spring rests on its
    // target. Then places the camera at rest.
    virtual void ResetSprings(bool bKeepState);
    // The followed car's chassis position and orientation ((0,0,0) and identity without).
    virtual Brenmor::Math::Vector3 GetTargetPosition() const;
    virtual Brenmor::Math::Quaternion GetTargetOrientation() const;
    virtual Brenmor::Math::Vector3 GetUp() const { return {0.f, 0.f, 1.f}; }
    // The car's forward axis (-Y) flattened on the plane of GetUp and normalised.
    virtual Brenmor::Math::Vector3 GetHeading() const;

    // The spring law: the spring starts each step from the measured value m and moves by
    // its velocity and acceleration, clamped to target +- max extent (velocity kept).
    static void SpringStep(Spring& spring, float fDt, float fMeasured);

    void SetSpringCamera(Va2SpringCamera* pSpringCamera) { m_pSpringCamera = pSpringCamera; }
    Va2SpringCamera* GetSpringCamera() const { return m_pSpringCamera; }
    const Spring& GetPitchSpring() const { return m_pitch; }
    const Spring& GetYawSpring() const { return m_yaw; }
    const Spring& GetDistanceSpring() const { return m_distance; }

protected:
    // The look-at point: the chase target point turned into the car's frame.
    Brenmor::Math::Vector3 ComputeLookAtTarget() const;
    // Steps 3 to 9 of the spring step (measure, spring, place); bAbsoluteYaw measures the
    // yaw as atan(|s/h|) with the sign of s, as the game's chase camera does.
    void StepSprings(float fDt, bool bAbsoluteYaw);
    // Eye from the springs' pitch, yaw and distance values around the look-at target.
    void PlaceEye();

    Va2SpringCamera* m_pSpringCamera = nullptr;
    Spring m_pitch;
    Spring m_yaw;
    Spring m_distance;
};
