// The menu car preview on the sample data: a requested car loads from its archives, stands
// on "Car_Position" intangible with its tyres and setup, follows the menus' depth, is
// replaced by the last car asked for, gives way to the unavailable text, and nothing it
// scheduled runs once it is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "game/career/QorCareerManager.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/vehicle/QorGarageSetupInfosMenu.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/PACLoader.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudList3D.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/locale/LocaleManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SceneGraph.h"
#include "platform/render/TextureBaker.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "support/MenuServices.h"
#include "support/SampleCarFactory.h"

using namespace Brenmor;
using Brenmor::Game::PACLoader;

namespace {

// These paths are what the tests ask the archive loader about, to tell whether a car's archive is
// held or has been let go.
constexpr const char* kPoloArchive = "DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC";
constexpr const char* kDs3Archive = "DATA:/PAC/CUSTOMPAC/CARS/CITROEN_DS3.PAC";
// Used as a mask, 0x18, together with the not-started flag: a standing car must have none of these
// bits set.
constexpr uint32_t kHiddenAndInactive = 0x08 | 0x10;

// Compares axis by axis with a tolerance of 1e-5, so float noise from combining transforms passes
// while a displacement such as the 5 units used below does not.
bool IsNear(const Math::Vector3& a, const Math::Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// A menu with nothing but a depth, the one property the preview's automatic visibility is tested
// against. The tests open it by address, so a local one has to be popped before it goes out of
// scope.
class DepthMenu : public QMUMenuBase {
public:
    explicit DepthMenu(int iDepth) { SetDepthLevel(iDepth); }
};

// The sample cars buildable from their archetypes, the menu services with the race manager,
// a running game context, the level's "Car_Position" and world physics, and the preview.
class QorMenuCarPreviewTest : public TestSupport::SampleCarFactory {
protected:
    // Order matters here: the shared loaders and the event queue are emptied first, the services
    // and the context follow, then the stage, and the preview comes last because it puts its list
    // on the HUD when it is built. A failed ASSERT skips the test body, but TearDown still runs.
    void SetUp() override
    {
        SampleCarFactory::SetUp();
        PACLoader::Reset();
        // Set after Reset, so that the reset cannot undo it.
        PACLoader::m_bUseCustomPAC = true;
        Graphics::TextureBaker::ResetInstance();
        QMUScriptEventManager::GetInstance().Clear();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // The context is a plain static pointer to a member of this fixture, so the previous value
        // is kept and put back before the fixture dies.
        m_pPreviousContext = Game::GameContext::s_pInstance;
        Game::GameContext::s_pInstance = &m_context;
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        // The preview looks its stage up by this name, so an actor created under the same constant
        // is enough to stand in for the level.
        m_pPosition = pFactory->CreateActor(StringId(QorMenuCarPreview::kCarPositionName));
        // Neither the turn nor the offset is the identity, so a car left at the origin or facing
        // the default way fails the placement checks: its x axis would be (1, 0, 0) instead of (0,
        // 1, 0).
        Math::Matrix34 place;
        place.xAxis = {0.f, 1.f, 0.f}; // a quarter turn about Z
        place.yAxis = {-1.f, 0.f, 0.f};
        place.translation = {3.f, 12.f, 0.5f};
        m_pPosition->SetLocalTransform(place);
        ASSERT_NE(pFactory->CreateActorFromArchetype(StringId("DATA:/PREFABS/WORLD_PHYSIC.PPF"), StringId("World")),
                  nullptr);
        m_pPolo = m_pRaces->GetCarFactory().Find(StringId("Volkswagen_Polo_R"));
        m_pDs3 = m_pRaces->GetCarFactory().Find(StringId("Citroen_DS3"));
        ASSERT_NE(m_pPolo, nullptr);
        ASSERT_NE(m_pDs3, nullptr);
        // Depth 1 lies within the depths that show the car, so the tests start with a preview that
        // may be seen.
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
        m_pPreview = std::make_unique<QorMenuCarPreview>();
    }
    void TearDown() override
    {
        // The preview goes first, while the GUI, the factory and the archive loader it gives
        // things back to still exist. The queue is cleared next, so that no event outlives the
        // services.
        m_pPreview.reset();
        QMUScriptEventManager::GetInstance().Clear();
        TestSupport::ReleaseMenuServices(m_pRaces);
        PACLoader::Reset();
        Graphics::TextureBaker::ResetInstance();
        Game::GameContext::s_pInstance = m_pPreviousContext;
        SampleCarFactory::TearDown();
    }

    // One frame in the engine's order: the timed events, the archive loader (unless it is
    // slow this frame), then the preview's update.
    void Frame(bool bArchives = true)
    {
        // The preview's update comes after the events, so a step it schedules waits for the next
        // frame. A request therefore takes two frames to start loading: the first schedules the
        // load and the second runs it. The tests that count pending events depend on this order.
        m_context.BeginFrame(0.02f);
        QMUScriptEventManager& events = QMUScriptEventManager::GetInstance();
        events.SetCurrentFrame(m_context.GetFrameIndex());
        events.Update(m_context.GetFrameIndex(), m_context.GetTime(), m_context.GetUnmodifiedTime());
        // Skipping the archive loader keeps queued archives pending, which lets a test hold the
        // preview in its loading state for as long as it needs.
        if (bArchives) {
            PACLoader::Update();
            Graphics::TextureBaker::GetInstance()->Update();
        }
        m_pPreview->PostUpdate();
    }
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame();
    }
    // The driver is fixed, so two calls for one car describe the same livery. The test that asks
    // again for the standing car relies on that.
    static QorLiveryInfo Crew(const CarData* pCar)
    {
        QorLiveryInfo crew = QorLiveryInfo::DefaultForCar(pCar);
        crew.sDriverLastName = u"virtanen";
        crew.sDriverNationality = "FI";
        return crew;
    }
    // Asks for the car and runs frames until it stands.
    GameServices::Actor* ShowCar(const CarData* pCar)
    {
        // Ten frames are a limit, not a wait: the loop ends as soon as the car is ready. A car
        // that does not get ready in time shows up in the callers' checks instead of hanging the
        // test. The tests call this with no car standing, as a preview that is ready already would
        // end the loop before its first frame.
        m_pPreview->RequestCar(Crew(pCar));
        for (int i = 0; i < 10 && !m_pPreview->IsReady(); ++i)
            Frame();
        return m_pPreview->GetCarActor();
    }
    static QorVehicle* Vehicle(const GameServices::Actor* pCar) { return GameServices::GetComponent<QorVehicle>(pCar); }

    Game::GameContext m_context;
    Game::GameContext* m_pPreviousContext = nullptr;
    StrongPtr<QorRaceManager> m_pRaces;
    GameServices::Actor* m_pPosition = nullptr;
    // Both cars are borrowed from the race manager's car factory, so they are not deleted here and
    // m_pRaces has to be kept as long as they are used.
    const CarData* m_pPolo = nullptr;
    const CarData* m_pDs3 = nullptr;
    DepthMenu m_home{1};
    std::unique_ptr<QorMenuCarPreview> m_pPreview;
};

TEST_F(QorMenuCarPreviewTest, TheListWaitsOnTheHudWithItsStoppedAnimationAndHiddenUnavailableText)
{
    Graphics::HudList3D* pList = m_pPreview->GetList();
    // The list is looked for by address among the HUD's lists, so a second list with the same name
    // would not pass for it.
    const auto& lists = QMUGuiManager::GetInstance()->GetHudItemList(0)->Get3DLists();
    EXPECT_NE(std::find(lists.begin(), lists.end(), pList), lists.end()) << "on the HUD list 0";
    EXPECT_EQ(pList->GetName(), "Car PAC Loader");
    EXPECT_EQ(pList->GetProjectionMode(), 2);
    ASSERT_NE(m_pPreview->GetLoadingAnimation(), nullptr);
    EXPECT_EQ(m_pPreview->GetLoadingAnimation()->GetParent(), pList);
    EXPECT_TRUE(m_pPreview->GetLoadingAnimation()->IsStopped());
    const Graphics::HudTextLabel* pLabel = m_pPreview->GetUnavailableLabel();
    EXPECT_EQ(pLabel->GetParent(), pList);
    EXPECT_EQ(pLabel->GetName(), "UnavailableText");
    EXPECT_EQ(pLabel->GetText(), Core::LocaleManager::GetInstance()->GetString16("UNAVAILABLE_CONTENT"));
    // Without this, a missing translation could pass the comparison above as one empty text equal
    // to another.
    EXPECT_FALSE(pLabel->GetText().empty());
    EXPECT_FALSE(pLabel->IsVisible());
    EXPECT_EQ(m_pPreview->GetSetup(), QorCarSetup()) << "no tyre, every level 4";
    EXPECT_TRUE(m_pPreview->m_bAutomaticVisibility);
    // No frame has run yet, so the flag is still false although the home menu already allows the
    // car to be seen.
    EXPECT_FALSE(m_pPreview->m_bVisible);

    // Destroyed early to see the list leave the HUD; the reset in TearDown then finds a null
    // pointer and does nothing.
    m_pPreview.reset();
    EXPECT_TRUE(QMUGuiManager::GetInstance()->GetHudItemList(0)->Get3DLists().empty()) << "taken off with the preview";
}

TEST_F(QorMenuCarPreviewTest, ARequestedCarStandsOnCarPositionIntangibleWithItsTyresAndSetup)
{
    QorCarSetup setup = QorCarSetup::Neutral(QorTyreType::TYPE_GRAVEL);
    // The fifteen levels are in the order of the slider cases further down. Levels run from 0 to 8
    // with 4 in the middle, and the three values are mixed so that a level reaching the wrong
    // slider is likely to show.
    setup.m_auLevels = {8, 0, 4, 8, 8, 0, 8, 4, 0, 0, 8, 8, 0, 4, 8};
    // Asked for before there is a car: the preview has to keep the block and apply it once the car
    // stands.
    m_pPreview->RequestSetup(setup);
    GameServices::Actor* pCar = ShowCar(m_pPolo);
    ASSERT_NE(pCar, nullptr);
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, m_pPolo);
    EXPECT_EQ(pCar->GetName(), StringId("CAR_POLO_R")) << "named after the car's skin";
    EXPECT_TRUE(pCar->IsRunning());
    // One masked comparison covers three states: the car is not hidden, not inactive and not
    // waiting to be started.
    EXPECT_EQ(pCar->GetFlags() & (kHiddenAndInactive | GameServices::Actor::ACTOR_FLAG_NOT_STARTED), 0u);
    EXPECT_FALSE(pCar->IsStatic());
    EXPECT_TRUE(IsNear(pCar->GetWorldTransform().translation, m_pPosition->GetWorldTransform().translation));
    EXPECT_TRUE(IsNear(pCar->GetWorldTransform().xAxis, Math::Vector3{0.f, 1.f, 0.f})) << "turned with it";
    // The list shares the exact transform of the stage, so the loading animation and the
    // unavailable text, both children of the list, are placed relative to the car's spot.
    EXPECT_TRUE(m_pPreview->GetList()->GetMatrix() == m_pPosition->GetWorldTransform());
    EXPECT_TRUE(m_pPreview->GetList()->IsVisible()) << "under the home menu";
    EXPECT_TRUE(m_pPreview->GetLoadingAnimation()->IsStopped());
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(kPoloArchive));

    // Intangible: no collisions for 20 s, no broken parts.
    QorVehicle* pVehicle = Vehicle(pCar);
    ASSERT_NE(pVehicle, nullptr);
    EXPECT_EQ(pVehicle->m_iCarType, m_pRaces->GetCarIndex(m_pPolo));
    ASSERT_NE(pVehicle->m_pRigidBody, nullptr);
    EXPECT_TRUE(pVehicle->m_pRigidBody->GetDisableCollision());
    EXPECT_FLOAT_EQ(pVehicle->m_fCollisionGraceTimer, 20.f);
    const Va2VehicleBreakables* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(pCar);
    ASSERT_NE(pBreakables, nullptr);
    EXPECT_FALSE(pBreakables->m_bActivateBreakable);
    // Nobody's to drive: keys held from elsewhere do not reach it.
    const auto* pController = GameServices::GetComponent<Va2HumanController>(pCar);
    ASSERT_NE(pController, nullptr);
    EXPECT_FALSE(pController->IsControlEnabled());

    // Gravel tyres all round, and each slider at the level's place in its range.
    EXPECT_TRUE(m_pPreview->IsSetupApplied());
    // The physics wheels sit on child actors of the car, found by name, so the tyre type is
    // checked on the four of them and not on the car itself.
    for (const char* pWheel : {"front_left_wheel", "front_right_wheel", "rear_left_wheel", "rear_right_wheel"}) {
        const auto* pPhysicWheel = GameServices::GetComponent<Va2PhysicWheel>(pCar->FindChild(StringId(pWheel)));
        ASSERT_NE(pPhysicWheel, nullptr) << pWheel;
        EXPECT_EQ(pPhysicWheel->m_iWheelType, QorTyreType::TYPE_GRAVEL) << pWheel;
    }
    const QorGarageSetupInfosMenu* pSetup = GameServices::GetComponent<QorGarageSetupInfosMenu>(pCar);
    ASSERT_NE(pSetup, nullptr);
    EXPECT_TRUE(pSetup->m_bInitialised);
    enum Place { Min, Mid, Max };
    // The pointer to member lets one loop check fifteen sliders, and the text names the slider and
    // its level when a check fails.
    struct Case {
        const char* pSlider;
        Core::RelativeRangedFloat Va2GarageSetupInfos::*pMember;
        Place ePlace;
    };
    const Case cases[] = {
        {"Front Spring (8)", &Va2GarageSetupInfos::m_frontSpring, Max},
        {"Front Compression (0)", &Va2GarageSetupInfos::m_frontCompression, Min},
        {"Front Extension (4)", &Va2GarageSetupInfos::m_frontExtension, Mid},
        {"Front Antiroll (8)", &Va2GarageSetupInfos::m_frontAntiroll, Max},
        {"Front Height (8: lowest)", &Va2GarageSetupInfos::m_frontHeight, Min},
        {"Rear Spring (0)", &Va2GarageSetupInfos::m_rearSpring, Min},
        {"Rear Compression (8)", &Va2GarageSetupInfos::m_rearCompression, Max},
        {"Rear Extension (4)", &Va2GarageSetupInfos::m_rearExtension, Mid},
        {"Rear Antiroll (0)", &Va2GarageSetupInfos::m_rearAntiroll, Min},
        {"Rear Height (0: highest)", &Va2GarageSetupInfos::m_rearHeight, Max},
        {"Front differential (8)", &Va2GarageSetupInfos::m_frontDifferential, Max},
        {"Max Speed KPH (8)", &Va2GarageSetupInfos::m_maxSpeedKph, Max},
        {"Rear differential (0)", &Va2GarageSetupInfos::m_rearDifferential, Min},
        {"Handbrake torque (4)", &Va2GarageSetupInfos::m_handbrakeTorque, Mid},
        {"Brake bias (8)", &Va2GarageSetupInfos::m_brakeBias, Max},
    };
    for (const Case& c : cases) {
        const Core::RelativeRangedFloat& slider = pSetup->*c.pMember;
        // Level 4 is compared with the slider's reference value, not with the mean of its two
        // ends. The heights run the other way round from the rest: front height at level 8 must
        // sit at m_fMin, while front spring at level 8 sits at m_fMax.
        const float fExpected = c.ePlace == Min ? slider.m_fMin : c.ePlace == Max ? slider.m_fMax : slider.m_fReference;
        EXPECT_FLOAT_EQ(slider.m_fValue, fExpected) << c.pSlider;
    }
}

