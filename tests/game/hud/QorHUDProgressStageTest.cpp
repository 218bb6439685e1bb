// The progress bar on the sample stage, run by the game's main routine with the quick stage's
// script driving the car to the finish. A probe reads the HUD after every frame: while the
// car drives through each of the first five sectors that sector's gauge fills from the frame
// of "current_start" to that of "current_end", never going back by more than a wobble, and in
// step with the car's own distance between the sector's two portals; once passed (no leader
// to lose against) each of the five gauges shows "success". The stage has eleven sectors: the
// later ones leave the five gauges alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 330; // the quick stage's drive takes about four minutes
constexpr float kGaugeFirst = 30.f; // "current_start" and "current_end" of a gauge in the HUD scene
constexpr float kGaugeLast = 69.f;

struct SectorSeen {
    int iFrames = 0;
    float fMin = 1e9f, fMax = -1e9f;
    float fLargestDrop = 0.f;    // frames the gauge went back between two HUD frames
    float fLargestOffset = 0.f;  // frames between the gauge and the car's own fraction of the sector
    float fLast = -1.f;
};

struct Seen {
    std::array<SectorSeen, QorHUD::kSectorCount> sectors;
    int iLaterSectorFrames = 0;          // racing frames in sectors 6 and beyond
    bool bLaterSectorMovedAGauge = false;
    bool bFinished = false;
    std::array<std::string, QorHUD::kSectorCount> asFinalLabels;
};
Seen g_seen;

float SplineDistance(const GameServices::CatmullSpline& line, const Math::Vector3& position)
{
    return line.GetPositionOnSpline(position).fDistance;
}

class ProgressProbe : public Game::BaseObject {
public:
    int OnPostUpdate(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        QorHUD* pHud = QorHUD::GetInstance();
        QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
        if (!pHud || !pStats || pHud->GetFollowedStats() != pStats)
            return 0;
        const auto* pCar = dynamic_cast<const QorVehicle*>(pStats->GetVehicle());
        const Va2RacePath* pPath = pRace->GetRacePath();
        // the first run to the finish (the script may race the stage again after it)
        if (!g_seen.bFinished && pRace->GetState() == Va2Race::STATE_RACING && pCar && pCar->m_pRacingLine &&
            pCar->GetOwner() && pPath) {
            const int s = pHud->m_iDisplayedSector;
            if (s >= QorHUD::kSectorCount) {
                ++g_seen.iLaterSectorFrames;
                // a later sector plays nothing more on the gauges than its first frame found
                for (int g = 0; g < QorHUD::kSectorCount; ++g) {
                    const size_t uPlayed = PlayedCount(*pHud, g);
                    if (m_auPlayed[static_cast<size_t>(g)] != 0 && uPlayed != m_auPlayed[static_cast<size_t>(g)])
                        g_seen.bLaterSectorMovedAGauge = true;
                    m_auPlayed[static_cast<size_t>(g)] = uPlayed;
                }
                return 0;
            }
            const Va2PortalAction* pFrom = pPath->GetCheckPoint(static_cast<size_t>(s));
            const Va2PortalAction* pTo = pPath->GetCheckPoint(static_cast<size_t>(s + 1));
            if (!pFrom || !pTo || !pFrom->GetOwner() || !pTo->GetOwner())
                return 0;
            // the car's fraction of the sector, from the line and the two portals
            const float fFrom = SplineDistance(*pCar->m_pRacingLine, pFrom->GetOwner()->GetPos());
            const float fTo = SplineDistance(*pCar->m_pRacingLine, pTo->GetOwner()->GetPos());
            const float fCar = SplineDistance(*pCar->m_pRacingLine, pCar->GetOwner()->GetPos());
            const float fFraction = std::clamp((fCar - fFrom) / (fTo - fFrom), 0.f, 1.f);
            const float fGauge = pHud->m_progress.apGauges[static_cast<size_t>(s)]->GetCurrentTime();
            SectorSeen& seen = g_seen.sectors[static_cast<size_t>(s)];
            ++seen.iFrames;
            seen.fMin = std::min(seen.fMin, fGauge);
            seen.fMax = std::max(seen.fMax, fGauge);
            if (seen.fLast >= 0.f)
                seen.fLargestDrop = std::max(seen.fLargestDrop, seen.fLast - fGauge);
            seen.fLast = fGauge;
            const float fExpected = kGaugeFirst + (kGaugeLast - kGaugeFirst) * fFraction;
            seen.fLargestOffset = std::max(seen.fLargestOffset, std::abs(fGauge - fExpected));
        }
        if (pRace->GetState() == Va2Race::STATE_FINISHED && !g_seen.bFinished) {
            g_seen.bFinished = true;
            for (int g = 0; g < QorHUD::kSectorCount; ++g)
                g_seen.asFinalLabels[static_cast<size_t>(g)] =
                    pHud->m_progress.apGauges[static_cast<size_t>(g)]->GetCurrentLabel();
        }
        return 0;
    }

private:
    static size_t PlayedCount(const QorHUD& hud, int g)
    {
        const Graphics::FlashRenderer* pGauge = hud.m_progress.apGauges[static_cast<size_t>(g)].Get();
        const Graphics::FlashRenderer* pArrow = pGauge->GetSymbol("Arrow");
        return pGauge->GetPlayedLabels().size() + (pArrow ? pArrow->GetPlayedLabels().size() : 0);
    }

    std::array<size_t, QorHUD::kSectorCount> m_auPlayed{};
};

} // namespace

TEST(QorHUDProgressStage, GaugesFillSectorBySectorAndShowTheResults)
{
    const std::filesystem::path tmp = TestSupport::TempFolder();
    const std::filesystem::path user = tmp / "qor_hud_progress_user";
    std::filesystem::create_directories(user);
    const std::string sLog = (tmp / "qor_hud_progress.log").string();
    g_seen = Seen();
    const int iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<ProgressProbe>>(
        {"--user", user.string(), "--log", sLog, "--frames", std::to_string(kFrames), "--seed", "7", "--script",
         kData + "/scripts/quick_stage.lua"});
    EXPECT_EQ(iResult, 0);
    const Seen seen = g_seen;
    for (int s = 0; s < QorHUD::kSectorCount; ++s) {
        SCOPED_TRACE(testing::Message() << "sector " << s + 1);
        const SectorSeen& sector = seen.sectors[static_cast<size_t>(s)];
        ASSERT_GT(sector.iFrames, 60) << "the car drove through the sector for more than a second";
        EXPECT_LT(sector.fMin, kGaugeFirst + 1.f);
        EXPECT_GT(sector.fMax, kGaugeLast - 1.f);
        EXPECT_LT(sector.fLargestDrop, 0.5f);
        EXPECT_LT(sector.fLargestOffset, 0.05f);
    }
    EXPECT_GT(seen.iLaterSectorFrames, 600) << "the stage's sixth sector and beyond";
    EXPECT_FALSE(seen.bLaterSectorMovedAGauge);
    ASSERT_TRUE(seen.bFinished) << TestSupport::ReadWholeFile(sLog);
    for (int g = 0; g < QorHUD::kSectorCount; ++g)
        EXPECT_EQ(seen.asFinalLabels[static_cast<size_t>(g)], "success") << "gauge " << g + 1;
}
