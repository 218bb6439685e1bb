#pragma once
// Developer tool of car test levels: takes the placed cars out of play and spawns the car
// chosen in "Car Type" as player 0; the choice is also a live setting of the racing tree.
#include <cstdint>

#include "game/enums/QorVehicleEnums.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class QorDebugVehicleLoader : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(QorDebugVehicleLoader, Brenmor::GameServices::Component)

public:
    QorDebugVehicleLoader(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // The race manager's choice of cars (its list of the game data's cars and the entry it
    // designates); the race manager sets it when it has read its car factory. A loader
    // built before that offers an empty list.
    static void SetCarChoice(const Brenmor::Core::DynamicStringEnum& choice);
    static const Brenmor::Core::DynamicStringEnum& GetCarChoice();

    // The car-type setting is declared and followed by the loader's own start-up.
    void UpdateSettingValue(uint32_t uSettingId) override {}

    bool m_bSettingDeclared = false;
    int m_iLastSettingValue = 0;            // car index last taken from the setting
    Brenmor::Core::DynamicStringEnum m_carType;  // "Car Type"
    QorTyreType m_tyreType;                 // "Tyre Type"
};
