// The replay director: cutting to the trackside camera whose range holds the followed car and
// zooming it by distance, TV views on the car between cameras (random hold times, a shuffled
// order of eight views without Top), the replay menu's manual cycle; and the editor tool that
// measures a mounted camera's offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "game/menu/race/QorReplayMenu.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/math/CatmullSpline.h"
#include "platform/math/Random.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ScenaricCamera.h"
#include "runtime/racing/camera/Va2ScenaricFollowCameraMode.h"
#include "runtime/racing/camera/Va2SpringCamera.h"

using namespace Brenmor;
using GameServices::Actor;
using V = QorGameCameraViewId;

namespace {

// A trackside camera placed along the line by hand (the level's line is not part of the test).
class PlacedCamera : public Va2ScenaricCamera {
public:
    using Va2ScenaricCamera::Va2ScenaricCamera;
    void Place(float fAlong, float fRange)
    {
        m_fDistanceAlong = fAlong;
        m_fTriggerRange = fRange;
    }
};

constexpr float kStep = 0.01f; // s per frame

// A car on a straight 1 km line along +Y, its views (the player's and every replay position),
// the camera-mode manager with three chase set-ups following it, and the director with the
// trackside cameras a test places.
class DirectorWorld {
public:
    DirectorWorld() : m_car("Car"), m_cameras("Cameras"), m_director("Director")
    {
        QMUCamera::ResetInstances();
        Math::SeedEngineRandom(7);
        m_line.AddCp({0.f, 0.f, 0.f});
        m_line.AddCp({0.f, 500.f, 0.f});
        m_line.AddCp({0.f, 1000.f, 0.f});
        m_line.Rebuild();

        m_pCar = QorTest::AddComponent<QorVehicle>(*m_car);
        m_pCar->m_pRacingLine = &m_line;
        m_pViews = QorTest::AddComponent<QorGameCameraViews>(*m_car);
        for (int id : {V::Bonnet, V::Bumper, V::Cockpit, V::EquipName, V::FrontRightTire, V::ReverseBumperLeft,
                       V::GoProCockpit2, V::ReverseBumper, V::LeftWindow, V::Helicopter, V::ReverseBonnet, V::Top}) {
            m_pViews->m_views.emplace_back();
            m_pViews->m_views.back().view = QorGameCameraViewId(id);
        }

        m_pManager = QorTest::AddComponent<Va2CameraModeMgr>(*m_cameras);
        GameServices::CreationDesc desc;
        EXPECT_EQ(m_pManager->PostObjectInit(desc), 0);
        for (unsigned long id = 0; id < 3; ++id) {
            Actor* pChild = GameServices::ObjectFactory::GetInstance()->CreateActor(
                StringId(("SetUp" + std::to_string(id)).c_str()), 0, m_cameras.Get());
            QorTest::AddComponent<Va2SpringCamera>(*pChild)->m_uCameraId = id;
        }
        m_pManager->m_target.SetEntityName(m_car.Get()->GetName());
        EXPECT_EQ(m_pManager->Start(Context()), 0);

        m_pDirector = QorTest::AddComponent<QorScenaricCameraMgr>(*m_director);
        EXPECT_EQ(m_pDirector->PostObjectInit(desc), 0);
        m_pDirector->m_random.Seed(11);
    }
    ~DirectorWorld()
    {
        m_pDirector->Stop(Context());
        m_pManager->Stop(Context());
        QMUCamera::ResetInstances();
    }
    DirectorWorld(const DirectorWorld&) = delete;
    DirectorWorld& operator=(const DirectorWorld&) = delete;

