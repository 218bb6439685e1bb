#pragma once
// The player profile: the engine's desktop profile with the game's save record. It hands
// the engine the record's bytes to save, validates and applies loaded bytes, resets the
// record, keeps the options in step with the running systems, shows the save icon while
// the engine saves or loads, and keeps the player's statistics, best times and
// achievements.
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include "game/profile/QorCarSetup.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/core/Intrusive.h"
#include "platform/core/WString.h"
#include "platform/profile/ProfileWin32.h"

namespace Brenmor::Graphics {
class FlashRenderer;
}

class QorProfile : public Brenmor::Game::ProfileWin32 {
public:
    static constexpr const char* kSaveIconPath = "DATA:/GUI_QOR5/FLASH/SAUVEGARDE.FLS";
    static constexpr int kAchievementCount = 37;
    static constexpr int kBestRunCheckpoints = 16;
    using BestTimeTable = std::array<std::array<uint32_t, QorSaveRecord::kBestTimeColumns>, QorSaveRecord::kRallyCount>;

    // Save name "Save", a reset record.
    QorProfile();
    ~QorProfile() override;

    // The game-engine object's profile, or null.
    static QorProfile* Get();
    // The random profile number of a reset from a calendar time (seconds since 1970):
    // v = hi + lo x 2,083,801,278 + 36,931 in 32-bit wrap-around arithmetic, as its
    // absolute value. It tells players apart in analytics, so a reset takes the calendar
    // time, not the engine clock that every run starts alike; nothing simulated reads it.
    static uint32_t MakeProfileNumber(int64_t iTime);

    // ---- Engine hooks ----
    // The engine's creation, then the save icon: the engine's, the scene loader's or the
    // renderer's error code, in that order.
    int Create() override;
    // The engine's update, then the save icon follows the hide flag while saving or loading.
    int Update() override;
    void InitSaveTexts() override;
    bool IsAutoSaveWarningBlocking() override;
    void ShowAutoSaveWarning() override;
    void HideAutoSaveWarning() override;
    void ReenableAutoSaveWarning() override;
    void SuspendGameMode() override;
    void ResumeGameMode() override;
    void SetOnlineSession(const Brenmor::WString& sText, int32_t iIdLow, int32_t iIdHigh) override;
    void ClearOnlineSession(const Brenmor::WString& sText, int32_t iIdLow, int32_t iIdHigh) override;
    void ShowSaveIcon() override;
    void HideSaveIcon() override;
    void OnLoadStarted() override;
    void OnLoadEnded() override;
    // Validates the engine's loaded bytes (ApplyLoadedData); with nothing loaded, applies
    // the options of the current record.
    bool OnGameDataLoaded(int iUser) override;
    void ResetGameData() override;
    // The record, with the game-engine object's progress and statistics, serialised into a
    // buffer the profile owns (the engine copies it before the next call).
    void* GetGameData() override;
    uint32_t GetGameDataSize() override { return QorSaveRecord::kByteSize; }
    uint32_t GetGameDataVersion() override { return QorSaveRecord::kVersion; }
    // Zeroes the game-engine object's progress block.
    void ClearProgressFlags() override;

    // Takes loaded bytes when they are a usable record: the right size, markers and
    // version, valid career records and a selection within the game data. A record that
    // fails is logged and changes nothing (not even the options); true when taken.
    bool ApplyLoadedData(int iUser, const uint8_t* pData, size_t uSize);

    QorSaveRecord& GetRecord() { return *m_pRecord; }
    const QorSaveRecord& GetRecord() const { return *m_pRecord; }

    // ---- Game mode and presence ----
    // Records the current mode (MODE_NONE again refreshes the presence).
    void SetGameMode(int eMode);
    int GetGameMode() const { return m_eGameMode; }
    int GetSuspendedGameMode() const { return m_eSuspendedGameMode; }
    // MODE_NONE first sets the mode MODE_NONE; then the race presence of user 0.
    void RefreshRacePresence(int eMode);
    const Brenmor::WString& GetOnlineSessionText() const { return m_sOnlineSessionText; }
    int32_t GetOnlineSessionIdLow() const { return m_aiOnlineSessionId[0]; }
    int32_t GetOnlineSessionIdHigh() const { return m_aiOnlineSessionId[1]; }

    // ---- Driving aids ----
    // The built-in preset of a driving style 0..3 (other values: the reset style's preset).
    static const QorDrivingAidBlock& GetDrivingAidPreset(int eStyle);
    // The custom block with the Custom style, else the preset of the style.
    const QorDrivingAidBlock& GetDrivingAidSettings() const;
    // 0.5 online and in weekly challenges; else by the damage level: 0.2, 0.5 or 0.9.
    static float GetDamageScale(const QorDrivingAidBlock& aids);
    static int DrivingAidsDiffer(const QorDrivingAidBlock& a, const QorDrivingAidBlock& b);

