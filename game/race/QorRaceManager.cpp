/*
 * Holds the game data, the race players, the stage selection and the standings that the menus, the
 * race and the racing library ask for. Create runs the data files in the sandbox, keeps the
 * elements in factories and builds the lists per championship, which point into those factories. A
 * stage starts from SetRaceSelection, which stores positions, and LoadSelectedRace, which turns
 * them into a level and a load mask. Race players live in one vector, with m_iCurrentPlayer as a
 * position in it. During a network session, cars are matched by session slot instead of the
 * engine's player index.
 */
#include "game/race/QorRaceManager.h"

#include "game/app/QorInstallationManager.h"

#include "platform/lua/LuaScript.h"

#include "game/race/QorRace.h"

#include <algorithm>
#include <cctype>

#include "game/app/QorContentLockManager.h"
#include "game/enums/QorEnumerations.h"
#include "game/hud/QorHUDRanking.h"
#include "game/profile/QorProfile.h"
#include "game/menu/frontend/QorMenuLua.h"
#include "game/camera/QorCameraLua.h"
#include "game/race/QorRaceLua.h"
#include "game/race/data/GameDataReaders.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaScript;
using Brenmor::Core::StringEnumeration;

QorRaceManager* QorRaceManager::s_pSingletonInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorRaceManager, "QorRaceManager", Va2RaceManager)

namespace {

// The enumeration tables the game publishes, which a game-data file may name instead of
// writing numbers (QorNationality.FI); the files read data copies of them in the sandbox.
const std::vector<std::string>& GameDataReadableGlobals()
{
    static const std::vector<std::string> kReadable = {
        "QorChampionships", "QorNationality", "QorTyreType", "QorSurfaceTypes", "QorDirtType", "QorTimeofDay",
        "QorWeather", "QorWeatherType", "QorRepairType", "QorLeaderboardTable", "QorTeamDriversId",
        "QorCarTuningCategory"};
    return kReadable;
}

// Both names are looked up in the car factory: Create fails without the ghost car, while a missing
// default car only makes GetDefaultCarData return null.
constexpr const char* kDefaultCarName = "Volkswagen_Polo_R";
constexpr const char* kGhostCarName = "Ghost";

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal walks b for as long as a lasts and would
    // read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast is needed because tolower is undefined for negative values, which a
               // plain char can hold for letters beyond ASCII.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Without a lock manager no team counts as locked.
bool IsTeamLocked(const TeamData& team)
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    return pLocks && pLocks->IsTeamLocked(QorTeamDriversId(team.m_eTeamId));
}

// Guards the arrays that are indexed by championship, so a value from a data file or a caller is
// checked here before it is used as an index.
bool IsChampionship(int eChampionship)
{
    return eChampionship >= QorChampionships::QOR && eChampionship <= QorChampionships::JQOR;
}

} // namespace

QorRaceManager::QorRaceManager()
{
    // Done in the constructor so that the table exists before Create runs the data files, which
    // may name QorTyreType.
    StringEnumeration::LuaRegister("QorTyreType", QorTyreType::GetTable(), QorTyreType::kEntryCount);
}

QorRaceManager::~QorRaceManager()
{
    // Another instance may have registered itself since, so the pointer is cleared only when it
    // still refers to this one.
    if (QorRaceManager::s_pSingletonInstance == this)
        QorRaceManager::s_pSingletonInstance = nullptr;
}

// Every factory goes through here, so a file that fails to load and one that loads but defines
// nothing both stop Create, each with its own log line.
template <class T>
bool QorRaceManager::LoadFactory(QMUFactory<T>& factory, const char* pPath, const char* pName)
{
    // Must come before the load, since the file runs during it and can only read the globals
    // listed here.
    factory.SetReadableGlobals(GameDataReadableGlobals());
    if (!factory.MorphLoadFromFile(pPath, pName, false)) {
        // the factory logged the cause; without it the game cannot run
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::Create", "%s: the factory %s did not load", pPath, pName);
        return false;
    }
    if (factory.GetCount() == 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::Create", "%s: the factory %s has no element", pPath,
                   pName);
        return false;
    }
    return true;
}

QorRace* QorRaceManager::GetCurrentRace() const
{
    // A race set through SetCurrentRace wins over the library's. The cast gives null when no race
    // is current or when it is not a QorRace.
    return m_pCurrentRace ? m_pCurrentRace : dynamic_cast<QorRace*>(Va2Race::GetCurrent());
}

