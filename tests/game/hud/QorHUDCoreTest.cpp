// The HUD built from the game's scenes: what every label shows at the start, the split and
// penalty texts, the speed and gear texts, the rewind counter, and a scene that lacks a node
// the HUD animates (the build fails with the common failure status).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/QorDebugSettings.h"
#include "game/app/QorGameEngine.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorMenuEnums.h"
#include "game/hud/QorHUD.h"
#include "game/profile/QorProfile.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "support/MakeRaceManager.h"
#include "support/RunGame.h"

using namespace Brenmor;

namespace {

const std::string kSampleData = std::string(QOR_SOURCE_DIR) + "/data";

std::string Text(const Graphics::HudNode* pParent, const char* pPath)
{
    const auto* pLabel = pParent ? dynamic_cast<const Graphics::HudTextLabel*>(pParent->GetChild(pPath)) : nullptr;
    return pLabel ? pLabel->GetTextUtf8() : std::string("<missing ") + pPath + ">";
}

std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A race whose difficulty the test chooses.
class ParRace : public QorRace {
public:
    using QorRace::QorRace;
    int m_iParLevel = QorParLevel::MEDIUM;
    void RegisterPlayer(Va2VehicleRaceStats* pStats) { m_apRegisteredStats[0] = pStats; }

protected:
    int GetParLevel() const override { return m_iParLevel; }
};

class HudCoreTest : public ::testing::Test {
protected:
    void SetUp() override { UseDataRoot(kSampleData); }

    void TearDown() override
    {
        if (m_pRaces)
            m_pRaces->SetCurrentRace(nullptr);
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(*it);
        m_pRaces = nullptr;
        QMUGuiManager::ResetInstance();
    }

    static void UseDataRoot(const std::string& sRoot)
    {
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(sRoot);
        Graphics::ResetResourceManagers();
        QMUGuiManager::ResetInstance();
    }

    GameServices::Actor* MakeActor(const char* pName)
    {
        GameServices::Actor* pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName));
        m_actors.push_back(pActor);
        return pActor;
    }

    // The HUD of a stage level, built as the level's objects are.
    int BuildHud()
    {
        GameServices::Actor* pActor = MakeActor("HudCoreHud");
        m_pHud = new QorHUD(*pActor, m_desc);
        pActor->AddComponent(m_pHud);
        return m_pHud->PostObjectInit(m_desc);
    }

    // The race manager, a race of the difficulty and the car's statistics the HUD follows.
    void MakeRace(int iParLevel)
    {
        m_pRaces = TestSupport::MakeRaceManager();
        GameServices::Actor* pRaceActor = MakeActor("HudCoreRace");
        m_pRace = new ParRace(*pRaceActor, m_desc);
        m_pRace->m_iParLevel = iParLevel;
        pRaceActor->AddComponent(m_pRace);
        m_pRaces->SetCurrentRace(m_pRace);
        GameServices::Actor* pCarActor = MakeActor("HudCoreCar");
        m_pStats = new QorVehicleRaceStats(*pCarActor, m_desc);
        pCarActor->AddComponent(m_pStats);
        m_pStats->m_iCheckPointCount = 5;
        m_pRace->RegisterPlayer(m_pStats);
        if (m_pHud)
            m_pHud->m_pRaceStats = m_pStats;
    }

    // Another driver with a result, who passed checkpoint 0 at the time (ms).
    void AddLeader(int iTimeAtFirstCheckpoint)
    {
        QorRacePlayer leader;
        leader.m_sName = "Leader";
        leader.m_iKey = 1;
        leader.m_bHasResult = true;
        leader.m_iFinalTime = 200000;
        leader.m_aiCheckpointTimes[0] = iTimeAtFirstCheckpoint;
        m_pRaces->m_aRacePlayers.push_back(leader);
    }

    Graphics::FlashRenderer* Time() const { return m_pHud->m_chrono.pTime.Get(); }

    GameServices::CreationDesc m_desc;
    std::vector<GameServices::Actor*> m_actors;
    QorHUD* m_pHud = nullptr;
    StrongPtr<QorRaceManager> m_pRaces;
    ParRace* m_pRace = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
};

} // namespace

