// Showroom: its property table, the orbit-camera limits its setters keep, the orbit
// camera's turning and zooming, and the time-of-day buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "components/PropertyTableHarness.h"
#include "platform/camera/QMUCamera.h"
#include "platform/input/InputManager.h"
#include "platform/world/DayTime.h"
#include "runtime/racing/showroom/Va2Showroom.h"

using namespace Brenmor;
using namespace QorTest;
using K = Core::MemberValueKind;

namespace {

// Puts a showroom component on an actor from the object factory, so destroying the actor is all
// the cleanup needed. Write and Read address a property by its label and exchange text, which is
// why limits are compared as strings such as "0.1".
class ShowroomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Car_Position"));
        m_pShowroom = AddComponent<Va2Showroom>(*m_pActor);
    }
    void TearDown() override { GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pActor); }

    void Write(const char* pName, const char* pText) { WriteText(*m_pShowroom, pName, pText); }
    std::string Read(const char* pName) { return ReadText(*m_pShowroom, pName); }

    GameServices::Actor* m_pActor = nullptr;
    Va2Showroom* m_pShowroom = nullptr;
};

} // namespace

TEST(Va2ShowroomPropertyTable, RowsAndDefaults)
{
    // The initial camera position is radius, azimuth and elevation in that order, angles in
    // degrees. Its default of 5, -60 and 10 lies inside the default limits listed here, and the
    // orbit mode tests start from the same position.
    const PropertyRow kRows[] = {
        {"Pivot Position (in World coord)", K::Vector3, "0 0 0"},
        {"Camera FOV (in degrees)", K::Float, "45"},
        {"Initial Cam Position (in spherical coord)", K::Vector3, "5 -60 10"},
        {"Auto-Rotating Cam - Rotation Speed", K::Float, "10"},
        {"Interactive Cam - Max Vertical Angle", K::Float, "60"},
        {"Interactive Cam - Min Vertical Angle", K::Float, "-60"},
        {"Interactive Cam - Max Radius", K::Float, "200"},
        {"Interactive Cam - Min Radius", K::Float, "0.1"},
        {"Interactive Cam - H Axis Inversion", K::Bool, "false"},
        {"Interactive Cam - V Axis Inversion", K::Bool, "false"},
        {"Interactive Cam - Zoom Sensitivity", K::Float, "1", 0.01, 10},
        {"Interactive Cam - Rotation Sensitivity", K::Float, "0.1", 0, 1},
    };
    PropertyTableOptions<Va2Showroom> options;
    options.pForms = "aaaaaaaaaaaa";
    CheckPropertyTable<Va2Showroom>(kRows, options);
}

// A written limit is held against the other one and never pushes it: with a maximum of 10, a
// minimum of 12 becomes 10, and with a minimum of 2, a maximum of 1 becomes 2. The minimum also
// has a floor of 0.1. The writes build on each other, so their order matters.
TEST_F(ShowroomTest, RadiusLimitsFollowEachOther)
{
    Write("Interactive Cam - Max Radius", "10");
    Write("Interactive Cam - Min Radius", "2");
    Write("Interactive Cam - Min Radius", "0.05");
    EXPECT_EQ(Read("Interactive Cam - Min Radius"), "0.1");
    Write("Interactive Cam - Min Radius", "12");
    EXPECT_EQ(Read("Interactive Cam - Min Radius"), "10");
    // Brings the minimum back down from 10, so that the next write shows the maximum stopping at
    // 2.
    Write("Interactive Cam - Min Radius", "2");
    Write("Interactive Cam - Max Radius", "1");
    EXPECT_EQ(Read("Interactive Cam - Max Radius"), "2");
}