TEST_F(QorMenuCarPreviewTest, AnotherCarAskedForWhileOneLoadsEndsWithTheLastOneAskedFor)
{
    // The archive loader is held back through the first half of this test, so the Polo is still
    // loading when the DS3 is asked for.
    m_pPreview->RequestCar(Crew(m_pPolo));
    Frame(false); // the load is scheduled
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, nullptr) << "no scene change inside the update";
    Frame(false); // the load starts; the archive loader is slow
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, m_pPolo);
    EXPECT_EQ(m_pPreview->GetCarLoader().GetState(), QorCarLoader::State::Loading);
    EXPECT_TRUE(m_pPreview->GetLoadingAnimation()->IsPlaying());
    EXPECT_EQ(m_pPreview->GetCarActor(), nullptr);

    m_pPreview->RequestCar(Crew(m_pDs3));
    // Again one frame to schedule and one to run. No Polo actor exists yet, so there is nothing to
    // destroy first and the DS3 takes over without the extra step that a standing car needs.
    Frame(false);
    Frame(false);
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, m_pDs3) << "the loading car gave way at once";
    EXPECT_EQ(m_pPreview->GetCarLoader().GetCurrentCar(), "Citroen_DS3");
    EXPECT_TRUE(m_pPreview->GetLoadingAnimation()->IsPlaying());

    GameServices::Actor* pCar = nullptr;
    // From here the archives are served, and the last car asked for has to be the one that ends up
    // on the stage.
    for (int i = 0; i < 10 && !m_pPreview->IsReady(); ++i)
        Frame();
    pCar = m_pPreview->GetCarActor();
    ASSERT_NE(pCar, nullptr);
    EXPECT_EQ(pCar->GetName(), StringId("CAR_DS3"));
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kPoloArchive)) << "the first car's archives went";
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(kDs3Archive));
    // The Polo must not turn up late either: its load was dropped before it could build an actor.
    EXPECT_EQ(GameServices::ObjectFactory::GetInstance()->GetActorByName(StringId("CAR_POLO_R")), nullptr);
}

