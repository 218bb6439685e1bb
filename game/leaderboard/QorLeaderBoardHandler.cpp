// The handler's lifecycle, the race's score and ghost upload with its prompts, and the
// per-frame state machine. Viewing a board lives in QorLeaderBoardHandlerView.cpp.
#include "game/leaderboard/QorLeaderBoardHandler.h"

#include <array>
#include <string>

#include "game/common/QorMemberCallback.h"
#include "game/enums/QorOnlineEnums.h"
#include "game/leaderboard/QorLeaderBoardHandlerLog.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/online/LeaderBoardService.h"

using namespace Brenmor::Game;

// Gathers a race's scores and an optional ghost, posts them to the leaderboard service as one
// write request, and follows that request frame by frame. PostScoreBatch turns the batch and the
// prepared ghost into a saved request, SubmitScoreWrite sends it and keeps its id, and
// ManageLeaderBoard polls that id until it succeeds or a retry prompt is shown. A retry works from
// the saved request, so the batch can be emptied as soon as it is posted. Create must come before
// any use of the instance, and ManageLeaderBoard must run each frame for results and prompts to
// advance.
QorLeaderBoardHandler* QorLeaderBoardHandler::s_pInstance = nullptr;

namespace {

// Built once on first use; read-only afterwards.
const char* const* BuildBoardNames()
{
    // The order here fixes the board ids, since each code takes seven consecutive names: six
    // stages, then the overall. MX is at index 2, so it owns names 14 to 20, matching the eTable *
    // 7 + iTableType of GetBoardId.
    static constexpr const char* kRallyCodes[] = {"MC", "SE", "MX", "AR", "PT", "IT", "PL",
                                                  "FI", "DE", "AU", "FR", "ES", "GB"};
    static std::array<std::string, QorLeaderBoardHandler::kBoardCount> s_names;
    static std::array<const char*, QorLeaderBoardHandler::kBoardCount> s_pointers;
    size_t uId = 0;
    for (const char* pCode : kRallyCodes) {
        for (int iStage = 1; iStage <= 6; ++iStage)
            s_names[uId++] = std::string("RALLY_") + pCode + "_SS" + std::to_string(iStage);
        s_names[uId++] = std::string("RALLY_") + pCode + "_OVERALL";
    }
    // The thirteen rallies fill names 0 to 90, so week 1 lands at 91 and week 59 at 149. Weeks
    // below 10 get a leading zero.
    for (int iWeek = 1; iWeek <= 59; ++iWeek)
        s_names[uId++] = std::string("WEEKLY_CHALLENGE_") + (iWeek < 10 ? "0" : "") + std::to_string(iWeek);
    // Pointers are taken once the names are all in place, because assigning to a string afterwards
    // could leave its pointer dangling. Both arrays are static, so the returned table lives as
    // long as the program.
    for (size_t i = 0; i < s_names.size(); ++i)
        s_pointers[i] = s_names[i].c_str();
    return s_pointers.data();
}

Brenmor::CallbackPtr Bind(void (QorLeaderBoardHandler::*pFunction)(), QorLeaderBoardHandler* pHandler)
{
    return Brenmor::CallbackPtr(new QorMemberCallback<QorLeaderBoardHandler>(pFunction, pHandler));
}

} // namespace

const char* const* QorLeaderBoardHandler::s_BoardNames = BuildBoardNames();

// The instance is set before Init runs and stays set when Init fails. The caller then gets Init's
// code, and a second Create is refused with 0x10000 until Destroy has been called.
int QorLeaderBoardHandler::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorLeaderBoardHandler();
    return s_pInstance->Init();
}

// The service has to be created first, as the ghost rank limit is set through its instance. A
// failed creation returns before that pointer is used.
int QorLeaderBoardHandler::Init()
{
    const int iResult = LeaderBoardService::Create(kBoardCount, s_BoardNames);
    if (iResult != 0)
        return iResult;
    ClearGhostToUpload();
    m_DownloadedGhost.Clear();
    LeaderBoardService::s_pInstance->SetGhostRankLimit(kGhostRankLimit);
    return 0;
}

// Returns 0x10000 when there is no service. When a started service fails to stop, its code is
// returned and the service object is left in place rather than deleted.
int QorLeaderBoardHandler::ShutdownService()
{
    m_DownloadedGhost.Clear();
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (!pService)
        return 0x10000;
    if (pService->IsStarted()) { // one whose start failed has nothing to shut down
        const int iResult = pService->Destroy();
        if (iResult != 0)
            return iResult;
    }
    delete pService; // clears the instance
    return 0;
}

