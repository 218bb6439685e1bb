#include "game/online/QorWeeklyMenu.h"

#include <cstdio>
#include <cstring>

#include "game/online/QorEvent.h"
#include "game/online/QorOnlineServices.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "runtime/online/HttpClient.h"

std::string QorWeeklyMenu::MakeEventForm(const QorEvent& event, const int* pScore)
{
    const bool bWin32 = std::strcmp(QorOnline::kPlatformText, "Win32") == 0;
    std::string sForm;
    HttpClient::AppendParameter("race", sForm, event.m_sUid);
    // the ticket goes with every try request, the end of a try too: the server closes only
    // the try of the user the ticket names
    if (bWin32)
        HttpClient::AppendParameter("token", sForm, QorOnline::GetAuthSessionTicket());
    HttpClient::AppendParameter("platform", sForm, bWin32 ? "Steam" : QorOnline::kPlatformText);
    if (pScore) {
        char acScore[16];
        std::snprintf(acScore, sizeof(acScore), "%d", *pScore);
        HttpClient::AppendParameter("Score", sForm, acScore);
    }
    HttpClient::AppendParameter("user", sForm, QorOnline::GetOnlineUserId());
    return sForm;
}

HttpRequest* QorWeeklyMenu::SendEventRequest(const char16_t* pEndpoint, const QorEvent& event, const int* pScore)
{
    HttpRequestDesc desc = QorOnline::MakeEventRequest(2, pEndpoint, true);
    desc.sBody = MakeEventForm(event, pScore);
    return QorOnline::Send(desc);
}

void QorWeeklyMenu::ManageNetworkError(const HttpRequest& request)
{
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    pBoxes->HideMessageBox();
    s_iLastError = request.GetStatus() + 10;
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageNetworkError",
               "QorWeeklyMenu::ManageNetworkError() - HttpRequest returned an error : 0x%08x",
               static_cast<unsigned>(s_iLastError));
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageNetworkError",
               "QorWeeklyMenu::ManageNetworkError() - HttpRequest returned an error : %s", request.GetErrorText());
    pBoxes->PopMessageBox(4, Brenmor::StringId(kServerErrorBox), 0, nullptr, nullptr);
}

void QorWeeklyMenu::ManageServerError(int iErrorCode)
{
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    pBoxes->HideMessageBox();
    s_iLastError = iErrorCode;
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageServerError",
               "QorWeeklyMenu::ManageServerError() - HttpRequest returned an error : 0x%08x",
               static_cast<unsigned>(iErrorCode));
    pBoxes->PopMessageBox(4, Brenmor::StringId(kServerErrorBox), 0, nullptr, nullptr);
}
