#include "platform/profile/ProfileBase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/RunOutcome.h"
#include "platform/core/Thread.h"
#include "platform/profile/SaveTemporaries.h"

namespace Brenmor::Game {

bool ProfileBase::s_bHideLoadIcon = false;

ProfileBase::ProfileBase() = default;

ProfileBase::~ProfileBase()
{
    // The worker may still run a task; let it end before the task goes.
    if (IsCreated()) {
        WaitUntilIdle();
        Destroy();
    }
}

int ProfileBase::Create()
{
    if (IsCreated())
        return 0x10000;
    return TaskManager::Create(GetBrenmorThreadConfig("Profile"), 1);
}

int ProfileBase::Update()
{
    // A task is reported on the first update after it started, waiting for the worker if
    // need be: what a run logs and applies never depends on the worker's timing.
    if (m_pTask && !m_bTaskRanInline && IsCreated() && !m_pTask->IsFinished())
        WaitUntilIdle();
    if (m_pTask && (m_bTaskRanInline || m_pTask->IsFinished()))
        FinishTask(std::move(m_pTask));
    if (!m_pTask)
        StartPendingTask();
    return 0;
}

void ProfileBase::FlushTasks()
{
    // Each round finishes one task and may start the next pending one.
    for (int iRound = 0; iRound < 4 * kMaxUsers + 2 && IsSavingOrLoading(); ++iRound) {
        if (IsCreated())
            WaitUntilIdle();
        Update();
    }
}

void ProfileBase::FlushTasksForShutDown()
{
    m_bClosing = true;
    m_abLoadPending.fill(false);
    FlushTasks();
}

bool ProfileBase::IsSavingOrLoading() const { return m_pTask != nullptr; }

// --- tasks ---------------------------------------------------------------------------------

void ProfileBase::StartTask(SaveGameTask* pTask)
{
    m_pTask.reset(pTask);
    m_bTaskRanInline = false;
    OnLoadStarted();
    if (IsCreated() && EnqueueTask(pTask) == 0)
        return;
    pTask->Exec();
    m_bTaskRanInline = true;
}

void ProfileBase::StartPendingTask()
{
    for (int iUser = 0; iUser < kMaxUsers; ++iUser) {
        if (m_abLoadPending[iUser]) {
            m_abLoadPending[iUser] = false;
            LoadSave(iUser);
            return;
        }
    }
    for (int iUser = 0; iUser < kMaxUsers; ++iUser) {
        if (m_abSavePending[iUser]) {
            m_abSavePending[iUser] = false;
            AutoSave(iUser, true);
            return;
        }
    }
}

void ProfileBase::FinishTask(std::unique_ptr<SaveGameTask> pTask)
{
    const char* const pFunction = "Brenmor::Game::ProfileBase::Update";
    m_iLastResult = pTask->GetResult();
    OnLoadEnded();
    const int iUser = pTask->GetUser();
    if (pTask->GetKind() == SaveGameTask::Kind::Save) {
        if (m_iLastResult == SaveGameTask::RESULT_OK)
            QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "Saved %s", pTask->GetPath().c_str());
        else {
            // what is on the disk now: the save as it was, or none at all
            std::error_code error;
            const bool bPrevious = std::filesystem::is_regular_file(pTask->GetPath(), error);
            const std::string sReason = pTask->GetError().empty() ? "interrupted" : pTask->GetError();
            QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "Save %s failed (%d: %s); %s", pTask->GetPath().c_str(),
                       m_iLastResult, sReason.c_str(),
                       bPrevious ? "the previous save is kept" : "there is no previous save");
            // the run's progress is lost: the run must not end as a success
            Core::NoteRunFailure("Cannot write the save " + pTask->GetPath() + ": " + sReason +
                                 "; this run's progress is not kept");
        }
        return;
    }
    if (!IsValidUser(iUser) || !m_aUsers[iUser].bSignedIn)
        return; // signed out while loading: nothing to apply
    if (m_bClosing) {
        QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "Save %s not used: the game closed first; the file is kept as it was",
                   pTask->GetPath().c_str());
        return;
    }
    bool bWriteReset = false;
    bool bRefused = false;
    if (m_iLastResult == SaveGameTask::RESULT_OK) {
        m_pLoadedTask = pTask.get();
        const bool bUsable = OnGameDataLoaded(iUser);
        m_pLoadedTask = nullptr;
        if (bUsable) {
            QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "Save %s loaded and applied", pTask->GetPath().c_str());
        } else {
            QMU_LOG_FN(Core::LOG_WARNING, 0, pFunction, "Save %s is not usable; the data is reset",
                       pTask->GetPath().c_str());
            bRefused = true;
            bWriteReset = KeepUnusableSave(pTask->GetPath());
            ResetGameData();
        }
    } else {
        // No save, or one we could not use: start from fresh data.
        bRefused = m_iLastResult != SaveGameTask::RESULT_NO_SAVE;
        if (bRefused)
            bWriteReset = KeepUnusableSave(pTask->GetPath());
        ResetGameData();
        OnGameDataLoaded(iUser);
    }
    // A refused file that could not be set aside is still the player's only copy: no save of
    // this run may replace it.
    std::error_code error;
    m_abSaveBlocked[iUser] = bRefused && !bWriteReset && std::filesystem::exists(pTask->GetPath(), error);
    m_aUsers[iUser].bReady = true;
    // The refused file is safe under its other name: the reset data become the save, so
    // the next run finds a usable one.
    if (bWriteReset)
        AutoSave(iUser, true);
}

