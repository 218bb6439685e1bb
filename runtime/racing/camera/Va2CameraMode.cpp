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
