// A spectator of a session of two racers switches to a player's car: the network manager
// loads the full model of that player's car with the game's car loader and, once it is in
// memory, the race swaps it in for the light car that player races with here. A car that
// does not load leaves the light car in the race.
#include "tests/game/network/QorNetworkManagerTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/app/QorGameEngine.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "tests/support/GameCarCreators.h"
#include "platform/render/TextureBaker.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "tests/support/MakeRaceManager.h"

using namespace Brenmor;
using Brenmor::Game::PACLoader;
using NetworkManagerTest::TestManager;
using QorTest::ActorScope;
using QorTest::EditModeScope;
namespace fs = std::filesystem;

namespace {

class NetworkSpectatorCar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the small game data of the race tests, with the archives of the car its teams drive
        // (its cars' archetypes are the test's own, so no real car's archetype is replaced)
        Core::LuaScript::ResetInstance();
        m_root = fs::temp_directory_path() / ("qor_spectator_car_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        const fs::path source(QOR_SOURCE_DIR);
        fs::copy(source / "tests" / "fixtures" / "race" / "minimal", m_root, fs::copy_options::recursive);
        for (const char* pArchive : {"cars/volkswagen_polo_01.pac", "dirttexture/volkswagen_polo_01"}) {
            fs::create_directories(m_root / "pac" / "custompac" / fs::path(pArchive).parent_path());
            fs::copy(source / "data" / "pac" / "custompac" / pArchive, m_root / "pac" / "custompac" / pArchive,
                     fs::copy_options::recursive);
        }
        {
            // the cars' dirt archives go by the car's folder name, as in the game's data
            const fs::path cars = m_root / "tuning" / "factories" / "CARS.CFG";
            std::ifstream in(cars);
            std::string sText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            const std::string sFrom = "\"DATA:/PAC/CUSTOMPAC/DIRTTEXTURE/VOLKSWAGEN_POLO_01/MUD.PAC\"";
            const size_t at = sText.find(sFrom);
            ASSERT_NE(at, std::string::npos);
            sText.replace(at, sFrom.size(), "\"VOLKSWAGEN_POLO_01\"");
            std::ofstream(cars) << sText;
        }
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        Graphics::ResetResourceManagers();
        PACLoader::Reset();
        Graphics::TextureBaker::ResetInstance();
        m_pRaces = TestSupport::MakeRaceManager();
        ASSERT_EQ(QorRaceManager::s_pSingletonInstance, m_pRaces.Get());
        m_pEngine = std::make_unique<QorGameEngine>();
        m_pEngine->SetCarLoaderForTests(m_pLoader.get());

        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        // every car of the game data can be spawned, on every tyre (one archetype for all)
        for (uint32_t i = 0; i < m_pRaces->GetCarCount(); ++i) {
            const CarData* pCar = m_pRaces->GetCarDataByIndex(i);
            for (int iTyre = 0; iTyre < 3; ++iTyre) {
                const GameServices::ActorDesc car = TestSupport::GameCarCreators::CarArchetype();
                pFactory->RegisterArchetype(
                    StringId(m_pRaces->BuildCarArchetypeName(pCar->m_sArchetypeName, iTyre).c_str()), car);
            }
        }
        // the teams whose cars the sample data holds archives for
        for (uint32_t i = 0; i < m_pRaces->GetTeamCount(); ++i) {
            const TeamData* pTeam = m_pRaces->GetTeamDataByIndex(i);
            const std::string sCar = pTeam && pTeam->m_pCar ? pTeam->m_pCar->m_sCustomPacName : std::string();
            if (!sCar.empty() && PACLoader::Exists(sCar.c_str()) && m_auTeams.size() < 2)
                m_auTeams.push_back(static_cast<uint8_t>(i));
        }
        ASSERT_EQ(m_auTeams.size(), 2u);

        // Ana (slot 0) and Bo (slot 1) race, the local player (slot 2) watches
        auto pSession = std::make_unique<TestManager>();
        m_pSession = pSession.get();
        m_pSession->bActive = true;
        m_pSession->iLocal = 2;
        const char16_t* apNames[] = {u"Ana", u"Bo", u"Watcher"};
        for (int i = 0; i < 3; ++i) {
            m_pSession->Place(i, i == 2, apNames[i]);
            m_pSession->GetLobbySlot(i).uTeam = i < 2 ? m_auTeams[static_cast<size_t>(i)] : 0;
            m_pSession->GetRaceSlot(i) = m_pSession->GetLobbySlot(i);
        }
        m_pSession->SetState(Network::NS_RacePlaying);
        m_pEngine->SetNetworkManager(std::move(pSession));

        ASSERT_EQ(m_pRaces->SpawnRaceCars(), 0);
        ASSERT_EQ(m_pRaces->m_aVehicles.size(), 2u) << "the spectator races no car";
        for (int i = 0; i < 2; ++i)
            m_apLight[i] = static_cast<QorVehicle*>(m_pRaces->m_aVehicles[static_cast<size_t>(i)]);
    }
    void TearDown() override
    {
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        std::vector<GameServices::Actor*> cars;
        for (QorVehicle* pCar : m_apLight)
            if (pCar)
                cars.push_back(pCar->GetOwner());
        for (int i = 0; i < QorRaceManager::kSpectatorSubstitutes; ++i)
            if (QorVehicle* pCar = m_pRaces->GetSpectatorSubstitute(i))
                cars.push_back(pCar->GetOwner());
        m_pRaces->m_aVehicles.clear();
        for (GameServices::Actor* pActor : cars)
            pFactory->DestroyActor(pActor);
        m_pEngine->SetNetworkManager(nullptr);
        m_pEngine->SetCarLoaderForTests(nullptr);
        m_pLoader.reset();
        m_pEngine.reset();
        m_pRaces.Reset();
        PACLoader::Reset();
        Graphics::TextureBaker::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
        fs::remove_all(m_root);
    }

