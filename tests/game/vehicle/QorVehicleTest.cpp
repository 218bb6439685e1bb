// The game car through its components: a car built on the test stage with the racing
// library's drive train, the game car and the game wheels.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/hud/QorHUD.h"
#include "game/inputs/QorBindingManager.h"
#include "game/vehicle/QorPhysicWheel.h"
#include "game/world/QorWorldPhysic.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/anim/QorCopilotAnim.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/world/QorStageClock.h"
#include "platform/render/SceneGraph.h"
#include "platform/world/DayTime.h"
#include "support/MakeRaceManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/engine/GameEngine.h"
#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/career/QorCareerManager.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaScript.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "game/race/QorDrivingInputHandler.h"
#include "platform/core/Log.h"
#include "platform/online/NetworkManager.h"

#include <memory>

namespace {

using Brenmor::Input::InputManager;

// Each test gets a car of its own, with race stats, shaders and the game vehicle added, started
// and initialised. QorVehicle::Start is left to the tests, so they can inspect or dirty the
// vehicle's state before calling StartCar.
class QorVehicleTest : public ::testing::Test {
protected:
    // The components go on before m_car.Start(), and PostObjectInit comes after it. The checks are
    // EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow; a failure here is reported but the test body still runs.
    QorVehicleTest() : m_car("TestCar")
    {
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pShaders = m_car.AddToCar<QorVehicleShaders>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
    }
    // The input manager is a singleton, so bindings and controllers added by one test would
    // otherwise reach the next. This body runs before the members are destroyed, so the car still
    // exists at the reset.
    ~QorVehicleTest() override { InputManager::ResetInstance(); }

    // Hands back the code of Start: 0 for success, 0x10000 when it fails, as in the co-driver
    // test.
    int StartCar() { return m_pVehicle->Start(QorTest::EditModeScope::Context()); }
    // Settings are keyed by "car.component.setting", so "Beam Level" is looked up as
    // "TestCar.QorVehicle.Beam Level". The prefix must stay equal to the name given to m_car in
    // the constructor.
    static uint32_t Id(const char* pName) { return Va2SettingMgr::ComputeId(std::string("TestCar.QorVehicle.") + pName); }

    Va2Test::BuiltCar m_car;
    // Plain pointers to components on m_car; the tests never delete them.
    QorVehicleShaders* m_pShaders = nullptr;
    QorVehicle* m_pVehicle = nullptr;
};

TEST_F(QorVehicleTest, InitialisationDeclaresTheCarSettingsAndStartsWithBrakeHelp)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    for (const char* pName : {"Damage Ratio", "Dirt Ratio", "Debug Vehicle", "Beam Level"})
        EXPECT_NE(nullptr, pMgr->FindSetting(Id(pName))) << pName;
    // Brake help is on after initialisation alone, without StartCar. The aid switch test counts on
    // this state for its first row.
    EXPECT_TRUE(m_pVehicle->m_bBrakeHelp);
    EXPECT_EQ(1, m_car.m_pSDK->m_driveInputs.m_iAbs);
    EXPECT_EQ("Brake Help Mode ON", m_pVehicle->m_sHelpLabel);
    const Brenmor::Math::Vector3 stabilisation = m_car.m_pSDK->GetStabilisationByAxes();
    EXPECT_FLOAT_EQ(1.f, stabilisation.x);
    EXPECT_FLOAT_EQ(0.1f, stabilisation.y);
    EXPECT_FLOAT_EQ(0.f, stabilisation.z);
    EXPECT_FLOAT_EQ(Va2Test::BuiltCar::kMass, m_pVehicle->m_fBodyMass);
}

TEST_F(QorVehicleTest, StartResetsTheRaceStateAndListensToTheSettings)
{
    // Values a fresh car would not have, so the zeros and falses checked below can only come from
    // Start.
    m_pVehicle->m_fDamageRatio = 0.7f;
    m_pVehicle->m_fDirtRatio = 0.4f;
    m_pVehicle->m_bRespawnRequest = true;
    m_pVehicle->m_bStopped = true;
    ASSERT_EQ(0, StartCar());
    EXPECT_FLOAT_EQ(0.f, m_pVehicle->m_fDamageRatio);
    EXPECT_FLOAT_EQ(0.f, m_pVehicle->m_fDirtRatio);
    EXPECT_FALSE(m_pVehicle->m_bRespawnRequest);
    EXPECT_FALSE(m_pVehicle->m_bStopped);
    EXPECT_FLOAT_EQ(0.06f, m_pVehicle->m_fRollFactor);
    EXPECT_FLOAT_EQ(0.08f, m_pVehicle->m_fPitchFactor);

    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // The values are written through the setting manager and read back from the vehicle's members
    // with no call in between, so the vehicle has to be listening by the end of Start. The integer
    // 1 arrives in the debug flag as true.
    pMgr->SetInt(Id("Beam Level"), 3);
    EXPECT_EQ(3, m_pVehicle->m_iBeamLevel);
    pMgr->SetInt(Id("Debug Vehicle"), 1);
    EXPECT_TRUE(m_pVehicle->m_bDebugVehicle);
    pMgr->SetFloat(Id("Dirt Ratio"), 0.5f);
    EXPECT_FLOAT_EQ(0.5f, m_pVehicle->m_fDirtRatio);
}

