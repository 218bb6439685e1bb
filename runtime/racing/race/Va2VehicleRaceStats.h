#pragma once
// Per-car race statistics, on every race car's actor beside its Va2Vehicle: laps and
// validated checkpoints, running, lap and checkpoint times, finish and penalty, rank and
// neighbours, distance left on the racing line and the wrong-way flag. Times are int
// milliseconds of race time, distances float metres. No reflected properties.
#include <vector>

#include "platform/object/Component.h"
#include "runtime/racing/paths/Va2MultiPathProjection.h"

class Va2Vehicle;
class Va2MultiPath;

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

    static constexpr int kStatusFailed = 0x10000;

    // Data of a validated checkpoint (listener event 7).
    struct CheckPointEvent {
        Va2Vehicle* pVehicle = nullptr;
        int iCheckPoint = 0;
        int iSplitTime = 0; // ms since the lap start
    };

    Va2VehicleRaceStats(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2VehicleRaceStats() override;

    // Links the Va2Vehicle of the same actor; 0x10000 (logged) without one.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Resets the statistics unless the level is being edited.
    int Start(Brenmor::Game::GameContext& context) override;
    // Distance left in the lap, wrong-way flag, speed and top speed; nothing while edited.
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override { return 0; }

    // Own operations, in this order; the game's statistics override them.
    // Back to the unfinished state with every count, time and distance cleared.
    virtual void Reset();
    // A finish line: counts the last lap and finishes the car; a car that skipped a
    // checkpoint finishes abandoned.
    virtual void CrossEndLine(int iPortalId, int iRaceTime);
    // Validates the checkpoint when it is the next one in order; otherwise logs and ignores it.
    virtual void CrossCheckPoint(int iPortalId, int iRaceTime);
    // Wrong way when the car points away from the racing line by more than the reverse angle.
    virtual void UpdateWrongWay();

    // A start line crossed (bReverse: against the course). A forward crossing after every
    // checkpoint of the lap counts a lap; on a circuit the crossing past the last lap finishes.
    void CrossStartLine(bool bReverse, int iRaceTime);
    // Tells the network (for a car driven here, when bSend) and the listeners that the car finished.
    void NotifyFinished(bool bSend);
    // Replaces the penalty (ms); ignored once the car finished.
    void SetPenaltyTime(int iPenalty, bool bSend);
    // Running time plus penalty (ms); 0 while the running time is not positive.
    int GetTotalTime() const;
    // Metres left to the end of the race along the racing line: the laps not yet counted
    // plus what is left of the current one.
    float GetRemainingDistance() const;
    // The racing line of the current race, null outside races or without one.
    static Va2MultiPath* FindRaceMultiPath();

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

protected:
    // Sends a listener event of the kind with the vehicle (or the given data).
    void Notify(int iKind, void* pData = nullptr);
    void AppendLapTime(int iLapTime);
    // Network messages go only for a car in an active session.
    static bool IsNetworkGameActive();
};