TEST_F(QorMenuCarPreviewTest, AStandingCarIsDestroyedFirstAndTheNewLoadStartsOneStepLater)
{
    ASSERT_NE(ShowCar(m_pPolo), nullptr);
    // The UID is kept instead of the pointer, because the actor is about to be destroyed and the
    // factory can still be asked about a UID afterwards.
    const unsigned long uPoloUID = m_pPreview->GetCarActor()->GetUID();
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();

    // Asking for the car that stands does nothing.
    m_pPreview->RequestCar(Crew(m_pPolo));
    Frame();
    EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 0u);
    EXPECT_NE(pFactory->GetActorByUID(uPoloUID), nullptr);

    m_pPreview->RequestCar(Crew(m_pDs3));
    // The change of cars is spread over three frames: the first schedules the destruction, the
    // second destroys the Polo and schedules the load, and the third starts the load. Until that
    // third frame the current car is still reported as the Polo.
    Frame(); // the destruction is scheduled
    EXPECT_NE(pFactory->GetActorByUID(uPoloUID), nullptr);
    Frame(); // the old actor goes; the new load is scheduled
    EXPECT_EQ(pFactory->GetActorByUID(uPoloUID), nullptr);
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, m_pPolo) << "the new load waits for the next step";
    // The archives are held back so that the start of the load can be seen by itself, before the
    // car is built.
    Frame(false);
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, m_pDs3);
    for (int i = 0; i < 10 && !m_pPreview->IsReady(); ++i)
        Frame();
    ASSERT_NE(m_pPreview->GetCarActor(), nullptr);
    EXPECT_EQ(m_pPreview->GetCarActor()->GetName(), StringId("CAR_DS3"));

    // An empty request lets go of the car.
    m_pPreview->RequestCar(QorLiveryInfo::DefaultForCar(nullptr));
    Frames(3);
    EXPECT_EQ(m_pPreview->GetCarActor(), nullptr);
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, nullptr);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kDs3Archive));
}

