// The end of a stage wears the player's car by its driving wear rules, once; in a career the
// career keeps that wear, gives it back to the car each time it is on the start line of the
// next stage, and a repair in between lowers what it gives back. A small course with the
// sample car's wear files and rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorContractTeam.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "platform/core/Clock.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "support/CourseRace.h"
#include "support/MakeRaceManager.h"
#include "support/ReplayManager.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

constexpr int kSampleRally = 5; // FI_STAGE01 among the rallies, in name order

// The used life (damage points of 100) a stage's end takes from the sample car's parts, by
// its rules file: brakes 0.06, tyres 0.08, gearbox (and the clutch with it) 0.03, engine 0.02.
struct PartWear {
    const char* pPart;
    float fUsed;
};
const PartWear kStageEnd[] = {
    {"Brakes", 6.f}, {"Tyre_T_L", 8.f}, {"Tyre_B_R", 8.f}, {"Clutch", 3.f}, {"Gearbox", 3.f},
    {"Engine", 2.f}, {"Steering", 0.f}, {"Electronics", 0.f}, {"Suspension_T_L", 0.f},
};

class QorRaceWearTest : public ::testing::Test {
protected:
    QorRaceWearTest()
        : m_raceActor("Race"), m_hudActor("Hud"), m_pathActor("RacePath"), m_grid("Grid"),
          m_gridPos("GridPos", m_grid.Get()), m_carActor("Player")
    {
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        QorPublishLuaEnumerations();
        m_pManager = TestSupport::MakeRaceManager();
        Va2RaceManager::s_pSingletonInstance = m_pManager.Get();
        m_pManager->SetGameMode(QorGameMode::MODE_QUICKRACE);
        m_pManager->SetRaceSelection(kSampleRally, 0, 0, 0);
        m_pReplay = TestSupport::CreateReplayManager();
        m_engine.SetProfile(std::make_unique<QorProfile>());

        m_pPath = QorTest::AddComponent<Va2RacePath>(*m_pathActor);
        QorTest::AddComponent<Va2StartRace>(*m_grid);
        QorTest::AddComponent<Va2StartPos>(*m_gridPos)->m_iId = 1;
        m_pPath->m_startActors.SetEntityName(StringId("Grid"));
        TestSupport::AddCoursePortal(m_portals, "Start", Va2PortalType::StartLine, Vector3(0.f, -5.f, 0.f));
        TestSupport::AddCoursePortal(m_portals, "Cp0", Va2PortalType::CheckPoint, Vector3(0.f, -100.f, 0.f));
        TestSupport::AddCoursePortal(m_portals, "End", Va2PortalType::EndLine, Vector3(0.f, -200.f, 0.f));
        m_pPath->m_checkPoints.SetNames({StringId("Start"), StringId("Cp0"), StringId("End")});

        m_pRace = QorTest::AddComponent<QorRace>(*m_raceActor);
        m_pRace->m_path.SetEntityName(StringId("RacePath"));
        m_pManager->SetCurrentRace(m_pRace);
        m_pVehicle = QorTest::AddComponent<QorVehicle>(*m_carActor);
        m_pStats = QorTest::AddComponent<QorVehicleRaceStats>(*m_carActor);
        m_pStats->m_pVehicle = m_pVehicle;
        m_pVehicle->m_pRaceStats = m_pStats;
        m_pVehicle->m_control = Va2ControlKind::FromIndex(Va2ControlKind::Human);
        m_pVehicle->m_uPlayerIndex = 0;
        m_pManager->m_aVehicles.push_back(m_pVehicle);

        // the sample car's wear: its rules and its four files
        QorTest::AddComponent<VA2VehicleSDK>(*m_carActor);
        QorTest::AddComponent<Va2VehicleBreakables>(*m_carActor);
        auto* pMonitor = QorTest::AddComponent<QorWearAndTearMonitor>(*m_carActor);
        pMonitor->m_strDrivingWATFile = "TUNING:/Car/sample_rally_car/DrivingWAT.lua";
        m_pWear = QorTest::AddComponent<QorWearAndTearManager>(*m_carActor);
        m_pWear->m_strMechaPartsLifeFile = "TUNING:/WEARANDTEAR/SAMPLE_RALLY_CAR_PARTS.LUA";
        m_pWear->m_strBodyworkMechaPairFile = "TUNING:/WEARANDTEAR/SAMPLE_RALLY_CAR_BODYWORK.LUA";
        m_pWear->m_strDynaWatModifierFile = "TUNING:/WEARANDTEAR/SAMPLE_RALLY_CAR_MODIFIERS.LUA";
        m_pWear->m_strEndRaceTyresWearsFile = "TUNING:/WEARANDTEAR/SAMPLE_RALLY_CAR_TYRES.LUA";
        GameServices::CreationDesc desc;
        EXPECT_EQ(pMonitor->PostObjectInit(desc), 0);
        EXPECT_EQ(m_pWear->PostObjectInit(desc), 0);

        QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
        Core::SetClock(0.0);
        m_pRace->Start(Context());
        m_pRace->Manage(Context());
    }
    ~QorRaceWearTest() override
    {
        m_pWear->Stop(Context());
        QMUGuiManager::ResetInstance();
        m_pRace->Stop(Context());
        m_pManager->SetCurrentRace(nullptr);
        m_pReplay = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pManager.Reset();
        QorRaceManager::s_pSingletonInstance = nullptr;
        Va2RaceManager::s_pSingletonInstance = nullptr;
    }