int QorLeaderBoardHandler::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    // the prompts' buttons call the handler, and its waiting boxes wait for it: none may
    // outlive it
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    for (const char* pId : {"UploadLeaderboard", "LoadingInProgressCancel", "DownloadGhost", "LeaderboardRetry",
                            "LeaderboardESLRetry", "LeaderboardESLCongratulation", "NoGhostData",
                            "UserAccess", "Network_CheckServiceAccess_NoOnlinePrivilege", "NetworkServerMaintenance",
                            "LeaderboardDeactivateParentalRestriction"}) {
        // The handler's prompts are put up both with an explicit layer and without one, so both
        // layers are searched. The id comparison keeps boxes that belong to other code on screen.
        for (int iLayer : {MessageBoxManager::kDefaultLayer, kPromptLayer})
            if (QMUMessageBoxContainer* pBox = pBoxes->GetMessageBox(iLayer);
                pBox && pBox->IsShown() && pBox->GetId() == Brenmor::StringId(pId))
                pBoxes->HideMessageBox(iLayer);
    }
    const int iResult = s_pInstance->ShutdownService();
    delete s_pInstance; // a handler whose service failed to stop still goes
    s_pInstance = nullptr;
    return iResult;
}

// ---- Scores and ghosts ----

int32_t QorLeaderBoardHandler::GetBoardId(int32_t eTable, int32_t iTableType)
{
    if (eTable >= QorLeaderboardTable::eTableMonteCarlo && eTable <= QorLeaderboardTable::eTableGreatBritain)
        return eTable * 7 + iTableType;
    // Weekly ids continue after the 91 rally boards: table 14 gives 14 + 77 = 91, the first weekly
    // name. iTableType plays no part here.
    return eTable + 77;
}

// The undefined table is what tells PostScoreBatch that no ghost goes with the scores, so it is
// reset together with the bytes.
void QorLeaderBoardHandler::ClearGhostToUpload()
{
    m_eGhostTable = QorLeaderboardTable::eTableUndef;
    m_iGhostTableType = kNoGhostType;
    m_GhostToUpload.Clear();
}

// Empties the buffer, records the target board and hands the buffer out to be filled before
// PostScoreBatch. If the caller's build fails, the blob stays empty and the scores are posted
// without a ghost, even though the board is set.
QorGhostData& QorLeaderBoardHandler::PrepareGhostToUpload(int32_t eTable, int32_t iTableType)
{
    m_GhostToUpload.Clear();
    m_eGhostTable = eTable;
    m_iGhostTableType = iTableType;
    return m_GhostToUpload;
}

int QorLeaderBoardHandler::AddScoreToBatch(int iScore, int eTable, int iTableType, int iCarModel, bool bTimeAttack)
{
    // A score of 0 means there is nothing to record: it is reported as success and the batch is
    // left as it was.
    if (iScore == 0)
        return 0;
    if (iCarModel < 0) {
        // a negative model would reach the packing as a huge one: refused the same way
        QOR_LB_LOG(Brenmor::Core::LOG_ERROR, "QorLeaderBoardHandler::AddScoreToBatch",
            "No vehicle model (%d) for score %d, not added", iCarModel, iScore);
        return 0x10000;
    }
    return m_ScoreBatch.AddScore(eTable, iTableType, iScore, static_cast<uint32_t>(iCarModel), bTimeAttack);
}

