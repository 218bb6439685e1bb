// The profile's statistics, progress, best times and achievements.
#include <algorithm>

#include "game/profile/QorProfile.h"
#include "platform/core/Log.h"
#include "platform/debug/TimedDebugPrint.h"
#include "platform/engine/GameEngine.h"
#include "platform/online/SteamWrapper.h"
#include "runtime/online/SteamManager.h"

namespace {

// The ids are 1-based positions in this list: id 4 is entry 3, ACHIEVEMENT_AROUND_THE_WORLD, and
// id 33 is entry 32, ACHIEVEMENT_ONLINE_VISITOR. Inserting or moving a name shifts the ids after
// it, so the Achievement enum below has to change with it.
constexpr const char* kAchievementNames[QorProfile::kAchievementCount] = {
    "ACHIEVEMENT_PERSONA",
    "ACHIEVEMENT_WINNER",
    "ACHIEVEMENT_WELL_DONE",
    "ACHIEVEMENT_AROUND_THE_WORLD",
    "ACHIEVEMENT_EXPLORER",
    "ACHIEVEMENT_SIGN_HERE",
    "ACHIEVEMENT_THINGS_ARE_GETTING_SERIOUS",
    "ACHIEVEMENT_PODIUM",
    "ACHIEVEMENT_GOOD_FOR_YOUR_RESUME",
    "ACHIEVEMENT_RALLY_DRIVER",
    "ACHIEVEMENT_MONTE_CARLO",
    "ACHIEVEMENT_SWEDEN",
    "ACHIEVEMENT_MEXICO",
    "ACHIEVEMENT_ARGENTINA",
    "ACHIEVEMENT_PORTUGAL",
    "ACHIEVEMENT_ITALY",
    "ACHIEVEMENT_POLAND",
    "ACHIEVEMENT_FINLAND",
    "ACHIEVEMENT_GERMANY",
    "ACHIEVEMENT_AUSTRALIA",
    "ACHIEVEMENT_CORSICA",
    "ACHIEVEMENT_SPAIN",
    "ACHIEVEMENT_WALES",
    "ACHIEVEMENT_FIRST_STEP",
    "ACHIEVEMENT_SECOND_STEP",
    "ACHIEVEMENT_WORLD_CHAMPION",
    "ACHIEVEMENT_MECHANICS",
    "ACHIEVEMENT_READY_AT_DAWN",
    "ACHIEVEMENT_SPECIALIST",
    "ACHIEVEMENT_CHALLENGE_UP",
    "ACHIEVEMENT_BEAM_ME_UP_SCOTTY",
    "ACHIEVEMENT_BACK_IN_TIME",
    "ACHIEVEMENT_ONLINE_VISITOR",
    "ACHIEVEMENT_ONLINE_TOURIST",
    "ACHIEVEMENT_ONLINE_HABITS",
    "ACHIEVEMENT_ONLINE_VICTORY",
    "ACHIEVEMENT_COUCH_SURFER",
};

enum Achievement : int {
    AROUND_THE_WORLD = 4,
    EXPLORER = 5,
    ONLINE_VISITOR = 33,
    ONLINE_TOURIST = 34,
    ONLINE_HABITS = 35,
};

constexpr int kRallyCount = QorSaveRecord::kRallyCount;
constexpr int kStagesPerRally = 5;
constexpr uint8_t kStageDriven = 0x01;  // bit 0 of byte k: stage k driven
constexpr uint8_t kRallyDriven = 0x10;  // bit 4 of byte 0: the whole rally driven
// The last of the 7 columns, index 6, so special stages can use columns 0 to 5.
constexpr int kRallyTotalColumn = QorSaveRecord::kBestTimeColumns - 1;

// Zero means "no time" on both sides: a zero time is ignored and an empty cell takes the first
// real one. From an empty cell, 95000 is stored, a later 97000 is dropped and 94000 replaces it.
void KeepBest(uint32_t& uCell, uint32_t uTime)
{
    if (uTime != 0 && (uCell == 0 || uCell > uTime))
        uCell = uTime;
}

} // namespace

