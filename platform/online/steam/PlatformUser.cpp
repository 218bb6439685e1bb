#include "platform/online/steam/PlatformUser.h"

#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformReplies.h"
#include "platform/online/steam/PlatformSession.h"

namespace Brenmor::Platform {

bool PlatformUser::BLoggedOn() { return m_session.IsSignedIn(); }

CSteamID PlatformUser::GetSteamID() { return CSteamID(m_session.GetUserId()); }

HAuthTicket PlatformUser::GetAuthSessionTicket(void* pTicket, int cbMaxTicket, uint32_t* pcbTicket)
{
    if (pcbTicket)
        *pcbTicket = 0;
    if (!pTicket || cbMaxTicket < static_cast<int>(kTicketBytes)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: a ticket needs %zu bytes, the buffer has %d", kTicketBytes,
                cbMaxTicket);
        return k_HAuthTicketInvalid;
    }
    if (!m_session.IsSignedIn())
        return k_HAuthTicketInvalid;
    const HttpAnswer answer = m_session.GetClient().Call({"POST", "/v1/auth-tickets", "{}"});
    if (answer.iStatus == 401)
        m_session.OnUnauthorized();
    if (!CheckAnswer(answer, "auth ticket"))
        return k_HAuthTicketInvalid;
    std::vector<uint8_t> bytes;
    std::string sError;
    if (!ParseAuthTicketReply(answer.sBody, bytes, sError)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad auth ticket reply: %s", sError.c_str());
        return k_HAuthTicketInvalid;
    }
    std::memcpy(pTicket, bytes.data(), bytes.size());
    if (pcbTicket)
        *pcbTicket = static_cast<uint32_t>(bytes.size());
    if (++m_uLastTicket == k_HAuthTicketInvalid)
        ++m_uLastTicket;
    return m_uLastTicket;
}

uint32_t PlatformUtils::GetAppID() { return m_session.GetSettings().uAppId; }

const char* PlatformUtils::GetIPCountry() { return m_session.GetCountry().c_str(); }

uint32_t PlatformUtils::GetServerRealTime() { return m_session.GetServerTime(); }

const char* PlatformApps::GetCurrentGameLanguage() { return m_session.GetLanguage().c_str(); }

} // namespace Brenmor::Platform