    void RunFrames(int iFrames, float fDt) { TestSupport::RunCourseFrames(*m_pRace, *m_pReplay, iFrames, fDt); }
    // A new car on the start line (its parts new), counted down and driven over the course;
    // a knock after the start leaves the body that damaged (none: as it was).
    void DriveAStage(float fKnock = -1.f)
    {
        ASSERT_EQ(m_pWear->Start(Context()), 0);
        m_pRace->Reset();
        RunFrames(1, 0.1f); // the start line
        m_fBrakesOnTheLine = Used("Brakes");
        m_fBodyOnTheLine = m_pVehicle->m_fDamageRatio;
        TestSupport::CountDownToRacing(*m_pRace, *m_pReplay);
        RunFrames(10, 0.1f);
        m_pRace->OnStartLineCrossed(m_pStats, false, m_pRace->GetRaceTime());
        if (fKnock >= 0.f)
            m_pVehicle->m_fDamageRatio = fKnock;
        RunFrames(10, 0.1f);
        m_pRace->OnCheckPointCrossed(m_pStats, 0, m_pRace->GetRaceTime());
        RunFrames(10, 0.1f);
        m_pRace->OnEndLineCrossed(m_pStats, 1, m_pRace->GetRaceTime());
        ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
        m_pVehicle->m_fDamageRatio = 0.5f; // knocked about after the finish: the next start line decides
        QMUGuiManager::ResetInstance();
    }
    float Used(const char* pPart) const { return m_pWear->FindPart(pPart)->m_fUsedLife; }
    QorCareerCarState& CareerCar() { return QorProfile::Get()->GetRecord().m_Career.m_Contract.m_CarState; }

    QorTest::EditModeScope m_scope;
    ProfileTest::RecordingEngine m_engine;
    QorCareerManager m_career;
    StrongPtr<QorRaceManager> m_pManager;
    StrongPtr<QorReplayManager> m_pReplay;
    QorTest::ActorScope m_raceActor, m_hudActor, m_pathActor, m_grid, m_gridPos, m_carActor;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_portals;
    Va2RacePath* m_pPath = nullptr;
    QorRace* m_pRace = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
    QorWearAndTearManager* m_pWear = nullptr;
    float m_fBrakesOnTheLine = -1.f;
    float m_fBodyOnTheLine = -1.f;
};

} // namespace

// Outside a career the stage's end wears the car, once however often the race is ended, and
// the career's record is left alone.
TEST_F(QorRaceWearTest, TheStagesEndWearsTheCarOnceByItsRules)
{
    DriveAStage();
    m_pRace->EndRace(); // a second end (the results' give-up) counts nothing more
    QMUGuiManager::ResetInstance();
    for (const PartWear& p : kStageEnd) {
        SCOPED_TRACE(p.pPart);
        EXPECT_FLOAT_EQ(Used(p.pPart), p.fUsed);
    }
    EXPECT_EQ(CareerCar().m_Wear.m_aiRepairType[0], -1) << "a quick race keeps nothing for a career";
}

// In a career the record takes the car at the stage's end (its parts' wear, its body); the
// next stage's car gets it back on the start line (and again at a restart), on top of which
// that stage's end adds its own; the service park's repairs lower what the next car gets,
// and what they leave drives on as it was.
TEST_F(QorRaceWearTest, TheCareerCarriesTheCarToTheNextStageAndARepairMendsIt)
{
    m_pManager->SetGameMode(QorGameMode::MODE_CAREER);
    DriveAStage();
    EXPECT_EQ(m_fBrakesOnTheLine, 0.f) << "the first stage's car is new";
    EXPECT_EQ(m_fBodyOnTheLine, 0.f);
    QorCareerCarState& record = CareerCar();
    EXPECT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Brakes], 0.06f);
    EXPECT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Gearbox], 0.03f) << "the clutch and the gearbox";
    EXPECT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Tyres], 0.08f);

    DriveAStage(0.3f); // the next stage, with a knock
    EXPECT_FLOAT_EQ(m_fBrakesOnTheLine, 6.f) << "the wear of the stage before";
    for (const PartWear& p : kStageEnd) {
        SCOPED_TRACE(p.pPart);
        EXPECT_FLOAT_EQ(Used(p.pPart), 2.f * p.fUsed);
    }
    EXPECT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Brakes], 0.12f);
    EXPECT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Bodywork], 0.3f) << "a car without breakable parts";
    EXPECT_EQ(record.m_afStartPartDamages[QorRepairType::Bodywork], 0.f) << "the stage began with a clean body";
    EXPECT_FLOAT_EQ(record.m_afStartPartDamages[QorRepairType::Brakes], 0.06f);

    DriveAStage(); // not repaired: the body comes back dented
    EXPECT_FLOAT_EQ(m_fBodyOnTheLine, 0.3f);

    // the service park: the brakes and the body mended, the engine left
    record.m_afPartDamages[QorRepairType::Brakes] = 0.f;
    record.m_afPartDamages[QorRepairType::Bodywork] = 0.f;
    record.SetRepairLevel(1.f);
    record.ApplyPartDamagesToWear();
    DriveAStage();
    EXPECT_EQ(m_fBrakesOnTheLine, 0.f) << "repaired";
    EXPECT_EQ(m_fBodyOnTheLine, 0.f) << "repaired";
    EXPECT_FLOAT_EQ(Used("Brakes"), 6.f);
    EXPECT_FLOAT_EQ(Used("Engine"), 8.f) << "not repaired: four stages";
}

