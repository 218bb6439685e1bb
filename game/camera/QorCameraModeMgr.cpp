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