TEST_F(HudCoreTest, BuiltFromTheGameScenesEveryLabelShowsItsStartText)
{
    ASSERT_EQ(BuildHud(), 0);
    const Graphics::FlashRenderer* pRoot = m_pHud->GetHudRoot();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetParent(), QMUGuiManager::GetInstance()->GetHudRootNode());
    EXPECT_EQ(Text(pRoot, "Time.TXT_Chrono"), "00'00\"000");
    EXPECT_EQ(Text(pRoot, "Time.TXT_TCCheckIn"), "00.00");
    EXPECT_EQ(Text(pRoot, "Time.TXT_Seconds"), "s");
    EXPECT_EQ(Text(pRoot, "STGT.TXT_Speed"), "0");
    EXPECT_EQ(Text(pRoot, "STGT.TXT_Speed_S"), "0");
    EXPECT_EQ(Text(pRoot, "STGT.TXT_Gear"), "N");
    EXPECT_EQ(Text(pRoot, "STGT.TXT_Gear_S"), "N");
    EXPECT_EQ(Text(pRoot, "STGT.TXT_KMPH"), "KMPH");
    EXPECT_EQ(Text(pRoot, "STGT.TXT_x1000"), "X1000");
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(Text(pRoot, ("STGT.TXT_Tachometer_" + std::to_string(i)).c_str()), std::to_string(i));
    const Graphics::FlashRenderer* pCountdown = m_pHud->GetCountdown();
    ASSERT_NE(pCountdown, nullptr);
    EXPECT_TRUE(pCountdown->IsStopped());
    EXPECT_EQ(Text(pCountdown, "TXT_Countdown_1"), "01");
    EXPECT_EQ(Text(pCountdown, "TXT_Countdown_2"), "02");
    EXPECT_EQ(Text(pCountdown, "TXT_Countdown_3"), "03");
    EXPECT_EQ(Text(pCountdown, "TXT_Countdown_GO"), "GO");
    // the race's countdown lasts as long as the countdown scene (90 frames at 30 per second)
    EXPECT_FLOAT_EQ(m_pHud->GetCountdownLength(), 3.f);
    ASSERT_NE(m_pHud->m_pWrongWay, nullptr);
    EXPECT_TRUE(m_pHud->m_pWrongWay->IsStopped());
    // the respawn penalty message waits, stopped, in the first HUD list
    ASSERT_NE(m_pHud->m_chrono.pPenaltyMessage, nullptr);
    EXPECT_TRUE(m_pHud->m_chrono.pPenaltyMessage->IsStopped());
    EXPECT_EQ(m_pHud->m_chrono.pPenaltyMessage->GetParent(), QMUGuiManager::GetInstance()->GetHudItemList(0));
}