// Returns 0 once the request has been handed over, not once it has been written; the outcome
// arrives later through ManageUploadResult. An invalid batch is dropped, whereas a missing service
// or an offline player leaves the batch in place.
int QorLeaderBoardHandler::PostScoreBatch()
{
    static constexpr const char* kFunction = "QorLeaderBoardHandler::PostScoreBatch";
    if (m_ScoreBatch.IsEmpty())
        return 0x10000;
    if (!m_ScoreBatch.IsValid()) { // logged by the batch
        ClearScoreBatch();
        return 0x10000;
    }
    const LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (!pService || !pService->IsStarted()) {
        QOR_LB_LOG(Brenmor::Core::LOG_ERROR, kFunction, "no leaderboard service: %d score(s) not posted",
            m_ScoreBatch.GetCount());
        return 0x10000;
    }
    const GameEngine* pEngine = GameEngine::s_pInstance;
    // Without an engine or a profile the online check is skipped and the request carries profile
    // id 0.
    const ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr;
    if (pProfile && !pProfile->IsUserOnline(0)) {
        // offline the write could only fail: no upload, no retry prompt over the game; the
        // batch stays until the next race's end starts its own
        QOR_LB_LOG(Brenmor::Core::LOG_INFO, kFunction, "The player is offline: %d score(s) not posted",
                   m_ScoreBatch.GetCount());
        return 0x10000;
    }
    LeaderBoardWriteRequest request;
    request.iProfileId = pProfile ? pProfile->GetProfileId(0) : 0;
    // GetSize waits for a ghost compression still running, so this call can block for the rest of
    // it. A compression that failed gives size 0, and the scores then go alone.
    if (m_eGhostTable != QorLeaderboardTable::eTableUndef && m_GhostToUpload.GetSize() > 0) {
        // the request keeps its own bytes: the race flow may rebuild or free its buffer at once
        request.iGhostBoardId = GetBoardId(m_eGhostTable, m_iGhostTableType);
        const uint8_t* pData = m_GhostToUpload.GetData();
        request.pGhost = std::make_shared<const std::vector<uint8_t>>(pData, pData + m_GhostToUpload.GetSize());
    }
    // a weekly upload is one whose scores go to a weekly challenge, whatever board the ghost names
    m_bWeeklyUpload = false;
    for (int32_t i = 0; i < m_ScoreBatch.GetCount(); ++i) {
        const QorLeaderboardScoreBatch::Entry& entry = m_ScoreBatch.GetEntry(i);
        m_bWeeklyUpload = m_bWeeklyUpload || QorLeaderboardScoreBatch::IsWeeklyTable(entry.eTable);
        LeaderBoardWriteRequest::BoardEntry board;
        board.iBoardId = GetBoardId(entry.eTable, entry.iTableType);
        board.aColumns.push_back(LeaderBoardColumn::Int32(entry.iValue));
        request.aEntries.push_back(std::move(board));
    }
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    m_bEventUpload = pRaces && pRaces->m_CurrentEvent.m_eKind == QorOnlineEventType::DLC;
    // The request has been moved from after this line, so later code has to read m_SavedWrite. It
    // is kept whole for OnRetryUpload to send again.
    m_SavedWrite = std::move(request);
    m_LastWrite = m_ScoreBatch;
    QOR_LB_LOG(Brenmor::Core::LOG_INFO, kFunction, "%d score(s) posted, ghost of %d bytes", m_ScoreBatch.GetCount(),
        m_SavedWrite.pGhost ? static_cast<int>(m_SavedWrite.pGhost->size()) : 0);
    // Must be reset before the new write, since a true left from an earlier upload would make a
    // retry resend the ghost without the scores.
    m_bScoreWriteSucceeded = false;
    SubmitScoreWrite();
    ClearScoreBatch();
    return 0;
}

void QorLeaderBoardHandler::SubmitScoreWrite()
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    m_bAwaitingUpload = true;
    // an id of 0 (no running service) reads as a failed upload on the next frame
    m_uUploadRequestId = pService ? pService->Write(m_SavedWrite) : 0;
}

void QorLeaderBoardHandler::ClearScoreBatch() { m_ScoreBatch.Clear(); }

// Covers the whole upload: a write running, a write waiting, or a ghost requested while no task is
// running. The last case bridges the gap between two tasks, where the upload prompt would
// otherwise be taken down too early.
bool QorLeaderBoardHandler::IsUploadInProgress()
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (!pService || !pService->IsStarted())
        return false;
    const int32_t iCurrent = pService->GetCurrentTaskKind();
    if (iCurrent == E_TASK_WRITE || iCurrent == E_TASK_WRITE_GAME_DATA)
        return true;
    // writes wait before reads: a waiting write is the first waiting task
    const int32_t iPending = pService->GetPendingTaskKind();
    if (iPending == E_TASK_WRITE || iPending == E_TASK_WRITE_GAME_DATA)
        return true;
    return iCurrent < 0 && pService->IsGameDataUploadRequested();
}

// Clears the error and prompt state first, because ManageLeaderBoard holds back retrieval while
// the retry prompt is flagged. It then resends either the full saved request or the ghost alone.
void QorLeaderBoardHandler::OnRetryUpload()
{
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    if (pBoxes->IsMessagePoped(kPromptLayer))
        pBoxes->HideMessageBox(kPromptLayer);
    m_iRetrieveState = kStateIdle;
    m_iErrorCode = LB_ERROR_NONE;
    m_bErrorPromptShowing = false;
    m_bRetryPromptShowing = false;
    if (!m_bScoreWriteSucceeded) {
        SubmitScoreWrite();
        return;
    }
    // the scores are on their boards: only the ghost goes again
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    m_bAwaitingUpload = true;
    m_uUploadRequestId = pService ? pService->ResendGameData() : 0;
}

