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

// (placeholder bodies, replaced by the camera work in progress)
int Va2CameraModeMgr::PostObjectInit(GameServices::CreationDesc& desc) { return Component::PostObjectInit(desc); }
int Va2CameraModeMgr::Start(Game::GameContext&) { return 0; }
int Va2CameraModeMgr::Stop(Game::GameContext&) { return 0; }
int Va2CameraModeMgr::Manage(Game::GameContext&) { return 0; }
int Va2CameraModeMgr::BeforePhysicsStep(Game::GameContext&) { return 0; }
int Va2CameraModeMgr::AfterPhysicsStep(Game::GameContext&) { return 0; }
void Va2CameraModeMgr::AddChaseMode(const char*, Va2SpringCamera*) {}
Va2CameraMode* Va2CameraModeMgr::CreateViewMode(const char*) { return nullptr; }
Va2CameraMode* Va2CameraModeMgr::CreateScenaricFollowMode(const char*) { return nullptr; }
void Va2CameraModeMgr::AddIntroMode() {}
void Va2CameraModeMgr::AddEndMode() {}
void Va2CameraModeMgr::SetCurrentMode(int) {}
void Va2CameraModeMgr::SetTarget(Va2Vehicle* pVehicle) { m_pTargetVehicle = pVehicle; }
void Va2CameraModeMgr::SetTargetVehicle(Va2Vehicle* pVehicle) { SetTarget(pVehicle); }
void Va2CameraModeMgr::NextViewCamera() {}
void Va2CameraModeMgr::CreateViewModes(GameServices::Actor&) {}
void Va2CameraModeMgr::InstallMode(int, Va2CameraMode*) {}
