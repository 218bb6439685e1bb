#pragma once
// Race manager: the game mode, the race players, the race selection, the current race
// and the game-data factories (rallies, constructors, cars, teams, car parameters).
// Engine-managed object created by the game-engine object under the name "QorRaceManager".
#include <cstdint>
#include <string>
#include <vector>

#include "game/race/QorRacePlayer.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/object/BaseObject.h"
#include "runtime/factory/QMUFactory.h"

class QorRace;

class QorRaceManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorRaceManager)

public:
    // The instance, from its creation to its destruction; null otherwise.
    static QorRaceManager* s_pSingletonInstance;

    QorRaceManager();
    ~QorRaceManager() override;

    // Loads the factories and the developer player profile; 0x10000 when a factory file
    // is missing, does not run or defines no element.
    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    // ---- Game mode ----
    // Stores the mode and records it in the profile.
    void SetGameMode(int eMode);
    int GetGameMode() const { return m_GameMode; }

    // ---- Race players ----
    QorRacePlayer* GetRacePlayerByIndex(int iIndex);
    QorRacePlayer* GetCurrentRacePlayer();
    // Empties the list of race players and appends one copy of the default player.
    void ResetRacePlayersToDefault();
    // A name, a car and a real tyre type.
    static bool IsTyreTypeSet(const QorRacePlayer& player);

    // ---- Selection ----
    // Rally, special, time of day and weather; a night rally run at Evening (or unset)
    // gets clear weather.
    void SetRaceSelection(int iRally, int iSpecial, int eTimeOfDay, int eWeather);
    // Selects the special's subset of the rally level and asks the engine to load it.
    void LoadSelectedRace();
    const RallyData* GetCurrentRallyData() const;
    const SpecialData* GetCurrentSpecialData() const;

    // ---- Game data ----
    uint32_t GetRallyCount() const { return m_RallyFactory.GetCount(); }
    const RallyData* GetRallyDataByIndex(int iPosition) const;
    // The rally whose level equals the path, ignoring case; null when none.
    const RallyData* GetRallyDataByName(const std::string& sLevelPath) const;
    const RallyData* GetRallyDataByCountry(int eCountry) const;
    int GetRallyIndexByCountry(int eCountry) const;
    uint32_t GetTeamCount() const { return m_TeamFactory.GetCount(); }
    const TeamData* GetTeamDataByIndex(uint32_t uPosition) const;
    const TeamData* GetTeamDataById(int eTeamId) const;
    int GetTeamIndex(const TeamData* pTeam) const { return m_TeamFactory.IndexOfElement(pTeam); }
    // Teams of one championship (QorChampionships value), in team-factory order.
    const std::vector<const TeamData*>& GetTeamsByChampionship(int eChampionship) const;
    uint32_t GetCarCount() const { return m_CarFactory.GetCount(); }
    const CarData* GetCarDataByIndex(uint32_t uPosition) const;
    int GetCarIndex(const CarData* pCar) const { return m_CarFactory.IndexOfElement(pCar); }
    // The car named "Volkswagen_Polo_R", or null.
    const CarData* GetDefaultCarData() const;

    // ---- Race ----
    // The race component of the loaded stage, or null.
    QorRace* GetCurrentRace() const { return m_pCurrentRace; }
    void SetCurrentRace(QorRace* pRace) { m_pCurrentRace = pRace; }
    // Restarts the current race (resets the current player's results first).
    virtual int Restart();
    // Spawns the race players' cars for the loaded level; 0 without a current race.
    int SpawnRaceCars();

    // Fields the front-end, the profile and the level loading read and write.
    unsigned m_iCurrentPlayer = 0;
    std::vector<QorRacePlayer> m_aRacePlayers;
    QorRacePlayer m_DefaultPlayer;
    int m_iRallyIndex = -1;
    int m_iSpecialIndex = -1;
    int m_TimeOfDay = 3;        // QorTimeofDay value, 3 (end) when unset
    int m_Weather = 3;          // QorWeather value, 3 (end) when unset
    int m_ePaceNoteLevel = 0;   // QorPaceNoteLevel value
    int m_GameMode = 0;         // QorGameMode value
    int m_iGhostCarIndex = -1;

private:
    QMUFactory<RallyData> m_RallyFactory;
    QMUFactory<ConstructorData> m_ConstructorFactory;
    QMUFactory<CarData> m_CarFactory;
    QMUFactory<TeamData> m_TeamFactory;
    QMUFactory<CarParameter> m_CarParameterFactory;
    std::vector<const RallyData*> m_aRalliesByChampionship[3];
    std::vector<const TeamData*> m_aTeamsByChampionship[3];
    QorRace* m_pCurrentRace = nullptr;
};