// A restart from the results puts back the car as it stood on the start line: in a career
// the record had taken the stage's end (the knock, the wear), and the next try must not
// start with it; the damages the stage began with stay the ones the morale compares with.
TEST_F(QorRaceWearTest, ARestartFromTheResultsStartsWithTheStartLinesCar)
{
    m_pManager->SetGameMode(QorGameMode::MODE_CAREER);
    DriveAStage(0.3f); // the stage before: the body 30 % damaged, the brakes 6 used
    DriveAStage(0.7f); // this stage: a crash on top
    QorCareerCarState& record = CareerCar();
    ASSERT_FLOAT_EQ(record.m_fDamageRatio, 0.7f) << "the record took the stage's end";
    ASSERT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Brakes], 0.12f);

    m_pRace->Generic_Restart(); // the results' restart
    EXPECT_FLOAT_EQ(record.m_fDamageRatio, 0.3f) << "the car of the start line";
    EXPECT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Brakes], 0.06f);
    EXPECT_FLOAT_EQ(record.m_afPartDamages[QorRepairType::Bodywork], 0.3f);
    EXPECT_FLOAT_EQ(record.m_afStartPartDamages[QorRepairType::Bodywork], 0.3f);

    DriveAStage(); // the second try
    EXPECT_FLOAT_EQ(m_fBodyOnTheLine, 0.3f) << "not the first try's crash";
    EXPECT_FLOAT_EQ(m_fBrakesOnTheLine, 6.f) << "not the first try's wear";
    EXPECT_FLOAT_EQ(Used("Brakes"), 12.f) << "the second try wears the car once";
}

// Outside a career a restart from the results gives back the new car of the first start.
TEST_F(QorRaceWearTest, AQuickStageRestartFromTheResultsStartsWithANewCar)
{
    DriveAStage(0.6f);
    m_pRace->Generic_Restart();
    DriveAStage();
    EXPECT_EQ(m_fBodyOnTheLine, 0.f);
    EXPECT_EQ(m_fBrakesOnTheLine, 0.f);
    EXPECT_EQ(CareerCar().m_Wear.m_aiRepairType[0], -1) << "a quick stage keeps nothing for a career";
}

// A restart from the last checkpoint gives the car back as it was when it passed there: the
// body damage and the parts' wear taken since are gone, what it had there stays.
TEST_F(QorRaceWearTest, ARestartFromTheCheckpointGivesBackTheCarAsItWasThere)
{
    ASSERT_EQ(m_pWear->Start(Context()), 0);
    m_pRace->Reset();
    RunFrames(1, 0.1f);
    TestSupport::CountDownToRacing(*m_pRace, *m_pReplay);
    m_pRace->OnStartLineCrossed(m_pStats, false, m_pRace->GetRaceTime());
    RunFrames(10, 0.1f);
    // a knock before the checkpoint: 20 % body damage, the brakes a tenth more worn
    m_pVehicle->m_fDamageRatio = 0.2f;
    m_pWear->AddWearToRepairType(QorRepairType::Brakes, 0.1f);
    const float fBrakesAtCheckpoint = Used("Brakes");
    m_pRace->OnCheckPointCrossed(m_pStats, 0, m_pRace->GetRaceTime());
    ASSERT_EQ(m_pStats->m_iNbCheckPointValidated, 1);
    RunFrames(10, 0.1f);
    // a crash after it
    m_pVehicle->m_fDamageRatio = 0.9f;
    m_pWear->AddWearToRepairType(QorRepairType::Brakes, 0.4f);
    ASSERT_GT(Used("Brakes"), fBrakesAtCheckpoint);
    m_pRace->RestartFromCheckpoint();
    EXPECT_FLOAT_EQ(m_pVehicle->m_fDamageRatio, 0.2f);
    EXPECT_FLOAT_EQ(Used("Brakes"), fBrakesAtCheckpoint);
}
