#pragma once
// The platform's service wrapper. Its constructor makes and starts the platform-service
// manager when none exists; its destructor shuts the service down and deletes the manager.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/online/SteamWrapper.h"
#include "platform/online/steam/SteamApi.h"

class SteamWrapperWin32 : public Brenmor::Game::SteamWrapper {
public:
    SteamWrapperWin32();
    ~SteamWrapperWin32() override;

    // The manager exists and the service started.
    bool IsStarted() const override;
    void GetRegion(std::string& sRegion) const override;
    void GetLanguage(std::string& sLanguage) const override;
    std::string GetPersonaName() const override;
    uint64_t GetUserId() const override { return m_userId.ConvertToUint64(); }
    void OpenOverlayWebPage(const char* pUrl) override;
    void OpenOverlayUserProfile(uint64_t uUserId) override;
    void OpenOverlayStore(uint32_t uAppId) override;
    bool IsLoggedOn() const override;
    // 0 done, or nothing to do for an account without cloud quota (a write); 1 failed
    // (no storage, the quota could not be read, the transfer failed or was short); 3 no
    // such file to read, which a read with no quota also is.
    int CloudFile(const char* pName, bool bRead, void* pData, int iSize) override;
    // The platform's answers, then the headless overlay's watch (WatchOverlay).
    void RunCallbacks() override;
    // Debug menu "Steam": "Reset Stats" and "Reset Stats and Achievements".
    void AddDebugMenu() override;
    uint32_t GetServerRealTime() const override;
    // Upper-case hexadecimal of the ticket, high nibble first; empty (logged) on failure.
    std::string GetAuthSessionTicket() override;

    // The hexadecimal text of a ticket's bytes, as GetAuthSessionTicket writes it.
    static std::string TicketToHex(const uint8_t* pTicket, size_t uLength);

    void OnGameOverlayActivated(const GameOverlayActivated_t& record);
    void OnUserStatsStored(const UserStatsStored_t& record);

    // The overlay has no window here, so nothing the player sees can close it: while it is
    // open it takes the player's inputs as the real one does, and Back closes it; it closes
    // too when the screen that opened it goes (another menu on top, a level change), and the
    // game is never left paused by an overlay that is not open. Once a frame.
    void WatchOverlay();
    // The overlay takes the inputs now (tests).
    bool IsOverlayTakingInputs() const;

private:
    class OverlayInput;
    CSteamID m_userId;
    CCallback<GameOverlayActivated_t> m_onGameOverlayActivated;
    CCallback<UserStatsStored_t> m_onUserStatsStored;
    std::unique_ptr<OverlayInput> m_pOverlayInput;
    const void* m_pOverlayScreen = nullptr; // the top menu when the overlay opened; not owned
    std::string m_sOverlayLevel;            // the level it opened on
    bool m_bPausedByOverlay = false;
};
