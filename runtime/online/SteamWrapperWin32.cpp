/*
 * Ties the game to the platform client: it starts and shuts the client down through the shared
 * SteamManager, forwards user, overlay and cloud requests, and holds the game while the overlay is
 * open. RunCallbacks must be called regularly, since it delivers the platform's events and then
 * runs WatchOverlay. OnGameOverlayActivated takes the inputs and pauses the game; WatchOverlay
 * compares that with what the platform reports and releases whatever is left over. The two share
 * the input handler, the remembered screen and level, and the pause flag.
 */
#include "runtime/online/SteamWrapperWin32.h"

#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/online/NetworkManager.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/SteamManager.h"

namespace {

constexpr const char* kLogFile = "..\\Runtime\\Win32\\Brenmor\\Drivers\\SteamWrapper\\SteamWrapperWin32.cpp";

#define STEAM_WRAPPER_LOG(level, function, ...) \
    ::Brenmor::Core::LogFormattedMessage((level), 0, kLogFile, (function), __LINE__, __VA_ARGS__)

// Both the room offered to the platform for a session ticket and the largest length accepted back
// from it.
constexpr int kTicketBufferBytes = 512;

bool HasStatsInterfaces() { return SteamUserStats() && SteamUser(); }

void OnResetStats(Brenmor::Core::MenuDebugEntry&, void*)
{
    // The false resets the statistics and leaves the achievements; the other entry passes true to
    // reset both.
    if (HasStatsInterfaces())
        SteamUserStats()->ResetAllStats(false);
}

void OnResetStatsAndAchievements(Brenmor::Core::MenuDebugEntry&, void*)
{
    // Leaving here keeps the profile untouched too, so its flags are cleared only when the
    // platform has been asked for the reset as well.
    if (!HasStatsInterfaces())
        return;
    SteamUserStats()->ResetAllStats(true);
    // the profile's record of unlocked achievements goes with them
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        if (Brenmor::Game::ProfileBase* pProfile = pEngine->GetProfile())
            pProfile->ClearProgressFlags();
}

} // namespace

// The headless overlay's hold on the inputs: above every menu and prompt, as the overlay
// covers the game; Back closes it, the other inputs go nowhere.
class SteamWrapperWin32::OverlayInput : public Brenmor::Input::GenericInputHandler {
public:
    static constexpr int kPriority = 200;
    int GetPriority() const override { return kPriority; }
    void Cancel() override
    {
        // Only asks for the closing. The handler is popped by OnGameOverlayActivated or
        // WatchOverlay, so the inputs stay held until the overlay is reported closed.
        if (ISteamFriends* pFriends = SteamFriends())
            pFriends->CloseOverlay();
    }
};

SteamWrapperWin32::SteamWrapperWin32()
{
    // Registered before the early return below, so a wrapper that finds a manager already running
    // still gets both callbacks.
    m_onGameOverlayActivated.Register([this](const GameOverlayActivated_t& r) { OnGameOverlayActivated(r); });
    m_onUserStatsStored.Register([this](const UserStatsStored_t& r) { OnUserStatsStored(r); });
    if (SteamManager::s_pInstance)
        return; // a wrapper made before us owns the running manager
    SteamManager::s_pInstance = new SteamManager();
    // The user can be asked for only after this, as the platform's interfaces are available once
    // the client has started.
    SteamManager::s_pInstance->Init();
    if (ISteamUser* pUser = SteamUser())
        m_userId = pUser->GetSteamID();
}

SteamWrapperWin32::~SteamWrapperWin32()
{
    // The input list refers to the handler by plain pointer, so it must be taken out before the
    // unique_ptr member frees it.
    if (m_pOverlayInput && Brenmor::Input::InputHandler::IsHandlerExistInList(m_pOverlayInput.get()))
        Brenmor::Input::InputHandler::PopCurrentHandler(m_pOverlayInput.get());
    if (SteamManager::s_pInstance) {
        // Shutdown is paired with a successful start only, and the manager has to be asked before
        // it is deleted.
        if (SteamManager::s_pInstance->IsStarted())
            SteamAPI_Shutdown();
        delete SteamManager::s_pInstance;
        SteamManager::s_pInstance = nullptr;
    }
    m_onGameOverlayActivated.Unregister();
    m_onUserStatsStored.Unregister();
}

bool SteamWrapperWin32::IsStarted() const { return SteamManager::s_pInstance && SteamManager::s_pInstance->IsStarted(); }

void SteamWrapperWin32::GetRegion(std::string& sRegion) const
{
    // The text stays as it was when the service is not started, so a caller should put its default
    // there first.
    if (IsStarted())
        SteamManager::s_pInstance->GetRegion(sRegion);
}

void SteamWrapperWin32::GetLanguage(std::string& sLanguage) const
{
    if (ISteamApps* pApps = SteamApps())
        sLanguage = pApps->GetCurrentGameLanguage();
}

std::string SteamWrapperWin32::GetPersonaName() const
{
    ISteamFriends* pFriends = SteamFriends();
    return pFriends ? pFriends->GetFriendPersonaName(m_userId) : std::string();
}

