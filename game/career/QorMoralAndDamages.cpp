#include "game/career/QorMoralAndDamages.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/career/QorContractTeam.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/race/data/GameDataReaders.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaObject.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaSandbox.h"

using Brenmor::Core::LuaObject;

namespace {

// The array part of a Lua table as finite floats, in order. False when the value is not a
// table, when the array has a hole before its last key or when an entry is not a finite
// number; the output is then left as it was.
bool ReadFloatList(const LuaObject& value, std::vector<float>& afOut)
{
    if (!value.IsTable())
        return false;
    std::vector<float> afRead;
    const int iCount = value.GetCount();
    for (int i = 1; i <= iCount; ++i) {
        const LuaObject entry = value.GetByIndex(i);
        if (!entry.IsNumber() || !std::isfinite(entry.GetNumber()))
            return false;
        afRead.push_back(entry.GetFloat());
    }
    // keys past the array part (a hole, a named key) would be silently lost: refuse them
    if (value.GetTableCount() != iCount)
        return false;
    afOut = std::move(afRead);
    return true;
}

// A value read from a file a player edits, as an int gain within the morale scale.
int ToGain(float fValue)
{
    const float fLimited = std::clamp(fValue, -static_cast<float>(QorMoralAndDamages::kMaxGain),
                                      static_cast<float>(QorMoralAndDamages::kMaxGain));
    return static_cast<int>(fLimited); // truncated toward zero
}

} // namespace

bool DamageChartItem::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    m_Name = name;
    const LuaObject repairType = table.GetByName("RepairType");
    if (!repairType.IsNil()) {
        int eType = -1;
        if (!QorGameData::ReadInt(table, "RepairType", eType) || eType < QorRepairType::Engine || eType > QorRepairType::Bodywork) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "DamageChartItem::Build",
                       "Damage chart row %s: RepairType is not a repair type 0..7", name.c_str());
            return false;
        }
        m_eRepairType = eType;
    }
    for (const auto& field : {std::make_pair("Damages", &m_afDamages), std::make_pair("States", &m_afStates)}) {
        const LuaObject list = table.GetByName(field.first);
        if (list.IsNil())
            continue;
        if (!ReadFloatList(list, *field.second)) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "DamageChartItem::Build",
                       "Damage chart row %s: %s is not a list of numbers", name.c_str(), field.first);
            return false;
        }
    }
    return true;
}

int QorMoralAndDamages::Load()
{
    QMUFactory<DamageChartItem> chart;
    if (!chart.MorphLoadFromFile(kDamageChartPath, "DamageChart", false) || chart.GetCount() == 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMoralAndDamages::Load", "No damage chart row loaded from %s",
                   kDamageChartPath);
        return kFailure;
    }
    const int iResult = LoadMoraleTuning();
    if (iResult != 0)
        return iResult;
    // both files read: the chart replaces the one held before
    m_DamageChart.Clear();
    for (const auto& entry : chart.GetElements())
        m_DamageChart.AddElement(entry.first, std::make_unique<DamageChartItem>(*entry.second));
    return 0;
}