// In a career the team's mentality weighs on the car at its start: 15 kg off for an aggressive
// team, 15 kg on for a reliable one; outside a career the car keeps its configured mass.
TEST_F(QorVehicleTest, ACareerCarsMassFollowsItsTeamsMentality)
{
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    Brenmor::Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    Brenmor::StrongPtr<QorRaceManager> pRaces = TestSupport::MakeRaceManager();
    QorCareerManager career;
    Brenmor::Game::BaseObject::Desc desc;
    desc.name = Brenmor::StringId("QorCareerManager");
    ASSERT_EQ(career.Create(nullptr, &desc), 0);
    // A reference into the profile's record: the edits below change what the career reads, and it
    // must not be used once the profile is released at the end of the test.
    QorCareerData& record = QorProfile::Get()->GetRecord().m_Career;
    record.m_uState = QorCareerData::HeadQuarters;
    record.m_PlayerInfo.m_uNationality = 23;
    record.m_PlayerInfo.m_uReservedSelector = 0;
    record.m_uCurrentRally = 0;
    record.m_uCurrentSpecial = 0;
    record.m_Contract.m_uTeamIndex = 0;
    // The car index is looked up from the car of team 0, the team of this contract, so the two
    // agree whatever the order of the car list.
    record.m_Contract.m_CarState.m_uCarIndex =
        static_cast<uint8_t>(pRaces->GetCarIndex(pRaces->GetTeamDataByIndex(0)->m_pCar));
    record.m_Contract.m_CoDriver = QorCareerPerson{1, 1, 23, 0, 1, 1};
    record.m_Contract.m_ChiefMechanic = QorCareerPerson{1, 1, 23, 0, 1, 1};
    // A record that is not valid would make the mass checks below meaningless, so the test stops
    // here.
    ASSERT_TRUE(record.IsValid());

    // The rows share one car and run in order, so the offset must be taken from the configured
    // mass and not from the current one. After the aggressive row leaves kMass - 15, the balanced
    // row expects kMass again; the last row expects the 15 kg of the reliable row to be gone
    // outside a career.
    const struct {
        int eMode;
        uint8_t uMentality;
        float fMass;
    } cases[] = {
        {QorGameMode::MODE_CAREER, QorMentality::Aggressive, Va2Test::BuiltCar::kMass - 15.f},
        {QorGameMode::MODE_CAREER, QorMentality::Balanced, Va2Test::BuiltCar::kMass},
        {QorGameMode::MODE_CAREER, QorMentality::Reliable, Va2Test::BuiltCar::kMass + 15.f},
        {QorGameMode::MODE_QUICKRACE, QorMentality::Reliable, Va2Test::BuiltCar::kMass},
    };
    for (const auto& c : cases) {
        pRaces->m_GameMode = c.eMode;
        // The team's mentality is that of its chief mechanic; the co-driver's stays the same in
        // all rows.
        record.m_Contract.m_ChiefMechanic.m_uMentality = c.uMentality;
        ASSERT_EQ(0, StartCar());
        EXPECT_FLOAT_EQ(m_car.m_pBody->GetMass(), c.fMass) << c.eMode << " " << int(c.uMentality);
    }
    // The career manager is shut down while the profile it works on is still there.
    career.Destroy();
    engine.SetProfile(nullptr);
}

