// Property tables of the camera components, walked by the shared harness, and the setter
// rules of the spring and view cameras (degrees kept as radians, focal rates, the view mode
// following its set-up).
#include <gtest/gtest.h>

#include <cfloat>

#include "components/ComponentTestFixture.h"
#include "components/PropertyTableHarness.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ScenaricCamera.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/camera/Va2ViewCamera.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;
// Fills the two clamp columns of a row so that the setting pattern after them can be given; rows
// without a setting stop at the default text.
constexpr double N = kNoClamp;

// Camera set-ups live on children of the camera-mode manager's actor.
std::function<void(Actor&)> UnderCameraManager(const ActorScope& cameras)
{
    // The scope is captured by reference, so it has to outlive the options holding this function;
    // the tests declare it before them for that reason.
    return [&cameras](Actor& actor) { actor.SetParent(cameras.Get()); };
}

TEST(Va2CameraTablesTest, ViewCamera)
{
    // With the prefix below in place of %s, the Distance row names the setting
    // Cameras.OtherCam.Rear.Distance: parent actor, camera kind, own actor, property.
    const PropertyRow kRows[] = {
        {"Offset", K::Vector3, "0 0 0", N, N, "%s.Offset"},
        {"Distance", K::Float, "0", N, N, "%s.Distance"},
        {"Yaw", K::Float, "0", N, N, "%s.Yaw"},
        {"Pitch", K::Float, "0", N, N, "%s.Pitch"},
    };
    ActorScope cameras("Cameras");
    PropertyTableOptions<Va2ViewCamera> options;
    options.pActorName = "Rear";
    options.sSettingPrefix = "Cameras.OtherCam.Rear";
    options.setUp = UnderCameraManager(cameras);
    options.pForms = "aaaa";
    CheckPropertyTable<Va2ViewCamera>(kRows, options);
}

TEST(Va2CameraTablesTest, SpringCamera)
{
    const PropertyRow kRows[] = {
        {"Pitch Target Value", K::Float, "0", N, N, "%s.Pitch.TargetValue"},
        {"Pitch Elasticity", K::Float, "0", N, N, "%s.Pitch.Elasticity"},
        {"Pitch Sponginess", K::Float, "0", N, N, "%s.Pitch.Sponginess"},
        {"Pitch MaxExtent", K::Float, "0", N, N, "%s.Pitch.MaxExtent"},
        {"Yaw Target Value", K::Float, "0", N, N, "%s.Yaw.TargetValue"},
        {"Yaw Elasticity", K::Float, "0", N, N, "%s.Yaw.Elasticity"},
        {"Yaw Sponginess", K::Float, "0", N, N, "%s.Yaw.Sponginess"},
        {"Yaw MaxExtent", K::Float, "0", N, N, "%s.Yaw.MaxExtent"},
        {"Distance Target Value", K::Float, "0", N, N, "%s.Distance.TargetValue"},
        {"Distance Elasticity", K::Float, "0", N, N, "%s.Distance.Elasticity"},
        {"Distance Sponginess", K::Float, "0", N, N, "%s.Distance.Sponginess"},
        {"Distance MaxExtent", K::Float, "0", N, N, "%s.Distance.MaxExtent"},
        {"Focale normale", K::Float, "0", N, N, "%s.Focale.normal"},
        {"Focale boosted", K::Float, "0", N, N, "%s.Focale.boosted"},
        {"Focale change delay", K::Float, "0", N, N, "%s.Focale.changeDelay"},
        {"Focale restore delay", K::Float, "0", N, N, "%s.Focale.restoreDelay"},
        {"Camera target offset", K::Vector3, "0 0 0"}, // stored only, never pushed
        {"Display camera target", K::Bool, "false"},
        {"Disable camera target movement", K::Bool, "false"},
        {"Disable camera accel movement", K::Bool, "false"},
        {"Disable camera speed movement", K::Bool, "false"},
        {"CameraId", K::UnsignedLong, "0"},
    };
    ActorScope cameras("Cameras");
    PropertyTableOptions<Va2SpringCamera> options;
    options.pActorName = "Chase";
    options.sSettingPrefix = "Cameras.SpringCam.Chase";
    options.setUp = UnderCameraManager(cameras);
    // One letter per row, so a row added to or removed from the table needs the same change here.
    options.pForms = "aaaaaaaaaaaaaaaaafffff";
    CheckPropertyTable<Va2SpringCamera>(kRows, options);
}

