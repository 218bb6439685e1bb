#pragma once
// A rally of the game data (factory "Rallies", "TUNING:/FACTORIES/RALLIES.CFG"): one
// country with its special stages, their running order over three days, its level and
// its leaderboard table. Built from Lua by the game-data factory.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/StringId.h"

namespace Brenmor::Core {
class LuaObject;
}

// One special stage of a rally.
struct SpecialData {
    int m_iIndex = 0;                    // position in the rally's specials
    int m_iNameId = 0;                   // localisation id
    std::vector<int> m_aAllowedTyres;    // QorTyreType values
    int m_iSelectiveLoadId = 0;          // bit of the level's selective-load mask
    float m_fLength = 0.f;               // m
    int m_eSurface = 0;                  // QorSurfaceTypes value
    int m_iSurfaceRatio = 100;           // percent of the first surface
    int m_eSurface2 = 10;                // QorSurfaceTypes value, 10 (end) when the ratio is 100
    uint32_t m_auPar[4] = {};            // per QorParLevel, factory time units
    uint32_t m_auWorstPar[4] = {};       // per QorParLevel
    float m_afChampionshipModifiers[3] = {1.f, 1.f, 1.f}; // per QorChampionships

    // Reads a special table; par times need the global QMUFactories.ParModifiers.
    bool Build(const Brenmor::Core::LuaObject& table);
    // Writing a special back to Lua is not supported: logs and answers false.
    bool SetScriptLua() const;
};

// One run of a special in the rally's schedule.
struct SpecialPlaylistEntry {
    int m_iIndex = 0;   // position in the playlist
    int m_iSpecialId = 0; // position in the rally's specials
    int m_iDay = 0;     // 0, 1 or 2
    int m_eHour = 0;    // QorTimeofDay value

    bool Build(const Brenmor::Core::LuaObject& table);
    // Writing an entry back to Lua is not supported: logs and answers false.
    bool SetScriptLua() const;
};

class RallyData {
public:
    Brenmor::StringId m_Name;                 // the element's key
    int m_iNameId = 0;
    int m_iDate = 0;
    int m_eCountry = 80;                      // QorNationality value (end value until read)
    std::string m_sLevel;                     // level path, "" when none
    int m_eWeatherType = 0;                   // QorWeatherType value
    bool m_bNoLevel = true;
    bool m_bHasNight = false;
    int m_eDirtType = 0;                      // QorDirtType value
    std::vector<int> m_aCategories;           // QorChampionships values
    std::vector<SpecialData> m_aSpecials;
    std::vector<SpecialPlaylistEntry> m_aPlaylist;
    SpecialData m_ExtraSpecial;               // "DLC"
    std::vector<int> m_aSpecialsByDay[3];     // positions in m_aSpecials, per day
    int m_eLeaderboardTable = 75;             // QorLeaderboardTable value

    const Brenmor::StringId& GetName() const { return m_Name; }
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
    // The special at the index; the index equal to the count gives the extra special,
    // a larger or negative one null.
    const SpecialData* GetSpecialData(int iIndex) const;
    // The day (0 to 2) of a playlist position, counted through the specials by day; 3
    // past the last day.
    int GetPlaylistGroupOfIndex(int iPlaylistIndex) const;
    // The first playlist position of the day; the playlist count when there is none.
    int GetFirstPlaylistIndexOfGroup(int iDay) const;
    // Whether the rally belongs to the championship; 3 stands for any championship.
    bool HasCategory(int eChampionship) const;
    // The level folder: the text between the last two '/' of the level path.
    std::string GetLevelFolder() const;
};