// The order matters: the teams come after the cars and constructors because SortTeams follows each
// team to its car and on to the car's constructor, and the default player comes last because its
// car is a position in the car factory. The first failure ends the creation with 0x10000.
int QorRaceManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    // Set only once the base creation has succeeded. A later failure in this method leaves it set,
    // and Destroy or the destructor clears it.
    QorRaceManager::s_pSingletonInstance = this;
    InstallDebugSpawner();
    QorRaceLua::Bind(Brenmor::Core::LuaScript::GetInstance());
    QorMenuLua::Bind(Brenmor::Core::LuaScript::GetInstance());
    QorCameraLua::Bind(Brenmor::Core::LuaScript::GetInstance());

    if (!LoadFactory(m_RallyFactory, kRalliesPath, "Rallies"))
        return 0x10000;
    // Emptied first so that running this again does not list a rally twice.
    for (auto& rallies : m_aRalliesByChampionship)
        rallies.clear();
    // A rally is filed under each category it names, so one with two categories appears in two
    // lists. The lists hold plain pointers, and the factory keeps ownership.
    for (const auto& entry : m_RallyFactory.GetElements())
        for (int eChampionship : entry.second->m_aCategories)
            m_aRalliesByChampionship[eChampionship].push_back(entry.second.get());

    if (!LoadFactory(m_ConstructorFactory, kConstructorsPath, "Constructors") ||
        !LoadFactory(m_CarFactory, kCarsPath, "Cars"))
        return 0x10000;
    // The position is kept so that the ghost can later be named by index; a negative one means
    // that the name is not in the factory.
    m_iGhostCarIndex = m_CarFactory.IndexOfName(kGhostCarName);
    if (m_iGhostCarIndex < 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::Create", "%s: no car named %s for the ghost", kCarsPath,
                   kGhostCarName);
        return 0x10000;
    }

    if (!LoadFactory(m_TeamFactory, kTeamsPath, "Teams"))
        return 0x10000;
    // The lists by championship are built before the lock manager is asked to update its teams by
    // category.
    SortTeams();
    if (QorContentLockManager::s_pInstance)
        QorContentLockManager::s_pInstance->UpdateTeamsByCategory();
    // Published before the next factory loads, so that its file can name these categories instead
    // of writing numbers.
    StringEnumeration::LuaRegister("QorCarTuningCategory", QorCarTuningCategory::GetTable(),
                                   QorCarTuningCategory::kEntryCount);

    if (!LoadFactory(m_CarParameterFactory, kCarParametersPath, "CarTuningParameters"))
        return 0x10000;
    // The count must be exact because each setup part of a race player uses the parameter at its
    // own position: with 14, the last part would have none.
    if (m_CarParameterFactory.GetCount() != kCarParameterCount) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::Create", "%s: %d car tuning parameters, %d expected",
                   kCarParametersPath, static_cast<int>(m_CarParameterFactory.GetCount()), static_cast<int>(kCarParameterCount));
        return 0x10000;
    }

    if (!LoadFactory(m_CopilotFactory, kPaceNotesPath, "PaceNotes"))
        return 0x10000;
    // The notes are copied by value, so the pace-note table owns its elements and does not depend
    // on the factory's.
    std::vector<QorCopilotData> aNotes;
    for (const auto& entry : m_CopilotFactory.GetElements())
        aNotes.push_back(*entry.second);
    QorPaceNoteTable::GetInstance().SetElements(std::move(aNotes));

    m_CarFactory.PublishNamesToLua("CarFactory");
    return LoadDefaultPlayer();
}