TEST(Va2CameraTablesTest, ScenaricCameraAndManager)
{
    const PropertyRow kScenaric[] = {
        {"IsEnabled", K::Bool, "true"},
        {"Follow Target", K::Bool, "true"},
        {"Trigger Range", K::Float, "0"},
    };
    // These rows name no settings, so neither a prefix nor a parent actor is set up.
    CheckPropertyTable<Va2ScenaricCamera>(kScenaric, PropertyTableOptions<Va2ScenaricCamera>{.pForms = "fff"});
    const PropertyRow kManager[] = {{"Target", K::EntityProperty, ""}};
    CheckPropertyTable<Va2CameraModeMgr>(kManager, PropertyTableOptions<Va2CameraModeMgr>{.pForms = "f"});
}

class Va2CameraSetterTest : public ::testing::Test {
protected:
    // The scopes are members, so edit mode and the setting tree are in place before this body
    // creates the actors. The second actor is made under the first because its settings paths
    // start with the parent's name.
    Va2CameraSetterTest()
    {
        m_pParent = ObjectFactory::GetInstance()->CreateActor(StringId("Cameras"));
        m_pActor = ObjectFactory::GetInstance()->CreateActor(StringId("Chase"), 0, m_pParent);
    }
    // This body runs before the members are destroyed, so the actors go while the setting tree
    // scope is still alive.
    ~Va2CameraSetterTest() override { ObjectFactory::GetInstance()->DestroyActor(m_pParent); }
    template <typename T>
    T* Add(Actor* pActor)
    {
        return QorTest::AddComponent<T>(*pActor, m_desc);
    }
    // Reads the setting by its path without going through the component, so a test can tell the
    // stored setting from the component's own member.
    float Tree(const char* pPath) { return Va2SettingMgr::GetInstance()->GetFloat(Va2SettingMgr::ComputeId(pPath)); }
    // The returned status is dropped: if no text is written the result is empty, and std::stof on
    // it throws.
    std::string Read(Component& component, const char* pName)
    {
        std::string text;
        component.GetPropertyAsText(StringId(pName), text);
        return text;
    }

    QorTest::EditModeScope m_editMode;
    QorTest::SettingTreeScope m_settings;
    Actor* m_pParent = nullptr;
    Actor* m_pActor = nullptr;
    CreationDesc m_desc;
};

} // namespace

TEST_F(Va2CameraSetterTest, AnglesAreEditedInDegreesAndKeptInRadians)
{
    Va2SpringCamera* pCamera = Add<Va2SpringCamera>(m_pActor);
    ASSERT_EQ(pCamera->PostObjectInit(m_desc), 0);
    // Needed for the edit to reach the settings, which the Tree check below relies on; the view
    // mode test leaves it out and expects the tree to stay unchanged.
    QorTest::EditModeScope::Set(true);
    ASSERT_EQ(pCamera->SetPropertyFromText(StringId("Pitch Target Value"), "90"), 0);
    // 90 degrees times pi / 180 gives 1.5707964 in the member, while the property text and the
    // setting both stay at 90.
    EXPECT_NEAR(pCamera->GetPitchSpring().m_fTargetValue, 1.5707964f, 1e-6f);
    EXPECT_NEAR(std::stof(Read(*pCamera, "Pitch Target Value")), 90.f, 1e-4f);
    EXPECT_FLOAT_EQ(Tree("Cameras.SpringCam.Chase.Pitch.TargetValue"), 90.f);
    // A re-read from the tree goes through the same conversion.
    Va2SettingMgr::GetInstance()->SetFloat(Va2SettingMgr::ComputeId("Cameras.SpringCam.Chase.Yaw.MaxExtent"), 45.f);
    pCamera->UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    EXPECT_NEAR(pCamera->GetYawSpring().m_fMaxExtent, 0.7853982f, 1e-6f);
    // The re-read covers the pitch as well: its 90 is converted afresh from the tree. Converting
    // the member again instead would leave about 0.0274.
    EXPECT_NEAR(pCamera->GetPitchSpring().m_fTargetValue, 1.5707964f, 1e-5f);
}

