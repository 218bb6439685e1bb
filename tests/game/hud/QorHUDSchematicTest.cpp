// The HUD's car damage schematic: the damage colour ramp, the display timer (two seconds, held
// while the engine or the gearbox is about to fail), the key that shows and hides it, and the
// colours and warnings of the body sides and the worn parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "tests/game/vehicle/wear/WearTestSupport.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;

namespace {

// Damage ratios and their colours in 8-bit terms: red-orange when wrecked, orange half way,
// green when intact; ratios outside 0..1 take the nearer end.
TEST(HudDamageColor, RampRunsFromRedOrangeThroughOrangeToGreen)
{
    struct Case {
        float fRatio;
        float r, g, b; // 0..255
    };
    const Case cases[] = {
        {0.f, 191.f, 37.f, 0.f},       {0.25f, 223.f, 82.f, 0.f},   {0.5f, 255.f, 127.f, 0.f},
        {0.75f, 197.5f, 163.f, 21.5f}, {1.f, 140.f, 199.f, 43.f},   {-0.5f, 191.f, 37.f, 0.f},
        {1.5f, 140.f, 199.f, 43.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.fRatio);
        const Math::Color color = QorHUD::DamageRatioToColor(c.fRatio);
        EXPECT_NEAR(color.r * 255.f, c.r, 1e-3f);
        EXPECT_NEAR(color.g * 255.f, c.g, 1e-3f);
        EXPECT_NEAR(color.b * 255.f, c.b, 1e-3f);
        EXPECT_EQ(color.a, 1.f);
    }
}

class SchematicRace : public QorRace {
public:
    using QorRace::QorRace;
    void RegisterLocal(Va2VehicleRaceStats* pStats) { m_apRegisteredStats[0] = pStats; }
};

class HudSchematicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        m_pRaces->m_aVehicles.clear();
        GameServices::Actor* pRaceActor = MakeActor("SchematicTestRace");
        m_pRace = new SchematicRace(*pRaceActor, m_desc);
        pRaceActor->AddComponent(m_pRace);
        m_pRaces->SetCurrentRace(m_pRace);

        GameServices::Actor* pHudActor = MakeActor("SchematicTestHud");
        m_pHud = new QorHUD(*pHudActor, m_desc);
        pHudActor->AddComponent(m_pHud);
        m_pHud->m_pHudRoot = Graphics::FlashRendererPtr(new FlashRenderer());
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS"), 0);
        ASSERT_EQ(m_pHud->BuildCarSchematic(), 0);

        GameServices::Actor* pCarActor = MakeActor("SchematicTestCar");
        m_pCar = new QorVehicle(*pCarActor, m_desc);
        pCarActor->AddComponent(m_pCar);
        m_pStats = new QorVehicleRaceStats(*pCarActor, m_desc);
        pCarActor->AddComponent(m_pStats);
        m_pStats->m_pVehicle = m_pCar;
        m_pCar->m_pRaceStats = m_pStats;
        m_pWear = new QorWearAndTearManager(*pCarActor, m_desc);
        pCarActor->AddComponent(m_pWear);
        WearTest::AddPart(*m_pWear, "Engine", 100.f, QorRepairType::Engine);
        WearTest::AddPart(*m_pWear, "Gearbox", 100.f, QorRepairType::Gearbox);
        WearTest::AddPart(*m_pWear, "Brake", 100.f, QorRepairType::Brakes, 2);
        m_pHud->m_pRaceStats = m_pStats;
    }

    void TearDown() override
    {
        Input::InputManager::ResetInstance();
        if (m_pRaces)
            m_pRaces->SetCurrentRace(nullptr);
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(*it);
        m_pRaces = nullptr;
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

    MechaPartLife& Part(const char* pName) { return *m_pWear->m_MechaPartLifeFactory.Find(StringId(pName)); }

    FlashRenderer* Child(const char* pName) const
    {
        return static_cast<FlashRenderer*>(m_pHud->m_schematic.pNode->GetChild(pName));
    }

    // Shown: not stopped and resting on (or heading for) "appear_end".
    bool IsShown() const { return m_pHud->m_schematic.bShown; }

    QorTest::EditModeScope m_editMode;
    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    std::vector<GameServices::Actor*> m_actors;
    SchematicRace* m_pRace = nullptr;
    QorHUD* m_pHud = nullptr;
    QorVehicle* m_pCar = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
    QorWearAndTearManager* m_pWear = nullptr;
};

