#pragma once
// The elements of the four wear-and-tear data files a car names: its mechanical parts with
// their life and the modifiers each drives, the bodywork-to-mechanics pairs, the strength of
// each modifier, and the tyre wear factors by surface. Each is built from one Lua table of
// its file; an element whose table is damaged is refused whole (logged), never half read.
// Format: docs/wear-and-tear.md.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/lua/LuaObject.h"
#include "runtime/factory/QMUFactory.h"

// One mechanical part of the car and how much of its life is used up.
struct MechaPartLife {
    static constexpr int kNoWheel = 4;           // QorTyrePosition "The end": the whole car
    static constexpr int kNoRepairType = 8;      // QorRepairType past Bodywork
    static constexpr int kMaxModifiers = 16;     // entries of "DynaModifier" a part may list

    Brenmor::StringId m_Name;
    float m_fLife = 0.f;                 // damage points of a new part, > 0
    int m_WheelPosition = kNoWheel;      // QorTyrePosition 0..3, or kNoWheel
    int m_RepairType = kNoRepairType;    // QorRepairType 0..7, or kNoRepairType
    std::vector<int> m_DynaModifiers;    // QorDynaWatModifier values the part drives
    std::vector<float> m_Percentages;    // share of each modifier, 0..1 (the file gives percent)
    float m_fUsedLife = 0.f;             // damage points used, 0..m_fLife
    bool m_bBroken = false;              // the whole life is used

    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);

    // m_fUsedLife / m_fLife, at most 1 (inline: the wear manager asks every part each frame).
    float GetLifeRatio() const
    {
        if (!(m_fLife > 0.f))
            return 1.f; // only a part built by hand can lack life: it counts as worn out
        return std::min(m_fUsedLife / m_fLife, 1.f);
    }
    // Used life = ratio x life within 0..life; broken when the whole life is used. Answers
    // whether the part is broken.
    bool SetLifeRatio(float fRatio);
    // Adds |fAmount| damage points when the part is of that repair type (and, for the
    // suspension, of that wheel), unless it is broken already; then it is broken once its
    // used life reaches its life.
    void AddWear(int iRepairType, float fAmount, int iWheel = kNoWheel);
};

// Which mechanical parts a bodywork part shields; kept with the car, read by nothing yet.
struct BodyworkMechaPair {
    static constexpr int kMaxEntries = 32;

    Brenmor::StringId m_Name;
    std::vector<Brenmor::StringId> m_ShieldMech;
    std::vector<Brenmor::StringId> m_LinkedMech;
    std::vector<float> m_StateRatios; // 0..1 each (the file gives percent)

    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};

// The strength of one dynamics modifier.
struct DynaWatModifier {
    static constexpr int kNoType = 12; // QorDynaWatModifier "The end"

    Brenmor::StringId m_Name;
    float m_fValue = 0.f;
    int m_Type = kNoType;

    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};

// The tyre wear factors of one tyre type by surface.
struct EndRaceTyresWear {
    static constexpr int kNoTyreType = 3;   // QorTyreType past TYPE_SNOW
    static constexpr int kSurfaceCount = 10; // QorSurfaceTypes TARMAC..WATER
    static constexpr int kMaxModifiers = 32;

    Brenmor::StringId m_Name;
    int m_TyreType = kNoTyreType;
    float m_fDamagesRatio = 0.f;                   // kept with the element, read by nothing yet
    std::array<bool, kSurfaceCount> m_abHasFactor{}; // the file gives a factor for the surface
    std::array<float, kSurfaceCount> m_afFactors{};

    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};

// The global tables a wear file may read: the enumerations its entries name, and the
// parts file's names for the files after it.
const std::vector<std::string>& QorWearDataReadableGlobals();

// A factory over a wear data file, which users edit: the file runs once, in the Lua sandbox
// (data only, bounded time and memory), seeing data copies of the tables above.
template <class T>
class QorWearDataFactory : public QMUFactory<T> {
public:
    QorWearDataFactory() { this->SetReadableGlobals(QorWearDataReadableGlobals()); }
};
