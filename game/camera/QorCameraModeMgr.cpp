#include "game/camera/QorCameraModeMgr.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorCameraModeMgr, "QorCameraModeMgr", Va2CameraModeMgr)

QorCameraModeMgr::QorCameraModeMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Va2CameraModeMgr(owner, desc)
{
}

QorCameraModeMgr::~QorCameraModeMgr() = default;

void QorCameraModeMgr::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorCameraModeMgr> t; // no rows
}

// (placeholder bodies, replaced by the camera work in progress)
int QorCameraModeMgr::Start(Brenmor::Game::GameContext& context) { return Va2CameraModeMgr::Start(context); }
void QorCameraModeMgr::AddChaseMode(const char* pName, Va2SpringCamera* pSpringCamera) {}
