#include "game/camera/QorScenaricCameraMgr.h"

#include "platform/object/MemberMap.h"
#include "platform/object/ValueTypes.h"

QMU_IMPLEMENT_TYPE(QorScenaricCameraMgr, "QorScenaricCameraMgr", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(QorCameraTargetOffsetTool, "QorCameraTargetOffsetTool", Brenmor::GameServices::Component)

QorScenaricCameraMgr* QorScenaricCameraMgr::s_pSingletonInstance = nullptr;

QorScenaricCameraMgr::QorScenaricCameraMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    using V = QorGameCameraViewId;
    m_choiceViews = {{1, V::Bumper}, {2, V::Bonnet}, {3, V::Cockpit}, {4, V::Follow}, {5, V::Follow}};
    m_tvViews = {{0, V::EquipName},    {1, V::FrontRightTire}, {2, V::ReverseBumperLeft},
                 {3, V::GoProCockpit2}, {4, V::ReverseBumper},  {5, V::LeftWindow},
                 {6, V::Helicopter},    {7, V::ReverseBonnet},  {8, V::Top}};
    s_pSingletonInstance = this;
}

QorScenaricCameraMgr::~QorScenaricCameraMgr()
{
    if (s_pSingletonInstance == this)
        s_pSingletonInstance = nullptr;
}

void QorScenaricCameraMgr::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorScenaricCameraMgr> t;
    if (!t.IsNew())
        return;
    t.Field("MinTimeRandom", &QorScenaricCameraMgr::MinTimeRandom);
    t.Field("MaxTimeRandom", &QorScenaricCameraMgr::MaxTimeRandom);
}

QorCameraTargetOffsetTool::QorCameraTargetOffsetTool(Brenmor::GameServices::Actor& owner,
                                                     Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorCameraTargetOffsetTool::~QorCameraTargetOffsetTool() = default;

void QorCameraTargetOffsetTool::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorCameraTargetOffsetTool> t;
    if (!t.IsNew())
        return;
    t.Field("PositionOffset", &QorCameraTargetOffsetTool::m_positionOffset);
    t.Field("TargetOffset", &QorCameraTargetOffsetTool::m_targetOffset);
    t.Field("Vehicle", &QorCameraTargetOffsetTool::m_vehicle);
}

// (placeholder bodies, replaced by the camera work in progress)
int QorScenaricCameraMgr::PostObjectInit(Brenmor::GameServices::CreationDesc& desc) { return Component::PostObjectInit(desc); }
int QorScenaricCameraMgr::Start(Brenmor::Game::GameContext&) { return 0; }
int QorScenaricCameraMgr::Manage(Brenmor::Game::GameContext&) { return 0; }
int QorScenaricCameraMgr::Stop(Brenmor::Game::GameContext&) { return 0; }
void QorScenaricCameraMgr::SetActive(bool b) { m_bActive = b; }
void QorScenaricCameraMgr::CycleCamera() {}
int QorCameraTargetOffsetTool::PostObjectInit(Brenmor::GameServices::CreationDesc& desc) { return Component::PostObjectInit(desc); }
int QorCameraTargetOffsetTool::Manage(Brenmor::Game::GameContext&) { return 0; }