// Both angles stay within 89 degrees of the horizon. At 90 the line from pivot to camera would be
// parallel to the up axis, and the cross product that gives the frame its side axis would be zero.
TEST_F(ShowroomTest, VerticalLimitsAndTheInitialPosition)
{
    Write("Interactive Cam - Max Vertical Angle", "120");
    EXPECT_EQ(Read("Interactive Cam - Max Vertical Angle"), "89");
    Write("Interactive Cam - Max Vertical Angle", "-70");
    EXPECT_EQ(Read("Interactive Cam - Max Vertical Angle"), "-60");
    Write("Interactive Cam - Max Vertical Angle", "40");
    Write("Interactive Cam - Min Vertical Angle", "-100");
    EXPECT_EQ(Read("Interactive Cam - Min Vertical Angle"), "-89");
    Write("Interactive Cam - Min Vertical Angle", "50");
    EXPECT_EQ(Read("Interactive Cam - Min Vertical Angle"), "40");
    Write("Interactive Cam - Min Vertical Angle", "-20");

    Write("Interactive Cam - Max Radius", "10");
    // With the radius now limited to 0.1 to 10 and the elevation to -20 to 40, the position 50,
    // 123, 80 is stored as 10, 123, 40. The azimuth has no limits and passes through unchanged.
    Write("Initial Cam Position (in spherical coord)", "50 123 80");
    EXPECT_EQ(Read("Initial Cam Position (in spherical coord)"), "10 123 40");
    Write("Initial Cam Position (in spherical coord)", "0 -5 -80");
    EXPECT_EQ(Read("Initial Cam Position (in spherical coord)"), "0.1 -5 -20");
}

// 60 degrees is stored as 60 x pi / 180 = 1.0471976. The way there and back rounds twice, so the
// text is compared with a tolerance.
TEST_F(ShowroomTest, FieldOfViewIsKeptInRadians)
{
    Write("Camera FOV (in degrees)", "60");
    EXPECT_NEAR(std::stof(Read("Camera FOV (in degrees)")), 60.f, 1e-4f);
    EXPECT_NEAR(m_pShowroom->GetOrbitMode()->m_fFov, 1.0471976f, 1e-6f);
    EXPECT_STREQ(m_pShowroom->GetOrbitMode()->GetName().c_str(), "Va2ShowroomOrbitCamMode");
}

// ---- Orbit camera motion ----

namespace {

constexpr int32_t kFull = 32767; // full stick deflection

// Runs the orbit mode by itself, with no actor or camera. Step takes the elapsed seconds, the
// horizontal, vertical and zoom sticks, and then the mouse movement.
struct OrbitMode : ::testing::Test {
    Va2ShowroomOrbitCamMode mode;
};

} // namespace

