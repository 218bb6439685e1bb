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

// (placeholder bodies, replaced by the camera work in progress)
int QorGameCameraViews::PostObjectInit(Brenmor::GameServices::CreationDesc& desc) { return Component::PostObjectInit(desc); }
int QorGameCameraViews::Start(Brenmor::Game::GameContext&) { return 0; }
int QorGameCameraViews::SelectNextView() { return QorGameCameraViewId::eGameCameraUndef; }
int QorGameCameraViews::SelectViewById(int) { return static_cast<int>(m_views.size()); }
int QorGameCameraViews::GetCurrentViewId() const { return QorGameCameraViewId::eGameCameraUndef; }
const QorGameCameraViews::View* QorGameCameraViews::GetCurrentEntry() const { return nullptr; }