    // A trackside camera standing beside the line (10 m to the side, 2 m up) at its distance.
    PlacedCamera* AddCamera(const char* pName, float fAlong, float fRange)
    {
        Actor* pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName), 0, m_director.Get());
        pActor->SetPos({10.f, fAlong, 2.f});
        auto* pCamera = QorTest::AddComponent<PlacedCamera>(*pActor);
        pCamera->Place(fAlong, fRange);
        return pCamera;
    }
    void StartDirector()
    {
        EXPECT_EQ(m_pDirector->Start(Context()), 0);
        m_pDirector->SetActive(true);
    }
    void MoveCarTo(float fY) { m_car.Get()->SetPos({0.f, fY, 0.f}); }
    void Frame(float fSeconds = kStep)
    {
        Context().BeginFrame(fSeconds);
        m_pDirector->Manage(Context());
    }
    Va2ScenaricFollowCameraMode* Follow() const
    {
        return static_cast<Va2ScenaricFollowCameraMode*>(m_pManager->GetMode(Va2CameraModeMgr::MODE_SCENARIC_FOLLOW));
    }
    int Mode() const { return m_pManager->GetCurrentModeIndex(); }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_car;
    QorTest::ActorScope m_cameras;
    QorTest::ActorScope m_director;
    GameServices::CatmullSpline m_line;
    QorVehicle* m_pCar = nullptr;
    QorGameCameraViews* m_pViews = nullptr;
    Va2CameraModeMgr* m_pManager = nullptr;
    QorScenaricCameraMgr* m_pDirector = nullptr;
};

// The zoom of a camera at distance d with the trigger range r, as the director's two styles
// frame the car: 1 keeps the car's size on screen, 0 narrows from the range's edge inward.
float FixedSizeFov(float d) { return std::clamp(7.f / d * 90.f, 15.f, 90.f); }
float RangeFov(float r, float d) { return 75.f * std::clamp((r - d) / (r - 2.f), 0.f, 1.f) + 15.f; }

} // namespace

// Entering a camera's range cuts to it once; while the car stays inside, the same camera keeps
// the picture and its zoom follows the distance (style 0 eases toward it by 3 x dt a frame).
TEST(QorScenaricCameraMgrTest, ACarEnteringARangeIsCutToOnceAndZoomedByDistance)
{
    DirectorWorld world;
    PlacedCamera* pFar = world.AddCamera("Far", 700.f, 40.f);
    PlacedCamera* pNear = world.AddCamera("Near", 300.f, 50.f);
    world.StartDirector();
    ASSERT_NE(world.Follow(), nullptr);

    // outside every range: a TV view on the chase camera
    world.MoveCarTo(200.f);
    world.Frame();
    EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_CHASE);
    EXPECT_GE(world.m_pDirector->m_iTvKey, 0);

    // 260 m lies within 300 +- 50: cut to that camera
    world.MoveCarTo(260.f);
    world.Frame();
    EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
    EXPECT_EQ(world.Follow()->GetScenaricCamera(), pNear);
    EXPECT_EQ(world.m_pDirector->m_iTvKey, -1);
    EXPECT_EQ(world.m_pViews->m_iCurrentView, -1) << "no car view while a trackside camera shows";
    const float d0 = std::sqrt(40.f * 40.f + 10.f * 10.f + 2.f * 2.f);
    const float fCutFov = world.m_pDirector->m_iZoomStyle == 1 ? FixedSizeFov(d0) : RangeFov(50.f, d0);
    EXPECT_NEAR(world.m_pDirector->m_fScenaricFov, fCutFov, 1e-3f);
    EXPECT_NEAR(world.Follow()->m_fFov, fCutFov * 0.017453293f, 1e-5f);

    // inside, with each zoom style in turn: the same camera, zoomed by distance
    for (int iStyle : {0, 1}) {
        SCOPED_TRACE("zoom style " + std::to_string(iStyle));
        world.m_pDirector->m_iZoomStyle = iStyle;
        for (float y : {270.f, 285.f, 299.f}) {
            const float fBefore = world.m_pDirector->m_fScenaricFov;
            world.MoveCarTo(y);
            world.Frame();
            EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
            EXPECT_EQ(world.Follow()->GetScenaricCamera(), pNear);
            EXPECT_EQ(world.m_pDirector->m_iZoomStyle, iStyle) << "a new cut would draw the style again";
            const float d = std::sqrt((300.f - y) * (300.f - y) + 104.f);
            const float fExpected =
                iStyle == 1 ? FixedSizeFov(d) : fBefore + (RangeFov(50.f, d) - fBefore) * (3.f * kStep);
            EXPECT_NEAR(world.m_pDirector->m_fScenaricFov, fExpected, 1e-3f) << "at " << y << " m";
            EXPECT_NEAR(world.Follow()->m_fFov, world.m_pDirector->m_fScenaricFov * 0.017453293f, 1e-5f);
        }
    }
    EXPECT_NE(world.Follow()->GetScenaricCamera(), pFar);
}