// Rebuilds the three kinds of list from the team factory in one pass. Locks are read at this
// moment, so a team unlocked later changes the groups and constructors only when this runs again.
void QorRaceManager::SortTeams()
{
    for (int c = 0; c < 3; ++c) {
        m_aTeamsByChampionship[c].clear();
        m_aTeamGroups[c].clear();
        m_aConstructorsByChampionship[c].clear();
    }
    for (const auto& entry : m_TeamFactory.GetElements()) {
        const TeamData* pTeam = entry.second.get();
        const int c = pTeam->m_eCategory;
        // A category outside the championships would index past the arrays, so such a team stays
        // out of the lists, though it can still be found in the factory.
        if (!IsChampionship(c))
            continue;
        m_aTeamsByChampionship[c].push_back(pTeam);
        if (c != QorChampionships::JQOR) {
            std::vector<TeamGroup>& groups = m_aTeamGroups[c];
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [pTeam](const TeamGroup& g) { return g.iTeamNameId == pTeam->m_iTeamNameId; });
            // A locked team joins a group that already exists but does not open one. If teams A
            // (locked) and B (unlocked) share a name and A comes first, B opens the group and A is
            // left out; with B first, both are in it.
            if (it != groups.end())
                it->aTeams.push_back(pTeam);
            else if (!IsTeamLocked(*pTeam))
                groups.push_back(TeamGroup{pTeam->m_iTeamNameId, {pTeam}});
        }
        if (c != QorChampionships::QOR) {
            std::vector<const ConstructorData*>& constructors = m_aConstructorsByChampionship[c];
            // A team without a car, or whose car has no constructor, gives null here and adds
            // nothing below.
            const ConstructorData* pConstructor = pTeam->m_pCar ? pTeam->m_pCar->m_pConstructor : nullptr;
            // Several teams may drive cars of one constructor, which is listed once, at the place
            // of the first unlocked team that brings it.
            const bool bKnown = std::find(constructors.begin(), constructors.end(), pConstructor) != constructors.end();
            if (pConstructor && !bKnown && !IsTeamLocked(*pTeam))
                constructors.push_back(pConstructor);
        }
    }
}

int QorRaceManager::LoadDefaultPlayer()
{
    // a file like the factories': it runs once, in the sandbox, and only its data is read
    LuaObject result;
    // A file that does not run fails the creation, unlike a file that runs without the expected
    // table, which leaves the default player's fields as they were.
    if (Brenmor::Core::LuaSandbox::RunFile(Brenmor::Core::VirtualPath(kDevPlayerProfilePath), result,
                                           GameDataReadableGlobals()) != Brenmor::Core::LuaSandbox::kOk) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::LoadDefaultPlayer",
                   "Developer profile %s is not used: it is missing or does not run as plain data",
                   kDevPlayerProfilePath);
        return 0x10000;
    }
    const LuaObject profile = result.GetByName("Dev_PlayerRaceProfile");
    if (profile.IsTable()) {
        QorGameData::ReadText(profile, "Name", m_DefaultPlayer.m_sName);
        int iValue = 0;
        // A negative number means no car. When the file has no "Car" at all, the car already set
        // is kept.
        if (QorGameData::ReadInt(profile, "Car", iValue))
            m_DefaultPlayer.m_pCar = iValue >= 0 ? m_CarFactory.GetElementAt(static_cast<uint32_t>(iValue)) : nullptr;
        // The tyre is stored in one byte, so the range is checked before the cast: 300 would
        // otherwise become 44. A value out of range leaves the tyre unchanged.
        if (QorGameData::ReadInt(profile, "Tyre", iValue) && iValue >= 0 && iValue <= 255)
            m_DefaultPlayer.m_uTyreType = static_cast<uint8_t>(iValue);
    }

    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    // The profile's name replaces the one from the developer file, unless there is no engine, no
    // profile or the name is empty.
    if (const Brenmor::Game::ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr) {
        // kept as UTF-8 like every race player's name, so letters beyond ASCII survive
        const std::string sName = Brenmor::Core::WideToUtf8(pProfile->GetPlayerName(0));
        if (!sName.empty())
            m_DefaultPlayer.m_sName = sName;
    }

    // The default player has key 0, and the copy appended here makes it the first race player when
    // the list was empty.
    m_DefaultPlayer.m_iKey = 0;
    m_aRacePlayers.push_back(m_DefaultPlayer);
    return 0;
}

int QorRaceManager::Destroy()
{
    const int iResult = BaseObject::Destroy();
    // A failed base destruction keeps the instance registered; the destructor then clears the
    // pointer.
    if (iResult == 0 && QorRaceManager::s_pSingletonInstance == this)
        QorRaceManager::s_pSingletonInstance = nullptr;
    return iResult;
}

// ---- Game mode ----

void QorRaceManager::SetGameMode(int eMode)
{
    m_GameMode = eMode;
    if (QorProfile* p = QorProfile::Get())
        p->SetGameMode(eMode);
}

// ---- Race players ----

