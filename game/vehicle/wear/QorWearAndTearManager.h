#pragma once
// Wear and tear of the car: its mechanical parts lose life from driving and damage, as the
// four data files named in the properties say.
#include <cstdint>
#include <string>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class VA2VehicleSDK;
class Va2VehicleBreakables;
class QorWearAndTearMonitor;

class QorWearAndTearManager : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(QorWearAndTearManager, Brenmor::GameServices::Component)

public:
    // Publishes QorDynaWatModifier and QorTyrePosition to Lua for the data files.
    QorWearAndTearManager(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // No live settings until the wear rules declare them.
    void UpdateSettingValue(uint32_t uSettingId) override {}

    bool m_bActivate = true;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    Va2VehicleBreakables* m_pBreakables = nullptr;
    QorWearAndTearMonitor* m_pMonitor = nullptr;
    bool m_bDisplayLife = false;
    bool m_bApplyDamages = true;  // collisions damage the parts
    bool m_bApplyWat = true;
    std::string m_strMechaPartsLifeFile;     // virtual paths of the four data files
    std::string m_strBodyworkMechaPairFile;
    std::string m_strDynaWatModifierFile;
    std::string m_strEndRaceTyresWearsFile;
    bool m_bSettingsDeclared = false;
};