TEST_F(HudCoreTest, SplitTextsAndSignsAgainstTheLeaderAtTheCheckpoint)
{
    ASSERT_EQ(BuildHud(), 0);
    MakeRace(QorParLevel::MEDIUM);
    struct Case {
        const char* pName;
        int iRunning;     // ms the race validated the checkpoint at
        int iLeaderTime;  // ms the leader passed it, 0 or less: no usable time
        const char* pSplit; // what "TXT_TCCheckIn" shows ("00.00": nothing written)
        const char* pSign;
        const char* pAnimation; // "" when none plays
    };
    const Case kCases[] = {
        {"behind by ten seconds: tenths", 30000, 20000, "10.0", "+", "tcci_bad"},
        {"ahead by ten seconds", 20000, 30000, "10.0", "-", "tcci_good"},
        {"level with the leader counts as ahead", 25000, 25000, " 0.000", "-", "tcci_good"},
        {"behind by a second and a bit: thousandths", 21234, 20000, " 1.234", "+", "tcci_bad"},
        {"ahead by nearly ten seconds", 10001, 20000, " 9.999", "-", "tcci_good"},
        {"behind by a minute and a quarter", 95500, 20000, "75.5", "+", "tcci_bad"},
        {"a leader without a time at the checkpoint", 21234, 0, "00.00", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        m_pRaces->m_aRacePlayers.resize(1); // the player alone, then the leader
        AddLeader(c.iLeaderTime);
        m_pHud->m_chrono.pCheckIn->SetText(u"00.00");
        m_pHud->m_chrono.pPlusMinus->SetText(u"");
        Time()->Stop();
        const size_t uPlayed = Time()->GetPlayedLabels().size();
        m_pHud->m_iDisplayedSector = 0;
        m_pStats->m_iRunningTime = c.iRunning + 17; // the HUD sees the crossing a frame later
        m_pStats->m_iNbCheckPointValidated = 1;
        m_pStats->m_aiCheckPointSplits[0] = c.iRunning;
        m_pHud->CrossCheckpoint();
        EXPECT_EQ(Text(Time(), "TXT_TCCheckIn"), c.pSplit);
        EXPECT_EQ(Text(Time(), "TXT_PlusMinus"), c.pSign);
        if (*c.pAnimation)
            EXPECT_EQ(Time()->GetCurrentLabel(), c.pAnimation);
        else
            EXPECT_EQ(Time()->GetPlayedLabels().size(), uPlayed);
    }
}

TEST(HudSplitText, ThousandthsUnderTenSecondsTenthsFromTen)
{
    struct Case {
        float fGap; // s
        const char* pExpected;
    };
    const Case kCases[] = {
        {9.9996f, " 9.999"}, // the thousandths are cut, never rounded up to ten seconds
        {10.05f, "10.0"},    // from ten seconds only the tenths, cut
        {0.f, " 0.000"},
        {-2.25f, " 2.250"},  // the sign goes to its own label
        {75.5f, "75.5"},
        {std::numeric_limits<float>::quiet_NaN(), " 0.0"}, // a damaged record's gap shows as none
        {-std::numeric_limits<float>::infinity(), "2147483647.9"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Utf8(QorHUD::FormatSplit(c.fGap)), c.pExpected) << c.fGap;
}

TEST_F(HudCoreTest, PenaltyShowsInWholeSecondsOnceItReachesOne)
{
    ASSERT_EQ(BuildHud(), 0);
    MakeRace(QorParLevel::MEDIUM);
    struct Case {
        int iPenalty; // ms
        const char* pText;
        float fFrame; // where "Time" rests: halfway through the penalty labels, or "idle_end"
    };
    // "penalty_start" is frame 78 and "penalty_end" 108 of the HUD scene's "Time"; "idle_end" 15
    const Case kCases[] = {
        {7500, "+07", 93.f},
        {5000, "+05", 93.f},
        {999, "00.00", 15.f}, // less than a second: nothing to show
        {0, "00.00", 15.f},
        {125000, "+125", 93.f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iPenalty);
        m_pHud->m_chrono.pCheckIn->SetText(u"00.00");
        m_pHud->m_chrono.pPlusMinus->SetText(u"+");
        m_pStats->m_iPenalty = c.iPenalty;
        QorHUD::UpdatePenaltyDisplay();
        EXPECT_EQ(Text(Time(), "TXT_TCCheckIn"), c.pText);
        EXPECT_FLOAT_EQ(Time()->GetCurrentTime(), c.fFrame);
        if (c.iPenalty >= 1000) {
            EXPECT_EQ(Text(Time(), "TXT_PlusMinus"), "");
        }
    }
}

TEST_F(HudCoreTest, RespawnPenaltyShowsItsMessageAndThePenalty)
{
    ASSERT_EQ(BuildHud(), 0);
    MakeRace(QorParLevel::MEDIUM);
    m_pStats->m_iPenalty = 5000;
    QorHUD::ShowRespawnPenalty();
    const Graphics::FlashRenderer* pMessage = m_pHud->m_chrono.pPenaltyMessage.Get();
    EXPECT_EQ(pMessage->GetCurrentLabel(), "selection");
    EXPECT_TRUE(pMessage->IsPlaying());
    const std::string sMessage = Text(pMessage, "TXT_Content");
    EXPECT_NE(sMessage.find("    +5 s"), std::string::npos) << sMessage;
    EXPECT_EQ(Text(Time(), "TXT_TCCheckIn"), "+05");
}

TEST(HudSpeedText, KilometresPerHourALittleUnderTheTrueSpeed)
{
    struct Case {
        float fSpeed; // m/s
        const char* pExpected;
    };
    const Case kCases[] = {
        {0.05f, "0"}, // 0.18 - 0.35 is negative and cut to 0
        {10.f, "35"}, // 36 - 0.35
        {-3.f, "0"},  // reversing shows no speed
        {27.78f, "99"},
        {0.f, "0"},
        // a car thrown out of the world: never a number outside the counter's range
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "2147483647"},
        {1e30f, "2147483647"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Utf8(QorHUD::FormatSpeed(c.fSpeed)), c.pExpected) << c.fSpeed;
}

TEST(HudGearText, ReverseNeutralAndGears)
{
    struct Case {
        int iGear;
        bool bAutomatic;
        const char* pExpected; // "" leaves the previous gear on screen
    };
    const Case kCases[] = {
        {0, false, "R"}, {0, true, "R"}, {1, false, "N"}, {1, true, ""}, {2, true, "1"}, {7, false, "6"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Utf8(QorHUD::FormatGear(c.iGear, c.bAutomatic)), c.pExpected) << c.iGear << " " << c.bAutomatic;
}

TEST_F(HudCoreTest, RewindCounterShowsWhatIsLeftOrInfinite)
{
    ASSERT_EQ(BuildHud(), 0);
    struct Case {
        int iParLevel;
        const char* pExpected;
    };
    const Case kCases[] = {
        {QorParLevel::EASY, "%%Infinite%%"},
        {QorParLevel::MEDIUM, "5"},
        {QorParLevel::HARD, "1"},
        {QorParLevel::EXPERT, "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iParLevel);
        MakeRace(c.iParLevel);
        m_pHud->UpdateRewind();
        EXPECT_EQ(Text(m_pHud->GetHudRoot(), "Snapshot.TXT_NbSnapshot"), c.pExpected);
        EXPECT_EQ(Text(m_pHud->GetHudRoot(), "Snapshot.TXT_NbSnapshot_S"), c.pExpected);
        EXPECT_EQ(Text(m_pHud->GetHudRoot(), "Snapshot.TXT_x"), "x");
    }
}

// A copy of the GUI data whose HUD scene lacks one element: the HUD cannot be built.
TEST_F(HudCoreTest, ASceneWithoutAnAnimatedNodeFailsTheBuild)
{
    struct Case {
        const char* pFile; // under gui_qor5/flash/hud/
        const char* pNode; // the top-level node taken out, with everything under it
    };
    const Case kCases[] = {
        {"HUD.FLS", "WrongWay"},        {"HUD.FLS", "STGT"},
        {"HUD.FLS", "Time"},            {"HUD.FLS", "ProgressBar"},
        {"HUD.FLS", "CarSchematic"},    {"HUD_COUNTDOWN.FLS", "Points"},
        {"HUD_COUNTDOWN.FLS", "TXT_Countdown_GO"},
    };
    namespace fs = std::filesystem;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pFile) + " without " + c.pNode);
        const fs::path root = TestSupport::TempFolder() / (std::string("hud_without_") + c.pNode);
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(kSampleData + "/gui_qor5", root / "gui_qor5", fs::copy_options::recursive);
        fs::copy(kSampleData + "/fonts", root / "fonts", fs::copy_options::recursive);
        const fs::path scene = root / "gui_qor5" / "flash" / "hud" / c.pFile;
        std::istringstream in(TestSupport::ReadWholeFile(scene));
        std::ostringstream out;
        bool bSkipping = false;
        for (std::string sLine; std::getline(in, sLine);) {
            const bool bTopLevel = !sLine.empty() && sLine[0] != ' ';
            if (bTopLevel)
                bSkipping = sLine.find(std::string(" ") + c.pNode) != std::string::npos &&
                            (sLine.size() == sLine.find(c.pNode) + std::string(c.pNode).size() ||
                             sLine[sLine.find(c.pNode) + std::string(c.pNode).size()] == ' ');
            if (!bSkipping)
                out << sLine << '\n';
        }
        ASSERT_NE(out.str(), TestSupport::ReadWholeFile(scene)) << "the node was taken out";
        std::ofstream(scene) << out.str();
        UseDataRoot(root.string());
        EXPECT_EQ(BuildHud(), 0x10000);
    }
}

TEST_F(HudCoreTest, WrongWayFadesInWhileItLastsAndAResetTakesTheFadeAway)
{
    ASSERT_EQ(BuildHud(), 0);
    MakeRace(QorParLevel::MEDIUM);
    auto* pCar = new QorVehicle(*m_pStats->GetOwner(), m_desc);
    m_pStats->GetOwner()->AddComponent(pCar);
    m_pStats->m_pVehicle = pCar;
    pCar->m_fWrongWayAlertTime = 2.f; // s driven the wrong way before the warning
    const Graphics::FlashRenderer* pWrongWay = m_pHud->m_pWrongWay.Get();

    pCar->m_fWrongWayTime = 1.5f; // not yet
    m_pHud->UpdateWrongWay(0.5f);
    EXPECT_FALSE(pWrongWay->IsPlaying());
    EXPECT_FALSE(m_pHud->m_bFadeEnabled);

    pCar->m_fWrongWayTime = 2.f;
    struct Step {
        float fFadeTime; // s after this frame
        float fBlend;    // 1 - fade time / 2 s
    };
    const Step kSteps[] = {{0.5f, 0.75f}, {1.f, 0.5f}, {1.5f, 0.25f}, {2.f, 0.f}, {2.f, 0.f}};
    for (const Step& step : kSteps) {
        m_pHud->UpdateWrongWay(0.5f);
        EXPECT_TRUE(pWrongWay->IsPlaying());
        EXPECT_TRUE(m_pHud->m_bFadeEnabled);
        EXPECT_FLOAT_EQ(m_pHud->m_fWrongWayFadeTime, step.fFadeTime);
        EXPECT_FLOAT_EQ(m_pHud->m_fFadeBlend, step.fBlend);
    }
    const std::vector<std::string>& played = pWrongWay->GetPlayedLabels();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), "wrongway_start");

    // back on the road the fade goes as it came
    pCar->m_fWrongWayTime = 0.f;
    m_pHud->UpdateWrongWay(0.5f);
    EXPECT_FALSE(pWrongWay->IsPlaying());
    EXPECT_FLOAT_EQ(m_pHud->m_fWrongWayFadeTime, 1.5f);
    EXPECT_TRUE(m_pHud->m_bFadeEnabled);

    // a reset in the middle of the fade ends it at once
    m_pHud->OnRaceReset();
    EXPECT_FALSE(m_pHud->m_bFadeEnabled);
    EXPECT_FLOAT_EQ(m_pHud->m_fWrongWayFadeTime, 0.f);
    EXPECT_EQ(pWrongWay->GetCurrentLabel(), "idle");
    EXPECT_EQ(Text(m_pHud->GetHudRoot(), "Time.TXT_Chrono"), "00'00\"000");
    EXPECT_EQ(Text(m_pHud->GetHudRoot(), "STGT.TXT_Gear"), "N");
}

