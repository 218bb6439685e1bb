// The weekly menu's frame: the countdown, the event server's answers (may the player try,
// the try registered, the past events), the scores and the ghost asked of the leaderboard
// handler; the registered launch and the two error prompts.
#include "game/online/QorWeeklyMenu.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/online/QorOnlineServices.h"
#include "game/online/QorServerReply.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "runtime/online/HttpClient.h"

using namespace Brenmor;

namespace {

// Runs the menu frame by frame: each request sits in a pointer slot, and a poll method takes it
// out once it has finished. A registered launch goes through two questions. LaunchSpecial asks
// whether the player may try, ActOnTryAnswer then registers the try, after a confirmation for
// events limited to one a day, and PollSetTryRequest launches the race when the server accepts.
// The methods hand results to one another through m_bTryAllowed and m_bTryAnswerArrived. Failures
// on the way end in one of two prompts, which share the static error code and text.
Game::MessageBoxManager* Boxes() { return Game::MessageBoxManager::GetInstance(); }

// Takes a finished request out of its slot: the caller reads it, then it is deleted.
std::unique_ptr<HttpRequest> TakeFinished(HttpRequest*& pSlot)
{
    // Null covers both an empty slot and a request still running; the callers treat them alike and
    // look again next frame.
    if (!pSlot || !pSlot->IsFinished())
        return nullptr;
    std::unique_ptr<HttpRequest> pRequest(pSlot);
    // Emptied before the caller reads the answer, so the same request is not handled twice and the
    // slot is free for a new one.
    pSlot = nullptr;
    return pRequest;
}

void SetOfficialTry(bool bOfficial)
{
    if (QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        pRaces->m_bWeeklyTry = bOfficial;
}

// The error prompt's body: the prompt text with the detail in place of its "%ls" (the text
// is data, never used as a format), or after it.
std::u16string ErrorBody(const std::u16string& sDetail)
{
    std::u16string sBody = QorMenuText("PROMPT_MSG_QOR_SERVER_ERROR");
    // Only the first placeholder is replaced, over its three characters: "Error %ls" with "17"
    // becomes "Error 17".
    const size_t uAt = sBody.find(u"%ls");
    if (uAt != std::u16string::npos)
        return sBody.replace(uAt, 3, sDetail);
    // An empty prompt text gives the detail alone, without a leading space.
    return sBody.empty() ? sDetail : sBody + u" " + sDetail;
}

std::u16string Decimal(int iValue)
{
    char acText[16];
    std::snprintf(acText, sizeof(acText), "%d", iValue);
    // The text holds only ASCII digits and perhaps a minus sign, so each char can be widened on
    // its own.
    return std::u16string(acText, acText + std::char_traits<char>::length(acText));
}

} // namespace

// One frame of the menu; the order of the steps matters. The try answers are polled before
// ActOnTryAnswer, so an answer is acted on in the frame it arrives, while a registration sent from
// there is first polled in the next frame.
int QorWeeklyMenu::Manage()
{
    // 1. The countdown, and the event's end while the menu is open.
    if (m_CurrentEvent.m_bIsEventActive) {
        if (!m_CurrentEvent.HasEnded()) {
            // A past event has nothing to count down, so the counter is left alone while one is
            // displayed.
            if (m_bInfoShown && !m_bPastEventShown && m_pEventInfo)
                FillCountdown(m_pEventInfo->GetChild("Compteur_Restant"));
        } else {
            // Clearing the flag makes this branch run once, as the outer test fails from the next
            // frame on.
            m_CurrentEvent.m_bIsEventActive = false;
            QMU_LOG(Core::LOG_INFO, 1, "  the event has ended");
            FillEventInfoPanel(m_pEventInfo.Get(), m_CurrentEvent);
            // FillEventInfoPanel has just blanked the record fields, so the scores are asked for
            // again, and m_bWaitingScores makes PollScores write them.
            if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance)
                pBoards->GetPlayerAndTopWeeklyScore(m_CurrentEvent.m_bTimeAttack, m_CurrentEvent.m_eLeaderboardTableID);
            m_bWaitingScores = true;
            RefreshRaceItems();
        }
    }
    // 2. The event's pictures.
    m_PictureFetcher.Manage();
    // 3-5. The event server's answers.
    PollOpeningTryRequest();
    // Answer to LaunchSpecial's question; it may set the flags that ActOnTryAnswer reads further
    // down.
    PollLaunchTryRequest();
    PollSetTryRequest();
    // 6. What the player may do with the answer.
    ActOnTryAnswer();
    // 7-9. Past events, scores, the ghost.
    PollPastEvents();
    PollScores();
    PollGhost();
    // 10. The selected row decides the Y legend.
    if (m_bLeaderboardShown)
        if (const QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance)
            if (pBoards->GetSelectedRank() != m_iLastSeenRank)
                RefreshButtonLegend();
    // 11.
    m_RankingPanel.Manage();
    // 12. Back from a stage that refused the ghost watched from this board: the player is told
    // why once the board is read.
    if (m_bLeaderboardShown && !m_bGhostRequested)
        if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
            pBoards && pBoards->GetRetrieveState() != QorLeaderBoardHandler::kStateRetrieving)
            pBoards->TellRefusedGhost(QorLeaderBoardHandler::WatchOrigin::WeeklyEvent);
    return 0;
}