TEST_F(QorVehicleTest, StartKeepsTheCoDriverAnimationOfTheCrewGroup)
{
    using QorTest::ActorScope;
    // One crew layout: the names of the group and of the actor inside it, whether that actor
    // carries the animation, the code Start must return and whether the animation must be kept.
    struct Case {
        const char* pGroup;
        const char* pCrew;
        bool bAnim;
        int iStart;
        bool bKept;
    };
    // Both names have to match: the right actor in the wrong group and the wrong actor in the
    // right group are passed over and Start still succeeds. Only a matching co-driver that lacks
    // its animation makes Start fail.
    const Case kCases[] = {
        {"ANIMATIONS", "CopilotAnim", true, 0, true},
        {"ANIMATIONS", "CopilotAnim", false, 0x10000, false}, // a co-driver without its animation
        {"ANIMATIONS", "PilotAnim", true, 0, false},
        {"Crew", "CopilotAnim", true, 0, false},
    };
    for (const Case& c : kCases) {
        // The group hangs under the car and the crew actor under the group. Both scopes end with
        // each pass, crew first, so a row does not see the actors of the row before.
        ActorScope group(c.pGroup, m_car.m_pCar);
        ActorScope crew(c.pCrew, group.Get());
        QorCopilotAnim* pAnim = c.bAnim ? QorTest::AddComponent<QorCopilotAnim>(*crew) : nullptr;
        // A non-null address that is no animation and must never be followed. It makes the nullptr
        // rows count: a Start that merely left the pointer alone would fail them.
        m_pVehicle->m_pCopilotAnim = reinterpret_cast<QorCopilotAnim*>(&m_car); // stale from an earlier run
        EXPECT_EQ(c.iStart, StartCar()) << c.pGroup << "/" << c.pCrew;
        EXPECT_EQ(c.bKept ? pAnim : nullptr, m_pVehicle->m_pCopilotAnim) << c.pGroup << "/" << c.pCrew;
    }
}

TEST_F(QorVehicleTest, ManageLowersTheContactFlagOutsideEditModeOnly)
{
    ASSERT_EQ(0, StartCar());
    m_pVehicle->m_bContact = true;
    // Edit mode is tried first because the flag has to be still raised for the second half; a
    // normal Manage call would already have lowered it.
    QorTest::EditModeScope::Set(true);
    m_pVehicle->Manage(QorTest::EditModeScope::Context());
    EXPECT_TRUE(m_pVehicle->m_bContact);
    QorTest::EditModeScope::Set(false);
    m_pVehicle->Manage(QorTest::EditModeScope::Context());
    EXPECT_FALSE(m_pVehicle->m_bContact);
}

TEST_F(QorVehicleTest, AidSwitchesReachTheDriveTrainAndTheHelpLine)
{
    // A switch to call and the full state expected after it, so a switch that disturbs another aid
    // is noticed as well.
    struct Case {
        int (QorVehicle::*pSwitch)();
        int iAbs;
        int iAssist;
        bool bSequential;
        const char* pLabel;
    };
    // The rows build on each other and cannot be reordered. From brake help on, stability off and
    // automatic gears, each switch is used twice, so the last row is back at ABS 1, assist 0 and
    // automatic shifting.
    const Case cases[] = {
        {&QorVehicle::SwitchBrakeHelp, 0, 0, false, "Brake Help Mode OFF"},
        {&QorVehicle::SwitchStabilityHelp, 0, 1, false, "Stability Help Mode ON"},
        {&QorVehicle::SwitchBrakeHelp, 1, 1, false, "Brake Help Mode ON"},
        {&QorVehicle::SwitchShiftMode, 1, 1, true, "Shift Mode: Sequential"},
        {&QorVehicle::SwitchStabilityHelp, 1, 0, true, "Stability Help Mode OFF"},
        {&QorVehicle::SwitchShiftMode, 1, 0, false, "Shift Mode: Auto"},
    };
    VA2VehicleSDK* pSDK = m_car.m_pSDK;
    for (const Case& c : cases) {
        (m_pVehicle->*c.pSwitch)();
        SCOPED_TRACE(c.pLabel);
        EXPECT_EQ(c.iAbs, pSDK->m_driveInputs.m_iAbs);
        EXPECT_EQ(c.iAssist, pSDK->m_driveInputs.m_iSteeringAssist);
        EXPECT_EQ(c.bSequential, pSDK->m_driveInputs.m_bSequentialShift);
        // Sequential shifting and automatic gears exclude each other, and the choice must arrive
        // both in the SDK's own flag and in the drive data of the physics vehicle.
        EXPECT_EQ(!c.bSequential, pSDK->m_bUseAutoGears);
        EXPECT_EQ(!c.bSequential, m_car.Vehicle()->mDriveDynData.getUseAutoGears());
        EXPECT_EQ(c.pLabel, m_pVehicle->m_sHelpLabel);
    }
}