// The speedometer shows while its option is on, except in the cockpit with the first-person
// camera set farther than the middle distance (the dashboard is then in sight).
TEST_F(HudCoreTest, TheSpeedometerStepsAsideOnlyInAFarSetCockpit)
{
    ASSERT_EQ(BuildHud(), 0);
    MakeRace(QorParLevel::MEDIUM);
    auto* pCar = new QorVehicle(*m_pStats->GetOwner(), m_desc);
    m_pStats->GetOwner()->AddComponent(pCar);
    m_pStats->m_pVehicle = pCar;
    auto* pShaders = new QorVehicleShaders(*m_pStats->GetOwner(), m_desc);
    m_pStats->GetOwner()->AddComponent(pShaders);
    pCar->m_pShaders = pShaders;
    QorGameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    QorProfileOptions& options = QorProfile::Get()->GetRecord().m_Options;
    const Graphics::FlashRenderer* pStgt = m_pHud->m_speedo.pStgt.Get();
    ASSERT_NE(pStgt, nullptr);

    struct Case {
        int iView;
        int iFirstPersonDistance; // QorCameraDistance value
        bool bOption;
        bool bShown;
    };
    const Case cases[] = {
        {QorGameCameraViewId::Follow, 4, true, true},   {QorGameCameraViewId::Bonnet, 4, true, true},
        {QorGameCameraViewId::Cockpit, 2, true, true},  {QorGameCameraViewId::Cockpit, 3, true, false},
        {QorGameCameraViewId::Cockpit, 4, true, false}, {QorGameCameraViewId::Follow, 0, false, false},
        {QorGameCameraViewId::Cockpit, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.iView << " distance " << c.iFirstPersonDistance << " option "
                                        << c.bOption);
        pShaders->SetCameraView(c.iView);
        options.m_aiCameraDistance[0] = c.iFirstPersonDistance;
        options.m_uHudMask = c.bOption ? QorProfileOptions::kAllHudElements
                                       : QorProfileOptions::kAllHudElements & ~(1u << eHudOptionItemSpeedometer);
        m_pHud->UpdateSpeedGearRpm();
        EXPECT_EQ(pStgt->IsPlaying(), c.bShown);
        if (c.bShown) {
            EXPECT_EQ(pStgt->GetCurrentLabel(), "idle");
        }
    }
}

