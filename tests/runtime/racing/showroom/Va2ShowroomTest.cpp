// Showroom: its property table, and the orbit-camera limits its setters keep.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "components/PropertyTableHarness.h"
#include "runtime/racing/showroom/Va2Showroom.h"

using namespace Brenmor;
using namespace QorTest;
using K = Core::MemberValueKind;

namespace {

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

TEST_F(ShowroomTest, RadiusLimitsFollowEachOther)
{
    Write("Interactive Cam - Max Radius", "10");
    Write("Interactive Cam - Min Radius", "2");
    Write("Interactive Cam - Min Radius", "0.05");
    EXPECT_EQ(Read("Interactive Cam - Min Radius"), "0.1");
    Write("Interactive Cam - Min Radius", "12");
    EXPECT_EQ(Read("Interactive Cam - Min Radius"), "10");
    Write("Interactive Cam - Min Radius", "2");
    Write("Interactive Cam - Max Radius", "1");
    EXPECT_EQ(Read("Interactive Cam - Max Radius"), "2");
}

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
    Write("Initial Cam Position (in spherical coord)", "50 123 80");
    EXPECT_EQ(Read("Initial Cam Position (in spherical coord)"), "10 123 40");
    Write("Initial Cam Position (in spherical coord)", "0 -5 -80");
    EXPECT_EQ(Read("Initial Cam Position (in spherical coord)"), "0.1 -5 -20");
}

TEST_F(ShowroomTest, FieldOfViewIsKeptInRadians)
{
    Write("Camera FOV (in degrees)", "60");
    EXPECT_NEAR(std::stof(Read("Camera FOV (in degrees)")), 60.f, 1e-4f);
    EXPECT_NEAR(m_pShowroom->GetOrbitMode()->m_fFov, 1.0471976f, 1e-6f);
    EXPECT_STREQ(m_pShowroom->GetOrbitMode()->GetName().c_str(), "Va2ShowroomOrbitCamMode");
}
