// The spectator's screen: the racing slots' cars listed in rank order with their gaps, the
// followed car (the cameras' target) with its driver, flag, car, speed and distance, moving the
// follow along the cars still racing, following on when the followed car finishes, resorting
// only after two seconds out of order, the three interface modes, and the stage map.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/menu/race/QorSpectatorMenu.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/RallyData.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "support/MakeRaceManager.h"
#include "support/MenuServices.h"

using namespace Brenmor;

namespace {

// Speeds as the spectator reads them: m/s x 3.6 less 0.35, the fraction dropped.
TEST(SpectatorGauges, SpeedShownInKilometresPerHour)
{
    struct Case {
        float fSpeed; // m/s
        int iShown;   // km/h
    };
    // a car of mass 0 may report a speed beyond any integer, or none at all
    const Case cases[] = {{10.f, 35},  {0.f, 0},          {27.8f, 99},
                          {50.f, 179}, {1e30f, 2147483647}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QorSpectatorMenu::DisplaySpeed(c.fSpeed), c.iShown) << c.fSpeed << " m/s";
}

// The steering gauge: frames 2..102 for a turn one way, 103..203 the other, rounded half away
// from zero and held inside each half.
TEST(SpectatorGauges, SteeringFrameByHalf)
{
    struct Case {
        float fSteer;
        int iFrame;
    };
    const Case cases[] = {{0.f, 2},      {0.5f, 52},   {-0.5f, 153}, {1.f, 102},    {-1.f, 203},
                          {1.5f, 102},   {-1.5f, 203}, {-0.004f, 2}, {-0.005f, 104}, {0.005f, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(QorSpectatorMenu::SteeringFrame(c.fSteer), c.iFrame) << "steer " << c.fSteer;
}

class SpectatorSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return 0; }
    const Slot* GetSlot(int iIndex) const override
    {
        const auto it = m_slots.find(iIndex);
        return it != m_slots.end() ? &it->second : nullptr;
    }
    bool IsSlotPresent(int iIndex) const override { return IsSlotUsed(iIndex) && !m_gone.count(iIndex); }
    std::map<int, Slot> m_slots;
    // players who left during the race: as in a session, the race's copy of the slots still
    // names them, the live slots no longer hold them
    std::set<int> m_gone;
};

class SpectatedRace : public QorRace {
public:
    using QorRace::QorRace;
    void SetState(int iState) { m_iState = iState; }
    void SetRaceTime(int iMs) { m_iRaceTime = iMs; }
    void SetMultiPath(Va2MultiPath* pPath) { m_pMultiPath = pPath; }
    void SetCars(const std::vector<Va2VehicleRaceStats*>& ranked)
    {
        m_iVehicleCount = int(ranked.size());
        for (size_t i = 0; i < ranked.size(); ++i)
            m_apRankedStats[i] = m_apRegisteredStats[i] = ranked[i];
    }
};

class LapPath : public Va2MultiPath {
public:
    using Va2MultiPath::Va2MultiPath;
    void SetLapLength(float fLength) { m_fLapLength = fLength; }
};

class SpectatorMenuTest : public ::testing::Test {
protected:
    static constexpr int kCars = 3; // network slots 1 to 3; slot 0 is the spectator

    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        ASSERT_EQ(Core::LocaleManager::GetInstance()->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
        auto pOwned = std::make_unique<SpectatorSession>();
        m_pSession = pOwned.get();
        m_engine.SetNetworkManager(std::move(pOwned));
        m_pSession->m_slots = {{0, {0, true, "Watcher", 23}},
                               {1, {0, false, "Ana", 22}},
                               {2, {1, false, "Bo\xC3\xAB", 63}},
                               {3, {2, false, "Cy", -1}}};
        m_pRaces->m_aVehicles.clear();

        GameServices::Actor* pRaceActor = MakeActor("SpectatedRace");
        m_pRace = new SpectatedRace(*pRaceActor, m_desc);
        pRaceActor->AddComponent(m_pRace);
        m_pRaces->SetCurrentRace(m_pRace);
        m_pPath = new LapPath(*pRaceActor, m_desc);
        pRaceActor->AddComponent(m_pPath);
        m_pPath->SetLapLength(1000.f);
        m_pRace->SetMultiPath(m_pPath);
        m_pRace->SetState(Va2Race::STATE_RACING);

        GameServices::Actor* pCameraActor = MakeActor("SpectatorCameras");
        m_pCameras = new Va2CameraModeMgr(*pCameraActor, m_desc);
        pCameraActor->AddComponent(m_pCameras);

        std::vector<Va2VehicleRaceStats*> ranked;
        for (int i = 0; i < kCars; ++i) {
            const std::string sName = "SpectatedCar" + std::to_string(i + 1);
            GameServices::Actor* pCarActor = MakeActor(sName.c_str());
            QorVehicle* pCar = new QorVehicle(*pCarActor, m_desc);
            pCarActor->AddComponent(pCar);
            auto* pStats = new QorVehicleRaceStats(*pCarActor, m_desc);
            pCarActor->AddComponent(pStats);
            pStats->m_pVehicle = pCar;
            pCar->m_pRaceStats = pStats;
            pCar->m_iNetworkIndex = i + 1;
            pCar->m_uPlayerIndex = static_cast<uint8_t>(i + 1);
            pStats->m_iRank = i;
            pStats->m_fDistanceLeftInLap = 1000.f;
            m_pRaces->m_aVehicles.push_back(pCar);
            m_cars.push_back(pCar);
            m_stats.push_back(pStats);
            ranked.push_back(pStats);
        }
        m_pRace->SetCars(ranked);

        m_pMenu = std::make_unique<QorSpectatorMenu>();
        ASSERT_EQ(m_pMenu->Init(), 0);
    }

