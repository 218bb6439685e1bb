#include "game/world/QorSurfaceLevel.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorSurfaceLevel, "QorSurfaceLevel", Brenmor::GameServices::Component)

QorSurfaceLevel* QorSurfaceLevel::s_pInstance = nullptr;

QorSurfaceLevel::QorSurfaceLevel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    s_pInstance = this;
}

QorSurfaceLevel::~QorSurfaceLevel()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorSurfaceLevel::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorSurfaceLevel> t;
    if (!t.IsNew())
        return;
    t.Accessor("OffRoad Surface", &QorSurfaceLevel::GetOffRoadSurface, &QorSurfaceLevel::SetOffRoadSurface);
    t.Field("Grass Color", &QorSurfaceLevel::m_grassColor);
    t.Field("Max Coat Dirt Time", &QorSurfaceLevel::m_fMaxCoatDirtTime);
    t.Field("Smoke FX Color", &QorSurfaceLevel::m_smokeFxColor);
    t.Field("Smoke Density", &QorSurfaceLevel::m_fSmokeDensity);
}