// Until this flag is cleared, ManageLeaderBoard returns before its retrieval step.
void QorLeaderBoardHandler::OnCongratulationClosed() { m_bCongratulationShowing = false; }

// ---- Per frame ----

void QorLeaderBoardHandler::ManageLeaderBoard()
{
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    // The flag is cleared before the call, so an entry deferred again during it would be kept for
    // the next frame.
    if (m_bDeferredEntry) {
        m_bDeferredEntry = false;
        pBoxes->HideMessageBox(MessageBoxManager::kDefaultLayer);
        TryEnterLeaderBoard(m_eDeferredTable, m_iDeferredTableType);
    }
    // The prompt waits while the layer already shows a message, and is tried again on later frames
    // as long as the upload runs.
    if (IsUploadInProgress() && !pBoxes->IsMessagePoped(kPromptLayer)) {
        m_bUploadPromptShowing = true;
        pBoxes->PopMessageBox(kPromptLayer, Brenmor::StringId("UploadLeaderboard"), 0, nullptr, nullptr);
    }
    if (m_bAwaitingUpload)
        ManageUploadResult();
    // an upload no longer followed (the player left it) must not leave its prompt up for ever
    if (m_bUploadPromptShowing && !m_bAwaitingUpload && !IsUploadInProgress()) {
        m_bUploadPromptShowing = false;
        // The layer may meanwhile show a different box, such as the retry prompt, so it is hidden
        // only if it is still the upload one.
        if (const QMUMessageBoxContainer* pBox = pBoxes->GetMessageBox(kPromptLayer);
            pBox && pBox->IsShown() && pBox->GetId() == Brenmor::StringId("UploadLeaderboard"))
            pBoxes->HideMessageBox(kPromptLayer);
    }
    if (m_bCongratulationShowing || m_bRetryPromptShowing)
        return;
    // A pending weekly score request needs the retrieval step even when no board has been entered.
    if (!m_bEntered && !IsWeeklyScoreRequestPending())
        return;
    ManageRetrieve();
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    // A needed retrieval stays flagged while another is running, has failed or is being cancelled,
    // and starts on the first frame when none of these holds.
    if (m_iRetrieveState != kStateRetrieving && m_iRetrieveState != kStateFailed &&
        !(pService && pService->IsCancelRequested()) && m_bRetrieveNeeded) {
        StartRetrieve();
        m_bRetrieveNeeded = false;
    }
}