TEST_F(QorMenuCarPreviewTest, TheCarShowsOnlyUnderMenusOfDepthTwoOrLessAndComesBackPlacedAndSetUp)
{
    m_pPreview->RequestSetup(QorCarSetup::Neutral(QorTyreType::TYPE_SNOW));
    GameServices::Actor* pCar = ShowCar(m_pPolo);
    ASSERT_NE(pCar, nullptr);
    struct Case {
        int iDepth;
        bool bShown;
    };
    // Hidden and shown depths alternate, and 2 and 3 are the two sides of the limit. The home menu
    // of depth 1 is back on top between the cases, so the car must return after each of them.
    const Case cases[] = {{3, false}, {2, true}, {4, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iDepth);
        DepthMenu menu(c.iDepth);
        QMUGuiManager::GetInstance()->OpenMenu(&menu);
        // Two frames leave room for one update to notice the new top menu and for a step that it
        // schedules to run.
        Frames(2);
        EXPECT_EQ(m_pPreview->m_bVisible, c.bShown);
        EXPECT_EQ(m_pPreview->GetList()->IsVisible(), c.bShown);
        EXPECT_EQ(pCar->IsRunning(), c.bShown) << "a hidden car stops where it stands";
        EXPECT_EQ(m_pPreview->GetCarActor(), pCar) << "and stays built";
        if (!c.bShown) {
            // pushed aside while hidden: showing it again puts it back and sets it up again
            Math::Matrix34 aside = pCar->GetWorldTransform();
            aside.translation.x += 5.f;
            pCar->SetWorldTransform(aside);
            // One tyre is changed behind the preview's back to tarmac. Finding snow on it again
            // after the menu closes shows that the setup was applied anew, not just left as it
            // was.
            GameServices::GetComponent<Va2PhysicWheel>(pCar->FindChild(StringId("rear_right_wheel")))
                ->m_iWheelType = QorTyreType::TYPE_TARMAC;
        }
        // Popped before the local menu goes out of scope, since the GUI manager was given its
        // address.
        QMUGuiManager::GetInstance()->PopBack();
        Frames(2);
        EXPECT_TRUE(pCar->IsRunning());
        EXPECT_TRUE(IsNear(pCar->GetWorldTransform().translation, m_pPosition->GetWorldTransform().translation));
        EXPECT_EQ(GameServices::GetComponent<Va2PhysicWheel>(pCar->FindChild(StringId("rear_right_wheel")))
                      ->m_iWheelType,
                  QorTyreType::TYPE_SNOW);
    }

    // The owner drives the visibility itself once the automatic one is off.
    m_pPreview->m_bAutomaticVisibility = false;
    m_pPreview->m_bVisible = true;
    // Depth 3 would hide the car under the automatic rule, so a car that runs here shows that
    // m_bVisible alone decides.
    DepthMenu garage(3);
    QMUGuiManager::GetInstance()->OpenMenu(&garage);
    Frames(2);
    EXPECT_TRUE(pCar->IsRunning());
    m_pPreview->m_bVisible = false;
    Frames(2);
    EXPECT_FALSE(pCar->IsRunning());
    EXPECT_FALSE(m_pPreview->GetList()->IsVisible());
    QMUGuiManager::GetInstance()->PopBack();
}