TEST_F(Va2CameraSetterTest, FocalDelaysSetTheirRates)
{
    Va2SpringCamera* pCamera = Add<Va2SpringCamera>(m_pActor);
    pCamera->SetPropertyFromText(StringId("Focale normale"), "60");
    pCamera->SetPropertyFromText(StringId("Focale boosted"), "70");
    // A zero delay can't be divided by, so the rate becomes FLT_MAX.
    pCamera->SetPropertyFromText(StringId("Focale change delay"), "0");
    EXPECT_EQ(pCamera->GetChangeRate(), FLT_MAX);
    pCamera->SetPropertyFromText(StringId("Focale change delay"), "2");
    // The rate is the focal difference in radians over the delay: 70 - 60 = 10 degrees =
    // 0.1745329, and over 2 that is 0.0872665.
    EXPECT_NEAR(pCamera->GetChangeRate(), 0.0872665f, 1e-5f);
    // A negative delay is treated like zero and doesn't give a negative rate.
    pCamera->SetPropertyFromText(StringId("Focale restore delay"), "-1");
    EXPECT_EQ(pCamera->GetRestoreRate(), FLT_MAX);
    pCamera->SetPropertyFromText(StringId("Focale restore delay"), "0.5");
    // The same 10 degrees over 0.5 give 0.3490659.
    EXPECT_NEAR(pCamera->GetRestoreRate(), 0.3490659f, 1e-5f);
}

TEST_F(Va2CameraSetterTest, SetUpWithoutParentDeclaresNothing)
{
    Actor* pLoose = ObjectFactory::GetInstance()->CreateActor(StringId("Loose"));
    Va2SpringCamera* pSpring = Add<Va2SpringCamera>(pLoose);
    Va2ViewCamera* pView = Add<Va2ViewCamera>(pLoose);
    // Without a parent there is no first part for the settings path, and both cameras answer with
    // this non-zero code.
    EXPECT_EQ(pSpring->PostObjectInit(m_desc), 0x10000);
    EXPECT_EQ(pView->PostObjectInit(m_desc), 0x10000);
    QorTest::EditModeScope::Set(true);
    pSpring->SetPropertyFromText(StringId("Distance Target Value"), "6");
    // The edit still lands in the member although no setting was declared.
    EXPECT_FLOAT_EQ(pSpring->GetDistanceSpring().m_fTargetValue, 6.f);
    // The path an empty parent name would give; finding nothing there shows that no nameless
    // branch was made.
    EXPECT_EQ(Va2SettingMgr::GetInstance()->FindSetting(Va2SettingMgr::ComputeId(".SpringCam.Loose.Distance.TargetValue")),
              nullptr);
    // This actor isn't under the fixture's parent, so the test destroys it itself.
    ObjectFactory::GetInstance()->DestroyActor(pLoose);
}

TEST_F(Va2CameraSetterTest, ViewModeFollowsItsSetUpAtOnce)
{
    Va2ViewCamera* pView = Add<Va2ViewCamera>(m_pActor);
    ASSERT_EQ(pView->PostObjectInit(m_desc), 0);
    EXPECT_FLOAT_EQ(Tree("Cameras.OtherCam.Chase.Distance"), 0.f);
    Va2ViewCameraMode mode("Rear", nullptr);
    // The mode starts with its own radius of 2, so the 5 seen later can only have come from the
    // set-up.
    EXPECT_FLOAT_EQ(mode.m_eyePolar.fRadius, 2.f);
    pView->SetMode(&mode);
    pView->SetPropertyFromText(StringId("Yaw"), "0.5");
    // The view camera takes its angles in radians: 0.5 arrives as 0.5, with no conversion from
    // degrees as in the spring camera.
    EXPECT_FLOAT_EQ(mode.m_eyePolar.fAzimuth, 0.5f);
    pView->SetPropertyFromText(StringId("Offset"), "0 1 2");
    EXPECT_FLOAT_EQ(mode.m_offset.z, 2.f);
    // A change made in the live settings shows too.
    Va2SettingMgr::GetInstance()->SetFloat(Va2SettingMgr::ComputeId("Cameras.OtherCam.Chase.Distance"), 5.f);
    Va2SettingMgr::GetInstance()->SetFloat(Va2SettingMgr::ComputeId("Cameras.OtherCam.Chase.Pitch"), 1.5707964f);
    // Writing the tree alone isn't relied on to move the mode; this call makes the component read
    // its settings again and pass them on.
    pView->UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    EXPECT_FLOAT_EQ(mode.m_eyePolar.fRadius, 5.f);
    EXPECT_NEAR(mode.m_eyePolar.fPolar, 1.5707964f, 1e-6f);
    // The offset was edited with the component-skip flag clear, so the tree never saw it:
    // a re-read puts back the tree's value.
    EXPECT_FLOAT_EQ(mode.m_offset.y, 0.f);
    // The mode is a local that dies before the fixture destroys the component, so it is detached
    // first to leave no dangling pointer.
    pView->SetMode(nullptr);
}
