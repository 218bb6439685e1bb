/*
 * Puts a debug menu, a Lua table and a read-state reset on top of the backend's leaderboard
 * requests. Create makes the single instance, and InitService starts the boards before it
 * publishes anything that depends on them. A request clears the published read status and then
 * goes to the backend; callers learn the outcome by polling that status. The debug buttons work
 * the same way: they set a pending flag, and Update watches the status until it can copy the
 * results or report the error.
 */
#include "runtime/online/LeaderBoardService.h"

#include <algorithm>
#include <cinttypes>

#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/RenderUtils.h"

using namespace Brenmor::Game;

// Set by Create and cleared by the destructor; the Lua functions test it on each call, so null
// means there is no service.
LeaderBoardService* LeaderBoardService::s_pInstance = nullptr;

int LeaderBoardService::Create(int32_t iBoardCount, const char* const* ppBoardNames)
{
    // A second call leaves the running service alone and ignores the new names.
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new LeaderBoardService();
    return s_pInstance->InitService(iBoardCount, ppBoardNames);
}

LeaderBoardService::~LeaderBoardService()
{
    // The qualified call names this class's version, which also removes the menu entry; the base
    // destructor could no longer reach it.
    if (IsStarted())
        LeaderBoardService::Destroy();
    // Cleared only if it still points here, so that Create can make a new service afterwards.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

// The boards come first because the menu takes its TableId limit from GetBoardCount. If they fail,
// neither the Lua table nor the menu is made.
int LeaderBoardService::InitService(int32_t iBoardCount, const char* const* ppBoardNames)
{
    const int iResult = InitBoards(iBoardCount, ppBoardNames);
    if (iResult != 0)
        return iResult;
    // Without a script engine the service still starts, only without its Lua table.
    if (Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance())
        PublishLuaTable(pLua->GetState());
    CreateDebugMenu();
    return 0;
}

int LeaderBoardService::Destroy()
{
    // A service that is not running returns 0x10000 before the menu is touched, so a repeated call
    // does nothing.
    if (!IsStarted())
        return 0x10000;
    // The menu's buttons point at this object: they go with it.
    Brenmor::Core::MenuDebug::RemoveEntry({"Leaderboard"});
    return LeaderBoardSteam::Destroy();
}

// Without this reset, a poller would take the OK or error of the previous read for the answer to
// the new one.
void LeaderBoardService::ClearReadState()
{
    SetReadState(LB_STATUS_NONE, LB_ERROR_NONE);
}

uint32_t LeaderBoardService::RetrieveRange(int32_t iBoard, int32_t iFirst, int32_t iLast)
{
    // The reset must come before the request: done afterwards, it could wipe a status the new
    // request had already published.
    ClearReadState();
    return LeaderBoardSteam::RetrieveRange(iBoard, iFirst, iLast);
}

uint32_t LeaderBoardService::RetrieveCount(int32_t iBoard, int32_t iCount, bool bFromEnd)
{
    ClearReadState();
    return LeaderBoardSteam::RetrieveCount(iBoard, iCount, bFromEnd);
}

uint32_t LeaderBoardService::RetrieveAroundUser(int32_t iBoard, int32_t iCount)
{
    ClearReadState();
    return LeaderBoardSteam::RetrieveAroundUser(iBoard, iCount);
}

uint32_t LeaderBoardService::RetrieveFriendsRange(int32_t iBoard, int32_t iFirst, int32_t iLast)
{
    ClearReadState();
    PublishResults(LeaderBoardResults());
    return LeaderBoardSteam::RetrieveFriendsRange(iBoard, iFirst, iLast);
}

uint32_t LeaderBoardService::RetrieveFriendsCount(int32_t iBoard, int32_t iCount, bool bFromEnd)
{
    ClearReadState();
    return LeaderBoardSteam::RetrieveFriendsCount(iBoard, iCount, bFromEnd);
}

uint32_t LeaderBoardService::WriteScore(int32_t iBoard, int32_t iProfileId, const std::vector<LeaderBoardColumn>& aColumns)
{
    // Writes leave the read state alone, so a score can be sent without disturbing a script that
    // is polling a read.
    return LeaderBoardSteam::WriteScore(iBoard, iProfileId, aColumns);
}

uint32_t LeaderBoardService::Write(const LeaderBoardWriteRequest& request)
{
    return LeaderBoardSteam::Write(request);
}

int LeaderBoardService::Update(GameContext* pContext)
{
    // The backend goes first so that the status test below sees whatever this update changed.
    const int iResult = LeaderBoardSteam::Update(pContext);
    using Brenmor::Graphics::RenderUtils::Printf2D;
    if (m_bDebugPending) {
        // The cleared status LB_STATUS_NONE also counts as pending: only OK or ERROR ends the
        // wait.
        const int32_t iStatus = GetReadStatus();
        if (iStatus == LB_STATUS_OK) {
            m_bDebugPending = false;
            // Copied only on success, so after an error the rows of the previous read stay on
            // screen. The copy also keeps the display steady while a later request resets the
            // published results.
            m_debugCopy = GetResults();
        } else if (iStatus == LB_STATUS_ERROR) {
            m_bDebugPending = false;
            const int32_t iError = GetReadError();
            // Drawn in this one update only, because the pending flag is already down; the log
            // line is what remains.
            Printf2D(40.f, 200.f, Brenmor::Graphics::O_RED, 1.f, "Leaderboard retreive error : 0x%x", iError);
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "LeaderBoardService::Update", "Leaderboard retreive error : 0x%x",
                       iError);
        } else {
            // Adds up frame time since the button press; without a context the clock simply stands
            // still.
            m_fDebugPendingTime += pContext ? pContext->GetUnmodifiedTime() : 0.f;
            Printf2D(40.f, 200.f, Brenmor::Graphics::O_WHITE, 1.f, "Leaderboard request pending... %fs",
                     m_fDebugPendingTime);
        }
    }
    float fY = 220.f;
    for (const LeaderBoardRow& row : m_debugCopy.aRows) {
        const LeaderBoardColumn* pFirst = row.aColumns.empty() ? nullptr : &row.aColumns.front();
        // Only a 64-bit integer in the first column is shown; a row with no columns or another
        // first type prints 0.
        const int64_t iValue = pFirst && pFirst->GetType() == LeaderBoardColumn::kInt64 ? pFirst->GetInt64() : 0;
        Printf2D(40.f, fY, Brenmor::Graphics::O_WHITE, 1.f, "%d\t%s\t%" PRId64, row.iRank, row.sName.c_str(), iValue);
        fY += 16.f;
    }
    return iResult;
}