// A car hidden under a deep menu comes back only while the engine runs: with the engine
// paused it stays stopped where it is, and starts on the first frame after the pause.
TEST_F(QorMenuCarPreviewTest, AHiddenCarWaitsForThePauseToEndBeforeItComesBack)
{
    GameServices::Actor* pCar = ShowCar(m_pPolo);
    ASSERT_NE(pCar, nullptr);
    DepthMenu garage(3);
    QMUGuiManager::GetInstance()->OpenMenu(&garage);
    Frames(2);
    ASSERT_FALSE(pCar->IsRunning());
    QMUGuiManager::GetInstance()->PopBack();
    m_context.SetFlag(Game::GC_FLAG_PAUSED, true);
    // One frame more than the two that bring the car back when the engine runs, so a car still
    // stopped here is held by the pause and not by the usual delay.
    Frames(3);
    // The flag says that the menus allow the car to be seen, not that it is running: it turns true
    // during the pause while the car stays stopped.
    EXPECT_TRUE(m_pPreview->m_bVisible);
    EXPECT_FALSE(pCar->IsRunning()) << "paused";
    EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 0u) << "nothing scheduled while paused";
    m_context.SetFlag(Game::GC_FLAG_PAUSED, false);
    Frames(2);
    EXPECT_TRUE(pCar->IsRunning());
}