TEST_F(QorVehicleTest, BindInputsTakesThePlayersControlsAndDropsOldOnes)
{
    QorBindingManager bindings;
    // The defaults have to be in place before BindInputs, as the arrow keys and pad controls
    // expected below come from them.
    bindings.InitDefaultBindings();
    bindings.ResetToDefaults(1);
    InputManager* pInput = InputManager::GetInstance();
    // A stale binding of the accelerator on the keyboard layer (space bar).
    pInput->BindEvent(100, &Brenmor::Input::g_oTriggerButtonDown, Brenmor::Input::DEVICE_FAMILY_KEYBOARD, 57, 2);
    m_pVehicle->BindInputs();

    // A control to move and its value, then the event and device to read and the value expected
    // there.
    struct Case {
        int iFamily;
        int iControl;
        int32_t iValue;
        uint32_t uEvent;
        int iDevice;
        int32_t iExpected;
    };
    const Case cases[] = {
        {Brenmor::Input::DEVICE_FAMILY_KEYBOARD, 200, 32768, 100, 2, 32768}, // up arrow: accelerate
        {Brenmor::Input::DEVICE_FAMILY_KEYBOARD, 57, 32768, 100, 2, 0},      // the stale key is gone
        {Brenmor::Input::DEVICE_FAMILY_KEYBOARD, 208, 32768, 101, 2, 32768}, // down arrow: brake
        {Brenmor::Input::DEVICE_FAMILY_PAD, 23, 16384, 100, 0, 16384},       // pad trigger, analog
        {Brenmor::Input::DEVICE_FAMILY_PAD, 0, -16384, 104, 0, -16384},      // pad stick: steering axis
    };
    // Each Update gets a higher frame number; the five rows use two each, 1 to 10.
    uint32_t uFrame = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uEvent);
        pInput->InjectControl(c.iFamily, c.iControl, c.iValue);
        pInput->Update(uFrame++);
        EXPECT_EQ(c.iExpected, pInput->GetEventState(c.uEvent, 0, c.iDevice));
        // The control is released and the release processed before the next row. Rows one and two
        // both read event 100, so an up arrow still held would give 32768 where the stale space
        // bar must give 0.
        pInput->InjectControl(c.iFamily, c.iControl, 0);
        pInput->Update(uFrame++);
    }
}

TEST_F(QorVehicleTest, TyresFitByAxle)
{
    QorTest::ActorScope worldActor{"World"};
    QorTest::AddComponent<QorWorldPhysic>(*worldActor); // the level's tyre types
    // Wheels start on tarmac tyres (0): the fitted types differ from it.
    m_pVehicle->SetFrontTyres(QorTyreType::TYPE_GRAVEL);
    m_pVehicle->SetRearTyres(QorTyreType::TYPE_SNOW);
    // Wheel order is front left, front right, rear left, rear right, so each axle is a pair of
    // neighbours.
    const int expected[4] = {QorTyreType::TYPE_GRAVEL, QorTyreType::TYPE_GRAVEL, QorTyreType::TYPE_SNOW,
                             QorTyreType::TYPE_SNOW};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], m_car.m_apWheels[i]->m_iWheelType) << i;
    m_pVehicle->SetWheelTyre("rear_right_wheel", QorTyreType::TYPE_TARMAC);
    EXPECT_EQ(QorTyreType::TYPE_TARMAC, m_car.m_apWheels[3]->m_iWheelType);
    // The other rear wheel keeps its snow tyre: naming one wheel must not change its whole axle.
    EXPECT_EQ(QorTyreType::TYPE_SNOW, m_car.m_apWheels[2]->m_iWheelType);
    m_pVehicle->SetWheelTyre("no_such_wheel", QorTyreType::TYPE_GRAVEL); // nothing, no crash
}