// ---- Debug menu ----

namespace {

// The menu calls a plain function with a user pointer, so each button method gets its own instance
// of this wrapper, which casts the pointer back to the service.
template <void (LeaderBoardService::*Button)()>
void OnButton(Brenmor::Core::MenuDebugEntry&, void* pUserData)
{
    (static_cast<LeaderBoardService*>(pUserData)->*Button)();
}

} // namespace

// The values are registered by address and edited in place, so this object must outlive the menu
// entry; Destroy removes the entry first.
void LeaderBoardService::CreateDebugMenu()
{
    using Brenmor::Core::MenuDebug;
    MenuDebug::OpenDirectory("Leaderboard");
    MenuDebug::AddBool("Show Debug Info", &m_bShowDebugInfo);
    MenuDebug::AddInt("TableId", &m_iDebugTableId, 0, GetBoardCount(), 1);
    MenuDebug::AddInt("ScoreValue", &m_iDebugScoreValue, 0, 0x7FFFFFFF, 100);
    // The lower limit of 1 keeps the window in DebugReadPage from becoming empty.
    MenuDebug::AddInt("RequestRange", &m_iDebugRequestRange, 1, 30, 1);
    MenuDebug::AddInt("RequestOffset", &m_iDebugRequestOffset, -100000, 100000, 15);
    MenuDebug::AddFunc("Insert score", &OnButton<&LeaderBoardService::DebugInsertScore>, this);
    MenuDebug::AddFunc("Retrieve around player", &OnButton<&LeaderBoardService::DebugRetrieveAroundPlayer>, this);
    MenuDebug::AddFunc("Retrieve friends", &OnButton<&LeaderBoardService::DebugRetrieveFriends>, this);
    MenuDebug::AddFunc("Next page", &OnButton<&LeaderBoardService::DebugNextPage>, this);
    MenuDebug::AddFunc("Previous page", &OnButton<&LeaderBoardService::DebugPreviousPage>, this);
    MenuDebug::AddFunc("Clear", &OnButton<&LeaderBoardService::DebugClear>, this);
    MenuDebug::CloseDirectory();
}

