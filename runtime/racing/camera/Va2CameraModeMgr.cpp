#include "runtime/racing/camera/Va2CameraModeMgr.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2CameraModeMgr, "Va2CameraModeMgr", GameServices::Component)

Va2CameraModeMgr* Va2CameraModeMgr::s_pInstance = nullptr;

Va2CameraModeMgr::Va2CameraModeMgr(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    s_pInstance = this;
}

Va2CameraModeMgr::~Va2CameraModeMgr()
{
    // Only the current manager clears the pointer (an older one destroyed late must not
    // hide the newer one).
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void Va2CameraModeMgr::RegisterMembers()
{
    Core::MemberTable<Va2CameraModeMgr> t;
    if (!t.IsNew())
        return;
    t.Field("Target", &Va2CameraModeMgr::m_target);
}
