// Property tables of the game's car components, each walked from its compact table by the
// shared harness: names in order, kinds, a new component's values and the clamps.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/vehicle/QorDebugVehicleLoader.h"
#include "game/vehicle/QorVehicleReplay.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/anim/QorCopilotAnim.h"
#include "game/vehicle/anim/QorPilotAnim.h"
#include "game/vehicle/fx/QorVehicleMuzzle.h"
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"

namespace {

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

// Each row gives a name, a kind and the value a new component must show, written as text. Rows are
// compared in table order, so moving a property in the class means moving its row here. The two
// factors start apart: the wheel speed at 0, the particle time factor at 1.
TEST(QorCarComponentTablesTest, VehicleSnapshot)
{
    const PropertyRow kRows[] = {
        {"Snapshot filename", K::String, ""},
        {"Wheel speed", K::Float, "0"},
        {"Particle time factor", K::Float, "1"},
    };
    PropertyTableOptions<QorVehicleSnapshot> options;
    // One letter per row, in row order, so this string has to grow or shrink with kRows: 'f' for a
    // row kept in a field, 'a' for one that goes through accessors, '-' for a category, which
    // holds no value.
    options.pForms = "fff";
    CheckPropertyTable<QorVehicleSnapshot>(kRows, options);
}

TEST(QorCarComponentTablesTest, VehicleOpticsController)
{
    // The speed row has a lower limit of 0 and an open upper end, so a negative text ends as 0.
    // The twelve lamp names carry no limits.
    const PropertyRow kRows[] = {
        {"Lights Configuration", K::Category},
        {"Transition speed - Rear optics", K::Float, "0", 0, kOpen},
        {"Coupled Spot - Rear left", K::String, ""},
        {"Coupled Spot - Rear right", K::String, ""},
        {"Coupled Omni - Front right", K::String, ""},
        {"Coupled Omni - Front left", K::String, ""},
        {"Coupled Spot - Front right High", K::String, ""},
        {"Coupled Spot - Front right Low", K::String, ""},
        {"Coupled Spot - Front left High", K::String, ""},
        {"Coupled Spot - Front left Low", K::String, ""},
        {"Coupled LensFlare - Front right", K::String, ""},
        {"Coupled LensFlare - Front left", K::String, ""},
        {"Coupled LensFlare - Low right", K::String, ""},
        {"Coupled LensFlare - Low left", K::String, ""},
        {"", K::Category},
    };
    PropertyTableOptions<QorVehicleOpticsController> options;
    // Fifteen letters for fifteen rows: a category, the speed behind its accessor, twelve name
    // fields and the other category.
    options.pForms = "-affffffffffff-";
    CheckPropertyTable<QorVehicleOpticsController>(kRows, options);
}

TEST(QorCarComponentTablesTest, VehicleOpticsControllerShowroomHasAnEmptyTableOfItsOwn)
{
    // The showroom type inherits from the optics controller, yet the check looks at a type's own
    // table alone, so the parent's fifteen rows must not be listed here.
    CheckPropertyTable<QorVehicleOpticsControllerShowroom>(std::span<const PropertyRow>());
}

TEST(QorCarComponentTablesTest, VehicleOpticsControllerGarage)
{
    // These are the garage's own rows. A garage object also answers the inherited ones, but they
    // belong to its ancestors' tables.
    const PropertyRow kRows[] = {
        {"Beam Level Configuration", K::Category},
        {"Beam Level", K::UnsignedLong, "0"},
        {"", K::Category},
    };
    PropertyTableOptions<QorVehicleOpticsControllerGarage> options;
    options.pForms = "-f-";
    CheckPropertyTable<QorVehicleOpticsControllerGarage>(kRows, options);
}

TEST(QorCarComponentTablesTest, VehicleSurfaceFx)
{
    const PropertyRow kRows[] = {
        {"Culling Box Dimensions", K::Vector3, "0 0 0"},
        {"Culling Box Center", K::Vector3, "0 0 0"},
        {"Draw Box", K::Bool, "false"},
    };
    PropertyTableOptions<QorVehicleSurfaceFx> options;
    options.pForms = "aaf";
    // Draw Box is the row whose flag value is spelled out, so a change of its flags in the class
    // has to be made here too.
    options.flags = {{"Draw Box", 0x02}};
    CheckPropertyTable<QorVehicleSurfaceFx>(kRows, options);
}

TEST(QorCarComponentTablesTest, DebugVehicleLoader)
{
    // The car type takes its names at run time and reads empty until a choice is given to
    // SetCarChoice; the tyre type starts on a fixed name.
    const PropertyRow kRows[] = {
        {"Car Type", K::DynamicStringEnum, ""},
        {"Tyre Type", K::GenericStringEnum, "TYPE_TARMAC"},
    };
    PropertyTableOptions<QorDebugVehicleLoader> options;
    options.pForms = "ff";
    CheckPropertyTable<QorDebugVehicleLoader>(kRows, options);
}

TEST(QorCarComponentTablesTest, VehicleMuzzle)
{
    // Several defaults are not zero and decide how an unconfigured muzzle behaves: both Y scales
    // and the occurrence limit at 1, the random percentage at 100, the minimum speed at 50 and
    // both gear triggers on.
    const PropertyRow kRows[] = {
        {"Slave", K::Bool, "false"},
        {"Master Name", K::String, ""},
        {"Clone Vibration", K::Bool, "false"},
        {"Clone Flash", K::Bool, "false"},
        {"Exhaust Vibration", K::Category},
        {"Dummy Exhaust Name", K::String, ""},
        {"Vibration Frequency (Hz)", K::Float, "0"},
        {"Offset Rotation X", K::Float, "0"},
        {"Offset Rotation Z", K::Float, "0"},
        {"RPM Min", K::Float, "0"},
        {"RPM Max", K::Float, "0"},
        {"Inverse Vibration", K::Bool, "false"},
        {"", K::Category},
        {"Flash", K::Category},
        {"[Debug] Trigger with Pad [UP/DOWN]", K::Bool, "false"},
        {"Dummy Light Name", K::String, ""},
        {"Flash Visible Time", K::Float, "0"},
        {"Flash Visible Random Percentage", K::UnsignedLong, "100"},
        {"Flash Min Y Scale", K::Float, "1"},
        {"Flash Max Y Scale", K::Float, "1"},
        {"Flash Max Occurence", K::UnsignedLong, "1"},
        {"Minimum Vehicle Speed", K::Float, "50"},
        {"Trigger When Gear Increase", K::Bool, "true"},
        {"Trigger When Gear Decrease", K::Bool, "true"},
        {"", K::Category},
    };
    PropertyTableOptions<QorVehicleMuzzle> options;
    // Read it in blocks: four slave rows, a category, seven exhaust rows, two categories where the
    // groups meet, ten flash rows and a last category, 25 letters in all.
    options.pForms = "ffff-fffffff--ffffffffff-";
    CheckPropertyTable<QorVehicleMuzzle>(kRows, options);
}

TEST(QorCarComponentTablesTest, VehicleReplay)
{
    // A new replay starts at -1, not 0, so code reading the sampling time meets a negative value
    // until one is set.
    const PropertyRow kRows[] = {{"Sampling Time", K::Float, "-1"}};
    PropertyTableOptions<QorVehicleReplay> options;
    options.pForms = "f";
    CheckPropertyTable<QorVehicleReplay>(kRows, options);
}

TEST(QorCarComponentTablesTest, WearAndTearManager)
{
    const PropertyRow kRows[] = {
        {"Config Files", K::Category},
        {"MechaPartsLife File", K::String, ""},
        {"BodyworkMechaPair File", K::String, ""},
        {"DynaWatModifier File", K::String, ""},
        {"EndRaceTyresWears File", K::String, ""},
        {"", K::Category},
    };
    PropertyTableOptions<QorWearAndTearManager> options;
    options.pForms = "-ffff-";
    CheckPropertyTable<QorWearAndTearManager>(kRows, options);
}

TEST(QorCarComponentTablesTest, WearAndTearMonitor)
{
    const PropertyRow kRows[] = {{"DrivingWAT File", K::String, ""}};
    PropertyTableOptions<QorWearAndTearMonitor> options;
    options.pForms = "f";
    CheckPropertyTable<QorWearAndTearMonitor>(kRows, options);
}

TEST(QorCarComponentTablesTest, TypesWithoutRowsOfTheirOwn)
{
    // The shaders have an empty table of their own; the driver and co-driver animations
    // use the component base table.
    CheckPropertyTable<QorVehicleShaders>(std::span<const PropertyRow>());
    CheckPropertyTable<QorPilotAnim>(std::span<const PropertyRow>());
    CheckPropertyTable<QorCopilotAnim>(std::span<const PropertyRow>());
    // A map that exists but lists nothing is an empty table; a null map means the type has no
    // table at all. The empty row lists above cannot tell the two apart, these lines do.
    EXPECT_NE(QorVehicleShaders::GetStaticTypeInfo()->GetMemberMap(), nullptr);
    EXPECT_EQ(QorPilotAnim::GetStaticTypeInfo()->GetMemberMap(), nullptr);
    EXPECT_EQ(QorCopilotAnim::GetStaticTypeInfo()->GetMemberMap(), nullptr);
}

} // namespace