TEST_F(QorMenuCarPreviewTest, ASetupBlockIsAppliedOnceThroughOneStepAndAnImpossibleOneNever)
{
    GameServices::Actor* pCar = ShowCar(m_pPolo);
    ASSERT_NE(pCar, nullptr);
    EXPECT_FALSE(m_pPreview->IsSetupApplied()) << "the default block has no tyre type";
    QorGarageSetupInfosMenu* pSetup = GameServices::GetComponent<QorGarageSetupInfosMenu>(pCar);
    ASSERT_NE(pSetup, nullptr);

    struct Case {
        const char* pName;
        uint8_t uTyre;
        uint8_t uFrontSpringLevel;
        bool bApplied;
    };
    // A block needs a tyre type the preview knows and levels of at most 8. The first two cases
    // carry front spring level 8, which would move the slider to its maximum if the block were
    // applied by mistake.
    const Case cases[] = {
        {"no tyre type", QorCarSetup::kNoTyre, 8, false},
        {"tyre type 3", 3, 8, false},
        {"a level above 8", QorTyreType::TYPE_TARMAC, 9, false},
        {"tarmac, front spring 0", QorTyreType::TYPE_TARMAC, 0, true},
        {"snow, front spring 8", QorTyreType::TYPE_SNOW, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // The cases share one car, so the value left by the previous case is the starting point: a
        // refused block has to leave exactly that value.
        const float fBefore = pSetup->m_frontSpring.m_fValue;
        QorCarSetup setup = QorCarSetup::Neutral(c.uTyre);
        setup.m_auLevels[0] = c.uFrontSpringLevel;
        m_pPreview->RequestSetup(setup);
        // This single frame schedules the step for a valid block but does not run it yet, hence
        // one pending event and an untouched slider. A refused block schedules nothing.
        Frame();
        EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), c.bApplied ? 1u : 0u);
        EXPECT_EQ(pSetup->m_frontSpring.m_fValue, fBefore) << "only the scheduled step sets it up";
        // The first of these frames runs the step. The others would schedule it again if the
        // preview did not remember that the block has been applied.
        Frames(3);
        EXPECT_EQ(m_pPreview->IsSetupApplied(), c.bApplied);
        EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 0u) << "applied once";
        const float fExpected = !c.bApplied ? fBefore
                                : c.uFrontSpringLevel == 0 ? pSetup->m_frontSpring.m_fMin
                                                           : pSetup->m_frontSpring.m_fMax;
        EXPECT_FLOAT_EQ(pSetup->m_frontSpring.m_fValue, fExpected);
    }
}