void SteamWrapperWin32::OpenOverlayWebPage(const char* pUrl)
{
    if (ISteamFriends* pFriends = SteamFriends())
        pFriends->ActivateGameOverlayToWebPage(pUrl);
}

void SteamWrapperWin32::OpenOverlayUserProfile(uint64_t uUserId)
{
    if (ISteamFriends* pFriends = SteamFriends())
        pFriends->ActivateGameOverlayToUser("steamid", CSteamID(uUserId));
}

void SteamWrapperWin32::OpenOverlayStore(uint32_t uAppId)
{
    if (ISteamFriends* pFriends = SteamFriends())
        pFriends->ActivateGameOverlayToStore(uAppId, k_EOverlayToStoreFlag_None);
}

bool SteamWrapperWin32::IsLoggedOn() const
{
    ISteamUser* pUser = SteamUser();
    return pUser && pUser->BLoggedOn();
}

// Answers 0 when the file was read or written, 3 when there is no cloud copy to read, and 1 for
// every other failure. Keeping 3 apart lets a caller tell a missing copy from an error.
int SteamWrapperWin32::CloudFile(const char* pName, bool bRead, void* pData, int iSize)
{
    ISteamRemoteStorage* pStorage = SteamManager::s_pInstance ? SteamManager::s_pInstance->GetRemoteStorage() : nullptr;
    if (!pStorage)
        return 1;
    (void)pStorage->IsCloudEnabledForApp();
    (void)pStorage->IsCloudEnabledForAccount();
    uint64_t uTotal = 0;
    uint64_t uAvailable = 0;
    // an unread quota is a failure, not an account without cloud space
    if (!pStorage->GetQuota(&uTotal, &uAvailable))
        return 1;
    // Only a read leaves here. With no cloud space, a write of 10 bytes goes on to the space check
    // and answers 1.
    if (uTotal == 0 && bRead)
        return 3; // no cloud space: no cloud copy to read
    // Turning a negative size away here also keeps the cast below from making a huge unsigned
    // number of it.
    if (!pName || !pData || iSize < 0)
        return 1;
    // a write the space left cannot take fails: reporting it written would lose the data
    if (!bRead && uAvailable < static_cast<uint64_t>(iSize)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "SteamWrapperWin32::CloudFile",
                   "The cloud file %s.dat (%d bytes) does not fit in the %llu bytes of cloud space left", pName, iSize,
                   static_cast<unsigned long long>(uAvailable));
        return 1;
    }
    const std::string sFile = std::string(pName) + ".dat";
    if (bRead) {
        if (!pStorage->FileExists(sFile.c_str()))
            return 3;
        // Only a full read counts: a file of 100 bytes read with iSize 128 answers 1, though pData
        // may already have been partly filled. The caller must know the exact size and ignore the
        // buffer on failure.
        return pStorage->FileRead(sFile.c_str(), pData, iSize) == iSize ? 0 : 1;
    }
    return pStorage->FileWrite(sFile.c_str(), pData, iSize) ? 0 : 1;
}

void SteamWrapperWin32::AddDebugMenu()
{
    Brenmor::Core::MenuDebug::OpenDirectory("Steam");
    Brenmor::Core::MenuDebug::AddFunc("Reset Stats", &OnResetStats);
    Brenmor::Core::MenuDebug::AddFunc("Reset Stats and Achievements", &OnResetStatsAndAchievements);
    Brenmor::Core::MenuDebug::CloseDirectory();
}

uint32_t SteamWrapperWin32::GetServerRealTime() const
{
    ISteamUtils* pUtils = SteamUtils();
    // A result of 0 means that the time is unknown, not a moment to calculate with.
    return pUtils ? pUtils->GetServerRealTime() : 0;
}

std::string SteamWrapperWin32::TicketToHex(const uint8_t* pTicket, size_t uLength)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string sHex;
    sHex.reserve(uLength * 2);
    // Two digits per byte, high half first: the bytes 0x0A and 0xF3 give "0AF3". A length of 0
    // gives an empty text without reading pTicket.
    for (size_t i = 0; i < uLength; ++i) {
        sHex += kDigits[pTicket[i] >> 4];
        sHex += kDigits[pTicket[i] & 0x0F];
    }
    return sHex;
}

std::string SteamWrapperWin32::GetAuthSessionTicket()
{
    uint8_t aTicket[kTicketBufferBytes] = {};
    uint32_t uLength = 0;
    ISteamUser* pUser = SteamUser();
    const HAuthTicket hTicket = pUser ? pUser->GetAuthSessionTicket(aTicket, kTicketBufferBytes, &uLength)
                                      : k_HAuthTicketInvalid;
    // A failure is logged but does not return early. Without a user interface uLength is still 0,
    // so the caller gets an empty text.
    if (hTicket == k_HAuthTicketInvalid) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "SteamWrapperWin32::GetAuthSessionTicket",
                   "SteamWrapperWin32::GetAuthSessionTicket(), AuthSessionTicket == 0, there is a problem somewhere");
    }
    // a length past the buffer cannot be real: never read beyond it
    if (uLength > static_cast<uint32_t>(kTicketBufferBytes))
        uLength = 0;
    return TicketToHex(aTicket, uLength);
}

