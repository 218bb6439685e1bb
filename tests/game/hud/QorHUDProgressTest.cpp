// The HUD's progress bar on a small straight stage: a start line, two checkpoints and an end
// line 100 m apart along a straight racing line. The current sector's gauge fills with the
// followed car's distance, the ghost's arrow follows the ghost's checkpoints and distance,
// passed sectors are won or lost against the leader's section times, sector arrows exist only
// on the five gauges, an earlier hot-seat player's arrow follows its recorded times, and the
// bar switched off and on again shows every passed sector as won.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/CatmullSpline.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "support/SlotSession.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;

namespace {

// Frames of a gauge's filling range in the HUD scene: "current_start" 30 to "current_end" 69.
constexpr float kGaugeFirst = 30.f;
constexpr float kGaugeLast = 69.f;
constexpr float kSectorLength = 100.f; // m between two portals of the stage
constexpr int kCheckpointCount = 3;    // portals after the start line

class TestRace : public QorRace {
public:
    using QorRace::QorRace;
    void SetPath(Va2RacePath* pPath) { m_pRacePath = pPath; }
    void SetRaceTime(int iMs) { m_iRaceTime = iMs; }
};

// A car on the test stage: its actor, the car, its statistics.
struct StageCar {
    GameServices::Actor* pActor = nullptr;
    QorVehicle* pCar = nullptr;
    QorVehicleRaceStats* pStats = nullptr;

    void PlaceAt(float fDistance) const { pActor->SetPos(Math::Vector3(0.f, fDistance, 0.f)); }
};

FlashRenderer* Gauge(QorHUD& hud, int i) { return hud.m_progress.apGauges[static_cast<size_t>(i)].Get(); }

std::string LastLabel(const FlashRenderer* pNode)
{
    const std::vector<std::string>& labels = pNode->GetPlayedLabels();
    return labels.empty() ? std::string() : labels.back();
}

class HudProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        ASSERT_NE(QorRaceManager::s_pSingletonInstance, nullptr);
        m_pRaces->m_aVehicles.clear();
        m_pRaces->m_aRacePlayers.clear();

        // the racing line runs north from the origin; portals every 100 m
        for (int i = 0; i <= 8; ++i)
            m_line.AddCp(Math::Vector3(0.f, 50.f * static_cast<float>(i), 0.f));
        m_line.Rebuild();
        std::vector<StringId> names;
        for (int i = 0; i <= kCheckpointCount; ++i) {
            const std::string sName = "HudTestPortal" + std::to_string(i);
            GameServices::Actor* pPortal = Factory().CreateActor(StringId(sName.c_str()));
            pPortal->AddComponent(new Va2PortalAction(*pPortal, m_desc));
            pPortal->SetPos(Math::Vector3(0.f, kSectorLength * static_cast<float>(i), 0.f));
            m_actors.push_back(pPortal);
            names.push_back(StringId(sName.c_str()));
        }
        GameServices::Actor* pRaceActor = MakeActor("HudTestRace");
        auto* pPath = new Va2RacePath(*pRaceActor, m_desc);
        pRaceActor->AddComponent(pPath);
        pPath->m_checkPoints.SetNames(names);
        m_pRace = new TestRace(*pRaceActor, m_desc);
        pRaceActor->AddComponent(m_pRace);
        m_pRace->SetPath(pPath);
        m_pRace->m_iNbCheckPoints = kCheckpointCount;
        m_pRaces->SetCurrentRace(m_pRace);

        GameServices::Actor* pHudActor = MakeActor("HudTestHud");
        m_pHud = new QorHUD(*pHudActor, m_desc);
        pHudActor->AddComponent(m_pHud);
        m_pHud->m_pHudRoot = FlashRendererPtr(new FlashRenderer());
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS"), 0);
        ASSERT_EQ(m_pHud->BuildProgressBar(), 0);
        ASSERT_EQ(m_pHud->BuildHotSeatPlayer(), 0);

