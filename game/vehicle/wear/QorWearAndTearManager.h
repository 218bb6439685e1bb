#pragma once
// Wear and tear of the car: its mechanical parts lose life from driving and damage, as the
// four data files named in the properties say.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class VA2VehicleSDK;
class Va2VehicleBreakables;
class QorWearAndTearMonitor;

class QorWearAndTearManager : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(QorWearAndTearManager, Brenmor::GameServices::Component)

public:
    // Publishes QorDynaWatModifier and QorTyrePosition to Lua for the data files.
    QorWearAndTearManager(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // No live settings until the wear rules declare them.
    void UpdateSettingValue(uint32_t uSettingId) override {}
    // Asks for the per-frame call.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // A car starts with working electronics: the co-driver's radio is mended (not while editing).
    int Start(Brenmor::Game::GameContext& context) override;
    // While racing (or without a race), every part's wear feeds the car modifiers it drives,
    // which change the car in the frames where their sums changed. Nothing while editing or
    // switched off.
    int Manage(Brenmor::Game::GameContext& context) override;

    // One mechanical part as the wear rules track it.
    struct WearPart {
        std::string sName;     // the part's name in the data files ("Engine", "Gearbox", "Brake"...)
        int iPosition = -1;    // QorTyrePosition 0..3 for a part on each corner, -1 for a single part
        float fWorn = 0.f;     // life used by driving, >= 0
        float fExtra = 0.f;    // life lost to damage, >= 0
        float fMaximum = 1.f;  // life of a new part, > 0
        std::vector<int> dynaModifiers; // QorDynaWatModifier types the part drives
        std::vector<float> percentages; // share of the part's wear ratio each type takes, one per type
    };
    // The parts whose wear is tracked, in the data files' order; empty until the wear rules
    // read their files.
    const std::vector<WearPart>& GetParts() const { return m_parts; }
    // (worn + extra) / maximum, capped at 1 (a part without life counts as worn out).
    static float GetWearRatio(const WearPart& part)
    {
        if (!(part.fMaximum > 0.f))
            return 1.f;
        return std::min((part.fWorn + part.fExtra) / part.fMaximum, 1.f);
    }
    // The wear ratio of the first part of that name; 0 when there is none.
    float GetPartWearRatio(const std::string& sName) const
    {
        for (const WearPart& part : m_parts)
            if (part.sName == sName)
                return GetWearRatio(part);
        return 0.f;
    }

    bool m_bActivate = true;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    Va2VehicleBreakables* m_pBreakables = nullptr;
    QorWearAndTearMonitor* m_pMonitor = nullptr;
    bool m_bDisplayLife = false;
    bool m_bApplyDamages = true;  // collisions damage the parts
    bool m_bApplyWat = true;
    std::string m_strMechaPartsLifeFile;     // virtual paths of the four data files
    std::string m_strBodyworkMechaPairFile;
    std::string m_strDynaWatModifierFile;
    std::string m_strEndRaceTyresWearsFile;
    bool m_bSettingsDeclared = false;
    std::vector<WearPart> m_parts;
    QorWatCarModifiers m_CarModifiers; // what the worn parts change on the car
};
