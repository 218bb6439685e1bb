#include "runtime/racing/camera/Va2EndCameraMode.h"

Va2EndCameraMode::Va2EndCameraMode(Va2CameraModeMgr* pManager) : Va2CameraMode("End", pManager) {}

Va2EndCameraMode::~Va2EndCameraMode() = default;

void Va2EndCameraMode::Enter(QMUCamera*) {}
void Va2EndCameraMode::Exit(QMUCamera*) {}
void Va2EndCameraMode::Update(QMUCamera*, float) {}

Va2FallCameraMode::Va2FallCameraMode(Va2CameraModeMgr* pManager, bool bFollowTarget)
    : Va2CameraMode("Fall", pManager), m_bFollowTarget(bFollowTarget)
{
}

void Va2FallCameraMode::Update(QMUCamera* pCamera, float fSeconds) { Va2CameraMode::Update(pCamera, fSeconds); }