// Acts on OK and ERROR; with any other status nothing is closed and the request is polled again
// next frame.
void QorLeaderBoardHandler::ManageUploadResult()
{
    static constexpr const char* kFunction = "QorLeaderBoardHandler::ManageLeaderBoard";
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    LeaderBoardRequestState state;
    if (pService && m_uUploadRequestId != 0) {
        state = pService->GetRequestState(m_uUploadRequestId);
    } else {
        state.iStatus = LB_STATUS_ERROR;
        state.iError = LB_ERROR_CONNECTION_ERROR;
    }
    // Remembered as soon as the scores are in, while the ghost may still be on its way. If the
    // ghost then fails, the retry sends just the ghost and does not write the scores twice.
    if (state.bScoresWritten)
        m_bScoreWriteSucceeded = true;
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    if (state.iStatus == LB_STATUS_OK) {
        // the request's state covers its ghost: OK means the ghost is attached too
        m_bScoreWriteSucceeded = true;
        pBoxes->HideMessageBox(kPromptLayer);
        // The service pointer is non-null here, since the branch without a service sets an error
        // status. A negative rank in the state means none was given, so the service's last
        // uploaded rank is used.
        const int32_t iRank = state.iNewRank >= 0 ? state.iNewRank : pService->GetLastUploadedRank();
        m_iLastUploadRank = iRank;
        QOR_LB_LOG(Brenmor::Core::LOG_INFO, kFunction, "Rank : %d", iRank);
        // Needs a weekly score, a DLC event and a rank from 1 to the limit; rank 0 or below does
        // not qualify.
        if (m_bWeeklyUpload && m_bEventUpload && iRank >= 1 && iRank <= kCongratulationRankLimit) {
            QOR_LB_LOG(Brenmor::Core::LOG_INFO, kFunction, "Show congratulation popup");
            pBoxes->PopMessageBox(kPromptLayer, Brenmor::StringId("LeaderboardESLCongratulation"), 0,
                                  Bind(&QorLeaderBoardHandler::OnCongratulationClosed, this), nullptr);
            m_bCongratulationShowing = true;
        }
        m_bUploadPromptShowing = false;
        m_bAwaitingUpload = false;
        m_bWeeklyUpload = false;
        m_bRetryPromptShowing = false;
        m_bScoreWriteSucceeded = false;
        m_bEventUpload = false;
    } else if (state.iStatus == LB_STATUS_ERROR) {
        QOR_LB_LOG(Brenmor::Core::LOG_ERROR, kFunction, "Leaderboard upload failed (error %d, scores %s)",
            state.iError, m_bScoreWriteSucceeded ? "written" : "not written");
        pBoxes->HideMessageBox(kPromptLayer);
        // The weekly and event flags are left set on failure, unlike on success, so a retry that
        // succeeds can still lead to the congratulation. The first callback retries, the second
        // leaves the board.
        pBoxes->PopMessageBox(kPromptLayer,
                              Brenmor::StringId(m_bWeeklyUpload ? "LeaderboardESLRetry" : "LeaderboardRetry"), 0,
                              Bind(&QorLeaderBoardHandler::OnRetryUpload, this),
                              Bind(&QorLeaderBoardHandler::ExitLeaderBoard, this));
        // Also keeps ShowRetrieveError from opening a second prompt over this one; OnRetryUpload
        // clears it.
        m_bErrorPromptShowing = true;
        m_bRetryPromptShowing = true;
        m_bUploadPromptShowing = false;
        m_bAwaitingUpload = false;
        m_bCongratulationShowing = false;
    }
}

// Shows one error at a time: while a prompt is flagged, further calls do nothing.
void QorLeaderBoardHandler::ShowRetrieveError()
{
    if (m_bErrorPromptShowing)
        return;
    // These general errors are narrowed to "not connected" when the profile says the player is
    // offline. The stored code itself changes, so later readers see the narrower reason.
    if (m_iErrorCode == LB_ERROR_CONNECTION_ERROR || m_iErrorCode == LB_ERROR_DATA_ERROR ||
        m_iErrorCode == LB_ERROR_OTHER) {
        const GameEngine* pEngine = GameEngine::s_pInstance;
        const ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr;
        if (pProfile && !pProfile->IsUserOnline(0))
            m_iErrorCode = LB_ERROR_USER_NOT_CONNECTED;
    }
    MessageBoxManager* pBoxes = MessageBoxManager::GetInstance();
    if (pBoxes->IsMessagePoped(MessageBoxManager::kDefaultLayer))
        pBoxes->HideMessageBox(MessageBoxManager::kDefaultLayer);
    // the waiting box sits on a higher layer and would keep the error from the player
    if (const QMUMessageBoxContainer* pWaiting = pBoxes->GetMessageBox(kPromptLayer);
        pWaiting && pWaiting->IsShown() && pWaiting->GetId() == Brenmor::StringId("LoadingInProgressCancel"))
        pBoxes->HideMessageBox(kPromptLayer);
    const char* pKey = "UserAccess";
    switch (m_iErrorCode) {
    case LB_ERROR_USER_NO_ONLINE_PRIVILEGE:
        pKey = "Network_CheckServiceAccess_NoOnlinePrivilege";
        break;
    case LB_ERROR_ATTACHMENT_NOT_FOUND:
        pKey = "NoGhostData";
        break;
    case LB_ERROR_SERVER_MAINTENANCE:
        pKey = "NetworkServerMaintenance";
        break;
    case LB_ERROR_PARENTAL:
        pKey = "LeaderboardDeactivateParentalRestriction";
        break;
    default:
        break;
    }
    // A missing ghost concerns one entry, so closing its message has its own callback, while the
    // other errors leave the leaderboard.
    const bool bNoGhost = m_iErrorCode == LB_ERROR_ATTACHMENT_NOT_FOUND;
    pBoxes->PopMessageBox(Brenmor::StringId(pKey),
                          Bind(bNoGhost ? &QorLeaderBoardHandler::OnNoGhostDataClosed
                                        : &QorLeaderBoardHandler::ExitLeaderBoard,
                               this),
                          nullptr);
    m_bErrorPromptShowing = true;
}
