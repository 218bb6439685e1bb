/*
 * Builds the camera matrix from an eye point, a look-at point and an up axis. The view mode works
 * these three out from the target car's frame and two spherical positions, then calls the base
 * Update, which makes the matrix, so they must be set before that call.
 */
#include "runtime/racing/camera/Va2CameraMode.h"

#include <cmath>

#include "platform/camera/QMUCamera.h"
#include "platform/object/Actor.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

Va2CameraMode::Va2CameraMode(const char* pName, Va2CameraModeMgr* pManager) : QMUCameraMode(pName), m_pManager(pManager)
{
    m_matrix = Brenmor::Math::Matrix34::Identity();
    m_bFlag0 = 0;
    m_bFlag1 = 0;
}

Va2ViewCameraMode::Va2ViewCameraMode(const char* pName, Va2CameraModeMgr* pManager) : Va2CameraMode(pName, pManager) {}

void Va2ViewCameraMode::SetView(const Brenmor::Math::Vector3& offset, float fDistance, float fYaw, float fPitch)
{
    m_eyePolar = {fDistance, fYaw, fPitch};
    m_offset = offset;
}

void Va2CameraMode::Enter(QMUCamera* pCamera)
{
    // Start from what the camera shows now, so the first frame does not jump.
    if (pCamera)
        m_matrix = pCamera->GetGfxMatrix();
    QMUCameraMode::Enter(pCamera);
    if (pCamera && pCamera->GetActiveMode() == this)
        CenterView();
}

void Va2CameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    // Otherwise the matrix keeps its last value, such as the one Enter took from the camera.
    if (m_bLookAtValid)
        m_matrix = MakeLookAtMatrix(m_eye, m_lookAt, m_up);
}

// The polar angle is measured from +Z, and azimuth 0 points along -Y. Radius 5, azimuth 0 and a
// polar angle of 90 degrees give (0, -5, 0); a polar angle of 0 gives (0, 0, 5).
Brenmor::Math::Vector3 Va2ViewCameraMode::Spherical(const Polar& polar)
{
    const float fSinPolar = std::sin(polar.fPolar);
    return Brenmor::Math::Vector3(std::sin(polar.fAzimuth) * fSinPolar, -std::cos(polar.fAzimuth) * fSinPolar,
                                  std::cos(polar.fPolar)) *
           polar.fRadius;
}

void Va2ViewCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    const Va2Vehicle* pVehicle = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    if (pVehicle && pVehicle->GetOwner()) {
        // The car's frame moved to its offset point: the spheres turn with the car.
        Brenmor::Math::Matrix34 frame = pVehicle->GetOwner()->GetWorldTransform();
        frame.translation = frame.translation + frame.Rotate(m_offset);
        m_targetPoint = frame.TransformPoint(Spherical(m_targetPolar));
        m_eyePoint = frame.TransformPoint(Spherical(m_eyePolar));
        m_eye = m_eyePoint;
        m_lookAt = m_targetPoint;
        m_up = frame.zAxis;
    }
    // Runs without a target car too: the eye, look-at point and up axis then stay as last set.
    Va2CameraMode::Update(pCamera, fSeconds);
}