void QorRaceManager::SetRacePlayer(int iKey, const CarData* pCar, int iTeamIndex, const Brenmor::WString& sName,
                                   bool bRemote, const int* pNetworkId)
{
    // The key decides between update and append. The name passed in is used only for a new player,
    // so calling this again to change a car does not rename anyone.
    QorRacePlayer* pPlayer = FindRacePlayer(iKey);
    if (!pPlayer) {
        QorRacePlayer player;
        player.m_sName = Brenmor::Core::WideToUtf8(sName);
        player.m_iKey = iKey;
        player.m_uTyreType = QorTyreType::TYPE_GRAVEL;
        m_aRacePlayers.push_back(player);
        // Taken after the append because growing the vector may move its elements and invalidate
        // earlier pointers to them.
        pPlayer = &m_aRacePlayers.back();
    }
    pPlayer->m_pCar = pCar;
    pPlayer->m_iTeamIndex = iTeamIndex;
    pPlayer->m_bRemote = bRemote;
    // Without an id the one already stored stays, so an update that knows only the car or team
    // does not erase it.
    if (pNetworkId) {
        pPlayer->m_aiNetworkId[0] = pNetworkId[0];
        pPlayer->m_aiNetworkId[1] = pNetworkId[1];
    }
}

// The pointer leads into the vector and is valid only until a player is added or removed. Keys are
// not positions: after a removal the two can differ.
QorRacePlayer* QorRaceManager::FindRacePlayer(int iKey)
{
    auto it = std::find_if(m_aRacePlayers.begin(), m_aRacePlayers.end(),
                           [iKey](const QorRacePlayer& p) { return p.m_iKey == iKey; });
    return it == m_aRacePlayers.end() ? nullptr : &*it;
}

// Players behind the removed one move down a position, so positions and pointers taken before the
// call must be looked up again. An unknown key changes nothing.
void QorRaceManager::RemoveRacePlayer(int iKey)
{
    auto it = std::find_if(m_aRacePlayers.begin(), m_aRacePlayers.end(),
                           [iKey](const QorRacePlayer& p) { return p.m_iKey == iKey; });
    if (it != m_aRacePlayers.end())
        m_aRacePlayers.erase(it);
}

QorRacePlayer* QorRaceManager::GetRacePlayerByIndex(int iIndex)
{
    return iIndex >= 0 && iIndex < static_cast<int>(m_aRacePlayers.size()) ? &m_aRacePlayers[iIndex] : nullptr;
}

QorRacePlayer* QorRaceManager::FindRacePlayerBySlot(int iSlot)
{
    // A negative slot names no session slot, so it must not match a player whose own slot is
    // negative.
    if (iSlot < 0)
        return nullptr;
    auto it = std::find_if(m_aRacePlayers.begin(), m_aRacePlayers.end(),
                           [iSlot](const QorRacePlayer& p) { return p.m_iNetworkSlot == iSlot; });
    return it == m_aRacePlayers.end() ? nullptr : &*it;
}

QorRacePlayer* QorRaceManager::GetCurrentRacePlayer()
{
    return m_iCurrentPlayer < m_aRacePlayers.size() ? &m_aRacePlayers[m_iCurrentPlayer] : nullptr;
}

void QorRaceManager::ResetRacePlayersToDefault()
{
    m_aRacePlayers.clear();
    m_aRacePlayers.push_back(m_DefaultPlayer);
}

bool QorRaceManager::IsTyreTypeSet(const QorRacePlayer& player)
{
    // The last entry of the tyre enumeration is its end value, which stands for no tyre chosen.
    return !player.m_sName.empty() && player.m_pCar && GetTyreType(player) != QorTyreType::kEntryCount - 1;
}

int QorRaceManager::GetTyreType(const QorRacePlayer& player) { return QorTyreType(player.m_uTyreType).GetIntValue(); }

int QorRaceManager::GetRacePlayerTime(const QorRacePlayer& player)
{
    return player.m_bHasResult ? player.m_iFinalTime : 0;
}