const char* QorProfile::GetAchievementName(int iId)
{
    return iId >= 1 && iId <= kAchievementCount ? kAchievementNames[iId - 1] : nullptr;
}

void QorProfile::RaiseAchievement(int iId)
{
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        pEngine->UnlockAchievement(0, iId);
}

// With Steam started the unlock goes through SteamManager and iTrophy stays -1. Otherwise the
// unlock is printed and the id itself goes to UnlockTrophy, which is called on both routes.
void QorProfile::UnlockAchievement(int iUser, int iId)
{
    int iTrophy = -1;
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    const Brenmor::Game::SteamWrapper* pWrapper = pEngine ? pEngine->GetSteamWrapper() : nullptr;
    if (pWrapper && pWrapper->IsStarted()) {
        // Before the user's statistics arrive an unlock is lost: there is no retry.
        SteamManager* pSteam = SteamManager::s_pInstance;
        const char* pName = GetAchievementName(iId);
        if (pSteam && pSteam->HasReceivedStats() && pName) {
            pSteam->SetAchievement(pName);
            // In Steam's API a set achievement is a local change until the statistics are stored,
            // so this has to follow SetAchievement.
            pSteam->StoreStats();
        }
    } else {
        Brenmor::Core::PrintTimed(3.f, "Achievement %d : Unlocked !", iId);
        iTrophy = iId;
    }
    UnlockTrophy(iUser, iTrophy);
}

// pProgress holds 13 rallies of 5 bytes, so it must point to 65 bytes; rally 2, stage 3 is byte 2
// * 5 + 3 = 13. Stages 0 to 4 set a stage bit, while iStage 5 stands for the whole rally and sets
// bit 4 of the rally's first byte. The two kinds of bit are kept apart: driving the whole rally
// sets no stage bits.
void QorProfile::MarkRallyProgress(int iRally, int iStage, uint8_t* pProgress)
{
    if (!pProgress || iRally < 0 || iRally >= kRallyCount || iStage < 0 || iStage > kStagesPerRally)
        return;
    uint8_t* pRally = pProgress + iRally * kStagesPerRally;
    if (iStage < kStagesPerRally) {
        // A bit that is already set ends the call, so achievements are raised just by a call that
        // changes the progress.
        if (pRally[iStage] & kStageDriven)
            return;
        pRally[iStage] |= kStageDriven;
        int iStages = 0;
        int iRallies = 0;
        for (int r = 0; r < kRallyCount; ++r) {
            const uint8_t* pBytes = pProgress + r * kStagesPerRally;
            // A rally counts as visited through its whole-rally bit or through a single driven
            // stage.
            bool bAny = (pBytes[0] & kRallyDriven) != 0;
            for (int k = 0; k < kStagesPerRally; ++k) {
                if (pBytes[k] & kStageDriven) {
                    ++iStages;
                    bAny = true;
                }
            }
            iRallies += bAny ? 1 : 0;
        }
        if (iRallies == kRallyCount)
            RaiseAchievement(AROUND_THE_WORLD);
        // Needs all 13 * 5 = 65 stage bits. Whole-rally bits do not count here, which is why that
        // branch below never tests for EXPLORER.
        if (iStages == kRallyCount * kStagesPerRally)
            RaiseAchievement(EXPLORER);
        return;
    }
    if (pRally[0] & kRallyDriven)
        return;
    pRally[0] |= kRallyDriven;
    int iRallies = 0;
    for (int r = 0; r < kRallyCount; ++r) {
        const uint8_t* pBytes = pProgress + r * kStagesPerRally;
        // A nonzero byte is enough, because either kind of bit marks the rally as visited.
        iRallies += std::any_of(pBytes, pBytes + kStagesPerRally, [](uint8_t u) { return u != 0; }) ? 1 : 0;
    }
    if (iRallies == kRallyCount)
        RaiseAchievement(AROUND_THE_WORLD);
}