// --- storage ------------------------------------------------------------------------------------

namespace {

// The number of a set-aside copy of sSaveFile from its file name: "<save>.bad" is 1,
// "<save>.bad<n>" is n; 0 for any other name.
long SetAsideNumber(const std::string& sName, const std::string& sSaveFile)
{
    const std::string sPrefix = sSaveFile + ".bad";
    if (sName.compare(0, sPrefix.size(), sPrefix) != 0)
        return 0;
    const std::string sDigits = sName.substr(sPrefix.size());
    if (sDigits.empty())
        return 1;
    if (sDigits.size() > 9 || sDigits[0] == '0' ||
        !std::all_of(sDigits.begin(), sDigits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stol(sDigits);
}

std::string SetAsideName(const std::string& sPath, long iNumber)
{
    return sPath + ".bad" + (iNumber == 1 ? std::string() : std::to_string(iNumber));
}

// Moves sFrom to sTo unless sTo exists: a plain rename would replace a copy kept earlier.
bool RenameWithoutReplacing(const std::string& sFrom, const std::string& sTo, int& iError)
{
    if (::renameat2(AT_FDCWD, sFrom.c_str(), AT_FDCWD, sTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    iError = errno;
    if (iError != EINVAL && iError != ENOSYS)
        return false;
    // a file system without the flag: a hard link fails on an existing name just the same
    if (::link(sFrom.c_str(), sTo.c_str()) != 0) {
        iError = errno;
        return false;
    }
    ::unlink(sFrom.c_str());
    return true;
}

} // namespace

bool ProfileBase::KeepUnusableSave(const std::string& sPath)
{
    // The next save would replace the player's file with fresh data: keep its bytes aside
    // under a number above every earlier copy's, so a save we could not read is never lost,
    // then let only the newest few copies stay.
    const char* const pFunction = "Brenmor::Game::ProfileBase::Update";
    std::error_code error;
    const std::filesystem::path savePath(sPath);
    if (!std::filesystem::exists(savePath, error))
        return false;
    const std::filesystem::path folder = savePath.has_parent_path() ? savePath.parent_path() : ".";
    const std::string sSaveFile = savePath.filename().string();
    std::vector<long> numbers;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (const long iNumber = SetAsideNumber(it->path().filename().string(), sSaveFile))
            numbers.push_back(iNumber);
    std::sort(numbers.begin(), numbers.end());
    long iNext = numbers.empty() ? 1 : numbers.back() + 1;
    int iError = 0;
    bool bKept = false;
    std::string sKept;
    for (int iTry = 0; iTry < 8 && !bKept; ++iTry, ++iNext) { // another process may take a name first
        sKept = SetAsideName(sPath, iNext);
        bKept = RenameWithoutReplacing(sPath, sKept, iError);
        if (!bKept && iError != EEXIST)
            break;
    }
    if (!bKept) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction,
                   "Cannot keep the unusable save %s aside (%s); it is not written over in this run", sPath.c_str(),
                   std::strerror(iError));
        return false;
    }
    QMU_LOG_FN(Core::LOG_WARNING, 0, pFunction, "Unusable save kept as %s", sKept.c_str());
    numbers.push_back(iNext - 1);
    for (size_t i = 0; i + kMaxKeptSaves < numbers.size(); ++i) {
        const std::string sOld = SetAsideName(sPath, numbers[i]);
        if (::unlink(sOld.c_str()) == 0)
            QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "Oldest unusable save %s removed (the newest %d are kept)",
                       sOld.c_str(), kMaxKeptSaves);
    }
    return true;
}

void ProfileBase::SetSaveName(const std::string& sName)
{
    std::string sClean;
    for (char c : sName) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')
            sClean += c;
    }
    m_sSaveName = sClean.empty() ? "Save" : sClean;
}