// Returns true when a goes before b. It decides in steps: recorded time, then whether the player
// is still running, then the distance left; a step is reached only when the ones before it do not
// separate the two.
bool QorRaceManager::CompareRacePlayers(const QorRacePlayer& a, const QorRacePlayer& b)
{
    // A result with a final time of 0 counts as no time, so such a player ranks with those who
    // have not finished.
    const bool bTimeA = a.m_bHasResult && a.m_iFinalTime != 0;
    const bool bTimeB = b.m_bHasResult && b.m_iFinalTime != 0;
    if (bTimeA && bTimeB)
        return QorHUDRanking::CompareEntries(a, b);
    if (bTimeA != bTimeB)
        return bTimeA;
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    const Brenmor::Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    // The key is handed over as a player index, which in a session is compared with the car's slot
    // and otherwise with the engine's player index.
    auto stats = [this](const QorRacePlayer& player) -> const Va2VehicleRaceStats* {
        const Va2Vehicle* pVehicle = GetVehicleByPlayerIndex(player.m_iKey);
        return pVehicle ? pVehicle->m_pRaceStats : nullptr;
    };
    auto running = [&](const QorRacePlayer& player, const Va2VehicleRaceStats* pStats) {
        // Outside a session the slot test passes for everyone; inside one, a player whose slot is
        // gone no longer counts as running.
        const bool bSlot = !pNetwork || !pNetwork->IsSessionActive() || pNetwork->GetSlot(player.m_iKey);
        return pStats && !pStats->IsFinished() && bSlot;
    };
    const Va2VehicleRaceStats* pStatsA = stats(a);
    const Va2VehicleRaceStats* pStatsB = stats(b);
    const bool bRunningA = running(a, pStatsA), bRunningB = running(b, pStatsB);
    if (bRunningA != bRunningB)
        return bRunningA;
    // a player without statistics has no distance to compare: neither goes first
    if (!pStatsA || !pStatsB)
        return false;
    // Less distance left goes first: with 900 m left for a and 1200 m for b this is true, and with
    // equal distances it is false both ways, as a sort requires.
    return pStatsA->GetRemainingDistance() < pStatsB->GetRemainingDistance();
}

QorRacePlayer* QorRaceManager::GetLeadingPlayerAtCheckpoint(int iCheckpoint, int iExcludedPosition)
{
    // The checkpoint indexes a fixed array in each player, so the bounds are checked before any
    // player is read.
    if (iCheckpoint < 0 || iCheckpoint >= QorRacePlayer::kCheckpointCount)
        return nullptr;
    const bool bOnline = m_GameMode == QorGameMode::MODE_ONLINE;
    QorRacePlayer* pLeader = nullptr;
    for (size_t i = 0; i < m_aRacePlayers.size(); ++i) {
        QorRacePlayer& player = m_aRacePlayers[i];
        if (static_cast<int>(i) == iExcludedPosition)
            continue;
        // Offline only finished runs are compared. Online the others are still driving, so a
        // player without a result counts as soon as the checkpoint time is there.
        const bool bCandidate = (player.m_bHasResult && player.m_iFinalTime != 0) || (bOnline && !player.m_bHasResult);
        const int iTime = player.m_aiCheckpointTimes[iCheckpoint];
        if (!bCandidate || iTime <= 0)
            continue;
        // With times of 61000, 60500 and 60500 ms the leader moves from the first entry to the
        // second and then, by the equal sign, to the third.
        if (!pLeader || iTime <= pLeader->m_aiCheckpointTimes[iCheckpoint])
            pLeader = &player;
    }
    return pLeader;
}

int QorRaceManager::GetCurrentPlayerCarIndex()
{
    const QorRacePlayer* pPlayer = GetCurrentRacePlayer();
    return pPlayer ? m_CarFactory.IndexOfElement(pPlayer->m_pCar) : -1;
}

namespace {

// Gives null without an engine, a network manager or a running session, so callers need a single
// test to tell a network race from a local one.
const Brenmor::Game::NetworkManager* ActiveNetwork()
{
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    const Brenmor::Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive() ? pNetwork : nullptr;
}

} // namespace

bool QorRaceManager::AreAllPlayersFinished()
{
    const QorRace* pRace = GetCurrentRace();
    if (!pRace || pRace->GetState() != Va2Race::STATE_FINISHED)
        return false;
    // In a session each car in a used slot is checked, and one missing result is enough to answer
    // false. Cars without a slot, or whose slot is no longer used, are skipped so that they do not
    // hold up the end.
    if (const Brenmor::Game::NetworkManager* pNetwork = ActiveNetwork()) {
        // a car and its player entry go by the car's session slot (its player index is the
        // engine's, and changes with its control)
        for (const Va2Vehicle* pVehicle : m_aVehicles) {
            if (!pVehicle || pVehicle->m_iNetworkIndex < 0 || !pNetwork->IsSlotUsed(pVehicle->m_iNetworkIndex))
                continue;
            const QorRacePlayer* pPlayer = FindRacePlayerBySlot(pVehicle->m_iNetworkIndex);
            if (!pPlayer || !pPlayer->m_bHasResult)
                return false;
        }
        return true;
    }
    // Outside a session only the current player counts, so in a hot-seat race this tells that the
    // turn is over, not the whole race.
    const QorRacePlayer* pPlayer = GetCurrentRacePlayer();
    return pPlayer && pPlayer->m_bHasResult;
}

