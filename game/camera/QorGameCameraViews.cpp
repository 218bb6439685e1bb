#include "game/camera/QorGameCameraViews.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorGameCameraViews, "QorGameCameraViews", Brenmor::GameServices::Component)

QorGameCameraViews::QorGameCameraViews(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorGameCameraViews::~QorGameCameraViews() = default;

void QorGameCameraViews::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorGameCameraViews> t;
    if (!t.IsNew())
        return;
    t.Field("Cameras File", &QorGameCameraViews::m_sCamerasFile);
}
