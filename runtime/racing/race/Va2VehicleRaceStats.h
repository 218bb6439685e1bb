#pragma once
// Per-car race statistics, on every race car's actor beside its Va2Vehicle: laps and
// validated checkpoints, running, lap and checkpoint times, finish and penalty, rank and
// neighbours, distance left on the racing line and the wrong-way flag. Times are int
// milliseconds of race time, distances float metres. No reflected properties.
#include <vector>

#include "platform/object/Component.h"
#include "runtime/racing/paths/Va2MultiPathProjection.h"

class Va2Vehicle;

class Va2VehicleRaceStats : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2VehicleRaceStats, Brenmor::GameServices::Component)

public:
    static constexpr int kMaxLaps = 25;
    static constexpr int kMaxCheckPoints = 16;

    // One lap's record: the lap time, then the absolute time of each checkpoint.
    struct LapRecord {
        int m_iLapTime = 0;
        int m_aiCheckPointTimes[kMaxCheckPoints] = {};
    };

    Va2VehicleRaceStats(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2VehicleRaceStats() override;

    // Own operations, in this order; the game's statistics override them.
    virtual void Reset() {}
    virtual void CrossEndLine(int iPortalId, int iRaceTime) {}
    virtual void CrossCheckPoint(int iPortalId, int iRaceTime) {}
    virtual void UpdateWrongWay() {}

    bool IsFinished() const { return m_bFinished; }
    bool IsWrongWay() const { return m_bWrongWay; }
    int GetRank() const { return m_iRank; }
    Va2Vehicle* GetVehicle() const { return m_pVehicle; }

    std::vector<int> m_viLapTimes;                     // every completed lap time, in order
    int m_iRank = 0;                                   // 0 = first
    bool m_bWrongWay = false;
    float m_fReverseAngle = 1.5707964f;                // rad, wrong-way threshold (the game uses 3/4 pi)
    int m_iCurrentLap = 0;
    int m_iLapsCounted = 0;
    int m_iRunningTime = -1;                           // -1 before the race, finish time once finished
    int m_iLapStart = 0;
    int m_iElapsed = 0;
    int m_aiLapTimes[kMaxLaps] = {};
    int m_iLastLapIndex = -1;
    int m_aiCheckPointSplits[kMaxCheckPoints] = {};    // since the lap start
    LapRecord m_aLapRecords[kMaxLaps];
    float m_fDistanceLeftInLap = 0.f;                  // m
    int m_iLapCount = 0;                               // the race's "NbLaps"
    int m_iCheckPointCount = 0;                        // the race's "NbCheckPoints"
    int m_iNbCheckPointValidated = 0;                  // in order, current lap
    bool m_bFinished = false;
    bool m_bAbandoned = false;                         // finished without a valid result
    Va2MultiPathProjection m_projection;
    Va2Vehicle* m_pVehicle = nullptr;                  // on the same actor
    Va2Vehicle* m_pCarAhead = nullptr;
    Va2Vehicle* m_pCarBehind = nullptr;
    float m_fSpeed = 0.f;                              // m/s
    float m_fTopSpeed = 0.f;                           // m/s
    int m_iPenalty = 0;                                // ms added to the finish time
};