TEST_F(QorVehicleTest, CameraViewsReachTheShadersAndTheHudList)
{
    // The HUD joins after the car was initialised and no StartCar follows, so the vehicle has to
    // reach it without a new start.
    QorHUD* pHud = m_car.AddToCar<QorHUD>();
    struct Case {
        int iView;
        bool bList;
    };
    // Cockpit views show the 3D list and outside views hide it. The rows alternate, so each one
    // has to flip the flag left by the row before.
    const Case cases[] = {{QorGameCameraViewId::Cockpit, true},     {QorGameCameraViewId::Bonnet, false},
                          {QorGameCameraViewId::GoProCockpit2, true}, {QorGameCameraViewId::Follow, false}};
    for (const Case& c : cases) {
        m_pVehicle->SetCameraView(c.iView);
        EXPECT_EQ(c.iView, m_pShaders->m_eCameraView);
        EXPECT_EQ(c.bList, pHud->m_b3DListVisible) << c.iView;
    }

    QorGameCameraViews* pViews = m_car.AddToCar<QorGameCameraViews>();
    pViews->m_views.resize(2);
    pViews->m_views[0].view = QorGameCameraViewId(QorGameCameraViewId::Follow);
    pViews->m_views[1].view = QorGameCameraViewId(QorGameCameraViewId::Cockpit);
    // The view is set directly on the shaders, and the list flag lowered by hand, so both results
    // below must come from RestoreCameraView. It looks up the shaders' view among the car's views:
    // Cockpit is the second entry, so index 1.
    m_pShaders->m_eCameraView = QorGameCameraViewId::Cockpit;
    pHud->m_b3DListVisible = false;
    m_pVehicle->RestoreCameraView();
    EXPECT_EQ(1, pViews->m_iCurrentView);
    EXPECT_TRUE(pHud->m_b3DListVisible);

    m_pShaders->m_eCameraView = QorGameCameraViewId::Helicopter; // not among the car's views
    // A view the car does not have falls back to the first entry. Index 0 is Follow, which is
    // written back to the shaders and, being an outside view, hides the list.
    m_pVehicle->RestoreCameraView();
    EXPECT_EQ(0, pViews->m_iCurrentView);
    EXPECT_EQ(QorGameCameraViewId::Follow, m_pShaders->m_eCameraView);
    EXPECT_FALSE(pHud->m_b3DListVisible);
}

TEST_F(QorVehicleTest, BeamLevelFollowsTheClock)
{
    // The starting level matters, because for much of the day the clock only raises it. Before 9
    // it is set to 0 and from 18:00 to 3; otherwise minutes 0 to 14 leave it alone, 15 to 24 raise
    // it to at least 2, and 25 onwards to at least 3. So 10:15 turns 0 into 2 but keeps 4, and
    // 9:00 keeps 3.
    struct Case {
        int iStart;
        int iHours;
        int iMinutes;
        int iExpected;
    };
    // No rally selected: no night stage and no low-sun country.
    const Case cases[] = {
        {4, 8, 0, 0},  {0, 18, 0, 3}, {0, 10, 15, 2}, {0, 12, 29, 3},
        {1, 12, 0, 1}, {4, 10, 15, 4}, {0, 9, 14, 0}, {0, 9, 25, 3},
        {2, 17, 59, 3}, {2, 17, 0, 2}, {0, 9, 24, 2}, {3, 9, 0, 3},
    };
    for (const Case& c : cases) {
        m_pVehicle->m_iBeamLevel = c.iStart;
        // The time is passed in directly, so this table needs neither a clock in the level nor a
        // call to Start.
        m_pVehicle->ApplyClockToBeamLevel(c.iHours, c.iMinutes);
        EXPECT_EQ(c.iExpected, m_pVehicle->m_iBeamLevel) << c.iHours << ":" << c.iMinutes;
        EXPECT_FALSE(m_pShaders->m_bLightpodVisible);
    }
}

