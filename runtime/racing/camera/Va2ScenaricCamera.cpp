#include "runtime/racing/camera/Va2ScenaricCamera.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2ScenaricCamera, "Va2ScenaricCamera", GameServices::Component)

Va2ScenaricCamera::Va2ScenaricCamera(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 4;
}

void Va2ScenaricCamera::RegisterMembers()
{
    Core::MemberTable<Va2ScenaricCamera> t;
    if (!t.IsNew())
        return;
    t.Field("IsEnabled", &Va2ScenaricCamera::m_bIsEnabled);
    t.Field("Follow Target", &Va2ScenaricCamera::m_bFollowTarget);
    t.Field("Trigger Range", &Va2ScenaricCamera::m_fTriggerRange);
}

// (placeholder bodies, replaced by the camera work in progress)
int Va2ScenaricCamera::Start(Game::GameContext&) { return 0; }
int Va2ScenaricCamera::DrawGizmo(const GameServices::ViewContext&) { return 0; }
