#pragma once
// A team of the game data (factory "Teams", "TUNING:/FACTORIES/TEAMS.CFG"): a crew, its
// car, its championship and the rallies it drives.
#include <cstdint>
#include <string>

#include "platform/core/StringId.h"

namespace Brenmor::Core {
class LuaObject;
}
class CarData;

class TeamData {
public:
    Brenmor::StringId m_Name;
    int m_eTeamId = 0;                   // QorTeamDriversId value
    int m_iTeamNameId = 0;
    std::u16string m_sDriverLastName, m_sDriverFirstName, m_sDriverFullName;
    int m_eDriverCountry = 0;            // QorNationality value
    std::string m_sDriverSkin, m_sDriverSkinSet;
    std::u16string m_sCopilotLastName, m_sCopilotFirstName, m_sCopilotFullName;
    int m_eCopilotCountry = 0;
    bool m_bCopilotFemale = false;
    int m_eCategory = 3;                 // QorChampionships value
    const CarData* m_pCar = nullptr;
    std::string m_sMotorHome;
    uint32_t m_uRallyMask = 0xFFFFFFFFu; // bit p: takes part in the rally at position p
    int m_iLevel = 0;
    int m_iExperience = 0;
    int m_iStickerNumber = 0;

    const Brenmor::StringId& GetName() const { return m_Name; }
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
    // Whether the team drives the rally at that position in the current game mode.
    static bool TakesPartInRally(int iRallyPosition, const TeamData& team);
};