// Leaving the range while the trackside camera still shows starts a TV view at once.
TEST(QorScenaricCameraMgrTest, LeavingTheRangeStartsATvViewAtOnce)
{
    DirectorWorld world;
    world.AddCamera("Near", 300.f, 50.f);
    world.StartDirector();
    world.MoveCarTo(300.f);
    world.Frame();
    ASSERT_EQ(world.Mode(), Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
    world.MoveCarTo(351.f);
    world.Frame();
    EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_CHASE);
    EXPECT_EQ(world.Follow()->GetScenaricCamera(), nullptr);
    ASSERT_GE(world.m_pDirector->m_iTvKey, 0);
    EXPECT_FLOAT_EQ(world.m_pDirector->m_fElapsed, kStep) << "the new view's time counts from this frame";
    const int iTvView = world.m_pDirector->m_tvViews.at(world.m_pDirector->m_iTvKey);
    EXPECT_EQ(world.m_pViews->GetCurrentViewId(), iTvView);
}

// A camera's range is its distance along the line plus and minus its trigger range: a car just
// inside either end is cut to, one just outside is not.
TEST(QorScenaricCameraMgrTest, TheRangeReachesItsTriggerRangeEachSideOfTheCamera)
{
    struct Case {
        float fY;
        bool bCut;
    };
    const Case cases[] = {{249.8f, false}, {250.2f, true}, {349.8f, true}, {350.2f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fY);
        DirectorWorld world;
        PlacedCamera* pCamera = world.AddCamera("Near", 300.f, 50.f);
        world.StartDirector();
        world.MoveCarTo(c.fY);
        world.Frame();
        EXPECT_EQ(world.Mode(), c.bCut ? Va2CameraModeMgr::MODE_SCENARIC_FOLLOW : Va2CameraModeMgr::MODE_CHASE);
        EXPECT_EQ(world.Follow()->GetScenaricCamera(), c.bCut ? pCamera : nullptr);
    }
}

// Between trackside cameras each TV view holds between MinTimeRandom and MaxTimeRandom; eight
// views (every replay position but Top) are shown before the order is shuffled again.
TEST(QorScenaricCameraMgrTest, TvViewsHoldFiveToTenSecondsAndShowAllEightBeforeAReshuffle)
{
    DirectorWorld world;
    world.StartDirector(); // no trackside camera: TV views only
    world.MoveCarTo(100.f);
    std::vector<int> shown;      // car views in the order shown
    std::vector<float> durations; // s each view was held
    float fHeld = 0.f;
    int iPosition = -2;
    for (int i = 0; i < 30000 && shown.size() < 25; ++i) { // 300 s
        world.Frame(0.01f);
        fHeld += 0.01f;
        if (world.m_pDirector->m_iTvPosition != iPosition) {
            if (!shown.empty())
                durations.push_back(fHeld);
            fHeld = 0.f;
            iPosition = world.m_pDirector->m_iTvPosition;
            shown.push_back(world.m_pViews->GetCurrentViewId());
            EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_CHASE);
        }
    }
    ASSERT_EQ(shown.size(), 25u);
    for (float fDuration : durations) {
        EXPECT_GE(fDuration, 5.f - 1e-3f);
        EXPECT_LE(fDuration, 10.f + 0.011f);
    }
    // three full rounds: each holds the eight replay positions but Top exactly once
    const std::set<int> eight{V::EquipName,     V::FrontRightTire, V::ReverseBumperLeft, V::GoProCockpit2,
                              V::ReverseBumper, V::LeftWindow,     V::Helicopter,        V::ReverseBonnet};
    for (size_t round = 0; round < 3; ++round) {
        const std::set<int> views(shown.begin() + 8 * round, shown.begin() + 8 * (round + 1));
        EXPECT_EQ(views, eight) << "round " << round;
    }
    EXPECT_EQ(std::count(shown.begin(), shown.end(), V::Top), 0);
    // the rounds are shuffled anew, not replayed in one order
    EXPECT_FALSE(std::equal(shown.begin(), shown.begin() + 8, shown.begin() + 8) &&
                 std::equal(shown.begin() + 8, shown.begin() + 16, shown.begin() + 16));
}

