// The car's mounted camera views: the views file (required and optional keys, the order of
// the player's views, damaged and hostile files), and stepping through the views with the
// replay director and the cockpit lock deciding which are offered.
#include "game/app/QorContentLockManager.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Brenmor;
using V = QorGameCameraViewId;

namespace {

class QorGameCameraViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/camera"));
        m_pViews = new QorGameCameraViews(*m_factory.CreateActor(StringId("Car")), m_desc);
        m_pViews->GetOwner()->AddComponent(m_pViews);
    }
    void TearDown() override
    {
        QorContentLockManager::Destroy();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    int Load(const std::string& sFile)
    {
        m_pViews->m_sCamerasFile = sFile;
        return m_pViews->PostObjectInit(m_desc);
    }
    std::vector<int> ViewIds() const
    {
        std::vector<int> ids;
        for (const QorGameCameraViews::View& view : m_pViews->m_views)
            ids.push_back(view.view.GetIntValue());
        return ids;
    }
    void SetViews(std::initializer_list<int> ids)
    {
        m_pViews->m_views.clear();
        for (int id : ids) {
            m_pViews->m_views.emplace_back();
            m_pViews->m_views.back().view = QorGameCameraViewId(id);
        }
        m_pViews->m_iCurrentView = -1;
    }
    // The cockpit switch of the content-availability settings.
    static void LockCockpit()
    {
        Core::LuaScript* pLua = Core::LuaScript::GetInstance();
        ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
        ASSERT_EQ(pLua->DoString("ContentLocks = { CockpitViewEnabled = false }", "=locks"), 0);
        ASSERT_EQ(QorContentLockManager::Create(), 0);
    }
    static bool IsTempTableSet()
    {
        return !Core::LuaScript::GetInstance()->GetLuaState()->GetGlobal(QorGameCameraViews::kTempNamespace).IsNil();
    }

    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    QorGameCameraViews* m_pViews = nullptr;
};

} // namespace

// Cockpit, Bumper, Bonnet in the file: the player's views come out Bonnet, Bumper, Cockpit;
// every key read, the optional ones left out keep their defaults, the temporary global is gone.
TEST_F(QorGameCameraViewsTest, AFileIsReadAndThePlayersViewsComeFirst)
{
    ASSERT_EQ(Load("DATA:/views_cockpit_bumper_bonnet.cfg"), 0);
    EXPECT_EQ(ViewIds(), (std::vector<int>{V::Bonnet, V::Bumper, V::Cockpit, V::Helicopter}));
    const QorGameCameraViews::View& bonnet = m_pViews->m_views[0];
    EXPECT_EQ(bonnet.sCameraName, "Bonnet");
    EXPECT_FLOAT_EQ(bonnet.fFovMin, 70.f);
    EXPECT_FLOAT_EQ(bonnet.fFovMax, 85.f);
    EXPECT_FLOAT_EQ(bonnet.fNearClip, 0.3f);
    EXPECT_TRUE(bonnet.positionOffset.Equals({0.f, -1.f, 0.55f}, 1e-6f));
    EXPECT_TRUE(bonnet.targetOffset.Equals({0.f, -12.f, 0.2f}, 1e-6f));
    EXPECT_TRUE(bonnet.bInvertEngineSoundDir);
    EXPECT_FALSE(bonnet.bEnableFrontPass);
    EXPECT_FLOAT_EQ(bonnet.fFrontFovMin, 90.f);
    EXPECT_FLOAT_EQ(bonnet.fFrontFarClip, 1.f);
    const QorGameCameraViews::View& cockpit = m_pViews->m_views[2];
    EXPECT_TRUE(cockpit.bEnableFrontPass);
    EXPECT_FLOAT_EQ(cockpit.fFrontFarClip, 3.f);
    EXPECT_TRUE(cockpit.positionOffsetMin.Equals({0.4f, 0.f, 0.5f}, 1e-6f));
    EXPECT_TRUE(cockpit.positionOffsetMax.Equals({0.f, 0.f, 0.f}, 0.f));
    EXPECT_FALSE(IsTempTableSet());
    EXPECT_EQ(m_pViews->GetCurrentViewId(), V::eGameCameraUndef);
    EXPECT_EQ(m_pViews->GetCurrentEntry(), nullptr);
}