TEST_F(QorMenuCarPreviewTest, TheLightPodFollowsTheNightFlag)
{
    GameServices::Actor* pCar = ShowCar(m_pPolo);
    ASSERT_NE(pCar, nullptr);
    const QorVehicleShaders* pShaders = GameServices::GetComponent<QorVehicleShaders>(pCar);
    ASSERT_NE(pShaders, nullptr);
    ASSERT_NE(pShaders->m_pLightpod, nullptr) << "the sample car has a Lightpod";
    // Going on, off and on again covers both changes whatever the starting state. One frame is
    // enough because the update sets the light pod itself, without a scheduled step.
    for (bool bNight : {true, false, true}) {
        m_pPreview->m_bNight = bNight;
        Frame();
        EXPECT_EQ(pShaders->m_bLightpodVisible, bNight);
        EXPECT_EQ(pShaders->m_pLightpod->IsVisible(), bNight);
    }
}

TEST_F(QorMenuCarPreviewTest, AnUnavailableCarShowsItsTextAndNothingLoadsUntilACarIsAskedForAgain)
{
    ASSERT_NE(ShowCar(m_pPolo), nullptr);
    // The text, the stopped animation and the empty current car are checked before a frame runs,
    // so they must change within the call. The car actor is checked after some frames, which give
    // a scheduled destruction time to run.
    m_pPreview->ShowUnavailable();
    EXPECT_TRUE(m_pPreview->IsUnavailable());
    EXPECT_TRUE(m_pPreview->GetUnavailableLabel()->IsVisible());
    EXPECT_TRUE(m_pPreview->GetLoadingAnimation()->IsStopped());
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, nullptr);
    Frames(3);
    EXPECT_EQ(m_pPreview->GetCarActor(), nullptr) << "the standing car went";
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kPoloArchive));

    // Neither the pending request nor a direct one loads a car while the text shows.
    m_pPreview->SetCar(Crew(m_pDs3));
    Frames(3);
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, nullptr);
    // The pending count is checked as well as the loaded state, so an archive that was merely
    // queued would be noticed too.
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 0);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kDs3Archive));
    EXPECT_TRUE(m_pPreview->GetUnavailableLabel()->IsVisible());

    // A new request lifts the text.
    ASSERT_NE(ShowCar(m_pDs3), nullptr);
    EXPECT_FALSE(m_pPreview->IsUnavailable());
    EXPECT_FALSE(m_pPreview->GetUnavailableLabel()->IsVisible());
}

