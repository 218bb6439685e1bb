#include "game/online/QorWeeklyMenu.h"

#include <ctime>

#include "game/online/QorEvent.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "runtime/online/HttpClient.h"

int QorServerReply::ParseFromJson(const std::string& sText)
{
    Brenmor::Core::JsonParser parser;
    if (parser.ReadFromString(sText) != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorServerReply::ParseFromJson", "Server reply is not JSON");
        return 0x10000;
    }
    const Brenmor::Core::JsonValue* pRoot = parser.GetRootObject();
    std::string sResult;
    if (!Brenmor::Core::JsonParser::KeyValueAsString(pRoot, "Result", sResult)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorServerReply::ParseFromJson", "Server reply without Result");
        return 0x10000;
    }
    m_sResult = sResult;
    m_iDate = 0;
    Brenmor::Core::JsonParser::KeyValueAsInt64(pRoot, "Date", m_iDate);
    m_iErrorCode = E_NO_ERROR;
    Brenmor::Core::JsonParser::KeyValueAsInt(pRoot, "ErrorCode", m_iErrorCode);
    return 0;
}

bool QorServerReply::IsClockValid() const
{
    const int64_t iNow = s_iLocalClockOverride != 0 ? s_iLocalClockOverride : static_cast<int64_t>(std::time(nullptr));
    const int64_t iDifference = iNow > m_iDate ? iNow - m_iDate : m_iDate - iNow;
    return iDifference < kMaxClockDifference;
}

bool QorServerReply::IsSuccess() const { return m_sResult == "Success" && IsClockValid(); }

int QorServerReply::GetErrorCode() const { return IsClockValid() ? m_iErrorCode : E_SERVERTIME_NOT_VALIDE; }

void QorWeeklyMenu::SendEventRequest(const std::string& sPath, const char* pPlatform, HttpRequest*& pSlot,
                                     const QorEvent& event)
{
    HttpRequestDesc desc;
    desc.iMethod = 2;
    desc.bSecure = true;
    desc.iPort = 443;
    desc.sPath = Brenmor::Core::Utf8ToWide(sPath);
    HttpClient::AppendParameter("raceId", desc.sBody, event.m_sUid);
    HttpClient::AppendParameter("platform", desc.sBody, pPlatform ? pPlatform : "");
    // the profile keeps no platform user id here: the player's name stands for it
    std::string sUser;
    if (QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance)
        if (const QorRacePlayer* pPlayer = pManager->GetCurrentRacePlayer())
            sUser = pPlayer->m_sName;
    HttpClient::AppendParameter("user", desc.sBody, sUser);
    delete pSlot;
    pSlot = new HttpRequest(desc);
    if (s_pSend)
        s_pSend(*pSlot);
    else
        pSlot->CompleteLocally(0, "", "", true); // no event service in this build: the caller's failure path runs
}

void QorWeeklyMenu::ManageNetworkError(const HttpRequest& request)
{
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    pBoxes->HideMessageBox();
    s_iLastError = request.GetStatus();
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageNetworkError", "Event server request failed (HTTP %d)",
               request.GetStatus());
    pBoxes->PopMessageBox(4, Brenmor::StringId(kServerErrorBox), 0, nullptr, nullptr);
}

void QorWeeklyMenu::ManageServerError(int iErrorCode)
{
    s_iLastError = iErrorCode;
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageServerError", "Event server error %d", iErrorCode);
    Brenmor::Game::MessageBoxManager::GetInstance()->PopMessageBox(4, Brenmor::StringId(kServerErrorBox), 0, nullptr,
                                                                   nullptr);
}