TEST_F(HudCoreTest, TheDebugMenusShowHudTakesTheHudOffTheScreenAndBack)
{
    ASSERT_EQ(BuildHud(), 0);
    Core::MenuDebug::Reset();
    {
        QorDebugSettings settings;
        settings.AddMenuEntries();
        Core::MenuDebugEntry* pEntry = Core::MenuDebug::FindEntry({"QOR", "Show HUD"});
        ASSERT_NE(pEntry, nullptr);
        const Graphics::HudNode* pHudRoot = QMUGuiManager::GetInstance()->GetHudRootNode();
        ASSERT_EQ(m_pHud->GetHudRoot()->GetParent(), pHudRoot);
        pEntry->SetBool(false);
        EXPECT_EQ(m_pHud->GetHudRoot()->GetParent(), nullptr);
        EXPECT_FALSE(settings.m_bShowHud);
        EXPECT_EQ(Text(m_pHud->GetHudRoot(), "STGT.TXT_Gear"), "N") << "the HUD keeps its scene";
        pEntry->SetBool(true);
        EXPECT_EQ(m_pHud->GetHudRoot()->GetParent(), pHudRoot);
    }
    Core::MenuDebug::Reset();
}

// The rally school runs no race: the HUD is on the screen for a lesson's demonstration (the
// speedometer stopped), its wait for the accelerator and its attempt (the speedometer idle),
// and off it while the school decides, shows a menu or its results.
TEST_F(HudCoreTest, InTheRallySchoolTheHudFollowsTheLesson)
{
    ASSERT_EQ(BuildHud(), 0);
    GameServices::Actor* pSchoolActor = MakeActor("HudCoreSchool");
    auto* pSchool = new QorRallySchool(*pSchoolActor, m_desc);
    pSchoolActor->AddComponent(pSchool);
    ASSERT_EQ(g_pQorRallySchool, pSchool);
    Game::GameContext context;
    struct Case {
        int iState;
        bool bShown;
        bool bSpeedoIdle;
    };
    const Case kCases[] = {
        {QorRallySchool::kDeciding, false, false}, {QorRallySchool::kMenu, false, false},
        {QorRallySchool::kDemonstration, true, false}, {QorRallySchool::kReady, true, true},
        {QorRallySchool::kRunning, true, true}, {QorRallySchool::kResults, false, false},
    };
    Graphics::FlashRenderer* pSpeedo = m_pHud->m_speedo.pStgt.Get();
    ASSERT_NE(pSpeedo, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iState);
        pSchool->SetFlowState(c.iState);
        m_pHud->GetHudRoot()->SetVisible(!c.bShown);
        pSpeedo->Stop();
        ASSERT_EQ(m_pHud->Manage(context), 0);
        EXPECT_EQ(m_pHud->GetHudRoot()->IsVisible(), c.bShown);
        EXPECT_EQ(pSpeedo->IsPlaying() && pSpeedo->GetCurrentLabel() == "idle", c.bSpeedoIdle);
    }
}