bool QorRaceManager::IsLocalPlayerNotSpectator() const
{
    const Brenmor::Game::NetworkManager* pNetwork = ActiveNetwork();
    return !pNetwork || !pNetwork->IsLocalSpectator();
}

void QorRaceManager::ResetLeaderboardSelection(LeaderboardReset eWhat)
{
    m_iLeaderboardTable = 75;
    m_iLeaderboardBoard = 7;
    // Only the flags of the chosen kind are cleared, so ending a ghost race keeps the fact that
    // the stage was launched from the leaderboard.
    if (eWhat == LeaderboardReset::GhostRace) {
        m_bPlayAgainstGhost = false;
        m_bGhostSpawned = false;
        // the race against the downloaded ghost is over: the next stage runs without it
        m_bLeaderboardGhostReady = false;
    } else {
        m_bFromLeaderboard = false;
    }
}

// ---- Selection ----

void QorRaceManager::SetRaceSelection(int iRally, int iSpecial, int eTimeOfDay, int eWeather)
{
    // Stored before the rally is looked up, because GetCurrentRallyData reads this index. An index
    // that names no rally is stored as well and is refused in LoadSelectedRace.
    m_iRallyIndex = iRally;
    m_iSpecialIndex = iSpecial;
    m_TimeOfDay = eTimeOfDay;
    m_Weather = eWeather;
    const RallyData* pRally = GetCurrentRallyData();
    if (pRally && eTimeOfDay > QorTimeofDay::Noon && pRally->m_bHasNight)
        m_Weather = QorWeather::Clear; // night stages are run in clear weather
}

void QorRaceManager::LoadSelectedRace()
{
    const RallyData* pRally = GetCurrentRallyData();
    if (!pRally) {
        // no level to load: the selection names no rally
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRaceManager::LoadSelectedRace", "No rally at index %d",
                   m_iRallyIndex);
        return;
    }
    // A mask of 0 selects no subset; it stays 0 when no special is selected.
    uint32_t uMask = 0;
    if (m_iSpecialIndex >= 0) {
        const SpecialData* pSpecial = pRally->GetSpecialData(m_iSpecialIndex);
        // The special's own load id picks the bit, and its index is used only when the rally has
        // no such special. A load id of 3 gives 1 << 3, a mask of 8.
        const int iBit = pSpecial ? pSpecial->m_iSelectiveLoadId : m_iSpecialIndex;
        // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, hence the
        // range test before the shift.
        uMask = iBit >= 0 && iBit < 32 ? 1u << iBit : 0u; // a bit outside the mask selects no subset
    }
    // The mask is set before the engine is given the level, so that it is in place when the
    // loading starts.
    Brenmor::GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(uMask);
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        pEngine->SetNextLevel(pRally->m_sLevel);
}

const RallyData* QorRaceManager::GetCurrentRallyData() const { return GetRallyDataByIndex(m_iRallyIndex); }

const SpecialData* QorRaceManager::GetCurrentSpecialData() const
{
    const RallyData* pRally = GetCurrentRallyData();
    return pRally ? pRally->GetSpecialData(m_iSpecialIndex) : nullptr;
}

// ---- Game data ----

const RallyData* QorRaceManager::GetRallyDataByIndex(int iPosition) const
{
    // Tested before the cast, since -1, the value of an empty selection, would become 4294967295.
    return iPosition >= 0 ? m_RallyFactory.GetElementAt(static_cast<uint32_t>(iPosition)) : nullptr;
}

const RallyData* QorRaceManager::GetRallyDataByName(const std::string& sLevelPath) const
{
    for (const auto& entry : m_RallyFactory.GetElements())
        if (EqualsIgnoringCase(entry.second->m_sLevel, sLevelPath))
            return entry.second.get();
    return nullptr;
}

const RallyData* QorRaceManager::GetRallyDataByLeaderboardTable(int eTable) const
{
    for (const auto& entry : m_RallyFactory.GetElements())
        if (entry.second->m_eLeaderboardTable == eTable)
            return entry.second.get();
    return nullptr;
}

const RallyData* QorRaceManager::GetRallyDataByCountry(int eCountry) const
{
    return GetRallyDataByIndex(GetRallyIndexByCountry(eCountry));
}

