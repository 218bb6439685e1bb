#pragma once
// One race player: who drives, in which car, on which tyres and setup, and the results.
#include <cstdint>
#include <string>

class CarData;

struct QorRacePlayer {
    static constexpr int kCheckpointCount = 16;
    static constexpr uint8_t kTyreNone = 15;

    std::string m_sName;                    // UTF-8
    const CarData* m_pCar = nullptr;
    uint8_t m_uTyreType = kTyreNone;        // QorTyreType index; anything else means none
    uint8_t m_auSetupLevels[15] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}; // 0..8
    uint8_t m_auDrivingAids[9] = {0, 2, 1, 0, 0, 0, 1, 0, 1}; // preset of the third style
    int m_iKey = -1;
    int m_aiCheckpointTimes[kCheckpointCount] = {}; // ms
    int m_iFinalTime = 0;                   // ms, penalties included; 0 for none
    bool m_bHasResult = false;
    int m_iTeamIndex = 0;                   // position in the team factory
    bool m_bRemote = false;
    int m_aiNetworkId[2] = {0, 0};
    int m_iNetworkSlot = -1;                // session slot of a network race's player, -1 otherwise
};
