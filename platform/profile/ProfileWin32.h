#pragma once
// The desktop profile: the online identity of the signed-in user (as the platform
// service reports it) and the overlay calls. Headless, the identity is whatever the
// run sets, and overlay requests are only recorded: nothing is opened or launched.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile/ProfileBase.h"

namespace Brenmor::Game {

class ProfileWin32 : public ProfileBase {
public:
    uint64_t GetOnlinePlayerId() const { return m_uOnlinePlayerId; }
    const Core::WString& GetOnlineUserId() const { return m_sOnlineUserId; }
    // Seconds since 1970 by the platform's server clock (0 when unknown).
    int64_t GetServerTime() const { return m_iServerTime; }
    const std::string& GetAuthSessionTicket() const { return m_sAuthTicket; }
    void SetOnlineIdentity(uint64_t uPlayerId, const Core::WString& sUserId, const std::string& sTicket);
    void SetServerTime(int64_t iSeconds) { m_iServerTime = iSeconds; }

    // Overlay requests, recorded.
    void ShowGamerCard(uint64_t uUserId);
    void OpenUrl(const char* pAddress);
    const std::vector<uint64_t>& GetShownGamerCards() const { return m_aShownCards; }
    const std::vector<std::string>& GetOpenedUrls() const { return m_aOpenedUrls; }

private:
    uint64_t m_uOnlinePlayerId = 0;
    Core::WString m_sOnlineUserId;
    std::string m_sAuthTicket;
    int64_t m_iServerTime = 0;
    std::vector<uint64_t> m_aShownCards;
    std::vector<std::string> m_aOpenedUrls;
};

} // namespace Brenmor::Game
