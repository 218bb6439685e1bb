/*
 * Keeps the online identity handed to it and appends overlay requests to growing lists, which
 * nothing here clears.
 */
#include "platform/profile/ProfileWin32.h"

#include "platform/core/Log.h"

namespace Brenmor::Game {

void ProfileWin32::SetOnlineIdentity(uint64_t uPlayerId, const Core::WString& sUserId, const std::string& sTicket)
{
    m_uOnlinePlayerId = uPlayerId;
    m_sOnlineUserId = sUserId;
    m_sAuthTicket = sTicket;
}

void ProfileWin32::ShowGamerCard(uint64_t uUserId) { m_aShownCards.push_back(uUserId); }

void ProfileWin32::OpenUrl(const char* pAddress)
{
    // A null address is recorded as an empty string, so each call adds one entry.
    const std::string sAddress = pAddress ? pAddress : "";
    m_aOpenedUrls.push_back(sAddress);
    QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::ProfileWin32::OpenUrl", "Overlay asked to open %s",
               sAddress.c_str());
}

} // namespace Brenmor::Game