int QorRaceManager::GetRallyIndexByCountry(int eCountry) const
{
    // A country may have several rallies in the data (the sample stage is a Finnish rally of
    // its own): the menus pick by country, so the first one that can be driven stands for it.
    const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance;
    // Prefers an accessible rally and falls back to the first of the country. With rallies at 2
    // and 5 and only 5 accessible the answer is 5; with neither accessible it is 2; with no rally
    // for the country it is -1.
    int iPosition = 0, iFirst = -1;
    for (const auto& entry : m_RallyFactory.GetElements()) {
        if (entry.second->m_eCountry == eCountry) {
            // Without an installation manager each rally counts as accessible, so the first match
            // is returned.
            if (!pInstaller || pInstaller->IsAccessible(entry.second->GetLevelFolder().c_str()))
                return iPosition;
            if (iFirst < 0)
                iFirst = iPosition;
        }
        // Counts every rally, not just the matching ones, because the result is a position in the
        // factory.
        ++iPosition;
    }
    return iFirst;
}

const std::vector<const RallyData*>& QorRaceManager::GetRalliesByChampionship(int eChampionship) const
{
    // Static because the method returns a reference, which must outlive the call. The other list
    // getters do the same.
    static const std::vector<const RallyData*> kNone;
    return IsChampionship(eChampionship) ? m_aRalliesByChampionship[eChampionship] : kNone;
}

const TeamData* QorRaceManager::GetTeamDataByIndex(uint32_t uPosition) const
{
    return m_TeamFactory.GetElementAt(uPosition);
}

const TeamData* QorRaceManager::GetTeamDataById(int eTeamId) const
{
    for (const auto& entry : m_TeamFactory.GetElements())
        if (entry.second->m_eTeamId == eTeamId)
            return entry.second.get();
    return nullptr;
}

// The position is both input and output: if 4 is locked and 1 is the first unlocked team, the
// caller gets team 1 and its variable becomes 1, so a menu's cursor stays in step with the team
// shown.
const TeamData* QorRaceManager::GetAvailableTeamData(int& iPosition) const
{
    const TeamData* pTeam = iPosition >= 0 ? GetTeamDataByIndex(static_cast<uint32_t>(iPosition)) : nullptr;
    if (pTeam && !IsTeamLocked(*pTeam))
        return pTeam;
    const int iCount = static_cast<int>(GetTeamCount());
    for (iPosition = 0; iPosition < iCount; ++iPosition)
        if (!IsTeamLocked(*GetTeamDataByIndex(static_cast<uint32_t>(iPosition))))
            return GetTeamDataByIndex(static_cast<uint32_t>(iPosition));
    // every team locked: the first team, so that a menu always has one to show
    iPosition = 0;
    return GetTeamDataByIndex(0);
}

const std::vector<const TeamData*>& QorRaceManager::GetTeamsByChampionship(int eChampionship) const
{
    static const std::vector<const TeamData*> kNone;
    return IsChampionship(eChampionship) ? m_aTeamsByChampionship[eChampionship] : kNone;
}

const std::vector<QorRaceManager::TeamGroup>& QorRaceManager::GetTeamGroups(int eChampionship) const
{
    static const std::vector<TeamGroup> kNone;
    return IsChampionship(eChampionship) ? m_aTeamGroups[eChampionship] : kNone;
}

int QorRaceManager::GetTeamGroupIndex(int eChampionship, const TeamData* pTeam) const
{
    // A team outside the factory is turned away here, before its name id is read below. The
    // championship test likewise comes before the array is indexed.
    if (eChampionship == QorChampionships::JQOR || !IsChampionship(eChampionship) || GetTeamIndex(pTeam) < 0)
        return -1;
    const std::vector<TeamGroup>& groups = m_aTeamGroups[eChampionship];
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].iTeamNameId == pTeam->m_iTeamNameId)
            return static_cast<int>(i);
    return -1;
}

const std::vector<const ConstructorData*>& QorRaceManager::GetConstructorsByChampionship(int eChampionship) const
{
    static const std::vector<const ConstructorData*> kNone;
    return IsChampionship(eChampionship) ? m_aConstructorsByChampionship[eChampionship] : kNone;
}

const CarData* QorRaceManager::GetCarDataByIndex(uint32_t uPosition) const
{
    return m_CarFactory.GetElementAt(uPosition);
}

const CarData* QorRaceManager::GetDefaultCarData() const
{
    return m_CarFactory.Find(Brenmor::StringId(kDefaultCarName));
}