    // Frames of the archive loader and the texture baker, until the car loader is done.
    void LoadFrames()
    {
        for (int i = 0; i < 30 && m_pLoader->GetState() == QorCarLoader::State::Loading; ++i) {
            PACLoader::Update();
            Graphics::TextureBaker::GetInstance()->Update();
        }
    }

    fs::path m_root;
    EditModeScope m_editMode;
    ActorScope m_main{"Main"};
    StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<QorGameEngine> m_pEngine;
    std::unique_ptr<QorCarLoader> m_pLoader = std::make_unique<QorCarLoader>();
    TestManager* m_pSession = nullptr;
    TestSupport::GameCarCreators m_creators; // taken back after TearDown has destroyed the cars
    std::vector<uint8_t> m_auTeams;
    QorVehicle* m_apLight[2] = {};
};

} // namespace

TEST_F(NetworkSpectatorCar, SwitchingToAPlayerLoadsItsCarAndSwapsItInOnceLoaded)
{
    QorVehicle* pBo = m_apLight[1];
    ASSERT_TRUE(pBo->m_bGhost) << "a remote player races the light car here";
    ASSERT_EQ(pBo->m_iNetworkIndex, 1);

    Core::LogCapture log;
    m_pSession->Network_RaceRPC_SpectatorTarget_Send(1, 0);
    EXPECT_EQ(m_pLoader->GetState(), QorCarLoader::State::Loading) << "the car's archives load first";
    EXPECT_EQ(m_pRaces->m_aVehicles[1], pBo) << "nothing is swapped before the car is in memory";
    EXPECT_EQ(m_pLoader->GetCrew().pCar, m_pRaces->GetTeamDataByIndex(m_auTeams[1])->m_pCar) << "Bo's team's car";

    LoadFrames();
    ASSERT_EQ(m_pLoader->GetState(), QorCarLoader::State::Ready);
    QorVehicle* pFull = m_pRaces->GetSpectatorSubstitute(1);
    ASSERT_NE(pFull, nullptr) << "the loaded car was swapped in";
    EXPECT_EQ(m_pRaces->m_aVehicles[1], pFull);
    EXPECT_EQ(m_pRaces->m_aVehicles[0], m_apLight[0]) << "Ana's car stays";
    EXPECT_EQ(m_pRaces->m_pReplacedSpectatorCar, pBo);
    EXPECT_FALSE(pFull->m_bGhost);
    EXPECT_EQ(pFull->m_iNetworkIndex, 1);
    EXPECT_EQ(pFull->GetControl().GetIntValue(), Va2ControlKind::Network);
    EXPECT_TRUE(log.Contains("Spectator: loading the car of slot 1 to follow it"));
    EXPECT_TRUE(log.Contains("Spectator: Bo's car is followed in its full model"));

    // told again about the car already shown: nothing is loaded again
    m_pSession->Network_RaceRPC_SpectatorTarget_Send(1, 1);
    EXPECT_EQ(m_pLoader->GetState(), QorCarLoader::State::Ready);
    EXPECT_EQ(m_pRaces->m_aVehicles[1], pFull);

    // switching to Ana puts Bo's light car back at once and loads Ana's car (the same model:
    // its archives, still in memory, may complete the load at once)
    m_pSession->Network_RaceRPC_SpectatorTarget_Send(0, 1);
    EXPECT_EQ(m_pRaces->m_aVehicles[1], pBo);
    LoadFrames();
    EXPECT_EQ(m_pRaces->m_aVehicles[1], pBo);
    EXPECT_NE(m_pRaces->GetSpectatorSubstitute(0), nullptr);
    EXPECT_EQ(m_pRaces->m_aVehicles[0], m_pRaces->GetSpectatorSubstitute(0));
    EXPECT_EQ(m_pRaces->m_pReplacedSpectatorCar, m_apLight[0]);
}