TEST_F(QorMenuCarPreviewTest, ACarWhoseArchiveIsMissingIsLoggedAndLeavesTheStageEmpty)
{
    // A copy, so the shared car data stays intact. It keeps the Polo's name and changes just the
    // archive path, which is why the error names Volkswagen_Polo_R.
    CarData broken = *m_pPolo;
    broken.m_sCustomPacName = "DATA:/PAC/CUSTOMPAC/CARS/NO_SUCH_CAR.PAC";
    Core::LogCapture capture;
    m_pPreview->RequestCar(Crew(&broken));
    Frames(5);
    EXPECT_TRUE(capture.Contains("Car Volkswagen_Polo_R could not be loaded", Core::LOG_ERROR));
    EXPECT_EQ(m_pPreview->GetCarActor(), nullptr);
    EXPECT_TRUE(m_pPreview->GetLoadingAnimation()->IsStopped());
    // After a failed load the request still names the same car, so a preview that did not remember
    // the failure would schedule another load here.
    EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 0u) << "no retry every frame";
}

TEST_F(QorMenuCarPreviewTest, WithoutCarPositionEachFrameWarnsAndNothingHappens)
{
    GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pPosition);
    m_pPreview->RequestCar(Crew(m_pPolo));
    // The capture starts after the request, so the three warnings counted below belong to the
    // three frames, one for each.
    Core::LogCapture capture;
    Frames(3);
    EXPECT_EQ(capture.Count(Core::LOG_WARNING), 3u);
    EXPECT_TRUE(capture.Contains("No actor Car_Position to create the car preview!", Core::LOG_WARNING));
    EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 0u);
    EXPECT_EQ(m_pPreview->GetCurrentCar().pCar, nullptr);
}

TEST_F(QorMenuCarPreviewTest, NothingScheduledRunsOnceThePreviewIsGone)
{
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    struct Case {
        const char* pName;
        int iFramesBefore; // frames before the preview goes, the archive loader slow
    };
    // 1: the load is scheduled; 2: the archives are queued and the loader waits for them.
    const Case cases[] = {{"load scheduled", 1}, {"archives queued", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // Each case starts from a new preview, so nothing requested in the previous round carries
        // over.
        m_pPreview = std::make_unique<QorMenuCarPreview>();
        m_pPreview->RequestCar(Crew(m_pPolo));
        for (int i = 0; i < c.iFramesBefore; ++i)
            Frame(false);
        // the frames still need a preview: a new one, made before the old one goes so that
        // it cannot take the old one's place in memory
        std::unique_ptr<QorMenuCarPreview> pNext = std::make_unique<QorMenuCarPreview>();
        m_pPreview.reset();
        m_pPreview = std::move(pNext);
        // The archives are served again here, so a leftover event or a queued archive of the old
        // preview would get its chance to load the Polo.
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(pFactory->GetActorByName(StringId("CAR_POLO_R")), nullptr);
        EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kPoloArchive));
        EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 0);
    }

    // A standing car goes with the preview, even with its destruction scheduled.
    ASSERT_NE(ShowCar(m_pPolo), nullptr);
    m_pPreview->RequestCar(Crew(m_pDs3));
    // One frame leaves the Polo standing with its destruction pending, which is the moment the
    // preview is taken away. The destructor has to remove the car itself instead of relying on
    // that event.
    Frame();
    EXPECT_EQ(QMUScriptEventManager::GetInstance().GetPendingCount(), 1u);
    m_pPreview.reset();
    EXPECT_EQ(pFactory->GetActorByName(StringId("CAR_POLO_R")), nullptr);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(kPoloArchive));
    // Frame calls the preview's update, so a new one is needed to run the event queue on. A
    // leftover step of the old preview would now go on to load the DS3.
    m_pPreview = std::make_unique<QorMenuCarPreview>();
    Frames(3);
    EXPECT_EQ(pFactory->GetActorByName(StringId("CAR_DS3")), nullptr);
}

TEST_F(QorMenuCarPreviewTest, ACarTheLevelAlreadyTookDownIsNotDestroyedTwice)
{
    GameServices::Actor* pCar = ShowCar(m_pPolo);
    ASSERT_NE(pCar, nullptr);
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pCar);
    // Asked without a frame in between: the preview must notice at once that its actor is gone,
    // since its destructor runs next.
    EXPECT_EQ(m_pPreview->GetCarActor(), nullptr);
    m_pPreview.reset(); // must not touch the gone actor
    SUCCEED();
}

} // namespace
