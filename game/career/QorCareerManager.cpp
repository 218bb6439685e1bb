/*
 * Answers questions about the running career: which record is active, which rally and special it
 * points at, and what the contract means for restarts, car setup, repairs and livery. The race
 * manager's game mode selects between the profile's season and career records, and the other
 * queries build on that choice. The record belongs to the profile, so a missing profile or race
 * manager is an ordinary case that yields null or a neutral value. Construction publishes the
 * global pointer and the debug menu, while Create binds the Lua table and loads the morale and
 * damage data.
 */
#include "game/career/QorCareerManager.h"

#include "game/enums/QorNationality.h"

#include <algorithm>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerDebugMenu.h"
#include "game/career/QorCareerLua.h"
#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/lua/LuaScript.h"

namespace {
// Without a race manager the mode is MODE_NONE, so GetActiveRecord falls back to the career
// record.
int GetRaceGameMode()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetGameMode() : QorGameMode::MODE_NONE;
}

// Indexed by state value, so the order must match the QorCareerState constants.
constexpr const char* kStateNames[QorCareerState::kCount] = {
    "Uninitialized", "SetupPlayer", "FirstLesson", "InitDifficulty", "ChooseContract", "HeadQuarters", "MotorHome",
    "AfterRepairs",  "Special",     "EndStage",    "GiveUp",         "Podium",         "SeasonPodium",
};
} // namespace

// A value outside the table, negative or from kCount up, gives "The end" instead of reading past
// the array.
const char* QorCareerState::GetName(int eState)
{
    return eState >= 0 && eState < kCount ? kStateNames[eState] : "The end";
}

QorCareerManager* g_pQorCareerManager = nullptr;

QMU_IMPLEMENT_TYPE(QorCareerManager, "QorCareerManager", Brenmor::Game::BaseObject)

QorCareerManager::QorCareerManager() : m_pDebug(std::make_unique<QorCareerDebugMirrors>())
{
    g_pQorCareerManager = this;
    AddDebugMenu();
}

QorCareerManager::~QorCareerManager()
{
    // Runs while m_pDebug still exists, as the menu entries point into it; members are destroyed
    // after this body.
    RemoveDebugMenu();
    // A newer manager may have taken over the pointer and must keep it.
    if (g_pQorCareerManager == this)
        g_pQorCareerManager = nullptr;
}

int QorCareerManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    // A failed base creation returns before the Lua table is bound or any data is loaded.
    if (iResult != 0)
        return iResult;
    QorCareerLua::Bind(Brenmor::Core::LuaScript::GetInstance());
    return m_MoralAndDamages.Load();
}

int QorCareerManager::Destroy()
{
    m_MoralAndDamages.Unload();
    return BaseObject::Destroy();
}

// ---- Queries ------------------------------------------------------------------------------

QorCareerData* QorCareerManager::GetActiveRecord() const
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return nullptr;
    QorSaveRecord& record = pProfile->GetRecord();
    // Points into the profile's own record, so callers edit the saved data directly and must not
    // delete it.
    return IsSeasonMode() ? &record.m_Season : &record.m_Career;
}

const RallyData* QorCareerManager::GetCurrentRally() const
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const QorCareerData* pRecord = GetActiveRecord();
    // Guards the lookup against an index the loaded rallies do not have: with ten rallies, 0 to 9
    // pass.
    if (!pRaceManager || !pRecord || pRecord->m_uCurrentRally >= pRaceManager->GetRallyCount())
        return nullptr;
    return pRaceManager->GetRallyDataByIndex(pRecord->m_uCurrentRally);
}

const SpecialPlaylistEntry* QorCareerManager::GetCurrentPlaylistEntry() const
{
    const RallyData* pRally = GetCurrentRally();
    const QorCareerData* pRecord = GetActiveRecord();
    if (!pRally || !pRecord || pRecord->m_uCurrentSpecial >= pRally->m_aPlaylist.size())
        return nullptr;
    return &pRally->m_aPlaylist[pRecord->m_uCurrentSpecial];
}

// The record stores a playlist position, not a special id; the playlist entry translates one into
// the other.
const SpecialData* QorCareerManager::GetCurrentSpecialData() const
{
    const RallyData* pRally = GetCurrentRally();
    const SpecialPlaylistEntry* pEntry = GetCurrentPlaylistEntry();
    return pRally && pEntry ? pRally->GetSpecialData(pEntry->m_iSpecialId) : nullptr;
}

bool QorCareerManager::IsSeasonMode() { return GetRaceGameMode() == QorGameMode::MODE_SEASON; }

bool QorCareerManager::IsCareerOrSeasonMode()
{
    const int eMode = GetRaceGameMode();
    return eMode == QorGameMode::MODE_CAREER || eMode == QorGameMode::MODE_SEASON;
}

