// The leaderboard service's published state: everything here is read or written under the
// state lock, by the main thread (readers) and the worker's tasks (writers).
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/render/RenderUtils.h"
#include "runtime/online/LeaderBoardBase.h"

namespace Brenmor::Game {

namespace {

const char* KindName(int32_t iKind)
{
    switch (iKind) {
    case E_TASK_WRITE: return "E_TASK_WRITE";
    case E_TASK_READ: return "E_TASK_READ";
    case E_TASK_WRITE_GAME_DATA: return "E_TASK_WRITE_GAME_DATA";
    case E_TASK_READ_GAME_DATA: return "E_TASK_READ_GAME_DATA";
    default: return "UNKNOWN";
    }
}

const char* StatusName(int32_t iStatus)
{
    switch (iStatus) {
    case LB_STATUS_NONE: return "NONE";
    case LB_STATUS_IN_PROGRESS: return "IN_PROGRESS";
    case LB_STATUS_OK: return "OK";
    case LB_STATUS_ERROR: return "ERROR";
    default: return "UNKNOWN";
    }
}

// NONE falls to white together with values outside the enum, so white means nothing has started or
// the status is unknown, never a failure.
Math::Color StatusColor(int32_t iStatus)
{
    switch (iStatus) {
    case LB_STATUS_IN_PROGRESS: return Graphics::O_YELLOW;
    case LB_STATUS_OK: return Graphics::O_GREEN;
    case LB_STATUS_ERROR: return Graphics::O_RED;
    default: return Graphics::O_WHITE;
    }
}

const char* ErrorName(int32_t iError)
{
    // Indexed directly by the error value, so the names must stay in the order of
    // LeaderBoardError: 4 gives "LB_ERROR_DATA_ERROR". An error added after LB_ERROR_PENDING needs
    // a name here and a new upper bound in the check below.
    static const char* const s_names[] = {
        "LB_ERROR_NONE", "LB_ERROR_USER_NOT_CONNECTED", "LB_ERROR_USER_NO_ONLINE_PRIVILEGE",
        "LB_ERROR_CONNECTION_ERROR", "LB_ERROR_DATA_ERROR", "LB_ERROR_ATTACHMENT_NOT_FOUND",
        "LB_ERROR_SERVER_MAINTENANCE", "LB_ERROR_PARENTAL", "LB_ERROR_OTHER", "LB_ERROR_PENDING"};
    // Both ends are tested because the value is a plain signed integer: -1 or 10 gives "UNKNOWN"
    // instead of reading outside the table.
    return iError >= 0 && iError <= LB_ERROR_PENDING ? s_names[iError] : "UNKNOWN";
}

} // namespace

std::vector<LeaderBoardBase::DebugLine> LeaderBoardBase::BuildDebugLines()
{
    std::vector<DebugLine> aLines;
    // Both task kinds are fetched before this method takes the state lock. The two calls are
    // separate, so the worker may move on between them and the lines may describe slightly
    // different moments.
    const int32_t iCurrent = GetCurrentTaskKind();
    // The test is >= 0 because 0 is a real kind, E_TASK_WRITE; -1 stands for no task.
    if (iCurrent >= 0)
        aLines.push_back({std::string("Current Task type = ") + KindName(iCurrent), Graphics::O_GREEN});
    else
        aLines.push_back({"No Current Task.", Graphics::O_WHITE});
    const int32_t iPending = GetPendingTaskKind();
    if (iPending >= 0)
        aLines.push_back({std::string("Pending Task type = ") + KindName(iPending), Graphics::O_GREEN});
    else
        aLines.push_back({"No Pending Task.", Graphics::O_WHITE});
    // One lock spans the remaining lines, so the cancel flag, statuses and errors shown belong to
    // the same moment.
    Core::ScopedLock lock(m_stateLock);
    char acLine[64];
    std::snprintf(acLine, sizeof(acLine), "Cancel current task : %i", m_bCancelRequest ? 1 : 0);
    aLines.push_back({acLine, m_bCancelRequest ? Graphics::O_WHITE : Graphics::O_RED});
    aLines.push_back({std::string("Write status : ") + StatusName(m_iWriteStatus), StatusColor(m_iWriteStatus)});
    aLines.push_back({std::string("Retrieve status : ") + StatusName(m_iReadStatus), StatusColor(m_iReadStatus)});
    aLines.push_back({std::string("Retrieve error : ") + ErrorName(m_iReadError), Graphics::O_WHITE});
    aLines.push_back({std::string("Write error : ") + ErrorName(m_iWriteError), Graphics::O_WHITE});
    return aLines;
}

void LeaderBoardBase::PrintDebugLines(const std::vector<DebugLine>& aLines, float fY)
{
    // Lines are 16 units apart and fY is the caller's copy: starting at 100, three lines land at
    // 100, 116 and 132. The text goes through "%s" so a percent sign in it is not taken as a
    // format.
    for (const DebugLine& line : aLines) {
        Graphics::RenderUtils::Printf2D(40.f, fY, line.color, 1.f, "%s", line.sText.c_str());
        fY += 16.f;
    }
}

LeaderBoardRequestState LeaderBoardBase::GetRequestState(uint32_t uRequestId)
{
    Core::ScopedLock lock(m_stateLock);
    const auto it = m_requestStates.find(uRequestId);
    if (it != m_requestStates.end())
        return it->second;
    // Never given, or forgotten long ago: the caller must not wait for it forever.
    LeaderBoardRequestState unknown;
    // A default state would say NONE, which reads as still waiting; ERROR ends a caller's polling
    // loop.
    unknown.iStatus = LB_STATUS_ERROR;
    unknown.iError = LB_ERROR_OTHER;
    return unknown;
}

// The field comes in by reference so that it is read after the lock is taken; passing it by value
// would read it in the getter, before the lock. Status and error fetched through two getters may
// still come from different moments.
int32_t LeaderBoardBase::ReadLocked(const int32_t& iField)
{
    Core::ScopedLock lock(m_stateLock);
    return iField;
}

int32_t LeaderBoardBase::GetReadStatus() { return ReadLocked(m_iReadStatus); }
int32_t LeaderBoardBase::GetReadError() { return ReadLocked(m_iReadError); }
int32_t LeaderBoardBase::GetWriteStatus() { return ReadLocked(m_iWriteStatus); }
int32_t LeaderBoardBase::GetWriteError() { return ReadLocked(m_iWriteError); }
int32_t LeaderBoardBase::GetLastUploadedRank() { return ReadLocked(m_iLastUploadedRank); }
int32_t LeaderBoardBase::GetGhostRankLimit() { return ReadLocked(m_iGhostRankLimit); }

LeaderBoardResults LeaderBoardBase::GetResults()
{
    Core::ScopedLock lock(m_stateLock);
    // The copy is made before the lock is released, so a later PublishResults cannot change the
    // rows the caller holds.
    return m_results;
}

bool LeaderBoardBase::IsGameDataUploadRequested()
{
    Core::ScopedLock lock(m_stateLock);
    return m_bGameDataUploadRequested;
}

std::vector<uint8_t> LeaderBoardBase::TakeDownloadedGameData(uint32_t uRequestId)
{
    Core::ScopedLock lock(m_stateLock);
    const auto it = m_downloadedGameData.find(uRequestId);
    if (it == m_downloadedGameData.end())
        return {};
    // The bytes are moved out and the entry erased, so they can be taken once: a second call with
    // the same id returns an empty vector, as an id without a download does.
    std::vector<uint8_t> bytes = std::move(it->second);
    m_downloadedGameData.erase(it);
    return bytes;
}

// Only records the wish; nothing is stopped here. There is a single id slot: 5 asked twice stays
// 5, while 5 then 7 before the flag is cleared becomes 0, meaning any. Once it is 0, further
// requests leave it at 0 until then.
void LeaderBoardBase::RequestCancel(uint32_t uRequestId)
{
    Core::ScopedLock lock(m_stateLock);
    // two different requests asked to stop before the update: whichever read runs stops
    m_uCancelRequestId = (!m_bCancelRequest || m_uCancelRequestId == uRequestId) ? uRequestId : 0;
    // Set after the id is chosen, because that choice reads the old flag. Set earlier, an id left
    // from a past cancel would turn a first request for another id into 0.
    m_bCancelRequest = true;
}

bool LeaderBoardBase::IsCancelRequested()
{
    Core::ScopedLock lock(m_stateLock);
    return m_bCancelRequest;
}

void LeaderBoardBase::SetGhostRankLimit(int32_t iLimit)
{
    Core::ScopedLock lock(m_stateLock);
    m_iGhostRankLimit = iLimit;
}

void LeaderBoardBase::PublishResults(LeaderBoardResults results)
{
    Core::ScopedLock lock(m_stateLock);
    m_results = std::move(results);
}

void LeaderBoardBase::SetLastUploadedRank(int32_t iRank)
{
    Core::ScopedLock lock(m_stateLock);
    m_iLastUploadedRank = iRank;
}

void LeaderBoardBase::SetGameDataUploadRequested(bool bRequested)
{
    Core::ScopedLock lock(m_stateLock);
    m_bGameDataUploadRequested = bRequested;
    // The id comes from the current task, so the score write must call this while it is still
    // running; otherwise its request is not kept open for the ghost upload. Passing false clears
    // the flag but leaves ids already recorded.
    if (bRequested && m_pCurrentTask && m_pCurrentTask->m_eKind == E_TASK_WRITE)
        m_aKeptOpenIds.push_back(m_pCurrentTask->m_uRequestId);
}

void LeaderBoardBase::SetDownloadedGameData(uint32_t uRequestId, std::vector<uint8_t> bytes)
{
    Core::ScopedLock lock(m_stateLock);
    // A second download under the same id replaces the first one's bytes.
    m_downloadedGameData[uRequestId] = std::move(bytes);
}

void LeaderBoardBase::SetReadState(int32_t iStatus, int32_t iError)
{
    // Status and error change under one lock, so the debug readout cannot show a new status beside
    // an old error.
    Core::ScopedLock lock(m_stateLock);
    m_iReadStatus = iStatus;
    m_iReadError = iError;
}

} // namespace Brenmor::Game