// Shown, the schematic stays two seconds and then goes; with the engine or the gearbox worn
// to 0.98 it stays past the two seconds until the part is no longer critical.
TEST_F(HudSchematicTest, ShownForTwoSecondsAndHeldWhileCritical)
{
    struct Case {
        const char* pPart;  // worn to the ratio below, the others intact
        float fWear;        // of 100
        bool bHeld;         // still shown after 3 s
    };
    const Case cases[] = {
        {"Engine", 0.f, false}, {"Engine", 97.f, false}, {"Engine", 98.f, true},
        {"Gearbox", 99.f, true}, {"Brake", 100.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pPart << " at " << c.fWear);
        for (const char* pName : {"Engine", "Gearbox", "Brake"})
            Part(pName).m_fUsedLife = 0.f;
        Part(c.pPart).m_fUsedLife = c.fWear;
        QorHUD::ShowCarSchematic(m_pHud, true);
        EXPECT_TRUE(IsShown());
        EXPECT_EQ(m_pHud->m_schematic.fTimer, 2.f);
        m_pHud->UpdateCarSchematicTimer(1.9f);
        EXPECT_TRUE(IsShown());
        m_pHud->UpdateCarSchematicTimer(0.2f);
        m_pHud->UpdateCarSchematicTimer(1.f);
        EXPECT_EQ(IsShown(), c.bHeld);
        EXPECT_EQ(m_pHud->m_schematic.fTimer, 0.f);
        // repaired: the next check clears the warning and the schematic goes
        Part(c.pPart).m_fUsedLife = 0.f;
        QorHUD::CheckCriticalDamage(nullptr);
        m_pHud->UpdateCarSchematicTimer(0.016f);
        EXPECT_FALSE(IsShown());
        EXPECT_EQ(m_pHud->m_schematic.pNode->GetCurrentLabel(), "appear_start");
    }
}

// The schematic key shows the drawing when it is not counting down and hides it when it is:
// two presses within two seconds leave it hidden.
TEST_F(HudSchematicTest, KeyShowsAndTheSecondPressHides)
{
    m_pRace->m_iNbCheckPoints = 1;
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    const bool abExpected[] = {true, false, true};
    for (size_t i = 0; i < std::size(abExpected); ++i) {
        SCOPED_TRACE(testing::Message() << "press " << i + 1);
        pInput->PulseEvent(120);
        pInput->Update();
        m_pHud->UpdateRacing(0.5f);
        EXPECT_EQ(IsShown(), abExpected[i]);
        pInput->Update(); // released
        m_pHud->UpdateRacing(0.1f);
        EXPECT_EQ(IsShown(), abExpected[i]);
    }
}