void SteamWrapperWin32::OnGameOverlayActivated(const GameOverlayActivated_t& record)
{
    const bool bActive = record.m_bActive != 0;
    // Made at the first overlay event and then reused, so the address in the input list stays the
    // same from one opening to the next.
    if (!m_pOverlayInput)
        m_pOverlayInput = std::make_unique<OverlayInput>();
    // The input list itself tells whether the handler is held, so a repeated opening does not push
    // it twice and a repeated closing does not pop it twice.
    const bool bHeld = Brenmor::Input::InputHandler::IsHandlerExistInList(m_pOverlayInput.get());
    if (bActive && !bHeld) {
        Brenmor::Input::InputHandler::PushCurrentHandler(m_pOverlayInput.get());
        const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        // The top menu and the level are remembered at the opening, so that WatchOverlay can tell
        // when the game has moved on beneath the overlay.
        m_pOverlayScreen = pGui ? pGui->GetTopMenu() : nullptr;
        const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
        m_sOverlayLevel = pEngine ? pEngine->GetLevelPath() : std::string();
    } else if (!bActive && bHeld) {
        Brenmor::Input::InputHandler::PopCurrentHandler(m_pOverlayInput.get());
        m_pOverlayScreen = nullptr;
    }
    QMUGameEngine* pEngine = QMUGameEngine::GetInstance();
    if (!pEngine)
        return;
    const Brenmor::Game::NetworkManager* pNetwork = pEngine->GetNetworkManager();
    // Only an opening stops here. A closing goes on, so a pause set before the session became
    // active is still lifted.
    if (bActive && pNetwork && pNetwork->IsSessionActive())
        return; // a network race runs on: the others do not wait for this player
    // Acts only on a change. If the opening did not pause the game, the closing finds false on
    // both sides and does not lift a pause that something else has set.
    if (bActive == m_bPausedByOverlay)
        return;
    m_bPausedByOverlay = bActive;
    pEngine->PauseApplication(bActive);
}

void SteamWrapperWin32::RunCallbacks()
{
    SteamAPI_RunCallbacks();
    // Runs after the callbacks, so an opening or closing delivered in this call has already been
    // handled when the state is compared.
    WatchOverlay();
}

bool SteamWrapperWin32::IsOverlayTakingInputs() const
{
    return m_pOverlayInput && Brenmor::Input::InputHandler::IsHandlerExistInList(m_pOverlayInput.get());
}

void SteamWrapperWin32::WatchOverlay()
{
    ISteamFriends* pFriends = SteamFriends();
    const bool bOpen = pFriends && pFriends->IsOverlayActive();
    if (bOpen) {
        const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        // Held as a plain address and only compared, so it does no harm if the remembered menu has
        // since been destroyed.
        const void* pTop = pGui ? pGui->GetTopMenu() : nullptr;
        const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
        // True when the level has changed since the opening or when a change is pending: with "A"
        // remembered and current but "B" next, the overlay closes before "B" is loaded.
        const bool bLevelChange = pEngine && (pEngine->GetLevelPath() != m_sOverlayLevel ||
                                              pEngine->GetNextLevelPath() != pEngine->GetLevelPath());
        // The remembered screen and level describe this opening only while the handler is held;
        // before that they may be left from an earlier one.
        if (IsOverlayTakingInputs() && (pTop != m_pOverlayScreen || bLevelChange)) {
            STEAM_WRAPPER_LOG(Brenmor::Core::LOG_INFO, "SteamWrapperWin32::WatchOverlay",
                              "the overlay closes: the screen that opened it is gone");
            pFriends->CloseOverlay(); // its closing reaches OnGameOverlayActivated
        }
        return;
    }
    // closed, or no platform at all: nothing it opened may stay
    if (IsOverlayTakingInputs()) {
        Brenmor::Input::InputHandler::PopCurrentHandler(m_pOverlayInput.get());
        m_pOverlayScreen = nullptr;
    }
    if (m_bPausedByOverlay) {
        // Cleared before the engine is looked up, so the flag does not stay set when there is no
        // engine left to resume.
        m_bPausedByOverlay = false;
        if (QMUGameEngine* pEngine = QMUGameEngine::GetInstance())
            pEngine->PauseApplication(false);
    }
}

void SteamWrapperWin32::OnUserStatsStored(const UserStatsStored_t& record)
{
    // Either result is only logged: no state changes here and a failed store is not tried again.
    if (record.m_eResult == k_EResultOK)
        STEAM_WRAPPER_LOG(Brenmor::Core::LOG_INFO, "SteamWrapperWin32::OnUserStatsStored",
                          "Successfully stored stats on steam back-end servers.");
    else
        STEAM_WRAPPER_LOG(Brenmor::Core::LOG_WARNING, "SteamWrapperWin32::OnUserStatsStored", "Stats storage failed !");
}
