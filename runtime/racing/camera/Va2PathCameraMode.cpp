#include "runtime/racing/camera/Va2PathCameraMode.h"

Va2PathCameraMode::Va2PathCameraMode(const char* pName, Va2CameraModeMgr* pManager) : Va2CameraMode(pName, pManager) {}

Va2PathCameraMode::~Va2PathCameraMode() = default;

void Va2PathCameraMode::Enter(QMUCamera* pCamera) { Va2CameraMode::Enter(pCamera); }
void Va2PathCameraMode::Update(QMUCamera*, float) {}
void Va2PathCameraMode::OnBeforePhysicsStep() {}
void Va2PathCameraMode::SetPath(const Brenmor::GameServices::Actor&, float fSpeed) { m_fSpeed = fSpeed; }

Brenmor::Math::Vector3 Va2PathCameraMode::GetForward() const { return {0.f, -1.f, 0.f}; }
