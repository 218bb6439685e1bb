// The AI learner: the search over the tuned settings lap by lap, the run lines, the best
// runs and the report file in the user's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/core/Clock.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2AiPid.h"
#include "runtime/racing/ai/Va2Learner.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
namespace fs = std::filesystem;

namespace {

// A missing file gives the same empty text as an empty one, so tests for absence use fs::exists
// instead. Binary mode keeps line ends as written, which the exact comparison of the report relies
// on.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets a fresh actor with one learner that is initialised but not started. A test first
// declares its settings and ranges, then calls Start, then switches learning on.
class Va2LearnerTest : public ::testing::Test {
protected:
    Va2LearnerTest() : m_actor("Car")
    {
        // The test's own name is part of the folder, so two different tests don't share a report.
        // Removing the folder first clears what an aborted run left behind.
        m_folder = fs::temp_directory_path() /
                   (std::string("qor_learner_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "user");
        fs::create_directories(m_folder / "data");
        m_sDataRootBefore = Core::FileSystemController::GetInstance()->GetDataRoot();
        // The strings are members because the descriptor only takes their c_str pointers; being
        // declared before m_pEngine, they also outlive the engine.
        m_sUserFolder = (m_folder / "user").string();
        m_sDataFolder = (m_folder / "data").string();
        // An engine that already exists is used as it is. m_pEngine then stays null and the reset
        // in the destructor does nothing.
        if (!Game::GameEngine::s_pInstance) {
            m_pEngine = std::make_unique<Game::GameEngine>();
            Game::GameEngine::CoreInitDesc desc;
            desc.pUserFolder = m_sUserFolder.c_str();
            desc.pDataFolder = m_sDataFolder.c_str();
            // EXPECT rather than ASSERT, since a fatal assertion returns from the function and
            // can't be used in a constructor.
            EXPECT_EQ(m_pEngine->CreateCoreManagers(desc), 0);
        }
        m_pLearner = QorTest::AddComponent<Va2Learner>(*m_actor);
        EXPECT_EQ(m_pLearner->PostObjectInit(m_desc), 0);
    }
    ~Va2LearnerTest() override
    {
        // Stop comes first because a learner that is still learning writes its report at that
        // moment, so the folder must still be there. Tests that already stopped the learner get a
        // second Stop here.
        m_pLearner->Stop(QorTest::EditModeScope::Context());
        // Reset by hand: left to the member's own destruction, the engine would go only after the
        // data root was restored and the folder deleted.
        m_pEngine.reset();
        Core::FileSystemController::GetInstance()->SetDataRoot(m_sDataRootBefore);
        fs::remove_all(m_folder);
    }

    // A setting of the tree, as the tuned components declare theirs.
    void AddSetting(const std::string& sPath) { Tree().AddSetting(sPath, 0, 9.f, 0.01f, -100.f, 100.f); }
    // One more tuned suffix with its range.
    void Tune(const char* pSuffix, float fMin, float fMax, float fStep)
    {
        // The four lists run in parallel: one index stands for one tuned setting, so they must
        // grow together.
        m_pLearner->m_vSettingSuffixes.push_back(pSuffix);
        m_pLearner->m_vfMinValues.push_back(fMin);
        m_pLearner->m_vfMaxValues.push_back(fMax);
        m_pLearner->m_vfSteps.push_back(fStep);
    }
    // The same with its setting under the actor.
    void TuneOwn(const char* pSuffix, float fMin, float fMax, float fStep)
    {
        AddSetting(std::string("Car.") + pSuffix);
        Tune(pSuffix, fMin, fMax, fStep);
    }
    // Switches learning through the setting tree, so the learner hears of it as a listener of its
    // own setting. The last test calls the learner's SetLearning directly, which behaves
    // differently.
    void SetLearning(int iValue) { Tree().SetInt(Va2SettingMgr::ComputeId("Car.Va2Learner.Learning"), iValue); }
    std::string Value(const char* pPath) { return Tree().GetText(Va2SettingMgr::ComputeId(pPath)); }
    Va2SettingMgr& Tree() { return QorTest::SettingTreeScope::Tree(); }
    fs::path ReportPath() const { return m_folder / "user" / "LearnerReport.txt"; }

    // The order of these members matters: the edit mode and the setting tree are built before the
    // actor and destroyed after it, so they exist for as long as its components do.
    QorTest::EditModeScope m_editMode;
    QorTest::SettingTreeScope m_settings;
    fs::path m_folder;
    std::string m_sUserFolder;
    std::string m_sDataFolder;
    std::string m_sDataRootBefore;
    std::unique_ptr<Game::GameEngine> m_pEngine;
    QorTest::ActorScope m_actor;
    GameServices::CreationDesc m_desc;
    Va2Learner* m_pLearner = nullptr;
};

} // namespace

TEST_F(Va2LearnerTest, OneSettingSteps)
{
    // The maximum is exclusive, so this range gives three values: 0, 0.25 and 0.5. Quarters are
    // exact in binary, which makes the comparison of 0.75 with the maximum exact too.
    TuneOwn("AISettings.PIDIntegral", 0.f, 0.75f, 0.25f);
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    ASSERT_TRUE(m_pLearner->GetLearning());
    EXPECT_EQ(Value("Car.AISettings.PIDIntegral"), "0.000000") << "learning starts at the minimum";
    // the first lap only starts the timing; then 0.75 is not below the maximum: back to 0
    const char* kExpected[] = {"0.250000", "0.500000", "0.000000", "0.250000"};
    int iNow = 1000;
    for (const char* pExpected : kExpected) {
        m_pLearner->CompleteLap(iNow, 1.f, false);
        EXPECT_EQ(Value("Car.AISettings.PIDIntegral"), pExpected) << "after the lap at " << iNow;
        iNow += 60000;
    }
    // Four laps enclose three runs, as a run lies between two laps.
    EXPECT_EQ(m_pLearner->GetReportLines().size(), 3u) << "one line per timed run";
}

TEST_F(Va2LearnerTest, TwoSettingsCountLikeAnOdometer)
{
    TuneOwn("A", 0.f, 1.5f, 0.5f); // 0, 0.5, 1
    TuneOwn("B", 1.f, 2.5f, 1.f);  // 1, 2
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    struct Step {
        const char* pA;
        const char* pB;
    };
    // The first setting turns fastest. On the third lap A would reach 1.5, goes back to 0 and
    // carries into B, which becomes 2. On the sixth both wrap, as B would reach 3, and the 3 x 2
    // combinations start again.
    const Step kSteps[] = {
        {"0.500000", "1.000000"}, {"1.000000", "1.000000"}, {"0.000000", "2.000000"},
        {"0.500000", "2.000000"}, {"1.000000", "2.000000"}, {"0.000000", "1.000000"},
    };
    int iNow = 5000;
    for (const Step& step : kSteps) {
        m_pLearner->CompleteLap(iNow, 0.f, false);
        iNow += 1000;
        EXPECT_EQ(Value("Car.A"), step.pA) << "lap at " << iNow;
        EXPECT_EQ(Value("Car.B"), step.pB) << "lap at " << iNow;
    }
}

TEST_F(Va2LearnerTest, ARunLineGivesTheValuesTheErrorAndTheUnpaddedTime)
{
    struct Case {
        std::vector<std::string> values;
        float fError;
        unsigned int uTime;
        const char* pExpected;
    };
    // Seconds and milliseconds are printed without leading zeros: 65007 ms is 1 min, 5 s and 7 ms,
    // hence 1:5.7, while 700 ms would read 1:5.700. An empty value still keeps its comma, so
    // positions match the order of the suffixes.
    const Case kCases[] = {
        {{"0.250000"}, 12.5f, 65007, "Values :(0.250000) Error :12.50 Time :1:5.7"},
        {{"1.000000", "", "2.000000"}, 0.004f, 59999, "Values :(1.000000,,2.000000) Error :0.00 Time :0:59.999"},
        {{}, 3.14159f, 600000, "Values :() Error :3.14 Time :10:0.0"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Va2Learner::FormatRunLine(c.values, c.fError, c.uTime), c.pExpected);
    // a line is cut at 255 characters
    const std::string sLong = Va2Learner::FormatRunLine({std::string(400, 'x')}, 1.f, 1000);
    // The prefix up to the bracket takes 9 characters, so 246 of the 400 x's fit, and the error
    // and time are lost.
    EXPECT_EQ(sLong.size(), 255u);
    EXPECT_EQ(sLong.substr(0, 12), "Values :(xxx");
}

TEST_F(Va2LearnerTest, ARunIsTimedFromLapToLapWithTheValuesItRanWith)
{
    TuneOwn("A", 0.f, 1.f, 0.25f);
    Tune("NoSuchSetting", 0.f, 1.f, 0.5f); // reads as empty text, never written
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    m_pLearner->CompleteLap(10000, 99.f, false); // starts the timing; its error is not a run's
    EXPECT_TRUE(m_pLearner->GetReportLines().empty());
    // The run takes 65007 ms, the difference between the two laps. A was stepped from 0 to 0.25 by
    // the first lap and ran with that, so the line must be built before this lap steps A again.
    m_pLearner->CompleteLap(10000 + 65007, 12.5f, false);
    ASSERT_EQ(m_pLearner->GetReportLines().size(), 1u);
    EXPECT_EQ(m_pLearner->GetReportLines()[0], "Values :(0.250000,) Error :12.50 Time :1:5.7");
    EXPECT_EQ(Tree().FindSetting(Va2SettingMgr::ComputeId("Car.NoSuchSetting")), nullptr) << "never created";
}

TEST_F(Va2LearnerTest, OfEqualRunsTheEarlierStaysTheBest)
{
    TuneOwn("A", 0.f, 10.f, 1.f);
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    struct Lap {
        int iNow;
        float fError;
    };
    // Both bests are tied here: runs 0 and 2 share the time of 2000 ms, runs 1 and 2 the error of
    // 4. A later run must be strictly better to replace the best, and the line numbers count from
    // 0.
    const Lap kLaps[] = {{1000, 0.f}, {3000, 5.f}, {6000, 4.f}, {8000, 4.f}, {11000, 5.f}};
    for (const Lap& lap : kLaps)
        m_pLearner->CompleteLap(lap.iNow, lap.fError, false);
    // runs: 2000 ms err 5, 3000 ms err 4, 2000 ms err 4, 3000 ms err 5
    EXPECT_EQ(m_pLearner->GetBestTime(), 2000u);
    EXPECT_EQ(m_pLearner->GetBestTimeLine(), 0);
    EXPECT_FLOAT_EQ(m_pLearner->GetBestErrorSum(), 4.f);
    EXPECT_EQ(m_pLearner->GetBestErrorLine(), 1);
}

TEST_F(Va2LearnerTest, TheReportGoesToTheUserFolderWithTheBestRuns)
{
    TuneOwn("A", 0.f, 10.f, 1.f);
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    m_pLearner->CompleteLap(1000, 0.f, false);
    m_pLearner->CompleteLap(4000, 2.f, false);  // A = 1: 3 s, error 2
    // The second run is the faster one and the first has the smaller error, so the two best
    // sections of the report must quote different lines.
    m_pLearner->CompleteLap(6500, 3.f, false);  // A = 2: 2.5 s, error 3
    const std::string sExpected = "Values :(1.000000) Error :2.00 Time :0:3.0\n"
                                  "Values :(2.000000) Error :3.00 Time :0:2.500\n"
                                  "\nBest Time :\n\nValues :(2.000000) Error :3.00 Time :0:2.500\n"
                                  "\nBest Error Sum :\n\nValues :(1.000000) Error :2.00 Time :0:3.0\n";
    EXPECT_EQ(ReadAll(ReportPath()), sExpected) << "written after every run";
    // Switching off clears the runs and the best line in memory, but the file must keep its
    // contents; the comparison below would catch a report rewritten from the emptied state.
    SetLearning(0);
    EXPECT_FALSE(m_pLearner->GetLearning());
    EXPECT_TRUE(m_pLearner->GetReportLines().empty()) << "the runs are forgotten";
    EXPECT_EQ(m_pLearner->GetBestTimeLine(), -1);
    EXPECT_EQ(ReadAll(ReportPath()), sExpected);
    EXPECT_FALSE(fs::exists(m_folder / "data" / "LearnerReport.txt")) << "the data tree stays read-only";
}

TEST_F(Va2LearnerTest, NoMeasuredRunWritesNoReport)
{
    TuneOwn("A", 0.f, 10.f, 1.f);
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    m_pLearner->CompleteLap(1000, 0.f, false);
    SetLearning(0);
    EXPECT_FALSE(fs::exists(ReportPath()));
    // nor does stopping while learning before a second lap
    SetLearning(1);
    // Switching on again starts a new timing. Had the lap at 1000 been kept from the first
    // session, this one would close a run of 1000 ms and a report would appear.
    m_pLearner->CompleteLap(2000, 0.f, false);
    m_pLearner->Stop(QorTest::EditModeScope::Context());
    EXPECT_FALSE(m_pLearner->GetLearning());
    EXPECT_FALSE(fs::exists(ReportPath()));
}

TEST_F(Va2LearnerTest, StoppingWhileLearningReportsAndStopsListening)
{
    TuneOwn("A", 0.f, 10.f, 1.f);
    // The vehicle joins the actor after the learner's PostObjectInit but before Start, so the
    // learner can't have found it any earlier than Start.
    Va2Vehicle* pVehicle = QorTest::AddComponent<Va2Vehicle>(*m_actor);
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    m_pLearner->CompleteLap(1000, 0.f, false);
    m_pLearner->CompleteLap(2000, 0.f, false);
    // The second lap has already written the report. Deleting it here makes its return proof that
    // Stop itself writes one.
    ASSERT_TRUE(fs::remove(ReportPath()));
    m_pLearner->Stop(QorTest::EditModeScope::Context());
    EXPECT_TRUE(fs::exists(ReportPath())) << "the runs so far are reported";
    EXPECT_FALSE(m_pLearner->GetLearning());
    // The setting belongs to the tree, not to the learner, so a listener left in it could point to
    // a destroyed component.
    const Va2SettingValue* pLearning = Tree().FindSetting(Va2SettingMgr::ComputeId("Car.Va2Learner.Learning"));
    ASSERT_NE(pLearning, nullptr);
    EXPECT_EQ(pLearning->CountListeners(), 0);
    for (Va2VehicleListener* pListener : pVehicle->m_apListeners[VA2_VEHICLE_EVENT_TIME_RECORDED])
        EXPECT_NE(pListener, m_pLearner);
}

TEST_F(Va2LearnerTest, LapsOfACarWithoutAnAiDriverAreNotRuns)
{
    TuneOwn("A", 0.f, 10.f, 1.f);
    Va2Vehicle* pVehicle = QorTest::AddComponent<Va2Vehicle>(*m_actor);
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    Va2VehicleEvent lap;
    lap.iKind = VA2_VEHICLE_EVENT_TIME_RECORDED;
    // With no AI driver there is no steering error to measure, so the event is ignored: no time is
    // noted and A stays at its minimum of 0 instead of stepping to 1.
    pVehicle->NotifyListeners(lap, pVehicle);
    EXPECT_EQ(m_pLearner->GetLastEventTime(), 0);
    EXPECT_EQ(Value("Car.A"), "0.000000");
}

TEST_F(Va2LearnerTest, TheManagersSettingsAreTunedUnderAIMgr)
{
    TuneOwn("Jam", 0.f, 10.f, 2.f);
    AddSetting("AIMgr.Jam");
    // The value 4 differs from the minimum of 0, so a reset of the manager's setting on switching
    // on would show.
    Tree().SetText(Va2SettingMgr::ComputeId("AIMgr.Jam"), "4.000000");
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    EXPECT_EQ(Value("Car.Jam"), "0.000000") << "switching on starts the actor's own settings";
    EXPECT_EQ(Value("AIMgr.Jam"), "4.000000");
    // The last argument selects the manager's settings: the same suffix is looked up under AIMgr
    // instead of the actor's name, and the step of 2 takes 4 to 6.
    m_pLearner->CompleteLap(1000, 0.f, true);
    EXPECT_EQ(Value("AIMgr.Jam"), "6.000000");
    EXPECT_EQ(Value("Car.Jam"), "0.000000");
}

TEST_F(Va2LearnerTest, MissingRangesUseTheirDefaults)
{
    m_pLearner->m_vSettingSuffixes.push_back("A"); // no min, max or step given
    AddSetting("Car.A");
    ASSERT_EQ(m_pLearner->Start(QorTest::EditModeScope::Context()), 0);
    SetLearning(1);
    // The defaults show in the values: a minimum of -1, a step of 0.1 and a maximum of 1.
    EXPECT_EQ(Value("Car.A"), "-1.000000");
    m_pLearner->CompleteLap(1000, 0.f, false);
    EXPECT_EQ(Value("Car.A"), "-0.900000");
    // Writing the value by hand also shows that a step starts from what the tree holds now, not
    // from a count kept in the learner.
    Tree().SetText(Va2SettingMgr::ComputeId("Car.A"), "0.950000");
    m_pLearner->CompleteLap(2000, 0.f, false);
    EXPECT_EQ(Value("Car.A"), "-1.000000") << "1.05 is not below the maximum of 1";
}

// The whole way: the car's lap event, its AI driver found through the car's virtual
// controller, the driver's steering error taken for the run and cleared.
TEST_F(Va2LearnerTest, ALapOfTheAiDriversCarMeasuresItsSteeringError)
{
    struct Case {
        const char* pName;
        bool bOwnSettings;
        const char* pTunedPath;
    };
    const Case kCases[] = {
        {"the car's own AI settings", true, "Car.A"},
        {"the manager's AI settings", false, "AIMgr.A"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        // Each case builds its own car and learner; the fixture's learner is never started in this
        // test.
        QorTest::ActorScope car("Car");
        QorTest::ActorScope aiActor("AIManager");
        // This component decides which settings are tuned: with it those under the car's name,
        // without it those under AIMgr.
        if (c.bOwnSettings)
            QorTest::AddComponent<Va2AISettings>(*car);
        Va2Vehicle* pVehicle = QorTest::AddComponent<Va2Vehicle>(*car);
        auto* pController = QorTest::AddComponent<Va2VirtualController>(*car);
        pController->SetVehicle(pVehicle);
        Va2Learner* pLearner = QorTest::AddComponent<Va2Learner>(*car);
        ASSERT_EQ(pLearner->PostObjectInit(m_desc), 0);
        pLearner->m_vSettingSuffixes = {"A"};
        pLearner->m_vfMinValues = {0.f};
        pLearner->m_vfMaxValues = {10.f};
        pLearner->m_vfSteps = {1.f};
        // The tree lasts for the whole test while cars come and go, so the setting is added only
        // if it isn't there yet, and its value is set anew.
        if (!Tree().FindSetting(Va2SettingMgr::ComputeId(c.pTunedPath)))
            AddSetting(c.pTunedPath);
        Tree().SetText(Va2SettingMgr::ComputeId(c.pTunedPath), "3.000000");
        Va2AiMgr* pAi = QorTest::AddComponent<Va2AiMgr>(*aiActor);
        pAi->AddVirtualController(*pController);
        ASSERT_EQ(pAi->GetDriverCount(), 1);
        Va2AiPid* pPid = pAi->GetDriver(0)->GetPid();
        ASSERT_NE(pPid, nullptr);

        ASSERT_EQ(pLearner->Start(QorTest::EditModeScope::Context()), 0);
        Va2VehicleEvent lap;
        lap.iKind = VA2_VEHICLE_EVENT_TIME_RECORDED;
        Core::SetClock(5.0);
        pVehicle->NotifyListeners(lap, pVehicle); // not learning yet: no run, nothing tuned
        EXPECT_EQ(pLearner->GetLastEventTime(), 0);
        EXPECT_EQ(Value(c.pTunedPath), "3.000000");
        // Called directly, this leaves the tuned value at 3, so the first lap makes it 4. Switched
        // on through the tree, the car's own setting would have gone back to its minimum of 0.
        pLearner->SetLearning(true);
        pPid->Update(0.5f, 0.01f); // before the timing starts: no run's error
        // The clock counts seconds and the learner whole milliseconds, so 10.25 becomes 10250.
        Core::SetClock(10.25);
        pVehicle->NotifyListeners(lap, pVehicle); // starts the timing
        EXPECT_EQ(pLearner->GetLastEventTime(), 10250);
        EXPECT_EQ(Value(c.pTunedPath), "4.000000");
        EXPECT_FLOAT_EQ(pPid->GetAccumulatedError(), 0.f) << "the first run starts from no error";
        // Errors add up by magnitude and aren't scaled by the time step: 2 + 0.25 = 2.25, where a
        // signed sum would give -1.75.
        pPid->Update(-2.f, 0.01f);
        pPid->Update(0.25f, 0.01f);
        // 75.5 - 10.25 = 65.25 s, which the run line prints as 1:5.250.
        Core::SetClock(75.5);
        pVehicle->NotifyListeners(lap, pVehicle);
        ASSERT_EQ(pLearner->GetReportLines().size(), 1u);
        EXPECT_EQ(pLearner->GetReportLines()[0], "Values :(4.000000) Error :2.25 Time :1:5.250");
        EXPECT_FLOAT_EQ(pPid->GetAccumulatedError(), 0.f) << "the next run starts from no error";
        EXPECT_EQ(Value(c.pTunedPath), "5.000000");
        // The learner is stopped while its car and vehicle still exist, and the global clock goes
        // back to 0 so that the next case starts from the same state.
        pLearner->Stop(QorTest::EditModeScope::Context());
        Core::SetClock(0.0);
    }
}
