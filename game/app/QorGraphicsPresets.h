#pragma once
// The quality presets of the graphics menus, as "COMMON:/Tuning/GraphicPresets.cfg"
// declares them: four Lua arrays of tables ("GraphicsPresetShadow",
// "GraphicsPresetFiltering", "GraphicsPresetScene", "GraphicsPreset"), each read from
// index 1 until an index is missing. A missing key keeps the default below.
#include <vector>

namespace Brenmor::Core {
class LuaObject;
}

struct QorShadowPreset {
    bool bEnableShadow = true;
    int iCascadeCount = 4;            // sun shadow cascades, 0 disables them
    int iCascadeShadowMapSize = 1024; // texels per side of a cascade map
    int iSpotShadowNumber = 4;        // spot lights casting shadows at once
    int iSpotShadowMapSize = 512;     // texels per side of a spot shadow map
    int iShadowQuality = 4;           // filtering taps level, 0..9

    bool operator==(const QorShadowPreset&) const = default;
};

struct QorFilteringPreset {
    int iFilterHigh = 3;     // sampler filter of high-quality textures (3 anisotropic, 2 linear)
    int iFilterMedium = 2;   // sampler filter of medium-quality textures
    int iMaxAnisoHigh = 2;   // 1..16
    int iMaxAnisoMedium = 2; // 1..16

    bool operator==(const QorFilteringPreset&) const = default;
};

// One level of scene density: used for vegetation, terrain and crowd alike.
struct QorScenePreset {
    int iCrowdMaxActors = 30;             // spectators shown at once
    int iDensity = 0;                     // vegetation density level
    float fGlobalDensity = 1.0f;          // share of the authored global instances, 0..1
    float fLocalDensity = 1.0f;           // share of the authored local instances, 0..1
    int iMaxGlobalInstancesPerChunk = -1; // -1: no limit
    int iMaxLocalInstancesPerChunk = 255;
    float fTerrainLodCoef = 1.0f;         // > 0, terrain level-of-detail distance scale
};

// A whole quality level: its two post-process flags and an index into each list above
// (0-based).
struct QorQualityPreset {
    bool bFXAA = false;
    bool bSSAO = false;
    int iShadowQuality = 0;
    int iFiltering = 0;
    int iVegetationDensity = 0;
    int iTerrainQuality = 0;
    int iCrowdDensity = 0;
};

class QorGraphicsPresets {
public:
    // Presets per list at most; a file with more is cut there.
    static constexpr int kMaxPresetsPerList = 64;

    // Reads the four lists from the entries of those names of a table (what the presets
    // file set, as the Lua sandbox hands it back); a missing one is empty.
    void ReadFromTable(const Brenmor::Core::LuaObject& table);
    void Clear();

    std::vector<QorQualityPreset> quality;
    std::vector<QorShadowPreset> shadow;
    std::vector<QorFilteringPreset> filtering;
    std::vector<QorScenePreset> scene;
};
