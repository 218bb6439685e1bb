#pragma once
// The level's off-road surface look: the ground of its off-road parts, grass and smoke
// colours, and how fast cars collect dirt. The last one constructed is the level's.
#include <cstdint>

#include "game/enums/QorVehicleEnums.h"
#include "platform/math/Color.h"
#include "platform/render/RenderUtils.h"
#include "platform/object/Component.h"

class QorSurfaceLevel : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorSurfaceLevel, Brenmor::GameServices::Component)

public:
    static QorSurfaceLevel* s_pInstance;

    QorSurfaceLevel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorSurfaceLevel() override;

    QorSurfaceTypes GetOffRoadSurface() const { return m_offRoadSurface; }
    void SetOffRoadSurface(const QorSurfaceTypes& surface) { m_offRoadSurface = surface; }
    // The physical-material bit of the off-road ground for the surfaces that dirty a car
    // (gravel, mud, deep snow); 0 for every other surface.
    uint32_t GetSurfaceMaterialFlag() const;
    // The same for a surface value, so callers can map a value without a level component.
    static uint32_t SurfaceMaterialFlag(int iSurface);

    QorSurfaceTypes m_offRoadSurface;                            // TARMAC until set
    Brenmor::Math::Color m_grassColor = Brenmor::Graphics::O_GREEN;
    float m_fMaxCoatDirtTime = 60.f;                             // s to reach the full dirt coat
    Brenmor::Math::Color m_smokeFxColor{0.8f, 0.5f, 0.3f, 1.f};
    float m_fSmokeDensity = 1.f;
};
