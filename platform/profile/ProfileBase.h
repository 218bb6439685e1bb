#pragma once
// The engine's player profile: users signing in and out, their online flags, and the
// storage of the game's save data. The game derives from it, hands over its data record
// (GetGameData, GetGameDataSize, GetGameDataVersion) and validates what comes back
// (OnGameDataLoaded); the profile runs the reads and writes as save tasks on its worker
// thread and reports their ends from Update, on the main thread.
//
// User states (GetUserState): 0 no user signed in, 1 signed in while the save loads,
// 2 signed in and ready.
// Saves go to "<user folder>/<save name>.sav" (user 0) or "<save name>_<n>.sav". A save
// that cannot be read or used is moved to "<file>.bad" ("<file>.bad2", ".bad3" ... numbered
// after the earlier refused copies; the newest kMaxKeptSaves stay) before the data is
// reset, and the reset data are then written as the save; the player's refused copy is
// never overwritten, and when it cannot be moved no save of the run replaces it. Each
// process writes through a temporary of its own, "<file>.tmp.<process id>"; one found when
// the save loads that is this process's or an ended one's is what a killed run left:
// removed (platform/profile/SaveTemporaries.h). A save that fails is noted as a failure of
// the run (platform/core/RunOutcome.h).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/core/TaskManager.h"
#include "platform/core/WString.h"
#include "platform/profile/SaveGameTask.h"

namespace Brenmor::Game {

class ProfileBase : public Core::TaskManager {
public:
    static constexpr int kMaxUsers = 4;
    // Refused saves kept aside per save file: the newest ones; setting one more aside
    // removes the oldest.
    static constexpr int kMaxKeptSaves = 8;
    // While set the save icon stays hidden during saves and loads.
    static bool s_bHideLoadIcon;

    ProfileBase();
    ~ProfileBase() override;

    // Starts the worker that runs the save tasks. Without Create, tasks run at once on
    // the calling thread; their ends are still reported from Update. 0 or 0x10000.
    virtual int Create();
    // The task manager's own start (thread configuration and count) stays callable.
    using Core::TaskManager::Create;
    // Once per frame (the frame loop calls it): reports the task started before this call,
    // waiting for the worker if it still runs (load results go to OnGameDataLoaded), and
    // starts the next pending load or save. Returns 0.
    int Update() override;

    // --- the game's part (defaults: no data) ---
    virtual void InitSaveTexts() {}
    virtual bool IsAutoSaveWarningBlocking() { return false; }
    virtual void ShowAutoSaveWarning() {}
    virtual void HideAutoSaveWarning() {}
    virtual void ReenableAutoSaveWarning() {}
    virtual void SuspendGameMode() {}
    virtual void ResumeGameMode() {}
    virtual void SetOnlineSession(const Core::WString& sText, int32_t iIdLow, int32_t iIdHigh) {}
    virtual void ClearOnlineSession(const Core::WString& sText, int32_t iIdLow, int32_t iIdHigh) {}
    virtual void ShowSaveIcon() {}
    virtual void HideSaveIcon() {}
    // A save or load begins / ends (the game shows its icon in between).
    virtual void OnLoadStarted() {}
    virtual void OnLoadEnded() {}
    // Loaded bytes are in GetLoadedSaveTask() (null when nothing was loaded). Returns
    // whether the data is usable; an unusable one is reset.
    virtual bool OnGameDataLoaded(int iUser) { return true; }
    virtual void ResetGameData() {}
    virtual void* GetGameData() { return nullptr; }
    virtual uint32_t GetGameDataSize() { return 0; }
    virtual uint32_t GetGameDataVersion() { return 0; }
    virtual void ClearProgressFlags() {}

    // --- storage ---
    // Asks for a save of the user's data; saves asked for while one runs are merged into
    // one that follows it. bForce is accepted for callers that pass it; every request
    // saves. 0, or 0x10000 when the user is not signed in or the game has no data.
    int AutoSave(int iUser, bool bForce);
    // Starts loading the user's save (done by SignInUser). 0 or 0x10000.
    int LoadSave(int iUser);
    // Deletes the user's save and resets the data. 0 or 0x10000.
    int WipeSave(int iUser);
    bool IsSavingOrLoading() const;
    // The finished load task while OnGameDataLoaded runs, else null.
    const SaveGameTask* GetLoadedSaveTask() const { return m_pLoadedTask; }
    // Result of the last finished task (SaveGameTask::Result), -1 before any.
    int GetLastTaskResult() const { return m_iLastResult; }
    // Blocks until no task runs or waits (tests, shutdown), then reports the ends.
    void FlushTasks();
    // Finishes what is running before the profile goes: saves still land, but a load is
    // dropped unjudged (the game's managers that judge and apply it are gone already), so
    // closing never sets a good save aside or writes a reset one over it.
    void FlushTasksForShutDown();

