/*
 * Holds the level's off-road look and publishes it through one static pointer, set on construction
 * and cleared on destruction. It also maps the off-road surface to a material flag and registers
 * the editable members by name.
 */
#include "game/world/QorSurfaceLevel.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorSurfaceLevel, "QorSurfaceLevel", Brenmor::GameServices::Component)

QorSurfaceLevel* QorSurfaceLevel::s_pInstance = nullptr;

QorSurfaceLevel::QorSurfaceLevel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    s_pInstance = this;
}

// Whichever goes, the level's settings go with it: readers fall back to their defaults.
QorSurfaceLevel::~QorSurfaceLevel()
{
    s_pInstance = nullptr;
}

uint32_t QorSurfaceLevel::SurfaceMaterialFlag(int iSurface)
{
    switch (iSurface) {
    case QorSurfaceTypes::GRAVEL:
        return 0x800000u;
    case QorSurfaceTypes::MUD:
        return 0x80000u;
    case QorSurfaceTypes::DEEPSNOW:
        return 0x2000000u;
    // Zero means no flag, so a mask test against the result fails for these surfaces.
    default:
        return 0;
    }
}

uint32_t QorSurfaceLevel::GetSurfaceMaterialFlag() const
{
    return SurfaceMaterialFlag(m_offRoadSurface.GetIntValue());
}

void QorSurfaceLevel::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorSurfaceLevel> t;
    // The names are added only while the table is new, so a repeated call does not register them
    // twice.
    if (!t.IsNew())
        return;
    // The surface goes through its getter and setter, while the members below are bound directly.
    t.Accessor("OffRoad Surface", &QorSurfaceLevel::GetOffRoadSurface, &QorSurfaceLevel::SetOffRoadSurface);
    t.Field("Grass Color", &QorSurfaceLevel::m_grassColor);
    t.Field("Max Coat Dirt Time", &QorSurfaceLevel::m_fMaxCoatDirtTime);
    t.Field("Smoke FX Color", &QorSurfaceLevel::m_smokeFxColor);
    t.Field("Smoke Density", &QorSurfaceLevel::m_fSmokeDensity);
}
