#pragma once
// Content-availability settings: which front-end menu entries, rallies, special stages,
// teams, times of day and weathers the player may choose, and four feature switches.
// They come from the Lua table ContentLocksManager.ContentLocks, which the built-in
// script assigns when the application is created; the one instance reads it once, with
// the game managers, and answers the menus, the race flow, the cameras and the car.
//
// Three rules hold throughout: without the namespace ContentLocksManager the settings
// are invalid and nothing is locked; a missing or empty list locks nothing of its kind;
// rallies fall back to the thirteen default rallies whenever the settings are invalid or
// their own rally list is empty.
#include <cstdint>
#include <functional>
#include <vector>

#include "game/enums/QorGameEnums.h"
#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorTeamDriversId.h"
#include "game/enums/QorWeatherEnums.h"

namespace Brenmor::Core {
class LuaObject;
}
class TeamData;

// One available rally: its country and its available special stages (stage indices,
// 0 to 5 for the six specials of a rally). An empty stage list means all six.
struct QorContentLockRally {
    QorNationality m_eCountry;
    std::vector<int32_t> m_aSpecials;
};

class QorContentLockManager {
public:
    static QorContentLockManager* s_pInstance;

    // Creates the instance and reads the settings: 0 on success (also when the settings
    // are invalid), 0x10000 when the instance exists.
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is no instance.
    static int Destroy();

    virtual ~QorContentLockManager() = default;

    // ---- Queries ----
    // eMenuEntryUndef is never locked.
    bool IsMenuEntryLocked(const QorMenuEntryId& eEntry) const;
    bool IsRallyLocked(const QorNationality& eCountry) const;
    // Rallies of the effective list (13 with the default rallies).
    uint32_t GetAvailableRallyCount() const;
    // The country at a position of the effective list; past the list, the closing entry
    // of QorNationality (no rally).
    QorNationality GetAvailableRally(uint32_t uPosition) const;
    // The first rally of the effective list whose level is installed, or the first rally
    // of the list when none is.
    QorNationality GetFirstInstalledRally() const;
    bool IsSpecialLocked(const QorNationality& eCountry, int iSpecial) const;
    int GetAvailableSpecialCount(const QorNationality& eCountry) const;
    int GetFirstAvailableSpecial(const QorNationality& eCountry) const;
    // The stage at a position of the country's stage list (the position itself when every
    // stage is available); 0 when the country has no rally or the position is past the list.
    int GetAvailableSpecial(const QorNationality& eCountry, int iPosition) const;
    bool IsTeamLocked(const QorTeamDriversId& eTeam) const;
    // Championships with at least one available team (3 when the settings are invalid).
    int GetAvailableCategoryCount() const;
    bool IsTimeOfDayLocked(const QorTimeofDay& eTime) const;
    bool IsWeatherLocked(const QorWeather& eWeather) const;

    // Files every available team under its championship, from the race manager's team
    // data. Called once by the race manager after it has loaded its teams; the lists are
    // not cleared first.
    void UpdateTeamsByCategory();

    // ---- Read directly ----
    // The rallies the game offers: the loaded list when the settings are valid and it is
    // not empty, the default rallies otherwise.
    const std::vector<QorContentLockRally>& GetEffectiveRallies() const;
    // Available teams of one championship (QorChampionships value); empty past JQOR.
    const std::vector<QorTeamDriversId>& GetAvailableTeamsByChampionship(int eChampionship) const;
    // "AvailableTimeOfDay" and "AvailableWeathers" as read (empty: nothing of the kind locked).
    const std::vector<QorTimeofDay>& GetAvailableTimes() const { return m_aAvailableTimes; }
    const std::vector<QorWeather>& GetAvailableWeathers() const { return m_aAvailableWeathers; }
    bool IsShowMainMenuOnlineTiles() const { return m_bShowMainMenuOnlineTiles; }
    bool IsAlwaysReturnToQuickStage() const { return m_bAlwaysReturnToQuickStage; }
    bool IsWearAndTearEnabled() const { return m_bWearAndTearEnabled; }
    bool IsCockpitViewEnabled() const { return m_bCockpitViewEnabled; }
    // False when the namespace ContentLocksManager was missing: nothing is locked.
    bool IsSettingsValid() const { return m_bSettingsValid; }

    // Tests: answers team data by QorTeamDriversId value in place of the race manager (and
    // stands in for it); an empty function goes back to the race manager.
    static void SetTeamLookupForTests(std::function<const TeamData*(int eTeamId)> fnLookup);

private:
    QorContentLockManager() = default;

    void FillDefaultRallies();
    void LoadAvailableMenus(const Brenmor::Core::LuaObject& locks);
    void LoadAvailableRalliesAndSpecials(const Brenmor::Core::LuaObject& locks);
    void LoadAvailableTimes(const Brenmor::Core::LuaObject& locks);
    void LoadAvailableWeathers(const Brenmor::Core::LuaObject& locks);
    void LoadAvailableTeams(const Brenmor::Core::LuaObject& locks);
    // Whether the loaded rally list decides (valid settings and a non-empty list).
    bool HasRallyList() const { return m_bSettingsValid && !m_aAvailableRallies.empty(); }
    // The first entry of the list with the country, or null.
    static const QorContentLockRally* FindRally(const std::vector<QorContentLockRally>& aRallies,
                                                const QorNationality& eCountry);

    std::vector<QorMenuEntryId> m_aAvailableMenus;
    std::vector<QorContentLockRally> m_aAvailableRallies;
    std::vector<QorContentLockRally> m_aDefaultRallies; // never read from Lua
    std::vector<QorTimeofDay> m_aAvailableTimes;
    std::vector<QorWeather> m_aAvailableWeathers;
    std::vector<QorTeamDriversId> m_aAvailableTeams;
    std::vector<QorTeamDriversId> m_aAvailableTeamsByChampionship[3]; // per QOR, QOR2, JQOR
    bool m_bShowMainMenuOnlineTiles = true;
    bool m_bAlwaysReturnToQuickStage = false;
    bool m_bWearAndTearEnabled = true;
    bool m_bCockpitViewEnabled = true;
    bool m_bSettingsValid = true;
};
