/*
 * Drives the game engine's archive-loading step and the hooks around a level (ready, done, unload,
 * restart, return to the main level) over sample data, and checks which archives, car, crew and
 * messages result. A test builds the race manager, gives an engine a level path, then alternates
 * the engine's archive step with the archive loader's update until the engine leaves that state.
 * Mount order can't be asked for directly, so it is read back from captured log messages. The
 * archive loader, object factory, scene, Lua state and fade are process-wide, which is why the
 * fixture resets them before a test and why loops unload the level between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/app/QorComponentRegistration.h"
#include "game/app/QorContentLockManager.h"
#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/profile/QorProfile.h"
#include "platform/gui/MessageBoxManager.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/BaseObject.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/render/SceneGraph.h"
#include "tests/support/MakeRaceManager.h"
#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "tests/support/MakeComponent.h"

using Brenmor::Game::PACLoader;

namespace {

constexpr const char* kFinland = "DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM";
// Serves both as the key for IsCustomPacLoaded and as the text searched for in the mount log, so
// its spelling has to match what the loader logs.
constexpr const char* kGhost = "DATA:/PAC/CUSTOMPAC/GHOST.PAC";

// The game-engine object with a level path and a car loader set by the test, so the
// archive step and the level hooks run without a whole level load.
class TestEngine : public QorGameEngine {
public:
    // The test object owns the loader and the base class gets a raw pointer to it, so the loader
    // must live as long as the base may use it.
    TestEngine()
    {
        m_pCarLoaderForTests = std::make_unique<QorCarLoader>();
        SetCarLoaderForTests(m_pCarLoaderForTests.get());
    }
    // This body runs before the members are destroyed, so the base class has let go of the raw
    // pointer by the time the unique_ptr frees the loader, and the base destructor, which runs
    // last, can't reach a freed one.
    ~TestEngine() override { SetCarLoaderForTests(nullptr); }
    // Sets the current and the next path alike and puts the state back to LOADING_PAC. Calling it
    // again on the same engine therefore starts another archive step, which the career test relies
    // on in its loop.
    void SetLevel(const std::string& sPath)
    {
        m_sLevelPath = sPath;
        m_sNextLevelPath = sPath;
        m_eLoadingState = LOADING_PAC;
    }
    std::unique_ptr<QorCarLoader> m_pCarLoaderForTests;
};

// A session with a local player on a slot.
class SessionNetworkManager : public Brenmor::Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return 0; }
    // Slot 0 is the one GetLocalSlotIndex names; any other index gives null.
    const Slot* GetSlot(int iIndex) const override { return iIndex == 0 ? &m_slot : nullptr; }
    // Records the flag instead of dropping anything. The field starts at 0, so a test can tell a
    // call with flag 1 from no call.
    void LosingConnection(int iFlag) override { m_iLostWithFlag = iFlag; }
    Slot m_slot;
    int m_iLostWithFlag = 0;
};

// Gives each test fresh singletons and holds the race manager alive for the length of the test.
class QorLevelLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        PACLoader::Reset();
        // Set after the reset, so the test starts with custom archives on whatever Reset leaves in
        // the flag.
        PACLoader::m_bUseCustomPAC = true;
        Brenmor::GameServices::ObjectFactory::ResetInstance();
        Brenmor::Graphics::Scene::GetInstance().Reset();
        QMUFadeToColor::Reset();
    }
    // Runs even when an ASSERT ended the test body early. An engine that is a local of the body is
    // already destroyed by then, so the singletons are reset with no engine left to use them.
    void TearDown() override
    {
        m_pRaceManager.Reset();
        QorVehicleFxPool::DestroyInstance();
        QorContentLockManager::Destroy();
        PACLoader::Reset();
        Brenmor::GameServices::ObjectFactory::ResetInstance();
        Brenmor::Graphics::Scene::GetInstance().Reset();
    }

    // The race manager over the sample game data.
    QorRaceManager* MakeRaceManager()
    {
        // The fixture keeps the strong reference and hands out a plain pointer, which callers may
        // use until TearDown or another call of this method.
        m_pRaceManager = TestSupport::MakeRaceManager();
        return m_pRaceManager.Get();
    }

    // Runs the archive step until it leaves the archive state (or 20 tries), mounting the
    // queued archives between steps as the frame loop does.
    static void RunArchiveStep(TestEngine& engine)
    {
        // The limit of 20 stops a step that never finishes from hanging the run. Reaching it
        // reports nothing here; it shows up in the caller's checks on what was loaded.
        for (int i = 0; i < 20 && engine.GetLoadingState() == Brenmor::Game::GameEngine::LOADING_PAC; ++i) {
            float fProgress = 0.f;
            // ASSERT_EQ returns from this helper alone, which has to be void for that. A failed
            // step is recorded, but the calling test goes on to its own checks.
            ASSERT_EQ(engine.UpdateLoadPac(fProgress), 0);
            // The engine step queues custom archives and this call mounts them; without it the
            // queue would stay pending and the step would have nothing new to find on its next
            // turn.
            PACLoader::Update();
        }
    }

    // Returns the archive paths in the order their mount messages were logged. The capture has to
    // exist before the archive step runs, or the messages are missed.
    static std::vector<std::string> MountOrder(const Brenmor::Core::LogCapture& capture)
    {
        std::vector<std::string> order;
        // rfind with position 0 matches at the very start of the message and nowhere else. The
        // path begins after the 8 characters of "Archive " and ends where " mounted as " begins:
        // in "Archive A.PAC mounted as X" that text is found at 13, so 13 - 8 = 5 characters are
        // taken, "A.PAC".
        for (const Brenmor::Core::LogRecord& record : capture.Records())
            if (record.sMessage.rfind("Archive ", 0) == 0 && record.sMessage.find(" mounted as ") != std::string::npos)
                order.push_back(record.sMessage.substr(8, record.sMessage.find(" mounted as ") - 8));
        return order;
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
};

// Gives v.size() when the string is absent. Callers must check the result against size() before
// comparing two positions: in a list of 3 a missing car would get 3, and a ghost at 0 would
// wrongly seem to come before it.
size_t IndexOf(const std::vector<std::string>& v, const std::string& s)
{
    return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

} // namespace

TEST_F(QorLevelLoading, TheIntroIsNoRallyLevelAndMovesOnWithoutEffects)
{
    MakeRaceManager();
    // The pool is created here so that the test can tell "exists but was not loaded" from "does
    // not exist".
    ASSERT_EQ(QorVehicleFxPool::CreateInstance(), 0);
    TestEngine engine;
    engine.SetLevel("Levels\\INTROMOVIE.PLM");
    float fProgress = 0.f;
    // A single step without PACLoader::Update is enough, since this level queues no custom
    // archive; the pending count at the end confirms it.
    ASSERT_EQ(engine.UpdateLoadPac(fProgress), 0);
    EXPECT_EQ(engine.GetLoadingState(), Brenmor::Game::GameEngine::LOADING_LEVEL);
    EXPECT_NE(engine.GetLevelPacHandle(), -1);
    EXPECT_EQ(engine.GetLevelPatchPacHandle(), -1) << "no patch for a level that is no rally";
    EXPECT_TRUE(engine.GetRoadPacs().empty());
    EXPECT_TRUE(engine.GetProbePacs().empty());
    EXPECT_EQ(engine.GetLoadedCar(), nullptr);
    EXPECT_FALSE(QorVehicleFxPool::s_pInstance->IsLoaded());
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 0);
}

TEST_F(QorLevelLoading, TheRallySchoolLoadsItsTwoDirtArchivesAndNothingElseCustom)
{
    MakeRaceManager();
    TestEngine engine;
    engine.SetLevel("DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM");
    // The comparison below covers content, count and order of the dirt archives, so a third
    // archive or a swapped pair fails too.
    RunArchiveStep(engine);
    EXPECT_EQ(engine.GetDirtTexturePacs(),
              (std::vector<std::string>{"DATA:/PAC/CUSTOMPAC/DIRTTEXTURE/Citroen_DS3_R3/MUD.PAC",
                                        "DATA:/PAC/CUSTOMPAC/DIRTTEXTURE/QOR_Concept/MUD.PAC"}));
    EXPECT_TRUE(engine.GetRoadPacs().empty());
    EXPECT_TRUE(engine.GetProbePacs().empty());
    EXPECT_EQ(engine.GetLoadedCar(), nullptr);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kGhost));
}

TEST_F(QorLevelLoading, ASelectedSpecialLoadsItsRoadAndItsProbesForTimeAndWeather)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    // SetRaceSelection takes a rally index, so the level path is first resolved to its rally data,
    // and that rally's country to the index.
    const int iRally = pRaceManager->GetRallyIndexByCountry(pRaceManager->GetRallyDataByName(kFinland)->m_eCountry);
    struct Case {
        int eTime;
        int eWeather;
        const char* pProbeSuffix;
    };
    // The sample Finnish rally is a night rally.
    const Case cases[] = {
        {QorTimeofDay::Noon, QorWeather::Clear, "12"},
        {QorTimeofDay::Noon, QorWeather::Cloudy, "12.15"},
        {QorTimeofDay::Dawn, QorWeather::StrongPrecipitations, "9.15"},
    };
    for (const Case& c : cases) {
        pRaceManager->SetRaceSelection(iRally, 2, c.eTime, c.eWeather);
        // The load id counts from 0 while archive names count from 1: id 2 stands for the file
        // ending in SS3. It is read after SetRaceSelection, because the current special follows
        // the selection.
        const int iSpecial = pRaceManager->GetCurrentSpecialData()->m_iSelectiveLoadId + 1;
        TestEngine engine;
        engine.SetLevel(kFinland);
        RunArchiveStep(engine);
        const std::string sRoad = "DATA:/PAC/CUSTOMPAC/ROADS/FI_FINLAND/FI_FINLAND_SS" + std::to_string(iSpecial) + ".PAC";
        EXPECT_EQ(engine.GetRoadPacs(), std::vector<std::string>{sRoad});
        // The probe name adds the time and weather suffix to the road's name. With load id 2, Noon
        // and Cloudy, it ends in FI_FINLAND_SS3_12.15.PAC.
        const std::string sProbe = "DATA:/PAC/CUSTOMPAC/PROBES/FI_FINLAND/FI_FINLAND_SS" + std::to_string(iSpecial) +
                                   "_" + c.pProbeSuffix + ".PAC";
        EXPECT_EQ(engine.GetProbePacs(), std::vector<std::string>{sProbe});
        EXPECT_TRUE(PACLoader::IsCustomPacLoaded(sRoad.c_str()));
        // The archive loader is shared by the engines of all cases, so each case unloads its own
        // archives. Otherwise a road left mounted by one case could satisfy the check of the next.
        ASSERT_EQ(engine.OnLevelUnLoaded(&engine.GetContext()), 0);
        EXPECT_FALSE(PACLoader::IsCustomPacLoaded(sRoad.c_str()));
    }
}

TEST_F(QorLevelLoading, WithoutASelectionTheMaskNamesTheRoadAndNoProbeLoads)
{
    MakeRaceManager();
    // The set bit's index plus one names the special; no bit set names the first.
    struct Case {
        uint32_t uMask;
        int iSpecial;
    };
    const Case cases[] = {{0u, 1}, {1u << 0, 1}, {1u << 1, 2}, {1u << 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uMask);
        // The mask lives in the object factory, not in the engine, so it carries over from case to
        // case until it is set again. It has to be in place before the archive step reads it.
        Brenmor::GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(c.uMask);
        TestEngine engine;
        engine.SetLevel(kFinland);
        RunArchiveStep(engine);
        EXPECT_EQ(engine.GetRoadPacs(), std::vector<std::string>{"DATA:/PAC/CUSTOMPAC/ROADS/FI_FINLAND/FI_FINLAND_SS" +
                                                                 std::to_string(c.iSpecial) + ".PAC"});
        EXPECT_TRUE(engine.GetProbePacs().empty());
        ASSERT_EQ(engine.OnLevelUnLoaded(&engine.GetContext()), 0);
    }
    // Bit 3 gives special 4. This engine is not unloaded, because the patch archive has to be seen
    // open after the archive step and then closed by UpdateLoadDone.
    Brenmor::GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(1u << 3);
    TestEngine engine;
    engine.SetLevel(kFinland);
    RunArchiveStep(engine);
    EXPECT_EQ(engine.GetRoadPacs(), std::vector<std::string>{"DATA:/PAC/CUSTOMPAC/ROADS/FI_FINLAND/FI_FINLAND_SS4.PAC"});
    EXPECT_TRUE(engine.GetProbePacs().empty());
    EXPECT_NE(engine.GetLevelPatchPacHandle(), -1) << "a rally level opens the patch archive";
    ASSERT_EQ(engine.UpdateLoadDone(), 0);
    EXPECT_EQ(engine.GetLevelPatchPacHandle(), -1) << "released once the load is done";
}

TEST_F(QorLevelLoading, AToolLoadOfAllSpecialsTakesWhateverArchivesExist)
{
    MakeRaceManager();
    Brenmor::GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(0);
    TestEngine engine;
    // The flag makes the difference here: with the same mask of 0 and no flag, the archive step
    // picks the road of special 1 alone.
    engine.SetStateFlag2(true);
    engine.SetLevel(kFinland);
    RunArchiveStep(engine);
    EXPECT_EQ(engine.GetRoadPacs().size(), 6u);
    // 3 * 2 * 6 = 36 probe archives, next to 6 roads. Both counts come from the files in the
    // sample data, so adding or removing Finnish archives there changes them.
    EXPECT_EQ(engine.GetProbePacs().size(), 6u * 6u) << "three times of day, two weathers, six stages";
    EXPECT_EQ(engine.GetLoadedCar(), nullptr) << "no car for a tool load";
}

TEST_F(QorLevelLoading, OutsideASessionTheGhostComesBeforeTheDefaultCar)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    pRaceManager->m_aRacePlayers.clear(); // nobody set: the default car
    TestEngine engine;
    // Started before the archive step so that it holds the mount messages, and kept through the
    // unload so that the ghost's unload message lands in it as well.
    Brenmor::Core::LogCapture capture;
    engine.SetLevel(kFinland);
    RunArchiveStep(engine);
    ASSERT_NE(engine.GetLoadedCar(), nullptr);
    EXPECT_EQ(engine.GetLoadedCar(), pRaceManager->GetDefaultCarData());
    const std::vector<std::string> order = MountOrder(capture);
    const size_t uGhost = IndexOf(order, kGhost);
    const size_t uCar = IndexOf(order, pRaceManager->GetDefaultCarData()->m_sCustomPacName);
    // Both positions must be real before they are compared, since IndexOf gives the list's size
    // for an archive that was never mounted.
    ASSERT_LT(uGhost, order.size());
    ASSERT_LT(uCar, order.size());
    EXPECT_LT(uGhost, uCar);
    EXPECT_TRUE(capture.Contains("Loading car"));

    // Unloading lets go of the car, the ghost and the stage archives.
    ASSERT_EQ(engine.OnLevelUnLoaded(&engine.GetContext()), 0);
    EXPECT_TRUE(capture.Contains("Unloading car Ghost"));
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kGhost));
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(pRaceManager->GetDefaultCarData()->m_sCustomPacName.c_str()));
    EXPECT_EQ(engine.GetLoadedCar(), nullptr);
    EXPECT_TRUE(engine.GetRoadPacs().empty());
}

// A career car carries the career's driver: names and flag from the career record, the car
// and the co-driver of the team the first player drives for, whichever team that is.
TEST_F(QorLevelLoading, ACareerCarCarriesTheCareersDriverInAnyTeam)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    // The loop reads the team at index 2, so at least three teams are needed.
    ASSERT_GT(pRaceManager->GetTeamCount(), 2u);
    TestEngine engine;
    ASSERT_EQ(engine.CreateProfile(), 0);
    QorProfile* pProfile = QorProfile::Get();
    ASSERT_NE(pProfile, nullptr);
    pProfile->SetUserFolder(::testing::TempDir());
    QorCareerManager career;
    QorCareerData& record = pProfile->GetRecord().m_Career;
    const std::u16string sFirst = u"Robin", sLast = u"Vale";
    // Copies the letters alone, with no terminator; what follows them in the array is whatever the
    // fresh record holds.
    std::copy(sFirst.begin(), sFirst.end(), record.m_PlayerInfo.m_acFirstName.begin());
    std::copy(sLast.begin(), sLast.end(), record.m_PlayerInfo.m_acLastName.begin());
    record.m_PlayerInfo.m_uNationality = QorNationality::FI;
    pRaceManager->m_GameMode = QorGameMode::MODE_CAREER;
    pRaceManager->ResetRacePlayersToDefault();
    QorRacePlayer* pPlayer = pRaceManager->GetRacePlayerByIndex(0);
    ASSERT_NE(pPlayer, nullptr);
    // The player drives for team 2 in both turns while the contract names team 1, then team 2. The
    // first turn shows that car and co-driver follow the player's team and not the contract; the
    // second covers the case where the two agree.
    for (uint8_t uContractTeam : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(testing::Message() << "contract team " << int(uContractTeam));
        record.m_Contract.m_uTeamIndex = uContractTeam;
        pPlayer->m_iTeamIndex = 2;
        const TeamData* pTeam = pRaceManager->GetTeamDataByIndex(2);
        pPlayer->m_pCar = pTeam->m_pCar;
        pPlayer->m_uTyreType = QorTyreType::TYPE_GRAVEL;
        // Guards the setup: the tyre type has to count as set before the archive step, or the test
        // would not be looking at a fully chosen player car.
        ASSERT_TRUE(QorRaceManager::IsTyreTypeSet(*pPlayer));
        engine.SetLevel(kFinland);
        RunArchiveStep(engine);
        const QorLiveryInfo& crew = engine.m_pCarLoaderForTests->GetCrew();
        // The expected co-driver is built from the team's own data, so the check holds for
        // whatever names the sample data gives that team. The driver's names are compared with the
        // career record's instead.
        const QorLiveryInfo team = QorLiveryInfo::FromTeam(*pTeam);
        EXPECT_EQ(engine.GetLoadedCar(), pTeam->m_pCar);
        EXPECT_EQ(crew.sDriverFirstName, u"Robin");
        EXPECT_EQ(crew.sDriverLastName, u"Vale");
        EXPECT_EQ(crew.sDriverNationality, "FI");
        EXPECT_EQ(crew.sCopilotFirstName, team.sCopilotFirstName);
        EXPECT_EQ(crew.sCopilotNationality, team.sCopilotNationality);
        // The same engine goes round again, so the car and stage archives of this turn are
        // released before SetLevel restarts the step.
        ASSERT_EQ(engine.OnLevelUnLoaded(&engine.GetContext()), 0);
    }
    engine.DestroyProfile();
}

TEST_F(QorLevelLoading, InASessionTheGhostComesAfterTheSlotsCar)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    ASSERT_GT(pRaceManager->GetTeamCount(), 1u);
    TestEngine engine;
    auto pNetwork = std::make_unique<SessionNetworkManager>();
    // The slot is filled in before the move, since pNetwork is empty once the engine owns the
    // manager.
    pNetwork->m_slot.iTeamIndex = 1;
    engine.SetNetworkManager(std::move(pNetwork));
    Brenmor::Core::LogCapture capture;
    engine.SetLevel(kFinland);
    RunArchiveStep(engine);
    const TeamData* pTeam = pRaceManager->GetTeamDataByIndex(1);
    // The car comes from the team in the local slot, not from the race players as it does outside
    // a session. The check is fatal because the mount order below is looked up by this team's car.
    ASSERT_EQ(engine.GetLoadedCar(), pTeam->m_pCar);
    const std::vector<std::string> order = MountOrder(capture);
    const size_t uGhost = IndexOf(order, kGhost);
    const size_t uCar = IndexOf(order, pTeam->m_pCar->m_sCustomPacName);
    ASSERT_LT(uGhost, order.size());
    ASSERT_LT(uCar, order.size());
    // The reverse of the order outside a session, where the ghost is mounted first.
    EXPECT_LT(uCar, uGhost);
}

TEST_F(QorLevelLoading, LevelReadyFreezesEveryMeshButTheCarsAndFadesIn)
{
    // Has to come before MakeComponent, which creates QorVehicleShaders by its registered name.
    QorRegisterComponents(Brenmor::GameServices::ObjectFactory::GetInstance());
    Brenmor::GameServices::ObjectFactory& factory = *Brenmor::GameServices::ObjectFactory::GetInstance();
    using Brenmor::Graphics::GraphNode;
    using Brenmor::Graphics::SkinMesh;
    GraphNode* pRoot = Brenmor::Graphics::Scene::GetInstance().GetSceneGraph();

    // A car: its node, a body mesh under a plain node, a wheel mesh.
    Brenmor::GameServices::Actor* pCar = factory.CreateActor(Brenmor::StringId("Car"));
    TestSupport::MakeComponent<Brenmor::GameServices::Component>(factory, pCar, "QorVehicleShaders");
    Brenmor::StrongPtr<GraphNode> pCarNode(new GraphNode(Brenmor::StringId("CarNode")));
    Brenmor::StrongPtr<GraphNode> pChassis(new GraphNode(Brenmor::StringId("Chassis")));
    Brenmor::StrongPtr<SkinMesh> pBody(new SkinMesh(Brenmor::StringId("Body")));
    Brenmor::StrongPtr<SkinMesh> pWheel(new SkinMesh(Brenmor::StringId("Wheel")));
    pRoot->AddChild(pCarNode.Get());
    pCarNode->AddChild(pChassis.Get());
    // The body hangs two levels below the car's node and the wheel one level below, so the
    // exemption is tested for the whole subtree and not just for direct children.
    pChassis->AddChild(pBody.Get());
    pCarNode->AddChild(pWheel.Get());
    pCar->SetNode(pCarNode.Get());
    // The same kind of actor, disabled: its meshes freeze like the scenery.
    Brenmor::GameServices::Actor* pParked = factory.CreateActor(Brenmor::StringId("Parked"));
    TestSupport::MakeComponent<Brenmor::GameServices::Component>(factory, pParked, "QorVehicleShaders");
    // This flag is what sets the parked actor apart from the car: both carry the same component
    // and have a node in the scene graph.
    pParked->AddFlags(0x10);
    Brenmor::StrongPtr<SkinMesh> pParkedMesh(new SkinMesh(Brenmor::StringId("ParkedMesh")));
    pRoot->AddChild(pParkedMesh.Get());
    // Here the actor's node is the mesh itself, so freezing has to include the node an actor
    // points at and not just what lies below it.
    pParked->SetNode(pParkedMesh.Get());
    // Scenery after the car in the graph: reached from the root, not from the car.
    Brenmor::StrongPtr<SkinMesh> pTree(new SkinMesh(Brenmor::StringId("Tree")));
    // Added to the root after the car, so a walk that stopped at the exempt car, instead of
    // skipping its subtree and going on, would leave this mesh unfrozen.
    pRoot->AddChild(pTree.Get());

    TestEngine engine;
    // The two times differ so that swapping fade time and black time would fail the checks at the
    // end.
    engine.m_fFadeExitLoading = 0.7f;
    engine.m_fBlackFadeExitLoading = 0.2f;
    ASSERT_EQ(engine.OnLevelReady(&engine.GetContext()), 0);
    EXPECT_FALSE(pBody->HasStaticBoundingVolumes());
    EXPECT_FALSE(pWheel->HasStaticBoundingVolumes());
    EXPECT_TRUE(pParkedMesh->HasStaticBoundingVolumes());
    EXPECT_TRUE(pTree->HasStaticBoundingVolumes());
    EXPECT_TRUE(QMUFadeToColor::IsActive());
    EXPECT_EQ(QMUFadeToColor::GetKind(), QMUFadeToColor::FADE_FROM_COLOR);
    EXPECT_FLOAT_EQ(QMUFadeToColor::GetFadeTime(), 0.7f);
    EXPECT_FLOAT_EQ(QMUFadeToColor::GetBlackTime(), 0.2f);
}

TEST_F(QorLevelLoading, LoadingScreenArchiveAndTitleFollowTheLevel)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    struct Case {
        const char* pLevel;
        int eMode;
        const char* pPac;
        int iTitle;
    };
    // The rally school level appears twice with different modes: in MODE_RALLYSCHOOL it gets its
    // own screen and title 200, in MODE_CAREER the HeadQuarters screen and title 268. The result
    // thus depends on level and mode together, not on the path alone.
    const Case cases[] = {
        {kFinland, QorGameMode::MODE_QUICKRACE, "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_FI_FINLAND.PAC", 1},
        {"DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM", QorGameMode::MODE_RALLYSCHOOL,
         "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_ALL_RALLYSCHOOL.PAC", 200},
        {"DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM", QorGameMode::MODE_CAREER,
         "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_HeadQuarters.PAC", 268},
        {"DATA:/LEVELS/MOTORHOMES/MOTORHOMES.PLM", QorGameMode::MODE_CAREER,
         "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_MOTORHOMES.PAC", 281},
        {"DATA:/LEVELS/MAIN/MAIN.PLM", QorGameMode::MODE_NONE, "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_MAIN.PAC", 1},
    };
    for (const Case& c : cases) {
        // The mode belongs to the shared race manager, so every case sets it before asking the
        // engine. No archive step is run; path and mode are enough for both answers.
        pRaceManager->m_GameMode = c.eMode;
        TestEngine engine;
        engine.SetLevel(c.pLevel);
        EXPECT_EQ(engine.GetLoadingScreenPac(), c.pPac) << c.pLevel;
        EXPECT_EQ(engine.GetLoadingScreenTitleId(), c.iTitle) << c.pLevel;
    }
}

TEST_F(QorLevelLoading, ReturnMainResetsModeAndPlayersUnlessTheSettingsKeepTheQuickStage)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    for (bool bKeep : {false, true}) {
        // The order matters: the previous turn's instance goes first, then the Lua table is
        // replaced, and Create afterwards builds the manager with the new setting in place.
        QorContentLockManager::Destroy();
        ASSERT_EQ(pLua->DoString(bKeep ? "ContentLocksManager = { ContentLocks = { AlwaysReturnToQuickStage = true } }"
                                       : "ContentLocksManager = { ContentLocks = { AlwaysReturnToQuickStage = false } }"),
                  0);
        ASSERT_EQ(QorContentLockManager::Create(), 0);
        pRaceManager->m_GameMode = QorGameMode::MODE_QUICKRACE;
        // Leaves exactly one default player, so a kept list (1) can be told from a cleared one
        // (0).
        pRaceManager->ResetRacePlayersToDefault();
        TestEngine engine;
        engine.SetMainLevelPath("DATA:/LEVELS/MAIN/MAIN.PLM");
        ASSERT_EQ(engine.ReturnMain(), 0);
        EXPECT_EQ(engine.GetNextLevelPath(), "DATA:/LEVELS/MAIN/MAIN.PLM");
        EXPECT_EQ(pRaceManager->GetGameMode(), bKeep ? QorGameMode::MODE_QUICKRACE : QorGameMode::MODE_NONE);
        EXPECT_EQ(pRaceManager->m_aRacePlayers.size(), bKeep ? 1u : 0u);
    }
}

TEST_F(QorLevelLoading, TheLuaTableStartsTheSoloModesAndAsksBeforeErasingTheSave)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    TestEngine engine;
    ASSERT_EQ(engine.CreateProfile(), 0);
    QorProfile* pProfile = QorProfile::Get();
    ASSERT_NE(pProfile, nullptr);
    pProfile->SetUserFolder(::testing::TempDir());

    pRaceManager->m_aRacePlayers.clear();
    // A mask other than 0, and an empty player list above, make it visible that SoloRallySchool
    // clears the one and fills the other.
    Brenmor::GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(0xFFu);
    engine.SoloRallySchool();
    EXPECT_EQ(pProfile->GetGameMode(), QorGameMode::MODE_RALLYSCHOOL);
    EXPECT_EQ(pRaceManager->m_aRacePlayers.size(), 1u) << "the default player alone";
    EXPECT_EQ(Brenmor::GameServices::ObjectFactory::GetInstance()->GetSelectiveLoadMask(), 0u);
    EXPECT_EQ(engine.GetNextLevelPath(), "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM");

    // with no career under way the home menu greys "Continue career": the script's call is
    // refused and changes nothing (it used to close the home menu for good)
    pProfile->GetRecord().m_Career.m_uState = QorCareerData::Uninitialized;
    // Emptied again so that a call that went through would show up as one player. The mode still
    // standing at MODE_RALLYSCHOOL from the call before is the second sign that nothing changed.
    pRaceManager->m_aRacePlayers.clear();
    engine.SoloCareer();
    EXPECT_EQ(pProfile->GetGameMode(), QorGameMode::MODE_RALLYSCHOOL);
    EXPECT_TRUE(pRaceManager->m_aRacePlayers.empty());

    // ChooseContract already counts as a career under way, so the same call now goes through.
    pProfile->GetRecord().m_Career.m_uState = QorCareerData::ChooseContract;
    engine.SoloCareer();
    EXPECT_EQ(pProfile->GetGameMode(), QorGameMode::MODE_CAREER);
    EXPECT_EQ(pRaceManager->m_aRacePlayers.size(), 1u);

    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    Brenmor::Core::LogCapture capture;
    engine.ResetSaveData();
    EXPECT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("GuiMsgErasePrompt")));
    EXPECT_FALSE(capture.Contains("wiped")) << "nothing is erased before the player confirms";
    // Answering yes runs the erase within this call; no frame update is needed before the log
    // shows it.
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    EXPECT_TRUE(capture.Contains("wiped"));
    engine.DestroyProfile();
}

// The platform's user changes reach the game: a user signing out or another signing in
// drops the online session and its waiting message; the same user signing in again does not.
TEST_F(QorLevelLoading, ASignInChangeDropsTheSessionAndItsMessage)
{
    TestEngine engine;
    ASSERT_EQ(engine.CreateProfile(), 0);
    Brenmor::Game::ProfileBase* pProfile = engine.GetProfile();
    pProfile->SetUserFolder(::testing::TempDir());
    pProfile->SignInUser(0, u"Player");
    // Finishes the first sign-in before the session manager is installed, so that this sign-in
    // can't count as a change during the session.
    pProfile->FlushTasks();
    auto pNetwork = std::make_unique<SessionNetworkManager>();
    // Kept because the unique_ptr is empty after the move. The engine owns the manager from then
    // on, and this pointer is good while the engine keeps it.
    SessionNetworkManager* pSession = pNetwork.get();
    engine.SetNetworkManager(std::move(pNetwork));
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    // The rows build on each other and can't be reordered freely: "Player" is signed in from the
    // setup, "Navigator" then replaces him, and the last row signs out whoever is user 0 at that
    // point.
    const struct {
        const char* pName;
        const char16_t* pSignIn; // null: user 0 signs out
        bool bDropped;
    } cases[] = {
        {"same user again", u"Player", false},
        {"another user", u"Navigator", true},
        {"signed out", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        pSession->m_iLostWithFlag = 0;
        // The first case leaves its box open, so box 4 is closed before a new one is put up. That
        // way the check at the end is about this case's box.
        pBoxes->HideMessageBox(4);
        ASSERT_EQ(pBoxes->PopMessageBox(Brenmor::StringId("NetworkWaiting"), nullptr, nullptr, 4), 0);
        if (c.pSignIn)
            pProfile->SignInUser(0, c.pSignIn);
        else
            pProfile->SignOutUser(0);
        // The user change is handled through the profile's tasks, so they have to run before the
        // session and the box are checked.
        pProfile->FlushTasks();
        EXPECT_EQ(pSession->m_iLostWithFlag, c.bDropped ? 1 : 0);
        EXPECT_EQ(pBoxes->IsMessagePoped(4), !c.bDropped);
    }
    engine.DestroyProfile();
}

// With a race under way a restart is no level load: the race restarts at the start of the
// next frame, the restart request is answered at once, and nothing is refused.
TEST_F(QorLevelLoading, RestartDuringARaceRestartsTheRaceNextFrame)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    pRaceManager->ResetRacePlayersToDefault();
    QorRacePlayer* pPlayer = pRaceManager->GetCurrentRacePlayer();
    ASSERT_NE(pPlayer, nullptr);
    // A time and a result that are not the defaults, so that the restart's clearing of both can be
    // seen.
    pPlayer->m_iFinalTime = 123456;
    pPlayer->m_bHasResult = true;
    QorTest::ActorScope raceActor("RestartTestRace");
    QorRace* pRace = QorTest::AddComponent<QorRace>(*raceActor);
    pRaceManager->SetCurrentRace(pRace);

    QMUScriptEventManager& events = QMUScriptEventManager::GetInstance();
    // The event manager is shared, so leftovers are dropped to make the pending count below exact.
    // Frame 1 is the frame in which the restart is asked for.
    events.Clear();
    events.SetCurrentFrame(1);
    TestEngine engine;
    Brenmor::Core::MenuDebug::SetNeedRestart(true);
    EXPECT_EQ(engine.RestartLevel(), 0);
    EXPECT_FALSE(Brenmor::Core::MenuDebug::GetNeedRestart());
    EXPECT_EQ(engine.GetNextLevelPath(), "") << "the level is not loaded again";
    EXPECT_EQ(events.GetPendingCount(), 1u);
    EXPECT_TRUE(pPlayer->m_bHasResult) << "nothing restarts inside the frame that asked";

    // Moving from frame 1 to frame 2 is what runs the queued restart: the count falls from 1 to 0
    // and the player's result is wiped.
    events.Update(2, 0.f, 0.f);
    EXPECT_EQ(events.GetPendingCount(), 0u);
    EXPECT_FALSE(pPlayer->m_bHasResult);
    EXPECT_EQ(pPlayer->m_iFinalTime, 0);

    // The race belongs to raceActor, which is destroyed at the end of this body, while the race
    // manager lives on until TearDown. Clearing the pointer here keeps it from pointing at a
    // destroyed race.
    pRaceManager->SetCurrentRace(nullptr);
    events.Clear();
}
