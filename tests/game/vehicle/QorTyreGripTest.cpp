// The tyre grip's factors and the copy of an edited friction table to the other wheel of
// the same axle, which happens only while the component-skip flag is set.
#include <gtest/gtest.h>

#include <string>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorPhysicWheel.h"
#include "game/vehicle/QorTyreGrip.h"
#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberRange.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

namespace {

using namespace Brenmor;
using namespace Brenmor::GameServices;

constexpr int kTarmac = QorTyreType::TYPE_TARMAC, kGravel = QorTyreType::TYPE_GRAVEL, kSnow = QorTyreType::TYPE_SNOW;

class QorTyreGripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pCar = m_factory.CreateActor("Car");
        m_pCar->AddComponent(new VA2VehicleSDK(*m_pCar, m_desc));
        for (int i = 0; i < 4; ++i) {
            Actor* pWheelActor = m_factory.CreateActor(StringId(VA2VehicleSDK::kWheelActorNames[i]), 0, m_pCar);
            auto* pWheel = new QorPhysicWheel(*pWheelActor, m_desc);
            pWheel->m_iRearAxle = i / 2; // front left, front right, rear left, rear right
            pWheelActor->AddComponent(pWheel);
            m_apGrips[i] = new QorTyreGrip(*pWheelActor, m_desc);
            pWheelActor->AddComponent(m_apGrips[i]);
        }
    }
    static void SetEditMode(bool bSet) { QorTest::EditModeScope::Set(bSet); }

    QorTest::EditModeScope m_editMode;
    ObjectFactory m_factory;
    CreationDesc m_desc;
    Actor* m_pCar = nullptr;
    QorTyreGrip* m_apGrips[4] = {};
};

TEST_F(QorTyreGripTest, EditingCopiesTheWholeTableToTheAxlePartnerOnly)
{
    QorTyreGrip& frontLeft = *m_apGrips[0];
    // With the flag clear only the edited wheel changes.
    ASSERT_EQ(frontLeft.SetPropertyFromText(StringId("Mud"), "0.7"), 0);
    EXPECT_FLOAT_EQ(frontLeft.GetFriction(kTarmac, QorSurfaceTypes::MUD), 0.7f);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(m_apGrips[i]->GetFriction(kTarmac, QorSurfaceTypes::MUD), 1.f) << i;

    // While editing, the front-right wheel gets the whole table (the earlier edit too);
    // the rear wheels keep theirs.
    SetEditMode(true);
    ASSERT_EQ(frontLeft.SetPropertyFromText(StringId("Snow  "), "1.3"), 0);
    EXPECT_FLOAT_EQ(frontLeft.GetFriction(kSnow, QorSurfaceTypes::SNOW), 1.3f);
    EXPECT_FLOAT_EQ(m_apGrips[1]->GetFriction(kSnow, QorSurfaceTypes::SNOW), 1.3f);
    EXPECT_FLOAT_EQ(m_apGrips[1]->GetFriction(kTarmac, QorSurfaceTypes::MUD), 0.7f);
    for (int i = 2; i < 4; ++i) {
        EXPECT_FLOAT_EQ(m_apGrips[i]->GetFriction(kSnow, QorSurfaceTypes::SNOW), 1.f) << i;
        EXPECT_FLOAT_EQ(m_apGrips[i]->GetFriction(kTarmac, QorSurfaceTypes::MUD), 1.f) << i;
    }

    // An edit on a rear wheel goes to the other rear wheel; wear is not copied.
    m_apGrips[3]->SetWear(kGravel, QorSurfaceTypes::GRAVEL, 0.5f);
    ASSERT_EQ(m_apGrips[3]->SetPropertyFromText(StringId("Ice "), "0.2"), 0);
    EXPECT_FLOAT_EQ(m_apGrips[2]->GetFriction(kGravel, QorSurfaceTypes::ICE), 0.2f);
    EXPECT_FLOAT_EQ(m_apGrips[2]->GetWear(kGravel, QorSurfaceTypes::GRAVEL), 0.f);
    EXPECT_FLOAT_EQ(m_apGrips[0]->GetFriction(kGravel, QorSurfaceTypes::ICE), 1.f);
}

