#include "runtime/racing/hud/Va2BaseHUD.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2BaseHUD, "Va2BaseHUD", GameServices::Component)

Va2BaseHUD* Va2BaseHUD::s_pInstance = nullptr;

Va2BaseHUD::Va2BaseHUD(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    m_iOrder = 2; // after the race and the cars, so it draws this frame's state
    s_pInstance = this;
}

Va2BaseHUD::~Va2BaseHUD()
{
    // Only the current HUD clears the pointer (an older HUD destroyed late must not hide
    // the newer one).
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void Va2BaseHUD::RegisterMembers()
{
    Core::MemberTable<Va2BaseHUD> t;
}
