#include "game/race/QorRaceManager.h"

// Placeholder bodies: the race manager's data and lookups are being filled in.
QorRaceManager* QorRaceManager::s_pSingletonInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorRaceManager, "QorRaceManager", Brenmor::Game::BaseObject)

QorRaceManager::QorRaceManager() = default;

QorRaceManager::~QorRaceManager()
{
    if (QorRaceManager::s_pSingletonInstance == this)
        QorRaceManager::s_pSingletonInstance = nullptr;
}

int QorRaceManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    QorRaceManager::s_pSingletonInstance = this;
    return 0;
}

void QorRaceManager::SetGameMode(int eMode) { m_GameMode = eMode; }
QorRacePlayer* QorRaceManager::GetRacePlayerByIndex(int iIndex)
{
    return iIndex >= 0 && iIndex < static_cast<int>(m_aRacePlayers.size()) ? &m_aRacePlayers[iIndex] : nullptr;
}
QorRacePlayer* QorRaceManager::GetCurrentRacePlayer() { return GetRacePlayerByIndex(static_cast<int>(m_iCurrentPlayer)); }
void QorRaceManager::ResetRacePlayersToDefault()
{
    m_aRacePlayers.clear();
    m_aRacePlayers.push_back(m_DefaultPlayer);
}
bool QorRaceManager::IsTyreTypeSet(const QorRacePlayer& player)
{
    return !player.m_sName.empty() && player.m_pCar && player.m_uTyreType < 3;
}
void QorRaceManager::SetRaceSelection(int iRally, int iSpecial, int eTimeOfDay, int eWeather)
{
    m_iRallyIndex = iRally;
    m_iSpecialIndex = iSpecial;
    m_TimeOfDay = eTimeOfDay;
    m_Weather = eWeather;
}
void QorRaceManager::LoadSelectedRace() {}
const RallyData* QorRaceManager::GetCurrentRallyData() const { return nullptr; }
const SpecialData* QorRaceManager::GetCurrentSpecialData() const { return nullptr; }
const RallyData* QorRaceManager::GetRallyDataByIndex(int) const { return nullptr; }
const RallyData* QorRaceManager::GetRallyDataByName(const std::string&) const { return nullptr; }
const RallyData* QorRaceManager::GetRallyDataByCountry(int) const { return nullptr; }
int QorRaceManager::GetRallyIndexByCountry(int) const { return -1; }
const TeamData* QorRaceManager::GetTeamDataByIndex(uint32_t) const { return nullptr; }
const TeamData* QorRaceManager::GetTeamDataById(int) const { return nullptr; }
const std::vector<const TeamData*>& QorRaceManager::GetTeamsByChampionship(int eChampionship) const
{
    static const std::vector<const TeamData*> kNone;
    return eChampionship >= 0 && eChampionship < 3 ? m_aTeamsByChampionship[eChampionship] : kNone;
}
const CarData* QorRaceManager::GetCarDataByIndex(uint32_t) const { return nullptr; }
const CarData* QorRaceManager::GetDefaultCarData() const { return nullptr; }
int QorRaceManager::Restart() { return 0; }
int QorRaceManager::SpawnRaceCars() { return 0; }