// Increments the caller's counter in place. The thresholds are lower bounds, not exact matches:
// the 5th race raises ONLINE_VISITOR again along with ONLINE_TOURIST, and from the 10th on all
// three are raised after each race, so whatever receives them must accept repeats.
void QorProfile::CountOnlineRace(uint32_t& uCounter)
{
    ++uCounter;
    if (uCounter >= 1)
        RaiseAchievement(ONLINE_VISITOR);
    if (uCounter >= 5)
        RaiseAchievement(ONLINE_TOURIST);
    if (uCounter >= 10)
        RaiseAchievement(ONLINE_HABITS);
}

float QorProfile::SetPlayerProgress(const QorPlayerStats& stats)
{
    const uint32_t uStages = stats.GetStageCompletedCount();
    int iSeasons = 0;
    // Season kind 0 counts just when the top title is held as well; the other two need a completed
    // season alone.
    if (stats.GetSeasonsCompleted(0) != 0 && stats.HasTopTitle())
        ++iSeasons;
    if (stats.GetSeasonsCompleted(1) != 0)
        ++iSeasons;
    if (stats.GetSeasonsCompleted(2) != 0)
        ++iSeasons;
    const uint32_t uAllStages = QorPlayerStats::kRallyCount * QorPlayerStats::kStagesPerRally;
    float fProgress = uStages / static_cast<float>(uAllStages) * 0.7f + iSeasons / 3.f * 0.3f;
    // Sets full completion exactly, since the float sum of 0.7 and 0.3 shares could round to just
    // under 1 and never show 100.
    if (uStages == uAllStages && iSeasons == 3 && stats.HasTopTitle())
        fProgress = 1.f;
    const float fPercent = std::clamp(fProgress * 100.f, 0.f, 100.f);
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorProfile::SetPlayerProgress", "PROGRESS : %g", fPercent);
    return fPercent;
}

// The column comes before the table here, the reverse of SetBestStageScore and of the array's own
// indexing; both are ints, so a swapped call still compiles.
void QorProfile::UpdateBestStageTime(BestTimeTable& table, int iColumn, int eLeaderboardTable, uint32_t uTime)
{
    // A special outside the table's columns has no cell (the last column is the total).
    if (eLeaderboardTable < 0 || eLeaderboardTable >= kRallyCount || iColumn < 0 || iColumn >= kRallyTotalColumn)
        return;
    KeepBest(table[eLeaderboardTable][iColumn], uTime);
}

void QorProfile::UpdateBestRallyTime(BestTimeTable& table, int eLeaderboardTable, uint32_t uTime)
{
    if (eLeaderboardTable < 0 || eLeaderboardTable >= kRallyCount)
        return;
    KeepBest(table[eLeaderboardTable][kRallyTotalColumn], uTime);
}

void QorProfile::SetBestStageScore(int eLeaderboardTable, int iSpecial, int iTime)
{
    // Tested while still signed: cast to unsigned, -1 would become 4294967295 and fill an empty
    // cell as a best time.
    if (iTime > 0)
        UpdateBestStageTime(m_pRecord->m_auBestTimes, iSpecial, eLeaderboardTable, static_cast<uint32_t>(iTime));
}

void QorProfile::SetBestRallyTime(int eLeaderboardTable, uint32_t uTime)
{
    // unsigned as the career record keeps rally totals: a long rally passes 2^31 ms
    if (uTime > 0)
        UpdateBestRallyTime(m_pRecord->m_auBestTimes, eLeaderboardTable, uTime);
}

// Returns 0 both for indices out of range and for a stage without a time, so callers cannot tell
// the two apart.
uint32_t QorProfile::GetBestStageScore(int eLeaderboardTable, int iSpecial) const
{
    if (eLeaderboardTable < 0 || eLeaderboardTable >= kRallyCount || iSpecial < 0 || iSpecial >= kRallyTotalColumn)
        return 0;
    return m_pRecord->m_auBestTimes[eLeaderboardTable][iSpecial];
}