    // ---- Car setups ----
    // The current setup and the per-tyre setup of its tyre type.
    void SetCurrentSetup(const QorCarSetup& setup);
    // A saved slot's name, or the tyre's name with the slot number for an unnamed slot;
    // empty for an empty slot or a slot outside 0..5.
    Brenmor::WString GetSetupSlotName(int iSlot) const;
    // Keeps at most 14 characters; an empty name gets a fresh slot number.
    void SetSetupSlotName(int iSlot, const Brenmor::WString& sName);
    // Slot number = 1 + the highest number of the other slots.
    void AssignSetupSlotNumber(int iSlot);

    // ---- Options ----
    // With a pad and a wheel connected, keeps only the preferred family's devices.
    void ApplyInputDeviceRestriction();
    // Options block from the running systems (bindings reset to their defaults first).
    void CaptureOptions();
    // Options block to the running systems; progress and statistics to the game-engine
    // object; the pad vibration to the user.
    void ApplyOptions(int iUser);

    // ---- Save icon ----
    Brenmor::Graphics::FlashRenderer* GetSaveIcon() const;

    // ---- Statistics and achievements ----
    // On the platform service when it runs (and has the user's statistics), else printed
    // on screen; then the engine's trophy call.
    void UnlockAchievement(int iUser, int iId);
    // API name of an achievement 1..37, null otherwise.
    static const char* GetAchievementName(int iId);
    // Marks stage k (0..4) or the whole rally (k = 5) of rally r in the 65-byte progress
    // block and raises AROUND_THE_WORLD and EXPLORER when earned.
    static void MarkRallyProgress(int iRally, int iStage, uint8_t* pProgress);
    // One more online race; raises the online achievements its count has reached.
    static void CountOnlineRace(uint32_t& uCounter);
    // Completion percentage 0..100 from the statistics; logged, and returned for callers.
    static float SetPlayerProgress(const QorPlayerStats& stats);
    // Keep-best updates of the best-time table; the row is the rally's leaderboard table
    // 0..12 (others are not recorded); 0 is never a time.
    static void UpdateBestStageTime(BestTimeTable& table, int iColumn, int eLeaderboardTable, uint32_t uTime);
    static void UpdateBestRallyTime(BestTimeTable& table, int eLeaderboardTable, uint32_t uTime);
    // The record's best time of the special (0..5) of a rally's leaderboard table, and its
    // best rally total, each kept when the time (ms) is not 0 and beats the stored one.
    void SetBestStageScore(int eLeaderboardTable, int iSpecial, int iTime);
    void SetBestRallyTime(int eLeaderboardTable, uint32_t uTime);
    // ms, 0 for none or outside the table.
    uint32_t GetBestStageScore(int eLeaderboardTable, int iSpecial) const;

    // ---- Best run of a stage, for the HUD's splits ----
    // The checkpoint times of the player's fastest finished run of a stage (rally and
    // special indices of the selection) since the game started: the reference the HUD's
    // splits are measured against when no other driver passed the checkpoint. Kept for
    // the session only (the save holds stage totals, not checkpoint times).
    struct BestRun {
        int iTotalTime = 0;                                // ms, penalties included
        std::array<int, kBestRunCheckpoints> aiCheckpointTimes{}; // ms since the start, 0 none
    };
    // Keeps the run when the stage has none yet or it is faster; a total of 0 or less
    // (no finish) is never kept. True when kept.
    bool KeepBestRun(int iRally, int iSpecial, const BestRun& run);
    // Null when the stage has no finished run.
    const BestRun* GetBestRun(int iRally, int iSpecial) const;

private:
    // Through the game-engine object's achievement hook, for user 0.
    static void RaiseAchievement(int iId);
    void ResetSetups();
    // The tuning pages of the options from the driving-input handler's tuning-file values.
    void ResetTuningToDefaults();
    void PlaySaveIconLoop();
    // The loaded record is usable: valid careers and a selection within the game data.
    static bool IsRecordUsable(const QorSaveRecord& record, const char*& pReason);

    std::unique_ptr<QorSaveRecord> m_pRecord;
    std::vector<uint8_t> m_aSaveBytes;       // what GetGameData hands the engine
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pSaveIcon;
    int m_eGameMode = 0;                     // QorGameMode value
    int m_eSuspendedGameMode = 0;
    std::array<int32_t, 2> m_aiOnlineSessionId{-1, -1}; // low, high halves
    Brenmor::WString m_sOnlineSessionText;
    std::map<std::pair<int, int>, BestRun> m_bestRuns; // by (rally, special)
};