// The selected rally's night and country take part: a night rally lights the high beams and
// the light pod in the evening; Portugal, Finland and Italy drive with low beams in the
// morning sun. The car reads the level's clock as it starts; without a clock its level stays.
TEST_F(QorVehicleTest, BeamLevelOfTheSelectedRallyFromTheLevelsClock)
{
    TestSupport::ResetOnSampleData();
    Brenmor::StrongPtr<QorRaceManager> pRaces = TestSupport::MakeRaceManager();
    // Turns a level path into the rally index that SetRaceSelection takes, by comparing entry
    // addresses; -1 when the path is unknown.
    const auto RallyOf = [&](const char* pLevel) {
        const RallyData* pWanted = pRaces->GetRallyDataByName(pLevel);
        for (uint32_t i = 0; pWanted && i < pRaces->GetRallyCount(); ++i)
            if (pRaces->GetRallyDataByIndex(static_cast<int>(i)) == pWanted)
                return static_cast<int>(i);
        return -1;
    };
    const int iFinland = RallyOf("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"); // "HasNight", Finland
    const int iGermany = RallyOf("DATA:/LEVELS/DE_DEUTSCHLAND/DE_DEUTSCHLAND.PLM");
    ASSERT_GE(iFinland, 0);
    ASSERT_GE(iGermany, 0);
    // The table needs one rally with a night and one without. Should the sample data change, the
    // test stops here and not in a puzzling row.
    ASSERT_TRUE(pRaces->GetRallyDataByIndex(iFinland)->m_bHasNight);
    ASSERT_FALSE(pRaces->GetRallyDataByIndex(iGermany)->m_bHasNight);
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> pPod(new Brenmor::Graphics::GraphNode(Brenmor::StringId("Lightpod")));
    // The shaders get a plain pointer while pPod holds the node, so it is cleared again at the end
    // of the test: the car outlives this local.
    m_pShaders->m_pLightpod = pPod.Get();

    struct Case {
        int iRally;
        int iHours, iMinutes;
        int iExpected;
        bool bLightpod;
    };
    // Start must bring the level back to 0 before reading the clock. Germany at 10:00 expects 0
    // although the row before left 2, and that time by itself changes nothing. At 8:59 the level
    // is first set to 0, then minute 59 raises it to 3.
    const Case cases[] = {
        {iFinland, 18, 29, 4, true},  // a night rally's evening: high beams and the pod
        {iGermany, 18, 29, 3, false}, // no night there: low beams
        {iFinland, 10, 0, 3, false},  // Finland's morning sun
        {iGermany, 10, 15, 2, false}, // elsewhere only the weather's minutes count
        {iGermany, 10, 0, 0, false},
        {iFinland, 12, 0, 0, false},
        {iFinland, 8, 59, 3, false},  // before 9 nothing, then the weather's minutes
    };
    QorTest::ActorScope sky("Sky");
    auto* pClock = QorTest::AddComponent<Brenmor::GameServices::DayTime>(*sky);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iRally) + " at " + std::to_string(c.iHours) + ":" + std::to_string(c.iMinutes));
        // Rally and clock are both set before StartCar, since Start is what reads them.
        pRaces->SetRaceSelection(c.iRally, 0, QorTimeofDay::Noon, QorWeather::Clear);
        pClock->SetClock(c.iHours, c.iMinutes);
        ASSERT_EQ(0, StartCar());
        EXPECT_EQ(c.iExpected, m_pVehicle->m_iBeamLevel);
        // The shaders' flag and the node itself must agree. The second row also shows the pod
        // going dark again after the first one lit it.
        EXPECT_EQ(c.bLightpod, m_pShaders->m_bLightpodVisible);
        EXPECT_EQ(c.bLightpod, pPod->IsVisible());
    }
    m_pShaders->m_pLightpod = nullptr;
    pRaces = nullptr;
}

TEST_F(QorVehicleTest, WithoutALevelClockTheBeamLevelStaysAsItIs)
{
    // A clock left behind by another test would change the level and spoil the first half.
    ASSERT_EQ(nullptr, QorStageClock::FindLevelClock());
    m_pVehicle->m_iBeamLevel = 2;
    m_pVehicle->UpdateBeamLevel();
    EXPECT_EQ(2, m_pVehicle->m_iBeamLevel);
    QorTest::ActorScope sky("Sky");
    QorTest::AddComponent<Brenmor::GameServices::DayTime>(*sky)->SetClock(19, 0);
    // The same call acts once a clock exists: 19:00 without a night rally turns 2 into 3.
    m_pVehicle->UpdateBeamLevel();
    EXPECT_EQ(3, m_pVehicle->m_iBeamLevel);
}

TEST_F(QorVehicleTest, CarNameIsTheFileBaseName)
{
    // The name runs from the last slash to the last dot after it. A dot in a folder does not
    // count, so "a.b/c" gives "c", and only the last extension goes, so "x/y.z.w" gives "y.z".
    const std::pair<const char*, const char*> cases[] = {
        {"DATA:/CARS/Polo/Polo_R.car", "Polo_R"}, {"plain.car", "plain"}, {"a.b/c", "c"}, {"x/y.z.w", "y.z"}};
    for (const auto& [pPath, pName] : cases) {
        m_pVehicle->SetCarName(pPath);
        EXPECT_EQ(pName, m_pVehicle->m_sCarName) << pPath;
    }
}