std::string QorRaceManager::GetCarWheelName(int iCar, int eTyreType) const
{
    // The wheel list is indexed by tyre type, and a negative car index is caught before the
    // unsigned cast.
    const CarData* pCar = iCar >= 0 ? GetCarDataByIndex(static_cast<uint32_t>(iCar)) : nullptr;
    // a car that lists fewer wheels than tyre types gets no model rather than a read past its list
    if (!pCar || eTyreType < 0 || eTyreType >= static_cast<int>(pCar->m_aWheels.size()))
        return "";
    return pCar->m_aWheels[eTyreType];
}

std::array<float, 4> QorRaceManager::GetCarWipersLimit(int iCar) const
{
    std::array<float, 4> afLimits = {0.f, 0.f, 0.f, 0.f};
    const CarData* pCar = iCar >= 0 ? GetCarDataByIndex(static_cast<uint32_t>(iCar)) : nullptr;
    // The limits are taken as a set of four or not at all, so a car with three values gets zeros
    // rather than a partial mix.
    if (pCar && pCar->m_aWipersLimit.size() == afLimits.size())
        std::copy(pCar->m_aWipersLimit.begin(), pCar->m_aWipersLimit.end(), afLimits.begin());
    return afLimits;
}

// ---- Race ----

int QorRaceManager::Restart()
{
    // Only the current player's times are cleared, so earlier hot-seat players keep their results.
    // This happens before the base restarts the race, so the new run begins without old times.
    if (QorRacePlayer* pPlayer = GetCurrentRacePlayer()) {
        std::fill(std::begin(pPlayer->m_aiCheckpointTimes), std::end(pPlayer->m_aiCheckpointTimes), 0);
        pPlayer->m_iFinalTime = 0;
        pPlayer->m_bHasResult = false;
    }
    return Va2RaceManager::Restart();
}

bool QorRaceManager::StartNextHotSeatTurn()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    // With three players, current position 1 gives 2 and the turn is handed over; position 2 gives
    // 3, which is not below the size, so the last player has no successor.
    const size_t uNext = static_cast<size_t>(m_iCurrentPlayer) + 1;
    if (m_GameMode != QorGameMode::MODE_HOTSEAT || uNext >= m_aRacePlayers.size() || !pEngine)
        return false;
    // The reload is requested before anything is changed here, so when it is refused the current
    // player and all results stay as they were.
    if (pEngine->RestartLevel() != 0)
        return false;
    m_iCurrentPlayer = static_cast<unsigned>(uNext);
    QorRacePlayer& next = m_aRacePlayers[uNext];
    std::fill(std::begin(next.m_aiCheckpointTimes), std::end(next.m_aiCheckpointTimes), 0);
    next.m_iFinalTime = 0;
    next.m_bHasResult = false;
    // Tells the coming load to keep the player set above, where an ordinary load starts again from
    // the first.
    m_bHotSeatTurnPending = true;
    m_bHotSeatTurnCounted = false;
    return true;
}

// Reports success even when nothing has been selected; the rally and special are then -1, which a
// caller has to check itself.
bool QorRaceManager::GetSelection(int& iRally, int& iSpecial, int& iTimeOfDay, int& iWeather)
{
    iRally = m_iRallyIndex;
    iSpecial = m_iSpecialIndex;
    iTimeOfDay = m_TimeOfDay;
    iWeather = m_Weather;
    return true;
}

void QorRaceManager::ClearRace()
{
    // Drops the base class's race. A race set through SetCurrentRace is a separate pointer and is
    // not touched here.
    m_pRace = nullptr;
    m_iNbHumanPlayers = 1;
}

Va2Vehicle* QorRaceManager::GetVehicleByPlayerIndex(int iPlayerIndex)
{
    // In a session a car's player is its session slot: the engine's player slot is held only
    // by the car driven here (and is 0 there whatever its slot), the others hold none.
    const bool bSession = ActiveNetwork() != nullptr;
    // The list may hold null entries, which are skipped. The first match is returned, and null
    // when no car has that index.
    for (Va2Vehicle* pVehicle : m_aVehicles)
        if (pVehicle && (bSession ? pVehicle->m_iNetworkIndex : int(pVehicle->m_uPlayerIndex)) == iPlayerIndex)
            return pVehicle;
    return nullptr;
}

// Gives the base class the same answer as GetCurrentRace, so a race set here by a tool or test is
// also the one the library sees.
Va2Race* QorRaceManager::GetLoadedRace() const { return GetCurrentRace(); }