    void TearDown() override
    {
        m_pMenu.reset();
        if (m_pRaces)
            m_pRaces->SetCurrentRace(nullptr);
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(*it);
        TestSupport::ReleaseMenuServices(m_pRaces);
        Graphics::ResetResourceManagers();
        GameServices::ObjectFactory::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    GameServices::Actor* MakeActor(const char* pName)
    {
        GameServices::Actor* pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName));
        m_actors.push_back(pActor);
        return pActor;
    }

    // One frame of dt seconds through the menu.
    void Frame(float fSeconds)
    {
        QorTest::EditModeScope::Context().BeginFrame(fSeconds);
        m_pMenu->Manage();
    }

    std::u16string Label(const char* pPath) const
    {
        const auto* pLabel = dynamic_cast<const Graphics::HudTextLabel*>(m_pMenu->GetScene()->GetChild(pPath));
        return pLabel ? std::u16string(pLabel->GetText()) : u"<missing>";
    }
    std::u16string RowLabel(int iRow, const char* pLeaf) const
    {
        const std::string sPath = "Liste.Joueur" + std::to_string(iRow) + ".Contenu." + pLeaf;
        return Label(sPath.c_str());
    }
    Graphics::FlashRenderer* Clip(const std::string& sPath) const
    {
        return dynamic_cast<Graphics::FlashRenderer*>(m_pMenu->GetScene()->GetChild(sPath.c_str()));
    }
    const Va2Vehicle* Target() const { return m_pCameras->GetTargetVehicle(); }

    QorTest::EditModeScope m_editMode;
    QMUGameEngine m_engine;
    SpectatorSession* m_pSession = nullptr;
    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    std::vector<GameServices::Actor*> m_actors;
    SpectatedRace* m_pRace = nullptr;
    LapPath* m_pPath = nullptr;
    Va2CameraModeMgr* m_pCameras = nullptr;
    std::vector<QorVehicle*> m_cars;
    std::vector<QorVehicleRaceStats*> m_stats;
    std::unique_ptr<QorSpectatorMenu> m_pMenu;
};

// Building: the header row carries the time title, its selected variant is stopped, the
// scene waits stopped under the HUD root, the legend lists the five actions.
TEST_F(SpectatorMenuTest, InitBuildsTheHiddenSceneAndHeaderRow)
{
    Graphics::FlashRenderer* pScene = m_pMenu->GetScene();
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(pScene->GetParent(), QMUGuiManager::GetInstance()->GetHudRootNode());
    EXPECT_TRUE(pScene->IsStopped());
    EXPECT_EQ(RowLabel(1, "TXT_Nom"), u"Time");
    EXPECT_EQ(Clip("Liste.Joueur1.Contenu")->GetCurrentLabel(), "premier");
    EXPECT_TRUE(Clip("Liste.Joueur1S")->IsStopped());
    ASSERT_NE(m_pMenu->GetLegend(), nullptr);
    const Graphics::HudNode* pTexts = m_pMenu->GetLegend()->GetChild("Titre_C");
    ASSERT_NE(pTexts, nullptr);
    EXPECT_EQ(pTexts->GetChildren().size(), 5u) << "back, interface, view, previous, next";
    EXPECT_EQ(m_pMenu->GetLegend()->GetParent(), nullptr) << "the legend shows only while open";
}