bool QorCareerManager::IsCareerRaceActive() { return GetRaceGameMode() == QorGameMode::MODE_CAREER; }

bool QorCareerManager::IsActiveRecordValid() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord)
        return false;
    // The profile needs no null check here, since GetActiveRecord returned a record and that
    // requires one.
    if (IsSeasonMode() && QorProfile::Get()->GetRecord().m_auSeasonRallies[0] == QorCareerData::kNone)
        return false; // a season without its chosen rallies has nothing to drive
    return pRecord->IsValid();
}

// Returns -1 for unlimited restarts, otherwise a count from 0 up. HARD with one restart used gives
// 2 - 1 = 1; a level not listed allows one.
int QorCareerManager::GetRemainingRestarts() const
{
    const QorProfile* pProfile = QorProfile::Get();
    const QorCareerData* pRecord = GetActiveRecord();
    if (!pProfile || !pRecord)
        return 0;
    int iAllowed = 1;
    switch (pProfile->GetRecord().m_uParLevel) {
    case QorParLevel::EASY:
        return -1;
    case QorParLevel::MEDIUM:
        iAllowed = 5;
        break;
    case QorParLevel::HARD:
        iAllowed = 2;
        break;
    default:
        break;
    }
    // a count past the allowance (a damaged save) leaves none, not a negative "unlimited"
    return std::max(iAllowed - static_cast<int>(pRecord->m_uRestartsUsed), 0);
}

// The chief mechanic's mentality works in opposite directions here and in
// GetTeamMentalityFactorOffset: Aggressive gives -15 mass and +0.25 factor, Reliable the reverse.
// Without a team both offsets are 0.
float QorCareerManager::GetTeamMentalityMassOffset() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord || !GetPlayerTeam())
        return 0.f;
    switch (pRecord->m_Contract.m_ChiefMechanic.m_uMentality) {
    case QorMentality::Aggressive:
        return -15.f;
    case QorMentality::Reliable:
        return 15.f;
    default:
        return 0.f;
    }
}

float QorCareerManager::GetTeamMentalityFactorOffset() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    if (!pRecord || !GetPlayerTeam())
        return 0.f;
    switch (pRecord->m_Contract.m_ChiefMechanic.m_uMentality) {
    case QorMentality::Aggressive:
        return 0.25f;
    case QorMentality::Reliable:
        return -0.25f;
    default:
        return 0.f;
    }
}

float QorCareerManager::GetMoraleRepairRatio() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    // Morale counts only outside season mode; a season gets the full ratio of 1.
    if (IsSeasonMode() || !pRecord)
        return 1.f;
    return m_MoralAndDamages.GetRepairRatio(pRecord->m_Contract.m_uMorale);
}

// The mode comes from the race manager, not from the record, so pass the active record. In a
// season, team index 3 gives slot 3; an index of kPlayerSlot or above falls back to kPlayerSlot.
int QorCareerManager::PlayerSlotOf(const QorCareerData& record) const
{
    if (!IsSeasonMode())
        return QorCareerData::kPlayerSlot;
    // a season drives in the contract team's own slot
    const uint8_t uTeam = record.m_Contract.m_uTeamIndex;
    return uTeam < QorCareerData::kPlayerSlot ? uTeam : QorCareerData::kPlayerSlot;
}

QorLiveryInfo QorCareerManager::BuildPlayerLiveryInfo() const
{
    const QorCareerData* pRecord = GetActiveRecord();
    const TeamData* pTeam = GetPlayerTeam();
    if (!pRecord || !pTeam)
        return QorLiveryInfo();
    // Starts from the team's livery and then overwrites the names, so the order matters.
    QorLiveryInfo info = QorLiveryInfo::FromTeam(*pTeam);
    const auto nationalityName = [](uint8_t uValue) {
        QorNationality nationality;
        nationality.SetValue(uValue);
        // A value of 80 or more gives an empty name, even if the enumeration would accept it.
        return uValue < 80 && nationality.CheckEnumIsValid() ? std::string(nationality.GetName()) : std::string();
    };
    const QorCareerPlayerInfo& identity = pRecord->m_PlayerInfo;
    info.sDriverFirstName = QorCareerPlayerInfo::GetFirstName(identity);
    info.sDriverLastName = QorCareerPlayerInfo::GetLastName(identity);
    info.sDriverNationality = nationalityName(identity.m_uNationality);
    const QorCareerPerson& coDriver = pRecord->m_Contract.m_CoDriver;
    // Without a valid co-driver, the copilot fields stay as FromTeam left them.
    if (coDriver.IsValid()) {
        info.sCopilotFirstName = coDriver.GetFirstName();
        info.sCopilotLastName = coDriver.GetLastName();
        info.sCopilotNationality = nationalityName(coDriver.m_uNationality);
    }
    return info;
}