// The hold times stay within the two properties, whatever they are.
TEST(QorScenaricCameraMgrTest, HoldTimesStayWithinTheirRange)
{
    DirectorWorld world;
    world.StartDirector();
    struct Case {
        float fMin, fMax;
    };
    for (const Case& c : {Case{5.f, 10.f}, Case{1.f, 1.5f}, Case{3.f, 3.f}}) {
        world.m_pDirector->MinTimeRandom = c.fMin;
        world.m_pDirector->MaxTimeRandom = c.fMax;
        float fLow = 1e9f, fHigh = -1e9f;
        for (int i = 0; i < 200; ++i) {
            world.m_pDirector->NextTvView();
            fLow = std::min(fLow, world.m_pDirector->m_fHoldTime);
            fHigh = std::max(fHigh, world.m_pDirector->m_fHoldTime);
        }
        EXPECT_GE(fLow, c.fMin);
        EXPECT_LE(fHigh, c.fMax);
        if (c.fMax > c.fMin) { // the draws spread over the range
            EXPECT_GT(fHigh - fLow, 0.8f * (c.fMax - c.fMin));
        }
    }
}

// The replay menu's button: Bumper, Bonnet, Cockpit, then the chase camera on its next set-up
// twice, and the sixth press gives the picture back to the director.
TEST(QorScenaricCameraMgrTest, SixPressesOfTheCameraButtonReturnToAutomatic)
{
    DirectorWorld world;
    world.AddCamera("Near", 300.f, 50.f);
    world.StartDirector();
    world.MoveCarTo(300.f);
    world.Frame();
    ASSERT_EQ(world.Mode(), Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
    struct Press {
        bool bAutomatic;
        int iView;      // the car's current view after the press
        int iSetUp;     // the chase set-up
    };
    const Press presses[] = {
        {false, V::Bumper, 0},           {false, V::Bonnet, 0}, {false, V::Cockpit, 0},
        {false, V::eGameCameraUndef, 1}, {false, V::eGameCameraUndef, 2},
    };
    for (const Press& p : presses) {
        world.m_pDirector->CycleCamera();
        world.Frame(); // the director keeps out of a manual choice, even inside a camera's range
        EXPECT_EQ(world.m_pDirector->m_bAutomatic, p.bAutomatic);
        EXPECT_EQ(world.m_pViews->GetCurrentViewId(), p.iView);
        EXPECT_EQ(world.m_pManager->GetViewCameraIndex(), p.iSetUp);
        EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_CHASE);
        EXPECT_EQ(world.Follow()->GetScenaricCamera(), nullptr);
    }
    world.m_pDirector->CycleCamera();
    EXPECT_TRUE(world.m_pDirector->m_bAutomatic);
    EXPECT_EQ(world.m_pDirector->m_iChoice, 0);
    world.Frame(); // the director cuts to the camera whose range holds the car again
    EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
}

// The replay menu's camera button is the director's own when the level has one.
TEST(QorScenaricCameraMgrTest, TheReplayMenusButtonStepsTheDirector)
{
    DirectorWorld world;
    world.StartDirector();
    QorReplayMenu menu;
    for (int iChoice : {1, 2, 3, 4, 5, 0, 1}) {
        menu.CycleCamera();
        EXPECT_EQ(world.m_pDirector->m_iChoice, iChoice);
        EXPECT_EQ(world.m_pDirector->m_bAutomatic, iChoice == 0);
    }
}