// Drawing colours every body side by its condition, gives the mechanical parts their first
// colours and then colours each worn part by what is left of it (a part on a corner under its
// corner's name), looping the red warning from a wear ratio of 0.98; used life past
// the part's life counts as fully worn.
TEST_F(HudSchematicTest, DrawingColoursSidesAndWornParts)
{
    m_pCar->m_afSideLifeRatios[0] = 1.f;   // right
    m_pCar->m_afSideLifeRatios[1] = 0.5f;  // left
    m_pCar->m_afSideLifeRatios[2] = 0.f;   // front
    m_pCar->m_afSideLifeRatios[3] = 0.25f; // rear
    Part("Engine").m_fUsedLife = 120.f; // past its life
    Part("Gearbox").m_fUsedLife = 50.f;
    Part("Brake").m_fUsedLife = 0.f;
    QorHUD::UpdateCarSchematic(m_pHud->m_schematic.pNode.Get(), m_pHud);

    struct Case {
        const char* pNode;
        Math::Color32 uColor;
        const char* pLabel; // last label played, "" for none
    };
    const Case cases[] = {
        {"BW_R", Graphics::MakeColor32(140, 199, 43, 255), ""},
        {"BW_L", Graphics::MakeColor32(255, 127, 0, 255), ""},
        {"BW_F", Graphics::MakeColor32(191, 37, 0, 255), ""},
        {"BW_B", Graphics::MakeColor32(223, 82, 0, 255), ""},
        {"Engine", Graphics::MakeColor32(191, 37, 0, 255), "red_loop"},
        {"Gearbox", Graphics::MakeColor32(255, 127, 0, 255), "idle"},
        {"Brake_B_L", Graphics::MakeColor32(140, 199, 43, 255), "idle"},
        {"Brake_T_L", Graphics::ToColor32(Math::Color(0.3f, 0.3f, 0.3f, 1.f)), ""},
        {"Steering", Graphics::ToColor32(Math::Color(1.f, 1.f, 1.f, 0.2f)), ""},
        {"Exhaust", Graphics::ToColor32(Math::Color(0.3f, 0.3f, 0.3f, 1.f)), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pNode);
        const FlashRenderer* pNode = Child(c.pNode);
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(Graphics::ToColor32(pNode->GetColor()), c.uColor);
        EXPECT_EQ(pNode->GetCurrentLabel(), c.pLabel);
    }
    EXPECT_TRUE(m_pHud->m_schematic.bCritical);
}

// A scrape that changes the followed car's side conditions shows the schematic; setting the
// same conditions again does not.
TEST_F(HudSchematicTest, SideDamageOfTheFollowedCarShowsIt)
{
    m_pCar->SetSideLifeRatios(1.f, 1.f, 1.f, 1.f);
    QorHUD::ShowCarSchematic(m_pHud, false);
    m_pCar->SetSideLifeRatios(1.f, 1.f, 1.f, 1.f);
    EXPECT_FALSE(IsShown());
    m_pCar->SetSideLifeRatios(0.8f, 1.f, 1.f, 1.f);
    EXPECT_TRUE(IsShown());
    EXPECT_EQ(m_pCar->m_afSideLifeRatios[1], 0.8f);
}

// Going back to the last checkpoint puts the car back as it was there: the race has the HUD
// check the critical warning again.
TEST_F(HudSchematicTest, RestartFromCheckpointRechecksTheWarning)
{
    m_pRace->RegisterLocal(m_pStats);
    for (const float fWear : {99.f, 0.f}) {
        SCOPED_TRACE(testing::Message() << "engine worn " << fWear);
        Part("Engine").m_fUsedLife = fWear;
        m_pHud->m_schematic.bCritical = fWear < 98.f; // the opposite of what the car says
        m_pRace->RestartFromCheckpoint();
        EXPECT_EQ(m_pHud->m_schematic.bCritical, fWear >= 98.f);
    }
}

} // namespace

