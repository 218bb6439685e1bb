/*
 * Rebuilds the look-at from the trackside camera it was given, reading that camera's transform and
 * the followed car's position afresh on each update.
 */
#include "runtime/racing/camera/Va2ScenaricFollowCameraMode.h"

#include "platform/object/Actor.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ScenaricCamera.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

Va2ScenaricFollowCameraMode::Va2ScenaricFollowCameraMode(const char* pName, Va2CameraModeMgr* pManager)
    : Va2CameraMode(pName, pManager)
{
}

void Va2ScenaricFollowCameraMode::Exit(QMUCamera* pCamera)
{
    // the next cut names its camera again: a stale one must not show for a frame
    m_pScenaricCamera = nullptr;
    Va2CameraMode::Exit(pCamera);
}

void Va2ScenaricFollowCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    const Va2Vehicle* pVehicle = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    const GameServices::Actor* pCameraActor = m_pScenaricCamera ? m_pScenaricCamera->GetOwner() : nullptr;
    // The previous view stays when something is missing. A car is required even for a camera that
    // looks along its own axis.
    if (!pCameraActor || !pVehicle || !pVehicle->GetOwner())
        return;
    const Math::Matrix34 place = pCameraActor->GetWorldTransform();
    m_eye = place.translation;
    // Normalising the axis puts the fixed look-at point one unit from the eye, whatever the
    // actor's scale.
    if (m_pScenaricCamera->m_bFollowTarget)
        m_lookAt = pVehicle->GetOwner()->GetPos();
    else
        m_lookAt = m_eye - place.yAxis.Normalized(); // along the camera actor's own -Y
    m_up = Math::Vector3(0.f, 0.f, 1.f);
    m_matrix = MakeLookAtMatrix(m_eye, m_lookAt, m_up);
}