// The followed car's views going away (the car leaves the session) leaves the director
// running without them: no view is set anywhere, nothing else changes.
TEST(QorScenaricCameraMgrTest, AFollowedCarsViewsThatGoAwayAreForgotten)
{
    DirectorWorld world;
    world.StartDirector();
    world.MoveCarTo(100.f);
    world.Frame();
    ASSERT_TRUE(world.m_car.Get()->RemoveComponent(world.m_pViews));
    world.m_pViews = nullptr;
    for (int i = 0; i < 6; ++i)
        world.m_pDirector->CycleCamera();
    world.m_pDirector->NextTvView();
    world.Frame();
    world.m_pDirector->SetActive(false);
    EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_CHASE);
}

// Switching the director off leaves the car on the chase camera without a view; inactive, it
// directs nothing.
TEST(QorScenaricCameraMgrTest, OffTheDirectorLeavesTheChaseCameraAlone)
{
    DirectorWorld world;
    world.AddCamera("Near", 300.f, 50.f);
    world.StartDirector();
    world.MoveCarTo(100.f);
    world.Frame();
    ASSERT_GE(world.m_pViews->m_iCurrentView, 0);
    world.m_pDirector->SetActive(false);
    EXPECT_EQ(world.m_pViews->m_iCurrentView, -1);
    EXPECT_FALSE(world.m_pDirector->IsActive());
    world.MoveCarTo(300.f);
    world.Frame();
    EXPECT_EQ(world.Mode(), Va2CameraModeMgr::MODE_CHASE);
    EXPECT_EQ(world.m_pViews->m_iCurrentView, -1);
}

// The editor tool: placed in the car's frame at (0.4, -1.2, 0.6) and looking along the car's
// left, on a car turned a quarter turn and moved, it reads that place and the point 1 m to its
// left, both in the car's frame.
TEST(QorCameraTargetOffsetToolTest, MeasuresThePlaceAndLookInTheCarsFrame)
{
    QorTest::EditModeScope edit;
    QorTest::ActorScope car("ToolCar");
    QorTest::ActorScope tool("Tool");
    const Math::Quaternion carTurn = Math::Quaternion::FromAngleAxis(1.5707964f, {0.f, 0.f, 1.f});
    car.Get()->SetWorldTransform(Math::Matrix34::FromQuaternion(carTurn, {10.f, 20.f, 1.f}));
    // the car's +X (its left) turned by a quarter turn about Z is the world's +Y; the tool's
    // -Z must point there: turn the tool about X by +90 degrees (-Z goes to +Y)
    const Math::Quaternion toolTurn = Math::Quaternion::FromAngleAxis(1.5707964f, {1.f, 0.f, 0.f});
    // (0.4, -1.2, 0.6) in the car's frame: x along world +Y, y along world -X
    tool.Get()->SetWorldTransform(Math::Matrix34::FromQuaternion(toolTurn, {10.f + 1.2f, 20.f + 0.4f, 1.6f}));
    auto* pTool = QorTest::AddComponent<QorCameraTargetOffsetTool>(*tool);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pTool->PostObjectInit(desc), 0);
    Game::GameContext& context = QorTest::EditModeScope::Context();

    // without a car nothing is measured
    QorTest::EditModeScope::Set(true);
    pTool->Manage(context);
    EXPECT_TRUE(pTool->m_positionOffset.Equals({0.f, 0.f, 0.f}, 0.f));
    pTool->m_vehicle.SetEntityName(car.Get()->GetName());
    pTool->Manage(context);
    QorTest::EditModeScope::Set(false);
    EXPECT_TRUE(pTool->m_positionOffset.Equals({0.4f, -1.2f, 0.6f}, 1e-4f))
        << pTool->m_positionOffset.x << " " << pTool->m_positionOffset.y << " " << pTool->m_positionOffset.z;
    // the place plus 1 m along the car's +X
    EXPECT_TRUE(pTool->m_targetOffset.Equals({1.4f, -1.2f, 0.6f}, 1e-4f))
        << pTool->m_targetOffset.x << " " << pTool->m_targetOffset.y << " " << pTool->m_targetOffset.z;
}