// The reordering pass: each entry visited once and sent to its wanted place, at most four
// swaps, places past the end of the list ignored.
TEST_F(QorGameCameraViewsTest, ReorderingSendsEachPlayersViewToItsPlace)
{
    struct Case {
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {{V::Cockpit, V::Bumper, V::Bonnet}, {V::Bonnet, V::Bumper, V::Cockpit}},
        // one pass: a view swapped backwards is not visited again
        {{V::Helicopter, V::Cockpit, V::Bonnet, V::Bumper}, {V::Helicopter, V::Bumper, V::Cockpit, V::Bonnet}},
        {{V::Bumper, V::Bonnet}, {V::Bonnet, V::Bumper}},
        // Cockpit's place (2) lies past a list of two: it stays, Bonnet still moves
        {{V::Cockpit, V::Bonnet}, {V::Bonnet, V::Cockpit}},
        {{V::Top, V::EquipName, V::Bonnet}, {V::Bonnet, V::EquipName, V::Top}},
        // the pass stops after its fourth swap: the Cockpit at the end is not moved
        {{V::Bumper, V::Bonnet, V::Bumper, V::Bonnet, V::Bumper, V::Bonnet, V::Cockpit},
         {V::Bonnet, V::Bumper, V::Bumper, V::Bonnet, V::Bumper, V::Bonnet, V::Cockpit}},
    };
    for (const Case& c : cases) {
        std::vector<QorGameCameraViews::View> views(c.in.size());
        for (size_t i = 0; i < c.in.size(); ++i)
            views[i].view = QorGameCameraViewId(c.in[i]);
        QorGameCameraViews::ReorderSpecialViews(views);
        std::vector<int> out;
        for (const QorGameCameraViews::View& view : views)
            out.push_back(view.view.GetIntValue());
        EXPECT_EQ(out, c.out) << "case of " << c.in.size() << " views starting with " << c.in[0];
    }
}

