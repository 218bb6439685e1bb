#pragma once
// The racing library's race manager with nothing of the game behind it, and a car made of the
// two components a race counts (vehicle and statistics, linked to each other): what the race
// tests of the racing library build their races from.
#include <string>

#include "components/ComponentTestFixture.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

namespace TestSupport {

class BareRaceManager : public Va2RaceManager {
public:
    void SetSelection(int, int, int, int) override {}
    bool GetSelection(int&, int&, int&, int&) override { return true; }
    void ClearRace() override {}
    int GetVehicleCount() override { return m_iNbVehicles; }
    Va2Vehicle* GetVehicleByPlayerIndex(int) override { return nullptr; }
    int OnVehicleReady(Va2Vehicle*, int, const Brenmor::Core::TextureResource*) override { return 0; }
};

struct RaceCar {
    explicit RaceCar(const std::string& sName) : actor(sName.c_str())
    {
        pVehicle = QorTest::AddComponent<Va2Vehicle>(*actor);
        pStats = QorTest::AddComponent<Va2VehicleRaceStats>(*actor);
        pStats->m_pVehicle = pVehicle;
        pVehicle->m_pRaceStats = pStats;
    }
    QorTest::ActorScope actor;
    Va2Vehicle* pVehicle = nullptr;
    Va2VehicleRaceStats* pStats = nullptr;
};

} // namespace TestSupport
