#pragma once
// The game's race statistics of one car: the racing library's statistics with the score
// and the driving accumulators of the weekly challenge. No properties of its own.
#include "runtime/racing/race/Va2VehicleRaceStats.h"

class QorVehicleRaceStats : public Va2VehicleRaceStats {
    QMU_DECLARE_COMPONENT(QorVehicleRaceStats, Va2VehicleRaceStats)

public:
    QorVehicleRaceStats(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleRaceStats() override;

    int32_t m_iRespawnCount = 0; // respawns of the car this race
    int32_t m_iRestartCount = 0; // restarts from a checkpoint this race
    float m_fScore = 0.f;
    float m_fDamageBaseline = 0.f;
    // Accumulators and their idle timers (s): drift, jump, off-road, damage.
    float m_afAccumulators[4] = {};
    float m_afIdleTimers[4] = {};
};