// Opening lists the racing slots' cars (not the spectator's, not an empty slot) in their
// order, follows the first one (the cameras target it) and fills its panels; the rows past
// the list are stopped and each race car has a numbered marker.
TEST_F(SpectatorMenuTest, OpenListsTheRacersAndFollowsTheFirst)
{
    m_pSession->m_slots[5] = {0, true, "OtherWatcher", -1};
    m_pMenu->Open();
    const std::vector<QorSpectatorMenu::Entry>& entries = m_pMenu->GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[size_t(i)].pStats, m_stats[size_t(i)]) << "row " << i;
        EXPECT_EQ(entries[size_t(i)].iKey, i);
    }
    EXPECT_EQ(RowLabel(2, "TXT_Nom"), u"Ana");
    EXPECT_EQ(RowLabel(3, "TXT_Nom"), u"Bo\u00EB");
    EXPECT_EQ(Label("Liste.Joueur4S.Contenu.TXT_Nom"), u"Cy");
    EXPECT_EQ(m_pMenu->GetFollowedRow(), 0);
    EXPECT_EQ(Target(), m_cars[0]);
    EXPECT_EQ(Label("NomJoueur.TXT_Nom"), u"Ana");
    const Graphics::HudNode* pFlagDummy = m_pMenu->GetScene()->GetChild("NomJoueur.Drapeau_Joueur");
    ASSERT_NE(pFlagDummy, nullptr);
    ASSERT_EQ(pFlagDummy->GetChildren().size(), 1u);
    const auto* pFlag = dynamic_cast<const Graphics::HudPanel*>(pFlagDummy->GetChildren()[0].Get());
    ASSERT_NE(pFlag, nullptr);
    EXPECT_EQ(pFlag->GetSkinName(), "FI") << "the Finnish flag of nationality 22";
    const Graphics::HudNode* pCarDummy = m_pMenu->GetScene()->GetChild("Voiture.Voiture");
    ASSERT_NE(pCarDummy, nullptr);
    ASSERT_EQ(pCarDummy->GetChildren().size(), 1u) << "the team's car";
    for (int iRow = 5; iRow <= 8; ++iRow) {
        EXPECT_TRUE(Clip("Liste.Joueur" + std::to_string(iRow))->IsStopped()) << "row " << iRow;
        EXPECT_TRUE(Clip("Liste.Joueur" + std::to_string(iRow) + "S")->IsStopped()) << "row " << iRow;
    }
    ASSERT_EQ(m_pMenu->GetMarkers().size(), 3u);
    EXPECT_EQ(std::u16string(m_pMenu->GetMarkers()[2].pRank->GetText()), u"3");
    EXPECT_EQ(m_pMenu->GetInterfaceMode(), QorSpectatorMenu::INTERFACE_SPECTATOR);
    EXPECT_TRUE(m_pMenu->IsOpen());
    EXPECT_EQ(m_pMenu->GetLegend()->GetParent(), QMUGuiManager::GetInstance()->GetHudRootNode());

    m_pSession->m_slots[3].bSpectator = true;
    m_pMenu->RebuildPlayerList();
    EXPECT_EQ(m_pMenu->GetEntries().size(), 2u) << "a slot turned spectator leaves the list, car or not";
}