        m_player = MakeCar("HudTestPlayer", 0);
        m_pRaces->m_aVehicles.push_back(m_player.pCar);
        m_pHud->m_pRaceStats = m_player.pStats;
    }

    void TearDown() override
    {
        if (m_pRaces)
            m_pRaces->SetCurrentRace(nullptr);
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            Factory().DestroyActor(*it);
        m_pRaces = nullptr;
        Graphics::ResetResourceManagers();
        GameServices::ObjectFactory::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    using FlashRendererPtr = Brenmor::Graphics::FlashRendererPtr;

    static GameServices::ObjectFactory& Factory() { return *GameServices::ObjectFactory::GetInstance(); }

    GameServices::Actor* MakeActor(const char* pName)
    {
        GameServices::Actor* pActor = Factory().CreateActor(StringId(pName));
        m_actors.push_back(pActor);
        return pActor;
    }

    StageCar MakeCar(const char* pName, int iPlayerIndex)
    {
        StageCar car;
        car.pActor = MakeActor(pName);
        car.pCar = new QorVehicle(*car.pActor, m_desc);
        car.pActor->AddComponent(car.pCar);
        car.pStats = new QorVehicleRaceStats(*car.pActor, m_desc);
        car.pActor->AddComponent(car.pStats);
        car.pStats->m_pVehicle = car.pCar;
        car.pStats->m_iCheckPointCount = kCheckpointCount;
        car.pCar->m_pRaceStats = car.pStats;
        car.pCar->m_pRacingLine = &m_line;
        car.pCar->m_uPlayerIndex = static_cast<uint8_t>(iPlayerIndex);
        car.pCar->m_iNetworkIndex = iPlayerIndex; // in a session, the player's slot
        return car;
    }

    QorTest::EditModeScope m_editMode;
    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    GameServices::CatmullSpline m_line;
    std::vector<GameServices::Actor*> m_actors;
    TestRace* m_pRace = nullptr;
    QorHUD* m_pHud = nullptr;
    StageCar m_player;
};