// The ramp grows by 1/16 for each Step call, whatever time has passed, and scales the turn.
// Releasing the stick sets it straight back to zero, so the camera does not glide on.
TEST_F(OrbitMode, FullStickRampsUpOverSixteenFramesAndReleaseStopsAtOnce)
{
    const float kRamps[] = {0.0625f, 0.125f, 0.1875f, 0.25f};
    for (float fExpected : kRamps) {
        mode.Step(0.01f, kFull, 0, 0, 0, 0);
        EXPECT_NEAR(mode.m_fHorizontalRamp, fExpected, 1e-5f);
    }
    // Sixteen more calls make twenty in all, four beyond what a full ramp needs, which shows that
    // it stops at 1.
    for (int i = 4; i < 20; ++i)
        mode.Step(0.01f, kFull, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(mode.m_fHorizontalRamp, 1.f);
    // at full ramp: 0.01 s x 0.01 x sensitivity 0.1 x 32767
    const float fBefore = mode.m_fAzimuth;
    mode.Step(0.01f, kFull, 0, 0, 0, 0);
    EXPECT_NEAR(mode.m_fAzimuth - fBefore, 0.32767f, 1e-4f);
    mode.Step(0.01f, 0, 0, 0, 0, 0);
    EXPECT_EQ(mode.m_fHorizontalRamp, 0.f);
    const float fReleased = mode.m_fAzimuth;
    mode.Step(0.01f, 0, 0, 0, 0, 0);
    EXPECT_EQ(mode.m_fAzimuth, fReleased);

    // inversion turns the other way; the vertical stick tilts within the vertical limits
    mode.m_bHorizontalInversion = true;
    // The ramp starts over at 1/16 here, so this step turns by about 1 x 0.01 x 0.1 x 32767 / 16 =
    // 2 degrees, in the negative direction.
    mode.Step(1.f, kFull, 0, 0, 0, 0);
    EXPECT_LT(mode.m_fAzimuth, fReleased);
    for (int i = 0; i < 40; ++i)
        mode.Step(1.f, 0, kFull, 0, 0, 0);
    EXPECT_FLOAT_EQ(mode.m_fElevation, 60.f);
}

// The larger movement by absolute size wins and the two are not added. On a first frame the stick
// is worth 32767 / 16 = 2047.9, so a mouse move of 3000 replaces it and one of 100 is ignored. The
// mouse is not ramped.
TEST_F(OrbitMode, MouseMovingFurtherThanTheStickReplacesIt)
{
    struct Case {
        int32_t iStick;
        int32_t iMouse;
        float fTurn; // expected X
    };
    // first frame at full stick: ramp 0.0625, stick turn 2047.9
    const Case kCases[] = {{kFull, 3000, 3000.f}, {kFull, 100, 2047.9375f}, {0, -50, -50.f}};
    for (const Case& c : kCases) {
        Va2ShowroomOrbitCamMode m;
        m.m_fRotationSensitivity = 1.f;
        const float fBefore = m.m_fAzimuth;
        // 100 s x 0.01 x sensitivity 1 gives a factor of 1, so the turn in degrees equals the
        // input. The azimuth is not wrapped at 360, or the difference of 3000 would be lost.
        m.Step(100.f, c.iStick, 0, 0, c.iMouse, 0); // k = 1
        EXPECT_NEAR(m.m_fAzimuth - fBefore, c.fTurn, 0.01f) << c.iStick << " " << c.iMouse;
    }
}

TEST_F(OrbitMode, ZoomSpeedFollowsTheRadius)
{
    mode.Step(0.1f, 0, 0, 0, 0, 0); // zoom speed from radius 5: 62.5
    EXPECT_FLOAT_EQ(mode.m_fZoomSpeed, 62.5f);
    // One second at full stick adds a hundredth of the zoom speed: 5 + 0.625 = 5.625. A positive
    // zoom input moves the camera away from the pivot.
    mode.Step(1.f, 0, 0, kFull, 0, 0);
    EXPECT_NEAR(mode.m_fRadius, 5.625f, 1e-5f);
    mode.Step(1.f, 0, 0, -kFull, 0, 0);
    EXPECT_LT(mode.m_fRadius, 5.625f);
    // The speed grows faster than the radius: 12.5 times the radius at 5, but 50 times at 100. The
    // step without input brings it up to date, and the loop then runs into the default maximum
    // radius.
    mode.SetSphericalPosition({100.f, 0.f, 0.f});
    mode.Step(0.1f, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(mode.m_fZoomSpeed, 5000.f);
    for (int i = 0; i < 100; ++i)
        mode.Step(1.f, 0, 0, kFull, 0, 0);
    EXPECT_FLOAT_EQ(mode.m_fRadius, 200.f);
}

// State 0 turns by itself, from -10 to 0 degrees in one second. At azimuth and elevation 0 the
// camera sits on the x axis, 5 from the pivot, which makes the three axes easy to check by hand.
TEST_F(OrbitMode, AutoRotationAndTheLookAtFrame)
{
    mode.m_iState = 0;
    mode.m_fAzimuth = -10.f;
    mode.m_fElevation = 0.f;
    mode.Step(1.f, 0, 0, 0, 0, 0); // 10 degrees per second
    EXPECT_NEAR(mode.m_fAzimuth, 0.f, 1e-5f);
    const Math::Matrix34& m = mode.m_matrix;
    EXPECT_NEAR(m.translation.x, 5.f, 1e-4f);
    EXPECT_NEAR(m.translation.y, 0.f, 1e-4f);
    EXPECT_NEAR(m.zAxis.x, 1.f, 1e-5f); // from the pivot to the camera
    EXPECT_NEAR(m.xAxis.y, 1.f, 1e-5f); // up x third
    EXPECT_NEAR(m.yAxis.z, 1.f, 1e-5f);

    mode.m_iState = 7; // neither auto-rotating nor interactive: nothing moves
    mode.Step(1.f, kFull, 0, 0, 0, 0);
    EXPECT_NEAR(mode.m_fAzimuth, 0.f, 1e-5f);

    // the constructor already places the camera at (5, -60, 10)
    Va2ShowroomOrbitCamMode fresh;
    EXPECT_NEAR(fresh.m_matrix.translation.z, 5.f * std::sin(10.f * 0.017453293f), 1e-4f);
}

// Event 43 toggles the state and event 74 is the time button. An injected event counts only after
// the input manager's Update, and a second Update turns a press into a hold, which must not toggle
// again.
TEST_F(OrbitMode, ToggleButtonSwitchesStateUnlessTheTimeButtonIsHeld)
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    pInput->ResetState();
    pInput->InjectEvent(43, kFull);
    pInput->Update();
    mode.Update(nullptr, 0.01f);
    EXPECT_EQ(mode.m_iState, 0);
    pInput->Update(); // still held: no second flip
    mode.Update(nullptr, 0.01f);
    EXPECT_EQ(mode.m_iState, 0);
    pInput->InjectEvent(43, 0);
    // The time button goes down in an Update of its own, so it is already held when 43 is pressed.
    // The state then stays 0 instead of flipping back.
    pInput->InjectEvent(74, kFull);
    pInput->Update();
    pInput->InjectEvent(43, kFull);
    pInput->Update();
    mode.Update(nullptr, 0.01f);
    EXPECT_EQ(mode.m_iState, 0);
    // The input manager is shared by the whole process, so held buttons are cleared for the tests
    // that follow.
    pInput->ResetState();
}

TEST_F(ShowroomTest, EntersTheOrbitModeAndSetsTheTimeOfDay)
{
    ActorScope sky("Sky");
    // The time-of-day component must exist before Start, after which the showroom is expected to
    // have found it.
    GameServices::DayTime* pDayTime = AddComponent<GameServices::DayTime>(*sky);
    GameServices::CreationDesc desc;
    ASSERT_EQ(m_pShowroom->PostObjectInit(desc), 0);
    EXPECT_EQ(QMUCamera::GetInstance(0)->GetActiveMode(), m_pShowroom->GetOrbitMode());
    EditModeScope editMode;
    ASSERT_EQ(m_pShowroom->Start(EditModeScope::Context()), 0);
    ASSERT_EQ(m_pShowroom->GetDayTime(), pDayTime);

    struct Case {
        std::vector<uint32_t> events;
        int iHours; // expected, from 15:00
    };
    // Event 74 must be held together with one of 8 to 11 to set an hour; either half alone leaves
    // the clock as it was. When two are down, 10 wins over 8 and 9 wins over 11.
    const Case kCases[] = {
        {{74, 10}, 23}, {{74, 8}, 6}, {{74, 9}, 12}, {{74, 11}, 18}, {{74, 8, 10}, 23}, {{74, 9, 11}, 12},
        {{10}, 15},     {{74}, 15},
    };
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    for (const Case& c : kCases) {
        // Starting at half past tells an untouched clock from a set one, because setting an hour
        // also clears the minutes.
        pDayTime->SetClock(15, 30);
        pInput->ResetState();
        for (uint32_t uEvent : c.events)
            pInput->InjectEvent(uEvent, kFull);
        pInput->Update();
        m_pShowroom->Manage(EditModeScope::Context());
        EXPECT_EQ(pDayTime->GetHours(), c.iHours) << c.events.size() << " events, first " << c.events[0];
        EXPECT_EQ(pDayTime->GetMinutes(), c.iHours == 15 ? 30 : 0);
    }
    pInput->ResetState();
}

// The camera outlives the showroom, so a mode left registered would point to a destroyed object.
// The count is compared with its starting value because other modes may already be there.
TEST(Va2ShowroomCamera, DestroyedShowroomLeavesTheCamera)
{
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    const size_t uModes = pCamera->GetModeCount();
    {
        ActorScope actor("Showroom");
        Va2Showroom* pShowroom = AddComponent<Va2Showroom>(*actor);
        GameServices::CreationDesc desc;
        ASSERT_EQ(pShowroom->PostObjectInit(desc), 0);
        EXPECT_EQ(pCamera->GetModeCount(), uModes + 1);
        EXPECT_NE(pCamera->GetMode(StringId("Va2ShowroomOrbitCamMode")), nullptr);
    }
    EXPECT_EQ(pCamera->GetModeCount(), uModes);
    EXPECT_EQ(pCamera->GetMode(StringId("Va2ShowroomOrbitCamMode")), nullptr);
}
