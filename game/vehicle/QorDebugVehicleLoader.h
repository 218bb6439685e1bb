#pragma once
// Developer tool of car test levels: takes the placed cars out of play and spawns the car
// chosen in "Car Type" as player 0; the choice is also a live setting of the racing tree.
#include <cstdint>
#include <functional>
#include <string>

#include "game/enums/QorVehicleEnums.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class CarData;
class QorVehicle;

class QorDebugVehicleLoader : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(QorDebugVehicleLoader, Brenmor::GameServices::Component)

public:
    static constexpr const char* kSettingPath = "QorDebugVehicleLoader.CarType";
    static constexpr const char* kLevelWord = "TESTCAR";      // in the level's file name, any case
    static constexpr const char* kDriverName = "TestCarDriver";
    // Actor flags of a car taken out of play: its components stay idle and it is hidden.
    static constexpr uint32_t kOutOfPlayFlags = 0x10 | 0x08;

    // Spawns a player's car: (player index, car, driver name, tyre type) -> the car component,
    // null when it failed. The race manager installs it; without one no car can be spawned.
    using PlayerSpawner = std::function<QorVehicle*(int, const CarData*, const char*, QorTyreType)>;
    static void SetPlayerSpawner(PlayerSpawner spawner);

    QorDebugVehicleLoader(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorDebugVehicleLoader() override;

    // The race manager's choice of cars (its list of the game data's cars and the entry it
    // designates); the race manager sets it when it has read its car factory. A loader
    // built before that offers an empty list.
    static void SetCarChoice(const Brenmor::Core::DynamicStringEnum& choice);
    static const Brenmor::Core::DynamicStringEnum& GetCarChoice();

    // Declares the car-type setting once; in a "TESTCAR" level takes the placed cars out of
    // play and spawns the chosen car. 0x10000 outside such a level or when the spawn fails.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // The level's cars built after the loader (a level builds and post-initialises one
    // top-level actor after the other) are taken out of play here, once every actor exists.
    int Start(Brenmor::Game::GameContext& context) override;
    // Prints the car to load on screen.
    int Manage(Brenmor::Game::GameContext& context) override;
    // Stops listening to the setting tree.
    int Stop(Brenmor::Game::GameContext& context) override;

    // A new car in the setting: kept as "Car Type" and the level restarted to load it.
    void UpdateSettingValue(uint32_t uSettingId) override;

    // Whether the level file of the path qualifies: its name (not its folders) holds
    // "TESTCAR" in any case.
    static bool IsTestCarLevel(const std::string& sLevelPath);

    bool m_bSettingDeclared = false;
    int m_iLastSettingValue = 0;            // car index last taken from the setting
    Brenmor::Core::DynamicStringEnum m_carType;  // "Car Type"
    QorTyreType m_tyreType;                 // "Tyre Type"

private:
    bool IsIdle() const; // tool load, or an actor taken out of play
    bool m_bListening = false;
};
