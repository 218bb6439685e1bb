#include "runtime/racing/camera/Va2IntroCameraMode.h"

#include "runtime/racing/camera/Va2PathCameraMode.h"

Va2IntroCameraMode::Va2IntroCameraMode(Va2CameraModeMgr* pManager) : Va2CameraMode("Intro", pManager)
{
    m_bFlag1 = 1;
}

Va2IntroCameraMode::~Va2IntroCameraMode() { delete m_pPathMode; }

void Va2IntroCameraMode::Enter(QMUCamera* pCamera) { Va2CameraMode::Enter(pCamera); }
void Va2IntroCameraMode::PreExit(QMUCamera*) {}
void Va2IntroCameraMode::Update(QMUCamera*, float) {}
void Va2IntroCameraMode::OnBeforePhysicsStep() {}