// The trailing blanks pick the tyre type; a negative grip is no tyre's: given through the
// table (a car file, Lua, the editor) it is refused and the grip keeps its value.
TEST_F(QorTyreGripTest, TrailingBlanksPickTheTyreTypeAndValuesAreNotNegative)
{
    QorTyreGrip& grip = *m_apGrips[0];
    {
        Core::LogCapture log;
        EXPECT_EQ(grip.SetPropertyFromText(StringId("Gravel "), "-3"), Core::kMemberStatusRefused);
        EXPECT_TRUE(log.Contains("refused: must be from 0 to 5", Core::LOG_ERROR));
    }
    EXPECT_EQ(grip.GetFriction(kGravel, QorSurfaceTypes::GRAVEL), 1.f);
    ASSERT_EQ(grip.SetPropertyFromText(StringId("Gravel "), "0.5"), 0);
    EXPECT_EQ(grip.GetFriction(kGravel, QorSurfaceTypes::GRAVEL), 0.5f);
    EXPECT_EQ(grip.GetFriction(kTarmac, QorSurfaceTypes::GRAVEL), 1.f);
    {
        Core::LogCapture quiet;
        EXPECT_EQ(grip.SetPropertyFromText(StringId("Tarmac"), "-0.5"), Core::kMemberStatusRefused);
    }
    std::string text;
    ASSERT_TRUE(grip.GetPropertyAsText(StringId("Tarmac"), text));
    EXPECT_EQ(text, "1");
    ASSERT_EQ(grip.SetPropertyFromText(StringId("Gravel"), "1.15"), 0);
    EXPECT_FLOAT_EQ(grip.GetFriction(kTarmac, QorSurfaceTypes::GRAVEL), 1.15f);
    EXPECT_EQ(grip.GetFriction(kGravel, QorSurfaceTypes::GRAVEL), 0.5f);
}

TEST_F(QorTyreGripTest, WheelWithoutDriveTrainOrPhysicsWheelCopiesNothing)
{
    SetEditMode(true);
    // A wheel actor under a parent without a drive train.
    Actor* pLoose = m_factory.CreateActor("Loose");
    Actor* pLeft = m_factory.CreateActor("front_left_wheel", 0, pLoose);
    Actor* pRight = m_factory.CreateActor("front_right_wheel", 0, pLoose);
    QorTyreGrip* apGrips[2];
    Actor* apActors[2] = {pLeft, pRight};
    for (int i = 0; i < 2; ++i) {
        auto* pWheel = new QorPhysicWheel(*apActors[i], m_desc);
        pWheel->m_iRearAxle = 0;
        apActors[i]->AddComponent(pWheel);
        apGrips[i] = new QorTyreGrip(*apActors[i], m_desc);
        apActors[i]->AddComponent(apGrips[i]);
    }
    ASSERT_EQ(apGrips[0]->SetPropertyFromText(StringId("Sand"), "0.4"), 0);
    EXPECT_FLOAT_EQ(apGrips[1]->GetFriction(kTarmac, QorSurfaceTypes::SAND), 1.f);

    // A grip on the car's wheel actor that has no physics wheel: nothing copied either.
    Actor* pBare = m_factory.CreateActor("Bare", 0, m_pCar);
    auto* pBareGrip = new QorTyreGrip(*pBare, m_desc);
    pBare->AddComponent(pBareGrip);
    ASSERT_EQ(pBareGrip->SetPropertyFromText(StringId("Sand"), "0.4"), 0);
    for (QorTyreGrip* pGrip : m_apGrips)
        EXPECT_FLOAT_EQ(pGrip->GetFriction(kTarmac, QorSurfaceTypes::SAND), 1.f);
}

TEST_F(QorTyreGripTest, GripFactorFollowsWearAndWetTarmac)
{
    QorTyreGrip& grip = *m_apGrips[0];
    for (int t = 0; t < QorTyreGrip::kTyreTypes; ++t)
        for (int s = 0; s < QorTyreGrip::kSurfaces; ++s)
            EXPECT_EQ(grip.GetGripFactor(t, s), 1.f) << t << " " << s;

    grip.m_afFriction[kSnow * QorTyreGrip::kSurfaces + QorSurfaceTypes::SNOW] = 1.2f;
    grip.SetWear(kSnow, QorSurfaceTypes::SNOW, 0.25f);
    EXPECT_FLOAT_EQ(grip.GetGripFactor(kSnow, QorSurfaceTypes::SNOW), 0.9f);

    grip.m_fWetness = 0.3f;
    EXPECT_FLOAT_EQ(grip.GetGripFactor(kGravel, QorSurfaceTypes::TARMAC), 0.95f);
    EXPECT_FLOAT_EQ(grip.GetGripFactor(kGravel, QorSurfaceTypes::WETGRAVEL), 1.f);

    // Outside the table: the neutral factor, never a read past it.
    EXPECT_EQ(grip.GetGripFactor(3, 0), 1.f);
    EXPECT_EQ(grip.GetGripFactor(0, 10), 1.f);
    EXPECT_EQ(grip.GetGripFactor(-1, 0), 1.f);
}

} // namespace