TEST_F(QorVehicleTest, GameWheelsTakeTheirIndexFromAxleAndSide)
{
    // Used only to label a failing Start.
    const char* const kNames[4] = {"front_left_wheel", "front_right_wheel", "rear_left_wheel", "rear_right_wheel"};
    for (int i = 0; i < 4; ++i) {
        Brenmor::GameServices::Actor* pWheelActor = m_car.m_apWheelActors[i];
        QorPhysicWheel* pWheel = m_car.AddToWheel<QorPhysicWheel>(i);
        // The game wheel receives the axle and side of the racing library's wheel at the same
        // place before Start, which derives the index from them: rear left must come out as 2,
        // rear right as 3.
        pWheel->m_iRearAxle = m_car.m_apWheels[i]->m_iRearAxle;
        pWheel->m_iRightSide = m_car.m_apWheels[i]->m_iRightSide;
        ASSERT_EQ(0, pWheel->Start(QorTest::EditModeScope::Context())) << kNames[i];
        EXPECT_EQ(i, pWheel->m_iWheelIndex) << pWheelActor->GetName().c_str();
        pWheel->Stop(QorTest::EditModeScope::Context());
        // Called after Stop, so the offset is recorded even on a wheel that is no longer running.
        pWheel->SetPosition({0.1f, 0.2f, 0.3f});
        EXPECT_FLOAT_EQ(0.3f, pWheel->m_vLastOffset.z);
    }
}

// The actor here has no parent, so Start finds no game car above the wheel and must return its
// failure code.
TEST(QorPhysicWheelTest, StartWithoutAGameCarParentFails)
{
    // There is no fixture car in this test, so it sets up the edit mode context for itself.
    QorTest::EditModeScope editMode;
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    Brenmor::GameServices::Actor* pLone = pFactory->CreateActor(Brenmor::StringId("lone_wheel"));
    QorPhysicWheel* pWheel = QorTest::AddComponent<QorPhysicWheel>(*pLone);
    // An EXPECT, so that the actor, which no scope holds, is still destroyed below when the check
    // fails.
    EXPECT_EQ(0x10000, pWheel->Start(QorTest::EditModeScope::Context()));
    pFactory->DestroyActor(pLone);
}

} // namespace

namespace {

// The engine's network manager with a session the test opens and closes.
class SessionSwitch : public Brenmor::Game::NetworkManager {
public:
    bool IsSessionActive() const override { return m_bActive; }
    bool m_bActive = false;
};

// Shuts the handler down, deletes it and clears the static pointer, so that a later Create starts
// from nothing. Does nothing when there is no handler.
void DestroyDrivingInputHandler()
{
    if (!QorDrivingInputHandler::s_pInstance)
        return;
    QorDrivingInputHandler::s_pInstance->Destroy();
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
}

} // namespace

