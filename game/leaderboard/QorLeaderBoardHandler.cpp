#include "game/leaderboard/QorLeaderBoardHandler.h"

#include <array>
#include <string>

#include "game/leaderboard/QorScoreWriteTask.h"
#include "platform/core/Log.h"
#include "runtime/online/LeaderBoardService.h"

QorLeaderBoardHandler* QorLeaderBoardHandler::s_pInstance = nullptr;

namespace {

// Built once on first use; read-only afterwards.
const char* const* BuildBoardNames()
{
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
    for (int iWeek = 1; iWeek <= 59; ++iWeek)
        s_names[uId++] = std::string("WEEKLY_CHALLENGE_") + (iWeek < 10 ? "0" : "") + std::to_string(iWeek);
    for (size_t i = 0; i < s_names.size(); ++i)
        s_pointers[i] = s_names[i].c_str();
    return s_pointers.data();
}

} // namespace

const char* const* QorLeaderBoardHandler::s_BoardNames = BuildBoardNames();

int QorLeaderBoardHandler::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorLeaderBoardHandler();
    return s_pInstance->Init();
}

int QorLeaderBoardHandler::Init()
{
    const int iResult = LeaderBoardService::Create(kBoardCount, s_BoardNames);
    if (iResult != 0)
        return iResult;
    LeaderBoardService::s_pInstance->SetGhostRankLimit(10);
    return 0;
}

int QorLeaderBoardHandler::ShutdownService()
{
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
    const int iResult = s_pInstance->ShutdownService();
    delete s_pInstance; // a handler whose service failed to stop still goes
    s_pInstance = nullptr;
    return iResult;
}

void QorLeaderBoardHandler::ManageLeaderBoard()
{
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (m_bPostPending && pService && pService->IsStarted() && !pService->IsBusy())
        SubmitScoreWrite();
}

void QorLeaderBoardHandler::SubmitScoreWrite()
{
    m_LastWrite = m_ScoreBatch;
    LeaderBoardService::s_pInstance->PushTask(new QorScoreWriteTask(m_ScoreBatch));
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorLeaderBoardHandler::ManageLeaderBoard",
               "%d score(s) handed to the leaderboard service", m_ScoreBatch.GetCount());
    m_ScoreBatch.Clear();
    m_bPostPending = false;
}

int32_t QorLeaderBoardHandler::GetBoardId(int32_t eTable, int32_t iTableType)
{
    if (eTable >= QorLeaderboardTable::eTableMonteCarlo && eTable <= QorLeaderboardTable::eTableGreatBritain)
        return eTable * 7 + iTableType;
    return eTable + 77;
}

int QorLeaderBoardHandler::AddScoreToBatch(int iScore, int eTable, int iBoard, int iCarModel, bool bTimeAttack)
{
    if (iScore == 0)
        return 0;
    if (iCarModel < 0) {
        // a negative model would reach the packing as a huge one: refused the same way
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorLeaderBoardHandler::AddScoreToBatch",
                   "No vehicle model (%d) for score %d, not added", iCarModel, iScore);
        return 0x10000;
    }
    return m_ScoreBatch.AddScore(eTable, iBoard, iScore, static_cast<uint32_t>(iCarModel), bTimeAttack);
}

int QorLeaderBoardHandler::PostScoreBatch()
{
    if (m_ScoreBatch.IsEmpty())
        return 0x10000;
    if (!m_ScoreBatch.IsValid()) { // logged by the batch
        ClearScoreBatch();
        return 0x10000;
    }
    const LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    if (!pService || !pService->IsStarted()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorLeaderBoardHandler::PostScoreBatch",
                   "no leaderboard service: %d score(s) not posted", m_ScoreBatch.GetCount());
        return 0x10000;
    }
    // The per-frame update hands the batch to the service once it is free; until then the
    // post stays pending.
    m_bPostPending = true;
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorLeaderBoardHandler::PostScoreBatch", "%d score(s) waiting for the service",
               m_ScoreBatch.GetCount());
    return 0;
}

void QorLeaderBoardHandler::ClearScoreBatch()
{
    m_ScoreBatch.Clear();
    m_bPostPending = false;
}

void QorLeaderBoardHandler::ClearGhostToUpload(int eTable, int iSpecial)
{
    m_GhostToUpload.Clear();
    m_eGhostUploadTable = eTable;
    m_iGhostUploadSpecial = iSpecial;
}

void QorLeaderBoardHandler::ClearDownloadedGhost()
{
    m_DownloadedGhost.Clear();
    m_iGhostTime = 0;
}
