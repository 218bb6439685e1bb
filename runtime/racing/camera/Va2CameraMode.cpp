#include "runtime/racing/camera/Va2CameraMode.h"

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

// (placeholder bodies, replaced by the camera work in progress)
void Va2CameraMode::Enter(QMUCamera* pCamera) { QMUCameraMode::Enter(pCamera); }
void Va2CameraMode::Update(QMUCamera* pCamera, float fSeconds) {}
void Va2ViewCameraMode::Update(QMUCamera* pCamera, float fSeconds) {}
Brenmor::Math::Vector3 Va2ViewCameraMode::Spherical(const Polar& polar) { return {}; }