    void SetUserFolder(const std::string& sFolder) { m_sUserFolder = sFolder; }
    const std::string& GetUserFolder() const { return m_sUserFolder; }
    // The save's base name; only letters, digits, '_' and '-' are kept.
    void SetSaveName(const std::string& sName);
    const std::string& GetSaveName() const { return m_sSaveName; }
    std::string GetSavePath(int iUser) const;
    Core::WString m_sSaveTitle;     // save title text
    Core::WString m_sAutoSaveText;  // auto-save notice text

    // --- users ---
    // Called on the main thread after a user signed in, signed in under another name, or
    // signed out; the engine installs it to pass the change on to the game.
    using UserChangedHandler = std::function<void(int iUser)>;
    void SetUserChangedHandler(UserChangedHandler handler) { m_userChanged = std::move(handler); }
    // Signs the user in under a name and starts loading the save.
    int SignInUser(int iUser, const Core::WString& sName, bool bOnline = false);
    void SignOutUser(int iUser);
    int GetUserState(int iUser) const;
    bool IsUserSignedIn(int iUser) const;
    // Signed in and ready (the save was loaded or reset).
    bool IsUserActive(int iUser) const;
    bool IsUserOnline(int iUser) const;
    void SetUserOnline(int iUser, bool bOnline);
    Core::WString GetPlayerName(int iUser) const;
    // The local user's index as the profile id, -1 for a user out of range.
    int GetProfileId(int iUser) const;
    // The controller slot a user plays with, -1 when none was bound; a user out of range is
    // ignored (reads -1). ClearUserBinds forgets every user's controller, so that the next
    // first press on the press-start screen chooses again.
    void BindUserController(int iUser, int iController);
    int GetUserController(int iUser) const;
    void ClearUserBinds();

    // --- platform services ---
    int UnlockTrophy(int iUser, int iTrophy);
    bool IsTrophyUnlocked(int iUser, int iTrophy) const;
    void SetPlayerRichPresence(int iUser, int iState);
    void RefreshPlayerRichPresence(int iUser);
    int GetPlayerRichPresence(int iUser) const;
    int GetRichPresenceRefreshCount(int iUser) const;

private:
    struct User {
        bool bSignedIn = false;
        bool bReady = false;
        bool bOnline = false;
        Core::WString sName;
        int iRichPresence = 0;
        int iPresenceRefreshes = 0;
        int iController = -1;
        std::set<int> trophies;
    };

    bool IsValidUser(int iUser) const { return iUser >= 0 && iUser < kMaxUsers; }
    void StartTask(SaveGameTask* pTask);
    void FinishTask(std::unique_ptr<SaveGameTask> pTask);
    void StartPendingTask();
    // Moves a save that could not be used to "<save>.sav.bad[n]", n above every earlier
    // copy's (never replacing one), and removes the oldest copies past kMaxKeptSaves;
    // false (logged) when it stays where it is.
    bool KeepUnusableSave(const std::string& sPath);

    std::array<User, kMaxUsers> m_aUsers;
    UserChangedHandler m_userChanged;
    std::string m_sUserFolder = ".";
    std::string m_sSaveName = "Save";
    std::unique_ptr<SaveGameTask> m_pTask;           // running or finished, not reported yet
    bool m_bTaskRanInline = false;                   // m_pTask ran on the calling thread
    bool m_bClosing = false;                         // shutting down: loads are dropped, saves land
    std::array<bool, kMaxUsers> m_abSavePending{};
    std::array<bool, kMaxUsers> m_abLoadPending{};
    // Set when a refused save could not be set aside: this run does not write over it.
    std::array<bool, kMaxUsers> m_abSaveBlocked{};
    const SaveGameTask* m_pLoadedTask = nullptr;
    int m_iLastResult = -1;
};

} // namespace Brenmor::Game
