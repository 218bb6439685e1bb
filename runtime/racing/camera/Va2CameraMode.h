#pragma once
// Racing camera modes over the engine's camera mode: a look-at camera with physics-step
// hooks and a listener offset. Va2ViewCameraMode places the camera on a sphere around the
// followed car (the view cameras "Rear", "Left", "Right", "Front", "Up").
#include "platform/camera/CameraComponents.h"
#include "platform/camera/QMUCameraMode.h"
#include "platform/math/Vector.h"

class Va2CameraModeMgr;

// Camera to world matrix at eye P looking at T with up U (the camera looks along -Z). One
// formula for every racing camera and the showroom.
inline Brenmor::Math::Matrix34 MakeLookAtMatrix(const Brenmor::Math::Vector3& eye, const Brenmor::Math::Vector3& target,
                                                const Brenmor::Math::Vector3& up)
{
    return MakeCameraLookAt(eye, target, up);
}

class Va2CameraMode : public QMUCameraMode {
public:
    Va2CameraMode(const char* pName, Va2CameraModeMgr* pManager);

    // Takes the engine camera's current picture as the starting matrix, then centres the
    // view when this mode is the active one.
    void Enter(QMUCamera* pCamera) override;
    // Rebuilds the matrix from eye, look-at target and up once the look-at is valid.
    void Update(QMUCamera* pCamera, float fSeconds) override;

    // Racing additions after the engine mode's operations.
    virtual void OnBeforePhysicsStep() {}
    // The first step after entering makes the look-at usable.
    virtual void OnAfterPhysicsStep() { m_bLookAtValid = true; }
    virtual Brenmor::Math::Vector3 GetListenerOffset() const { return {0.f, 0.f, 0.f}; }

    Va2CameraModeMgr* GetManager() const { return m_pManager; }

    Brenmor::Math::Vector3 m_up{0.f, 0.f, 1.f};
    Brenmor::Math::Vector3 m_eye{0.f, 0.f, 0.f};     // m, world
    Brenmor::Math::Vector3 m_lookAt{1.f, 0.f, 0.f};  // m, world
    float m_fFovDegrees = 90.f;                      // copied into the engine field of view
    float m_fSecondFovDegrees = 90.f;                // front render pass
    bool m_bLookAtValid = false;

protected:
    Va2CameraModeMgr* m_pManager;
};

class Va2ViewCameraMode : public Va2CameraMode {
public:
    // Spherical position: radius (m), azimuth and polar angle from the car's up axis (rad).
    struct Polar {
        float fRadius = 0.f;
        float fAzimuth = 0.f;
        float fPolar = 0.f;
    };

    Va2ViewCameraMode(const char* pName, Va2CameraModeMgr* pManager);

    // The set-up of a view camera: the eye on the sphere (distance, yaw, pitch) around the
    // offset point of the car.
    void SetView(const Brenmor::Math::Vector3& offset, float fDistance, float fYaw, float fPitch);
    // Places eye and target on their spheres around the followed car, then the look-at.
    void Update(QMUCamera* pCamera, float fSeconds) override;
    // r x (sin a sin b, -cos a sin b, cos b).
    static Brenmor::Math::Vector3 Spherical(const Polar& polar);

    Polar m_targetPolar{8.f, 0.f, 0.7853982f};
    Polar m_eyePolar{2.f, 3.1415927f, 0.7853982f};
    Brenmor::Math::Vector3 m_offset{0.f, 0.f, 0.f}; // m, in the car's frame
    Brenmor::Math::Vector3 m_targetPoint{0.f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_eyePoint{0.f, 0.f, 0.f};
};