int QorMoralAndDamages::LoadMoraleTuning()
{
    // run as plain data in the sandbox: the file is a player's to edit, and no temporary
    // global is left behind whatever the file holds
    LuaObject result;
    const int iRun = Brenmor::Core::LuaSandbox::RunFile(Brenmor::Core::VirtualPath(kMoraleTuningPath), result);
    if (iRun != Brenmor::Core::LuaSandbox::kOk) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMoralAndDamages::Load", "%s does not run", kMoraleTuningPath);
        return iRun;
    }
    const LuaObject tuning = result.GetByName("MoralAndDamages");
    const LuaObject moralChart = tuning.IsTable() ? tuning.GetByName("MoralChart") : LuaObject();
    const LuaObject damageIndex = tuning.IsTable() ? tuning.GetByName("DamageIndex") : LuaObject();
    const LuaObject repairRatios = tuning.IsTable() ? tuning.GetByName("MoralRepairRatios") : LuaObject();
    if (!moralChart.IsTable() || !damageIndex.IsTable() || !repairRatios.IsTable()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMoralAndDamages::Load",
                   "%s must define MoralAndDamages with the tables MoralChart, DamageIndex and MoralRepairRatios",
                   kMoraleTuningPath);
        return kFailure;
    }

    std::vector<std::vector<float>> aMoralChart;
    const int iRows = moralChart.GetCount();
    if (moralChart.GetTableCount() != iRows)
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMoralAndDamages::Load",
                   "%s: MoralChart holds entries outside its rows 1..%d; they are ignored", kMoraleTuningPath, iRows);
    for (int i = 1; i <= iRows; ++i) {
        std::vector<float> afRow;
        if (!ReadFloatList(moralChart.GetByIndex(i), afRow) || afRow.empty()) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMoralAndDamages::Load",
                       "%s: MoralChart row %d is not a list of numbers; skipped", kMoraleTuningPath, i);
            continue;
        }
        aMoralChart.push_back(std::move(afRow));
    }
    std::vector<float> afDamageIndex;
    std::vector<float> afRepairRatios;
    if (!ReadFloatList(damageIndex, afDamageIndex)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMoralAndDamages::Load",
                   "%s: DamageIndex is not a list of numbers", kMoraleTuningPath);
        return kFailure;
    }
    if (!ReadFloatList(repairRatios, afRepairRatios) ||
        std::any_of(afRepairRatios.begin(), afRepairRatios.end(), [](float f) { return f <= 0.f; })) {
        // a repair that takes no time, or less than none, is not a ratio
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMoralAndDamages::Load",
                   "%s: MoralRepairRatios is not a list of positive numbers", kMoraleTuningPath);
        return kFailure;
    }
    SetMoraleTuning(std::move(aMoralChart), std::move(afDamageIndex), std::move(afRepairRatios));
    return 0;
}

int QorMoralAndDamages::Unload()
{
    m_DamageChart.Clear();
    m_aMoralChart.clear();
    m_afDamageIndex.clear();
    m_afRepairRatios.clear();
    return 0;
}

void QorMoralAndDamages::SetMoraleTuning(std::vector<std::vector<float>> aMoralChart, std::vector<float> afDamageIndex,
                                         std::vector<float> afRepairRatios)
{
    m_aMoralChart = std::move(aMoralChart);
    m_afDamageIndex = std::move(afDamageIndex);
    m_afRepairRatios = std::move(afRepairRatios);
}

int QorMoralAndDamages::ComputeMoraleGain(int iPlace, const QorCareerCarState& car) const
{
    float fScore = 0.f;
    for (int iPart = QorRepairType::Engine; iPart <= QorRepairType::Bodywork; ++iPart) {
        const size_t uPart = static_cast<size_t>(iPart);
        float fRise = (car.m_afPartDamages[uPart] - car.m_afStartPartDamages[uPart]) * 100.f;
        if (!std::isfinite(fRise))
            fRise = 0.f; // a damaged save: no rise rather than every threshold or none at random
        for (const auto& entry : m_DamageChart.GetElements()) {
            const DamageChartItem& item = *entry.second;
            if (item.m_eRepairType != iPart)
                continue;
            // a rise of exactly a threshold has not passed it
            const size_t uBelow = static_cast<size_t>(
                std::count_if(item.m_afDamages.begin(), item.m_afDamages.end(), [fRise](float f) { return f < fRise; }));
            if (uBelow < item.m_afStates.size())
                fScore += item.m_afStates[uBelow];
        }
    }
    size_t uClass = 0;
    while (uClass < m_afDamageIndex.size() && m_afDamageIndex[uClass] < fScore)
        ++uClass;

    if (m_aMoralChart.empty())
        return 0;
    const size_t uRow = std::min(static_cast<size_t>(std::max(iPlace, 0)), m_aMoralChart.size() - 1);
    const std::vector<float>& afRow = m_aMoralChart[uRow];
    if (afRow.empty())
        return 0;
    return ToGain(afRow[std::min(uClass, afRow.size() - 1)]);
}

int QorMoralAndDamages::GetRetirementGain() const
{
    if (m_aMoralChart.empty() || m_aMoralChart.back().empty())
        return 0;
    return ToGain(m_aMoralChart.back().back());
}

float QorMoralAndDamages::GetRepairRatio(int iMorale) const
{
    const int iCount = static_cast<int>(m_afRepairRatios.size());
    if (iCount == 0)
        return 1.f;
    // spread over the scale: with n ratios, morale m takes ratio n x m / 100 (the top one at 100)
    const int iMoraleInRange = std::clamp(iMorale, 0, 100);
    const int iIndex = std::min(iCount * iMoraleInRange / 100, iCount - 1);
    return m_afRepairRatios[static_cast<size_t>(iIndex)];
}