std::string ProfileBase::GetSavePath(int iUser) const
{
    std::string sFile = m_sSaveName;
    if (iUser != 0) {
        sFile += '_';
        sFile += std::to_string(iUser);
    }
    return (std::filesystem::path(m_sUserFolder) / (sFile + ".sav")).string();
}

int ProfileBase::AutoSave(int iUser, bool bForce)
{
    (void)bForce;
    if (!IsValidUser(iUser) || !m_aUsers[iUser].bSignedIn)
        return 0x10000;
    if (m_abSaveBlocked[iUser]) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::ProfileBase::AutoSave",
                   "Not saved: %s could not be set aside and is not written over", GetSavePath(iUser).c_str());
        Core::NoteRunFailure("Not saved: " + GetSavePath(iUser) +
                             " could not be read nor set aside, and is not written over; this run's progress is not kept");
        return 0x10000;
    }
    if (m_pTask) {
        m_abSavePending[iUser] = true; // one save after the running task covers every request
        return 0;
    }
    void* pData = GetGameData();
    const uint32_t uSize = GetGameDataSize();
    if (!pData || uSize == 0 || uSize > SaveGameTask::kMaxDataSize)
        return 0x10000;
    StartTask(SaveGameTask::NewSave(GetSavePath(iUser), iUser, pData, uSize, GetGameDataVersion()));
    return 0;
}

int ProfileBase::LoadSave(int iUser)
{
    if (!IsValidUser(iUser) || !m_aUsers[iUser].bSignedIn)
        return 0x10000;
    if (m_pTask) {
        m_abLoadPending[iUser] = true;
        return 0;
    }
    m_aUsers[iUser].bReady = false;
    RemoveLeftoverSaveTemporaries(GetSavePath(iUser));
    StartTask(SaveGameTask::NewLoad(GetSavePath(iUser), iUser, GetGameDataSize()));
    return 0;
}

int ProfileBase::WipeSave(int iUser)
{
    if (!IsValidUser(iUser))
        return 0x10000;
    m_abSavePending[iUser] = false;
    FlushTasks(); // a running save must not land after the wipe
    m_abSavePending[iUser] = false;
    m_abSaveBlocked[iUser] = false; // the player chose to start afresh
    std::error_code error;
    const std::string sPath = GetSavePath(iUser);
    std::filesystem::remove(sPath, error);
    RemoveLeftoverSaveTemporaries(sPath);
    ResetGameData();
    QMU_LOG_FN(Core::LOG_INFO, 0, "Brenmor::Game::ProfileBase::WipeSave", "Save %s wiped", sPath.c_str());
    return 0;
}

// --- users ----------------------------------------------------------------------------------------