// Handles the answer that decides how today's cell looks. It does not set m_bTryAllowed to true:
// LaunchSpecial asks the server again before a launch.
void QorWeeklyMenu::PollOpeningTryRequest()
{
    std::unique_ptr<HttpRequest> pRequest = TakeFinished(m_pOpeningTryRequest);
    if (!pRequest)
        return;
    m_bTryAllowed = false;
    if (pRequest->HasFailed()) {
        ManageNetworkError(*pRequest);
        return;
    }
    QorServerReply reply;
    if (reply.ParseFromJson(pRequest->GetResponseView()) != 0)
        return;
    if (reply.IsSuccess()) {
        QMU_LOG(Core::LOG_INFO, 1, "  try allowed");
        char acCell[32];
        // With m_iTodayCell at 5 this names "Compteur_Jours.Case5", the cell FillDayStrip marked
        // as present.
        std::snprintf(acCell, sizeof(acCell), "Compteur_Jours.Case%d", m_iTodayCell);
        if (m_pEventInfo)
            m_pEventInfo->SubAutoplay(acCell, "selection_present");
    } else if (reply.GetError() == QorServerError::E_EVENT_ALLREADY_DONE) {
        QMU_LOG(Core::LOG_INFO, 1, "  already done today");
    } else {
        ManageServerError(reply.GetError());
    }
}

// Turns the server's answer into the two flags and launches nothing itself. Errors leave
// m_bTryAnswerArrived unset, so ActOnTryAnswer does nothing after a failed request.
void QorWeeklyMenu::PollLaunchTryRequest()
{
    std::unique_ptr<HttpRequest> pRequest = TakeFinished(m_pLaunchTryRequest);
    if (!pRequest)
        return;
    if (pRequest->HasFailed()) {
        ManageNetworkError(*pRequest);
        return;
    }
    QorServerReply reply;
    if (reply.ParseFromJson(pRequest->GetResponseView()) != 0)
        return;
    if (reply.IsSuccess()) {
        m_bTryAllowed = true;
        m_bTryAnswerArrived = true;
    } else if (reply.GetError() == QorServerError::E_EVENT_ALLREADY_DONE) {
        m_bTryAllowed = false;
        m_bTryAnswerArrived = true;
    } else {
        ManageServerError(reply.GetError());
    }
}