// The Lua force-feedback steps: strength by tenths from 0 to 2, cut to one decimal after the
// step; vibration by tenths from 0 to 1; each tells its new value on the help line, which a
// network game does not show. Without a device that pushes back the steps change nothing.
TEST_F(QorVehicleTest, ForceFeedbackStepsKeepTheirRangesAndOneDecimal)
{
    Brenmor::Core::LogCapture quiet; // the handler's tuning files are not in this test's data
    {
        // A handler left by another test might already hold a device, and this block is about
        // having none.
        ASSERT_EQ(QorDrivingInputHandler::s_pInstance, nullptr);
        QorDrivingInputHandler::Create();
        ASSERT_NE(QorDrivingInputHandler::s_pInstance, nullptr);
        QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
        ASSERT_EQ(handler.GetForceFeedback().m_pDevice, nullptr);
        // 1.0 lies in the middle of the range, so a level that does not move is due to the missing
        // device and not to a limit.
        handler.SetForceFeedbackLevel(1.f);
        m_pVehicle->m_sHelpLabel.clear();
        m_pVehicle->IncrementFFBStrength();
        m_pVehicle->IncrementFFBVibration();
        EXPECT_FLOAT_EQ(handler.GetForceFeedbackLevel(), 1.f) << "no device: nothing changes";
        EXPECT_TRUE(m_pVehicle->m_sHelpLabel.empty());
        // The handler has to go before the wheel is plugged in; the one created afterwards is the
        // one that finds the device.
        DestroyDrivingInputHandler();
    }

    InputManager* pInput = InputManager::GetInstance();
    const int iWheel = pInput->GetDriver().AddController(32, "wheel");
    // Force feedback is enabled on the controller before Create, so the new handler has a device
    // from the start.
    ASSERT_NE(pInput->GetDriver().EnableForceFeedback(iWheel), nullptr);
    QorDrivingInputHandler::Create();
    ASSERT_NE(QorDrivingInputHandler::s_pInstance, nullptr);
    QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
    ASSERT_NE(handler.GetForceFeedback().m_pDevice, nullptr);

    // A step, the value set before it, the value expected after it and the text expected on the
    // help line.
    struct Case {
        int (QorVehicle::*pStep)();
        float fBefore;
        float fAfter;
        const char* pLabel;
    };
    // The result is cut, not rounded: 1.85 + 0.1 = 1.95 gives 1.9, and 0.35 - 0.1 = 0.25 gives
    // 0.2. The limits hold at both ends: 1.95 + 0.1 stops at 2.0 and 0.05 - 0.1 at 0. The step
    // from 2.0 must give 1.9 and not 1.8, although 1.9 has no exact float form.
    const Case strength[] = {
        {&QorVehicle::IncrementFFBStrength, 1.95f, 2.f, "Force Feedback Strength : 2.0"},
        {&QorVehicle::IncrementFFBStrength, 2.f, 2.f, "Force Feedback Strength : 2.0"},
        {&QorVehicle::IncrementFFBStrength, 1.85f, 1.9f, "Force Feedback Strength : 1.9"},
        {&QorVehicle::IncrementFFBStrength, 1.f, 1.1f, "Force Feedback Strength : 1.1"},
        {&QorVehicle::DecrementFFBStrength, 2.f, 1.9f, "Force Feedback Strength : 1.9"},
        {&QorVehicle::DecrementFFBStrength, 0.35f, 0.2f, "Force Feedback Strength : 0.2"},
        {&QorVehicle::DecrementFFBStrength, 0.05f, 0.f, "Force Feedback Strength : 0.0"},
        {&QorVehicle::DecrementFFBStrength, 0.f, 0.f, "Force Feedback Strength : 0.0"},
    };
    for (const Case& c : strength) {
        // Every row sets its own starting level, so unlike the aid switches these rows do not
        // depend on their order.
        handler.SetForceFeedbackLevel(c.fBefore);
        (m_pVehicle->*c.pStep)();
        EXPECT_NEAR(handler.GetForceFeedbackLevel(), c.fAfter, 1e-6f) << c.fBefore;
        EXPECT_EQ(m_pVehicle->m_sHelpLabel, c.pLabel) << c.fBefore;
    }
    // The same steps with an upper limit of 1: 0.95 + 0.1 = 1.05 stops at 1.0.
    const Case vibration[] = {
        {&QorVehicle::IncrementFFBVibration, 0.5f, 0.6f, "Force Feedback Vibration : 0.6"},
        {&QorVehicle::IncrementFFBVibration, 0.95f, 1.f, "Force Feedback Vibration : 1.0"},
        {&QorVehicle::IncrementFFBVibration, 1.f, 1.f, "Force Feedback Vibration : 1.0"},
        {&QorVehicle::DecrementFFBVibration, 0.05f, 0.f, "Force Feedback Vibration : 0.0"},
        {&QorVehicle::DecrementFFBVibration, 0.5f, 0.4f, "Force Feedback Vibration : 0.4"},
    };
    for (const Case& c : vibration) {
        handler.SetForceFeedbackVibration(c.fBefore);
        (m_pVehicle->*c.pStep)();
        EXPECT_NEAR(handler.GetForceFeedbackVibration(), c.fAfter, 1e-6f) << c.fBefore;
        EXPECT_NEAR(handler.GetForceFeedback().m_fGain, c.fAfter, 1e-6f) << "the effects' gain follows";
        EXPECT_EQ(m_pVehicle->m_sHelpLabel, c.pLabel) << c.fBefore;
    }

    // In a network game the step still applies but the help line stays as it was.
    Brenmor::Game::GameEngine engine;
    auto pSession = std::make_unique<SessionSwitch>();
    // The session is opened before the move below; after it the engine owns the manager and
    // pSession is empty.
    pSession->m_bActive = true;
    engine.SetNetworkManager(std::move(pSession));
    // A text that no step or switch writes, so any write to the help line would show.
    m_pVehicle->m_sHelpLabel = "before";
    handler.SetForceFeedbackLevel(1.f);
    m_pVehicle->IncrementFFBStrength();
    EXPECT_NEAR(handler.GetForceFeedbackLevel(), 1.1f, 1e-6f);
    // The silence covers the driving aids too, not just the force feedback steps.
    m_pVehicle->SwitchBrakeHelp();
    EXPECT_EQ(m_pVehicle->m_sHelpLabel, "before");
    // Ends the handler while the input manager and its wheel still exist; the fixture resets the
    // input manager only afterwards. The handler reference is dead from here on.
    DestroyDrivingInputHandler();
}