// Damaged and hostile files: an error code, the cameras read before the fault keep their
// values, nothing crashes or hangs; with a missing key the temporary global stays.
TEST_F(QorGameCameraViewsTest, DamagedFilesAnswerAnError)
{
    struct Case {
        const char* pFile;
        int iStatus;
        size_t uEntries;         // entries after the failed read
        const char* pLogged;     // a text of the error logged
    };
    const Case cases[] = {
        {"DATA:/views_position_two_numbers.cfg", 0x10002, 3, "camera 2 has no valid PositionOffset"},
        // right after a failed read: what that file left must not be taken for this one's cameras
        {"DATA:/views_no_cameras.cfg", 0x10002, 0, "GameViewCameras is missing or not a table"},
        {"DATA:/views_not_a_table.cfg", 0x10002, 0, "GameViewCameras is missing or not a table"},
        {"DATA:/views_elements_not_tables.cfg", 0x10002, 3, "camera 1 has no valid CameraName"},
        {"DATA:/views_wrong_types.cfg", 0x10002, 1, "camera 1 has no valid CameraName"},
        {"DATA:/views_infinite_offset.cfg", 0x10002, 1, "camera 1 has no valid PositionOffset"},
        {"DATA:/views_lua_error.cfg", 0x10000, 0, "broken views file"},
        {"DATA:/views_syntax_error.cfg", 0x10000, 0, "views_syntax_error"},
        {"DATA:/views_endless.cfg", 0x10000, 0, "views_endless"},
        {"DATA:/no_such_views.cfg", 0x10000, 0, "no_such_views.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pFile);
        m_pViews->m_views.clear();
        Core::LogCapture capture;
        EXPECT_EQ(Load(c.pFile), c.iStatus);
        EXPECT_EQ(m_pViews->m_views.size(), c.uEntries);
        EXPECT_TRUE(capture.Contains(c.pLogged, Core::LOG_ERROR));
        // nothing selectable came out of it
        m_pViews->m_iCurrentView = -1;
        EXPECT_EQ(m_pViews->GetCurrentEntry(), nullptr);
    }
    // the two-number offset: the first camera is read, the failing one keeps what it read
    // before the vector, the third keeps the defaults
    m_pViews->m_views.clear();
    Core::LogCapture capture;
    ASSERT_EQ(Load("DATA:/views_position_two_numbers.cfg"), 0x10002);
    ASSERT_EQ(m_pViews->m_views.size(), 3u);
    EXPECT_EQ(ViewIds(), (std::vector<int>{V::Bumper, V::eGameCameraUndef, V::eGameCameraUndef}));
    EXPECT_EQ(m_pViews->m_views[1].sCameraName, "Bonnet");
    EXPECT_EQ(m_pViews->m_views[2].sCameraName, "");
    EXPECT_FLOAT_EQ(m_pViews->m_views[2].fFovMin, 90.f);
    EXPECT_TRUE(IsTempTableSet());
    // a later good file is not mixed with what the failed one left
    ASSERT_EQ(Load("DATA:/views_cockpit_bumper_bonnet.cfg"), 0);
    EXPECT_EQ(m_pViews->m_views.size(), 4u);
}

// Optional keys of the wrong kind keep their defaults; a name that names no view is kept
// as eGameCameraUndef, never offered.
TEST_F(QorGameCameraViewsTest, UnknownNamesAndMistypedOptionalKeysAreHarmless)
{
    ASSERT_EQ(Load("DATA:/views_unknown_name.cfg"), 0);
    EXPECT_EQ(ViewIds(), (std::vector<int>{V::Bonnet, V::Bumper, V::eGameCameraUndef}));
    const QorGameCameraViews::View& bumper = m_pViews->m_views[1];
    EXPECT_FLOAT_EQ(bumper.fFrontFovMin, 90.f);
    EXPECT_FALSE(bumper.bEnableFrontPass);
    EXPECT_TRUE(bumper.positionOffsetMax.Equals({0.f, 0.f, 0.f}, 0.f));
    const int aiExpected[] = {V::Bonnet, V::Bumper, V::Follow, V::Bonnet};
    for (int iExpected : aiExpected)
        EXPECT_EQ(m_pViews->SelectNextView(), iExpected);
}

// An empty file name loads nothing; in edit mode nothing is read at all.
TEST_F(QorGameCameraViewsTest, NoFileOrEditModeLoadsNothing)
{
    EXPECT_EQ(Load(""), 0);
    EXPECT_TRUE(m_pViews->m_views.empty());
    Game::GameContext context;
    Game::GameContext* pPrevious = Game::GameContext::s_pInstance;
    Game::GameContext::s_pInstance = &context;
    context.SetFlag(Game::GC_FLAG_EDIT_MODE, true);
    EXPECT_EQ(Load("DATA:/views_cockpit_bumper_bonnet.cfg"), 0);
    EXPECT_TRUE(m_pViews->m_views.empty());
    // Start keeps the current view while editing, and leaves it for the chase camera otherwise
    SetViews({V::Bonnet});
    m_pViews->m_iCurrentView = 0;
    m_pViews->Start(context);
    EXPECT_EQ(m_pViews->m_iCurrentView, 0);
    context.SetFlag(Game::GC_FLAG_EDIT_MODE, false);
    m_pViews->Start(context);
    EXPECT_EQ(m_pViews->m_iCurrentView, -1);
    Game::GameContext::s_pInstance = pPrevious;
}

// Stepping through the views: replay positions only while the director is active, the
// cockpit only while it is not locked, Follow (no view) after the last.
TEST_F(QorGameCameraViewsTest, SelectNextViewOffersWhatMayBeShown)
{
    enum Setup { PLAIN, DIRECTOR_ACTIVE, DIRECTOR_INACTIVE, COCKPIT_LOCKED };
    struct Case {
        Setup eSetup;
        std::vector<int> views;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {PLAIN,
         {V::Bonnet, V::Bumper, V::Cockpit, V::Helicopter},
         {V::Bonnet, V::Bumper, V::Cockpit, V::Follow, V::Bonnet, V::Bumper}},
        {DIRECTOR_INACTIVE, {V::Bonnet, V::Helicopter, V::Top}, {V::Bonnet, V::Follow, V::Bonnet}},
        {DIRECTOR_ACTIVE,
         {V::Bonnet, V::Bumper, V::Cockpit, V::Helicopter, V::Top},
         {V::Bonnet, V::Bumper, V::Cockpit, V::Helicopter, V::Top, V::Follow, V::Bonnet}},
        {COCKPIT_LOCKED, {V::Bonnet, V::Bumper, V::Cockpit}, {V::Bonnet, V::Bumper, V::Follow, V::Bonnet}},
        {COCKPIT_LOCKED, {V::Cockpit}, {V::Follow, V::Follow}},
        {PLAIN, {V::Helicopter, V::EquipName}, {V::Follow, V::Follow}},
        {PLAIN, {}, {V::eGameCameraUndef, V::eGameCameraUndef}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("setup " + std::to_string(c.eSetup) + ", " + std::to_string(c.views.size()) + " views");
        QorContentLockManager::Destroy();
        if (c.eSetup == COCKPIT_LOCKED)
            LockCockpit();
        std::unique_ptr<QorScenaricCameraMgr> pDirector;
        if (c.eSetup == DIRECTOR_ACTIVE || c.eSetup == DIRECTOR_INACTIVE) {
            pDirector = std::make_unique<QorScenaricCameraMgr>(*m_factory.CreateActor(StringId("Director")), m_desc);
            pDirector->m_bActive = c.eSetup == DIRECTOR_ACTIVE;
        }
        m_pViews->m_views.clear();
        for (int id : c.views) {
            m_pViews->m_views.emplace_back();
            m_pViews->m_views.back().view = QorGameCameraViewId(id);
        }
        m_pViews->m_iCurrentView = -1;
        std::vector<int> steps;
        for (size_t i = 0; i < c.steps.size(); ++i)
            steps.push_back(m_pViews->SelectNextView());
        EXPECT_EQ(steps, c.steps);
    }
}

// Selecting a view by its id: the first entry of it, or none (the chase camera) when the
// car lacks it; the answer is the number of entries.
TEST_F(QorGameCameraViewsTest, SelectViewByIdTakesTheFirstEntryOrNone)
{
    SetViews({V::Bonnet, V::Bumper, V::Helicopter, V::Bumper});
    struct Case {
        int iView;
        int iIndex;
        int iCurrentView;
    };
    const Case cases[] = {
        {V::Bumper, 1, V::Bumper},
        {V::Top, -1, V::eGameCameraUndef},
        {V::Helicopter, 2, V::Helicopter},
        {V::Follow, -1, V::eGameCameraUndef},
        {V::Bonnet, 0, V::Bonnet},
        {V::eGameCameraUndef, -1, V::eGameCameraUndef},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_pViews->SelectViewById(c.iView), 4);
        EXPECT_EQ(m_pViews->m_iCurrentView, c.iIndex) << "view " << c.iView;
        EXPECT_EQ(m_pViews->GetCurrentViewId(), c.iCurrentView) << "view " << c.iView;
        EXPECT_EQ(m_pViews->GetCurrentEntry() != nullptr, c.iIndex >= 0);
    }
    // without entries nothing changes
    SetViews({});
    m_pViews->m_iCurrentView = 3;
    EXPECT_EQ(m_pViews->SelectViewById(V::Bonnet), 0);
    EXPECT_EQ(m_pViews->m_iCurrentView, 3);
    EXPECT_EQ(m_pViews->GetCurrentViewId(), V::eGameCameraUndef); // out of range: none
}

// The sample car's file: every camera read and named after a view, the player's views first,
// each camera looking somewhere other than where it stands, the cockpit's three placements
// inside the car's body.
TEST_F(QorGameCameraViewsTest, TheSampleCarsViewsFileIsComplete)
{
    Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/data"));
    ASSERT_EQ(Load("TUNING:/Car/sample_rally_car/GameViewCameras.cfg"), 0);
    EXPECT_EQ(ViewIds(), (std::vector<int>{V::Bonnet, V::Bumper, V::Cockpit, V::EquipName, V::FrontRightTire,
                                          V::ReverseBumperLeft, V::GoProCockpit2, V::ReverseBumper, V::LeftWindow,
                                          V::Helicopter, V::ReverseBonnet, V::Top}));
    for (const QorGameCameraViews::View& view : m_pViews->m_views) {
        SCOPED_TRACE(view.sCameraName);
        EXPECT_GT(Math::VectorDistance(view.positionOffset, view.targetOffset), 0.5f);
        EXPECT_GT(view.fNearClip, 0.f);
        EXPECT_GT(view.fFovMin, 10.f);
        EXPECT_LE(view.fFovMax, 120.f);
    }
    const QorGameCameraViews::View& cockpit = m_pViews->m_views[2];
    for (const Math::Vector3& p : {cockpit.positionOffsetMin, cockpit.positionOffsetMedium, cockpit.positionOffsetMax}) {
        // within the body (1.7 m wide, 4 m long) and below the roof, on the driver's (left) side
        EXPECT_GT(p.x, 0.f);
        EXPECT_LT(p.x, 0.85f);
        EXPECT_LT(std::fabs(p.y), 2.f);
        EXPECT_LT(p.z, 0.75f);
    }
    // the bonnet and bumper cameras look ahead (the car's forward axis is -Y)
    for (size_t i : {size_t(0), size_t(1)})
        EXPECT_LT(m_pViews->m_views[i].targetOffset.y, m_pViews->m_views[i].positionOffset.y - 5.f);
}