// Last step of a registered launch: the race starts only after the server has accepted the try.
void QorWeeklyMenu::PollSetTryRequest()
{
    std::unique_ptr<HttpRequest> pRequest = TakeFinished(m_pSetTryRequest);
    if (!pRequest)
        return;
    if (pRequest->HasFailed()) {
        SetOfficialTry(false);
        ManageNetworkError(*pRequest);
        return;
    }
    QorServerReply reply;
    if (reply.ParseFromJson(pRequest->GetResponseView()) != 0)
        return;
    if (reply.IsSuccess()) {
        // The mark is set before LaunchEventRace, which reads it for its log. An event without the
        // daily limit keeps the false set by ActOnTryAnswer and runs as unregistered.
        if (m_CurrentEvent.m_bLimitedTryPerDay)
            SetOfficialTry(true);
        QMU_LOG(Core::LOG_INFO, 1, "  try registered");
        LaunchEventRace();
    } else {
        ManageServerError(reply.GetError());
    }
}

void QorWeeklyMenu::ActOnTryAnswer()
{
    if (!m_bTryAnswerArrived)
        return;
    // Cleared at once so that one answer is acted on in one frame only.
    m_bTryAnswerArrived = false;
    // Each launch begins unofficial; the mark is given back by PollSetTryRequest when the try is
    // accepted.
    SetOfficialTry(false);
    const bool bLimited = m_CurrentEvent.m_bLimitedTryPerDay;
    if (m_bTryAllowed) {
        QMU_LOG(Core::LOG_INFO, 1, "  try allowed");
        // A limited try is used up by registering it, so the player confirms first and the request
        // is sent from the box's callback. Without the limit there is nothing to lose and it goes
        // out directly.
        if (bLimited) {
            // LaunchSpecial may have left the loading box up, so it is taken down before the
            // question is shown.
            Boxes()->HideMessageBox();
            Boxes()->PopMessageBox(StringId(kTryConfirmBox),
                                   QorMakeGuardedCallback(m_pLife, &QorWeeklyMenu::SendSetPlayerTry, this), nullptr,
                                   kPromptLayer);
        } else {
            SendSetPlayerTry();
        }
    } else if (bLimited) {
        // (the refusal is the player's to see: on the terminal as well as in the box)
        QMU_LOG(Core::LOG_WARNING, 1, "  already done today: this event takes one try a day");
        Boxes()->HideMessageBox();
        Boxes()->PopMessageBox(StringId(kAlreadyDoneBox), nullptr, nullptr, kPromptLayer);
    }
}

void QorWeeklyMenu::PollPastEvents()
{
    std::unique_ptr<HttpRequest> pRequest = TakeFinished(m_pPastEventsRequest);
    if (!pRequest)
        return;
    // a failed list only leaves the bumpers without past events
    const std::string_view sBody = pRequest->GetResponseView();
    // The search is case-sensitive: a content type that spells the charset in capitals is turned
    // down below.
    const bool bUtf8 = pRequest->GetContentType().find(u"utf-8") != std::u16string::npos;
    if (pRequest->HasFailed() || !pRequest->HasSupportedContentType() || !bUtf8 || sBody.empty() ||
        sBody.size() > QorEvent::kMaxReplyBytes)
        return;
    // sBody is a view into the request's response, so pRequest has to stay alive until this call
    // has returned.
    ReadPastEvents(sBody, m_CurrentEvent.m_eKind.GetIntValue(), m_aPastEvents);
    QMU_LOG(Core::LOG_INFO, 1, "  %zu past events", m_aPastEvents.size());
    if (!m_aPastEvents.empty())
        RefreshButtonLegend();
}

// Appends to aEvents the entries listed under the given kind's name and returns how many were
// added. Entries already in the vector stay, and they count towards kMaxPastEvents.
size_t QorWeeklyMenu::ReadPastEvents(std::string_view sBody, int eKind, std::vector<QorEvent>& aEvents)
{
    if (sBody.empty() || sBody.size() > QorEvent::kMaxReplyBytes || eKind < 0 || eKind >= QorOnlineEventType::Count)
        return 0;
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an object and is stopped by the next test.
    const nlohmann::json answer = nlohmann::json::parse(sBody, nullptr, false);
    if (!answer.is_object())
        return 0;
    const auto found = answer.find(QorOnlineEventType(eKind).GetName());
    if (found == answer.end() || !found->is_array())
        return 0;
    size_t uAdded = 0;
    for (const nlohmann::json& element : *found) {
        if (aEvents.size() >= kMaxPastEvents)
            break; // bounded: the bumpers need no more than a season of weeks
        QorEvent past;
        // An entry that cannot be read is skipped without giving up the rest: of three entries
        // with one unreadable, two are added and 2 is returned.
        if (past.FillFromJson(element) == 0) {
            // The kind comes from the list the entry was found in, so it is set after the entry's
            // own fields have been read.
            past.m_eKind = QorOnlineEventType(eKind);
            aEvents.push_back(std::move(past));
            ++uAdded;
        }
    }
    return uAdded;
}

