#pragma once
// The records of the service park's repair screen read from "DATA:/TUNING/REPAIRMENU.LUA":
// a list of mesh names (the parts of the repair car a part of the list lights up) and one
// repairable part of the car with its repair times and what the screen shows for it.
#include "game/enums/QorVehicleEnums.h"
#include "platform/core/StringId.h"
#include "platform/gui/HudWidgets.h"
#include "platform/lua/LuaCustomLoader.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// The mesh names in the key "Meshes" of the table it is given, one per array element.
class GarageMeshList : public Brenmor::Core::LuaCustomLoader {
public:
    size_t SizeOf() const override { return sizeof(GarageMeshList); }
    // False when "Meshes" is missing or not a table (the list is then empty).
    bool Build(lua_State* L) override;
    // Not supported: logged, false.
    bool SetScriptLua() override;
    bool Contains(Brenmor::StringId sMesh) const;

    std::vector<Brenmor::StringId> m_aMeshes;
};

// One repairable part of the car.
class RepairData : public Brenmor::Core::LuaCustomLoader {
public:
    static constexpr int kLevelNone = -1;
    static constexpr int kLevelFull = 2;
    static constexpr int kLevelCount = 3; // fast, medium, full
    static constexpr const char* kWhiteTexture = "DATA:/ENGINE/TEXTURES/WHITE.PTX";
    static constexpr const char* kIconSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/REPARATION_ICONES.PSK";
    static constexpr float kIconSize = 32.f; // HUD units, square

    size_t SizeOf() const override { return sizeof(RepairData); }
    // Reads Name, Desc, RepairType, RepairTimes, SkillRatios, Meshes, Camera, Anim in that
    // order and stops at the first missing or mistyped one (Anim may be missing); times and
    // ratios must be finite and not negative. An entry that got through Camera gets its HUD
    // nodes; true when it did and they were made, otherwise m_sMissingKey names where it
    // stopped.
    bool Build(lua_State* L) override;
    // Not supported: logged, false.
    bool SetScriptLua() override;

    // Damage a level takes away (absolute, not a share of the damage): -1 none, 0 fast 0.3,
    // 1 medium 0.6, 2 full 1.0; 0 for a level outside -1..2.
    static float GetRemovedDamage(int iLevel);
    // What is left of fDamage (0..1) after a repair at iLevel, never below 0.
    static float GetDamageLeft(float fDamage, int iLevel);
    // The colours a damage x (0..1, clamped) is shown in: green for intact through orange at
    // half to dark red for wrecked, and the brighter fall-off colour of the same scale.
    static Brenmor::Math::Color GetDamageColor(float x);
    static Brenmor::Math::Color GetFalloffColor(float x);

    int32_t m_iName = 0; // localisation id of the list row
    int32_t m_iDesc = 0; // localisation id of the description
    QorRepairType m_RepairType;
    Brenmor::Math::Vector3 m_RepairTimes;  // minutes of fast, medium, full before multipliers, >= 0
    Brenmor::Math::Vector3 m_SkillRatios;  // time multipliers for a novice, experienced, expert chief mechanic
    int32_t m_iLevel = kLevelNone;         // chosen level -1..2
    GarageMeshList m_Meshes;
    Brenmor::StringId m_sCamera;
    Brenmor::StringId m_sAnim; // empty: the repair car idles
    bool m_bLoaded = false;    // got through Camera: the entry can be shown
    std::string m_sMissingKey; // the first key that failed, when not loaded

    // What the screen shows of the part; made by Build once the entry got through Camera.
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pSegment;    // its block of the timeline, named after the part, with its icon
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pGaugeStack; // its gauge in its list row
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pStateBar;   // spans 1 - damage
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pRepairBar;  // spans what the chosen repair removes

private:
    bool CreateNodes();
};
