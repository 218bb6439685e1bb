#pragma once
// The game's car components for a test that spawns cars through the race manager: their
// creators registered while the scope lives (only those no other test registered already, and
// only those are taken back), and the description of a car archetype that carries them.
#include <string>
#include <vector>

#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"

namespace TestSupport {

class GameCarCreators {
public:
    GameCarCreators()
    {
        Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
        for (const char* pType : kTypes)
            if (!pFactory->FindCreator(Brenmor::StringId(pType)))
                m_own.push_back(pType);
        for (const std::string& sType : m_own) {
            if (sType == "QorVehicle")
                Brenmor::GameServices::RegisterComponent<QorVehicle>(pFactory);
            else if (sType == "QorWearAndTearManager")
                Brenmor::GameServices::RegisterComponent<QorWearAndTearManager>(pFactory);
            else
                Brenmor::GameServices::RegisterComponent<QorVehicleRaceStats>(pFactory);
        }
    }
    ~GameCarCreators()
    {
        Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
        for (const std::string& sType : m_own)
            pFactory->UnregisterComponent(Brenmor::StringId(sType.c_str()));
    }
    GameCarCreators(const GameCarCreators&) = delete;
    GameCarCreators& operator=(const GameCarCreators&) = delete;

    // A spawnable car ("Car", flags 0x08 | 0x10) with the three components.
    static Brenmor::GameServices::ActorDesc CarArchetype()
    {
        Brenmor::GameServices::ActorDesc car;
        car.name = Brenmor::StringId("Car");
        car.uFlags = 0x08 | 0x10;
        for (const char* pType : kTypes) {
            Brenmor::GameServices::ComponentDesc component;
            component.typeName = Brenmor::StringId(pType);
            car.components.push_back(component);
        }
        return car;
    }

private:
    static constexpr const char* kTypes[] = {"QorVehicle", "QorWearAndTearManager", "QorVehicleRaceStats"};
    std::vector<std::string> m_own;
};

} // namespace TestSupport
