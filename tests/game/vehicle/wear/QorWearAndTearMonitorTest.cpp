// The driving wear monitor: its rules file (the wear of a repair type for a context, and
// damaged files refused with a logged error and nothing kept), its statistics of a wheel and
// of the car over hand-set frames of a built car, its reset setting, and its start on a car
// that lacks a part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/RenderUtils.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "tests/support/HostileLuaFiles.h"

using namespace Brenmor;

namespace {

constexpr int kEndRace = QorDrivingWATContext::EndRace;

// Rules files written into a folder of the test's own, read as WEARTEST:/<name>; each set
// starts with a fresh Lua state, so no table of an earlier file is found.
class RulesFiles {
public:
    RulesFiles()
    {
        // one folder per test and process: the tests run side by side and write the same names
        const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("driving_wear_rules_" + std::string(pTest ? pTest->name() : "none") + "_" +
                 std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        Core::FileSystemController::GetInstance()->Mount("WEARTEST", m_dir.string());
        Core::LuaScript::ResetInstance();
    }
    ~RulesFiles()
    {
        Core::FileSystemController::GetInstance()->Unmount("WEARTEST");
        std::error_code error;
        std::filesystem::remove_all(m_dir, error); // a test run leaves nothing behind
    }
    std::string Write(const std::string& sName, const std::string& sText)
    {
        std::ofstream(m_dir / sName) << sText;
        return "WEARTEST:/" + sName;
    }

private:
    std::filesystem::path m_dir;
};

// A monitor on an actor of its own, its rules loaded from the text.
struct LoadedMonitor {
    explicit LoadedMonitor(RulesFiles& files, const std::string& sText, const char* pFile = "rules.lua")
    {
        pMonitor = QorTest::AddComponent<QorWearAndTearMonitor>(*actor);
        pMonitor->m_strDrivingWATFile = files.Write(pFile, sText);
        GameServices::CreationDesc desc;
        iInit = pMonitor->PostObjectInit(desc);
    }
    QorTest::SettingTreeScope settings;
    QorTest::ActorScope actor{"RulesCar"};
    QorWearAndTearMonitor* pMonitor = nullptr;
    int iInit = -1;
};

} // namespace

// The wear of a repair type is the first rule of the context (by name) that lists it, its
// damage at that position over the rule's distance.
TEST(QorWearAndTearMonitorRules, WearOfARepairTypeComesFromTheFirstMatchingRule)
{
    RulesFiles files;
    LoadedMonitor loaded(files, R"(
DrivingWAT = {
    -- declared first, taken second: rules go by name
    B_Second = { Context = 10, RepairTypes = { 3, 0 }, Damages = { 0.5, 0.7 } },
    A_First = { Context = 10, Distance = 4, RepairTypes = { 3, 4 }, Damages = { 0.2, 0.8 } },
    A_Zero = { Context = 1, Distance = 0, RepairTypes = { 5 }, Damages = { 0.3 } },
    A_Negative = { Context = 2, Distance = -2, RepairTypes = { 5 }, Damages = { 0.6 } },
    C_Short = { Context = 10, RepairTypes = { 2, 6 }, Damages = { 0.25 } },
    D_NoContext = { RepairTypes = { 7 }, Damages = { 0.9 } },
}
)");
    ASSERT_EQ(loaded.iInit, 0);
    const struct {
        const char* pWhat;
        int iContext, iRepairType;
        float fWear;
    } cases[] = {
        {"first by name, over its distance", kEndRace, QorRepairType::Brakes, 0.05f},
        {"second position", kEndRace, QorRepairType::Tyres, 0.2f},
        {"passed over by the first rule, found in the second", kEndRace, QorRepairType::Engine, 0.7f},
        {"a distance of 0 counts as 1", QorDrivingWATContext::OffRoad, QorRepairType::Suspension, 0.3f},
        {"a negative distance counts as 1", QorDrivingWATContext::MatchingSurface, QorRepairType::Suspension, 0.6f},
        {"listed with a damage", kEndRace, QorRepairType::Gearbox, 0.25f},
        {"listed without a damage", kEndRace, QorRepairType::Electronics, 0.f},
        {"no rule lists it", kEndRace, QorRepairType::Steering, 0.f},
        {"another context", QorDrivingWATContext::OnRoad, QorRepairType::Brakes, 0.f},
        {"a rule without context is of none", kEndRace, QorRepairType::Bodywork, 0.f},
        {"out of range", 99, -1, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        EXPECT_FLOAT_EQ(loaded.pMonitor->GetDrivingWear(c.iContext, c.iRepairType), c.fWear);
    }
    EXPECT_TRUE(loaded.pMonitor->IsCallbackRegistered(GameServices::CALLBACK_MANAGE));
}

// The sample car's rules: the end of a stage wears brakes, tyres, gearbox (clutch) and engine.
TEST(QorWearAndTearMonitorRules, TheSampleCarsEndOfStageWearsBrakesTyresClutchAndEngine)
{
    Core::FileSystemController::ResetInstance();
    Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    Core::LuaScript::ResetInstance();
    QorTest::SettingTreeScope settings;
    QorTest::ActorScope actor("SampleCar");
    auto* pMonitor = QorTest::AddComponent<QorWearAndTearMonitor>(*actor);
    pMonitor->m_strDrivingWATFile = "TUNING:/Car/sample_rally_car/DrivingWAT.lua";
    GameServices::CreationDesc desc;
    ASSERT_EQ(pMonitor->PostObjectInit(desc), 0);
    for (int iType : {QorRepairType::Brakes, QorRepairType::Tyres, QorRepairType::Gearbox, QorRepairType::Engine}) {
        SCOPED_TRACE(iType);
        EXPECT_GT(pMonitor->GetDrivingWear(kEndRace, iType), 0.f);
        EXPECT_LT(pMonitor->GetDrivingWear(kEndRace, iType), 0.2f) << "a share of the part's life per stage";
    }
    EXPECT_GT(pMonitor->GetDrivingWear(kEndRace, QorRepairType::Brakes),
              pMonitor->GetDrivingWear(kEndRace, QorRepairType::Engine));
    Core::FileSystemController::ResetInstance();
}

// A damaged rules file fails the monitor's initialisation with a logged error and keeps no
// rule; a damaged rule beside a sound one is skipped alone.
TEST(QorWearAndTearMonitorRules, DamagedFilesAreRefusedWithALoggedError)
{
    const struct {
        const char* pWhat;
        const char* pText; // nullptr: an empty path
        int iInit;
        uint32_t uRules;
        const char* pLogged;
    } cases[] = {
        {"no path", nullptr, 0x10000, 0, "No DrivingWAT File given"},
        {"no such file", "", 0x10000, 0, "does not exist"},
        {"not Lua", "DrivingWAT = { A = { Context = 10 ", 0x10000, 0, "Error parsing config file"},
        {"an endless loop", "while true do end", 0x10000, 0, "Error parsing config file"},
        {"reaching for the host", "os.exit(1)", 0x10000, 0, "Error parsing config file"},
        {"no rules table", "Other = { A = { Context = 10 } }", 0x10000, 0, "declares no factory DrivingWAT"},
        {"no rule at all", "DrivingWAT = {}", 0x10000, 0, "holds no driving wear rule"},
        {"a hole in a list", "DrivingWAT = { A = { Context = 10, RepairTypes = { 3, nil, 4 }, Damages = { 1, 1, 1 } } }",
         0x10000, 0, "element A failed to load"},
        {"a hole in the damages", "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { nil, 1 } } }",
         0x10000, 0, "element A failed to load"},
        {"a context out of range", "DrivingWAT = { A = { Context = 12 } }", 0x10000, 0, "element A failed to load"},
        {"a fractional context", "DrivingWAT = { A = { Context = 9.5 } }", 0x10000, 0, "element A failed to load"},
        {"a context by text", "DrivingWAT = { A = { Context = 'EndRace' } }", 0x10000, 0, "element A failed to load"},
        {"a repair type of none", "DrivingWAT = { A = { Context = 10, RepairTypes = { 8 }, Damages = { 1 } } }",
         0x10000, 0, "element A failed to load"},
        {"a damage by text", "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { 'x' } } }", 0x10000,
         0, "element A failed to load"},
        {"an endless damage", "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { 1/0 } } }", 0x10000,
         0, "element A failed to load"},
        {"no number damage", "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { 0/0 } } }", 0x10000,
         0, "element A failed to load"},
        {"a damage too big for its distance",
         "DrivingWAT = { A = { Context = 10, Distance = 1e-30, RepairTypes = { 3 }, Damages = { 1e30 } } }", 0x10000,
         0, "element A failed to load"},
        {"a list that is no table", "DrivingWAT = { A = { Context = 10, RepairTypes = 3 } }", 0x10000, 0,
         "element A failed to load"},
        {"one bad rule beside a good one",
         "DrivingWAT = { Bad = { Context = 'x' }, Good = { Context = 10, RepairTypes = { 3 }, Damages = { 0.5 } } }", 0,
         1, "element Bad failed to load"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        RulesFiles files;
        QorTest::SettingTreeScope settings;
        QorTest::ActorScope actor("DamagedCar");
        auto* pMonitor = QorTest::AddComponent<QorWearAndTearMonitor>(*actor);
        if (c.pText && c.pText[0] != '\0')
            pMonitor->m_strDrivingWATFile = files.Write("rules.lua", c.pText);
        else if (c.pText)
            pMonitor->m_strDrivingWATFile = "WEARTEST:/missing.lua";
        Core::LogCapture capture;
        GameServices::CreationDesc desc;
        EXPECT_EQ(pMonitor->PostObjectInit(desc), c.iInit);
        EXPECT_EQ(pMonitor->GetRules().GetCount(), c.uRules);
        EXPECT_TRUE(capture.Contains(c.pLogged)) << "logged: " << c.pLogged;
        EXPECT_EQ(pMonitor->IsCallbackRegistered(GameServices::CALLBACK_MANAGE), c.iInit == 0);
        if (c.uRules == 0) {
            EXPECT_EQ(pMonitor->GetDrivingWear(kEndRace, QorRepairType::Brakes), 0.f);
        }
    }
}

// The rules file runs once, in the sandbox, where os does not exist: a file that calls it is
// refused, one that calls it only when it finds os gives the rules it declares; no shell
// command runs either way.
TEST(QorWearAndTearMonitorRules, ARulesFileReachingForTheHostRunsNothing)
{
    const std::string sRules = "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { 0.25 } } }";
    using H = TestSupport::HostileLuaFiles;
    const struct {
        const char* pWhat;
        std::string (H::*variant)(const std::string&) const;
        int iInit;
        float fBrakes; // end-of-stage wear of the brakes
    } cases[] = {
        {"calling os", &H::Direct, 0x10000, 0.f},
        {"calling os when found", &H::Guarded, 0, 0.25f},
        {"looping when os is found", &H::GuardedLoop, 0, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        H files;
        QorTest::SettingTreeScope settings;
        QorTest::ActorScope actor("HostileCar");
        auto* pMonitor = QorTest::AddComponent<QorWearAndTearMonitor>(*actor);
        pMonitor->m_strDrivingWATFile = files.Write("rules.lua", (files.*c.variant)(sRules));
        Core::LogCapture capture;
        GameServices::CreationDesc desc;
        EXPECT_EQ(pMonitor->PostObjectInit(desc), c.iInit);
        EXPECT_FALSE(files.MarkerExists());
        EXPECT_FLOAT_EQ(pMonitor->GetDrivingWear(kEndRace, QorRepairType::Brakes), c.fBrakes);
        EXPECT_EQ(capture.Contains("Error parsing config file HOSTILE:/rules.lua", Core::LOG_ERROR), c.iInit != 0);
    }
}

// A second car whose rules file declares no rules is refused, even though the first car's
// rules are still in the Lua state the files run into.
TEST(QorWearAndTearMonitorRules, AFileWithoutRulesDoesNotTakeAnEarlierCarsRules)
{
    RulesFiles files;
    LoadedMonitor first(files, "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { 1 } } }",
                        "first.lua");
    ASSERT_EQ(first.iInit, 0);
    QorTest::ActorScope second("SecondCar");
    auto* pMonitor = QorTest::AddComponent<QorWearAndTearMonitor>(*second);
    pMonitor->m_strDrivingWATFile = files.Write("second.lua", "Other = { A = { Context = 10 } }");
    GameServices::CreationDesc desc;
    EXPECT_EQ(pMonitor->PostObjectInit(desc), 0x10000);
    EXPECT_EQ(pMonitor->GetRules().GetCount(), 0u);
    EXPECT_EQ(pMonitor->GetDrivingWear(kEndRace, QorRepairType::Brakes), 0.f);
}

namespace {

// A built car with the game's vehicle and a started monitor; the frames are set by hand on
// the wheels' step results and the drive's state, then sampled.
class MonitoredCar : public ::testing::Test {
protected:
    MonitoredCar()
    {
        m_car.AddToCar<QorVehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        m_pMonitor = m_car.AddToCar<QorWearAndTearMonitor>();
        m_pMonitor->m_strDrivingWATFile =
            m_files.Write("rules.lua", "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { 1 } } }");
        EXPECT_EQ(0, m_car.Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(QorTest::EditModeScope::Context()));
        EXPECT_EQ(0, m_pMonitor->PostObjectInit(desc));
        EXPECT_EQ(0, m_pMonitor->Start(QorTest::EditModeScope::Context()));
    }
    ~MonitoredCar() override
    {
        m_pMonitor->Stop(QorTest::EditModeScope::Context());
        m_pVehicle->Stop(QorTest::EditModeScope::Context());
    }
    Vehicle::PxVehicleDrive4W& Drive() { return *m_car.Vehicle(); }
    Vehicle::PxWheelQueryResult& Step(int i) { return m_car.m_apWheels[i]->m_stepResults; }

    RulesFiles m_files;
    Va2Test::BuiltCar m_car{"MonitoredCar"};
    QorVehicle* m_pVehicle = nullptr;
    QorWearAndTearMonitor* m_pMonitor = nullptr;
};

} // namespace

// Four frames of 0.1 s of the front-right wheel (gravel tyres, 0.35 m radius, 10 rad/s, so
// 12.6 km/h and a "distance" of 1.26 a frame): on the gravel road, then off the road on
// tarmac, then in the air, then down again. Hand-computed sums after the four frames.
TEST_F(MonitoredCar, AWheelsStatisticsFollowItsFrames)
{
    constexpr int kWheel = 1;
    constexpr uint32_t kGravel = 0x200000, kTarmac = 0x400000, kOffRoad = 0x1000;
    Va2PhysicWheel& wheel = *m_car.m_apWheels[kWheel];
    wheel.m_iWheelType = QorTyreType::TYPE_GRAVEL;
    Drive().mWheelsDynData.mSuspLimitHitCount[kWheel] = 5;
    m_pMonitor->ResetData(); // the vehicle had counted 5 hits before
    const struct Frame {
        bool bInAir;
        uint32_t uSurface;
        float fLatSlip, fLongSlip, fSteer, fJounce;
        uint32_t uLimitHits; // the vehicle's own count
        float fBrakeForce;   // N m
    } frames[] = {
        {false, kGravel, 0.2f, -0.1f, 0.3f, 0.05f, 7, 1000.f},
        {false, kTarmac | kOffRoad, -0.4f, 0.3f, -0.1f, 0.02f, 7, 0.f},
        {true, kGravel, 0.9f, 0.9f, 0.5f, -0.1f, 9, 0.f},
        {false, kGravel, 0.f, 0.f, 0.1f, 0.04f, 1, 2000.f}, // a rebuilt vehicle counts from 0
    };
    for (const Frame& f : frames) {
        Vehicle::PxWheelQueryResult& step = Step(kWheel);
        step.isInAir = f.bInAir;
        wheel.m_uSurfaceMask = f.uSurface;
        step.lateralSlip = f.fLatSlip;
        step.longitudinalSlip = f.fLongSlip;
        step.steerAngle = f.fSteer;
        step.suspJounce = f.fJounce;
        Drive().mWheelsDynData.setWheelRotationSpeed(kWheel, 10.f);
        Drive().mWheelsDynData.mSuspLimitHitCount[kWheel] = f.uLimitHits;
        m_car.m_pSDK->m_afBrakeForce[kWheel] = f.fBrakeForce;
        ASSERT_EQ(m_pMonitor->m_aWheelData[kWheel].Sample(0.1f), 0);
    }
    const QorWheelDrivingData& d = m_pMonitor->m_aWheelData[kWheel];
    const struct {
        const char* pName;
        float fValue, fExpected;
    } sums[] = {
        {"total time", d.m_fTotalTime, 0.4f},
        {"total distance", d.m_fTotalDistance, 5.04f},
        {"ground time", d.m_fGroundTime, 0.3f},
        {"ground distance", d.m_fGroundDistance, 3.78f},
        {"air time", d.m_fAirTime, 0.1f},
        {"off-road time", d.m_fOffRoadTime, 0.1f},
        {"off-road distance", d.m_fOffRoadDistance, 1.26f},
        {"on-road time", d.m_fOnRoadTime, 0.2f},
        {"on-road distance", d.m_fOnRoadDistance, 2.52f},
        {"matching time", d.m_fMatchingSurfaceTime, 0.2f},
        {"matching distance", d.m_fMatchingSurfaceDistance, 2.52f},
        {"non-matching time", d.m_fNonMatchingSurfaceTime, 0.1f},
        {"non-matching distance", d.m_fNonMatchingSurfaceDistance, 1.26f},
        {"lateral slip, not in the air", d.m_fLatSlipSum, 0.06f},
        {"longitudinal slip, not in the air", d.m_fLongSlipSum, 0.04f},
        // 0.3 -> 0.1: 0.02; the air frame keeps 0.1; 0.1 -> 0.1: nothing
        {"steering, first frame and air frame add none", d.m_fSteerAngleSum, 0.02f},
        // 0.05 -> 0.02: 0.003; 0.02 -> -0.1 in the air: 0.012; from -0.1 nothing
        {"suspension, in the air too, never from a drooped one", d.m_fSuspJounceSum, 0.015f},
        // |0.1 x 10 x 1000| / 2000 + |0.1 x 10 x 2000| / 2000
        {"braking", d.m_fBrakeIntensityDistance, 1.5f},
    };
    for (const auto& s : sums)
        EXPECT_NEAR(s.fValue, s.fExpected, 1e-5f) << s.pName;
    EXPECT_EQ(d.m_uSuspLimitHitCount, 5u) << "2, then 2 more, then 1 after the rebuild";
}

// The car: engine revolutions over time, time at 5000 rev/min or more, and the distance with
// the handbrake on, counted only with a wheel on the ground.
TEST_F(MonitoredCar, TheCarsStatisticsFollowItsFrames)
{
    m_car.Launch(10.f);
    const struct Frame {
        float fEngineSpeed; // rad/s
        float fHandbrake;
        bool bInAir;
    } frames[] = {
        {600.f, 1.f, false}, // 5729.6 rev/min
        {400.f, 1.f, true},  // 3819.7 rev/min, in the air
        {523.5f, 0.f, false}, // 4999.1 rev/min
    };
    for (const Frame& f : frames) {
        Drive().mDriveDynData.setEngineRotationSpeed(f.fEngineSpeed);
        Drive().mDriveDynData.setAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE, f.fHandbrake);
        for (int i = 0; i < 4; ++i)
            Step(i).isInAir = f.bInAir;
        ASSERT_EQ(m_pMonitor->m_CarData.Sample(0.5f), 0);
    }
    const QorCarDrivingData& car = m_pMonitor->m_CarData;
    EXPECT_NEAR(car.m_fRpmSum, 0.5f * (5729.58f + 3819.72f + 4999.06f), 1.f);
    EXPECT_FLOAT_EQ(car.m_fRedRpmTime, 0.5f) << "just under 5000 rev/min is not red";
    EXPECT_NEAR(car.m_fHandbrakingDistance, 5.f, 0.05f) << "10 m/s for 0.5 s on the ground";
}

// "Reset Data" set to 1 clears every record once and reads 0 again; the display settings
// switch the debug text, which shows the statistics by name.
TEST_F(MonitoredCar, TheResetSettingClearsTheRecordsOnce)
{
    Va2SettingMgr& tree = QorTest::SettingTreeScope::Tree();
    const std::string sGroup = "MonitoredCar.WearAndTearMonitor.";
    for (QorWheelDrivingData& wheel : m_pMonitor->m_aWheelData)
        wheel.m_fTotalTime = 3.f;
    m_pMonitor->m_CarData.m_fRpmSum = 100.f;
    m_pMonitor->m_CarData.m_fRedRpmThreshold = 1.f;
    tree.SetInt(tree.GetID(sGroup + "Reset Data"), 1);
    EXPECT_EQ(tree.GetInt(tree.GetID(sGroup + "Reset Data")), 0);
    for (const QorWheelDrivingData& wheel : m_pMonitor->m_aWheelData)
        EXPECT_EQ(wheel.m_fTotalTime, 0.f);
    EXPECT_EQ(m_pMonitor->m_CarData.m_fRpmSum, 0.f);
    EXPECT_EQ(m_pMonitor->m_CarData.m_fRedRpmThreshold, 5000.f);
    EXPECT_FALSE(m_pMonitor->m_bResetData);

    m_pMonitor->m_aWheelData[2].m_fTotalTime = 2.f;
    tree.SetInt(tree.GetID(sGroup + "RearLeft Wheel Data"), 1);
    tree.SetInt(tree.GetID(sGroup + "Global Data"), 1);
    EXPECT_EQ(m_pMonitor->m_aWheelData[2].m_fTotalTime, 2.f) << "only the reset setting resets";
    EXPECT_TRUE(m_pMonitor->m_aWheelData[2].m_bDisplay);
    EXPECT_FALSE(m_pMonitor->m_aWheelData[3].m_bDisplay);
    EXPECT_TRUE(m_pMonitor->m_CarData.m_bDisplay);
    Graphics::RenderUtils::ClearFrame();
    EXPECT_EQ(m_pMonitor->Manage(QorTest::EditModeScope::Context()), 0);
    std::vector<std::string> texts;
    for (const auto& text : Graphics::RenderUtils::GetTexts())
        texts.push_back(text.sText);
    for (const char* pLine : {"Wheel REAR LEFT", "m_fBrakeIntensityDistance 0.00", "m_uSuspLimitHitCount 0", "Car",
                              "m_fHandbrakingDistance 0.00"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), pLine), texts.end()) << pLine;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Wheel REAR RIGHT"), texts.end());
}

// A monitor starts only on a car with the game's vehicle, a drive train and four wheels; in
// the editor it neither starts nor samples.
TEST(QorWearAndTearMonitorStart, ACarThatLacksAPartFailsTheStart)
{
    RulesFiles files;
    const std::string sRules =
        files.Write("rules.lua", "DrivingWAT = { A = { Context = 10, RepairTypes = { 3 }, Damages = { 1 } } }");
    const struct {
        const char* pWhat;
        bool bVehicle;
        int iMissingWheel; // -1: none missing
        bool bEditMode;
        int iStart;
        int iManage; // an unbound wheel record stops the sampling
    } cases[] = {
        {"a whole car", true, -1, false, 0, 0},
        {"no game vehicle", false, -1, false, 0x10000, 0x10000},
        {"no rear-right wheel", true, 3, false, 0x10000, 0x10000},
        {"no front-left wheel", true, 0, false, 0x10000, 0x10000},
        {"in the editor", false, -1, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Va2Test::BuiltCar car("PartialCar");
        if (c.bVehicle)
            car.AddToCar<QorVehicle>();
        if (c.iMissingWheel >= 0)
            Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(car.m_apWheelActors[c.iMissingWheel]);
        auto* pMonitor = car.AddToCar<QorWearAndTearMonitor>();
        pMonitor->m_strDrivingWATFile = sRules;
        GameServices::CreationDesc desc;
        ASSERT_EQ(pMonitor->PostObjectInit(desc), 0);
        {
            // the editor's flag is the game context's, which the later tests share: it comes
            // back as it was when the scope goes, whatever the checks in it do
            const QorTest::EditModeScope editor;
            QorTest::EditModeScope::Set(c.bEditMode);
            EXPECT_EQ(pMonitor->Start(QorTest::EditModeScope::Context()), c.iStart);
            EXPECT_EQ(pMonitor->Manage(QorTest::EditModeScope::Context()), c.iManage);
        }
        EXPECT_FALSE(QorTest::EditModeScope::Context().IsEditMode()) << "the editor's flag came back";
        pMonitor->Stop(QorTest::EditModeScope::Context());
    }
}