namespace {

// Damaged HUD scenes: a progress bar without one of its snapshot marks, a missing or
// unreadable player-arrow scene, a hot-seat panel without its text, a scene without the
// damage schematic. Each building step that needs what is missing answers a failure (and no
// player arrow hangs under the bar); the sample scene builds every one.
TEST(HudProgressBuild, DamagedScenesFailTheStepsThatNeedTheirNodes)
{
    struct Case {
        const char* pFolder; // under tests/fixtures/gui/hud_progress, or the sample data
        bool bBarBuilds, bPanelBuilds, bSchematicBuilds;
    };
    const std::string sFixtures = std::string(QOR_SOURCE_DIR) + "/tests/fixtures/gui/hud_progress/";
    const Case cases[] = {
        {"", true, true, true},
        {"mark_missing", false, true, true},
        {"arrow_scene_missing", false, true, true},
        {"arrow_scene_damaged", false, true, true},
        {"panel_text_and_schematic_missing", true, false, false},
    };
    QorTest::EditModeScope editMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.pFolder ? c.pFolder : "sample data");
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(*c.pFolder ? sFixtures + c.pFolder
                                                                           : std::string(QOR_SOURCE_DIR) + "/data");
        Graphics::ResetResourceManagers();
        GameServices::CreationDesc desc;
        GameServices::Actor* pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("BuildHud"));
        auto* pHud = new QorHUD(*pActor, desc);
        pActor->AddComponent(pHud);
        pHud->m_pHudRoot = Graphics::FlashRendererPtr(new FlashRenderer());
        ASSERT_EQ(pHud->m_pHudRoot->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS"), 0);
        EXPECT_EQ(pHud->BuildProgressBar() == 0, c.bBarBuilds);
        EXPECT_EQ(pHud->BuildHotSeatPlayer(), c.bPanelBuilds ? 0 : 0x10000);
        EXPECT_EQ(pHud->BuildCarSchematic(), c.bSchematicBuilds ? 0 : 0x10000);
        const Graphics::HudNode* pBar = pHud->m_pHudRoot->GetChild("ProgressBar");
        ASSERT_NE(pBar, nullptr);
        EXPECT_EQ(pBar->GetChild("Player_1") != nullptr, c.bBarBuilds);
        EXPECT_EQ(pBar->GetChild("Player_8") != nullptr, c.bBarBuilds);
        // the entry points skip what the scene lacks
        pHud->ShowSectorArrow(0, 2);
        QorHUD::ShowCarSchematic(pHud, true);
        pHud->UpdateCarSchematicTimer(3.f);
        GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
    }
    Graphics::ResetResourceManagers();
    Core::FileSystemController::ResetInstance();
}

} // namespace

// Worn-out electronics take the part warnings off the dashboard: the looping red warning goes
// back to "idle" at once and stays off while the car's electronics are worn from half up; it
// comes back once they fall below half.
TEST_F(HudSchematicTest, WornOutElectronicsDarkenThePartWarnings)
{
    Part("Engine").m_fUsedLife = 99.f;
    QorHUD::UpdateCarSchematic(m_pHud->m_schematic.pNode.Get(), m_pHud);
    ASSERT_EQ(Child("Engine")->GetCurrentLabel(), "red_loop");
    struct Step {
        float fElectronics; // the sum the electronics' parts feed in this frame
        bool bWarnings;     // the flag afterwards
        const char* pEngine; // the engine's label once drawn again
    };
    const Step steps[] = {
        {0.9999f, true, "red_loop"}, {1.f, false, "idle"},    {0.5f, false, "idle"},
        {0.9f, false, "idle"},       {0.4999f, true, "red_loop"}, {1.5f, false, "idle"},
    };
    QorWatCarModifiers modifiers;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "electronics " << step.fElectronics);
        modifiers.Accumulate(QorWatCarModifiers::kElectronic, step.fElectronics);
        modifiers.ApplyChanges();
        EXPECT_EQ(m_pHud->m_bPartWarnings, step.bWarnings);
        EXPECT_EQ(m_pHud->m_bCopilotRadio, step.bWarnings) << "the radio goes with them";
        if (!step.bWarnings)
            EXPECT_EQ(Child("Engine")->GetCurrentLabel(), "idle") << "taken off at once";
        QorHUD::UpdateCarSchematic(m_pHud->m_schematic.pNode.Get(), m_pHud);
        EXPECT_EQ(Child("Engine")->GetCurrentLabel(), step.pEngine);
    }
}
