// The weekly score of a points challenge, driven: a built car on a small ground of its own
// (tests/fixtures/race/weekly/weekly_ground.qmesh) jumps off a ramp, crosses a stretch of
// off-road grass and slides on a tarmac square, and its race statistics keep the score frame
// by frame through the stage's HUD. The test measures the car itself (its chassis travel,
// its wheels' contact and slip, where the grass lies) and expects each action's points on
// its HUD panel and in the score.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;

namespace {

constexpr float kStep = 0.01f;          // s, one physics step and one frame
constexpr float kStartX = 1000.f;       // the ground lies clear of the physics test stage
constexpr float kGrassFrom = -160.f, kGrassTo = -220.f; // m along y
constexpr float kHalfWheelBase = 1.3f;  // m, the built car's axles from its origin
constexpr float kSlideFrom = -245.f;    // m along y: the slide starts on the square

// The event: 5000 points, 10 a second drained, rates of each action per metre.
constexpr int kInitial = 5000, kDrain = 10, kJumpRate = 20, kOffRoadRate = -5, kDriftRate = 3;

std::u16string Text(const Graphics::HudNode* pNode, const char* pPath)
{
    const auto* pLabel = pNode ? dynamic_cast<const Graphics::HudTextLabel*>(pNode->GetChild(pPath)) : nullptr;
    return pLabel ? pLabel->GetText() : u"<missing>";
}

std::u16string Number(int iValue)
{
    const std::string s = std::to_string(iValue);
    return std::u16string(s.begin(), s.end());
}

// What the test saw of the car and the HUD.
struct Watch {
    float fAirDistance = 0.f;     // m travelled with every wheel off the ground
    float fGrassDistance = 0.f;   // m travelled with all four wheels on the grass
    float fSlideDistance = 0.f;   // m travelled sliding (a wheel down, mean slip over 0.5 rad)
    int iAirFrames = 0;
    int iLongestFlightFrames = 0;
    int iSlideFrames = 0;
    // Largest points each panel showed, and the HUD's score just after each commit.
    float afShown[E_HUD_EVENT_COUNT] = {};
    bool abAttached[E_HUD_EVENT_COUNT] = {};
    std::vector<std::u16string> scoreTexts; // score panel text whenever it changed
};

class WeeklyScoreDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        Core::LocaleManager::ResetInstance();
        m_pRaces = TestSupport::MakeRaceManager();
        m_pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
        QorEvent& event = m_pRaces->m_CurrentEvent;
        event.m_iId = 1;
        event.m_bTimeAttack = false;
        event.m_iInitialScore = kInitial;
        event.m_iMalusPerSeconde = kDrain;
        event.m_iJumpDistancePoints = kJumpRate;
        event.m_iOffRoadDistancePoints = kOffRoadRate;
        event.m_iDriftDistancePoints = kDriftRate;
        m_pHudActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("WeeklyHud"));
        m_pHud = new QorHUD(*m_pHudActor, m_desc);
        m_pHudActor->AddComponent(m_pHud);
        m_pHud->m_pHudRoot = Graphics::FlashRendererPtr(new FlashRenderer());
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS"), 0);
        ASSERT_EQ(m_pHud->BuildBonusMalusPanels(), 0);
    }

    void TearDown() override
    {
        m_pCar.reset();
        GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pHudActor);
        m_pRaces = nullptr;
        Core::LocaleManager::ResetInstance();
        Graphics::ResetResourceManagers();
        GameServices::ObjectFactory::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    // The built car on the weekly ground at the run-up's start, heading -Y, with a vehicle
    // and the game's race statistics linked to it.
    void BuildCar()
    {
        m_pCar = std::make_unique<Va2Test::BuiltCar>("WeeklyCar");
        m_pGround = Physics::CollisionMesh::LoadFile(std::string(QOR_SOURCE_DIR) +
                                                     "/tests/fixtures/race/weekly/weekly_ground.qmesh");
        ASSERT_NE(m_pGround, nullptr);
        Physics::PhysicsFactory::CreateStaticMesh(m_pGround, Math::Matrix34(),
                                                  Physics::PhysicsManager::GetInstance()->GetScene(), "weekly");
        Math::Matrix34 pose;
        pose.translation = {kStartX, 0.f, 0.75f};
        m_pCar->m_pCar->SetLocalTransform(pose);
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        m_pStats = m_pCar->AddToCar<QorVehicleRaceStats>();
        ASSERT_EQ(m_pCar->Start(), 0);
        m_pVehicle->m_pVehicleSDK = m_pCar->m_pSDK;
        m_pStats->m_pVehicle = m_pVehicle;
        m_pStats->m_fScore = static_cast<float>(kInitial);
    }

    // One frame: a physics step with the inputs, the statistics' weekly update, the HUD's
    // scenes, and what the test sees of the car.
    void Frame(float fAccel, float fBrake, float fHandbrake, float fSteer)
    {
        const Math::Vector3 before = m_pCar->Chassis()->GetGlobalPosition();
        m_pCar->Step(fAccel, fBrake, fHandbrake, fSteer);
        const Math::Vector3 after = m_pCar->Chassis()->GetGlobalPosition();
        const float d = (after - before).Length();
        m_fTime += kStep;
        m_pStats->UpdateWeeklyScore(kStep);
        std::vector<CallbackPtr> due;
        FlashRenderer::AdvanceAll(kStep, due);
        for (const CallbackPtr& pCallback : due)
            InvokeCallback(pCallback);

        int iInAir = 0;
        float fSlip = 0.f;
        for (const Va2PhysicWheel* pWheel : m_pCar->m_apWheels) {
            iInAir += pWheel->m_stepResults.isInAir ? 1 : 0;
            fSlip += std::fabs(pWheel->m_stepResults.lateralSlip) * 0.25f;
        }
        if (iInAir == 4) {
            m_watch.fAirDistance += d;
            ++m_iFlightFrames;
            m_watch.iLongestFlightFrames = std::max(m_watch.iLongestFlightFrames, m_iFlightFrames);
            ++m_watch.iAirFrames;
        } else {
            m_iFlightFrames = 0;
            if (fSlip > 0.5f) {
                m_watch.fSlideDistance += d;
                ++m_watch.iSlideFrames;
            }
        }
        // all four wheels on the grass: the rear axle past its near edge, the front short of its far one
        if (iInAir == 0 && after.y + kHalfWheelBase < kGrassFrom - 0.3f && after.y - kHalfWheelBase > kGrassTo + 0.3f)
            m_watch.fGrassDistance += d;
        for (int iKind = 0; iKind < E_HUD_EVENT_COUNT; ++iKind) {
            const auto eKind = static_cast<QorHudEvent>(iKind);
            if (!m_pHud->IsBonusMalusAttached(eKind))
                continue;
            m_watch.abAttached[iKind] = true;
            const std::u16string sShown = Text(m_pHud->GetBonusMalusPanel(eKind), "TXT_MalusBonus_Points");
            m_watch.afShown[iKind] = std::max(m_watch.afShown[iKind], std::stof(std::string(sShown.begin(), sShown.end())));
        }
        const std::u16string sScore = Text(m_pHud->m_pHudRoot.Get(), "HUD_Pts.TXT_Points");
        if (m_watch.scoreTexts.empty() || m_watch.scoreTexts.back() != sScore)
            m_watch.scoreTexts.push_back(sScore);
    }

    Math::Vector3 Position() const { return m_pCar->Chassis()->GetGlobalPosition(); }
    float Speed() const { return m_pCar->Chassis()->GetLinearVelocity().Length(); }

    QorTest::EditModeScope m_editMode;
    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    GameServices::Actor* m_pHudActor = nullptr;
    QorHUD* m_pHud = nullptr;
    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    std::shared_ptr<Physics::CollisionMesh> m_pGround;
    Va2Vehicle* m_pVehicle = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
    Watch m_watch;
    float m_fTime = 0.f;
    int m_iFlightFrames = 0;
};

