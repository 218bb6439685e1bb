#pragma once
// Mechanical parts put straight into a wear manager, for tests that need a worn car without
// its data files.
#include <memory>
#include <vector>

#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"

namespace WearTest {

// Adds a new part (its name not yet used) and answers it.
inline MechaPartLife* AddPart(QorWearAndTearManager& wear, const char* pName, float fLife, int iRepairType,
                              int iWheel = MechaPartLife::kNoWheel, std::vector<int> aiModifiers = {},
                              std::vector<float> afShares = {})
{
    auto pPart = std::make_unique<MechaPartLife>();
    pPart->m_Name = Brenmor::StringId(pName);
    pPart->m_fLife = fLife;
    pPart->m_RepairType = iRepairType;
    pPart->m_WheelPosition = iWheel;
    pPart->m_DynaModifiers = std::move(aiModifiers);
    pPart->m_Percentages = std::move(afShares);
    MechaPartLife* pRaw = pPart.get();
    const Brenmor::StringId name = pPart->m_Name; // read before the part is handed over
    return wear.m_MechaPartLifeFactory.AddElement(name, std::move(pPart)) ? pRaw : nullptr;
}

} // namespace WearTest
