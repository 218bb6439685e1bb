/*
 * Starts the platform client, keeps two of its interfaces and forwards achievement and statistics
 * requests. The constructor registers the callbacks first; Init then records whether the client
 * came up, sets the game id and asks for the user's statistics. Results arrive later through the
 * callbacks, and the three statistics ones compare the record's game with that id before they act.
 * SetAchievement and StoreStats refuse to work until the started flag is set.
 */
#include "runtime/online/SteamManager.h"

#include <cstring>

#include "platform/core/Log.h"

SteamManager* SteamManager::s_pInstance = nullptr;

namespace {

// The statistics log lines carry the platform manager's own source name.
constexpr const char* kLogFile = "..\\Runtime\\Common\\Brenmor\\Common\\SteamWrapper\\Steam\\SteamManager.cpp";

#define STEAM_MANAGER_LOG(level, function, ...) \
    ::Brenmor::Core::LogFormattedMessage((level), 0, kLogFile, (function), __LINE__, __VA_ARGS__)

} // namespace

SteamManager::SteamManager()
{
    // Each lambda holds this, so the manager must stay at one address for as long as the callbacks
    // are registered.
    m_onUserStatsReceived.Register([this](const UserStatsReceived_t& r) { OnUserStatsReceived(r); });
    m_onUserStatsStored.Register([this](const UserStatsStored_t& r) { OnUserStatsStored(r); });
    m_onAchievementStored.Register([this](const UserAchievementStored_t& r) { OnAchievementStored(r); });
    m_onGameOverlayActivated.Register([this](const GameOverlayActivated_t& r) { OnGameOverlayActivated(r); });
}

// The callback members unregister themselves; the interface records go with the manager.
SteamManager::~SteamManager() = default;

int SteamManager::Init()
{
    // A failed start leaves both records null, so GetRemoteStorage and GetMatchmaking answer null.
    // Callers learn of the failure from IsStarted, not from the return value.
    m_bStarted = SteamAPI_Init();
    if (!m_bStarted)
        return 0;
    // The record exists only when the interface does. The app's cloud setting is read once here,
    // so IsCloudEnabledForApp reports its value at start.
    if (ISteamRemoteStorage* pStorage = SteamRemoteStorage()) {
        m_pRemoteStorage = std::make_unique<RemoteStorageRecord>();
        m_pRemoteStorage->pInterface = pStorage;
        m_pRemoteStorage->bCloudEnabledForApp = pStorage->IsCloudEnabledForApp();
    }
    if (ISteamMatchmaking* pMatchmaking = SteamMatchmaking()) {
        m_pMatchmaking = std::make_unique<MatchmakingRecord>();
        m_pMatchmaking->pInterface = pMatchmaking;
    }
    if (ISteamUtils* pUtils = SteamUtils())
        m_uGameId = static_cast<uint64_t>(pUtils->GetAppID()); // high half 0
    // This only sends the request; HasReceivedStats stays false until OnUserStatsReceived gets a
    // good record for this game. A user who is not logged on at this point gets no request from
    // here.
    if (SteamUserStats() && SteamUser() && SteamUser()->BLoggedOn())
        SteamUserStats()->RequestCurrentStats();
    return 0;
}

const char* SteamManager::RegionOfCountry(const char* pCountry)
{
    static const char* const kNorthAmerica[] = {"US", "CA", "GL", "MX"};
    if (pCountry) {
        // The match is exact and case-sensitive: "CA" gives "NORTHAMERICA", while "ca" falls
        // through to "EUROPE".
        for (const char* pCode : kNorthAmerica)
            if (std::strcmp(pCountry, pCode) == 0)
                return "NORTHAMERICA";
        if (std::strcmp(pCountry, "JP") == 0)
            return "JAPAN";
    }
    return "EUROPE";
}

void SteamManager::GetRegion(std::string& sRegion) const
{
    if (ISteamUtils* pUtils = SteamUtils())
        sRegion = RegionOfCountry(pUtils->GetIPCountry());
}

int SteamManager::SetAchievement(const char* pName)
{
    if (!m_bStarted || !pName)
        return 0x10000;
    // Recorded before the platform is asked and without looking for duplicates, so the list shows
    // requests in call order, not achievements that were really unlocked.
    m_aSetAchievements.emplace_back(pName);
    if (ISteamUserStats* pStats = SteamUserStats())
        pStats->SetAchievement(pName);
    return 0;
}

int SteamManager::StoreStats()
{
    if (!m_bStarted)
        return 0x10000;
    // Counts accepted calls, even when the interface is missing. The 0 returned below does not
    // mean stored; that outcome comes in OnUserStatsStored.
    ++m_iStoreStatsCount;
    if (ISteamUserStats* pStats = SteamUserStats())
        pStats->StoreStats();
    return 0;
}

void SteamManager::OnUserStatsReceived(const UserStatsReceived_t& record)
{
    if (record.m_nGameID != m_uGameId)
        return; // another game's statistics
    if (record.m_eResult == k_EResultOK) {
        STEAM_MANAGER_LOG(Brenmor::Core::LOG_INFO, "SteamManager::OnUserStatsReceived",
                          "Received stats and achievements from Steam");
        m_bStatsReceived = true;
    } else {
        // A failure leaves m_bStatsReceived alone, so statistics received earlier still count.
        STEAM_MANAGER_LOG(Brenmor::Core::LOG_INFO, "SteamManager::OnUserStatsReceived", "RequestStats - failed");
    }
}

void SteamManager::OnUserStatsStored(const UserStatsStored_t& record)
{
    if (record.m_nGameID != m_uGameId)
        return;
    if (record.m_eResult == k_EResultOK)
        STEAM_MANAGER_LOG(Brenmor::Core::LOG_INFO, "SteamManager::OnUserStatsStored", "Stored stats for Steam");
    else
        STEAM_MANAGER_LOG(Brenmor::Core::LOG_INFO, "SteamManager::OnUserStatsStored", "StatsStored - failed");
}

void SteamManager::OnAchievementStored(const UserAchievementStored_t& record)
{
    if (record.m_nGameID != m_uGameId)
        return;
    STEAM_MANAGER_LOG(Brenmor::Core::LOG_INFO, "SteamManager::OnAchievementStored", "Stored Achievement for Steam");
}

// Only logs. The pause and the hold on the inputs are handled by the platform wrapper, which
// registers for the same event.
void SteamManager::OnGameOverlayActivated(const GameOverlayActivated_t& record)
{
    STEAM_MANAGER_LOG(Brenmor::Core::LOG_INFO, "SteamManager::OnGameOverlayActivated", "OnGameOverlayActivated : %d",
                      static_cast<int>(record.m_bActive));
}