// The best score and the player's own are shown independently, each as soon as its request is
// done. Until neither is pending the ready texts are written again every frame.
void QorWeeklyMenu::PollScores()
{
    const QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    if (!m_bWaitingScores || !pBoards)
        return;
    Graphics::FlashRenderer* pPanel = ShownPanel();
    if (!pBoards->IsTopScoreRequested() && pPanel) {
        // The same text goes to the points field and the time field, so this code need not know
        // which of them the panel's label displays.
        pPanel->FillSublabel("TXT_ScoreOnline", pBoards->GetTopScoreText().c_str());
        pPanel->FillSublabel("TXT_TempsOnline", pBoards->GetTopScoreText().c_str());
    }
    if (!pBoards->IsPlayerScoreRequested() && pPanel) {
        pPanel->FillSublabel("TXT_ScorePersonnel", pBoards->GetPlayerScoreText().c_str());
        pPanel->FillSublabel("TXT_TempsPersonnel", pBoards->GetPlayerScoreText().c_str());
    }
    if (!pBoards->IsWeeklyScoreRequestPending()) {
        m_bWaitingScores = false;
        QMU_LOG(Core::LOG_INFO, 1, "  best online %s, yours %s", Core::WideToUtf8(pBoards->GetTopScoreText()).c_str(),
                Core::WideToUtf8(pBoards->GetPlayerScoreText()).c_str());
    }
}

void QorWeeklyMenu::PollGhost()
{
    QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    // The request flag stays set while the download runs, so the test is repeated each frame until
    // it stops.
    if (!pBoards || !pBoards->IsEntered() || !m_bGhostRequested || pBoards->IsGhostDownloadRunning())
        return;
    // Cleared before the outcome is examined, so one request leads to one launch or one message.
    m_bGhostRequested = false;
    // LaunchWithGhost reads the ghost's header without checking it, so both tests have to come
    // first.
    if (pBoards->HasGhostData() && pBoards->GetDownloadedGhost().IsCurrentFormat()) {
        LaunchWithGhost();
    } else {
        QMU_LOG(Core::LOG_INFO, 1, "  no ghost to race");
        // the handler may be telling it already, with its own answer to run: never over it
        if (!Boxes()->IsMessagePoped(StringId(kNoGhostBox)))
            Boxes()->PopMessageBox(StringId(kNoGhostBox));
    }
}

// First step of a registered launch. It only sends the question; the answer is picked up in a
// later frame by PollLaunchTryRequest.
void QorWeeklyMenu::LaunchSpecial()
{
    if (m_pLaunchTryRequest)
        return; // one question at a time
    // Drops the permission left by an earlier question, so it cannot apply to this launch.
    m_bTryAllowed = false;
    if (QorOnline::GetHttpClient() && QorOnline::IsPlatformAvailable()) {
        // A box already on screen is kept, and the loading box is not stacked on top of it.
        if (!Boxes()->IsAMessageBoxPoped())
            Boxes()->PopMessageBox(StringId(kLoadingBox), nullptr, nullptr, kLoadingLayer);
        m_pLaunchTryRequest = SendEventRequest(u"/events/CanPlayerTry", m_CurrentEvent);
    } else {
        QMU_LOG(Core::LOG_WARNING, 1, "  no platform: no registered try can start");
    }
    // the race is about to load: the board reads have no screen left to fill. Only a read is
    // cancelled: an earlier race's score upload still running must reach its board.
    if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance) {
        pBoards->CancelCurrentRead();
        pBoards->ClearWeeklyScoreRequests();
    }
}