// The run: the jump, the grass and the slide each show their points on their panel while they
// last and go into the score two seconds after they end; the score is the start score, less
// the drain over the run, plus each action's rate times the metres the car covered doing it.
TEST_F(WeeklyScoreDriveTest, AJumpTheGrassAndASlideScoreOnTheHud)
{
    BuildCar();
    m_pCar->Launch(20.f);
    // straight over the ramp and the grass onto the square
    for (int i = 0; i < 3000 && Position().y > kSlideFrom; ++i)
        Frame(0.7f, 0.f, 0.f, 0.f);
    ASSERT_LT(Position().y, kSlideFrom) << "the car never reached the square";
    const float fSpeedAtSlide = Speed();
    // handbrake and full lock: the car slides
    for (int i = 0; i < 150; ++i)
        Frame(0.4f, 0.f, 1.f, 1.f);
    // to a stand, then long enough for every action to count
    for (int i = 0; i < 600 && Speed() > 0.3f; ++i)
        Frame(0.f, 1.f, 1.f, 0.f);
    for (int i = 0; i < 250; ++i)
        Frame(0.f, 1.f, 1.f, 0.f);

    SCOPED_TRACE(testing::Message() << "air " << m_watch.fAirDistance << " m in " << m_watch.iAirFrames
                                    << " frames, grass " << m_watch.fGrassDistance << " m, slide "
                                    << m_watch.fSlideDistance << " m in " << m_watch.iSlideFrames
                                    << " frames, speed at the slide " << fSpeedAtSlide << " m/s");
    // what the car did, by itself
    EXPECT_GT(m_watch.iLongestFlightFrames, 40) << "off the ramp the car flies about half a second";
    EXPECT_GT(m_watch.fAirDistance, 8.f);
    EXPECT_NEAR(m_watch.fGrassDistance, (kGrassFrom - kGrassTo) - 2.f * kHalfWheelBase - 0.6f, 2.f);
    EXPECT_GT(m_watch.fSlideDistance, 3.f);

    // each panel showed its points while the action lasted
    const float fJump = kJumpRate * m_watch.fAirDistance;
    const float fGrass = kOffRoadRate * m_watch.fGrassDistance;
    const float fSlide = kDriftRate * m_watch.fSlideDistance;
    ASSERT_TRUE(m_watch.abAttached[E_JUMP]);
    ASSERT_TRUE(m_watch.abAttached[E_OFF_ROAD]);
    ASSERT_TRUE(m_watch.abAttached[E_DRIFT]);
    EXPECT_FALSE(m_watch.abAttached[E_DAMAGE]) << "the event does not rate damage";
    EXPECT_NEAR(m_watch.afShown[E_JUMP], std::fabs(fJump), kJumpRate * 0.5f + 1.f);
    EXPECT_NEAR(m_watch.afShown[E_OFF_ROAD], std::fabs(fGrass), std::fabs(kOffRoadRate) * 1.f + 1.f);
    EXPECT_NEAR(m_watch.afShown[E_DRIFT], std::fabs(fSlide), kDriftRate * 1.f + 1.f);

    // all three went into the score, which the HUD shows
    const float fExpected = kInitial - kDrain * m_fTime + fJump + fGrass + fSlide;
    EXPECT_NEAR(m_pStats->m_fScore, fExpected, kJumpRate * 0.5f + std::fabs(kOffRoadRate) + kDriftRate + 1.f);
    for (float fHeld : m_pStats->m_afAccumulators)
        EXPECT_EQ(fHeld, 0.f) << "points still held after two idle seconds";
    EXPECT_EQ(m_watch.scoreTexts.back(), Number(static_cast<int>(m_pStats->m_fScore)));
}

} // namespace
