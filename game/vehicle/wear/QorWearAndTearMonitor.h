#pragma once
// Driving wear monitor: gathers driving statistics per wheel and per car and turns them
// into driving wear by the rules file named in its property.
#include <cstdint>
#include <string>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class QorVehicle;
class VA2VehicleSDK;

class QorWearAndTearMonitor : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(QorWearAndTearMonitor, Brenmor::GameServices::Component)

public:
    // Publishes QorDrivingWATContext to Lua for the rules file.
    QorWearAndTearMonitor(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // No live settings until the monitor declares them.
    void UpdateSettingValue(uint32_t uSettingId) override {}

    bool m_bResetData = false;
    bool m_bSettingsDeclared = false;
    QorVehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    bool m_abWheelDisplay[4] = {}; // debug text per wheel: FL, FR, RL, RR
    bool m_bCarDisplay = false;
    float m_fRedRpmThreshold = 5000.f; // rpm
    std::string m_strDrivingWATFile;   // virtual path of the rules file
};