// Reached from the confirmation box for limited events and straight from ActOnTryAnswer for the
// others, so a box may or may not be showing.
void QorWeeklyMenu::SendSetPlayerTry()
{
    if (!Boxes()->IsAMessageBoxPoped())
        Boxes()->PopMessageBox(StringId(kLoadingBox), nullptr, nullptr, kLoadingLayer);
    // The slot holds one request, so an earlier one is cancelled before its pointer is
    // overwritten.
    QorOnline::Cancel(m_pSetTryRequest);
    m_pSetTryRequest = SendEventRequest(u"/events/SetPlayerTry", m_CurrentEvent);
}

// For requests that failed before giving a usable server answer; ManageServerError handles the
// codes found inside a reply.
void QorWeeklyMenu::ManageNetworkError(const HttpRequest& request)
{
    Game::MessageBoxManager* pBoxes = Boxes();
    pBoxes->HideMessageBox();
    // The status is shifted by 10 for the player and the log: a status of 7 is shown as 17 and
    // logged as 0x00000011.
    s_iLastError = request.GetStatus() + 10;
    // Set first as the general message; a certificate problem below replaces the whole text,
    // number included.
    s_sLastErrorText = ErrorBody(Decimal(s_iLastError));
    // a refused certificate is named: the player (or the server's operator) can act on it
    switch (request.GetCertificateProblem()) {
    case HttpRequest::CertificateProblem::NotTrusted: s_sLastErrorText = QorMenuText("EVENT_CERTIFICATE_NOT_TRUSTED"); break;
    case HttpRequest::CertificateProblem::Expired: s_sLastErrorText = QorMenuText("EVENT_CERTIFICATE_EXPIRED"); break;
    case HttpRequest::CertificateProblem::WrongHost: s_sLastErrorText = QorMenuText("EVENT_CERTIFICATE_WRONG_HOST"); break;
    case HttpRequest::CertificateProblem::None: break;
    }
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageNetworkError",
               "QorWeeklyMenu::ManageNetworkError() - HttpRequest returned an error : 0x%08x",
               static_cast<unsigned>(s_iLastError));
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageNetworkError",
               "QorWeeklyMenu::ManageNetworkError() - HttpRequest returned an error : %s", request.GetErrorText());
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageNetworkError", "The player is told: %s",
               Core::WideToUtf8(s_sLastErrorText).c_str());
    pBoxes->PopMessageBox(kErrorLayer, StringId(kServerErrorBox), 0, nullptr, nullptr);
}

// Three codes have a sentence of their own; another code is shown as its decimal number, so 42
// appears as "42" in the prompt and as 0x0000002a in the log.
void QorWeeklyMenu::ManageServerError(int iErrorCode)
{
    Game::MessageBoxManager* pBoxes = Boxes();
    pBoxes->HideMessageBox();
    // Kept as received, without the shift of 10 that network errors get.
    s_iLastError = iErrorCode;
    s_sLastErrorText = ErrorBody(iErrorCode == QorServerError::E_EVENT_NOT_ACTIVE ? QorMenuText("EVENT_ENDED")
                                 : iErrorCode == kServerErrorTimeNotDrivable   ? QorMenuText("EVENT_TIME_NOT_DRIVABLE")
                                 : iErrorCode == kServerErrorTooManyOpenTries  ? QorMenuText("EVENT_TOO_MANY_OPEN_TRIES")
                                                                               : Decimal(iErrorCode));
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageServerError",
               "QorWeeklyMenu::ManageServerError() - HttpRequest returned an error : 0x%08x",
               static_cast<unsigned>(iErrorCode));
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWeeklyMenu::ManageServerError", "The player is told: %s",
               Core::WideToUtf8(s_sLastErrorText).c_str());
    pBoxes->PopMessageBox(kErrorLayer, StringId(kServerErrorBox), 0, nullptr, nullptr);
}
