#pragma once
// The spectator's stage map: the rally's map texture cut to the special's tiles, with a
// marker per car and the start and finish markers as icons that follow their actors.
#include "platform/gui/HudWidgets.h"
#include "platform/render/Material.h"

#include <string>
#include <vector>

namespace Brenmor::GameServices {
class Actor;
}

// What the map is built from; the values belong to the engine's map drawing and are passed on
// unchanged.
struct QorMiniMapDesc {
    std::string sName;
    uint8_t uFirstTile = 0; // tile range of the special: 32 n .. 32 n + 31, each kept in a byte
    uint8_t uLastTile = 0;
    Brenmor::StrongPtr<Brenmor::Graphics::Material> pMaterial;
    std::string sDiffuseMap; // the material's texture parameters (virtual paths)
    std::string sTileMask;
    bool bAlphaBlend = false;
    bool bHudCoords = false;
    Brenmor::Graphics::Pivot ePivot = Brenmor::Graphics::PIVOT_CENTER;
    Brenmor::Graphics::HudBlendMode eBlendMode = 0;
    float fWorldWidth = 0.f;  // engine map units
    float fWorldHeight = 0.f;
    float fScale = 0.f;
};

class QorSpectatorMiniMap : public Brenmor::Game::MiniMap {
public:
    struct Icon {
        Brenmor::Graphics::HudNodePtr pNode;
        const Brenmor::GameServices::Actor* pActor = nullptr; // not owned; the level outlives the icons
    };

    QorSpectatorMiniMap() = default;
    ~QorSpectatorMiniMap() override;
    size_t SizeOf() const override { return sizeof(QorSpectatorMiniMap); }

    // Takes the description; 0, or 0x10000 without a material.
    int Build(const QorMiniMapDesc& desc);
    const QorMiniMapDesc& GetDesc() const { return m_desc; }

    // A node drawn on the map where the actor stands.
    void AddIcon(Brenmor::Graphics::HudNode* pNode, const Brenmor::GameServices::Actor* pActor);
    void ClearIcons();
    const std::vector<Icon>& GetIcons() const { return m_icons; }

private:
    QorMiniMapDesc m_desc;
    std::vector<Icon> m_icons;
};