// The current sector's gauge stands at the fraction of the sector the car has driven,
// between the frames of "current_start" and "current_end"; short of the sector it stays at
// the start, past it at the end.
TEST_F(HudProgressTest, CurrentGaugeFillsWithTheCarsDistance)
{
    struct Case {
        int iSector;
        float fDistance; // m along the line
        float fFraction; // of the sector driven
    };
    const Case cases[] = {
        {0, 0.f, 0.f}, {0, 50.f, 0.5f}, {0, 90.f, 0.9f}, {1, 125.f, 0.25f},
        {1, 80.f, 0.f}, {2, 275.f, 0.75f}, {2, 340.f, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sector " << c.iSector << " at " << c.fDistance << " m");
        m_pHud->m_iDisplayedSector = c.iSector;
        m_player.PlaceAt(c.fDistance);
        m_pHud->UpdateProgress();
        const float fExpected = kGaugeFirst + (kGaugeLast - kGaugeFirst) * c.fFraction;
        EXPECT_NEAR(m_pHud->m_progress.fGaugeFrame, fExpected, 0.2f);
        EXPECT_NEAR(Gauge(*m_pHud, c.iSector)->GetCurrentTime(), fExpected, 0.2f);
    }
}

// The ghost's arrow (the first one) shows the ghost's place on the stage: its validated
// checkpoints plus the fraction of the next sector, over the checkpoint count less one, within
// 0..1; a ghost that has not started keeps the place the countdown gave it.
TEST_F(HudProgressTest, GhostArrowFollowsTheGhostsCheckpointsAndDistance)
{
    StageCar ghost = MakeCar("HudTestGhost", 1);
    m_pRaces->m_pGhostCar = ghost.pCar;
    m_pHud->StartProgressBar();
    FlashRenderer* pArrow = m_pHud->m_progress.apArrows[0].Get();
    ASSERT_NE(pArrow, nullptr);
    EXPECT_TRUE(pArrow->IsVisible());
    std::string sGhostLabel = "J";
    sGhostLabel += std::to_string(m_pRaces->m_iGhostPlayerIndex + 1);
    EXPECT_EQ(LastLabel(pArrow), sGhostLabel);

    struct Case {
        int iRunningTime; // ms, -1 before the ghost started
        int iValidated;
        float fDistance;
        float fProgress; // expected
    };
    const Case cases[] = {
        {-1, 0, 60.f, 0.f},       // not started: stays at the countdown's 0
        {1000, 0, 50.f, 0.25f},   // half of the first of two counted sectors
        {9000, 1, 150.f, 0.75f},  // one checkpoint and a half
        {15000, 2, 250.f, 1.f},   // beyond: held at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iValidated << " checkpoints, " << c.fDistance << " m");
        ghost.pStats->m_iRunningTime = c.iRunningTime;
        ghost.pStats->m_iNbCheckPointValidated = c.iValidated;
        ghost.PlaceAt(c.fDistance);
        m_pHud->UpdateProgress();
        EXPECT_NEAR(m_pHud->m_progress.afArrowProgress[0], c.fProgress, 0.01f);
        EXPECT_NEAR(pArrow->GetPosition().vFraction.y, -c.fProgress, 0.01f);
    }
    m_pRaces->m_pGhostCar = nullptr;
}

// Passed sectors play "success" when the player drove them at least as fast as the leader,
// "fail" when the leader's section time was shorter, both as checkpoints are crossed and
// when the spectator's bar is rebuilt for a car; without a leader every sector is won.
TEST_F(HudProgressTest, PassedSectorsAreWonOrLostAgainstTheLeadersSectionTimes)
{
    const int aiSplits[] = {10000, 25000, 33000};        // sections 10 s, 15 s, 8 s
    const int aiLeaderTimes[] = {12000, 24000, 32000};   // sections 12 s, 12 s, 8 s (a tie is won)
    struct Case {
        const char* pWhat;
        bool bLeader;
        bool bSpectator; // the spectator's rebuild, else crossing the checkpoints
        const char* apExpected[3];
    };
    const Case cases[] = {
        {"crossing, leader", true, false, {"success", "fail", "success"}},
        {"spectator, leader", true, true, {"success", "fail", "success"}},
        {"crossing, no leader", false, false, {"success", "success", "success"}},
        {"spectator, no leader", false, true, {"success", "success", "success"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_pRaces->m_aRacePlayers.clear();
        m_pRaces->m_aRacePlayers.emplace_back(); // the player, position 0
        m_pRaces->m_aRacePlayers.back().m_iKey = 0;
        if (c.bLeader) {
            QorRacePlayer leader;
            leader.m_iKey = 1;
            leader.m_bHasResult = true;
            leader.m_iFinalTime = 50000;
            std::copy(std::begin(aiLeaderTimes), std::end(aiLeaderTimes), leader.m_aiCheckpointTimes);
            m_pRaces->m_aRacePlayers.push_back(leader);
        }
        m_pRaces->m_iCurrentPlayer = 0;
        m_pHud->OnRaceReset();
        m_player.pStats->Reset();
        m_player.pStats->m_iCheckPointCount = kCheckpointCount;
        m_player.pStats->m_iRunningTime = 0;
        if (c.bSpectator) {
            m_player.pStats->m_iNbCheckPointValidated = 3;
            std::copy(std::begin(aiSplits), std::end(aiSplits), m_player.pStats->m_aiCheckPointSplits);
            m_player.pStats->m_iRunningTime = 40000;
            QorHUD::ShowProgressForVehicle(m_player.pStats);
        } else {
            for (int cp = 0; cp < 3; ++cp) {
                m_player.pStats->m_iNbCheckPointValidated = cp + 1;
                m_player.pStats->m_aiCheckPointSplits[cp] = aiSplits[cp];
                m_player.pStats->m_iRunningTime = aiSplits[cp];
                m_pHud->CrossCheckpoint();
                m_pHud->m_iDisplayedSector = cp + 1;
            }
        }
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(LastLabel(Gauge(*m_pHud, g)), c.apExpected[g]) << "sector " << g;
        EXPECT_EQ(m_pHud->m_iDisplayedSector, 3);
    }
}

// The bar has five gauges: a sector arrow goes on the gauge of sectors 0 to 4 with the race
// player's key, and a longer stage's later sectors show none.
TEST_F(HudProgressTest, SectorArrowsExistOnlyOnTheFiveGauges)
{
    m_pRaces->m_aRacePlayers.clear();
    QorRacePlayer player;
    player.m_iKey = 2;
    m_pRaces->m_aRacePlayers.push_back(player);
    for (int iSector = 0; iSector < 8; ++iSector) {
        SCOPED_TRACE(testing::Message() << "sector " << iSector);
        std::vector<size_t> before;
        for (int g = 0; g < QorHUD::kSectorCount; ++g)
            before.push_back(Gauge(*m_pHud, g)->GetSymbol("Arrow")->GetPlayedLabels().size());
        m_pHud->ShowSectorArrow(0, iSector);
        for (int g = 0; g < QorHUD::kSectorCount; ++g) {
            const FlashRenderer* pArrow = Gauge(*m_pHud, g)->GetSymbol("Arrow");
            const size_t uNew = pArrow->GetPlayedLabels().size() - before[static_cast<size_t>(g)];
            EXPECT_EQ(uNew, g == iSector ? 1u : 0u) << "gauge " << g + 1;
            if (g == iSector) {
                EXPECT_EQ(LastLabel(pArrow), "J3");
            }
        }
    }
}

// An earlier hot-seat player's arrow runs through its recorded checkpoint times: within a
// sector by the race time between the two times, and at the end once the race time passes its
// final time; a player without a result stays at the start.
TEST_F(HudProgressTest, HotSeatArrowFollowsTheEarlierPlayersTimes)
{
    m_pRaces->SetGameMode(QorGameMode::MODE_HOTSEAT);
    m_pRaces->m_aRacePlayers.clear();
    QorRacePlayer first;
    first.m_iKey = 0;
    first.m_bHasResult = true;
    first.m_iFinalTime = 30000;
    first.m_aiCheckpointTimes[0] = 10000;
    first.m_aiCheckpointTimes[1] = 20000;
    QorRacePlayer second;
    second.m_iKey = 1;
    m_pRaces->m_aRacePlayers = {first, second};
    m_pRaces->m_iCurrentPlayer = 1;
    m_pHud->StartProgressBar();
    FlashRenderer* pArrow = m_pHud->m_progress.apArrows[0].Get();
    EXPECT_TRUE(pArrow->IsVisible());
    EXPECT_EQ(LastLabel(pArrow), "J1");
    EXPECT_EQ(LastLabel(m_pHud->m_progress.pHotSeatPlayer.Get()), "J2") << "the panel names the current player";

    struct Case {
        int iRaceTime; // ms
        float fProgress;
    };
    // three sectors: 0-10 s, 10-20 s, 20-30 s
    const Case cases[] = {{0, 0.f}, {5000, 1.f / 6.f}, {15000, 0.5f}, {25000, 5.f / 6.f}, {30000, 1.f}, {45000, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iRaceTime << " ms");
        m_pRace->SetRaceTime(c.iRaceTime);
        m_player.PlaceAt(10.f);
        m_pHud->UpdateProgress();
        EXPECT_NEAR(m_pHud->m_progress.afArrowProgress[0], c.fProgress, 1e-4f);
        EXPECT_NEAR(pArrow->GetPosition().vFraction.y, -c.fProgress, 1e-4f);
    }
    QorRacePlayer none;
    EXPECT_EQ(QorHUD::HotSeatProgress(12000, none, kCheckpointCount), 0.f);
    QorRacePlayer finished; // a time, but a stage of no checkpoints: no sector to place it in
    finished.m_bHasResult = true;
    finished.m_iFinalTime = 30000;
    EXPECT_EQ(QorHUD::HotSeatProgress(12000, finished, 0), 0.f);
    m_pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);
}

// Switching the progress bar off stops the gauges of the sectors driven so far; switching it
// on again shows every passed sector as won, whatever its split was.
TEST_F(HudProgressTest, BarSwitchedOffAndOnShowsPassedSectorsAsWon)
{
    m_pHud->m_iDisplayedSector = 3;
    m_pHud->m_abSectorResults = {true, false, false, true, true};
    for (int g = 0; g < 3; ++g)
        Gauge(*m_pHud, g)->AutoPlay(m_pHud->m_abSectorResults[static_cast<size_t>(g)] ? "success" : "fail");
    const uint32_t uAll = (1u << eHudOptionItemCount) - 1u;
    QorHUD::ApplyHudOptions(uAll & ~(1u << eHudOptionItemProgressBar));
    for (int g = 0; g <= 3; ++g)
        EXPECT_TRUE(Gauge(*m_pHud, g)->IsStopped()) << "gauge " << g + 1;
    QorHUD::ApplyHudOptions(uAll);
    for (int g = 0; g < 3; ++g) {
        EXPECT_FALSE(Gauge(*m_pHud, g)->IsStopped()) << "gauge " << g + 1;
        EXPECT_EQ(LastLabel(Gauge(*m_pHud, g)), "success") << "gauge " << g + 1;
    }
    for (int g = 3; g < 5; ++g)
        EXPECT_NE(LastLabel(Gauge(*m_pHud, g)), "success") << "gauge " << g + 1 << " was not passed";
}

using TestSession = TestSupport::SlotSession;

// In a network race arrow i + 1 shows the race's car i: the other players' cars get their
// arrows at the countdown and follow their checkpoints and distance; a player who leaves (or
// turns spectator) has his arrow stopped; the local car has none, and a local spectator's is
// hidden.
TEST_F(HudProgressTest, NetworkArrowsFollowTheOtherCarsAndStopForLeavers)
{
    QMUGameEngine engine;
    auto pOwned = std::make_unique<TestSession>();
    TestSession& session = *pOwned;
    engine.SetNetworkManager(std::move(pOwned));
    session.m_slots = {{0, {}}, {1, {}}, {2, {}}};
    StageCar second = MakeCar("HudTestSecond", 1);
    StageCar third = MakeCar("HudTestThird", 2);
    m_pRaces->m_aVehicles.push_back(second.pCar);
    m_pRaces->m_aVehicles.push_back(third.pCar);
    m_player.PlaceAt(10.f);
    const auto arrow = [&](int i) { return m_pHud->m_progress.apArrows[static_cast<size_t>(i)].Get(); };

    m_pHud->StartProgressBar();
    EXPECT_TRUE(arrow(0)->GetPlayedLabels().empty()) << "the local car has no arrow";
    EXPECT_EQ(LastLabel(arrow(1)), "J2");
    EXPECT_EQ(LastLabel(arrow(2)), "J3");

    second.pStats->m_iRunningTime = 9000;
    second.pStats->m_iNbCheckPointValidated = 1;
    second.PlaceAt(150.f);
    third.pStats->m_iRunningTime = 9000;
    third.pStats->m_iNbCheckPointValidated = 0;
    third.PlaceAt(50.f);
    m_pHud->UpdateProgress();
    for (const auto& [i, fProgress] : {std::pair{1, 0.75f}, std::pair{2, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << "arrow " << i + 1);
        EXPECT_TRUE(arrow(i)->IsVisible());
        EXPECT_NEAR(m_pHud->m_progress.afArrowProgress[static_cast<size_t>(i)], fProgress, 0.01f);
        EXPECT_NEAR(arrow(i)->GetPosition().vFraction.y, -fProgress, 0.01f);
    }

    session.m_slots.erase(2);          // the third player left
    session.m_slots[1].bSpectator = true; // the second one only watches now
    m_pHud->UpdateProgress();
    for (int i : {1, 2}) {
        EXPECT_TRUE(arrow(i)->IsStopped()) << "arrow " << i + 1;
        EXPECT_LT(m_pHud->m_progress.afArrowProgress[static_cast<size_t>(i)], 0.f) << "arrow " << i + 1;
    }

    arrow(0)->SetVisible(true);
    session.m_slots[0].bSpectator = true;
    m_pHud->UpdateProgress();
    EXPECT_FALSE(arrow(0)->IsVisible()) << "a spectator's own arrow is hidden";
}

// The pause menu's copy of the bar: the passed sectors won or lost, the current gauge at the
// HUD's frame, each arrow as the HUD shows it, and the copy idle.
TEST_F(HudProgressTest, PauseMenuCopyMirrorsTheBar)
{
    Graphics::FlashRendererPtr pMenu(new FlashRenderer());
    ASSERT_EQ(pMenu->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS"), 0);
    FlashRenderer* pCopy = pMenu->GetSymbol("ProgressBar");
    ASSERT_NE(pCopy, nullptr);
    std::vector<Graphics::FlashRendererPtr> arrows;
    FlashRenderer* apArrows[QorHUD::kArrowCount] = {};
    for (int j = 0; j < QorHUD::kArrowCount; ++j) {
        arrows.emplace_back(new FlashRenderer());
        ASSERT_EQ(arrows.back()->CreateFromFile("DATA:/GUI_QOR5/Flash/HUD/HUD_HS_Arrow.fls"), 0);
        arrows.back()->SetVisible(false);
        apArrows[j] = arrows.back().Get();
    }
    m_pHud->m_iDisplayedSector = 2;
    m_pHud->m_abSectorResults = {true, false, true, true, true};
    m_pHud->m_progress.fGaugeFrame = 45.f;
    m_pHud->m_progress.apArrows[0]->SetVisible(true);
    m_pHud->m_progress.apArrows[0]->PlayThenPause("J4", "J4");
    m_pHud->m_progress.afArrowProgress[0] = 0.4f;

    QorHUD::MirrorProgressBar(pCopy, apArrows);
    const auto gauge = [&](int i) { return pCopy->GetSymbol(("Gauge_" + std::to_string(i)).c_str()); };
    EXPECT_EQ(LastLabel(gauge(1)), "success");
    EXPECT_EQ(LastLabel(gauge(2)), "fail");
    EXPECT_FLOAT_EQ(gauge(3)->GetCurrentTime(), 45.f);
    EXPECT_TRUE(gauge(4)->GetPlayedLabels().empty());
    EXPECT_TRUE(apArrows[0]->IsVisible());
    EXPECT_EQ(apArrows[0]->GetCurrentFrame(), m_pHud->m_progress.apArrows[0]->GetCurrentFrame());
    EXPECT_NEAR(apArrows[0]->GetPosition().vFraction.y, -0.4f, 1e-6f);
    EXPECT_FALSE(apArrows[1]->IsVisible());
    EXPECT_EQ(LastLabel(pCopy), "idle");
}

// A rewind used plays the snapshot counter's use animation.
TEST_F(HudProgressTest, RewindUsedPlaysTheSnapshotAnimation)
{
    QorHUD::PlaySnapshotUsed();
    const auto* pSnapshot = m_pHud->m_pHudRoot->GetSymbol("Snapshot");
    ASSERT_NE(pSnapshot, nullptr);
    EXPECT_EQ(LastLabel(pSnapshot), "use_start");
}

} // namespace
