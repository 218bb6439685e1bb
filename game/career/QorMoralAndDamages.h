#pragma once
// The team's morale after a career special and the repair speed that morale buys, from two
// tuning files a player can edit:
//   "DATA:/TUNING/FACTORIES/DAMAGECHART.CFG" damage points per part by how much it was hurt;
//   "DATA:/TUNING/MORALANDDAMAGES.CFG"       morale gains by place and damage class, and
//                                             the repair-time ratios by morale.
// Owned by the career manager, loaded in its Create.
#include <vector>

#include "platform/core/StringId.h"
#include "runtime/factory/QMUFactory.h"

struct QorCareerCarState;

namespace Brenmor::Core {
class LuaObject;
}

// One row of the damage chart: the damage points a part earns by the rise of its damage
// during a special. Several rows may describe one part; all of them count.
struct DamageChartItem {
    Brenmor::StringId m_Name;
    int m_eRepairType = 0;         // QorRepairType value 0..7
    std::vector<float> m_afDamages; // thresholds on the rise, percent, ascending
    std::vector<float> m_afStates;  // damage points: [j] when j thresholds lie below the rise

    // RepairType an integer repair type; Damages and States lists of finite numbers (a hole
    // or anything else fails the row, which the factory logs and skips).
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};

class QorMoralAndDamages {
public:
    static constexpr const char* kDamageChartPath = "DATA:/TUNING/FACTORIES/DAMAGECHART.CFG";
    static constexpr const char* kMoraleTuningPath = "DATA:/TUNING/MORALANDDAMAGES.CFG";
    static constexpr int kFailure = 0x10000;
    static constexpr int kMaxGain = 100; // a gain past the whole morale scale means nothing more

    // Both files; 0, or kFailure (logged) when the chart builds no row or the tuning does
    // not run or lacks one of its three tables; then the tuning held before stays.
    int Load();
    // Empties the chart and the three lists; 0.
    int Unload();

    // The morale gain of a finish at the 0-based place, by the rise of each part's damage
    // since the start of the special (the car state's two damage arrays, 0..1). 0 without
    // a chart row for the place.
    int ComputeMoraleGain(int iPlace, const QorCareerCarState& car) const;
    // The last gain of the last row: what a retirement costs (0 without one).
    int GetRetirementGain() const;
    // The repair-time ratio of a morale 0..100, the ratios spread evenly over the scale
    // (with four: 0-24, 25-49, 50-74, 75-100); 1 without ratios.
    float GetRepairRatio(int iMorale) const;

    // What was loaded, for the tests and the debug views.
    const QMUFactory<DamageChartItem>& GetDamageChart() const { return m_DamageChart; }
    const std::vector<std::vector<float>>& GetMoralChart() const { return m_aMoralChart; }
    const std::vector<float>& GetDamageIndex() const { return m_afDamageIndex; }
    const std::vector<float>& GetRepairRatios() const { return m_afRepairRatios; }

    // The tuning's lists given directly (tests, tools); entries are used as given.
    void SetMoraleTuning(std::vector<std::vector<float>> aMoralChart, std::vector<float> afDamageIndex,
                         std::vector<float> afRepairRatios);

private:
    int LoadMoraleTuning();

    QMUFactory<DamageChartItem> m_DamageChart;
    std::vector<std::vector<float>> m_aMoralChart; // row p: place p (the last row past them), by damage class
    std::vector<float> m_afDamageIndex;            // damage-score thresholds of the classes, ascending
    std::vector<float> m_afRepairRatios;           // repair-time ratios, lowest morale first
};