// The start line points the spectator's camera at the first racer: the first swap of the race.
TEST_F(NetworkSpectatorCar, TheStartLineFollowsTheFirstRacerInItsFullModel)
{
    QMUCamera::ResetInstances();
    ActorScope cameraActor("Cameras");
    auto* pCameras = QorTest::AddComponent<Va2CameraModeMgr>(*cameraActor);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pCameras->PostObjectInit(desc), 0);
    ASSERT_EQ(Va2CameraModeMgr::s_pInstance, pCameras);

    m_pSession->SetState(Network::NS_RaceWaitingForPlayers);
    Core::LogCapture log;
    m_pSession->GetTableEntry(QorNetworkManager::CB_RacingCountdown_Start)->Invoke();
    EXPECT_EQ(pCameras->GetTargetVehicle(), m_apLight[0]) << "Ana's light car, until her car has loaded";
    LoadFrames();
    QorVehicle* pFull = m_pRaces->GetSpectatorSubstitute(0);
    ASSERT_NE(pFull, nullptr);
    EXPECT_EQ(m_pRaces->m_aVehicles[0], pFull);
    EXPECT_EQ(pCameras->GetTargetVehicle(), pFull) << "the camera follows the full model";
    EXPECT_TRUE(log.Contains("Spectator: Ana's car is followed in its full model"));
    pCameras->Stop(QorTest::EditModeScope::Context());
    QMUCamera::ResetInstances();
}

TEST_F(NetworkSpectatorCar, ACarThatDoesNotLoadLeavesTheLightCarRacing)
{
    // a team index beyond the game's teams names no car to load
    m_pSession->GetLobbySlot(1).uTeam = 250;
    Core::LogCapture log;
    m_pSession->Network_RaceRPC_SpectatorTarget_Send(1, 0);
    LoadFrames();
    EXPECT_EQ(m_pLoader->GetLoadStatus(), QorCarLoader::kStatusFailed);
    EXPECT_EQ(m_pRaces->GetSpectatorSubstitute(1), nullptr);
    EXPECT_EQ(m_pRaces->m_aVehicles[1], m_apLight[1]);
    EXPECT_EQ(m_pRaces->m_pReplacedSpectatorCar, nullptr);
    EXPECT_TRUE(log.Contains("Spectator: the car of slot 1 did not load; its light car stays in the race",
                             Core::LOG_WARNING));
}