int ProfileBase::SignInUser(int iUser, const Core::WString& sName, bool bOnline)
{
    if (!IsValidUser(iUser))
        return 0x10000;
    User& user = m_aUsers[iUser];
    const bool bChanged = !user.bSignedIn || user.sName != sName;
    user.bSignedIn = true;
    user.bReady = false;
    user.bOnline = bOnline;
    user.sName = sName;
    const int iResult = LoadSave(iUser);
    if (bChanged && m_userChanged)
        m_userChanged(iUser);
    return iResult;
}

void ProfileBase::SignOutUser(int iUser)
{
    if (!IsValidUser(iUser))
        return;
    const bool bWasSignedIn = m_aUsers[iUser].bSignedIn;
    const int iPresence = m_aUsers[iUser].iRichPresence;
    m_aUsers[iUser] = User();
    m_aUsers[iUser].iRichPresence = iPresence;
    m_abSavePending[iUser] = false;
    m_abLoadPending[iUser] = false;
    m_abSaveBlocked[iUser] = false;
    if (bWasSignedIn && m_userChanged)
        m_userChanged(iUser);
}

int ProfileBase::GetUserState(int iUser) const
{
    if (!IsValidUser(iUser) || !m_aUsers[iUser].bSignedIn)
        return 0;
    return m_aUsers[iUser].bReady ? 2 : 1;
}

bool ProfileBase::IsUserSignedIn(int iUser) const { return IsValidUser(iUser) && m_aUsers[iUser].bSignedIn; }

bool ProfileBase::IsUserActive(int iUser) const { return GetUserState(iUser) == 2; }

bool ProfileBase::IsUserOnline(int iUser) const
{
    return IsValidUser(iUser) && m_aUsers[iUser].bSignedIn && m_aUsers[iUser].bOnline;
}

void ProfileBase::SetUserOnline(int iUser, bool bOnline)
{
    if (IsValidUser(iUser))
        m_aUsers[iUser].bOnline = bOnline;
}

Core::WString ProfileBase::GetPlayerName(int iUser) const
{
    return IsValidUser(iUser) ? m_aUsers[iUser].sName : Core::WString();
}

int ProfileBase::GetProfileId(int iUser) const { return IsValidUser(iUser) ? iUser : -1; }

void ProfileBase::BindUserController(int iUser, int iController)
{
    if (IsValidUser(iUser))
        m_aUsers[static_cast<size_t>(iUser)].iController = iController < 0 ? -1 : iController;
}

int ProfileBase::GetUserController(int iUser) const
{
    return IsValidUser(iUser) ? m_aUsers[static_cast<size_t>(iUser)].iController : -1;
}

void ProfileBase::ClearUserBinds()
{
    for (User& user : m_aUsers)
        user.iController = -1;
}

// --- platform services -------------------------------------------------------------------------------

int ProfileBase::UnlockTrophy(int iUser, int iTrophy)
{
    if (!IsValidUser(iUser))
        return 0x10000;
    m_aUsers[iUser].trophies.insert(iTrophy);
    return 0;
}

bool ProfileBase::IsTrophyUnlocked(int iUser, int iTrophy) const
{
    return IsValidUser(iUser) && m_aUsers[iUser].trophies.count(iTrophy) != 0;
}

void ProfileBase::SetPlayerRichPresence(int iUser, int iState)
{
    if (IsValidUser(iUser))
        m_aUsers[iUser].iRichPresence = iState;
}

void ProfileBase::RefreshPlayerRichPresence(int iUser)
{
    if (IsValidUser(iUser))
        ++m_aUsers[iUser].iPresenceRefreshes;
}

int ProfileBase::GetPlayerRichPresence(int iUser) const { return IsValidUser(iUser) ? m_aUsers[iUser].iRichPresence : 0; }

int ProfileBase::GetRichPresenceRefreshCount(int iUser) const
{
    return IsValidUser(iUser) ? m_aUsers[iUser].iPresenceRefreshes : 0;
}

} // namespace Brenmor::Game