// Gaps to the leader: a racing car's share of the race time for the distance it lacks, plus
// the leader's wait once it finished; finished cars by their times; DNF without one; nothing
// before the leader drove.
TEST_F(SpectatorMenuTest, GapsToTheLeader)
{
    QorVehicleRaceStats& leader = *m_stats[0];
    QorVehicleRaceStats& car = *m_stats[1];
    struct Case {
        const char* pWhat;
        float fLeaderLeft; // m
        bool bLeaderFinished;
        int iLeaderTime; // ms
        bool bCarFinished;
        bool bCarAbandoned;
        float fCarLeft;
        int iCarTime;
        int iRaceTime;
        bool bAskLeader; // the leader's own row
        std::u16string sGap;
    };
    const Case cases[] = {
        {"leader not started", 1000.f, false, 0, false, false, 1000.f, 0, 5000, false, u""},
        {"racing behind", 500.f, false, 0, false, false, 750.f, 0, 60000, false, u"+00'30\"000"},
        {"racing, leader in", 0.f, true, 100000, false, false, 750.f, 0, 120000, false, u"+01'50\"000"},
        {"leader's own row", 0.f, true, 100000, false, false, 750.f, 0, 120000, true, u"01'40\"000"},
        {"finished after", 0.f, true, 100000, true, false, 0.f, 105500, 120000, false, u"+00'05\"500"},
        {"gave up", 0.f, true, 100000, true, true, 300.f, 0, 120000, false, u"DNF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        leader.m_fDistanceLeftInLap = c.fLeaderLeft;
        leader.m_bFinished = c.bLeaderFinished;
        leader.m_iRunningTime = c.iLeaderTime;
        car.m_fDistanceLeftInLap = c.fCarLeft;
        car.m_bFinished = c.bCarFinished;
        car.m_bAbandoned = c.bCarAbandoned;
        car.m_iRunningTime = c.iCarTime;
        EXPECT_EQ(QorSpectatorMenu::FormatGap(c.bAskLeader ? leader : car, leader, 1000.f, c.iRaceTime), c.sGap);
    }
}

// Each frame: the race time in the header, positions and gaps in both row variants, the
// followed car's speed and distance.
TEST_F(SpectatorMenuTest, FramesFillTimeRowsAndStatistics)
{
    m_pMenu->Open();
    m_pRace->SetRaceTime(60000);
    m_stats[0]->m_fDistanceLeftInLap = 500.f;
    m_stats[1]->m_fDistanceLeftInLap = 750.f;
    m_stats[0]->m_fSpeed = 10.f;
    Frame(0.1f);
    EXPECT_EQ(RowLabel(1, "TXT_Temps"), u"01'00\"000");
    EXPECT_EQ(RowLabel(3, "TXT_Position"), u"2");
    EXPECT_EQ(RowLabel(3, "TXT_Retard"), u"+00'30\"000");
    EXPECT_EQ(Label("Liste.Joueur3S.Contenu.TXT_Retard_S"), u"+00'30\"000");
    EXPECT_EQ(Label("Statistiques.TXT_VitesseActuelle"), u"35 km/h");
    EXPECT_EQ(Label("Statistiques.TXT_Distance"), u"0.500 km");
    EXPECT_EQ(Label("Statistiques.TXT_Distance_T"), u"Distance");
    EXPECT_FALSE(Clip("Liste.Joueur2S")->IsStopped()) << "the followed row's selected variant shows";
    EXPECT_TRUE(Clip("Liste.Joueur3S")->IsStopped()) << "the others' do not";
}

// Next and previous move the follow one row, never onto a finished car or a player who left.
TEST_F(SpectatorMenuTest, NextAndPreviousSkipNoCarThatStoppedRacing)
{
    m_pMenu->Open();
    m_pMenu->NextTarget();
    EXPECT_EQ(m_pMenu->GetFollowedRow(), 1);
    EXPECT_EQ(Target(), m_cars[1]);
    EXPECT_EQ(Clip("Liste.Joueur3S")->GetCurrentLabel(), "bas");
    EXPECT_EQ(Label("NomJoueur.TXT_Nom"), u"Bo\u00EB");

    m_stats[2]->m_bFinished = true;
    m_pMenu->NextTarget();
    EXPECT_EQ(m_pMenu->GetFollowedRow(), 1) << "the next car finished";
    m_stats[2]->m_bFinished = false;
    m_pSession->m_slots.erase(3);
    m_pMenu->NextTarget();
    EXPECT_EQ(m_pMenu->GetFollowedRow(), 1) << "the next player left";

    m_pMenu->PreviousTarget();
    EXPECT_EQ(m_pMenu->GetFollowedRow(), 0);
    EXPECT_EQ(Target(), m_cars[0]);
    EXPECT_EQ(Clip("Liste.Joueur2S")->GetCurrentLabel(), "haut");
    m_pMenu->PreviousTarget();
    EXPECT_EQ(m_pMenu->GetFollowedRow(), 0) << "nothing above the first row";
}

// A player who leaves the race (the host as any other; the race's copy of the slots still
// names him) goes from the list on the next frame, the follow moves off his car when it was on
// it, and no walk of the next and previous buttons reaches his car again.
TEST_F(SpectatorMenuTest, APlayerWhoLeavesGoesFromTheListAtOnce)
{
    struct Case {
        int iFollowed; // row followed when he leaves
        int iLeaver;   // slot 1..3 (row slot - 1)
        const char* pWhat;
    };
    const Case cases[] = {{0, 1, "the followed first car's player (the host) leaves"},
                          {1, 2, "the followed middle car's player leaves"},
                          {2, 3, "the followed last car's player leaves"},
                          {0, 2, "an unfollowed player leaves"},
                          {2, 1, "the host leaves while another car is followed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_pSession->m_gone.clear();
        m_pMenu->Open();
        Frame(0.1f);
        for (int i = 0; i < c.iFollowed; ++i)
            m_pMenu->NextTarget();
        ASSERT_EQ(m_pMenu->GetFollowedRow(), c.iFollowed);
        const QorVehicle* pLeaverCar = m_cars[size_t(c.iLeaver - 1)];
        const QorVehicleRaceStats* pLeaverStats = m_stats[size_t(c.iLeaver - 1)];

        m_pSession->m_gone.insert(c.iLeaver);
        Frame(1.f / 60.f);
        ASSERT_EQ(m_pMenu->GetEntries().size(), 2u) << "one frame after he left";
        for (const QorSpectatorMenu::Entry& entry : m_pMenu->GetEntries())
            EXPECT_NE(entry.pStats, pLeaverStats);
        EXPECT_NE(Target(), pLeaverCar);
        ASSERT_GE(m_pMenu->GetFollowedRow(), 0);
        EXPECT_EQ(m_pMenu->GetEntries()[size_t(m_pMenu->GetFollowedRow())].pStats->GetVehicle(), Target());
        if (c.iFollowed != c.iLeaver - 1)
            EXPECT_EQ(Target(), m_cars[size_t(c.iFollowed)]) << "the car followed stays followed";

        // a hurried spectator: the buttons on consecutive frames, in a seeded order
        std::mt19937 random(static_cast<unsigned>(c.iLeaver * 10 + c.iFollowed));
        for (int i = 0; i < 60; ++i) {
            if (random() % 2)
                m_pMenu->NextTarget();
            else
                m_pMenu->PreviousTarget();
            Frame(1.f / 60.f);
            ASSERT_NE(Target(), pLeaverCar) << "press " << i;
            ASSERT_EQ(m_pMenu->GetEntries().size(), 2u) << "press " << i;
        }
        // the list built anew (the ranks resorted, the screen opened again) leaves him out too
        m_pMenu->RebuildPlayerList();
        EXPECT_EQ(m_pMenu->GetEntries().size(), 2u);
        m_pMenu->Close();
    }
}

// A followed car that finishes hands the follow to the first car still racing.
TEST_F(SpectatorMenuTest, FinishedFollowedCarHandsOverToTheFirstRacer)
{
    m_pMenu->Open();
    ASSERT_EQ(Target(), m_cars[0]);
    m_stats[0]->m_bFinished = true;
    m_stats[0]->m_iRunningTime = 90000;
    Frame(0.1f);
    EXPECT_EQ(Target(), m_cars[1]);
    EXPECT_EQ(m_pMenu->GetEntries()[size_t(m_pMenu->GetFollowedRow())].pStats, m_stats[1]);
    EXPECT_EQ(Label("NomJoueur.TXT_Nom"), u"Bo\u00EB");
}

// Two cars swapping ranks for less than two seconds keep their rows; at two seconds the list
// is resorted.
TEST_F(SpectatorMenuTest, RankSwapResortsOnlyAfterTwoSeconds)
{
    m_pMenu->Open();
    Frame(0.1f);
    m_stats[1]->m_iRank = 2;
    m_stats[2]->m_iRank = 1;
    Frame(1.f);
    Frame(0.9f);
    EXPECT_EQ(m_pMenu->GetEntries()[1].pStats, m_stats[1]) << "1.9 s out of order";
    m_stats[1]->m_iRank = 1;
    m_stats[2]->m_iRank = 2;
    Frame(0.1f);
    EXPECT_EQ(m_pMenu->GetResortTimer(), 0.f) << "back in order: the wait starts again";
    m_stats[1]->m_iRank = 2;
    m_stats[2]->m_iRank = 1;
    Frame(1.f);
    Frame(1.f);
    EXPECT_EQ(m_pMenu->GetEntries()[1].pStats, m_stats[2]) << "2 s out of order: resorted";
    EXPECT_EQ(m_pMenu->GetEntries()[2].pStats, m_stats[1]);
    EXPECT_EQ(m_pMenu->GetEntries()[0].pStats, m_stats[0]);
}

// The interface cycles: the spectator scene, the race HUD alone, nothing, the scene again.
TEST_F(SpectatorMenuTest, InterfaceCyclesSceneHudNothing)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    m_pMenu->Open();
    Graphics::HudNode* pRoot = pGui->GetHudRootNode();
    m_pMenu->CycleInterface();
    EXPECT_EQ(m_pMenu->GetInterfaceMode(), QorSpectatorMenu::INTERFACE_HUD);
    EXPECT_EQ(m_pMenu->GetScene()->GetParent(), nullptr);
    EXPECT_TRUE(pGui->IsHudShown());
    m_pMenu->CycleInterface();
    EXPECT_EQ(m_pMenu->GetInterfaceMode(), QorSpectatorMenu::INTERFACE_NONE);
    EXPECT_FALSE(pGui->IsHudShown());
    m_pMenu->CycleInterface();
    EXPECT_EQ(m_pMenu->GetInterfaceMode(), QorSpectatorMenu::INTERFACE_SPECTATOR);
    EXPECT_EQ(m_pMenu->GetScene()->GetParent(), pRoot);
    EXPECT_TRUE(m_pMenu->GetScene()->IsShown());
}

// Without a rally the menu has no map; with the quick stage's rally the map takes the special's
// tiles, the material and the engine's values, and shows a marker per listed car.
TEST_F(SpectatorMenuTest, StageMapOnlyForARallyWithAMap)
{
    EXPECT_EQ(m_pMenu->GetMiniMap(), nullptr) << "no rally selected";

    int iRally = -1;
    for (int i = 0; const RallyData* pRally = m_pRaces->GetRallyDataByIndex(i); ++i)
        if (std::string(pRally->GetName().c_str()) == "FI_STAGE01")
            iRally = i;
    ASSERT_GE(iRally, 0);
    m_pRaces->m_iRallyIndex = iRally;
    m_pRaces->m_iSpecialIndex = 0;
    auto pMenu = std::make_unique<QorSpectatorMenu>();
    ASSERT_EQ(pMenu->Init(), 0);
    QorSpectatorMiniMap* pMap = pMenu->GetMiniMap();
    ASSERT_NE(pMap, nullptr);
    const QorMiniMapDesc& desc = pMap->GetDesc();
    EXPECT_EQ(desc.sName, "Minimap");
    EXPECT_EQ(desc.uFirstTile, 0);
    EXPECT_EQ(desc.uLastTile, 31);
    EXPECT_EQ(desc.sDiffuseMap, "DATA:/GUI_QOR5/TEXTURES/INGAME/MINIMAPS/MINIMAP_FI_STAGE01.PTX");
    ASSERT_TRUE(desc.pMaterial);
    Math::Vector4 vTile;
    ASSERT_TRUE(desc.pMaterial->GetDefinition().GetVector(StringId("g_tileSize"), vTile));
    EXPECT_EQ(vTile.x, 960.f);
    EXPECT_EQ(vTile.y, 360.f);
    EXPECT_EQ(desc.eBlendMode, 19);
    EXPECT_EQ(desc.fWorldWidth, 4096.f);
    EXPECT_EQ(desc.fScale, 0.5f);
    EXPECT_EQ(pMap->GetParent(), pMenu->GetScene()->GetChild("Carte"));
    EXPECT_EQ(pMenu->GetOpponentSkin().sSprite, "Adversaire");
    EXPECT_EQ(pMenu->GetTargetSkin().sSprite, "Cible");

    m_pMenu.reset(); // one menu at a time on the HUD
    pMenu->Open();
    ASSERT_EQ(pMap->GetIcons().size(), 3u);
    EXPECT_EQ(pMap->GetIcons()[1].pActor, m_cars[1]->GetOwner());
    QorTest::EditModeScope::Context().BeginFrame(0.1f);
    pMenu->Manage();
    EXPECT_EQ(pMenu->GetMarkers()[0].pSkin->GetSkinName(), "Cible") << "the followed car";
    EXPECT_EQ(pMenu->GetMarkers()[1].pSkin->GetSkinName(), "Adversaire");
}

} // namespace