// A press during a running read or write is dropped, not queued.
bool LeaderBoardService::IsDebugBusy()
{
    return GetReadStatus() == LB_STATUS_IN_PROGRESS || GetWriteStatus() == LB_STATUS_IN_PROGRESS;
}

void LeaderBoardService::DebugInsertScore()
{
    if (IsDebugBusy())
        return;
    // The backend writes 32-bit scores; the menu's range (0 to 0x7FFFFFFF) fits one.
    WriteScore(m_iDebugTableId, GetLocalProfileId(), {LeaderBoardColumn::Int32(m_iDebugScoreValue)});
}

void LeaderBoardService::DebugRetrieveAroundPlayer()
{
    if (IsDebugBusy())
        return;
    m_fDebugPendingTime = 0.f;
    m_bDebugPending = true;
    // Remembered so that the page buttons continue in the list that was read last.
    m_bDebugLastWasFriends = false;
    RetrieveAroundUser(m_iDebugTableId, m_iDebugRequestRange);
}

void LeaderBoardService::DebugRetrieveFriends()
{
    if (IsDebugBusy())
        return;
    m_fDebugPendingTime = 0.f;
    m_bDebugPending = true;
    m_bDebugLastWasFriends = true;
    RetrieveFriendsCount(m_iDebugTableId, m_iDebugRequestRange, false);
}

void LeaderBoardService::DebugReadPage(int32_t iStart)
{
    // Moved on before the answer arrives: if the read fails, the next page press counts from this
    // start.
    m_debugCopy.iFirstRank = iStart;
    m_fDebugPendingTime = 0.f;
    m_bDebugPending = true;
    // The window is RequestRange entries long: start to start + range - 1.
    const int32_t iLast = iStart + m_iDebugRequestRange - 1;
    if (m_bDebugLastWasFriends)
        RetrieveFriendsRange(m_iDebugTableId, iStart, iLast);
    else
        RetrieveRange(m_iDebugTableId, iStart, iLast);
}

void LeaderBoardService::DebugNextPage()
{
    if (IsDebugBusy() || m_debugCopy.aRows.empty())
        return;
    const int32_t iRange = m_iDebugRequestRange;
    // From first rank 1 with range 30 and total 100 the start is min(31, max(70, 1)) = 31. With
    // total 20 the inner max gives 1, so the start never drops below 1.
    DebugReadPage(std::min(m_debugCopy.iFirstRank + iRange, std::max(m_debugCopy.iTotal - iRange, 1)));
}

void LeaderBoardService::DebugPreviousPage()
{
    if (IsDebugBusy() || m_debugCopy.aRows.empty())
        return;
    // From 31 with range 30 this gives 1; from 10 it would be -20 and is raised to 1.
    DebugReadPage(std::max(m_debugCopy.iFirstRank - m_iDebugRequestRange, 1));
}

void LeaderBoardService::DebugClear()
{
    // With no rows the page buttons do nothing until a new read. A read still pending is not
    // cancelled and fills the copy again if it succeeds.
    m_debugCopy = LeaderBoardResults();
}
